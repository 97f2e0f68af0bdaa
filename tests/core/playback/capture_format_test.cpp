// Telling a recording's format from its content, and the source that a file
// setting builds from it.
#include "transport/capture_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "playback_fixture.h"
#include "playback_scenario.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

namespace {

namespace pb = zelvo::test::playback;
using zelvo::CaptureFormat;

// Builds a fixture path under the directory named by ZELVO_TEST_DATA, or under the relative
// "tests/data" when that variable is unset, so the default depends on the working directory.
std::string DataFile(const char* name) {
  const char* dir = std::getenv("ZELVO_TEST_DATA");
  return (std::filesystem::path(dir != nullptr ? dir : "tests/data") / name).string();
}

// Reads the whole file in binary mode so that CR LF pairs and any non-text bytes reach the
// detector exactly as stored.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Str(const pb::Bytes& b) {
  return std::string(b.begin(), b.end());
}

// The fixed seed 12345 gives the same bytes on every run, so the cases built from noise always
// expect the same result; each byte is the low 8 bits of one 32-bit draw.
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(12345);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The same sentence decides two cases: ended by CR LF it counts as a binary capture, ended by LF
// alone it counts as a text log.
constexpr char kGga[] = "$GPGGA,120000.00,3723.4655,N,12202.2697,W,1,08,1.0,10.0,M,0.0,M,,*7B";

TEST(CaptureFormat, IsToldFromTheContent) {
  const pb::Bytes version = {6, 'G', 'S', 'W', '3'};
  pb::Bytes badSum = pb::Frame(version);
  // Flips the lowest bit of the third byte from the end, so the only frame in the content no
  // longer checks and nothing else in it marks a format.
  badSum[badSum.size() - 3] ^= 0x01;
  // A hex-dump line: time stamp, "(0)", a tab, then each frame byte as two hex digits and a space,
  // ended by CR LF; two such lines are enough without the banner line.
  const std::string hexFrameLine =
      "01/08/2009 12:00:00.010 (0)\tA0 A2 00 02 12 01 00 13 B0 B3 \r\n";
  // Each row pairs a label, the content and the format the detector must report; the label is
  // printed when a row fails.
  const struct {
    const char* what;
    std::string content;
    CaptureFormat expected;
  } cases[] = {
      {"empty", "", CaptureFormat::kUnknown},
      {"raw capture fixture", ReadAll(DataFile(pb::kRawName)), CaptureFormat::kBinary},
      {"one frame after garbage", RandomBytes(300) + Str(pb::Frame(version)),
       CaptureFormat::kBinary},
      {"frame with a bad checksum only", Str(badSum), CaptureFormat::kUnknown},
      {"random bytes", RandomBytes(10000), CaptureFormat::kUnknown},
      {"NMEA as a receiver sends it", std::string(kGga) + "\r\n" + kGga + "\r\n",
       CaptureFormat::kBinary},
      {"hex-dump fixture", ReadAll(DataFile(pb::kHexName)), CaptureFormat::kHexDump},
      {"hex-dump frame lines without a banner", hexFrameLine + hexFrameLine,
       CaptureFormat::kHexDump},
      {"text log fixture", ReadAll(DataFile(pb::kLogName)), CaptureFormat::kTextLog},
      {"text log of an NMEA receiver",
       "ZelvoDemo Version 3.88 log file opened Thu Jan  8 12:00:00 2009\n"
       "ZelvoDemo Build Date: Jan 8, 2009\n\n" +
           std::string(kGga) + "\n",
       CaptureFormat::kTextLog},
      {"NMEA lines ended by LF alone", std::string(kGga) + "\n" + kGga + "\n",
       CaptureFormat::kTextLog},
      {"NMEA lines ended by LF alone, checksums wrong", "$GPGGA,1*00\n$GPRMC,2*00\n",
       CaptureFormat::kUnknown},
      {"message lines without a banner", "2,-1234,5678,91011,-1.500,0.000,0.125,4,1.4,0\n",
       CaptureFormat::kTextLog},
      {"prose", "Dear receiver,\nplease send a fix.\n", CaptureFormat::kUnknown},
  };
  for (const auto& c : cases) {
    // The detector takes raw bytes and a length, so the string's storage is passed as unsigned
    // bytes; an empty string passes a length of 0.
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.content.data());
    EXPECT_EQ(zelvo::DetectCaptureFormat(data, c.content.size()), c.expected) << c.what;
  }
}

TEST(CaptureFormat, StoredChoiceNamesRoundTrip) {
  // Every enumerator must survive a trip through its stored key and back.
  for (CaptureFormat f : {CaptureFormat::kUnknown, CaptureFormat::kBinary, CaptureFormat::kHexDump,
                          CaptureFormat::kTextLog})
    EXPECT_EQ(zelvo::CaptureFormatFromKey(zelvo::CaptureFormatKey(f)), f);
  // "hex" is also accepted for the hex-dump format, while an unknown key and the empty key both
  // map to kUnknown.
  EXPECT_EQ(zelvo::CaptureFormatFromKey("hex"), CaptureFormat::kHexDump);
  EXPECT_EQ(zelvo::CaptureFormatFromKey("CSV"), CaptureFormat::kUnknown);
  EXPECT_EQ(zelvo::CaptureFormatFromKey(""), CaptureFormat::kUnknown);
}

// The file source a setting builds: a chosen format holds; "Auto" goes by
// the content; content that tells nothing falls back on the extension.
TEST(CaptureFormat, FileSettingBuildsTheSourceOfItsFormat) {
  using Kind = SourceSpec::Kind;
  // The process id in the directory name keeps concurrent test runs from writing into each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zelvo_capture_format_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto put = [&](const std::string& name, const std::string& content) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and the file is read.
    std::ofstream((dir / name).string(), std::ios::binary) << content;
    return (dir / name).string();
  };
  // Each fixture is stored under an extension of another format, so under "Auto" only the content
  // can choose the right source.
  const std::string hexAsGps = put("hexdump.gps", ReadAll(DataFile(pb::kHexName)));
  const std::string logAsBin = put("textlog.bin", ReadAll(DataFile(pb::kLogName)));
  const std::string rawAsGpx = put("raw.gpx", ReadAll(DataFile(pb::kRawName)));
  // Empty files tell nothing from their content, so the extension decides: ".gps" gives a text log
  // and ".gp2" a hex file. Noise under ".dat" falls to a binary file.
  const std::string emptyGps = put("empty.gps", "");
  const std::string emptyGp2 = put("empty.gp2", "");
  const std::string garbage = put("noise.dat", RandomBytes(5000));
  const struct {
    std::string file;
    const char* format;
    Kind expected;
  } cases[] = {
      {hexAsGps, "Auto", Kind::HexFile},      {logAsBin, "Auto", Kind::TextLog},
      {rawAsGpx, "Auto", Kind::BinaryFile},   {emptyGps, "Auto", Kind::TextLog},
      {emptyGp2, "Auto", Kind::HexFile},      {garbage, "Auto", Kind::BinaryFile},
      {hexAsGps, "Binary", Kind::BinaryFile}, {rawAsGpx, "Text", Kind::TextLog},
      {logAsBin, "Hex", Kind::HexFile},       {dir.string() + "/missing.gps", "", Kind::TextLog},
  };
  // MainSourceSpec must succeed for every row, even the missing file, and it must keep the file
  // name as given.
  for (const auto& c : cases) {
    zelvo::CDataSrcSettings ds;
    ds.src = 1;
    ds.fileName = c.file;
    ds.fileFormat = c.format;
    SourceSpec spec;
    ASSERT_TRUE(MainSourceSpec(ds, spec));
    EXPECT_EQ(spec.kind, c.expected) << c.file << " " << c.format;
    EXPECT_EQ(spec.name, c.file);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
