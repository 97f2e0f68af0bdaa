// The TCP source against real servers: an in-process loopback server, and
// ser2net bridging a pty to a loopback port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "serial_support.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_data_tcp.h"

extern char** environ;

namespace {

using namespace zelvo::test;
namespace fs = std::filesystem;

bool BindLoopback(int fd, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Binds a free port below the range the system hands out to bind(0) and to
// outgoing connections, so that once a server of ours is gone no other
// program (tests run side by side) gets its port, and a reconnect reaches
// nothing until our server comes back.
void BindOutsideTheEphemeralRange(int fd) {
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 500 && low > 2048; ++attempt)
    if (BindLoopback(fd, 1024 + static_cast<int>(random() % static_cast<unsigned>(low - 1024))))
      return;
  BindLoopback(fd, 0);
}

// A loopback server that accepts one client.
class LoopbackServer {
 public:
  // On a free port, or on the given one (a server that comes back).
  explicit LoopbackServer(int receiveBuffer = 0, int onPort = 0) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (onPort != 0)
      BindLoopback(listener, onPort);
    else
      BindOutsideTheEphemeralRange(listener);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    listen(listener, 1);
  }
  // The listener goes first: the client, told of the close, reconnects at
  // once, and a listener still there would take that connection.
  ~LoopbackServer() {
    if (listener >= 0) close(listener);
    CloseClient();
  }
  bool Accept(Ms within = Ms(20000)) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(within.count())) <= 0) return false;
    client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return client >= 0;
  }
  void Send(const Bytes& bytes) const { WriteTo(client, bytes); }
  Bytes Receive(std::size_t n, Ms within = Ms(20000)) const { return ReadFrom(client, n, within); }
  void CloseClient() {
    if (client >= 0) close(client);
    client = -1;
  }

  int listener = -1;
  int client = -1;
  int port = 0;
};

// A TCP source owned by a measured-data source with recording services.
// The pauses between reconnection attempts are shortened (200 ms growing to
// 1 s) so that outages can be played through quickly.
struct TcpRig {
  explicit TcpRig(const std::string& setting) {
    SourceSpec spec;
    spec.kind = SourceSpec::Kind::Tcp;
    spec.name = setting;
    source = std::make_unique<CSrcDataTCP>(&meas, spec);
    source->SetShutdownWait(Ms(1000));
    source->SetReconnectPauses(Ms(200), Ms(1000));
  }
  void Open() {
    ASSERT_EQ(source->Open(""), 1);
    source->Start(false);
  }
  bool TickUntil(const std::function<bool()>& done, Ms within = Ms(20000)) {
    return zelvo::test::TickUntil(timers.backend, done, within, 100);
  }
  int Count(const std::string& text) const {
    return static_cast<int>(std::count(prompt.texts.begin(), prompt.texts.end(), text));
  }

  TimerScope timers;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  CSrcMeas meas{SourceServices{nullptr, &doc, &log, &prompt}};
  std::unique_ptr<CSrcDataTCP> source;
};

TEST(TcpSource, ConnectsByEitherFormReceivesAndSendsAtOnce) {
  for (const char* form : {"TCP:%d", "TCP:127.0.0.1:%d"}) {
    SCOPED_TRACE(form);
    LoopbackServer server;
    char setting[64];
    std::snprintf(setting, sizeof setting, form, server.port);
    TcpRig rig(setting);
    rig.Open();
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(rig.prompt.texts.empty());
    EXPECT_EQ(rig.source->Name(), setting);

    server.Send(Frame({11, 0x86}));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 1; }));
    EXPECT_TRUE(rig.log.HasLine("\nTCP data len=10\n\n"));

    // The receiver's OkToSend does not hold anything on TCP.
    server.Send(OkToSendFrame(false));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 2; }));
    const Bytes cmd = {132, 0};
    EXPECT_TRUE(rig.source->SendData(cmd.data(), 2));
    EXPECT_EQ(server.Receive(10), Frame(cmd));
    EXPECT_TRUE(rig.log.HasLine("TCPx: 0xA0A2000284000084B0B3\n"));
    EXPECT_TRUE(rig.source->SendNMEAData("ROVA105,1", -1, true));
    EXPECT_EQ(server.Receive(15), Text("$ROVA105,1*23\r\n"));
  }
}

TEST(TcpSource, FramingFaultsAreShownThroughATemporaryStore) {
  LoopbackServer server;
  TcpRig rig("TCP:" + std::to_string(server.port));
  rig.Open();
  ASSERT_TRUE(server.Accept());
  server.Send(Cat({Frame({11, 0x86}), Bytes{0x55}, Frame({11, 0x86})}));
  ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 2; }));
  EXPECT_EQ(rig.doc.viewTexts, std::vector<std::string>{"Comm: Unknown char: 55"});
  EXPECT_TRUE(rig.log.HasLine("Comm: Unknown char: 55\n"));
}

// A first connection that fails is told once, with the original's line,
// the cause in words and its remedy; the source stays open, reports the link
// down with its attempt number, and connects on its own once the server is
// there.
TEST(TcpSource, AFailedFirstConnectionIsToldWithItsCauseAndTriedAgain) {
  int port = 0;
  {
    LoopbackServer gone;  // a port that nobody listens on any more
    port = gone.port;
  }
  TcpRig rig("TCP:127.0.0.1:" + std::to_string(port));
  rig.Open();
  char first[128];
  std::snprintf(first, sizeof first, "TCP unable to connect to 127.0.0.1 on port %d; err=%d", port,
                ECONNREFUSED);
  const std::string hp = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(rig.prompt.texts,
            std::vector<std::string>{std::string(first) +
                                     "\nConnection refused: nothing listens on " + hp +
                                     ".\nIs the receiver's TCP server running, and is this its "
                                     "port?\nTrying again, with pauses growing to 10 s, until "
                                     "the data source is closed."});
  EXPECT_TRUE(rig.log.HasLine("ZelvoDemo::Warning: " + std::string(first) + "\n"));
  EXPECT_EQ(rig.doc.viewTexts,
            std::vector<std::string>{"TCP: Connection refused: nothing listens on " + hp + "."});
  EXPECT_FALSE(rig.source->Connected());
  EXPECT_TRUE(rig.source->LinkDown());

  const Bytes cmd = {132, 0};
  EXPECT_FALSE(rig.source->SendData(cmd.data(), 2));
  char line[128];
  std::snprintf(line, sizeof line,
                "ZelvoDemo::Warning: TCP send failed, 0 of 10 bytes sent; err=%d\n", ENOTCONN);
  EXPECT_TRUE(rig.log.HasLine(line));

  // The attempts go on quietly, their number counting up.
  ASSERT_TRUE(rig.TickUntil([&] { return rig.source->ReconnectAttempt() >= 2; }));
  EXPECT_EQ(rig.prompt.texts.size(), 1u);

  LoopbackServer back(0, port);
  ASSERT_EQ(back.port, port);
  ASSERT_TRUE(back.Accept());
  // Connected is not yet "up": only a valid message says the receiver is
  // there.
  rig.TickUntil([] { return false; }, Ms(300));
  EXPECT_TRUE(rig.source->LinkDown());
  back.Send(Frame({11, 0x86}));
  ASSERT_TRUE(rig.TickUntil([&] { return !rig.source->LinkDown(); }));
  EXPECT_EQ(rig.source->ReconnectAttempt(), 0);
  EXPECT_EQ(rig.doc.viewTexts.back(), "TCP: connected to " + hp);
  EXPECT_EQ(rig.doc.statusMessages.back(), "TCP connected");
  EXPECT_TRUE(rig.source->SendData(cmd.data(), 2));
  EXPECT_EQ(back.Receive(10), Frame(cmd));
}

// Ctrl+D while the attempts go on: closing ends them at once.
TEST(TcpSource, ClosingEndsTheAttempts) {
  int port = 0;
  {
    LoopbackServer gone;
    port = gone.port;
  }
  TcpRig rig("TCP:" + std::to_string(port));
  rig.Open();
  ASSERT_TRUE(rig.TickUntil([&] { return rig.source->ReconnectAttempt() >= 2; }));
  const auto start = std::chrono::steady_clock::now();
  rig.source->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1000));
  EXPECT_FALSE(rig.source->LinkDown());
  EXPECT_EQ(rig.source->ReconnectAttempt(), 0);
  // Nothing connects to a server that appears afterwards.
  LoopbackServer later(0, port);
  EXPECT_FALSE(later.Accept(Ms(1500)));
  EXPECT_TRUE(rig.prompt.texts.size() == 1);
}

// The server going away is told once (Error view, log line, status bar; no
// box that would stop the program), our end of the connection is closed at
// once, sends fail fast meanwhile, and the source connects again soon after
// the server is back, without being reopened.
TEST(TcpSource, ADroppedConnectionIsToldOnceAndReconnectsWhenTheServerIsBack) {
  auto server = std::make_unique<LoopbackServer>();
  const int port = server->port;
  TcpRig rig("TCP:" + std::to_string(port));
  rig.Open();
  ASSERT_TRUE(server->Accept());
  server->Send(Frame({11, 0x86}));
  server.reset();  // the server goes, listener and all

  const std::string dropped =
      "TCP: connection lost (closed by the remote host); reconnecting to 127.0.0.1:" +
      std::to_string(port);
  const auto told = [&](const std::string& text) {
    return std::count(rig.doc.viewTexts.begin(), rig.doc.viewTexts.end(), text);
  };
  ASSERT_TRUE(rig.TickUntil([&] { return told(dropped) == 1; }));
  EXPECT_EQ(rig.log.Messages(), 1);  // what came before the close was delivered
  EXPECT_TRUE(
      rig.log.HasLine("ZelvoDemo::Warning: TCP connection lost (closed by the remote host); "
                      "reconnecting to 127.0.0.1 on port " +
                      std::to_string(port) + "\n"));
  EXPECT_EQ(rig.doc.statusMessages,
            std::vector<std::string>{"TCP connection lost; reconnecting..."});
  EXPECT_TRUE(rig.prompt.texts.empty());
  EXPECT_FALSE(rig.source->Connected()) << "the dropped socket is closed at once";

  // Sending into the gap neither kills the program nor hangs.
  const Bytes cmd = {132, 0};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(rig.source->SendData(cmd.data(), 2));
  EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1500));

  // A few seconds with the server gone: the attempts go on quietly.
  rig.TickUntil([] { return false; }, Ms(2500));
  EXPECT_EQ(told(dropped), 1);

  EXPECT_TRUE(rig.source->LinkDown());
  EXPECT_GE(rig.source->ReconnectAttempt(), 2);

  LoopbackServer back(0, port);
  ASSERT_EQ(back.port, port);
  const auto returned = std::chrono::steady_clock::now();
  ASSERT_TRUE(back.Accept());
  // The pauses here are capped at 1 s: back within that (with room for a
  // busy machine).
  EXPECT_LT(std::chrono::steady_clock::now() - returned, Ms(3000));
  ASSERT_TRUE(rig.TickUntil([&] { return rig.source->Reconnects() == 1; }));
  EXPECT_EQ(rig.source->Framer().Counters().Totals().reconnects, 1u);

  // A connection alone is not "restored": the receiver has said nothing yet.
  const std::string again = "TCP: connection restored to 127.0.0.1:" + std::to_string(port);
  rig.TickUntil([] { return false; }, Ms(300));
  EXPECT_EQ(told(again), 0);
  EXPECT_TRUE(rig.source->LinkDown());

  // Data flows both ways again, and the first valid message tells it.
  back.Send(Frame({11, 0x86}));
  ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 2; }));
  EXPECT_EQ(told(again), 1);
  EXPECT_TRUE(rig.log.HasLine("ZelvoDemo::TCP connection restored to 127.0.0.1 on port " +
                              std::to_string(port) + "\n"));
  EXPECT_EQ(rig.doc.statusMessages.back(), "TCP connection restored");
  EXPECT_FALSE(rig.source->LinkDown());
  EXPECT_TRUE(rig.source->SendData(cmd.data(), 2));
  EXPECT_EQ(back.Receive(10), Frame(cmd));
  EXPECT_EQ(told(dropped), 1);
}

// A peer that accepts and closes at once (a bridge whose serial side is
// gone, a server that refuses more clients): the source neither storms it
// nor pretends the link is back. The attempts follow the pauses (here 200 ms
// doubling to a 1 s cap), the loss is told once, "restored" never, and Link
// Health counts every reconnection.
TEST(TcpSource, APeerThatAcceptsAndClosesAtOnceIsNotStormed) {
  LoopbackServer server;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::thread closer([&] {
    while (!stop.load()) {
      pollfd p{server.listener, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept4(server.listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      accepted.fetch_add(1);
      close(c);
    }
  });
  TcpRig rig("TCP:127.0.0.1:" + std::to_string(server.port));
  rig.Open();
  EXPECT_TRUE(rig.prompt.texts.empty()) << "the first connection was made";
  rig.TickUntil([] { return false; }, Ms(4000));
  stop.store(true);
  closer.join();

  // 4 s after the first connection: attempts at 0.2, 0.6, 1.4, 2.4 and 3.4 s
  // after the first drop, plus the first connection, and one for a slow
  // machine.
  const int made = accepted.load();
  EXPECT_GE(made, 3);
  EXPECT_LE(made, 7);
  rig.timers.backend.Advance(200);
  const unsigned reconnects = rig.source->Reconnects();
  // The listener's queue may complete one more that nobody accepted.
  EXPECT_GE(reconnects + 1, static_cast<unsigned>(made));
  EXPECT_LE(reconnects, static_cast<unsigned>(made));
  EXPECT_EQ(rig.source->Framer().Counters().Totals().reconnects, reconnects);
  const auto count = [&](const std::string& prefix) {
    return std::count_if(rig.doc.viewTexts.begin(), rig.doc.viewTexts.end(),
                         [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("TCP: connection lost"), 1);
  EXPECT_EQ(count("TCP: connection restored"), 0);
  EXPECT_TRUE(rig.source->LinkDown());
  EXPECT_GE(rig.source->ReconnectAttempt(), 3);
}

// Host names resolve: "localhost" reaches a server on 127.0.0.1, whichever
// of its addresses the resolver gives first; an IPv6 literal in brackets
// reaches a server on ::1.
TEST(TcpSource, HostNamesAndIpv6AddressesConnect) {
  {
    LoopbackServer server;
    TcpRig rig("TCP:localhost:" + std::to_string(server.port));
    rig.Open();
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(rig.prompt.texts.empty());
    server.Send(Frame({11, 0x86}));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 1; }));
  }
  const int v6 = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (v6 < 0 || bind(v6, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(v6, 1) != 0) {
    if (v6 >= 0) close(v6);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  socklen_t len = sizeof a;
  getsockname(v6, reinterpret_cast<sockaddr*>(&a), &len);
  TcpRig rig("TCP:[::1]:" + std::to_string(ntohs(a.sin6_port)));
  rig.Open();
  EXPECT_TRUE(rig.source->Connected());
  EXPECT_TRUE(rig.prompt.texts.empty());
  const int client = accept4(v6, nullptr, nullptr, SOCK_CLOEXEC);
  EXPECT_GE(client, 0);
  if (client >= 0) {
    WriteTo(client, Frame({11, 0x86}));
    EXPECT_TRUE(rig.TickUntil([&] { return rig.log.Messages() == 1; }));
    close(client);
  }
  close(v6);
}

// A name that does not resolve is told as such and tried again like any
// other failure; a malformed source string is refused before anything runs.
TEST(TcpSource, AnUnknownNameIsToldAndAMalformedSourceRefused) {
  {
    TcpRig rig("TCP:no-such-host.invalid:7555");
    rig.Open();
    ASSERT_EQ(rig.prompt.texts.size(), 1u);
    EXPECT_NE(rig.prompt.texts[0].find(
                  "\nName not resolved: no address is known for no-such-host.invalid.\n"),
              std::string::npos)
        << rig.prompt.texts[0];
    EXPECT_TRUE(rig.source->LinkDown());
  }
  for (const char* bad : {"TCP:10.0.0.1", "TCP:localhost", "TCP:::1:7555", "TCP:1.2.3.4:99999"}) {
    SCOPED_TRACE(bad);
    TcpRig rig(bad);
    EXPECT_EQ(rig.source->Open(""), 0);
    EXPECT_EQ(rig.prompt.texts, std::vector<std::string>{zelvo::SourceAddressError(bad)});
    EXPECT_FALSE(rig.source->Connected());
  }
}

TEST(TcpSource, EphemerisPollCountdownNotifiesOnceOnTheOneSecondTick) {
  LoopbackServer server;
  TcpRig rig("TCP:" + std::to_string(server.port));
  rig.Open();
  ASSERT_TRUE(server.Accept());
  auto notified = [&] {
    return std::count(rig.doc.notifications.begin(), rig.doc.notifications.end(),
                      kNotifyEphemerisDone);
  };
  rig.source->SetPostCountdown(4);
  for (int i = 0; i < 3; ++i) rig.timers.backend.Advance(1000);
  EXPECT_EQ(notified(), 0);
  rig.timers.backend.Advance(1000);
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(rig.source->PostCountdown(), 0);
  rig.timers.backend.Advance(3000);
  EXPECT_EQ(notified(), 1);
}

// The low-power dialog's repeating poll over a TCP main source: the poll reaches the
// receiver, the dialog's status moves on and the reply is handed over.
TEST(TcpSource, RepeatingPollRunsOverATcpMainSource) {
  struct Dialog : IReplyDialog {
    std::vector<int> replies;
    std::vector<std::string> statuses;
    void OnReply(const CData* reply) override { replies.push_back(reply ? reply->mid : -1); }
    void ShowStatus(const char* text) override { statuses.emplace_back(text); }
  } dialog;
  LoopbackServer server;
  const std::string ini =
      (fs::temp_directory_path() / ("zelvo_tcp_poll_" + std::to_string(::getpid()) + ".ini"))
          .string();
  std::remove(ini.c_str());
  {
    CIniFile file(ini);
    zelvo::CDataSrcSettings ds;
    ds.serPort = "TCP:127.0.0.1:" + std::to_string(server.port);
    ASSERT_TRUE(ds.Save(file));
    TimerScope timers;
    RecordingPrompt prompt;
    RecordingDocument doc;
    LockedLog log;
    CSrcMeas meas{SourceServices{&file, &doc, &log, &prompt}};
    ASSERT_EQ(meas.Open(), 1);
    ASSERT_TRUE(server.Accept());
    meas.StartRepeatingPoll(&dialog);
    auto tick = [&](const std::function<bool()>& done) {
      return zelvo::test::TickUntil(timers.backend, done, Ms(20000), 100);
    };
    ASSERT_TRUE(tick([&] { return meas.RepeatingPollState() == 2; }));
    EXPECT_EQ(server.Receive(10), Frame({152, 0}));
    EXPECT_EQ(dialog.statuses.front(),
              "Status: Waiting for receiver to respond before requesting APM data.");
    Bytes nav(65, 0);
    nav[0] = 19;
    server.Send(Frame(nav));
    ASSERT_TRUE(tick([&] { return meas.RepeatingPollState() == 0; }));
    EXPECT_EQ(dialog.replies, std::vector<int>{19});
    EXPECT_NE(std::find(dialog.statuses.begin(), dialog.statuses.end(),
                        "Status: Sent request for APM data, awaiting receiver response."),
              dialog.statuses.end());
    EXPECT_EQ(dialog.statuses.back(), "Status: Done Polling.");
    meas.Close();
  }
  std::remove(ini.c_str());
}

TEST(TcpSource, ASendThatCannotFinishIsDroppedAfterItsTimeOut) {
  LoopbackServer server(1024);  // a server that takes little and reads nothing
  TcpRig rig("TCP:" + std::to_string(server.port));
  rig.Open();
  ASSERT_TRUE(server.Accept());
  Bytes payload(992, 0x42);
  payload[0] = 166;
  int failedAt = -1;
  auto took = Ms(0);
  for (int i = 0; i < 5000 && failedAt < 0; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!rig.source->SendData(payload.data(), 992)) {
      failedAt = i;
      took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    }
  }
  ASSERT_GE(failedAt, 0);
  EXPECT_GE(took, Ms(CSrcDataTCP::kSendTimeoutMs - 100));
  EXPECT_LE(took, Ms(CSrcDataTCP::kSendTimeoutMs + 1500));
  const auto lines = rig.log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("ZelvoDemo::Warning: TCP send failed,") == 0 && l.find("err=110") != l.npos;
  }));
  EXPECT_FALSE(rig.doc.viewTexts.empty());
}

TEST(TcpSource, MoreThanOneHundredThousandBytesBetweenTicksAreAllDelivered) {
  LoopbackServer server;
  TcpRig rig("TCP:" + std::to_string(server.port));
  rig.Open();
  ASSERT_TRUE(server.Accept());

  constexpr int kFrames = 250;
  Bytes burst;
  for (int i = 0; i < kFrames; ++i) {
    Bytes payload(992, static_cast<std::uint8_t>(i));
    payload[0] = 41;
    const Bytes f = Frame(payload);
    burst.insert(burst.end(), f.begin(), f.end());
  }
  ASSERT_EQ(burst.size(), 250000u);
  std::thread sender([&] { server.Send(burst); });
  const auto deadline = std::chrono::steady_clock::now() + Ms(5000);
  while (rig.source->PendingBytes() < static_cast<int>(burst.size()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms(2));
  sender.join();
  ASSERT_EQ(rig.source->PendingBytes(), static_cast<int>(burst.size()));

  rig.timers.backend.Advance(100);  // one delivery
  EXPECT_EQ(rig.log.Messages(), kFrames);
  EXPECT_TRUE(rig.doc.viewTexts.empty());
  char line[48];
  std::snprintf(line, sizeof line, "\nTCP data len=%d\n\n", static_cast<int>(burst.size()));
  EXPECT_TRUE(rig.log.HasLine(line));
}

// The data age and the lost link as the status bar reads them: bytes are
// stamped as they are delivered, the link is down from the moment the server
// goes until the source has connected again.
TEST(TcpSource, ItsLinkIsDownWhileTheServerIsGoneAndItsBytesAreTimed) {
  auto server = std::make_unique<LoopbackServer>();
  const int port = server->port;
  TcpRig rig("TCP:" + std::to_string(port));
  rig.source->NoteOpened();
  rig.Open();
  ASSERT_TRUE(server->Accept());
  EXPECT_TRUE(rig.source->IsReceiverLink());
  EXPECT_FALSE(rig.source->LinkDown());
  EXPECT_FALSE(rig.source->Age().AnyBytes());
  server->Send(Frame({11, 0x86}));
  ASSERT_TRUE(rig.TickUntil([&] { return rig.source->Age().AnyBytes(); }));
  EXPECT_LT(rig.source->Age().SinceByteMs(IClock::System().NowMs()), 5000);

  server.reset();
  ASSERT_TRUE(rig.TickUntil([&] { return rig.source->LinkDown(); }));
  LoopbackServer back(0, port);
  ASSERT_TRUE(back.Accept());
  // Up again once the receiver says something valid over the new connection.
  back.Send(Frame({11, 0x86}));
  ASSERT_TRUE(rig.TickUntil([&] { return !rig.source->LinkDown(); }));
  rig.source->Close();
  EXPECT_FALSE(rig.source->LinkDown()) << "a closed source is not a lost link";
}

// --- ser2net: a real serial-to-network bridge in front of a pty ---

bool HaveProgram(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool CanConnect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

TEST(TcpSourceSer2net, ABridgedPtyFeedsTheSourceAndTakesItsCommands) {
  if (!HaveProgram("ser2net")) GTEST_SKIP() << "ser2net is not installed";
  char pattern[] = "/tmp/zelvo-ser2net-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int port = 0;
  {
    LoopbackServer probe;
    port = probe.port;
  }
  const fs::path config = dir / "ser2net.yaml";
  std::ofstream(config) << "connection: &gps\n"
                        << "  accepter: tcp,127.0.0.1," << port << "\n"
                        << "  connector: serialdev," << pty.path << ",115200n81,local\n"
                        << "  options:\n"
                        << "    kickolduser: true\n"
                        << "    mdns: false\n";
  const std::string pidFile = (dir / "ser2net.pid").string();
  std::vector<std::string> args = {"ser2net", "-n", "-u", "-P", pidFile, "-c", config.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawnp(&pid, "ser2net", nullptr, nullptr, argv.data(), environ), 0);
  struct Cleanup {
    pid_t pid;
    fs::path dir;
    ~Cleanup() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{pid, dir};

  const auto deadline = std::chrono::steady_clock::now() + Ms(5000);
  while (!CanConnect(port) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms(20));
  ASSERT_TRUE(CanConnect(port)) << "ser2net did not start listening";

  TcpRig rig("TCP:127.0.0.1:" + std::to_string(port));
  rig.Open();
  ASSERT_TRUE(rig.source->Connected());
  EXPECT_TRUE(rig.prompt.texts.empty());

  // ser2net opens the pty when the client connects; the first bytes may
  // arrive before it has: keep offering a frame until one is decoded.
  const Bytes frame = Frame({11, 0x86});
  ASSERT_TRUE(rig.TickUntil(
      [&] {
        pty.Write(frame);
        return rig.log.Messages() >= 1;
      },
      Ms(5000)));
  const int before = rig.log.Messages();
  pty.Write(Cat({Text("$GPGGA,1*4F\r\n"), frame}));
  ASSERT_TRUE(rig.TickUntil([&] { return rig.log.Messages() >= before + 2; }));

  // Drop what the retries may have left, then send a command through.
  while (!pty.Read(4096, Ms(50)).empty()) {
  }
  const Bytes cmd = {132, 0};
  EXPECT_TRUE(rig.source->SendData(cmd.data(), 2));
  EXPECT_EQ(pty.Read(10), Frame(cmd));
  rig.source->Close();
}

}  // namespace
