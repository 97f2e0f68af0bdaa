#include "transport/src_data_tcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/prompt.h"

namespace zelvo {

TcpAddress ParseTcpAddress(const std::string& setting) {
  TcpAddress address;
  const char* rest = setting.c_str();
  if (strncasecmp(rest, "TCP:", 4) == 0) rest += 4;
  int a = 0, b = 0, c = 0, d = 0, port = 0;
  if (std::sscanf(rest, "%d.%d.%d.%d:%d", &a, &b, &c, &d, &port) == 5) {
    address = {a, b, c, d, port};
  } else if (std::sscanf(rest, "%d", &port) == 1) {
    address.port = port;
  }
  return address;
}

}  // namespace zelvo

namespace {

using Clock = std::chrono::steady_clock;

void DrainEventFd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
}

}  // namespace

// What the receive thread shares with the source; it outlives a thread that
// does not stop in time.
struct CSrcDataTCP::ReceiveState {
  std::atomic<bool> run{true};
  std::atomic<int> sock{-1};
  // Counted up by the receive thread when the server drops the connection
  // and when a reconnect succeeds; the tick reports each change once.
  std::atomic<unsigned> drops{0};
  std::atomic<unsigned> reconnects{0};
  std::atomic<int> reconnectPeriodMs{kReconnectPeriodMs};
  sockaddr_in peer{};   // set before the first connection, then only read
  std::mutex sockLock;  // a send and the thread's closing of the socket
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  mutable std::mutex lock;  // the delivery buffer
  std::vector<std::uint8_t> delivery;
  std::unique_ptr<std::uint8_t[]> receive{new std::uint8_t[kReceiveSize]};

  std::mutex exitLock;
  std::condition_variable exitCv;
  bool exited = false;

  ~ReceiveState() {
    if (const int s = sock.load(); s >= 0) ::close(s);
    if (wakeFd >= 0) ::close(wakeFd);
  }
  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }
  bool WaitExit(std::chrono::milliseconds wait) {
    std::unique_lock l(exitLock);
    return exitCv.wait_for(l, wait, [this] { return exited; });
  }
};

namespace {

// A socket of the kind the source reads: small buffers, no delay, closed on
// exec, non-blocking. -1 with errno set on failure.
int MakeSocket() {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return -1;
  const int small = 1024;
  const int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return sock;
}

// Connects sock to `to`, waiting at most timeoutMs (and ending early when
// wakeFd becomes readable, with EINTR). 0 or the error.
int ConnectWithin(int sock, const sockaddr_in& to, int timeoutMs, int wakeFd) {
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
  int error = errno;
  if (error != EINPROGRESS) return error;
  pollfd p[2] = {{sock, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
  const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (r == 0) return ETIMEDOUT;
  if (r < 0) return errno;
  if ((p[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return EINTR;
  socklen_t len = sizeof error;
  if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

}  // namespace

void CSrcDataTCP::ReceiveMain(std::shared_ptr<ReceiveState> state) {
  ReceiveState& s = *state;
  bool reconnecting = false;
  while (s.run.load()) {
    if (reconnecting) {
      // One attempt every period, sleeping in between; Close wakes it.
      const int sock = MakeSocket();
      const int error = sock < 0 ? errno : ConnectWithin(sock, s.peer, kConnectTimeoutMs, s.wakeFd);
      if (error == 0 && s.run.load()) {
        {
          std::lock_guard l(s.sockLock);
          s.sock.store(sock);
        }
        reconnecting = false;
        s.reconnects.fetch_add(1);
        continue;
      }
      if (sock >= 0) ::close(sock);
      pollfd p{s.wakeFd, POLLIN, 0};
      if (::poll(&p, 1, s.reconnectPeriodMs.load()) > 0) DrainEventFd(s.wakeFd);
      continue;
    }
    const int sock = s.sock.load();
    bool full = false;
    {
      std::lock_guard l(s.lock);
      full = s.delivery.size() >= static_cast<std::size_t>(kDeliveryLimit);
    }
    // Sleeps until data, a connection or the end; while the delivery buffer
    // is full the data waits in the socket (the sender is slowed, nothing
    // is lost).
    pollfd p[2] = {{full ? -1 : sock, POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
    const int r = ::poll(p, 2, full ? 10 : -1);
    if (r < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (p[1].revents & POLLIN) DrainEventFd(s.wakeFd);
    if (sock < 0 || full || (p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    const ssize_t n = ::recv(sock, s.receive.get(), kReceiveSize, 0);
    if (n > 0) {
      std::lock_guard l(s.lock);
      s.delivery.insert(s.delivery.end(), s.receive.get(), s.receive.get() + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // Closed by the server (or reset): our end is closed at once, so that
      // it never lingers half-closed, and the thread goes on reconnecting.
      // The tick tells the user once.
      if (!s.run.load()) break;
      {
        std::lock_guard l(s.sockLock);
        s.sock.store(-1);
        ::close(sock);
      }
      s.drops.fetch_add(1);
      reconnecting = true;
    }
  }
  {
    std::lock_guard l(s.exitLock);
    s.exited = true;
  }
  s.exitCv.notify_all();
}

CSrcDataTCP::CSrcDataTCP(CSrcMeas* owner, const SourceSpec& spec)
    : CSrcDataSerial(owner, spec, CRxFramer::Variant::Tcp),
      m_Address(zelvo::ParseTcpAddress(spec.name)) {}

CSrcDataTCP::~CSrcDataTCP() {
  CSrcDataTCP::Close();
}

bool CSrcDataTCP::Connected() const {
  return m_Recv != nullptr && m_Recv->sock.load() >= 0;
}

int CSrcDataTCP::PendingBytes() const {
  if (!m_Recv) return 0;
  std::lock_guard l(m_Recv->lock);
  return static_cast<int>(m_Recv->delivery.size());
}

int CSrcDataTCP::Open(const char* name) {
  if (name != nullptr && name[0] != '\0') {
    m_Name = name;
    m_Address = zelvo::ParseTcpAddress(m_Name);
  }
  if (m_TcpOpen) Close();
  m_Recv = std::make_shared<ReceiveState>();
  m_Thread = std::thread(ReceiveMain, m_Recv);
  m_DeliveryTimer = StartTimer(kTimerTcpDelivery, kDeliveryPeriodMs);
  m_TimerHandle = StartTimer(kTimerHousekeeping, 1000);
  m_LastReinitMs = m_Clock->NowMs();
  m_DropsTold = 0;
  m_ReconnectsTold = 0;
  m_TcpOpen = true;
  if (m_OpenedBefore) m_Framer.Counters().AddReconnect();
  m_OpenedBefore = true;
  return 1;
}

void CSrcDataTCP::Start(bool isAux) {
  if (m_Recv && m_Recv->sock.load() < 0) {
    const zelvo::TcpAddress& ad = m_Address;
    int error = 0;
    const int sock = MakeSocket();
    if (sock < 0) {
      error = errno;
    } else {
      const bool valid = ad.a >= 0 && ad.a <= 255 && ad.b >= 0 && ad.b <= 255 && ad.c >= 0 &&
                         ad.c <= 255 && ad.d >= 0 && ad.d <= 255 && ad.port > 0 && ad.port <= 65535;
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<std::uint16_t>(ad.port));
      to.sin_addr.s_addr = htonl(
          (static_cast<std::uint32_t>(ad.a) << 24) | (static_cast<std::uint32_t>(ad.b) << 16) |
          (static_cast<std::uint32_t>(ad.c) << 8) | static_cast<std::uint32_t>(ad.d));
      // Bounded, so that an address that never answers cannot hold the
      // program for minutes.
      error = valid ? ConnectWithin(sock, to, kConnectTimeoutMs, -1) : EINVAL;
      // Set before the thread sees the socket; it reconnects to the same.
      if (error == 0) m_Recv->peer = to;
    }
    if (error != 0) {
      if (sock >= 0) ::close(sock);
      char text[160];
      std::snprintf(text, sizeof text, "TCP unable to connect to %d.%d.%d.%d on port %d; err=%d\n",
                    ad.a, ad.b, ad.c, ad.d, ad.port, error);
      ShowMessage(text);
    } else {
      m_Recv->sock.store(sock);
      m_Recv->Wake();
    }
  }
  m_Framer.Reset(isAux);
}

int CSrcDataTCP::Close() {
  if (m_DeliveryTimer > 0) {
    StopTimer(m_DeliveryTimer);
    m_DeliveryTimer = 0;
  }
  if (m_TimerHandle > 0) {
    StopTimer(m_TimerHandle);
    m_TimerHandle = 0;
  }
  if (m_Recv) {
    m_Recv->run.store(false);
    {
      std::lock_guard l(m_Recv->sockLock);
      if (const int sock = m_Recv->sock.load(); sock >= 0) ::shutdown(sock, SHUT_RDWR);
    }
    m_Recv->Wake();
    ReceiveState* state = m_Recv.get();
    const bool stopped = zelvo::serial::EndThread(
        m_Thread, [state](std::chrono::milliseconds wait) { return state->WaitExit(wait); },
        Prompt(), m_ShutdownWait);
    if (stopped) {
      std::lock_guard l(m_Recv->sockLock);
      if (const int open = m_Recv->sock.exchange(-1); open >= 0) ::close(open);
    }
    m_Recv.reset();  // a thread left running closes the socket when it ends
  }
  m_TcpOpen = false;
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline()) timeline->OnSourceClosed(this);
  return 1;
}

void CSrcDataTCP::Deliver() {
  if (!m_Recv) return;
  m_Chunk.clear();
  {
    std::lock_guard l(m_Recv->lock);
    m_Chunk.swap(m_Recv->delivery);
  }
  if (m_Chunk.empty()) return;
  char line[48];
  std::snprintf(line, sizeof line, "\nTCP data len=%d\n\n", static_cast<int>(m_Chunk.size()));
  LogLine(line);
  NoteBytes();
  m_Framer.ProcessReceivedData(m_Chunk.data(), static_cast<long>(m_Chunk.size()));
}

void CSrcDataTCP::OnTimer(int code) {
  if (m_InTcpTick) return;
  m_InTcpTick = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{m_InTcpTick};

  if (code == kTimerTcpDelivery) {
    Deliver();
    PeriodicReinit();
    ReportConnection();
    // The low-power dialog's repeating poll goes to the main receiver, over TCP as well;
    // nothing holds a send on TCP but a missing connection.
    if (m_Owner != nullptr && m_Framer.m_IsAux == 0) m_Owner->TickRepeatingPoll(Connected());
  } else if (code == kTimerHousekeeping) {
    HealthTick();
    DisableBroadcastEphTick();
    // The ephemeris poll's file is written over TCP as well.
    PostCountdownTick();
  }
}

void CSrcDataTCP::ReportConnection() {
  if (!m_Recv) return;
  // Each change is told once: a drop and a reconnect that both happened
  // since the last tick are told in order, repeated failed attempts never.
  const unsigned drops = m_Recv->drops.load();
  const unsigned reconnects = m_Recv->reconnects.load();
  const zelvo::TcpAddress& ad = m_Address;
  IDocumentSink* doc = Document();
  char view[160];
  char line[192];
  if (drops != m_DropsTold) {
    m_DropsTold = drops;
    std::snprintf(view, sizeof view,
                  "TCP: connection lost (closed by the remote host); reconnecting to "
                  "%d.%d.%d.%d:%d",
                  ad.a, ad.b, ad.c, ad.d, ad.port);
    std::snprintf(line, sizeof line,
                  "ZelvoDemo::Warning: TCP connection lost (closed by the remote host); "
                  "reconnecting to %d.%d.%d.%d on port %d\n",
                  ad.a, ad.b, ad.c, ad.d, ad.port);
    if (doc != nullptr) {
      doc->ReportText(view);
      doc->ShowStatusMessage("TCP connection lost; reconnecting...");
    }
    LogLine(line);
  }
  if (reconnects != m_ReconnectsTold) {
    m_ReconnectsTold = reconnects;
    std::snprintf(view, sizeof view, "TCP: connection restored to %d.%d.%d.%d:%d", ad.a, ad.b, ad.c,
                  ad.d, ad.port);
    std::snprintf(line, sizeof line,
                  "ZelvoDemo::TCP connection restored to %d.%d.%d.%d on port %d\n", ad.a, ad.b,
                  ad.c, ad.d, ad.port);
    if (doc != nullptr) {
      doc->ReportText(view);
      doc->ShowStatusMessage("TCP connection restored");
    }
    LogLine(line);
  }
}

void CSrcDataTCP::SetReconnectPeriod(std::chrono::milliseconds period) {
  if (m_Recv) m_Recv->reconnectPeriodMs.store(static_cast<int>(period.count()));
}

unsigned CSrcDataTCP::Reconnects() const {
  return m_Recv ? m_Recv->reconnects.load() : 0;
}

void CSrcDataTCP::LogSend(const std::uint8_t* bytes, int count) {
  static constexpr int kMaxLogged = 4000;
  static const char kHex[] = "0123456789ABCDEF";
  char line[8 + 2 * kMaxLogged + 2];
  std::memcpy(line, "TCPx: 0x", 8);
  int n = 8;
  for (int i = 0; i < count && i < kMaxLogged; ++i) {
    line[n++] = kHex[bytes[i] >> 4];
    line[n++] = kHex[bytes[i] & 0x0F];
  }
  line[n++] = '\n';
  line[n] = '\0';
  LogLine(line);
}

CSrcDataSerial::SendResult CSrcDataTCP::Transmit(const std::uint8_t* bytes, int count, bool,
                                                 const char*, const char*) {
  std::lock_guard l(m_SendLock);
  // The receive thread closes a dropped socket only between two sends.
  std::unique_lock<std::mutex> sockLock;
  if (m_Recv) sockLock = std::unique_lock<std::mutex>(m_Recv->sockLock);
  const int sock = m_Recv ? m_Recv->sock.load() : -1;
  int sent = 0;
  int error = 0;
  if (sock < 0) {
    error = ENOTCONN;
  } else {
    // A send that keeps failing gives up after a while instead of holding
    // the program; a broken connection gives up at once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    while (sent < count) {
      const ssize_t r =
          ::send(sock, bytes + sent, static_cast<std::size_t>(count - sent), MSG_NOSIGNAL);
      if (r > 0) {
        sent += static_cast<int>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
          error = ETIMEDOUT;
          break;
        }
        pollfd p{sock, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
        continue;
      }
      error = r < 0 ? errno : EIO;
      break;
    }
  }
  if (sent == count) {
    LogSend(bytes, count);
    return SendResult::Written;
  }
  char view[128];
  char line[160];
  std::snprintf(view, sizeof view, "TCP: send failed, %d of %d bytes sent; err=%d", sent, count,
                error);
  std::snprintf(line, sizeof line,
                "ZelvoDemo::Warning: TCP send failed, %d of %d bytes sent; err=%d\n", sent, count,
                error);
  if (IDocumentSink* doc = Document()) doc->ReportText(view);
  LogLine(line);
  return SendResult::Failed;
}

void CSrcDataTCP::ShowFramingReport(CData& store) {
  if (IDocumentSink* doc = Document()) doc->ReportText(store.text);
}
