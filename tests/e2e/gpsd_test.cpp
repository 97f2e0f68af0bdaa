// A receiver that gpsd owns, read through gpsd: a real gpsd (started here,
// never the system's) on the simulated receiver's pty. The messages decoded
// through gpsd are the receiver's own, the same as a direct capture of the
// run shows them (same messages, same order, no gaps); a poll goes to the
// receiver through gpsd's control socket and gets its answer; gpsd
// restarting is a lost connection that comes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_rig.h"
#include "messages/cdata.h"
#include "transport/src_data_gpsd.h"

namespace zelvo::e2e {
namespace {

constexpr const char* kGpsd = "/usr/sbin/gpsd";

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// gpsd in the foreground on one device, with its own port and control
// socket, its messages in a file of the test's folder.
class Gpsd {
 public:
  ~Gpsd() { Stop(); }

  bool Start(const std::string& dir, const std::string& device) {
    if (port == 0) port = FreePort();
    control = dir + "/gpsd.sock";
    const std::string logPath = dir + "/gpsd.log";
    const std::string portText = std::to_string(port);
    m_Pid = ::fork();
    if (m_Pid == 0) {
      const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execl(kGpsd, kGpsd, "-N", "-n", "-S", portText.c_str(), "-F", control.c_str(),
              device.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (m_Pid < 0) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (Listening(port) && ::access(control.c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (m_Pid <= 0) return;
    ::kill(m_Pid, SIGTERM);
    int status = 0;
    ::waitpid(m_Pid, &status, 0);
    m_Pid = -1;
    ::unlink(control.c_str());
  }

  int port = 0;
  std::string control;

 private:
  pid_t m_Pid = -1;
};

// One request on gpsd's control socket ("-DEVICE" removes a device, as
// gpsdctl does when a receiver is unplugged); gpsd's answer.
std::string ControlRequest(const std::string& socketPath, const std::string& request) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::snprintf(to.sun_path, sizeof to.sun_path, "%s", socketPath.c_str());
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[64];
    const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
    if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(s);
  return answer;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text line of every binary message in a direct capture, in order.
std::vector<std::string> CaptureLines(const std::string& path) {
  std::vector<std::string> lines;
  auto store = std::make_unique<CData>();
  std::vector<char> line(CData::kFormatTextCapacity);
  for (const Bytes& payload : CutStream(ReadBytes(path)).payloads) {
    store->Decode(payload.data(), static_cast<int>(payload.size()));
    lines.emplace_back(store->FormatText(line.data(), line.size()) ? line.data() : "");
  }
  return lines;
}

// Where `part` runs whole and without gaps inside `all`; -1 when nowhere.
long FindRun(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  if (part.empty()) return -1;
  for (std::size_t k = 0; k + part.size() <= all.size(); ++k)
    if (std::equal(part.begin(), part.end(), all.begin() + static_cast<long>(k)))
      return static_cast<long>(k);
  return -1;
}

class GpsdEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kGpsd, X_OK) != 0)
      GTEST_SKIP() << kGpsd << " is not installed (the README's test command installs it)";
    zelvosim::SimOptions o;
    o.seed = 32;
    o.speed = 2;
    rig = std::make_unique<Rig>(Endpoint::Pty, o);
    rig->options.capturePath = rig->dir + "/capture.bin";
    rig->portFor = [this](const std::string& pty) -> std::string {
      if (!gpsd.Start(rig->dir, pty)) {
        ADD_FAILURE() << "gpsd did not start; see " << rig->dir << "/gpsd.log";
        return {};
      }
      return "gpsd://127.0.0.1:" + std::to_string(gpsd.port) + pty + "?control=" + gpsd.control;
    };
    ASSERT_TRUE(rig->Open());
  }

  // The messages the document was told of, as text lines (gpsd's and the
  // source's own texts go to the views another way).
  std::vector<std::string> SeenLines() const {
    std::vector<std::string> lines;
    for (const Seen& s : rig->seen) lines.push_back(s.line);
    return lines;
  }

  CSrcDataGpsd* Source() const { return dynamic_cast<CSrcDataGpsd*>(rig->Source()); }

  Gpsd gpsd;
  std::unique_ptr<Rig> rig;
};

TEST_F(GpsdEndToEnd, MessagesEqualTheDirectCaptureAndAPollThroughTheControlSocketIsAnswered) {
  ASSERT_NE(Source(), nullptr);
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Count(2) >= 12; }, 60)) << rig->Summary();
  EXPECT_EQ(Source()->CommandsReason(), "");
  EXPECT_EQ(Source()->Session().Device(), rig->sim->LinkPath());
  const auto& told = rig->doc.viewTexts;
  EXPECT_NE(std::find(told.begin(), told.end(), "gpsd: reading " + rig->sim->LinkPath()),
            told.end());

  // Poll Clock Status: a poll gpsd never sends itself, answered by MID 7.
  const std::size_t from = rig->seen.size();
  ASSERT_EQ(rig->Find(7), -1);
  rig->Send({144, 0});
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Find(7, from) >= 0; }, 30)) << rig->Summary();
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Count(2, from) >= 3; }, 30)) << rig->Summary();
  rig->Finish();
  gpsd.Stop();

  const Bytes toReceiver = rig->Recorded();
  const Bytes poll = Frame({144, 0});
  EXPECT_NE(std::search(toReceiver.begin(), toReceiver.end(), poll.begin(), poll.end()),
            toReceiver.end())
      << "the poll did not reach the receiver";
  // Logged as sent through gpsd, in the TCP source's form.
  EXPECT_NE(rig->LogText().find("GPSDx: 0xA0A2000290000090B0B3\n"), std::string::npos);

  const std::vector<std::string> direct = CaptureLines(rig->options.capturePath);
  const std::vector<std::string> through = SeenLines();
  ASSERT_GE(through.size(), 30u);
  const long at = FindRun(direct, through);
  if (at < 0) {
    // Name the first message that differs from the capture's run.
    const long first = FindRun(direct, {through.front()});
    std::size_t i = 0;
    while (first >= 0 && i < through.size() &&
           static_cast<std::size_t>(first) + i < direct.size() &&
           direct[static_cast<std::size_t>(first) + i] == through[i])
      ++i;
    std::string around;
    for (std::size_t j = i > 2 ? i - 2 : 0; j < i + 3 && j < through.size(); ++j)
      around += "\n  through gpsd: " + through[j].substr(0, 60) + "\n  captured:     " +
                (first >= 0 && static_cast<std::size_t>(first) + j < direct.size()
                     ? direct[static_cast<std::size_t>(first) + j].substr(0, 60)
                     : std::string());
    FAIL() << "the messages through gpsd are not a gap-free run of the capture" << around
           << "\nmessage " << i << " of " << through.size() << " differs: \""
           << (i < through.size() ? through[i] : "") << "\"";
  }
  // Nothing of the receiver's went missing before the end either: after the
  // run only what was still on its way when the source closed.
  EXPECT_LT(direct.size() - (static_cast<std::size_t>(at) + through.size()), 40u);
}

TEST_F(GpsdEndToEnd, GpsdRestartingIsALostConnectionThatComesBack) {
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Count(2) >= 2; }, 60)) << rig->Summary();
  Source()->SetReconnectPauses(std::chrono::milliseconds(200), std::chrono::milliseconds(500));
  gpsd.Stop();
  ASSERT_TRUE(rig->RunUntil([&] { return Source()->LinkDown(); }, 30));
  const auto& status = rig->doc.statusMessages;
  EXPECT_NE(std::find(status.begin(), status.end(), "TCP connection lost; reconnecting..."),
            status.end());

  const std::size_t from = rig->seen.size();
  ASSERT_TRUE(gpsd.Start(rig->dir, rig->sim->LinkPath()));
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Count(2, from) >= 2 && !Source()->LinkDown(); }, 60))
      << rig->Summary();
  EXPECT_NE(std::find(status.begin(), status.end(), "TCP connection restored"), status.end());
  EXPECT_TRUE(Source()->Session().Watching());
}

// gpsd lets go of the device (a receiver unplugged): gpsd tells a raw watcher
// nothing, so the source asks for gpsd's device list once the bytes stop and
// says that the device went away.
TEST_F(GpsdEndToEnd, ADeviceThatGoesAwayIsToldOnce) {
  ASSERT_TRUE(rig->RunUntil([&] { return rig->Count(2) >= 2; }, 60)) << rig->Summary();
  const std::string device = rig->sim->LinkPath();
  ASSERT_EQ(ControlRequest(gpsd.control, "-" + device + "\n"), "OK\n");
  const std::string gone = "gpsd: device " + device + " went away; waiting for it to come back";
  const auto& told = rig->doc.viewTexts;
  ASSERT_TRUE(
      rig->RunUntil([&] { return std::find(told.begin(), told.end(), gone) != told.end(); }, 60))
      << rig->Summary();
  EXPECT_FALSE(Source()->Session().Watching());
  // Still gone a while later: told once, not again at every poll.
  const auto until = Clock::now() + std::chrono::seconds(7);
  rig->RunUntil([&] { return Clock::now() >= until; }, 10);
  EXPECT_EQ(std::count(told.begin(), told.end(), gone), 1);
  EXPECT_FALSE(Source()->LinkDown());  // gpsd itself is still there
}

}  // namespace
}  // namespace zelvo::e2e
