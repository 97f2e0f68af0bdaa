// The zelvosim program: its command line, its start-up errors and a run on a
// pseudo-terminal that ends with SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "sim_client.h"

extern char** environ;

namespace zelvosim::test {
namespace {

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string, because
// the stream iterator then starts at end of input.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The program running with its output going to files in dir.
class Program {
 public:
  // Spawns ZELVOSIM_EXECUTABLE with args, with the child's stdout and stderr opened onto the two
  // files. O_TRUNC empties each file at start, so Out and Err show only this run.
  Program(const TempDir& dir, const std::vector<std::string>& args)
      : out_(dir.File("stdout.txt")), err_(dir.File("stderr.txt")) {
    std::vector<char*> argv;
    std::string exe = ZELVOSIM_EXECUTABLE;
    argv.push_back(exe.data());
    // args is const, so this copy supplies the writable char buffers that argv points into. Both
    // exe and copy stay alive until posix_spawn has returned, which is as long as argv is read.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    // argv must end with a null pointer for posix_spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only; this test process keeps its own stdout and
    // stderr.
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed spawn leaves pid_ at -1, which Started reports as false and which the destructor
    // and Wait both skip.
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills and reaps a child that Wait has not collected, so a failing or timed-out test leaves
  // neither a running program nor a zombie.
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code, or -1 when it has not ended in time (or died of a signal).
  int Wait(double seconds) {
    // Polls with WNOHANG every 10 ms instead of blocking, so a hung program costs at most
    // `seconds` plus one poll. For example, Wait(60) on a program that exits after 0.5 s returns
    // its code after about 50 polls.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Clearing pid_ after the reap stops the destructor from signalling a pid that may be
        // reused, and makes later Wait calls return -1.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // On timeout pid_ stays set, so the destructor still kills and reaps the program.
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Sends the signal to the child that is running. The test calls it before Wait, so the exit that
  // follows is collected there.
  void Signal(int sig) { ::kill(pid_, sig); }
  bool Started() const { return pid_ > 0; }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  // These are file paths. Out and Err read them again on each call, so they show what the program
  // has written so far.
  std::string out_, err_;
  pid_t pid_ = -1;
};

// Each option must appear in stdout exactly as written, placeholder included. The streamed text
// names whichever option is missing.
TEST(ZelvosimProgramTest, HelpNamesEveryOption) {
  TempDir dir;
  Program p(dir, {"--help"});
  ASSERT_TRUE(p.Started());
  EXPECT_EQ(p.Wait(60), 0);
  const std::string help = p.Out();
  for (const char* option :
       {"--pty PATH", "--tcp PORT", "--speed N", "--version-text TEXT", "--ee-requests",
        "--oktosend-gaps", "--corrupt P", "--seed N", "--record-host FILE", "--capture FILE",
        "--origin LAT,LON", "--baud N", "--nmea", "--ttff hot=S,warm=S,cold=S,factory=S",
        "--ttff-jitter F", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Each case runs the program and expects a given exit code and a message on stderr after the
// "zelvosim: " prefix. Exit code 2 is for command-line errors, and 1 is for the one failure at
// start-up.
TEST(ZelvosimProgramTest, RefusesBadCommandLinesWithAReason) {
  // A port that is taken, for the one start-up failure among them.
  const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 lets the kernel pick a free port. The socket keeps listening until the close
  // at the end, so the program's own bind on that port fails.
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(busy, 1), 0);
  // getsockname fills addr with the port that the kernel chose.
  socklen_t len = sizeof addr;
  ::getsockname(busy, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string busyPort = std::to_string(ntohs(addr.sin_port));

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Messages are matched as substrings, so a short prefix such as "--seed needs" accepts any
  // wording after it. Examples include "70000", which is above the largest TCP port 65535,
  // "hot=-1" with a negative time, and "hot=1," with an empty trailing field.
  const Case cases[] = {
      {{}, 2, "give exactly one of --pty PATH and --tcp PORT"},
      {{"--tcp", "0", "--pty", "/tmp/x"}, 2, "give exactly one of"},
      {{"--tcp"}, 2, "--tcp needs a value"},
      {{"--tcp", "70000"}, 2, "--tcp needs a port number"},
      {{"--tcp", "0", "--speed", "0"}, 2, "--speed needs a number above 0"},
      {{"--tcp", "0", "--corrupt", "1.5"}, 2, "--corrupt needs a fraction"},
      {{"--tcp", "0", "--origin", "47"}, 2, "--origin needs LAT,LON"},
      {{"--tcp", "0", "--seed", "x"}, 2, "--seed needs"},
      {{"--tcp", "0", "--baud", "1000"}, 2, "--baud needs a line speed"},
      {{"--tcp", "0", "--ttff", "cold"}, 2, "--ttff needs hot=S,warm=S,cold=S,factory=S"},
      {{"--tcp", "0", "--ttff", "lukewarm=3"}, 2, "--ttff needs"},
      {{"--tcp", "0", "--ttff", "hot=-1"}, 2, "--ttff needs"},
      {{"--tcp", "0", "--ttff", "hot=1,"}, 2, "--ttff needs"},
      {{"--tcp", "0", "--ttff-jitter", "1"}, 2, "--ttff-jitter needs a fraction"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--tcp", busyPort}, 1, "TCP port " + busyPort + " is already in use"},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments with spaces so that SCOPED_TRACE names the failing command line. The
    // empty case traces an empty line.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    TempDir dir;
    Program p(dir, c.args);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Wait(60), c.exitCode);
    EXPECT_NE(p.Err().find("zelvosim: " + c.message), std::string::npos) << p.Err();
  }
  ::close(busy);
}

// The program makes a symlink at link, answers a raw poll, and on SIGTERM must exit with 0, print
// "zelvosim: stopped" and remove the link. It also keeps the host's bytes in the record file and
// its own output in the capture file.
TEST(ZelvosimProgramTest, ServesAPtyAndStopsCleanlyOnSigterm) {
  TempDir dir;
  const std::string link = dir.File("ttyZelvo");
  const std::string record = dir.File("rx.bin");
  const std::string capture = dir.File("tx.bin");
  Program p(dir, {"--pty", link, "--speed", "20", "--record-host", record, "--capture", capture,
                  "--version-text", "ZLV-CLI"});
  ASSERT_TRUE(p.Started());
  struct stat st {};
  // Polls up to 300 times at 10 ms, about 3 s, for the link to appear. lstat looks at the link
  // itself without following it.
  for (int i = 0; i < 300 && ::lstat(link.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto host = HostLink::OpenPty(link);
  ASSERT_NE(host, nullptr) << p.Err();
  // Two MID 2 messages show the receiver is streaming before the poll goes out.
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 2; }, 60.0));
  // Send writes these bytes exactly as they are, so the record file must later equal this whole
  // sequence byte for byte.
  const Bytes poll{0xA0, 0xA2, 0x00, 0x02, 132, 0, 0x00, 0x84, 0xB0, 0xB3};
  host->Send(poll);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(6) >= 1; }, 60.0));
  // Find returns an index or -1. The ASSERT above rules out -1 before the cast.
  const Msg& version = host->reader.msgs[static_cast<std::size_t>(host->reader.Find(6))];
  // The answer payload starts with its MID byte and ends with a zero byte, so the version text
  // lies between them.
  EXPECT_EQ(std::string(version.payload.begin() + 1, version.payload.end() - 1), "ZLV-CLI");

  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(60), 0);
  EXPECT_NE(p.Out().find("zelvosim: stopped"), std::string::npos) << p.Out();
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link outlived the program";
  const std::string recorded = ReadFile(record);
  EXPECT_EQ(recorded, std::string(poll.begin(), poll.end()));
  // The capture holds the receiver's output: whole frames from its start, the version
  // answer among them, and none of the host's bytes.
  const std::string captured = ReadFile(capture);
  // rfind with a start position of 0 can match only at offset 0, so this checks that the capture
  // begins with these two bytes.
  EXPECT_EQ(captured.rfind("\xA0\xA2", 0), 0u);
  EXPECT_NE(captured.find("ZLV-CLI"), std::string::npos);
  // recorded holds exactly the host's poll. Not finding it in the capture shows that no input was
  // echoed into the receiver's output.
  EXPECT_EQ(captured.find(recorded), std::string::npos);
}

}  // namespace
}  // namespace zelvosim::test
