// Where the NMEA goes: the virtual port (a real pseudo-terminal behind its
// link), the TCP server (real loopback clients), and the publisher that
// feeds both from the receive framing. Readers that are slow or absent must
// never hold up a write.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/fakes.h"
#include "core/frames.h"
#include "messages/cdata.h"
#include "settings/temp_dir.h"
#include "transport/rxframer.h"
#include "transport/src_data_tcp.h"
#include "transport/src_meas.h"
#include "vsp/nmea_check.h"
#include "vsp/nmea_publisher.h"

namespace zelvo::test {
namespace {

using Clock = std::chrono::steady_clock;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_Name(name) {
    if (const char* old = std::getenv(name)) m_Old = old, m_Had = true;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_Had)
      ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
      ::unsetenv(m_Name.c_str());
  }

 private:
  std::string m_Name, m_Old;
  bool m_Had = false;
};

// receiveBuffer: a small one makes a client that does not read fall behind
// soon.
int ConnectTo(int port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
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

// Reads what is there within a short wait, appending to text; false at end
// of stream.
bool ReadSome(int fd, std::string& text, int waitMs = 50) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return true;
  char buf[8192];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  text.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Reads until text has length bytes (or 20 seconds pass).
void ReadUntil(int fd, std::string& text, std::size_t length) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (text.size() < length && Clock::now() < end)
    if (!ReadSome(fd, text)) break;
}

// The framing's virtual-port hooks into a publisher, as a source has them.
class PublisherHost : public IRxFramerHost {
 public:
  explicit PublisherHost(CNmeaPublisher& out) : m_Out(out) {}
  void UpdateVspSnapshots(CData& store) override { m_Out.OnBinaryMessage(store); }
  void WriteVsp(const std::uint8_t* s, int length) override { m_Out.OnSentence(s, length); }

 private:
  CNmeaPublisher& m_Out;
};

TEST(VirtualPortLink, NamesFromTheSetting) {
  TempDir dir;
  const std::string runtime = dir.Path();
  {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    struct Case {
      const char* setting;
      std::string link;
    } cases[] = {
        {"COM5", runtime + "/zelvodemo/COM5"},
        {"com19", runtime + "/zelvodemo/COM19"},
        {"COM1", runtime + "/zelvodemo/COM1"},
        {"/srv/gps/nmea0", "/srv/gps/nmea0"},
        {"COM0", ""},
        {"COM20", ""},
        {"COM05", ""},
        {"COM", ""},
        {"COM5x", ""},
        {"LPT1", ""},
        {"", ""},
        {"ttyS0", ""},
    };
    for (const Case& c : cases)
      EXPECT_EQ(CVirtualPort::LinkPathFor(c.setting), c.link) << c.setting;
  }
  for (const char* unusable : {static_cast<const char*>(nullptr), "relative/dir", "/no/such/dir"}) {
    ScopedEnv env("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(CVirtualPort::LinkPathFor("COM3"),
              "/tmp/zelvodemo-" + std::to_string(::geteuid()) + "/COM3");
  }
}

TEST(VirtualPortLink, CreatedPrivateReplacesStaleLinksAndIsRemovedOnClose) {
  TempDir dir;
  ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
  const std::string link = CVirtualPort::LinkPathFor("COM7");
  CVirtualPort port;
  // A stale link from a program that ended without cleaning up.
  ASSERT_EQ(::mkdir((dir.Path() + "/zelvodemo").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/dev/pts/no-such", link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(port.Open(link, &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir.Path() + "/zelvodemo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  char target[256]{};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(port.SlavePath(), target);

  // The link works as a serial port.
  const int reader = ::open(link.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(::isatty(reader));
  ASSERT_TRUE(port.Write("$GPTXT,1*00\r\n", 13));
  std::string got;
  ReadUntil(reader, got, 13);
  EXPECT_EQ(got, "$GPTXT,1*00\r\n");
  ::close(reader);

  port.Close();
  EXPECT_NE(::access(link.c_str(), F_OK), 0);
  struct stat lst {};
  EXPECT_NE(::lstat(link.c_str(), &lst), 0) << "link removed";
}

TEST(VirtualPortLink, RefusesToReplaceAFileAndLeavesAForeignLinkAlone) {
  TempDir dir;
  const std::string file = dir.Path() + "/COM2";
  { std::ofstream(file) << "keep me"; }
  CVirtualPort port;
  std::string error;
  EXPECT_FALSE(port.Open(file, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadFile(file), "keep me");
  EXPECT_FALSE(port.Open(dir.Path() + "/no/such/folder/COM2"));
  EXPECT_FALSE(port.Open("relative"));
  EXPECT_FALSE(port.IsOpen());

  // Someone else took the name meanwhile: closing does not remove theirs.
  const std::string link = dir.Path() + "/nmea";
  ASSERT_TRUE(port.Open(link));
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  port.Close();
  char target[64]{};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/null");
}

// Nobody reads the port: writes go on at once, what does not fit is dropped
// and counted, and a reader that comes later gets current, whole sentences.
TEST(VirtualPortLink, AbsentReaderNeverBlocksAndLaterReaderGetsCurrentData) {
  TempDir dir;
  CVirtualPort port;
  ASSERT_TRUE(port.Open(dir.Path() + "/COM4"));
  const std::string sentence = "$GPTXT,01,01,02,old data old data old data old data*00\r\n";
  for (int i = 0; i < 20000; ++i) port.Write(sentence.data(), sentence.size());
  EXPECT_GT(port.BytesDropped(), 0u);
  EXPECT_TRUE(port.IsOpen());

  const int reader = ::open((dir.Path() + "/COM4").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(reader, &tio), 0);
  ::cfmakeraw(&tio);
  ::tcsetattr(reader, TCSANOW, &tio);
  std::string stale;
  for (;;) {
    const std::size_t before = stale.size();
    ReadSome(reader, stale, 200);
    if (stale.size() == before) break;
  }
  const std::string fresh = "$GPTXT,01,01,02,new*00\r\n";
  ASSERT_TRUE(port.Write(fresh.data(), fresh.size()));
  std::string got;
  const auto until = Clock::now() + std::chrono::seconds(20);
  while ((got.size() < fresh.size() ||
          got.compare(got.size() - fresh.size(), fresh.size(), fresh) != 0) &&
         Clock::now() < until) {
    port.Flush();
    if (!ReadSome(reader, got)) break;
  }
  ASSERT_GE(got.size(), fresh.size());
  EXPECT_EQ(got.substr(got.size() - fresh.size()), fresh);
  // What waited before the fresh sentence is bounded by one queue and the
  // terminal's buffer, far less than what was written.
  EXPECT_LT(stale.size() + got.size(), 20000u * sentence.size() / 4);
  ::close(reader);
}

TEST(NmeaServer, ListensOnlyWhereToldAndRefusesBadAddresses) {
  CNmeaServer server;
  std::string error;
  EXPECT_FALSE(server.Listen("localhost", 0, &error)) << "names are not looked up";
  EXPECT_FALSE(server.Listen("127.0.0.1", 70000, &error));
  EXPECT_FALSE(server.IsListening());
  ASSERT_TRUE(server.Listen("127.0.0.1", 0, &error)) << error;
  const int port = server.Port();
  EXPECT_GT(port, 0);
  CNmeaServer second;
  EXPECT_FALSE(second.Listen("127.0.0.1", port, &error)) << "port in use";
  server.Close();
  EXPECT_LT(ConnectTo(port), 0) << "nothing listens after Close";
}

// A client that stops reading is dropped once it is a queue behind; the
// others get every byte, and the writer never waits.
TEST(NmeaServer, SlowClientIsDroppedOthersGetEverything) {
  CNmeaServer server;
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  const int slow = ConnectTo(server.Port(), 4096);
  const int fast = ConnectTo(server.Port());
  ASSERT_GE(slow, 0);
  ASSERT_GE(fast, 0);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (server.Clients() < 2 && Clock::now() < until) server.Poll();
  ASSERT_EQ(server.Clients(), 2);

  const std::string sentence = "$GPTXT,01,01,02,0123456789012345678901234567890123456789*00\r\n";
  std::string expected;
  std::string got;
  int written = 0;
  // Over a megabyte: far beyond the slow client's buffers and queue.
  for (; written < 20000; ++written) {
    server.Write(sentence.data(), sentence.size());
    expected += sentence;
    ReadSome(fast, got, 0);
  }
  ReadUntil(fast, got, expected.size());
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the fast client saw a different stream";
  EXPECT_EQ(server.ClientsDropped(), 1u);
  EXPECT_EQ(server.Clients(), 1);

  // The dropped client sees whole sentences and then the end of the stream.
  std::string slowGot;
  while (ReadSome(slow, slowGot, 1000)) {
  }
  std::string incomplete;
  SplitSentences(slowGot, &incomplete);
  EXPECT_LT(slowGot.size(), expected.size());
  ::close(slow);
  ::close(fast);
}

TEST(NmeaServer, ClientsThatLeaveAreForgotten) {
  CNmeaServer server;
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  int fds[3];
  for (int& fd : fds) fd = ConnectTo(server.Port());
  auto until = Clock::now() + std::chrono::seconds(20);
  while (server.Clients() < 3 && Clock::now() < until) server.Poll();
  ASSERT_EQ(server.Clients(), 3);
  ::close(fds[0]);
  ::close(fds[2]);
  until = Clock::now() + std::chrono::seconds(20);
  while (server.Clients() > 1 && Clock::now() < until) server.Poll();
  EXPECT_EQ(server.Clients(), 1);
  EXPECT_EQ(server.ClientsDropped(), 0u) << "leaving is not being dropped";
  ::close(fds[1]);
}

// Clients connecting all at once, before the server looks: each is served
// (it receives the stream) or, beyond the limit, closed at once (it reads
// the end of the stream). None is left connected and unserved.
TEST(NmeaServer, ClientsArrivingAtOnceAreServedOrClosedUpToTheLimit) {
  const int limit = CNmeaServer::kMaxClients;
  for (const int count : {50, limit + 6}) {
    SCOPED_TRACE(count);
    CNmeaServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
      // Non-blocking: a connection the server never takes must not stall us.
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ASSERT_GE(fd, 0);
      const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
      fds.push_back(fd);
    }
    enum class Seen { kNothing, kData, kEnd };
    std::vector<Seen> seen(fds.size(), Seen::kNothing);
    std::vector<std::string> got(fds.size());
    const std::string sentence = "$GPTXT,01,01,02,served*00\r\n";
    const auto until = Clock::now() + std::chrono::seconds(30);
    auto undecided = [&] { return std::count(seen.begin(), seen.end(), Seen::kNothing); };
    while (undecided() > 0 && Clock::now() < until) {
      server.Write(sentence.data(), sentence.size());
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (seen[i] != Seen::kNothing) continue;
        char buf[512];
        const ssize_t n = ::recv(fds[i], buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          got[i].assign(buf, static_cast<std::size_t>(n));
          seen[i] = Seen::kData;
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
          seen[i] = Seen::kEnd;
        }
      }
      ::poll(nullptr, 0, 20);
    }
    const auto served = std::count(seen.begin(), seen.end(), Seen::kData);
    const auto closed = std::count(seen.begin(), seen.end(), Seen::kEnd);
    EXPECT_EQ(undecided(), 0) << "clients left connected and unserved";
    EXPECT_EQ(served, std::min(count, limit));
    EXPECT_EQ(closed, count - std::min(count, limit));
    EXPECT_EQ(server.Clients(), std::min(count, limit));
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (seen[i] == Seen::kData) {
        EXPECT_EQ(got[i].rfind("$GPTXT,", 0), 0u) << got[i];
      }
    }
    for (const int fd : fds) ::close(fd);
  }
}

// The whole path: a receiver's capture through the framing into the
// publisher; the port's reader, two TCP clients and the copy receive the
// same bytes, and every sentence checks out.
TEST(NmeaPublisher, PortReaderAndTwoClientsReceiveIdenticalSentences) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const std::string capture = ReadFile(std::string(data) + "/demo_capture.bin");
  ASSERT_FALSE(capture.empty());

  TempDir dir;
  CNmeaPublisher publisher;
  std::string copy;
  publisher.SetCopy([&copy](const char* d, std::size_t n) { copy.append(d, n); });
  ASSERT_TRUE(publisher.Port().Open(dir.Path() + "/COM9"));
  ASSERT_TRUE(publisher.Server().Listen("127.0.0.1", 0));
  const int reader = ::open((dir.Path() + "/COM9").c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(reader, 0);
  const int a = ConnectTo(publisher.Server().Port());
  const int b = ConnectTo(publisher.Server().Port());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (publisher.Server().Clients() < 2 && Clock::now() < until) publisher.Poll();
  EXPECT_NE(publisher.StatusText().find("(2 clients)"), std::string::npos)
      << publisher.StatusText();

  auto store = std::make_unique<CData>();
  PublisherHost host(publisher);
  CRxFramer framer(*store, host);
  std::string fromPort, fromA, fromB;
  // In chunks, reading meanwhile, as a live receiver would deliver.
  for (std::size_t off = 0; off < capture.size(); off += 512) {
    const std::size_t n = std::min<std::size_t>(512, capture.size() - off);
    framer.ProcessReceivedData(reinterpret_cast<const std::uint8_t*>(capture.data() + off),
                               static_cast<long>(n));
    ReadSome(reader, fromPort, 0);
    ReadSome(a, fromA, 0);
    ReadSome(b, fromB, 0);
  }
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (
      (fromPort.size() < copy.size() || fromA.size() < copy.size() || fromB.size() < copy.size()) &&
      Clock::now() < end) {
    publisher.Poll();
    ReadSome(reader, fromPort, 10);
    ReadSome(a, fromA, 0);
    ReadSome(b, fromB, 0);
  }

  std::string incomplete;
  const std::vector<std::string> sentences = SplitSentences(copy, &incomplete);
  EXPECT_EQ(incomplete, "");
  ASSERT_GT(sentences.size(), 100u);
  EXPECT_EQ(FirstBadSentence(sentences), "");
  EXPECT_EQ(publisher.EpochsBuilt(), 30u);
  EXPECT_GT(publisher.SentencesPassed(), 0u) << "received sentences pass through";
  EXPECT_TRUE(fromPort == copy) << fromPort.size() << " of " << copy.size();
  EXPECT_TRUE(fromA == copy) << fromA.size() << " of " << copy.size();
  EXPECT_TRUE(fromB == copy) << fromB.size() << " of " << copy.size();
  EXPECT_EQ(publisher.Port().BytesDropped(), 0u);
  ::close(reader);
  ::close(a);
  ::close(b);
}

// What the sources hand to the virtual port's feed.
class RecordingNmea : public INmeaOutput {
 public:
  std::vector<int> mids;
  std::vector<std::string> sentences;
  void OnBinaryMessage(const CData& store) override { mids.push_back(store.mid); }
  void OnSentence(const std::uint8_t* s, int length) override {
    sentences.emplace_back(reinterpret_cast<const char*>(s), static_cast<std::size_t>(length));
  }
};

// Serial and TCP receivers feed the virtual port from their main source;
// an auxiliary source's data never reaches it.
TEST(NmeaFeed, MainSourcesFeedTheVirtualPortAuxiliarySourcesDoNot) {
  Bytes geod(91, 0);
  geod[0] = 41;
  Bytes nav(41, 0);
  nav[0] = 2;
  const std::string sentence = "$GPTXT,01,01,02,hello*00\r\n";
  const Bytes stream = Cat({Frame(geod), Text(sentence), Frame(nav)});
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "TCP" : "serial");
    RecordingNmea nmea;
    RecordingDocument doc;
    RecordingLog log;
    RecordingPrompt prompt;
    CSrcMeas meas(SourceServices{nullptr, &doc, &log, &prompt, &nmea});
    SourceSpec spec;
    spec.name = tcp ? "TCP:7555" : "/dev/null";
    std::unique_ptr<CSrcDataSerial> source = tcp ? std::make_unique<CSrcDataTCP>(&meas, spec)
                                                 : std::make_unique<CSrcDataSerial>(&meas, spec);
    source->ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));
    EXPECT_EQ(nmea.mids, (std::vector<int>{41, 2}));
    EXPECT_EQ(nmea.sentences, std::vector<std::string>{sentence});
    source->Framer().Reset(true);
    source->ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));
    EXPECT_EQ(nmea.mids.size(), 2u);
    EXPECT_EQ(nmea.sentences.size(), 1u);
  }
}

}  // namespace
}  // namespace zelvo::test
