// What zelvocli's commands do with their output paths and with a failed
// write: a link is followed, a device or FIFO written in place (never
// replaced by a file), anything else refused with a message; a log whose
// writing failed says so in itself and in the exit status.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "core/output/path_kinds.h"

namespace zelvo::test {
namespace {

struct CliRun {
  int exit = -1;
  std::string err;
};

CliRun RunCli(const ScratchDir& dir, const std::vector<std::string>& args) {
  Program p(ZELVOCLI_EXECUTABLE, args, dir.File("stdout.txt"), dir.File("stderr.txt"));
  EXPECT_TRUE(p.Started());
  CliRun r;
  r.exit = p.Wait(120);
  r.err = p.Err();
  return r;
}

std::string DemoCapture() {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/demo_capture.bin";
}

// Every command that writes a file, against every kind of output path.
TEST(OutputPaths, EveryCommandWritesEveryKindOfPathInItsPlace) {
  struct Command {
    const char* name;
    std::function<std::vector<std::string>(const std::string& out)> args;
    const char* begins;  // how the output begins
  };
  const Command commands[] = {
      {"nmea",
       [](const std::string& out) {
         return std::vector<std::string>{"nmea", DemoCapture(), out};
       },
       "$"},
      {"log",
       [](const std::string& out) {
         return std::vector<std::string>{"log", DemoCapture(), out};
       },
       "ZelvoDemo Version 3.88 log file opened "},
      {"log --kml",
       [](const std::string& out) {
         return std::vector<std::string>{"log", "--kml", out, DemoCapture(), out + ".gps"};
       },
       "<?xml"},
      {"ee-make",
       [](const std::string& out) {
         return std::vector<std::string>{"ee-make", out};
       },
       ""},
  };
  struct Kind {
    const char* name;
    std::function<bool(const ScratchDir&)> make;  // false: not possible here
    int exit;
    FileType typeAfter;
    const char* contentAt;  // the file that receives the output, or null
    bool fifo;              // a FIFO: its reader receives the output
  };
  const Kind kinds[] = {
      {"a link to a file",
       [](const ScratchDir& d) { return ::symlink("real", d.File("out").c_str()) == 0; }, 0,
       FileType::kLink, "real", false},
      {"a FIFO", [](const ScratchDir& d) { return ::mkfifo(d.File("out").c_str(), 0600) == 0; }, 0,
       FileType::kFifo, nullptr, true},
      {"a /dev/null look-alike",
       [](const ScratchDir& d) { return MakeMemDevice(d.File("out"), 3); }, 0,
       FileType::kCharDevice, nullptr, false},
      {"a /dev/full look-alike",
       [](const ScratchDir& d) { return MakeMemDevice(d.File("out"), 7); }, 1,
       FileType::kCharDevice, nullptr, false},
      {"a folder", [](const ScratchDir& d) { return ::mkdir(d.File("out").c_str(), 0700) == 0; }, 1,
       FileType::kFolder, nullptr, false},
      {"a socket", [](const ScratchDir& d) { return MakeSocketFile(d.File("out")); }, 1,
       FileType::kSocket, nullptr, false},
  };
  for (const Command& c : commands) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(c.name) + " into " + k.name);
      ScratchDir dir;
      if (!k.make(dir)) {
        ASSERT_EQ(k.typeAfter, FileType::kCharDevice);  // device nodes need root
        continue;
      }
      const std::string out = dir.File("out");
      std::unique_ptr<FifoReader> reader;
      if (k.fifo) reader = std::make_unique<FifoReader>(out);
      const CliRun r = RunCli(dir, c.args(out));
      EXPECT_EQ(r.exit, k.exit) << r.err;
      EXPECT_EQ(TypeOf(out), k.typeAfter);
      std::string written;
      if (k.contentAt != nullptr) written = ReadWholeFile(dir.File(k.contentAt));
      if (reader) written = reader->Finish();
      if (k.contentAt != nullptr || reader) {
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(written.rfind(c.begins, 0), 0u) << written.substr(0, 80);
      }
      if (k.typeAfter == FileType::kFolder || k.typeAfter == FileType::kSocket) {
        EXPECT_NE(r.err.find("cannot "), std::string::npos) << r.err;
      }
      if (k.exit == 0) {
        EXPECT_EQ(r.err, "");
      }
      // Nothing is left beside the output (no temporary file).
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
      for (const std::string& n : names) {
        EXPECT_TRUE(n == "out" || n == "real" || n == "out.gps" || n == "stdout.txt" ||
                    n == "stderr.txt")
            << n;
      }
    }
  }
}

// Runs zelvocli with a file-size limit (the same failure as a full disk, at
// a size of the test's choosing).
CliRun RunWithSizeLimit(const ScratchDir& dir, const std::vector<std::string>& args, rlim_t bytes) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = bytes;
  // Standard error through a FIFO, which no size limit cuts short.
  const std::string errPipe = dir.File("stderr.fifo");
  ::unlink(errPipe.c_str());
  EXPECT_EQ(::mkfifo(errPipe.c_str(), 0600), 0);
  FifoReader err(errPipe);
  ::setrlimit(RLIMIT_FSIZE, &limited);
  Program p(ZELVOCLI_EXECUTABLE, args, "/dev/null", errPipe);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(p.Started());
  CliRun r;
  r.exit = p.Wait(120);
  r.err = err.Finish();
  ::unlink(errPipe.c_str());
  return r;
}

// zelvocli log whose writing or reading fails: exit status 1, and the log
// it leaves ends in the failure's text instead of the close line, or is
// removed when nothing but its banner had been written.
TEST(LogFailures, AFailedRunSaysSoAndLeavesNoCompleteLookingLog) {
  ScratchDir dir;
  // The whole log, for its size.
  ASSERT_EQ(RunCli(dir, {"log", DemoCapture(), dir.File("whole.gps")}).exit, 0);
  const std::string whole = ReadWholeFile(dir.File("whole.gps"));
  ASSERT_GT(whole.size(), 4000u);
  ASSERT_NE(whole.find("\nLog file closed "), std::string::npos);

  struct Case {
    const char* name;
    std::function<CliRun(const std::string& out)> run;
    bool kept;           // the log stays (with lines beyond its banner)
    const char* reason;  // in the log's last line and on standard error
  };
  const Case cases[] = {
      {"the disk fills half-way",
       [&](const std::string& out) {
         return RunWithSizeLimit(dir, {"log", DemoCapture(), out}, whole.size() / 2);
       },
       true, "File too large"},
      {"the disk is full before the banner",
       [&](const std::string& out) {
         return RunWithSizeLimit(dir, {"log", DemoCapture(), out}, 40);
       },
       false, "File too large"},
      {"the input is a folder",
       [&](const std::string& out) {
         return RunCli(dir, {"log", dir.Path(), out});
       },
       false, "error reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.File("failed.gps");
    const CliRun r = c.run(out);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    if (!c.kept) {
      EXPECT_EQ(TypeOf(out), FileType::kMissing) << ReadWholeFile(out);
      EXPECT_NE(r.err.find("removed"), std::string::npos) << r.err;
      continue;
    }
    const std::string log = ReadWholeFile(out);
    EXPECT_EQ(log.find("Log file closed"), std::string::npos) << log.substr(log.size() - 200);
    const std::string end = std::string("\nLog file incomplete: ") + c.reason + "\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
    // Whole lines of the complete log up to the mark.
    EXPECT_EQ(whole.rfind(log.substr(0, log.size() - end.size()), 0), 0u);
    EXPECT_NE(r.err.find("incomplete"), std::string::npos) << r.err;
  }

  // /dev/full: nothing can be kept, and the device stays.
  if (std::filesystem::exists("/dev/full")) {
    const CliRun r = RunCli(dir, {"log", DemoCapture(), "/dev/full"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(TypeOf("/dev/full"), FileType::kCharDevice);
  }
}

}  // namespace
}  // namespace zelvo::test
