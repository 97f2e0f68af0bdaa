// zelvocli record against the simulated receiver over TCP, both as real
// processes: the log follows the receiver's epochs, the recorder outlives
// the receiver being killed and started again, the NMEA it republishes on
// its virtual port and to two TCP clients is the same, SIGTERM and SIGINT
// end it with exit code 0 and the log's close line, and a kill -9 costs at
// most the last second of the log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/temp_dir.h"
#include "core/vsp/nmea_check.h"
#include "e2e/e2e_rig.h"

extern char** environ;

namespace zelvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// A program running with its output going to files.
class Process {
 public:
  Process(const std::string& exe, const std::vector<std::string>& args, const std::string& out,
          const std::string& err)
      : m_Out(out), m_Err(err) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&m_Pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (m_Pid > 0) {
      ::kill(m_Pid, SIGKILL);
      ::waitpid(m_Pid, nullptr, 0);
    }
  }
  bool Started() const { return m_Pid > 0; }
  void Signal(int sig) const {
    if (m_Pid > 0) ::kill(m_Pid, sig);
  }
  // The exit code; -1 when it died of a signal or has not ended in time.
  int Wait(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (m_Pid > 0) {
      int status = 0;
      if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string Err() const { return ReadFile(m_Err); }

 private:
  std::string m_Out, m_Err;
  pid_t m_Pid = -1;
};

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Reads what each descriptor has, for as long as more() says.
void ReadAll(const std::vector<int>& fds, std::vector<std::string>& texts,
             const std::function<bool()>& more) {
  while (more()) {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if ((p[i].revents & POLLIN) == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i], buf, sizeof buf);
      if (n > 0) texts[i].append(buf, static_cast<std::size_t>(n));
    }
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Lines of the log that begin with "MID,".
std::vector<std::vector<std::string>> MessageLines(const std::string& log, const std::string& mid) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(mid + ",", 0) != 0) continue;
    out.push_back(Fields(line));
  }
  return out;
}

// The sentences from the first epoch that every stream saw in full on.
std::vector<std::vector<std::string>> CommonSentences(const std::vector<std::string>& streams) {
  std::vector<std::vector<std::string>> all;
  std::string start;  // the latest first epoch time among the streams
  for (const std::string& s : streams) {
    all.push_back(SplitSentences(s));
    for (const std::string& line : all.back())
      if (line.rfind("$PQZVGGA,", 0) == 0) {
        start = std::max(start, Fields(line)[1]);
        break;
      }
  }
  std::size_t common = SIZE_MAX;
  for (std::vector<std::string>& v : all) {
    std::size_t i = 0;
    while (i < v.size() && !(v[i].rfind("$PQZVGGA,", 0) == 0 && Fields(v[i])[1] >= start)) ++i;
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i));
    common = std::min(common, v.size());
  }
  for (std::vector<std::string>& v : all) v.resize(common);
  return all;
}

TEST(RecordCommand, SurvivesReceiverRestartRepublishesNmeaAndClosesOnSigterm) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const int simPort = FreePort();
  const int nmeaPort = FreePort();
  const std::string log = dir.File("field.gps");
  const std::string link = dir.File("COM5");
  const std::vector<std::string> simArgs = {"--tcp", std::to_string(simPort)};
  auto sim = std::make_unique<Process>(ZELVOSIM_EXECUTABLE, simArgs, dir.File("sim.out"),
                                       dir.File("sim.err"));
  ASSERT_TRUE(sim->Started());
  Process rec(
      ZELVOCLI_EXECUTABLE,
      {"record", "TCP:127.0.0.1:" + std::to_string(simPort), log, "--nmea-server",
       "127.0.0.1:" + std::to_string(nmeaPort), "--vsp", link, "--raw", dir.File("raw.bin")},
      dir.File("rec.out"), dir.File("rec.err"));
  ASSERT_TRUE(rec.Started());

  // Readers: the virtual port and two TCP clients.
  ASSERT_TRUE(WaitFor([&] { return ::access(link.c_str(), F_OK) == 0; }, 30)) << rec.Err();
  const int port = ::open(link.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(port, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(port, &tio), 0);
  int a = -1, b = -1;
  ASSERT_TRUE(WaitFor([&] { return (a = ConnectTo(nmeaPort)) >= 0; }, 30)) << rec.Err();
  b = ConnectTo(nmeaPort);
  ASSERT_GE(b, 0);

  std::vector<std::string> streams(3);
  ReadAll({port, a, b}, streams, [&] {
    return Count(streams[0], "$GPRMC") < 6 || Count(streams[1], "$GPRMC") < 6 ||
           Count(streams[2], "$GPRMC") < 6;
  });
  const std::vector<std::vector<std::string>> common = CommonSentences(streams);
  ASSERT_GE(common[0].size(), 15u) << streams[0] << "\n--\n" << streams[1];
  EXPECT_EQ(common[0], common[1]);
  EXPECT_EQ(common[0], common[2]);
  for (const std::string& s : streams) EXPECT_EQ(FirstBadSentence(SplitSentences(s)), "");

  // The receiver dies and comes back on the same port.
  sim->Signal(SIGKILL);
  sim->Wait(10);
  ASSERT_TRUE(
      WaitFor([&] { return ReadFile(log).find("connection lost") != std::string::npos; }, 30))
      << rec.Err();
  const std::size_t before = MessageLines(ReadFile(log), "41").size();
  sim = std::make_unique<Process>(ZELVOSIM_EXECUTABLE, simArgs, dir.File("sim.out"),
                                  dir.File("sim.err"));
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string text = ReadFile(log);
        const std::size_t restored = text.find("connection restored");
        return restored != std::string::npos &&
               MessageLines(text.substr(restored), "41").size() >= 3;
      },
      60))
      << rec.Err();
  // NMEA flows again to the readers that stayed.
  const std::size_t rmcBefore = static_cast<std::size_t>(Count(streams[1], "$GPRMC"));
  ReadAll({port, a, b}, streams,
          [&] { return static_cast<std::size_t>(Count(streams[1], "$GPRMC")) < rmcBefore + 2; });

  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(30), 0) << rec.Err();
  ::close(port);
  ::close(a);
  ::close(b);
  EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link is removed at the end";

  const std::string text = ReadFile(log);
  EXPECT_EQ(text.rfind("ZelvoDemo Version ", 0), 0u) << "banner first";
  std::size_t lastLine = text.find_last_not_of("\r\n");
  ASSERT_NE(lastLine, std::string::npos);
  lastLine = text.rfind('\n', lastLine);
  EXPECT_EQ(text.compare(lastLine + 1, 16, "Log file closed "), 0) << text.substr(lastLine + 1);

  // Every epoch of the receiver is logged whole: a geodetic line and a
  // navigation line for the same second, the seconds rising throughout.
  const auto geod = MessageLines(text, "41");
  const auto nav = MessageLines(text, "2");
  EXPECT_GE(geod.size(), before + 3);
  std::set<long> geodSeconds, navSeconds;
  long last = -1;
  for (const auto& f : geod) {
    ASSERT_GE(f.size(), 5u);
    const long second = std::stol(f[4]) / 1000;
    EXPECT_GT(second, last);
    last = second;
    geodSeconds.insert(second);
  }
  for (const auto& f : nav) {
    ASSERT_GE(f.size(), 12u);
    navSeconds.insert(std::stol(f[11]) / 100);
  }
  for (long s : geodSeconds) EXPECT_TRUE(navSeconds.count(s) == 1) << "no MID 2 for second " << s;
  EXPECT_EQ(Count(text, "bad chksum"), 0);
}

// The times of week (ms) of the geodetic solutions (MID 41) in a byte
// stream from the receiver.
std::vector<long> StreamEpochs(const std::vector<std::uint8_t>& stream) {
  std::vector<long> tows;
  for (const auto& p : zelvo::e2e::CutStream(stream).payloads)
    if (p.size() >= 11 && p[0] == 41)
      tows.push_back(static_cast<long>(p[7]) << 24 | static_cast<long>(p[8]) << 16 |
                     static_cast<long>(p[9]) << 8 | static_cast<long>(p[10]));
  return tows;
}

// The same from the log's MID 41 lines.
std::vector<long> LogEpochs(const std::string& log) {
  std::vector<long> tows;
  for (const auto& f : MessageLines(log, "41"))
    if (f.size() >= 5) tows.push_back(std::stol(f[4]));
  return tows;
}

// Appends whatever the descriptor has now.
void Drain(int fd, std::vector<std::uint8_t>& to) {
  std::uint8_t buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) to.insert(to.end(), buf, buf + n);
}

// What each way of ending the recorder leaves of the log, counted against
// what the receiver sent (seen by a second client of the simulator, which
// sends every client the same): the epochs of the log are the receiver's,
// one after the other from the first logged on. SIGTERM and SIGINT end it
// cleanly with the close line after every epoch; kill -9 costs at most the
// epochs of the last second, since the log is flushed every second: also
// when the receiver pauses, its newest epoch reaches the disk within about
// a second, so a kill then loses nothing.
TEST(RecordCommand, LogHoldsWhatTheReceiverSentUpToTheStop) {
  const struct {
    int sig;
    bool pauseFirst;  // the receiver stops sending before the signal
  } cases[] = {{SIGKILL, false}, {SIGKILL, true}, {SIGTERM, false}, {SIGINT, false}};
  for (const auto& [sig, pauseFirst] : cases) {
    SCOPED_TRACE(std::to_string(sig) + (pauseFirst ? " after a pause" : ""));
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const int simPort = FreePort();
    const std::string log = dir.File("run.gps");
    Process sim(ZELVOSIM_EXECUTABLE, {"--tcp", std::to_string(simPort)}, dir.File("sim.out"),
                dir.File("sim.err"));
    ASSERT_TRUE(sim.Started());
    int witness = -1;
    ASSERT_TRUE(WaitFor([&] { return (witness = ConnectTo(simPort)) >= 0; }, 30));
    std::vector<std::uint8_t> sent;
    Process rec(ZELVOCLI_EXECUTABLE, {"record", "TCP:127.0.0.1:" + std::to_string(simPort), log},
                dir.File("rec.out"), dir.File("rec.err"));
    ASSERT_TRUE(rec.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
          Drain(witness, sent);
          return LogEpochs(ReadFile(log)).size() >= 3;
        },
        60))
        << rec.Err();

    if (pauseFirst) {
      sim.Signal(SIGSTOP);
      const auto paused = Clock::now();
      ASSERT_TRUE(WaitFor(
          [&] {
            Drain(witness, sent);
            const std::vector<long> logged = LogEpochs(ReadFile(log));
            return !logged.empty() && logged.back() == StreamEpochs(sent).back();
          },
          30))
          << "the newest epoch never reached the disk";
      // About a second; two more for a busy machine.
      EXPECT_LT(Clock::now() - paused, std::chrono::seconds(3));
    }
    rec.Signal(sig);
    Drain(witness, sent);
    const std::vector<long> seen = StreamEpochs(sent);
    EXPECT_EQ(rec.Wait(30), sig == SIGKILL ? -1 : 0) << rec.Err();
    ::close(witness);
    sim.Signal(SIGCONT);

    const std::string text = ReadFile(log);
    const std::vector<long> logged = LogEpochs(text);
    ASSERT_FALSE(logged.empty());
    const auto first = std::find(seen.begin(), seen.end(), logged.front());
    ASSERT_NE(first, seen.end()) << "the log's first epoch was not sent";
    const auto from = static_cast<std::size_t>(first - seen.begin());
    ASSERT_LE(from + logged.size(), seen.size()) << "more epochs logged than sent";
    EXPECT_EQ(logged,
              std::vector<long>(seen.begin() + static_cast<std::ptrdiff_t>(from),
                                seen.begin() + static_cast<std::ptrdiff_t>(from + logged.size())));
    // One epoch a second: what a stop loses is counted in epochs. A kill
    // loses those not yet flushed (the last second), a stop signal at most
    // one still on its way; one more for a busy machine.
    const std::size_t lost = seen.size() - from - logged.size();
    EXPECT_LE(lost, pauseFirst ? 0u : sig == SIGKILL ? 2u : 1u);
    EXPECT_EQ(text.back(), '\n') << "a torn last line";
    const bool closed = text.rfind("\nLog file closed ") != std::string::npos;
    EXPECT_EQ(closed, sig != SIGKILL);
  }
}

// A log that cannot be written (a full disk, a file-size limit) ends the
// recording on its own with exit code 1; the log it leaves ends with the
// failure's text, never with a close line that would make it look complete.
TEST(RecordCommand, AFailedLogEndsTheRecordingWithExitCode1) {
  const struct {
    const char* name;
    bool toDevFull;      // else a regular file under a file-size limit
    const char* reason;  // on standard error
  } cases[] = {{"/dev/full", true, "No space left on device"},
               {"a file-size limit", false, "File too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.toDevFull && ::access("/dev/full", W_OK) != 0) continue;
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const int simPort = FreePort();
    Process sim(ZELVOSIM_EXECUTABLE, {"--tcp", std::to_string(simPort)}, dir.File("sim.out"),
                dir.File("sim.err"));
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
          const int fd = ConnectTo(simPort);
          if (fd >= 0) ::close(fd);
          return fd >= 0;
        },
        30));
    const std::string log = c.toDevFull ? std::string("/dev/full") : dir.File("run.gps");
    // The limit holds the recorder's own files only (its messages fit).
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 4000;
    if (!c.toDevFull) ::setrlimit(RLIMIT_FSIZE, &limited);
    Process rec(ZELVOCLI_EXECUTABLE, {"record", "TCP:127.0.0.1:" + std::to_string(simPort), log},
                dir.File("rec.out"), dir.File("rec.err"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(rec.Started());
    EXPECT_EQ(rec.Wait(60), 1) << rec.Err();
    EXPECT_NE(rec.Err().find(c.reason), std::string::npos) << rec.Err();
    if (c.toDevFull) continue;
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.find("Log file closed"), std::string::npos);
    const std::string end = "\nLog file incomplete: File too large\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
  }
}

// Every malformed source is refused before anything is opened or written,
// with the reason and exit code 2, by every command that takes a source.
TEST(RecordCommand, MalformedSourcesAreRefusedWithExitCodeTwo) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string out = dir.File("out.gps");
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"record", "TCP:10.0.0.1", out}, "the port is missing; write TCP:10.0.0.1:7555"},
      {{"record", "TCP:localhost", out}, "the port is missing"},
      {{"record", "TCP:127.0.0.1:99999", out}, "the port 99999 is out of range"},
      {{"record", "TCP:::1:7555", out}, "an IPv6 address goes in brackets"},
      {{"record", "", out}, "no port or address is given"},
      {{"cmd", "poll-version", "--to", "TCP:10.0.0.1"}, "the port is missing"},
      {{"cmd", "poll-version", "--to", "TCP:[::1]"}, "the port is missing"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    const std::string err = dir.File("err.txt");
    std::remove(err.c_str());
    Process p(ZELVOCLI_EXECUTABLE, c.args, dir.File("out.txt"), err);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Wait(30), 2) << p.Err();
    EXPECT_NE(p.Err().find("cannot be used: "), std::string::npos) << p.Err();
    EXPECT_NE(p.Err().find(c.reason), std::string::npos) << p.Err();
    EXPECT_NE(::access(out.c_str(), F_OK), 0) << "nothing is written for a refused source";
  }
}

// A loopback peer that accepts every connection and closes it at once.
class AcceptAndClose {
 public:
  AcceptAndClose() {
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_Listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::listen(m_Listener, 64);
    m_Thread = std::thread([this] {
      while (!m_Stop.load()) {
        pollfd p{m_Listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int c = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        accepted.fetch_add(1);
        ::close(c);
      }
    });
  }
  ~AcceptAndClose() {
    m_Stop.store(true);
    m_Thread.join();
    ::close(m_Listener);
  }
  int port = 0;
  std::atomic<int> accepted{0};

 private:
  int m_Listener = -1;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

// Against such a peer the recorder tries again after pauses of 1, 2, 4 s
// ...: in 8 s that is the first connection and three more (at 1, 3 and 7 s),
// where it once made thousands a second. The loss is logged once and the
// link is never called restored.
TEST(RecordCommand, APeerThatAcceptsAndClosesIsNotStormed) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  AcceptAndClose peer;
  const std::string log = dir.File("storm.gps");
  Process rec(ZELVOCLI_EXECUTABLE,
              {"record", "TCP:127.0.0.1:" + std::to_string(peer.port), log, "--duration", "8"},
              dir.File("rec.out"), dir.File("rec.err"));
  ASSERT_TRUE(rec.Started());
  EXPECT_EQ(rec.Wait(60), 0) << rec.Err();
  const int made = peer.accepted.load();
  EXPECT_GE(made, 3);
  EXPECT_LE(made, 5) << "reconnections in 8 s";
  const std::string text = ReadFile(log);
  EXPECT_EQ(Count(text, "connection lost"), 1) << text;
  EXPECT_EQ(Count(text, "connection restored"), 0) << text;
}

// On a terminal, the status line says the link is lost (with the attempt)
// once the receiver is gone, instead of the fix it had.
TEST(RecordCommand, TheStatusLineStopsSayingFixWhenTheLinkIsGone) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const int simPort = FreePort();
  auto sim = std::make_unique<Process>(ZELVOSIM_EXECUTABLE,
                                       std::vector<std::string>{"--tcp", std::to_string(simPort)},
                                       dir.File("sim.out"), dir.File("sim.err"));
  ASSERT_TRUE(sim->Started());
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::vector<std::string> args = {ZELVOCLI_EXECUTABLE, "record",
                                   "TCP:127.0.0.1:" + std::to_string(simPort),
                                   dir.File("status.gps")};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, ZELVOCLI_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  ASSERT_EQ(spawned, 0);
  struct Reap {
    pid_t pid;
    int fd;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::close(fd);
    }
  } reap{pid, master};

  std::string screen;
  const auto read = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0)
      screen.append(buf, static_cast<std::size_t>(n));
  };
  // The status line as it stands: what follows the last carriage return.
  const auto status = [&] {
    read();
    const std::size_t cr = screen.rfind('\r');
    return cr == std::string::npos ? std::string() : screen.substr(cr + 1);
  };
  ASSERT_TRUE(WaitFor([&] { return status().find("fix, ") != std::string::npos; }, 60)) << screen;

  sim->Signal(SIGKILL);
  sim->Wait(10);
  ASSERT_TRUE(WaitFor(
      [&] { return status().find("link lost, reconnecting (attempt ") != std::string::npos; }, 30))
      << screen;
  const std::string line = status();
  EXPECT_EQ(line.find("fix"), std::string::npos) << line;
  EXPECT_EQ(line.rfind("waiting for the receiver: ", 0), 0u) << line;
}

// A receiver at another speed than the one asked for: record and decode of
// the live line both say on standard error, once, that bytes arrive but no
// valid message (the receiver's pty turns what it sends into line noise for
// a reader at the wrong speed).
TEST(RecordCommand, AWrongBaudRateIsToldOnStandardError) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string pty = dir.File("receiver");
  Process sim(ZELVOSIM_EXECUTABLE, {"--pty", pty, "--baud", "115200", "--speed", "5"},
              dir.File("sim.out"), dir.File("sim.err"));
  ASSERT_TRUE(sim.Started());
  ASSERT_TRUE(WaitFor([&] { return ::access(pty.c_str(), F_OK) == 0; }, 30));
  const std::string warning =
      "zelvocli: Bytes arrive but no valid message at 57600 baud: wrong "
      "baud rate or protocol? Action > Synchronize Protocol & Baud Rate "
      "finds it.\n";
  {
    Process rec(ZELVOCLI_EXECUTABLE,
                {"record", pty, dir.File("run.gps"), "--baud", "57600", "--duration", "8"},
                dir.File("rec.out"), dir.File("rec.err"));
    ASSERT_TRUE(rec.Started());
    EXPECT_EQ(rec.Wait(60), 0) << rec.Err();
    EXPECT_EQ(Count(rec.Err(), warning), 1) << rec.Err();
  }
  {
    // decode reads the device at the speed it is set to: make that 57600.
    const int fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B57600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    Process decode(ZELVOCLI_EXECUTABLE, {"decode", pty}, dir.File("dec.out"), dir.File("dec.err"));
    ASSERT_TRUE(decode.Started());
    EXPECT_TRUE(WaitFor([&] { return Count(decode.Err(), warning) == 1; }, 20)) << decode.Err();
    ::close(fd);
  }
}

}  // namespace
}  // namespace zelvo::test
