/*
 * Tests the session bundle, a zip archive that WriteSessionBundle builds from member files,
 * in-memory members and a JSON manifest, read back through a listing, single members, and
 * CBundleCapture, which unpacks the capture to a temporary file it owns. The fixture gives each
 * test a fresh folder under /tmp, and MakeBundle fills it with the capture, log and settings
 * source files plus the bundle. The tests check byte-identical round trips, that unzip can read
 * the archive, clear errors that name the path for damaged input, the member size limit, and that
 * a failed write leaves the old bundle and no ".part" file.
 */
#include "output/session_bundle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/text_files.h"

namespace fs = std::filesystem;
using zelvo::test::ReadAll;

namespace {

class SessionBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal; a fatal failure here makes gtest skip the test body.
    char pattern[] = "/tmp/zelvo-bundle-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_Dir = pattern;
  }
  // Removes the folder with everything in it, so bundles and source files never carry over between
  // tests.
  void TearDown() override { fs::remove_all(m_Dir); }

  std::string Path(const std::string& name) const { return (m_Dir / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before the path is handed to a writer.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // A bundle of a capture that holds every byte value, a log, settings and
  // the small members in memory.
  std::string MakeBundle(const std::string& name) {
    // Bytes that do not compress, so that the capture fills most of the archive.
    std::uint32_t x = 12345;
    // 70000 steps of a linear congruential generator; keeping bits 23 to 30 of x avoids the low
    // bits, which repeat with a short period, so the bytes cover every value and do not compress.
    for (int i = 0; i < 70000; ++i) {
      x = x * 1103515245u + 12345u;
      m_Capture.push_back(static_cast<char>(x >> 23));
    }
    m_Log = "ZelvoDemo log\r\n2 Nav: x=1 y=2\r\n";
    m_Ini = "[DataSrc]\nSrc=0\nSerPort=/dev/ttyUSB0\n";
    // Each member gives either a source file path or, with an empty path, its content in the third
    // field.
    std::vector<zelvo::BundleMember> members = {
        {zelvo::kBundleCapture, Write("capture", m_Capture), ""},
        {zelvo::kBundleLog, Write("log", m_Log), ""},
        {zelvo::kBundleSettings, Write("ini", m_Ini), ""},
        {zelvo::kBundleSoftwareVersion, "", "GSW3.5.0\n"},
        {zelvo::kBundleTimeline, "", "time,command\n"},
    };
    zelvo::BundleManifest manifest;
    manifest.programVersion = "1.2.3";
    manifest.source = "TCP:127.0.0.1:7555";
    // Sixty seconds apart; the manifest check below expects them written back as UTC timestamps
    // one minute apart.
    manifest.startedUtc = 1800000000;
    manifest.endedUtc = 1800000060;
    manifest.softwareVersion = "GSW3.5.0";
    std::string problem;
    EXPECT_TRUE(zelvo::WriteSessionBundle(Path(name), manifest, members, &problem)) << problem;
    return Path(name);
  }

  fs::path m_Dir;
  std::string m_Capture, m_Log, m_Ini;
};

TEST_F(SessionBundleTest, WrittenAndReadBackByteIdentical) {
  const std::string bundle = MakeBundle("s.zvs");
  EXPECT_TRUE(zelvo::IsSessionBundleFile(bundle));

  std::vector<zelvo::BundleEntry> entries;
  std::string problem;
  ASSERT_TRUE(zelvo::ReadBundleListing(bundle, &entries, &problem)) << problem;
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The manifest comes first, then the members in the order they were given, each under a fixed
  // file name.
  EXPECT_EQ(names,
            (std::vector<std::string>{"manifest.json", "capture.bin", "log.gps", "zelvodemo.ini",
                                      "software_version.txt", "command_timeline.csv"}));

  std::string data;
  ASSERT_TRUE(zelvo::ReadBundleMember(bundle, zelvo::kBundleCapture, &data, &problem)) << problem;
  EXPECT_EQ(data, m_Capture);
  ASSERT_TRUE(zelvo::ReadBundleMember(bundle, zelvo::kBundleLog, &data, &problem));
  EXPECT_EQ(data, m_Log);
  ASSERT_TRUE(zelvo::ReadBundleMember(bundle, zelvo::kBundleSettings, &data, &problem));
  EXPECT_EQ(data, m_Ini);

  // The capture unpacked for playback, and gone again with its owner.
  std::string unpacked;
  {
    // Scoped in a block so its destructor runs before the check below that the unpacked file is
    // gone.
    zelvo::CBundleCapture capture;
    ASSERT_TRUE(capture.Open(bundle, &problem)) << problem;
    unpacked = capture.Path();
    EXPECT_EQ(ReadAll(unpacked), m_Capture);
  }
  EXPECT_FALSE(fs::exists(unpacked));

  ASSERT_TRUE(zelvo::ReadBundleMember(bundle, zelvo::kBundleManifest, &data, &problem));
  const nlohmann::json manifest = nlohmann::json::parse(data);
  EXPECT_EQ(manifest["program_version"], "1.2.3");
  EXPECT_EQ(manifest["source"], "TCP:127.0.0.1:7555");
  EXPECT_EQ(manifest["started_utc"], "2027-01-15T08:00:00Z");
  EXPECT_EQ(manifest["ended_utc"], "2027-01-15T08:01:00Z");
  EXPECT_EQ(manifest["receiver_software_version"], "GSW3.5.0");
  // The key is left out entirely when the capture was not cut, rather than written as false.
  EXPECT_FALSE(manifest.contains("capture_cut"));
  // Lists the five given members only, not the manifest itself.
  ASSERT_EQ(manifest["members"].size(), 5u);
  EXPECT_EQ(manifest["members"][0]["name"], "capture.bin");
  EXPECT_EQ(manifest["members"][0]["size"], m_Capture.size());

  // Nothing but the bundle is left in the folder (no temporary file).
  int files = 0;
  for (const auto& e : fs::directory_iterator(m_Dir))
    files += e.path().filename().string().find(".part") != std::string::npos ? 100 : 1;
  EXPECT_EQ(files, 4);  // capture, log, ini, s.zvs
}

TEST_F(SessionBundleTest, OrdinaryZipToolsListAndUnpackIt) {
  // Skipped, not failed, where the unzip tool is not installed.
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unzip";
  const std::string bundle = MakeBundle("s.zvs");
  const std::string out = Path("unpacked");
  // unzip -t checks every member's data against the archive's own checksums without unpacking.
  ASSERT_EQ(std::system(("unzip -tq '" + bundle + "' >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("unzip -q '" + bundle + "' -d '" + out + "'").c_str()), 0);
  EXPECT_EQ(ReadAll(out + "/capture.bin"), m_Capture);
  EXPECT_EQ(ReadAll(out + "/log.gps"), m_Log);
  EXPECT_TRUE(fs::exists(out + "/manifest.json"));
}

// Damaged or wrong inputs are refused with words, never a crash.
TEST_F(SessionBundleTest, DamagedBundlesGiveAClearError) {
  const std::string good = ReadAll(MakeBundle("good.zvs"));
  const std::string noCapture = [&] {
    std::string problem;
    EXPECT_TRUE(zelvo::WriteSessionBundle(Path("nocap.zvs"), {}, {{zelvo::kBundleLog, "", "log\n"}},
                                          &problem));
    return ReadAll(Path("nocap.zvs"));
  }();
  std::string flipped = good;
  // Makes sure the flip loop, which needs more than 400 bytes, has a range to work on.
  ASSERT_GT(good.size(), 600u);
  // Every seventh byte from offset 100 to 300 bytes before the end is flipped, leaving the start
  // and the end of the archive whole so the damage lands in the data between them.
  for (std::size_t i = 100; i + 300 < good.size(); i += 7)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"zip magic only", std::string("PK\x03\x04", 4)},
      {"cut after its first kilobyte", good.substr(0, 1024)},
      {"cut in the middle of the capture", good.substr(0, good.size() / 2)},
      {"bytes inside flipped", flipped},
      {"plain text", "not a bundle\n"},
      {"no capture member", noCapture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, so the error must name this path.
    const std::string path = Write("bad.zvs", c.bytes);
    std::string problem;
    zelvo::CBundleCapture capture;
    EXPECT_FALSE(capture.Open(path, &problem));
    EXPECT_EQ(capture.Path(), "");
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    problem.clear();
    std::string data;
    EXPECT_FALSE(zelvo::ReadBundleMember(path, zelvo::kBundleCapture, &data, &problem));
    EXPECT_FALSE(problem.empty());
  }
  // No unpacked capture is left behind by the failures.
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_EQ(e.path().filename().string().find("zelvo-capture-"), std::string::npos) << e.path();
}

TEST_F(SessionBundleTest, MemberOverTheLimitIsRefused) {
  const std::string bundle = MakeBundle("s.zvs");
  std::string data;
  std::string problem;
  // The fifth argument caps the member at 1000 bytes, far below the 70000-byte capture, so the
  // read fails and leaves data empty.
  EXPECT_FALSE(zelvo::ReadBundleMember(bundle, zelvo::kBundleCapture, &data, &problem, 1000));
  EXPECT_NE(problem.find("larger than 1000 bytes"), std::string::npos) << problem;
  EXPECT_TRUE(data.empty());
}

TEST_F(SessionBundleTest, FailedWriteLeavesTheOldBundle) {
  const std::string bundle = MakeBundle("s.zvs");
  const std::string before = ReadAll(bundle);
  std::string problem;
  EXPECT_FALSE(zelvo::WriteSessionBundle(
      bundle, {}, {{zelvo::kBundleCapture, Path("missing.bin"), ""}}, &problem));
  EXPECT_NE(problem.find("missing.bin"), std::string::npos) << problem;
  EXPECT_EQ(ReadAll(bundle), before);
  for (const auto& e : fs::directory_iterator(m_Dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  // A member name with a folder in it is refused before anything is written.
  EXPECT_FALSE(zelvo::WriteSessionBundle(Path("t.zvs"), {}, {{"../x", "", "x"}}, &problem));
  EXPECT_FALSE(fs::exists(Path("t.zvs")));
}

}  // namespace
