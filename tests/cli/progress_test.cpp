// zelvocli's progress line: its text, how often it is redrawn, and that it
// appears for a large file only when standard error is a terminal.
#include "progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Formatted(long long done, long long total, double seconds) {
  char line[128];
  CProgressLine::Format(line, sizeof line, done, total, seconds);
  return line;
}

TEST(ProgressLine, TextShowsBytesRateAndTimeLeft) {
  struct Case {
    long long done, total;
    double seconds;
    const char* expected;
  };
  const Case cases[] = {
      {12'300'000, 120'000'000, 1.0, "zelvocli: 12.3 of 120.0 MB (10%), 12.3 MB/s, 0:09 left"},
      {0, 50'000'000, 0.0, "zelvocli: 0.0 of 50.0 MB (0%), 0.0 MB/s, --:-- left"},
      {1'000'000, 7'201'000'000, 1.0, "zelvocli: 1.0 of 7201.0 MB (0%), 1.0 MB/s, 2:00:00 left"},
      {80'000'000, 80'000'000, 4.0, "zelvocli: 80.0 of 80.0 MB (100%), 20.0 MB/s, done"},
      // A file that grew while it was read: never more than 100%.
      {90'000'000, 80'000'000, 3.0, "zelvocli: 90.0 of 90.0 MB (100%), 30.0 MB/s, done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Formatted(c.done, c.total, c.seconds), c.expected);
  }
  // A small buffer is filled, never overrun.
  char tiny[12];
  CProgressLine::Format(tiny, sizeof tiny, 1, 100'000'000, 1.0);
  EXPECT_EQ(std::string(tiny), "zelvocli: 0");
}

TEST(ProgressLine, RedrawsAtTheStartAtMostFiveTimesASecondAndAtTheEnd) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  double now = 100.0;
  {
    CProgressLine line(out, 100'000'000, true, [&now] { return now; });
    for (int i = 1; i <= 100; ++i) {  // one call every 10 ms for a second
      now += 0.01;
      line.Update(i * 900'000LL);
    }
    line.Update(100'000'000);
    line.Finish();
  }
  std::fclose(out);
  const std::string s(text, size);
  std::free(text);
  int draws = 0;
  for (char ch : s) draws += ch == '\r';
  // The first, one per 0.2 s, the complete count, and the last one.
  EXPECT_GE(draws, 6);
  EXPECT_LE(draws, 9);
  EXPECT_NE(s.find("(100%)"), std::string::npos) << s;
  EXPECT_EQ(s.back(), '\n');
}

TEST(ProgressLine, HiddenLineWritesNothing) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  {
    CProgressLine line(out, 100'000'000, false);
    line.Update(50'000'000);
    line.Finish();
  }
  std::fclose(out);
  EXPECT_EQ(size, 0u);
  std::free(text);
}

// A scratch file of n zero bytes, removed at the end.
struct ZeroFile {
  explicit ZeroFile(long long n) {
    char pattern[] = "/tmp/zelvo-progress-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return;
    path = pattern;
    ok = ::ftruncate(fd, n) == 0;
    ::close(fd);
  }
  ~ZeroFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::string path;
  bool ok = false;
};

// Runs zelvocli with args, standard output to /dev/null and standard error
// to errFd; returns the exit status.
int RunZelvocli(const std::vector<std::string>& args, int errFd) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZELVOCLI_EXECUTABLE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZELVOCLI_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Everything readable from a pty master until nothing more comes for a while.
std::string Drain(int master) {
  std::string text;
  char buffer[4096];
  pollfd p{master, POLLIN, 0};
  while (::poll(&p, 1, 500) > 0) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, buffer + n);
  }
  return text;
}

TEST(ProgressLine, ZelvocliShowsItOnATerminalOnly) {
  ZeroFile big(CProgressLine::kMinBytes + 1'000'000);
  ZeroFile small(CProgressLine::kMinBytes - 1);
  ASSERT_TRUE(big.ok && small.ok);
  char dir[] = "/tmp/zelvo-progress-out-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string log = std::string(dir) + "/out.gps";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool terminal;
    bool expectLine;
  };
  // The files hold no message: allowed, that is said in one line at the end.
  const Case cases[] = {
      {"decode, large file, terminal", {"decode", "--allow-empty", big.path}, true, true},
      {"log, large file, terminal", {"log", "--allow-empty", big.path, log}, true, true},
      {"decode, small file, terminal", {"decode", "--allow-empty", small.path}, true, false},
      {"decode, large file, redirected", {"decode", "--allow-empty", big.path}, false, false},
      {"log, large file, redirected", {"log", "--allow-empty", big.path, log}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    if (c.terminal) {
      int master = -1;
      int slave = -1;
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      const int rc = RunZelvocli(c.args, slave);
      ::close(slave);
      err = Drain(master);
      ::close(master);
      EXPECT_EQ(rc, 0) << err;
    } else {
      char errPath[] = "/tmp/zelvo-progress-err-XXXXXX";
      const int fd = mkstemp(errPath);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(RunZelvocli(c.args, fd), 0);
      ::close(fd);
      std::FILE* f = std::fopen(errPath, "rb");
      ASSERT_NE(f, nullptr);
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) err.append(buffer, n);
      std::fclose(f);
      ::unlink(errPath);
    }
    if (c.expectLine) {
      EXPECT_NE(err.find("MB/s"), std::string::npos) << err;
      EXPECT_NE(err.find("(100%)"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("MB/s"), std::string::npos) << err;
    }
    const std::size_t last = err.rfind("zelvocli: no message");
    EXPECT_NE(last, std::string::npos) << err;
    if (last != std::string::npos) {
      EXPECT_EQ(err.find('\n', last), err.size() - 1) << err;
    }
  }
  ::unlink(log.c_str());
  ::rmdir(dir);
}

}  // namespace
