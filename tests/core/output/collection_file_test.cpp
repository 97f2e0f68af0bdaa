/*
 * Checks how collected almanac and ephemeris data become text and reach files. CollectionTimeText
 * formats a UTC time. FormatAlmanacFile and FormatEphemerisFile turn a CollectionStore's slot
 * tables into a commented header plus one comma-separated line per slot. WritePendingAlmanacFile
 * and WritePendingEphemerisFile write that text to the store's pending path and clear the path
 * only when the write succeeds. ReplaceFileContent and ReadFileBounded are tested directly against
 * links, permissions, pipes, devices and size limits.
 */
#include "output/collection_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/temp_dir.h"
#include "output/text_file_io.h"

namespace {

constexpr std::time_t kJan8th2009Noon = 1231416000;

// Lines come back without their breaks; a trailing piece with no break is dropped, and the check
// on start flags it because start then stops short of the text's end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text ends without a line break";
  return lines;
}

// The day is zero-padded to two digits (08, 09), and the cases take in the epoch, a leap day and
// the last second of a year.
TEST(CollectionTime, WeekdayMonthZeroPaddedDayUtc) {
  const struct {
    std::time_t utc;
    const char* text;
  } cases[] = {
      {kJan8th2009Noon, "Thu Jan 08 12:00:00 2009"}, {0, "Thu Jan 01 00:00:00 1970"},
      {1709251199, "Thu Feb 29 23:59:59 2024"},      {1735689599, "Tue Dec 31 23:59:59 2024"},
      {1760000000, "Thu Oct 09 08:53:20 2025"},
  };
  for (const auto& c : cases) EXPECT_EQ(zelvo::CollectionTimeText(c.utc), c.text) << c.utc;
}

TEST(CollectionFileText, HeaderAndOneLinePerSlot) {
  zelvo::CollectionStore store;
  // Slot 0 holds -7 to 6 so the word order shows in its line, and slot 31 holds the int16 extremes
  // in its first and last word.
  for (int w = 0; w < 14; ++w) store.almanac[0][w] = static_cast<std::int16_t>(w - 7);
  store.almanac[31][0] = -32768;
  store.almanac[31][13] = 32767;
  const auto alm = SplitLines(zelvo::FormatAlmanacFile(store.almanac, kJan8th2009Noon));
  ASSERT_EQ(alm.size(), 37u);
  EXPECT_EQ(alm[0], "//");
  EXPECT_EQ(alm[1], "// Almanac Collection Time(UTC): Thu Jan 08 12:00:00 2009");
  EXPECT_EQ(alm[2], "//");
  EXPECT_EQ(alm[4], "//");
  EXPECT_EQ(alm[5], "-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6");
  EXPECT_EQ(alm[6], "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0");
  EXPECT_EQ(alm[36], "-32768, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767");

  store.ephemeris[2][0] = 3;
  store.ephemeris[2][1] = 65535;
  store.ephemeris[2][44] = 32768;
  const auto eph = SplitLines(zelvo::FormatEphemerisFile(store.ephemeris, kJan8th2009Noon));
  ASSERT_EQ(eph.size(), 37u);
  EXPECT_EQ(eph[1], "// Ephemeris Collection Time(UTC): Thu Jan 08 12:00:00 2009");
  std::string expected = "3, 65535";
  for (int w = 2; w < 44; ++w) expected += ", 0";
  expected += ", 32768";
  EXPECT_EQ(eph[7], expected);
}

class CollectionFileWrite : public ::testing::Test {
 protected:
  zelvo::test::TempDir dir;
  zelvo::CollectionStore store;
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
};

TEST_F(CollectionFileWrite, PendingFileIsWrittenOnceAndItsPathCleared) {
  const std::string alm = dir.File("almanac.alm");
  const std::string eph = dir.File("ephemris.eph");
  zelvo::test::WriteFile(alm, std::string(100000, 'x'));  // replaced, not overwritten in place
  store.pendingAlmanacPath = alm;
  store.pendingEphemerisPath = eph;

  auto r = zelvo::WritePendingAlmanacFile(store, kJan8th2009Noon);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.message, "Almanac Data Written to:\n\n" + alm);
  EXPECT_EQ(r.logLine, "");
  EXPECT_EQ(store.pendingAlmanacPath, "");
  // The file equals the formatted text exactly, so none of the 100000 bytes it held before survive
  // past the new end.
  EXPECT_EQ(zelvo::test::ReadFile(alm), zelvo::FormatAlmanacFile(store.almanac, kJan8th2009Noon));

  r = zelvo::WritePendingEphemerisFile(store, kJan8th2009Noon);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.message, "Ephemeris Data Written to:\n\n" + eph);
  // Only the ephemeris result carries a log line; the almanac result above has none.
  EXPECT_EQ(r.logLine, "ZelvoDemo: Ephemeris Data Written to: " + eph + "\n");
  EXPECT_EQ(store.pendingEphemerisPath, "");
  // Only the two target files remain in the folder.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"almanac.alm", "ephemris.eph"}));

  // A second completion with no file waiting does nothing.
  r = zelvo::WritePendingEphemerisFile(store, kJan8th2009Noon);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.message, "");
}

TEST_F(CollectionFileWrite, FailureIsReportedAndThePathKept) {
  // One path lies in a folder that does not exist and the other names the folder itself; both
  // writes fail with that kind's cannot-open message and create nothing.
  const std::string bad = dir.File("missing/almanac.alm");
  store.pendingAlmanacPath = bad;
  store.pendingEphemerisPath = dir.Path();  // a folder
  auto r = zelvo::WritePendingAlmanacFile(store, kJan8th2009Noon);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.message, zelvo::kCannotOpenAlmanacFile);
  // A failed write leaves the pending path set.
  EXPECT_EQ(store.pendingAlmanacPath, bad);
  r = zelvo::WritePendingEphemerisFile(store, kJan8th2009Noon);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.message, zelvo::kCannotOpenEphemerisFile);
  EXPECT_EQ(r.logLine, "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(CollectionStoreTest, ClearEphemerisEmptiesEverySlot) {
  zelvo::CollectionStore store;
  store.ephemeris[0][0] = 1;
  store.ephemeris[31][44] = 2;
  store.almanac[3][3] = 4;
  store.ClearEphemeris();
  for (const auto& slot : store.ephemeris)
    for (std::uint16_t w : slot) ASSERT_EQ(w, 0);
  // Clearing touches only the ephemeris table.
  EXPECT_EQ(store.almanac[3][3], 4);
}

TEST_F(CollectionFileWrite, ReplaceFollowsALinkAndKeepsPermissions) {
  const std::string real = dir.File("real.alm");
  const std::string link = dir.File("link.alm");
  zelvo::test::WriteFile(real, "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // Through a symlink, the target gets the new content and keeps mode 0640, the link stays a link,
  // and no third file is left behind.
  ASSERT_TRUE(zelvo::ReplaceFileContent(link, "new"));
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(zelvo::test::ReadFile(real), "new");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.alm", "real.alm"}));
}

TEST_F(CollectionFileWrite, ReadingAPipeOrDeviceNeitherBlocksNorRunsAway) {
  const std::string fifo = dir.File("pipe.alm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string out;
  // A FIFO with no writer and the endless /dev/zero both come back as kCannotOpen rather than
  // blocking or reading on.
  EXPECT_EQ(zelvo::ReadFileBounded(fifo, 1000, out), zelvo::ReadFileStatus::kCannotOpen);
  EXPECT_EQ(zelvo::ReadFileBounded("/dev/zero", 1000, out), zelvo::ReadFileStatus::kCannotOpen);
  zelvo::test::WriteFile(dir.File("f"), "0123456789");
  // With a limit of 4, the 10-byte file gives kTooLarge and out holds just the first 4 bytes; at a
  // limit equal to its size it reads in full.
  EXPECT_EQ(zelvo::ReadFileBounded(dir.File("f"), 4, out), zelvo::ReadFileStatus::kTooLarge);
  EXPECT_EQ(out, "0123");
  EXPECT_EQ(zelvo::ReadFileBounded(dir.File("f"), 10, out), zelvo::ReadFileStatus::kOk);
  EXPECT_EQ(out, "0123456789");
}

}  // namespace
