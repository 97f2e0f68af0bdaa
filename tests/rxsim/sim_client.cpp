/*
 * Turns the bytes of a simulated receiver's output into a list of messages, and carries a test's
 * traffic to and from a running simulator. StreamReader pushes bytes through the core's CRxFramer,
 * which calls back OnMessage for each binary frame or NMEA sentence and ShowReport for each
 * framing fault. HostLink owns one non-blocking descriptor, either a raw pty or a loopback TCP
 * socket. Outgoing data is framed by Send, SendPayload or SendSentence. ReadUntil polls that
 * descriptor, keeps every byte in raw and feeds the same bytes to its reader. The free helpers
 * build or check message contents, and TempDir gives each test a directory that is deleted
 * afterwards.
 */
#include "sim_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "messages/frame.h"

namespace zelvosim::test {

// framer_ is built from *store_, so store_ has to be created first; the member order in the class
// makes sure of this. start_ is the zero point for every Msg::at.
StreamReader::StreamReader()
    : store_(std::make_unique<CData>()),
      framer_(*store_, *this),
      start_(std::chrono::steady_clock::now()) {}

void StreamReader::Feed(const std::uint8_t* data, std::size_t length) {
  framer_.ProcessReceivedData(data, static_cast<long>(length));
}

double StreamReader::Elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// A non-null frame means a binary message, and its payload is copied from the framer's receive
// buffer for m_RxLength bytes, MID first. A null frame means an NMEA sentence, whose text the
// framer has left in the store.
void StreamReader::OnMessage(CData& store, const std::uint8_t* frame, int /*frameLength*/) {
  Msg m;
  m.at = Elapsed();
  if (frame != nullptr) {
    m.payload.assign(framer_.RxMessage(), framer_.RxMessage() + framer_.m_RxLength);
  } else {
    m.nmea = true;
    m.text.assign(store.text, static_cast<std::size_t>(store.textLen));
  }
  msgs.push_back(std::move(m));
}

// Sentences have Mid -1, so Count(-1) counts NMEA messages rather than binary ones.
int StreamReader::Count(int mid) const {
  int n = 0;
  for (const Msg& m : msgs) n += m.Mid() == mid;
  return n;
}

int StreamReader::Find(int mid, std::size_t from) const {
  for (std::size_t i = from; i < msgs.size(); ++i)
    if (msgs[i].Mid() == mid) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<HostLink> HostLink::OpenPty(const std::string& path) {
  // With O_NONBLOCK, a read in ReadUntil returns at once and never waits beyond the poll. O_NOCTTY
  // keeps the pty from becoming the test's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return nullptr;
  }
  // Raw mode passes bytes through unchanged, with no echo and no line-end translation. The host
  // end starts at 57600.
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B57600);
  ::tcsetattr(fd, TCSANOW, &tio);
  return std::unique_ptr<HostLink>(new HostLink(fd));
}

std::unique_ptr<HostLink> HostLink::ConnectTcp(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<HostLink>(new HostLink(fd));
}

HostLink::~HostLink() {
  ::close(fd_);
}

void HostLink::SetBaud(long baud) {
  const speed_t speed = baud == 4800     ? B4800
                        : baud == 9600   ? B9600
                        : baud == 38400  ? B38400
                        : baud == 57600  ? B57600
                        : baud == 115200 ? B115200
                                         : B0;
  ASSERT_NE(speed, B0) << baud << " is not a speed these tests use";
  termios tio{};
  // tcgetattr fails on a TCP socket, which makes SetBaud a no-op there once the speed check has
  // passed.
  if (::tcgetattr(fd_, &tio) != 0) return;  // a socket has no line speed
  ::cfsetspeed(&tio, speed);
  // What arrived at the old speed is dropped, as a reopened port drops it.
  ::tcsetattr(fd_, TCSAFLUSH, &tio);
}

// Keeps writing until every byte has gone out. When the descriptor is full (EAGAIN), it waits up
// to 100 ms for POLLOUT and tries again. Any other result is recorded as a failure and the rest of
// the data is dropped.
void HostLink::Send(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      ADD_FAILURE() << "write failed: " << std::strerror(errno);
      return;
    }
  }
}

void HostLink::SendPayload(const Bytes& payload) {
  Bytes frame(payload.size() + zelvo::kFrameOverhead);
  zelvo::BuildFrame(payload.data(), payload.size(), frame.data(), frame.size());
  Send(frame);
}

void HostLink::SendSentence(const std::string& body) {
  char tail[8];
  // The eight-byte tail holds "*", two uppercase hex digits, CR, LF and the terminator. For a
  // checksum of 0x4A the tail is "*4A\r\n".
  std::snprintf(tail, sizeof tail, "*%02X\r\n", zelvo::NmeaChecksum(body.data(), body.size()));
  const std::string line = "$" + body + tail;
  Send(Bytes(line.begin(), line.end()));
}

bool HostLink::ReadUntil(const std::function<bool()>& done, double seconds) {
  // The deadline is fixed once. Each pass polls for no longer than the whole milliseconds that
  // remain, so less than 1 ms left counts as the end.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::uint8_t buf[4096];
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // Returns done() rather than false, so a condition met by the last read still counts as
    // success.
    if (left <= 0) return done();
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted poll loops back, and the deadline is checked again.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      raw.insert(raw.end(), buf, buf + n);
      reader.Feed(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return done();  // the simulator went away
    }
  }
  return true;
}

void HostLink::ReadFor(double seconds) {
  // The predicate never becomes true, so it reads for the full time.
  ReadUntil([] { return false; }, seconds);
}

bool SentenceChecksumValid(const std::string& s) {
  const std::size_t star = s.find('*');
  // The string must end exactly two characters after '*', so a sentence that still has its CR LF
  // fails. For "$A*41", 'A' is 0x41 and "41" parses to 0x41, so the check passes.
  if (s.empty() || s[0] != '$' || star == std::string::npos || star + 3 != s.size()) return false;
  unsigned x = 0;
  for (std::size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(s[i]);
  return std::strtoul(s.substr(star + 1).c_str(), nullptr, 16) == x;
}

Bytes NmeaModeCommand(const std::vector<int>& rates, const std::vector<int>& checksums,
                      unsigned baud) {
  // The payload is the MID 129 and mode 2, then ten pairs of rate and checksum flag, where missing
  // rates become 0 and missing flags become 1. The baud follows as two big-endian bytes: 4800
  // (0x12C0) gives 0x12, 0xC0. That makes 24 bytes in all.
  Bytes p{129, 2};
  for (std::size_t i = 0; i < 10; ++i) {
    p.push_back(static_cast<std::uint8_t>(i < rates.size() ? rates[i] : 0));
    p.push_back(static_cast<std::uint8_t>(i < checksums.size() ? checksums[i] : 1));
  }
  p.push_back(static_cast<std::uint8_t>(baud >> 8));
  p.push_back(static_cast<std::uint8_t>(baud));
  return p;
}

std::string SentenceType(const std::string& sentence) {
  // Skips the "$" and the two-letter talker: "$GPGGA,..." gives "GGA". Anything shorter than six
  // characters gives an empty string.
  return sentence.size() >= 6 ? sentence.substr(3, 3) : std::string();
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp rewrites the XXXXXX in place, so pattern becomes the
  // directory's path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelvosim-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zelvosim::test
