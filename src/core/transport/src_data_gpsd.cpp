/*
 * Talks to gpsd for a receiver that gpsd owns. Each delivery from the TCP base goes through the
 * gpsd stream, which splits the device's raw bytes from gpsd's reports. The reports steer the
 * session, whose reactions may send a request back or show a text; the raw bytes go on to the TCP
 * framing, as a direct link's would. Commands take their own path: one short connection to gpsd's
 * control socket per command. When the session knows no device yet, a second short connection asks
 * gpsd for its device list first.
 */
#include "transport/src_data_gpsd.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/host.h"
#include "platform/timer.h"

namespace zelvo {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, so poll never gets a negative timeout, which would
// mean waiting forever.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Sends all of text and reads until `done` says the answer is complete, the
// peer closes or the deadline passes. False with errno-like error on failure.
bool Exchange(int sock, const std::string& text, Clock::time_point deadline, std::string& answer,
              bool (*done)(const std::string&), int& error) {
  std::size_t sent = 0;
  // The sockets are non-blocking, so a full send buffer shows as EAGAIN and is waited out with
  // poll until the deadline. A send that returns 0 counts as EIO.
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE signal.
    const ssize_t r = ::send(sock, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{sock, POLLOUT, 0};
      if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
        error = ETIMEDOUT;
        return false;
      }
      continue;
    }
    error = r < 0 ? errno : EIO;
    return false;
  }
  char buffer[4096];
  // The answer builds up across reads until done accepts it. The loop also ends with true when the
  // peer closes or more than four times kMaxReport bytes have come, so the caller's parsing
  // decides what the answer is worth.
  while (!done(answer)) {
    pollfd p{sock, POLLIN, 0};
    const int left = MsLeft(deadline);
    if (left == 0 || ::poll(&p, 1, left) <= 0) {
      error = ETIMEDOUT;
      return false;
    }
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n > 0) {
      answer.append(buffer, static_cast<std::size_t>(n));
      if (answer.size() > 4 * CGpsdStream::kMaxReport) break;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR && errno != EAGAIN) {
      error = errno;
      return false;
    }
  }
  return true;
}

bool LineEnded(const std::string& answer) {
  return answer.find('\n') != std::string::npos;
}

bool DevicesCame(const std::string& answer) {
  // Complete only when a DEVICES object has begun and a line feed follows it, so the whole report
  // line is there. Earlier report lines do not count.
  const std::size_t at = answer.find("{\"class\":\"DEVICES\"");
  return at != std::string::npos && answer.find('\n', at) != std::string::npos;
}

std::string ErrorText(int error) {
  // Timeouts from Exchange or from the connect loop read as "no answer"; other codes get the C
  // library's text.
  return error == ETIMEDOUT ? "no answer" : std::strerror(error);
}

}  // namespace

bool GpsdControlWrite(const std::string& socketPath, const std::string& device,
                      const std::uint8_t* bytes, int count, int timeoutMs, std::string& error) {
  static const char kHex[] = "0123456789abcdef";
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  // The check leaves room for the terminating NUL, which memcpy copies along with the path.
  if (socketPath.size() >= sizeof to.sun_path) {
    error = "the control socket's path is too long";
    return false;
  }
  std::memcpy(to.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0 || ::connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    error = "gpsd's control socket " + socketPath + " cannot be opened: " + std::strerror(errno);
    if (sock >= 0) ::close(sock);
    return false;
  }
  // One line: '&', the device, '=', then two lowercase hex digits per byte, high nibble first.
  // Device X with bytes A0 A2 gives "&X=a0a2\n".
  std::string request;
  request.reserve(device.size() + 3 + 2 * static_cast<std::size_t>(count));
  request += '&';
  request += device;
  request += '=';
  for (int i = 0; i < count; ++i) {
    request += kHex[bytes[i] >> 4];
    request += kHex[bytes[i] & 0x0F];
  }
  request += '\n';
  std::string answer;
  int err = 0;
  const bool exchanged = Exchange(
      sock, request, Clock::now() + std::chrono::milliseconds(timeoutMs), answer, LineEnded, err);
  ::close(sock);
  if (!exchanged) {
    error = "gpsd's control socket " + socketPath + ": " + ErrorText(err);
    return false;
  }
  // Only an answer that begins with OK counts; any other line is taken as a refusal.
  if (answer.rfind("OK", 0) == 0) return true;
  error = "gpsd refused to write to " + device +
          " (a gpsd started read-only, with -b, refuses every command)";
  return false;
}

bool QueryGpsdDevices(const std::string& host, int port, int timeoutMs,
                      std::vector<GpsdDevice>& devices, std::string& error) {
  devices.clear();
  // One deadline spans the connect attempts over every resolved address and the request, so
  // timeoutMs bounds the whole query.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); gai != 0) {
    error = "\"" + host + "\": " + ::gai_strerror(gai);
    return false;
  }
  // err keeps the last failure for the message. It starts as EHOSTUNREACH so that a list giving no
  // socket still has a reason.
  int err = EHOSTUNREACH;
  int sock = -1;
  for (const addrinfo* a = list; a != nullptr && sock < 0; a = a->ai_next) {
    const int s = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) continue;
    if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
      sock = s;
      break;
    }
    err = errno;
    // A non-blocking connect usually reports EINPROGRESS. The loop then waits until the socket is
    // writable and reads SO_ERROR; a zero there keeps the socket.
    if (err == EINPROGRESS) {
      pollfd p{s, POLLOUT, 0};
      if (::poll(&p, 1, MsLeft(deadline)) > 0) {
        socklen_t len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
          sock = s;
          break;
        }
      } else {
        err = ETIMEDOUT;
      }
    }
    ::close(s);
  }
  ::freeaddrinfo(list);
  if (sock < 0) {
    error = "gpsd at " + host + " port " + service + ": " + ErrorText(err);
    return false;
  }
  std::string answer;
  // The result matters only for the error text. Whatever arrived is parsed even after a timeout,
  // so a device list that came in time still counts.
  const bool exchanged = Exchange(sock, kGpsdDevicesRequest, deadline, answer, DevicesCame, err);
  ::close(sock);
  CGpsdStream stream;
  std::vector<std::uint8_t> raw;
  std::vector<GpsdReport> reports;
  stream.Feed(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size(), raw, reports);
  // The first DEVICES report decides. Inactive devices and those without a path are dropped, so
  // true can come with an empty list.
  for (const GpsdReport& r : reports) {
    if (r.kind != GpsdReport::Kind::Devices) continue;
    for (const GpsdDevice& d : r.devices)
      if (d.active && !d.path.empty()) devices.push_back(d);
    return true;
  }
  error = "gpsd at " + host + " port " + service + " did not list its devices" +
          (exchanged ? std::string() : " (" + ErrorText(err) + ")");
  return false;
}

}  // namespace zelvo

namespace {

zelvo::SourceAddress ParsedAddress(const std::string& name) {
  zelvo::SourceAddress a;
  zelvo::ParseSourceAddress(name, a, nullptr);
  return a;
}

bool IsLocal(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

}  // namespace

CSrcDataGpsd::CSrcDataGpsd(CSrcMeas* owner, const SourceSpec& spec)
    : CSrcDataTCP(owner, spec), m_Session(ParsedAddress(spec.name).device) {
  FindControl();
}

void CSrcDataGpsd::SetControlCandidates(std::vector<std::string> paths) {
  m_ControlCandidates = std::move(paths);
  FindControl();
}

// A control path named in the address always wins. Otherwise only a gpsd on a loopback host gets
// one: the first candidate that stat shows to be a socket.
void CSrcDataGpsd::FindControl() {
  const zelvo::SourceAddress& a = Address();
  m_Control = a.control;
  if (!m_Control.empty() || !IsLocal(a.host)) return;
  for (const std::string& path : m_ControlCandidates) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      m_Control = path;
      return;
    }
  }
}

int CSrcDataGpsd::Open(const char* name) {
  if (name != nullptr && name[0] != '\0')
    m_Session = zelvo::CGpsdSession(ParsedAddress(name).device);
  const int opened = CSrcDataTCP::Open(name);
  // Runs after the base has opened, because the address, and with it the control socket, may have
  // changed. The stream reset keeps bytes from a former connection apart from new ones.
  FindControl();
  m_Stream.Reset();
  return opened;
}

std::string CSrcDataGpsd::CommandsReason() const {
  if (m_Control.empty()) return kNoControlReason;
  return {};
}

void CSrcDataGpsd::Tell(const std::string& text) {
  if (text.empty()) return;
  if (IDocumentSink* doc = Document()) doc->ReportText(text.c_str());
  LogLine(("ZelvoDemo::" + text + "\n").c_str());
}

void CSrcDataGpsd::React(const zelvo::CGpsdSession::Reaction& reaction) {
  if (!reaction.send.empty()) SendToServer(reaction.send);
  Tell(reaction.tell);
}

void CSrcDataGpsd::OnConnection() {
  m_Stream.Reset();
  React(m_Session.OnConnected());
}

void CSrcDataGpsd::OnReceived(const std::uint8_t* data, long count) {
  m_Raw.clear();
  m_Reports.clear();
  m_Stream.Feed(data, static_cast<std::size_t>(count), m_Raw, m_Reports);
  // Reports reach the session before the raw bytes reach the framing. Both vectors are cleared
  // first, so each delivery starts empty.
  for (const zelvo::GpsdReport& r : m_Reports) React(m_Session.OnReport(r));
  if (!m_Raw.empty()) {
    m_RawThisSecond = true;
    CSrcDataTCP::OnReceived(m_Raw.data(), static_cast<long>(m_Raw.size()));
  }
}

void CSrcDataGpsd::OnTimer(int code) {
  CSrcDataTCP::OnTimer(code);
  // Only the housekeeping tick while connected reaches the session. The flag is cleared each time,
  // so OnSecond(false) means no raw bytes since the previous tick.
  if (code != kTimerHousekeeping || !Connected()) return;
  const bool came = m_RawThisSecond;
  m_RawThisSecond = false;
  React(m_Session.OnSecond(came));
}

CSrcDataSerial::SendResult CSrcDataGpsd::Transmit(const std::uint8_t* bytes, int count, bool,
                                                  const char*, const char*) {
  std::string device = m_Session.Device();
  std::string why;
  // With a control socket but no known device, gpsd's first listed device is asked for now.
  if (device.empty() && !m_Control.empty()) {
    // gpsd's first device, asked now (a command sent at once after opening
    // comes before gpsd's device list).
    std::vector<zelvo::GpsdDevice> devices;
    if (zelvo::QueryGpsdDevices(Address().host, Address().tcpPort, kControlTimeoutMs, devices,
                                why) &&
        !devices.empty())
      device = devices.front().path;
  }
  // The first reason found wins: a failed device query, then a missing control socket, then an
  // empty device list.
  if (why.empty()) why = m_Control.empty() ? kNoControlReason : std::string();
  if (why.empty() && device.empty()) why = "gpsd has no receiver yet";
  if (why.empty() &&
      zelvo::GpsdControlWrite(m_Control, device, bytes, count, kControlTimeoutMs, why)) {
    LogSend("GPSDx: 0x", bytes, count);
    return SendResult::Written;
  }
  // A command is either written or fails with its reason in the views and the log; it is never
  // held.
  Tell("gpsd: command not sent: " + why);
  return SendResult::Failed;
}
