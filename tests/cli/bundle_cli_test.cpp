// Every zelvocli command that reads a recording opens a session bundle as it
// opens the capture inside, also from standard input; a recording piped in
// (not redirected from a file) is told by its first bytes; a damaged bundle
// is refused with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "output/session_bundle.h"

namespace zelvo::test {
namespace {

using CliRun = ProgramRun;

class BundleInput : public ::testing::Test {
 protected:
  CliRun Run(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
    return RunIn(dir, ZELVOCLI_EXECUTABLE, args, stdinPath);
  }
  // zelvocli with `file` written into it through a pipe.
  CliRun Piped(const std::string& file, const std::vector<std::string>& args) {
    std::string command = "cat '" + file + "' | '" ZELVOCLI_EXECUTABLE "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return RunIn(dir, "/bin/sh", {"-c", command});
  }
  std::string Bundle(const std::string& capture) {
    SessionParts parts;
    parts.captureFile = capture;
    parts.logFile = TestData("playback_log.gps");
    parts.timelineCsv = "time,command\n";
    std::string problem;
    EXPECT_TRUE(WriteSessionBundle(dir.File("session.zvs"), {}, SessionMembers(parts), &problem))
        << problem;
    return dir.File("session.zvs");
  }
  ScratchDir dir;
};

// text with the first `count` (0: every) occurrences of what replaced by by.
std::string Replaced(std::string text, const std::string& what, const std::string& by,
                     int count = 0) {
  std::size_t at = 0;
  for (int n = 0; (count == 0 || n < count) && (at = text.find(what, at)) != std::string::npos;
       ++n) {
    text.replace(at, what.size(), by);
    at += by.size();
  }
  return text;
}

// The log's first line carries the time it was opened.
std::string WithoutOpenLine(const std::string& log) {
  return log.substr(log.find('\n') + 1);
}

TEST_F(BundleInput, EveryReadingCommandGivesWhatTheCaptureGives) {
  const std::string capture = TestData("demo_capture.bin");
  const std::string bundle = Bundle(capture);
  const std::vector<std::vector<std::string>> commands = {
      {"decode", "@"},
      {"nmea", "@", "-"},
      {"export", "@", "--format", "csv"},
      {"export", "@", "--format", "json"},
      {"stats", "@", "--json"},
      {"compare", "@", capture},
  };
  for (const auto& command : commands) {
    const auto with = [&command](const std::string& input) {
      std::vector<std::string> args = command;
      for (std::string& a : args)
        if (a == "@") a = input;
      return args;
    };
    SCOPED_TRACE(with("CAPTURE")[0] + " " + with("CAPTURE")[1]);
    const CliRun raw = Run(with(capture));
    ASSERT_EQ(raw.exit, 0) << raw.err;
    ASSERT_FALSE(raw.out.empty());
    const CliRun fromBundle = Run(with(bundle));
    EXPECT_EQ(fromBundle.exit, 0) << fromBundle.err;
    // compare names its inputs.
    EXPECT_EQ(Replaced(fromBundle.out, bundle, "INPUT"), Replaced(raw.out, capture, "INPUT", 1));
    if (command[0] == "compare") continue;  // one input of two on standard input says little more
    const CliRun redirected = Run(with("-"), bundle);
    EXPECT_EQ(redirected.exit, 0) << redirected.err;
    EXPECT_EQ(redirected.out, raw.out);
    const CliRun piped = Piped(bundle, with("-"));
    EXPECT_EQ(piped.exit, 0) << piped.err;
    EXPECT_EQ(piped.out, raw.out);
  }
  // The text log of a bundle equals the one of its capture.
  ASSERT_EQ(Run({"log", capture, "raw.gps"}).exit, 0);
  const CliRun logged = Run({"log", bundle, "bundle.gps"});
  EXPECT_EQ(logged.exit, 0) << logged.err;
  EXPECT_EQ(WithoutOpenLine(ReadWholeFile(dir.File("bundle.gps"))),
            WithoutOpenLine(ReadWholeFile(dir.File("raw.gps"))));
}

// A text log or a hex-dump recording piped in is told from its first bytes,
// as the same file named or redirected is.
TEST_F(BundleInput, PipedRecordingsAreToldByTheirContent) {
  for (const char* recording : {"playback_log.gps", "playback_capture.gpx"}) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"decode", "-"},
                                                    {"export", "-", "--format", "csv"},
                                                    {"stats", "-"}}) {
      SCOPED_TRACE(std::string(recording) + " " + command[0]);
      std::vector<std::string> named = command;
      named[1] = TestData(recording);
      const CliRun fromFile = Run(named);
      ASSERT_EQ(fromFile.exit, 0) << fromFile.err;
      const CliRun piped = Piped(TestData(recording), command);
      EXPECT_EQ(piped.exit, 0) << piped.err;
      EXPECT_EQ(piped.out, fromFile.out);
    }
  }
  // A raw capture piped in still decodes as it comes.
  const CliRun piped = Piped(TestData("demo_capture.bin"), {"decode", "-"});
  EXPECT_EQ(piped.exit, 0) << piped.err;
  EXPECT_EQ(piped.out, Run({"decode", TestData("demo_capture.bin")}).out);
}

TEST_F(BundleInput, DamagedBundleIsRefusedWithItsReason) {
  const std::string whole = ReadWholeFile(Bundle(TestData("demo_capture.bin")));
  std::ofstream(dir.File("cut.zvs"), std::ios::binary) << whole.substr(0, whole.size() / 3);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"decode", "cut.zvs"},
        {"export", "cut.zvs", "--format", "gpx", "-o", "cut.gpx"},
        {"stats", "cut.zvs"},
        {"log", "cut.zvs", "cut.gps"},
        {"nmea", "cut.zvs", "cut.nmea"}}) {
    SCOPED_TRACE(command[0]);
    const CliRun r = Run(command);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("zelvocli: cut.zvs: "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  const CliRun piped = Piped(dir.File("cut.zvs"), {"decode", "-"});
  EXPECT_EQ(piped.exit, 1);
  EXPECT_NE(piped.err.find("zelvocli: standard input: "), std::string::npos) << piped.err;
  // Nothing was written for the refused inputs.
  for (const char* name : {"cut.gpx", "cut.gps", "cut.nmea"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
}

}  // namespace
}  // namespace zelvo::test
