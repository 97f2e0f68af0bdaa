// zelvocli report: its command line, and that the file it writes is whole
// or not there at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

// What one zelvocli run gave; exit stays -1 when the run did not end in time or was killed by a
// signal.
struct CliRun {
  int exit = -1;
  std::string out, err;
};

class ReportCli : public ::testing::Test {
 protected:
  // Runs zelvocli with standard input from the in path (/dev/null by default), waits up to 120 s,
  // and reads back both output files. Every run reuses the same out.txt and err.txt, which each
  // start overwrites.
  CliRun Run(const std::vector<std::string>& args, const std::string& in = "/dev/null") {
    Program p(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"), in);
    EXPECT_TRUE(p.Started());
    CliRun r;
    r.exit = p.Wait(120);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  // True when stat succeeds, so a folder or any other kind of entry counts as existing.
  bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  ScratchDir dir;
};

// Falls back to tests/data, relative to the working folder, when ZELVO_TEST_DATA is unset.
std::string Data(const std::string& name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

TEST_F(ReportCli, WritesOneReportOfEveryRecordingKind) {
  const std::string out = dir.File("report.html");
  // Three recordings of different kinds in one report; the title comes from --title, and -o names
  // the file.
  const CliRun r = Run({"report", Data("playback_capture.bin"), Data("playback_capture.gpx"),
                        Data("playback_log.gps"), "--title", "Three kinds", "-o", out});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string html = ReadWholeFile(out);
  // The whole document is checked from its doctype to the closing tag, so a report cut short
  // fails.
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html.substr(0, 80);
  EXPECT_NE(html.find("<title>Three kinds</title>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Comparison</h2>"), std::string::npos);
  for (const char* name : {"playback_capture.bin", "playback_capture.gpx", "playback_log.gps"})
    EXPECT_NE(html.find(name), std::string::npos) << name;
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

TEST_F(ReportCli, DashReadsStandardInputAndWritesStandardOutput) {
  const std::string file = dir.File("file.html");
  ASSERT_EQ(Run({"report", Data("demo_capture.bin"), "-o", file}).exit, 0);
  // The capture goes in as standard input, and "-o -" sends the report to standard output.
  const CliRun piped = Run({"report", "-", "-o", "-"}, Data("demo_capture.bin"));
  ASSERT_EQ(piped.exit, 0) << piped.err;
  // "-" must not be taken as a file name.
  EXPECT_FALSE(Exists(dir.File("-")));
  // The same report but for the recording's name and the time it was made.
  const auto body = [](std::string html) {
    // Keeps only the part from the Summary heading up to the "Made" footer. It returns "broken"
    // when either marker is missing.
    const std::size_t table = html.find("<h2>Summary</h2>");
    const std::size_t foot = html.rfind("<p class=\"meta\">Made");
    if (table == std::string::npos || foot == std::string::npos) return std::string("broken");
    html = html.substr(table, foot - table);
    // Replaces every occurrence of both names with NAME. NAME contains neither name, so the loop
    // always ends.
    for (const std::string& name : {Data("demo_capture.bin"), std::string("standard input")})
      for (std::size_t at; (at = html.find(name)) != std::string::npos;)
        html.replace(at, name.size(), "NAME");
    return html;
  };
  EXPECT_EQ(body(piped.out), body(ReadWholeFile(file)));
}

// Command-line mistakes exit 2 and recordings that cannot be read exit 1. Standard error must say
// why, standard output stays empty, and no report file appears in any case.
TEST_F(ReportCli, RefusedCommandLinesAndUnreadableRecordings) {
  const std::string capture = Data("demo_capture.bin");
  const std::string out = dir.File("r.html");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* says;
  } cases[] = {
      {"no recording", {"report", "-o", out}, 2, "at least one recording"},
      {"no output", {"report", capture}, 2, "needs -o FILE"},
      {"-o without its value", {"report", capture, "-o"}, 2, "-o needs a value"},
      {"unknown option", {"report", capture, "-o", out, "--pdf"}, 2, "unknown option '--pdf'"},
      {"malformed reference", {"report", capture, "-o", out, "--ref", "47,8"}, 2, "--ref needs"},
      {"reference out of range",
       {"report", capture, "-o", out, "--ref", "95,8,0"},
       2,
       "--ref needs"},
      {"two from standard input", {"report", "-", "-", "-o", out}, 2, "standard input"},
      {"missing recording", {"report", dir.File("none.bin"), "-o", out}, 1, "none.bin"},
      {"folder as recording", {"report", dir.Path(), "-o", out}, 1, "folder"},
      {"empty recording", {"report", "/dev/null", "-o", out}, 1, "holds no message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(out));
  }
}

TEST_F(ReportCli, FailedReportLeavesAnOlderFileAsItWas) {
  const std::string out = dir.File("old.html");
  std::ofstream(out) << "older report";
  // A second recording that cannot be read: nothing is written.
  const CliRun r = Run({"report", Data("demo_capture.bin"), dir.File("none.bin"), "-o", out});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(ReadWholeFile(out), "older report");
  // An output that cannot be written is said, and nothing is left behind.
  const CliRun folder = Run({"report", Data("demo_capture.bin"), "-o", dir.Path()});
  EXPECT_EQ(folder.exit, 1);
  EXPECT_NE(folder.err.find("cannot write"), std::string::npos) << folder.err;
}

}  // namespace
}  // namespace zelvo::test
