#include "transport/src_data_tcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/open_failure.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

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
  // and when a reconnection succeeds; the tick reports the changes.
  std::atomic<unsigned> drops{0};
  std::atomic<unsigned> reconnects{0};
  // Set by Start: the thread (re)connects whenever it has no connection.
  std::atomic<bool> retry{false};
  // Set by the tick when valid messages came: the pauses start again.
  std::atomic<bool> valid{false};
  std::atomic<int> attempt{0};  // of the current outage, 0 while connected
  std::string host, service;    // set before the thread starts, then only read
  int firstPauseMs = zelvo::CReconnectBackoff::kFirstMs;
  int pauseCapMs = zelvo::CReconnectBackoff::kCapMs;
  std::mutex sockLock;  // a send and the thread's closing of the socket
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  mutable std::mutex lock;  // the delivery buffer
  std::vector<std::uint8_t> delivery;
  // Where in the delivery buffer a new connection's bytes begin.
  std::vector<std::size_t> connectedAt;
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
int MakeSocket(int family) {
  const int sock = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
int ConnectWithin(int sock, const sockaddr* to, socklen_t length, int timeoutMs, int wakeFd) {
  if (::connect(sock, to, length) == 0) return 0;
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

// The outcome of one connection attempt.
struct Attempt {
  int sock = -1;   // the connected socket, or -1
  int error = 0;   // errno of the last address tried
  int lookup = 0;  // getaddrinfo's code when the name did not resolve
};

// Resolves host and tries each of its addresses in turn (a name such as
// localhost has an IPv6 and an IPv4 one), all within timeoutMs.
Attempt ConnectTo(const std::string& host, const std::string& service, int timeoutMs, int wakeFd) {
  Attempt out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (gai != 0) {
    out.lookup = gai == EAI_SYSTEM ? EAI_FAIL : gai;
    return out;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  out.error = EHOSTUNREACH;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      out.error = ETIMEDOUT;
      break;
    }
    const int sock = MakeSocket(a->ai_family);
    if (sock < 0) {
      out.error = errno;
      continue;
    }
    out.error = ConnectWithin(sock, a->ai_addr, a->ai_addrlen, static_cast<int>(left), wakeFd);
    if (out.error == 0) {
      out.sock = sock;
      break;
    }
    ::close(sock);
    if (out.error == EINTR) break;  // woken: the source closes
  }
  ::freeaddrinfo(list);
  return out;
}

}  // namespace

void CSrcDataTCP::ReceiveMain(std::shared_ptr<ReceiveState> state) {
  ReceiveState& s = *state;
  zelvo::CReconnectBackoff backoff(s.firstPauseMs, s.pauseCapMs);
  bool scheduled = false;  // an attempt is due at backoff.DueMs()
  while (s.run.load()) {
    if (s.sock.load() < 0) {
      if (!s.retry.load()) {  // not started yet: sleep until woken
        pollfd p{s.wakeFd, POLLIN, 0};
        if (::poll(&p, 1, -1) > 0) DrainEventFd(s.wakeFd);
        continue;
      }
      // Reconnecting: one attempt after each pause, the pauses growing
      // until a connection brings a valid message. A peer that accepts and
      // closes at once costs one attempt per pause, not a storm.
      if (!scheduled) {
        if (s.valid.exchange(false)) backoff.OnValidMessage();
        backoff.OnDown(SteadyMs());
        s.attempt.store(backoff.Attempt());
        scheduled = true;
      }
      const std::int64_t wait = backoff.DueMs() - SteadyMs();
      if (wait > 0) {
        pollfd p{s.wakeFd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(wait, 60000))) > 0)
          DrainEventFd(s.wakeFd);
        continue;
      }
      scheduled = false;
      const Attempt a = ConnectTo(s.host, s.service, kConnectTimeoutMs, s.wakeFd);
      if (a.sock >= 0) {
        if (!s.run.load()) {
          ::close(a.sock);
          break;
        }
        {
          std::lock_guard l(s.lock);
          s.connectedAt.push_back(s.delivery.size());
        }
        {
          std::lock_guard l(s.sockLock);
          s.sock.store(a.sock);
        }
        s.reconnects.fetch_add(1);
      }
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
    }
  }
  {
    std::lock_guard l(s.exitLock);
    s.exited = true;
  }
  s.exitCv.notify_all();
}

namespace {

// The address of a source string; a malformed one leaves its message.
zelvo::SourceAddress AddressOf(const std::string& setting, std::string& error) {
  zelvo::SourceAddress address;
  error = zelvo::SourceAddressError(setting);
  if (error.empty()) zelvo::ParseSourceAddress(setting, address, nullptr);
  return address;
}

}  // namespace

CSrcDataTCP::CSrcDataTCP(CSrcMeas* owner, const SourceSpec& spec)
    : CSrcDataSerial(owner, spec, CRxFramer::Variant::Tcp) {
  m_Address = AddressOf(spec.name, m_AddressError);
}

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
    m_Address = AddressOf(m_Name, m_AddressError);
  }
  if (m_TcpOpen) Close();
  if (!m_AddressError.empty()) {
    ShowMessage(m_AddressError.c_str());
    return 0;
  }
  m_Recv = std::make_shared<ReceiveState>();
  m_Recv->host = m_Address.host;
  m_Recv->service = std::to_string(m_Address.tcpPort);
  m_Recv->firstPauseMs = m_FirstPauseMs;
  m_Recv->pauseCapMs = m_PauseCapMs;
  m_Thread = std::thread(ReceiveMain, m_Recv);
  m_DeliveryTimer = StartTimer(kTimerTcpDelivery, kDeliveryPeriodMs);
  m_TimerHandle = StartTimer(kTimerHousekeeping, 1000);
  StartWatching(std::string());
  m_LastReinitMs = m_Clock->NowMs();
  m_DropsTold = 0;
  m_ConnectsCounted = 0;
  m_LinkDown = false;
  m_EverConnected = false;
  m_MessagesSeen = m_Framer.Counters().Totals().Messages();
  m_TcpOpen = true;
  if (m_OpenedBefore) m_Framer.Counters().AddReconnect();
  m_OpenedBefore = true;
  return 1;
}

void CSrcDataTCP::Start(bool isAux) {
  if (m_Recv && m_Recv->sock.load() < 0 && !m_Recv->retry.load()) {
    // Bounded, so that an address that never answers cannot hold the
    // program for long.
    const Attempt a = ConnectTo(m_Address.host, m_Recv->service, kConnectTimeoutMs, -1);
    if (a.sock >= 0) {
      m_Recv->sock.store(a.sock);
      m_EverConnected = true;
      OnConnection();
    } else {
      // Told once with its cause; the receive thread then tries again as
      // after a drop, until the source is closed.
      const int err = a.lookup != 0 ? a.lookup : a.error;
      char first[320];
      std::snprintf(first, sizeof first, "TCP unable to connect to %s on port %d; err=%d",
                    m_Address.host.c_str(), m_Address.tcpPort, err);
      zelvo::OpenFailure why = zelvo::DescribeTcpFailure(m_Address.HostPort(), a.error, a.lookup);
      if (m_Address.gpsd && a.lookup == 0 && a.error == ECONNREFUSED)
        why.remedy =
            "Is gpsd running, and is this its port (gpsd -S PORT, 2947 when not given)? gpsd "
            "answers other machines only when started with -G.";
      std::string text = std::string(first) + "\n" + why.Text();
      if (m_RetryFirst)
        text += "\nTrying again, with pauses growing to 10 s, until the data source is closed.";
      LogLine(("ZelvoDemo::Warning: " + std::string(first) + "\n").c_str());
      if (IDocumentSink* doc = Document()) {
        doc->ReportText(("TCP: " + why.cause).c_str());
        doc->ShowStatusMessage(m_RetryFirst ? "TCP: not connected; trying again..."
                                            : "TCP: not connected");
      }
      m_LinkDown = true;
      m_MessagesAtDown = m_Framer.Counters().Totals().Messages();
      m_ConnectsAtDown = 0;
      ShowMessage(text.c_str());
    }
    if (m_Recv && (m_RetryFirst || m_Recv->sock.load() >= 0)) {
      m_Recv->retry.store(true);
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
  m_LinkDown = false;
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline()) timeline->OnSourceClosed(this);
  return 1;
}

void CSrcDataTCP::Deliver() {
  if (!m_Recv) return;
  m_Chunk.clear();
  m_ConnectedAt.clear();
  {
    std::lock_guard l(m_Recv->lock);
    m_Chunk.swap(m_Recv->delivery);
    m_ConnectedAt.swap(m_Recv->connectedAt);
  }
  if (!m_Chunk.empty()) {
    char line[48];
    std::snprintf(line, sizeof line, "\nTCP data len=%d\n\n", static_cast<int>(m_Chunk.size()));
    LogLine(line);
    NoteBytes();
  }
  // The bytes before each new connection, the connection, then its bytes.
  std::size_t done = 0;
  for (const std::size_t at : m_ConnectedAt) {
    if (at > done) OnReceived(m_Chunk.data() + done, static_cast<long>(at - done));
    done = std::max(done, at);
    OnConnection();
    if (!m_Recv) return;
  }
  if (m_Chunk.size() > done)
    OnReceived(m_Chunk.data() + done, static_cast<long>(m_Chunk.size() - done));
}

void CSrcDataTCP::OnReceived(const std::uint8_t* data, long count) {
  m_Framer.ProcessReceivedData(data, count);
}

bool CSrcDataTCP::SendToServer(const std::string& text) {
  if (!m_Recv || text.empty()) return false;
  std::lock_guard l(m_SendLock);
  std::lock_guard sockLock(m_Recv->sockLock);
  const int sock = m_Recv->sock.load();
  if (sock < 0) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t r = ::send(sock, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{sock, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    return false;
  }
  return true;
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
  ReceiveState& r = *m_Recv;
  // Every connection the thread made again is a reconnection for Link
  // Health, whether or not anything came over it.
  const unsigned connects = r.reconnects.load();
  while (m_ConnectsCounted < connects) {
    ++m_ConnectsCounted;
    m_Framer.Counters().AddReconnect();
  }
  const std::uint64_t messages = m_Framer.Counters().Totals().Messages();
  const bool fresh = messages != m_MessagesSeen;
  m_MessagesSeen = messages;
  const bool connected = r.sock.load() >= 0;
  if (fresh && connected) r.valid.store(true);

  // A drop is told once per outage: a peer that accepts and closes again
  // and again is one outage until something valid comes.
  const unsigned drops = r.drops.load();
  if (drops != m_DropsTold) {
    m_DropsTold = drops;
    if (!m_LinkDown) {
      m_LinkDown = true;
      m_MessagesAtDown = messages;
      m_ConnectsAtDown = connects;
      const std::string hp = m_Address.HostPort();
      char view[320];
      char line[352];
      std::snprintf(view, sizeof view,
                    "TCP: connection lost (closed by the remote host); reconnecting to %s",
                    hp.c_str());
      std::snprintf(line, sizeof line,
                    "ZelvoDemo::Warning: TCP connection lost (closed by the remote host); "
                    "reconnecting to %s on port %d\n",
                    m_Address.host.c_str(), m_Address.tcpPort);
      if (IDocumentSink* doc = Document()) {
        doc->ReportText(view);
        doc->ShowStatusMessage("TCP connection lost; reconnecting...");
      }
      LogLine(line);
    }
  }
  // Back only once a valid message came over a connection made since.
  if (m_LinkDown && connected && connects > m_ConnectsAtDown && messages > m_MessagesAtDown)
    TellLinkBack();
}

void CSrcDataTCP::TellLinkBack() {
  m_LinkDown = false;
  const bool again = m_EverConnected;
  m_EverConnected = true;
  const std::string hp = m_Address.HostPort();
  char view[320];
  char line[352];
  if (again) {
    std::snprintf(view, sizeof view, "TCP: connection restored to %s", hp.c_str());
    std::snprintf(line, sizeof line, "ZelvoDemo::TCP connection restored to %s on port %d\n",
                  m_Address.host.c_str(), m_Address.tcpPort);
  } else {
    std::snprintf(view, sizeof view, "TCP: connected to %s", hp.c_str());
    std::snprintf(line, sizeof line, "ZelvoDemo::TCP connected to %s on port %d\n",
                  m_Address.host.c_str(), m_Address.tcpPort);
  }
  if (IDocumentSink* doc = Document()) {
    doc->ReportText(view);
    doc->ShowStatusMessage(again ? "TCP connection restored" : "TCP connected");
  }
  LogLine(line);
}

int CSrcDataTCP::ReconnectAttempt() const {
  return m_LinkDown && m_Recv ? std::max(m_Recv->attempt.load(), 1) : 0;
}

void CSrcDataTCP::SetReconnectPauses(std::chrono::milliseconds first,
                                     std::chrono::milliseconds cap) {
  m_FirstPauseMs = static_cast<int>(first.count());
  m_PauseCapMs = static_cast<int>(cap.count());
}

unsigned CSrcDataTCP::Reconnects() const {
  return m_Recv ? m_Recv->reconnects.load() : 0;
}

void CSrcDataTCP::LogSend(const char* prefix, const std::uint8_t* bytes, int count) {
  static constexpr int kMaxPrefix = 15;
  static constexpr int kMaxLogged = 4000;
  static const char kHex[] = "0123456789ABCDEF";
  char line[kMaxPrefix + 2 * kMaxLogged + 2];
  int n = static_cast<int>(std::min(std::strlen(prefix), std::size_t{kMaxPrefix}));
  std::memcpy(line, prefix, static_cast<std::size_t>(n));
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
    LogSend("TCPx: 0x", bytes, count);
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
