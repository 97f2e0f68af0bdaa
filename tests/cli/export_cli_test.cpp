// zelvocli export: the GPX track, the CSV of epochs and the JSON lines of a
// small capture against files checked by hand; the same epochs from each
// kind of recording; its exit codes; and gpsbabel reading the GPX and the
// KML track without a warning, with one track point per fix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

struct Outcome {
  int exit = -1;
  std::string out, err;
};

std::string Data(const std::string& name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

class ExportCli : public ::testing::Test {
 protected:
  Outcome Exec(const std::string& exe, const std::vector<std::string>& args) {
    Program p(exe, args, dir.File("stdout.txt"), dir.File("stderr.txt"));
    EXPECT_TRUE(p.Started()) << exe;
    Outcome r;
    r.exit = p.Wait(120);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  Outcome Cli(const std::vector<std::string>& args) { return Exec(ZELVOCLI_EXECUTABLE, args); }
  ScratchDir dir;
};

// Each format of the capture, to a file and to standard output, is the
// expected file: the values of its 8 fixes read off its text lines (e.g.
// lat 373861000 is 37.3861000 deg, alt MSL 5500 cm is 55.00 m, HDOP 5 is
// 1.0, the geoid 25.00 - 55.00 m below).
TEST_F(ExportCli, ASmallCaptureGivesTheExpectedFiles) {
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {{"gpx", "export/playback_capture.gpx"},
               {"csv", "export/playback_capture.csv"},
               {"json", "export/playback_capture.jsonl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string expected = ReadWholeFile(Data(c.expected));
    ASSERT_FALSE(expected.empty());
    const std::string out = dir.File(std::string("out.") + c.format);
    const Outcome toFile =
        Cli({"export", Data("playback_capture.bin"), "--format", c.format, "-o", out});
    EXPECT_EQ(toFile.exit, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(ReadWholeFile(out), expected);
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    const Outcome toStdout = Cli({"export", Data("playback_capture.bin"), "-f", c.format});
    EXPECT_EQ(toStdout.exit, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, expected);
  }
}

// A hex-dump recording and a text log of the same receiver output give the
// same epochs as its raw capture.
TEST_F(ExportCli, EveryKindOfRecordingGivesTheSameEpochs) {
  const std::string expected = ReadWholeFile(Data("export/playback_capture.csv"));
  for (const char* recording : {"playback_capture.gpx", "playback_log.gps"}) {
    SCOPED_TRACE(recording);
    const Outcome r = Cli({"export", Data(recording), "--format", "csv"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

TEST_F(ExportCli, ExitCodes) {
  const std::string empty = dir.File("empty.bin");
  std::ofstream(empty).close();
  const struct {
    std::vector<std::string> args;
    int exit;
    const char* err;  // a piece of standard error
  } cases[] = {
      {{"export", Data("playback_capture.bin")}, 2, "export needs --format gpx, csv or json"},
      {{"export", Data("playback_capture.bin"), "--format", "kml"}, 2, "unknown format 'kml'"},
      {{"export", "--format", "gpx"}, 2, "export needs a CAPTURE"},
      {{"export", "a.bin", "b.bin", "--format", "gpx"}, 2, "export takes one CAPTURE"},
      {{"export", Data("playback_capture.bin"), "--format", "gpx", "--bogus"}, 2, "unknown"},
      {{"export", dir.File("missing.bin"), "--format", "gpx"}, 1, "cannot open"},
      {{"export", empty, "--format", "gpx", "-o", dir.File("empty.gpx")}, 1, "no message"},
      {{"export", empty, "--format", "csv", "-o", dir.File("allowed.csv"), "--allow-empty"},
       0,
       "no message"},
      {{"export", Data("playback_capture.bin"), "--format", "csv", "-o", dir.Path()},
       1,
       "it is a folder"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const Outcome r = Cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.gpx")));
  EXPECT_EQ(ReadWholeFile(dir.File("allowed.csv")),
            "gps_week,tow_s,utc,lat_deg,lon_deg,height_m,alt_msl_m,fix,satellites,hdop,speed_mps,"
            "course_deg\n");
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string d;
  while (std::getline(dirs, d, ':'))
    if (!d.empty() && ::access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
  return {};
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// gpsbabel reads the GPX export and the KML track of the program's log with
// nothing on its standard error: as many track points as the capture has
// fixes, and the KML's placemarks as waypoints.
TEST_F(ExportCli, GpsbabelReadsTheGpxAndTheKmlWithoutAWarning) {
  const std::string gpsbabel = FindProgram("gpsbabel");
  if (gpsbabel.empty()) GTEST_SKIP() << "gpsbabel is not installed";
  const struct {
    const char* capture;
    int fixes;       // MID 41 epochs with a fix
    int placemarks;  // those and the GGA sentences
  } cases[] = {{"playback_capture.bin", 8, 16}, {"demo_capture.bin", 30, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capture);
    const std::string gpx = dir.File("track.gpx");
    const std::string kml = dir.File("track.kml");
    ASSERT_EQ(Cli({"export", Data(c.capture), "--format", "gpx", "-o", gpx}).exit, 0);
    ASSERT_EQ(Cli({"log", "--kml", kml, Data(c.capture), dir.File("track.gps")}).exit, 0);
    const struct {
      const char* what;
      std::vector<std::string> args;
      int points;
    } reads[] = {
        {"GPX track", {"-t", "-i", "gpx", "-f", gpx, "-o", "unicsv", "-F", "-"}, c.fixes},
        {"KML track", {"-t", "-i", "kml", "-f", kml, "-o", "unicsv", "-F", "-"}, c.fixes},
        {"KML placemarks", {"-w", "-i", "kml", "-f", kml, "-o", "unicsv", "-F", "-"}, c.placemarks},
    };
    for (const auto& read : reads) {
      SCOPED_TRACE(read.what);
      const Outcome r = Exec(gpsbabel, read.args);
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Lines(r.out), read.points + 1) << r.out;  // a header row, then the points
    }
  }
}

}  // namespace
}  // namespace zelvo::test
