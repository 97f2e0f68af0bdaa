/*
 * Tests the almanac and ephemeris upload files, from writing through loading and parsing. The
 * UploadFiles fixture gives each test a temporary directory and an empty CollectionStore.
 * Round-trip tests fill the store, write it with WriteAlmanacFile or WriteEphemerisFile, and load
 * it back with LoadAlmanacFile or LoadEphemerisFile. The resulting payloads are then compared word
 * for word. The text tests call AlmanacMessagesFromText, EphemerisMessagesFromText or
 * ParseAlmanacText directly. A refused text must give an error that begins with the format-error
 * constant and no payloads at all.
 */
#include "commands/almanac_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/temp_dir.h"
#include "output/collection.h"
#include "output/collection_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The collection time handed to both writers. Loading never depends on it, because the parsers
// skip the header lines whatever they hold.
constexpr std::time_t kJan8th2009Noon = 1231416000;

const std::string kHeader =
    "//\n// Almanac Collection Time(UTC): Thu Jan 08 12:00:00 2009\n//\n//\n//\n";

// n lines of words 1..count, separated by ", ".
std::string Lines(int n, int count, int first = 1) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += std::to_string(first);
    for (int w = 1; w < count; ++w) text += ", " + std::to_string(w + 1);
    text += "\n";
  }
  return text;
}

// Byte 0 of a payload is the MID, so word i is the big-endian pair at bytes 1+2i and 2+2i. For
// example, index 1 reads bytes 3 and 4.
std::uint16_t WordAt(const Bytes& payload, std::size_t index) {
  return static_cast<std::uint16_t>(payload[1 + 2 * index] << 8 | payload[2 + 2 * index]);
}

class UploadFiles : public ::testing::Test {
 protected:
  zelvo::test::TempDir dir;
  zelvo::CollectionStore store;
  // If the temporary directory could not be made, the test stops here instead of writing to a bad
  // path.
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
};

// The table holds 32 slots of 14 words, 448 in all. Values climb by 146 from -32768 and end at
// 447*146-32768 = 32494, so both signs are covered. The two corners are then forced to -1 and
// 32767.
TEST_F(UploadFiles, WrittenAlmanacLoadsBackAsTheSame448Words) {
  for (int sv = 0; sv < 32; ++sv)
    for (int w = 0; w < 14; ++w)
      store.almanac[sv][w] = static_cast<std::int16_t>((sv * 14 + w) * 146 - 32768);
  store.almanac[0][0] = -1;
  store.almanac[31][13] = 32767;
  const std::string path = dir.File("almanac.alm");
  ASSERT_TRUE(zelvo::WriteAlmanacFile(path, store, kJan8th2009Noon).written);

  const zelvo::UploadMessages loaded = zelvo::LoadAlmanacFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  ASSERT_EQ(loaded.payloads.size(), 1u);
  const Bytes& msg = loaded.payloads[0];
  // 897 bytes is one MID byte plus 448 words of two bytes each.
  ASSERT_EQ(msg.size(), 897u);
  EXPECT_EQ(msg[0], 130);
  EXPECT_EQ(msg[1], 0xFF);  // -1, big-endian
  EXPECT_EQ(msg[2], 0xFF);
  for (int sv = 0; sv < 32; ++sv)
    for (int w = 0; w < 14; ++w)
      ASSERT_EQ(static_cast<std::int16_t>(WordAt(msg, sv * 14 + w)), store.almanac[sv][w])
          << "sv slot " << sv << " word " << w;
  // The loaded message must match what BuildSetAlmanac makes from the same table, so the file
  // route and the direct builder agree byte for byte.
  EXPECT_EQ(msg, zelvo::BuildSetAlmanac(store.almanac));
}

TEST_F(UploadFiles, EphemerisWithThreeSatellitesGivesThreeMessages) {
  for (int sv : {3, 17, 32}) {
    // Satellite sv is stored at index sv-1, and word 0 repeats the SV number. Slots left at zero
    // give no message, which is why exactly three come back.
    store.ephemeris[sv - 1][0] = static_cast<std::uint16_t>(sv);
    // The largest word is 44*1489 = 65516, which still fits in 16 bits.
    for (int w = 1; w < 45; ++w) store.ephemeris[sv - 1][w] = static_cast<std::uint16_t>(w * 1489);
  }
  // Index 16 is SV 17. Setting its last word to 65535 checks that the top unsigned value survives.
  store.ephemeris[16][44] = 65535;
  const std::string path = dir.File("ephemris.eph");
  ASSERT_TRUE(zelvo::WriteEphemerisFile(path, store, kJan8th2009Noon).written);

  const zelvo::UploadMessages loaded = zelvo::LoadEphemerisFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  ASSERT_EQ(loaded.payloads.size(), 3u);
  const int svs[] = {3, 17, 32};
  for (int i = 0; i < 3; ++i) {
    const Bytes& msg = loaded.payloads[i];
    // 91 bytes is one MID byte plus 45 words.
    ASSERT_EQ(msg.size(), 91u);
    EXPECT_EQ(msg[0], 149);
    // The payloads come back in the same order as svs: 3, 17, 32.
    for (int w = 0; w < 45; ++w) EXPECT_EQ(WordAt(msg, w), store.ephemeris[svs[i] - 1][w]);
  }
}

TEST(AlmanacText, FormatErrorsSendNothing) {
  static const char kGarbageBytes[] = "\x00\xff\x01,\n\n\n\n\n\x80\x81,\x82\n";
  // Building from a pointer and length keeps the embedded zero byte, which a plain C-string
  // constructor would stop at. The -1 drops the literal's terminating NUL.
  const std::string garbage(kGarbageBytes, sizeof kGarbageBytes - 1);
  const std::string good = kHeader + Lines(32, 14);
  // The unchanged text must pass, so each refusal below comes from its own change alone.
  ASSERT_TRUE(zelvo::AlmanacMessagesFromText(good).ok());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"header only", kHeader},
      {"fewer than five lines", "//\n//\n//\n//\n"},
      {"31 data lines", kHeader + Lines(31, 14)},
      {"a line with 13 words", kHeader + Lines(5, 14) + Lines(1, 13) + Lines(26, 14)},
      {"an empty line among the data", kHeader + Lines(10, 14) + "\n" + Lines(22, 14)},
      {"a word that is not a number",
       kHeader + "1, 2, x3" + Lines(1, 12).substr(1) + Lines(31, 14)},
      {"a number with trailing garbage",
       kHeader + Lines(1, 14).replace(0, 1, "1e") + Lines(31, 14)},
      {"a lone sign", kHeader + Lines(1, 14).replace(0, 1, "-") + Lines(31, 14)},
      {"a word above 16 bits", kHeader + Lines(1, 14).replace(0, 1, "65536") + Lines(31, 14)},
      {"a word below 16 bits", kHeader + Lines(1, 14).replace(0, 1, "-32769") + Lines(31, 14)},
      {"a huge number",
       kHeader + Lines(1, 14).replace(0, 1, "99999999999999999999999") + Lines(31, 14)},
      {"binary garbage", garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zelvo::UploadMessages r = zelvo::AlmanacMessagesFromText(c.text);
    // rfind(prefix, 0) == 0 tests that the error starts with the constant. A line detail may
    // follow it.
    EXPECT_EQ(r.error.rfind(zelvo::kAlmanacFormatError, 0), 0u) << r.error;
    EXPECT_TRUE(r.payloads.empty());
  }
}

// A word is accepted in either signed or unsigned 16-bit form: 65535 is stored as -1 and "+12" as
// 12, while the refusal cases reject 65536 and -32769. Separators may be any run of spaces, commas
// and tabs.
TEST(AlmanacText, AcceptedVariations) {
  const struct {
    const char* name;
    std::string text;
    std::int16_t firstWord;
  } cases[] = {
      {"header lines are skipped whatever they hold", Lines(5, 14, 7) + Lines(32, 14, 9), 9},
      {"windows line ends",
       "a\r\nb\r\nc\r\nd\r\ne\r\n" +
           std::string("4, 2, 3, 4, 5, 6, 7, "
                       "8, 9, 10, 11, 12, 13, "
                       "14\r\n") +
           Lines(31, 14),
       4},
      {"spaces, commas, tabs and runs of them",
       kHeader + " ,5 2,,3\t4  5,6 7 8 9 10 11 12 13 14\n" + Lines(31, 14), 5},
      {"unsigned form of a negative word", kHeader + Lines(1, 14, 65535) + Lines(31, 14), -1},
      {"plus sign", kHeader + Lines(1, 14).replace(0, 1, "+12") + Lines(31, 14), 12},
      {"words after the 14th and lines after the 32nd are ignored",
       kHeader + "-32768" + Lines(1, 20).substr(1) + Lines(31, 14) + "garbage\n", -32768},
      {"last line without its line break",
       kHeader + Lines(31, 14) + Lines(1, 14).substr(0, Lines(1, 14).size() - 1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table starts zeroed, so a word the parser never wrote would show up as 0.
    zelvo::AlmanacTable table{};
    // For ParseAlmanacText, an empty returned string means the text was accepted.
    EXPECT_EQ(zelvo::ParseAlmanacText(c.text, table), "");
    EXPECT_EQ(table[0][0], c.firstWord);
    EXPECT_EQ(table[0][1], 2);
    EXPECT_EQ(table[31][13], 14);
  }
}

// Seven slot lines plus 25 zero lines make the 32 data lines. Only first words inside 1..32 give
// messages, here 5, 1 and 32, in file order and not sorted. The values 0, 33, -1 and 65535 are
// skipped, yet their lines still count.
TEST(EphemerisText, SlotsOutside1To32AreSkipped) {
  std::string text = kHeader;
  for (int first : {0, 5, 33, -1, 65535, 1, 32}) text += Lines(1, 45, first);
  text += Lines(25, 45, 0);
  const zelvo::UploadMessages r = zelvo::EphemerisMessagesFromText(text);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.payloads.size(), 3u);
  EXPECT_EQ(WordAt(r.payloads[0], 0), 5);
  EXPECT_EQ(WordAt(r.payloads[1], 0), 1);
  EXPECT_EQ(WordAt(r.payloads[2], 0), 32);
  // The last word is 45 because Lines writes words up to count.
  EXPECT_EQ(WordAt(r.payloads[2], 44), 45);
}

// A file with a bad line sends nothing at all, not the satellites before
// it, and the message names the file's line that is wrong.
TEST(UploadText, AFormatErrorSendsNothingAndNamesTheLine) {
  const struct {
    const char* name;
    bool almanac;
    std::string text;
    const char* where;
  } cases[] = {
      {"fewer than five lines", false, "//\n//\n", "\nThe file ends within its 5 header lines"},
      {"a short line after two satellites", false,
       kHeader + Lines(1, 45, 4) + Lines(1, 45, 9) + Lines(1, 44, 2) + Lines(29, 45, 0),
       "\nLine 8: not 45 numbers of 16 bits"},
      {"a format error on the tenth satellite line", false,
       kHeader + Lines(9, 45, 1) + Lines(1, 45, 1).replace(3, 1, "x") + Lines(22, 45, 1),
       "\nLine 15: not 45 numbers of 16 bits"},
      {"the file ends after 31 lines", false, kHeader + Lines(1, 45, 8) + Lines(30, 45, 0),
       "\nLine 37: missing, the file ends before it"},
      {"garbage in a skipped slot", false, kHeader + Lines(1, 45, 8) + "0, zz\n" + Lines(30, 45, 0),
       "\nLine 7: not 45 numbers of 16 bits"},
      {"a word above 16 bits", false, kHeader + Lines(1, 45, 70000) + Lines(31, 45, 0),
       "\nLine 6: not 45 numbers of 16 bits"},
      {"an almanac line with 13 words", true, kHeader + Lines(5, 14) + Lines(1, 13) + Lines(26, 14),
       "\nLine 11: not 14 numbers of 16 bits"},
      {"an almanac of 31 lines", true, kHeader + Lines(31, 14),
       "\nLine 37: missing, the file ends before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zelvo::UploadMessages r = c.almanac ? zelvo::AlmanacMessagesFromText(c.text)
                                              : zelvo::EphemerisMessagesFromText(c.text);
    // The full error is the family's constant, a newline, and the detail that names the line.
    EXPECT_EQ(r.error,
              std::string(c.almanac ? zelvo::kAlmanacFormatError : zelvo::kEphemerisFormatError) +
                  c.where);
    EXPECT_TRUE(r.payloads.empty());
  }
}

TEST_F(UploadFiles, TruncatedFilesNeverLoadWrongly) {
  // Every prefix of a good file is either refused or, when it ends inside
  // the last word, read to the end: no crash, no message from a cut line.
  const std::string alm = kHeader + Lines(32, 14);
  // The search starts at size-2 to step over the trailing newline. It finds the newline before the
  // last data line, so +1 is that line's first character.
  const std::size_t lastLineStart = alm.rfind('\n', alm.size() - 2) + 1;
  for (std::size_t n = 0; n < alm.size(); ++n) {
    const zelvo::UploadMessages r = zelvo::AlmanacMessagesFromText(alm.substr(0, n));
    // Lines(1, 14).rfind(' ') is the offset of the space before "14". Every prefix that stops at
    // or before it lacks words and must be refused. Longer prefixes end inside the final word and
    // are not checked.
    if (n <= lastLineStart + Lines(1, 14).rfind(' ')) {
      ASSERT_EQ(r.error.rfind(zelvo::kAlmanacFormatError, 0), 0u) << n;
      ASSERT_TRUE(r.payloads.empty());
    }
  }
  // All 32 lines use slot 1, so every complete line could give a 91-byte message. The check is
  // only that a longer prefix never yields fewer messages.
  const std::string eph = kHeader + Lines(32, 45, 1);
  std::size_t lastKept = 0;
  for (std::size_t n = 0; n < eph.size(); ++n) {
    const zelvo::UploadMessages r = zelvo::EphemerisMessagesFromText(eph.substr(0, n));
    // The previous prefix's message count is the floor for this one.
    ASSERT_GE(r.payloads.size(), lastKept) << n;  // cutting later never sends fewer
    lastKept = r.payloads.size();
    for (const Bytes& msg : r.payloads) ASSERT_EQ(msg.size(), 91u);
  }
}

TEST_F(UploadFiles, UnreadableFilesAreNamedAsSuch) {
  // Both a missing file and a directory path must give the can't-read constant, not a format
  // error.
  EXPECT_EQ(zelvo::LoadAlmanacFile(dir.File("none.alm")).error, zelvo::kCannotReadAlmanacFile);
  EXPECT_EQ(zelvo::LoadEphemerisFile(dir.Path()).error, zelvo::kCannotReadEphemerisFile);
  // A huge file is read only as far as its whole lines within the bound.
  zelvo::test::WriteFile(dir.File("big.alm"), kHeader + Lines(32, 14) + std::string(2 << 20, '9'));
  // The 2 MiB run of '9' lies past the 32 complete data lines, so reading within the bound still
  // finds a whole almanac.
  EXPECT_TRUE(zelvo::LoadAlmanacFile(dir.File("big.alm")).ok());
  zelvo::test::WriteFile(dir.File("one_line.alm"), std::string(2 << 20, '1'));
  // A single 2 MiB line with no newline has no whole line within the bound, so the header never
  // completes.
  EXPECT_EQ(zelvo::LoadAlmanacFile(dir.File("one_line.alm")).error,
            std::string(zelvo::kAlmanacFormatError) + "\nThe file ends within its 5 header lines");
}

}  // namespace
