#include "rx_simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "output/output_path.h"

namespace zelvosim {
namespace {

constexpr int kPtyProbeMs = 50;  // how often a closed pty is checked for a new host
constexpr std::size_t kReadChunk = 4096;
// Output a host does not read is dropped beyond this, as a serial line would.
constexpr std::size_t kMaxPending = 1 << 20;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

long BaudOf(speed_t speed) {
  static constexpr struct {
    speed_t constant;
    long baud;
  } kSpeeds[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                 {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
                 {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (const auto& s : kSpeeds)
    if (s.constant == speed) return s.baud;
  return 0;
}

// What a host at the wrong speed receives instead of the receiver's output:
// a few bytes with the high bit set, never a '$' or a frame's start.
void AppendLineNoise(const Bytes& out, Bytes& to) {
  for (std::size_t i = 0; i < out.size(); i += 8) {
    auto b = static_cast<std::uint8_t>(0x80 | ((out[i] ^ 0x5A) & 0x7F));
    if (b == 0xA0) b = 0xE1;
    to.push_back(b);
  }
}

}  // namespace

RxSimulator::RxSimulator(SimOptions options) : options_(std::move(options)) {}

RxSimulator::~RxSimulator() {
  Stop();
}

bool RxSimulator::Fail(const std::string& text) {
  error_ = text;
  CloseAll();
  return false;
}

bool RxSimulator::Prepare() {
  error_.clear();
  if (Running()) {
    error_ = "the simulated receiver is already running";
    return false;
  }
  if (!(options_.speed > 0)) return Fail("the speed must be above 0");
  if (!(options_.corrupt >= 0 && options_.corrupt <= 1))
    return Fail("the corrupt fraction must be between 0 and 1");
  for (auto [path, file] :
       {std::pair{&options_.recordPath, &record_}, std::pair{&options_.capturePath, &capture_}}) {
    if (path->empty()) continue;
    // A link is followed, a device or FIFO written in place, a folder refused.
    const zelvo::OutputTarget target = zelvo::ResolveOutput(*path);
    const int fd = zelvo::OpenOutput(target);
    *file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (*file == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return Fail(zelvo::OutputError(*path, target, error));
    }
  }
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return Fail("cannot create an event descriptor: " + ErrnoText(errno));
  return true;
}

bool RxSimulator::StartPty(const std::string& linkPath) {
  if (!Prepare()) return false;
  int slave = -1;
  char name[128] = "";
  if (::openpty(&masterFd_, &slave, name, nullptr, nullptr) != 0)
    return Fail("cannot create a pseudo-terminal: " + ErrnoText(errno));
  // Raw, so that nothing the receiver sends is echoed back or translated.
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B115200);
  ::tcsetattr(slave, TCSANOW, &tio);
  // The host opens the slave through the link; with no host it is closed,
  // which the master sees as a hang-up.
  ::close(slave);
  ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
  devicePath_ = name;

  struct stat st {};
  if (::lstat(linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return Fail(linkPath + " exists and is not a symbolic link");
    ::unlink(linkPath.c_str());  // a link left behind by an earlier run
  }
  if (::symlink(devicePath_.c_str(), linkPath.c_str()) != 0)
    return Fail("cannot create " + linkPath + ": " + ErrnoText(errno));
  linkPath_ = linkPath;
  Launch();
  return true;
}

bool RxSimulator::StartTcp(int port) {
  if (!Prepare()) return false;
  if (port < 0 || port > 65535) return Fail("the TCP port must be between 0 and 65535");
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return Fail("cannot create a socket: " + ErrnoText(errno));
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    if (err == EADDRINUSE) return Fail("TCP port " + std::to_string(port) + " is already in use");
    return Fail("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ErrnoText(err));
  }
  if (::listen(listenFd_, 8) != 0) return Fail("cannot listen: " + ErrnoText(errno));
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  Launch();
  return true;
}

void RxSimulator::Launch() {
  receiver_ = std::make_unique<SimReceiver>(options_);
  poweredOn_ = false;
  thread_ = std::thread([this] { Run(); });
  // std::thread is a pthread here; its clock stays valid until it is joined.
  hasCpuClock_ = pthread_getcpuclockid(thread_.native_handle(), &cpuClock_) == 0;
}

void RxSimulator::Stop() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  CloseAll();
}

void RxSimulator::CloseAll() {
  for (Link& link : links_)
    if (link.fd != masterFd_) CloseFd(link.fd);
  links_.clear();
  CloseFd(listenFd_);
  CloseFd(masterFd_);
  CloseFd(wakeFd_);
  ptyOpen_ = false;
  if (!linkPath_.empty()) {
    // Remove the link only if it is still ours.
    char target[256];
    const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == devicePath_)
      ::unlink(linkPath_.c_str());
    linkPath_.clear();
  }
  for (std::FILE** file : {&record_, &capture_}) {
    if (*file == nullptr) continue;
    std::fclose(*file);
    *file = nullptr;
  }
}

void RxSimulator::Status(const std::string& line) {
  if (status_) status_(line);
}

// ---------------------------------------------------------------------------
// The thread

double RxSimulator::SimNow() const {
  const std::chrono::duration<double> wall = Clock::now() - powerOnAt_;
  return wall.count() * options_.speed;
}

int RxSimulator::PollTimeoutMs() const {
  int timeout = -1;
  if (poweredOn_) {
    const double wait = (receiver_->NextEventTime() - SimNow()) / options_.speed;
    timeout = wait <= 0 ? 0 : static_cast<int>(std::min(std::ceil(wait * 1000.0), 60000.0));
  }
  if (masterFd_ >= 0 && !ptyOpen_)
    timeout = timeout < 0 ? kPtyProbeMs : std::min(timeout, kPtyProbeMs);
  return timeout;
}

void RxSimulator::PowerOn() {
  if (poweredOn_) return;
  poweredOn_ = true;
  powerOnAt_ = Clock::now();
}

void RxSimulator::AcceptClients() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Link link;
    link.fd = fd;
    link.reader = std::make_unique<CommandReader>(*receiver_);
    links_.push_back(std::move(link));
    Status("host connected");
    PowerOn();
  }
}

void RxSimulator::ProbePty() {
  // While no host has the slave open the master reports a hang-up. A host
  // that opened, wrote and closed again between two probes has left its
  // bytes readable: they are taken as from a host that has just gone.
  pollfd p{masterFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0 || ((p.revents & POLLHUP) && !(p.revents & POLLIN))) return;
  // Output queued before the host came is stale; what the host has already
  // written is its first command and stays.
  ::tcflush(masterFd_, TCOFLUSH);
  ptyOpen_ = true;
  Link link;
  link.fd = masterFd_;
  link.reader = std::make_unique<CommandReader>(*receiver_);
  links_.push_back(std::move(link));
  Status("host opened " + linkPath_);
  PowerOn();
}

bool RxSimulator::ReadLink(Link& link) {
  std::uint8_t buf[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(link.fd, buf, sizeof buf);
    if (n > 0) {
      if (record_ != nullptr) {
        std::fwrite(buf, 1, static_cast<std::size_t>(n), record_);
        std::fflush(record_);
      }
      // Bring the receiver up to now first, so that answers follow what was
      // already due and an OkToSend gap is judged at the present time. Bytes
      // sent at another speed than the receiver's are not understood.
      Bytes out;
      receiver_->AdvanceTo(SimNow(), out);
      if (receiver_->AcceptingInput() && !SpeedMismatch(link))
        link.reader->Feed(buf, static_cast<std::size_t>(n), out);
      Deliver(out);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;  // end of stream, or the pty's host closed it (EIO)
  }
}

bool RxSimulator::WriteLink(Link& link) {
  while (!link.pending.empty()) {
    const ssize_t n = link.fd == masterFd_
                          ? ::write(link.fd, link.pending.data(), link.pending.size())
                          : ::send(link.fd, link.pending.data(), link.pending.size(), MSG_NOSIGNAL);
    if (n > 0) {
      if (written_) written_(link.pending.data(), static_cast<std::size_t>(n));
      link.pending.erase(link.pending.begin(), link.pending.begin() + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (link.pending.size() > kMaxPending) link.pending.clear();
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

void RxSimulator::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
    const std::size_t firstLink = fds.size();
    for (const Link& link : links_)
      fds.push_back(
          {link.fd, static_cast<short>(POLLIN | (link.pending.empty() ? 0 : POLLOUT)), 0});

    const int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs());
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;  // Stop()

    // Hosts that went away, and input.
    std::vector<bool> gone(links_.size(), false);
    for (std::size_t i = 0; i < links_.size(); ++i) {
      const short ev = fds[firstLink + i].revents;
      if (ev & (POLLIN | POLLHUP | POLLERR)) gone[i] = !ReadLink(links_[i]);
    }
    for (std::size_t i = links_.size(); i-- > 0;) {
      if (!gone[i]) continue;
      DropLink(i);
    }

    if (listenFd_ >= 0 && ready > 0 && (fds[1].revents & POLLIN)) AcceptClients();
    if (masterFd_ >= 0 && !ptyOpen_) ProbePty();

    if (poweredOn_) {
      Bytes out;
      receiver_->AdvanceTo(SimNow(), out);
      Deliver(out);
    }
    for (std::size_t i = links_.size(); i-- > 0;) {
      if (WriteLink(links_[i])) continue;
      DropLink(i);
    }
  }
}

std::chrono::nanoseconds RxSimulator::ThreadCpuTime() const {
  if (!thread_.joinable() || !hasCpuClock_) return {};
  timespec ts{};
  if (::clock_gettime(cpuClock_, &ts) != 0) return {};
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

long RxSimulator::HostBaud() const {
  // The master reports the settings of the slave, which the host set.
  termios tio{};
  if (masterFd_ < 0 || ::tcgetattr(masterFd_, &tio) != 0) return 0;
  return BaudOf(::cfgetospeed(&tio));
}

bool RxSimulator::SpeedMismatch(const Link& link) const {
  return link.fd == masterFd_ && receiver_->Baud() != 0 && HostBaud() != receiver_->Baud();
}

void RxSimulator::Deliver(const Bytes& out) {
  if (!out.empty() && capture_ != nullptr) {
    std::fwrite(out.data(), 1, out.size(), capture_);
    std::fflush(capture_);
  }
  if (!out.empty()) {
    for (Link& l : links_) {
      if (SpeedMismatch(l))
        AppendLineNoise(out, l.pending);
      else
        l.pending.insert(l.pending.end(), out.begin(), out.end());
    }
  }
  receiver_->CommitLineSpeed();
}

void RxSimulator::DropLink(std::size_t i) {
  if (links_[i].fd == masterFd_) {
    ptyOpen_ = false;  // the master stays ours; the host may open the pty again
    Status("host closed " + linkPath_);
  } else {
    ::close(links_[i].fd);
    Status("host disconnected");
  }
  links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace zelvosim
