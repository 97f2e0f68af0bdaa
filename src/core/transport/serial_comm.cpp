/*
 * Drives a Linux serial port: it opens and configures a tty through termios, runs a reader thread
 * that fills one of two buffers, and runs a periodic timer that hands the filled buffer to the
 * client. The same timer reports line errors and re-opens a vanished device after growing pauses.
 * Outgoing bytes go through SendOrHold, which holds them until OkToSend. Releasing OkToSend writes
 * the held bytes and then starts the pending deferred actions on worker threads. The reader shares
 * a ReaderState through shared_ptr and keeps one descriptor number throughout: dup2 swaps
 * /dev/null in when the device is lost and the re-opened device in when it returns. m_PortLock
 * serialises open, write, delivery, re-open and close.
 */
#include "transport/serial_comm.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/send_path.h"
#include "transport/serial_access.h"

namespace zelvo::serial {

// Maps a numeric rate to its termios constant by exact match only. Any other rate, such as 14400,
// returns 0, and ApplySettings reports 0 as a problem.
speed_t SpeedConstant(long baud) {
  static const std::pair<long, speed_t> kSpeeds[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& [rate, constant] : kSpeeds)
    if (rate == baud) return constant;
  return 0;
}

// Turns SerialSettings into raw-mode termios flags. It returns false when the baud rate or data
// bits are not recognised. An unknown baud leaves the speed in t unchanged, and unknown data bits
// keep the size the port had before. problems and warnings may be null.
bool ApplySettings(termios& t, const SerialSettings& s, std::vector<std::string>* problems,
                   std::vector<std::string>* warnings) {
  bool ok = true;
  auto problem = [&](std::string text) {
    ok = false;
    if (problems != nullptr) problems->push_back(std::move(text));
  };
  // These are captured before cfmakeraw, which resets the character size and clears parity. That
  // lets an unrecognised setting restore the port's previous value.
  const tcflag_t keptParity = t.c_cflag & (PARENB | PARODD | CMSPAR);
  const tcflag_t keptSize = t.c_cflag & CSIZE;

  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // VMIN and VTIME of 0 make read return at once with whatever is buffered, which suits the
  // polling reader and O_NONBLOCK.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  char* end = nullptr;
  const long baud = std::strtol(s.baud.c_str(), &end, 10);
  // strtol leaves end at the start when there are no digits, so "abc" gives speed 0. Text such as
  // "9600x" parses as 9600 and is accepted.
  const speed_t speed = end != s.baud.c_str() ? SpeedConstant(baud) : 0;
  if (speed == 0)
    problem("baud rate \"" + s.baud + "\"");
  else
    cfsetspeed(&t, speed);

  // atoi returns 0 for text that is not a number, which falls into the default case.
  const int dataBits = std::atoi(s.dataBits.c_str());
  t.c_cflag &= ~CSIZE;
  switch (dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    case 8:
      t.c_cflag |= CS8;
      break;
    default:
      t.c_cflag |= keptSize;
      problem("data bits \"" + s.dataBits + "\"");
      break;
  }

  // Parity by its first letter; any other letter keeps the port's parity.
  const char p = s.parity.empty()
                     ? '\0'
                     : static_cast<char>(std::toupper(static_cast<unsigned char>(s.parity[0])));
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  switch (p) {
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'M':
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    case 'N':
      break;
    default:
      t.c_cflag |= keptParity;
      break;
  }

  // A UART sends 1.5 stop bits when asked for 2 with 5-bit characters; with
  // longer characters there is no 1.5, and 2 is the safer neighbour.
  if (s.stopBits == "2") {
    t.c_cflag |= CSTOPB;
  } else if (s.stopBits == "1.5") {
    t.c_cflag |= CSTOPB;
    // CSTOPB is set whatever the character size. The warning is only added when the size is not 5
    // bits.
    if ((t.c_cflag & CSIZE) != CS5 && warnings != nullptr)
      warnings->push_back("1.5 stop bits need 5 data bits; 2 stop bits are used");
  } else {
    t.c_cflag &= ~CSTOPB;
  }

  // Only a case-insensitive "ON" turns on RTS/CTS hardware flow control. Any other text turns it
  // off.
  if (strcasecmp(s.flowControl.c_str(), "ON") == 0)
    t.c_cflag |= CRTSCTS;
  else
    t.c_cflag &= ~CRTSCTS;
  return ok;
}

// Uses integer division. At 19200 baud and below this gives at least 1 ms per byte (9600 gives 2,
// 4800 gives 4). Above 19200 it is 0, and WriteTimeout then uses the line-time rule.
int WriteTimeoutMultiplier(long baud) {
  return baud > 0 ? static_cast<int>(19200 / baud) : 0;
}

std::chrono::milliseconds WriteTimeout(long baud, int count) {
  const int multiplier = WriteTimeoutMultiplier(baud);
  if (multiplier > 0) return std::chrono::milliseconds(static_cast<long long>(count) * multiplier);
  // The line time assumes 10 bits per byte. For example, at 115200 baud 1000 bytes take 86 ms,
  // doubled to 172, then raised to the 1000 ms floor. An unparsed baud of 0 also gives 1000 ms.
  const long long lineMs = baud > 0 ? static_cast<long long>(count) * 10 * 1000 / baud : 0;
  return std::chrono::milliseconds(std::max<long long>(1000, 2 * lineMs));
}

// Returns view text and log line pairs in a fixed order. When CE_MODE is set, it is returned alone
// and the other bits are ignored.
std::vector<std::pair<std::string, std::string>> LineErrorTexts(unsigned bits) {
  struct Entry {
    unsigned bit;
    const char* view;
    const char* log;
  };
  static const Entry kOrder[] = {
      {kCeBreak, "Comm: CE_BREAK", "Comm: CE_BREAK\n"},
      {kCeDns, "Comm: CE_DNS.", "Comm: CE_DNS\n"},
      {kCeFrame, "Comm: CE_FRAME", "Comm: CE_FRAME\n"},
      {kCeIoe, "Comm: CE_IOE", "Comm: CE_IOE\n"},
      {kCeOop, "Comm: CE_OOP", "Comm: CE_OOP\n"},
      {kCeOverrun, "Comm: CE_OVERRUN", "Comm: CE_OVERRUN\n"},
      {kCePto, "Comm: CE_PTO", "Comm: CE_PTO\n"},
      {kCeRxOver, "Comm: CE_RXOVER", "Comm: CE_RXOVER\n"},
      {kCeRxParity, "Comm: CE_RXPARITY", "Comm: CE_RXPARITY\n"},
      {kCeTxFull, "Comm: CE_TXFULL", "Comm: CE_TXFULL\n"},
  };
  std::vector<std::pair<std::string, std::string>> texts;
  if (bits & kCeMode) {
    texts.emplace_back("Comm: CE_MODE", "Comm: CE_MODE\n");
    return texts;
  }
  for (const Entry& e : kOrder)
    if (bits & e.bit) texts.emplace_back(e.view, e.log);
  return texts;
}

// Waits up to wait for the thread to signal its exit, twice, with a prompt warning after each
// timeout. It returns true after a join, and false when it gave up and detached the thread. A
// thread that is not joinable counts as ended.
bool EndThread(std::thread& thread, const std::function<bool(std::chrono::milliseconds)>& waitExit,
               IPrompt* prompt, std::chrono::milliseconds wait) {
  if (!thread.joinable()) return true;
  auto show = [prompt](const char* text) {
    if (prompt != nullptr) prompt->MessageBox(text, "ZelvoDemo", IPrompt::kOk);
  };
  if (!waitExit(wait)) {
    show("Warning timeout when trying to shutdown thread func. (1st try)");
    if (!waitExit(wait)) {
      show("Warning timeout when trying to shutdown thread func. (2nd try)");
      thread.detach();  // it keeps its own share of what it uses
      return false;
    }
    show("Second try shutdown was OK.");
  }
  thread.join();
  return true;
}

}  // namespace zelvo::serial

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The eventfd is non-blocking. Once its counter is zero, read fails with EAGAIN, which ends the
// loop.
void DrainEventFd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
}

}  // namespace

// Everything the reader thread touches. It is shared with the thread, so
// that a thread that does not stop in time never reaches freed memory; the
// device number stays reserved for it until it ends.
struct CSerialComm::ReaderState {
  // Cleared by StopReader. The loop checks it before and after the probe of each round.
  std::atomic<bool> run{true};
  // Set after every successful FIONREAD and cleared by MarkLost. Write and OnTimer read it to tell
  // a working port from one that is starting up.
  std::atomic<bool> ready{false};
  std::atomic<bool> lost{false};    // the device went away; parked until re-opened
  std::atomic<bool> rebase{true};   // take a new baseline of the line counters
  std::atomic<unsigned> errors{0};  // CE_* bits for the next tick
  int fd = -1;                      // fixed while the thread runs; dup2 swaps the file
  int wakeFd = -1;                  // eventfd: close, re-open
  // Copied from m_Probe at Open and called at the top of every round of the reader.
  std::function<void()> probe;

  std::mutex bufLock;  // the buffers, their counts and the fill index
  std::unique_ptr<std::uint8_t[]> buf[2];
  int count[2] = {0, 0};
  // The index of the buffer the reader appends to. Deliver flips it and hands the other buffer to
  // the client.
  int fill = 0;

  std::mutex exitLock;
  std::condition_variable exitCv;
  // Guarded by exitLock and set as the thread leaves, so that WaitExit cannot miss the exit.
  bool exited = false;

  // Stored after cpuClock is written, so a caller that sees true also sees the clock id.
  std::atomic<bool> hasCpuClock{false};
  clockid_t cpuClock{};

  ReaderState() {
    buf[0].reset(new std::uint8_t[CSerialComm::kReceiveBufferSize]);
    buf[1].reset(new std::uint8_t[CSerialComm::kReceiveBufferSize]);
  }
  ~ReaderState() {
    if (fd >= 0) ::close(fd);
    if (wakeFd >= 0) ::close(wakeFd);
  }
  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }
  void MarkLost() {
    lost.store(true);  // before ready: a tick that sees not-ready also sees lost
    ready.store(false);
  }
  bool WaitExit(std::chrono::milliseconds wait) {
    std::unique_lock lock(exitLock);
    return exitCv.wait_for(lock, wait, [this] { return exited; });
  }
};

// Each round does the following in order: the probe; a parked wait while lost; FIONREAD to confirm
// the device; a comparison of the line counters; then either a poll for data or one read into the
// fill buffer. After a read it pauses kReadPauseMs, so data gathers into larger chunks between
// rounds.
void CSerialComm::ReaderMain(std::shared_ptr<ReaderState> state) {
  ReaderState& s = *state;
  clockid_t cpu{};
  if (pthread_getcpuclockid(pthread_self(), &cpu) == 0) {
    s.cpuClock = cpu;
    s.hasCpuClock.store(true);
  }
  // base is the last snapshot of the driver's line counters. Any field that changes between rounds
  // sets its CE bit. counters goes false when TIOCGICOUNT fails and stays false until the next
  // rebase.
  serial_icounter_struct base{};
  bool counters = true;
  bool idleWake = false;

  while (s.run.load()) {
    if (s.probe) s.probe();
    if (!s.run.load()) break;

    if (s.lost.load()) {  // sleep until the port is re-opened or closed
      pollfd wake{s.wakeFd, POLLIN, 0};
      // Blocks with no timeout on the wake fd alone. Reopen and StopReader write to that fd to end
      // the wait.
      if (::poll(&wake, 1, -1) > 0) DrainEventFd(s.wakeFd);
      continue;
    }

    int waiting = 0;
    // A failing FIONREAD is taken as a sign that the device has vanished.
    if (::ioctl(s.fd, FIONREAD, &waiting) != 0) {
      s.MarkLost();
      continue;
    }
    s.ready.store(true);

    // Line errors from the driver's counters; ptys have none.
    if (s.rebase.exchange(false)) {
      counters = ::ioctl(s.fd, TIOCGICOUNT, &base) == 0;
    } else if (counters) {
      serial_icounter_struct now{};
      if (::ioctl(s.fd, TIOCGICOUNT, &now) == 0) {
        unsigned bits = 0;
        if (now.frame != base.frame) bits |= kCeFrame;
        if (now.overrun != base.overrun) bits |= kCeOverrun;
        if (now.parity != base.parity) bits |= kCeRxParity;
        if (now.brk != base.brk) bits |= kCeBreak;
        if (now.buf_overrun != base.buf_overrun) bits |= kCeRxOver;
        if (bits != 0) s.errors.fetch_or(bits);
        base = now;
      } else {
        counters = false;
      }
    }

    if (waiting <= 0) {
      // A wake-up without data (it happens on some drivers) must not spin.
      if (idleWake) SleepMs(1);
      // The wake fd is polled alongside the port, so Close or Reopen can interrupt a wait with no
      // timeout.
      pollfd p[2] = {{s.fd, POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
      const int r = ::poll(p, 2, -1);
      idleWake = false;
      if (r < 0) {
        // EINTR is retried at once. Other errors pause 20 ms, so a persistent failure does not
        // spin.
        if (errno != EINTR) SleepMs(20);
        continue;
      }
      if (p[1].revents & POLLIN) DrainEventFd(s.wakeFd);
      // A hang-up with bytes still pending is not yet a loss; the next round reads those bytes
      // first.
      if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // The other end is gone once nothing is left to read.
        int left = 0;
        if (::ioctl(s.fd, FIONREAD, &left) != 0 || left <= 0) s.MarkLost();
      } else if (p[0].revents & POLLIN) {
        // POLLIN may still be followed by a FIONREAD of 0. The flag makes that next empty round
        // sleep 1 ms before polling again.
        idleWake = true;
      }
      continue;
    }
    idleWake = false;

    bool full = false;
    {
      std::lock_guard lock(s.bufLock);
      int& c = s.count[s.fill];
      const int space = CSerialComm::kReceiveBufferSize - c;
      // When the fill buffer is full because Deliver has not run, the loop sleeps 5 ms and tries
      // again.
      if (space <= 0) {
        full = true;  // nothing is dropped: the data waits in the driver
      } else {
        const ssize_t r = ::read(s.fd, s.buf[s.fill].get() + c, static_cast<std::size_t>(space));
        // A read of 0 (end of file) or any error other than EAGAIN or EINTR marks the device lost.
        if (r > 0)
          c += static_cast<int>(r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR))
          s.MarkLost();
      }
    }
    SleepMs(full ? 5 : CSerialComm::kReadPauseMs);
  }

  {
    // exited is set under the lock before notify_all, so a WaitExit that is already waiting or
    // checks later sees it.
    std::lock_guard lock(s.exitLock);
    s.exited = true;
  }
  s.exitCv.notify_all();
}

// m_Held stores the commands that SendOrHold keeps back until OkToSend.
CSerialComm::CSerialComm(SourceServices services)
    : m_Services(services), m_Held(new std::uint8_t[kHeldCapacity]) {}

CSerialComm::~CSerialComm() {
  Close();
}

void CSerialComm::LogLine(const char* line) {
  if (m_Services.log != nullptr) m_Services.log->WriteLine(line);
}

void CSerialComm::Report(const char* viewText, const char* logLine) {
  if (m_Services.document != nullptr) m_Services.document->ReportText(viewText);
  LogLine(logLine);
}

// snprintf truncates an overly long what to the buffer sizes instead of overflowing them.
void CSerialComm::Warn(const char* what) {
  char view[256];
  char line[288];
  std::snprintf(view, sizeof view, "Warning: %s", what);
  std::snprintf(line, sizeof line, "ZelvoDemo::Warning: %s\n", what);
  Report(view, line);
}

// Returns an empty string on success and the error text otherwise. A failed open starts neither
// the reader nor the timer. Any port already open is closed first.
std::string CSerialComm::Open(CSerialCommClient* client, const std::string& path,
                              const SerialSettings& settings) {
  if (IsOpen()) Close();
  std::lock_guard lock(m_PortLock);
  m_Client = client;
  m_Path = path;
  m_Settings = settings;

  // O_NONBLOCK keeps every read and write from blocking, so the reader and WriteAll wait with poll
  // instead. O_NOCTTY keeps the device from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return zelvo::serial::OpenErrorText(kOpenError, path, errno);
  if (!::isatty(fd)) {
    ::close(fd);
    return zelvo::serial::OpenErrorText(kOpenError, path, ENOTTY);
  }
  ::ioctl(fd, TIOCEXCL);  // nobody else opens it while it is ours

  if (::tcflush(fd, TCIOFLUSH) != 0) Warn("PurgeComm() failed");

  // m_Saved holds the port's settings as found, so Close can restore them. If any step fails, the
  // port is still used and only a warning is given.
  bool applied = ::tcgetattr(fd, &m_Saved) == 0;
  termios t = m_Saved;
  std::vector<std::string> warnings;
  applied = zelvo::serial::ApplySettings(t, settings, nullptr, &warnings) && applied;
  for (const std::string& w : warnings) Warn(w.c_str());
  // m_Baud sets the WriteTimeout. Unparsable text gives 0, which yields the 1000 ms floor.
  m_Baud = std::strtol(settings.baud.c_str(), nullptr, 10);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) applied = false;
  if (!applied) Warn("SetCommState() failed in CSerialComm::Open");
  // m_Applied holds what the driver actually accepted, and Reopen reapplies it. It falls back to
  // the requested settings when it cannot be read.
  if (::tcgetattr(fd, &m_Applied) != 0) m_Applied = t;

  // Each open gets a fresh state. A detached thread from an earlier port keeps its own state
  // alive.
  auto state = std::make_shared<ReaderState>();
  state->fd = fd;
  state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  state->probe = m_Probe;
  // The outage tracking and backoff start over for the new port.
  m_ReopenScheduled = false;
  m_AwaitValid = false;
  m_Backoff.OnValidMessage();
  m_LostReported = false;
  m_DeviceReleased = false;
  m_State = state;
  m_Thread = std::thread(ReaderMain, state);
  // This timer drives OnTimer every kDeliveryPeriodMs, and OnTimer performs all delivery and
  // re-opening.
  m_TimerHandle = StartTimer(kTimerSerialDelivery, kDeliveryPeriodMs);

  if (zelvo::IReceiverControl* control = zelvo::ReceiverControl()) control->OnSerialPortOpened();
  return {};
}

bool CSerialComm::IsReady() const {
  std::lock_guard lock(m_PortLock);
  return m_State != nullptr && m_State->ready.load();
}

std::chrono::nanoseconds CSerialComm::ReaderCpuTime() const {
  std::lock_guard lock(m_PortLock);
  if (!m_State || !m_State->hasCpuClock.load()) return {};
  timespec ts{};
  if (::clock_gettime(m_State->cpuClock, &ts) != 0) return {};
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Waits up to 3 seconds for the reader's first successful round or for a loss, checking every 50
// ms. It returns false on timeout. It requires m_State to be set.
bool CSerialComm::WaitReady() {
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!m_State->ready.load() && !m_State->lost.load()) {
    if (Clock::now() >= deadline) return false;
    SleepMs(50);
  }
  return true;
}

// Writes until every byte is sent, a hard error occurs, or the WriteTimeout deadline passes. It
// returns the bytes written and sets error to errno or ETIMEDOUT. For example, 100 bytes at 9600
// baud get 200 ms.
int CSerialComm::WriteAll(int fd, const std::uint8_t* bytes, int count, int& error) {
  const auto deadline = Clock::now() + zelvo::serial::WriteTimeout(m_Baud, count);
  int done = 0;
  while (done < count) {
    const ssize_t r = ::write(fd, bytes + done, static_cast<std::size_t>(count - done));
    if (r > 0) {
      done += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) {
      error = errno;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      error = ETIMEDOUT;
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
    SleepMs(1);  // a stopped tty says writable and still refuses
  }
  return done;
}

// Returns 1 in every case. A shortfall is only logged with its err value, and the bytes are then
// passed to the log's WriteTx after that warning line. A null pointer or a count of 0 or less
// returns at once without logging.
int CSerialComm::Write(const std::uint8_t* bytes, int count, bool isAux) {
  if (bytes == nullptr || count <= 0) return 1;
  std::lock_guard lock(m_PortLock);
  int error = 0;
  int sent = 0;
  if (!m_State) {
    error = EBADF;
  } else {
    if (!WaitReady())
      LogLine("ZelvoDemo::Warning: Comm port not ready for writing within 3 seconds...\n");
    if (m_State->lost.load())
      error = EIO;  // the device is gone: report at once instead of waiting
    else
      sent = WriteAll(m_State->fd, bytes, count, error);
  }
  if (sent < count) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "ZelvoDemo::Warning(err=%d): Only sent %d/%d bytes of the following data: ",
                  error, sent, count);
    LogLine(line);
  }
  // Every write call is followed by a 10 ms pause before it returns.
  SleepMs(10);
  if (m_Services.log != nullptr) m_Services.log->WriteTx(bytes, count, isAux);
  return 1;
}

// While OkToSend is off, bytes are appended to m_Held up to kHeldLimit in total. A command that
// would exceed the limit is refused whole, never cut short. heldLine may be null.
CSerialComm::Send CSerialComm::SendOrHold(const std::uint8_t* bytes, int count, bool isAux,
                                          const char* heldLine, const char* refusedLine) {
  std::lock_guard lock(m_PortLock);
  if (m_OkToSend.load()) {
    Write(bytes, count, isAux);
    return Send::Written;
  }
  if (m_HeldSize + count > kHeldLimit) {
    LogLine(refusedLine);
    return Send::Refused;
  }
  if (heldLine != nullptr) LogLine(heldLine);
  std::memcpy(m_Held.get() + m_HeldSize, bytes, static_cast<std::size_t>(count));
  m_HeldSize += count;
  return Send::Held;
}

int CSerialComm::HeldSize() const {
  std::lock_guard lock(m_PortLock);
  return m_HeldSize;
}

// Returns true only when at least one deferred worker was started. In mode 2 this forces OkToSend
// on without flushing. Otherwise turning it on first writes the held bytes in one call, so held
// commands reach the port before any deferred action runs.
bool CSerialComm::SetOkToSend(bool flag) {
  std::lock_guard lock(m_PortLock);
  if (m_Mode.load() == 2) {
    m_OkToSend.store(true);
    return false;
  }
  m_OkToSend.store(flag);
  if (!flag || m_HeldSize == 0) return false;
  Write(m_Held.get(), m_HeldSize, false);
  m_HeldSize = 0;

  // With no owner the deferred actions stay pending for a later release.
  CSrcMeas* owner = m_Client != nullptr ? m_Client->CommOwner() : nullptr;
  if (owner == nullptr) return false;
  bool started = false;
  zelvo::DeferredActions& deferred = zelvo::DeferredActions::Instance();
  // Taken here, under the port lock, so that each runs once.
  if (const int type = deferred.TakeProtocolSwitch(); type != 0) {
    zelvo::StartDeferredWorker([owner, type] {
      if (zelvo::IReceiverControl* control = zelvo::ReceiverControl())
        control->OnProtocolSwitched(*owner, type);
    });
    started = true;
  }
  // The change is taken only when one is pending, so an empty one stays untouched.
  if (deferred.BaudChange().baud != 0) {
    const zelvo::PendingBaudChange change = deferred.TakeBaudChange();
    zelvo::StartDeferredWorker([owner, change] {
      if (zelvo::IReceiverControl* control = zelvo::ReceiverControl())
        control->OnDeferredBaudChange(*owner, change);
    });
    started = true;
  }
  return started;
}

// Modes outside 0 to 2 are ignored. When entering mode 2, SetOkToSend runs before m_Mode changes,
// because in mode 2 it would skip flushing the held bytes.
void CSerialComm::SetOkToSendMode(int mode) {
  if (mode < 0 || mode > 2) return;
  std::lock_guard lock(m_PortLock);
  if (mode == 2 && m_Mode.load() != 2) SetOkToSend(true);
  m_Mode.store(mode);
}

// In mode 1 the first message from the receiver releases the held commands.
void CSerialComm::OnAnyMessage() {
  if (m_Mode.load() == 1) SetOkToSend(true);
}

void CSerialComm::OnTimer(int code) {
  // A tick that arrives while another is still running returns at once. Leave clears the flag on
  // every return path.
  if (code != kTimerSerialDelivery || m_InTick) return;
  m_InTick = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{m_InTick};

  if (m_Client != nullptr) m_Client->Housekeeping();
  if (!m_State) return;
  // m_TickMs is a millisecond count built from ticks, and the backoff measures its pauses on it.
  m_TickMs += kDeliveryPeriodMs;

  if (m_State->ready.load()) {
    m_ReopenScheduled = false;
    // exchange(0) takes the bits and clears them in one step, so bits the reader sets during the
    // report wait for the next tick.
    if (const unsigned bits = m_State->errors.exchange(0); bits != 0)
      for (const auto& [view, log] : zelvo::serial::LineErrorTexts(bits))
        Report(view.c_str(), log.c_str());
    Deliver();
    return;
  }

  if (m_State->lost.load()) {
    Deliver();  // whatever arrived before the device went
    // The client may have closed the port during Deliver.
    if (!m_State) return;
    if (!m_LostReported) {
      m_LostReported = true;
      // Told once per outage: a port re-opened that fails again before a
      // valid message came is the same outage.
      if (!m_AwaitValid) {
        char view[300];
        char line[320];
        std::snprintf(view, sizeof view, "Comm: %s is gone; waiting for it to return",
                      m_Path.c_str());
        std::snprintf(line, sizeof line,
                      "ZelvoDemo::Warning: Comm port %s is gone; it is re-opened when it "
                      "returns\n",
                      m_Path.c_str());
        Report(view, line);
      }
      ReleaseDevice();
    }
    // One re-open after each pause; the pauses grow while the device stays
    // away or comes back without a valid message, so that a port that
    // opens and fails at once is not hammered.
    if (!m_ReopenScheduled) {
      // The first tick after a loss only arms the backoff. Re-open attempts come on later ticks
      // once Due says the pause has passed.
      m_Backoff.OnDown(m_TickMs);
      m_ReopenScheduled = true;
    } else if (m_Backoff.Due(m_TickMs)) {
      Reopen();
      // Still away: the next attempt after a longer pause.
      if (m_State && m_State->lost.load())
        m_Backoff.OnDown(m_TickMs);
      else
        m_ReopenScheduled = false;
    }
  }
  // Neither ready nor lost: the reader has not yet made its first round (a
  // busy machine). The port is not re-opened under it, which would throw
  // away what the receiver sent meanwhile.
}

// Under bufLock it clears the other buffer, points the reader at it and reads the filled count.
// The client then processes the filled buffer outside bufLock while the reader writes only the
// other one. For example, with fill 0 holding 300 bytes, fill becomes 1 and the client receives
// buf[0] with 300 bytes.
void CSerialComm::Deliver() {
  std::lock_guard lock(m_PortLock);
  const std::shared_ptr<ReaderState> state = m_State;  // the client may close the port
  if (!state) return;
  int i = 0;
  int c = 0;
  {
    std::lock_guard buffers(state->bufLock);
    i = state->fill;
    state->count[1 - i] = 0;
    state->fill = 1 - i;
    c = state->count[i];
  }
  if (c > 0 && m_Client != nullptr) m_Client->ProcessReceivedData(state->buf[i].get(), c);
}

void CSerialComm::ReleaseDevice() {
  // The device file is let go (so that a replugged adapter gets its old
  // name back) while the descriptor number stays the reader's.
  if (!m_State || m_DeviceReleased) return;
  // /dev/null is duplicated over the reader's number, so poll and ioctl still have a valid
  // descriptor that no longer refers to the device.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, m_State->fd);
  ::close(null);
  m_DeviceReleased = true;
}

// Returns quietly while the device is still absent. The settings are applied between two flushes.
// dup2 puts the new file at the reader's number, then the counters are rebased, lost is cleared
// and the parked reader is woken.
void CSerialComm::Reopen() {
  std::lock_guard lock(m_PortLock);
  if (!m_State) return;
  const int fd = ::open(m_Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // not back yet
  if (!::isatty(fd)) {
    ::close(fd);
    return;
  }
  ::ioctl(fd, TIOCEXCL);
  ::tcflush(fd, TCIOFLUSH);
  if (::tcsetattr(fd, TCSANOW, &m_Applied) != 0)
    Warn("SetCommState() failed in CSerialComm::OnTimer");
  ::tcflush(fd, TCIOFLUSH);
  ::dup2(fd, m_State->fd);
  ::close(fd);
  m_DeviceReleased = false;
  // If the previous re-open never produced a valid message, this is the same outage, and no
  // "re-opened" line is reported.
  const bool sameOutage = m_AwaitValid;
  m_AwaitValid = true;
  m_State->rebase.store(true);
  m_State->lost.store(false);
  m_State->Wake();
  if (m_LostReported) {
    m_LostReported = false;
    if (sameOutage) return;
    char view[300];
    char line[320];
    std::snprintf(view, sizeof view, "Comm: %s re-opened", m_Path.c_str());
    std::snprintf(line, sizeof line, "ZelvoDemo::Comm port %s re-opened\n", m_Path.c_str());
    Report(view, line);
  }
}

// A valid message ends the outage: the backoff starts over and the next loss is reported again.
void CSerialComm::OnValidMessage() {
  m_Backoff.OnValidMessage();
  m_AwaitValid = false;
}

bool CSerialComm::LinkDown() const {
  return m_State != nullptr && (m_State->lost.load() || m_AwaitValid);
}

int CSerialComm::ReconnectAttempt() const {
  // At least 1 while the link is down, and 0 when it is up.
  return LinkDown() ? std::max(m_Backoff.Attempt(), 1) : 0;
}

bool CSerialComm::StopReader() {
  if (!m_Thread.joinable()) return true;
  // run is cleared before the wake, so the reader sees the flag as soon as poll returns.
  m_State->run.store(false);
  m_State->Wake();
  ReaderState* state = m_State.get();
  return zelvo::serial::EndThread(
      m_Thread, [state](std::chrono::milliseconds wait) { return state->WaitExit(wait); },
      m_Services.prompt, m_ShutdownWait);
}

int CSerialComm::Close() {
  // The timer stops first, outside the lock, so no tick runs during the close. Held bytes are
  // written before the reader stops. Returns 1 in every case.
  if (m_TimerHandle > 0) {
    StopTimer(m_TimerHandle);
    m_TimerHandle = 0;
  }
  std::lock_guard lock(m_PortLock);
  if (m_HeldSize > 0) {
    LogLine("ZelvoDemo::Flush data\n");
    Write(m_Held.get(), m_HeldSize, false);
    m_HeldSize = 0;
  }
  if (!m_State) return 1;

  const bool stopped = StopReader();
  const int fd = m_State->fd;
  // The output queue is drained and the settings restored only while the descriptor still refers
  // to the device.
  if (!m_DeviceReleased && !m_State->lost.load()) {
    // Let the output queue drain, three seconds at most.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline) SleepMs(1);
    ::tcflush(fd, TCIOFLUSH);
    ::tcsetattr(fd, TCSANOW, &m_Saved);
    ::ioctl(fd, TIOCNXCL);
  }
  // The descriptor is closed here only after a join. A detached thread may still be polling the
  // number.
  if (stopped) {
    ::close(fd);
    m_State->fd = -1;
  } else {
    ReleaseDevice();  // the number is closed when the thread finally ends
  }
  m_State.reset();
  return 1;
}
