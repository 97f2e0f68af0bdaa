// CSerialComm: one serial port on POSIX termios. It opens and configures
// the port, runs a reader thread that copies incoming bytes into a double
// buffer, and on the 50 ms delivery tick of the user-interface thread swaps
// the halves and hands the filled one to its client. It writes outgoing
// bytes, holds commands while the receiver withholds OkToSend, reports line
// errors, re-opens a port that is not (or no longer) ready, and shuts the
// thread and the port down in an orderly way.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/timer.h"
#include "transport/reconnect_backoff.h"

class IPrompt;
#include "transport/src_meas.h"

// Line-error bits, reported on the next delivery tick.
enum CommErrorBits : unsigned {
  kCeRxOver = 0x0001,
  kCeOverrun = 0x0002,
  kCeRxParity = 0x0004,
  kCeFrame = 0x0008,
  kCeBreak = 0x0010,
  kCeTxFull = 0x0100,
  kCePto = 0x0200,
  kCeIoe = 0x0400,
  kCeDns = 0x0800,
  kCeOop = 0x1000,
  kCeMode = 0x8000,
};

// What the port hands its data to: the serial source.
class CSerialCommClient {
 public:
  virtual ~CSerialCommClient() = default;
  // A chunk received since the last tick (user-interface thread, port lock
  // held).
  virtual void ProcessReceivedData(const std::uint8_t* data, long count) = 0;
  // Every delivery tick, whatever the port state: the owner's countdowns.
  virtual void Housekeeping() {}
  // The measured-data source that owns the client, or null. Deferred
  // actions start only for a client that has one.
  virtual CSrcMeas* CommOwner() const { return nullptr; }
};

// The port settings as the settings file holds them.
struct SerialSettings {
  std::string baud = "57600";
  std::string dataBits = "8";
  std::string parity = "NONE";
  std::string stopBits = "1";
  std::string flowControl = "OFF";  // "ON": RTS/CTS
};

namespace zelvo::serial {

// The termios speed constant of a baud rate, or 0 when there is none.
speed_t SpeedConstant(long baud);

// Puts t into raw mode and applies the settings: the baud rate, the data
// bits, the parity by its first letter (E, M, N, O, S in any case; any other
// letter keeps t's parity), the stop bits ("1", "1.5", "2"; anything else 1)
// and RTS/CTS flow control. Settings that cannot be applied keep t's value
// and add a text to problems; the return value is false when any did.
// "1.5" stop bits exist only with 5 data bits; otherwise 2 are used and a
// warning is added to warnings.
bool ApplySettings(termios& t, const SerialSettings& s, std::vector<std::string>* problems,
                   std::vector<std::string>* warnings);

// Milliseconds per byte that a write may take: 19200 / baud (integer
// division, so 0 above 19200 baud).
int WriteTimeoutMultiplier(long baud);

// How long a write of count bytes may take in all. With a multiplier of 0
// the line time is doubled, with one second at least, so that a port whose
// flow control never releases cannot hold the program.
std::chrono::milliseconds WriteTimeout(long baud, int count);

// Ends a thread that has been told to stop: waits up to wait for waitExit
// to say it has ended, then joins it. On a time-out the user is told
// ("(1st try)") and it waits once more, then says "(2nd try)" and detaches
// the thread, or "Second try shutdown was OK.". Returns false when the
// thread was left running.
bool EndThread(std::thread& thread, const std::function<bool(std::chrono::milliseconds)>& waitExit,
               IPrompt* prompt, std::chrono::milliseconds wait);

// The texts of a set of error bits in report order: the view text and the
// log line of each. CE_MODE is reported alone.
std::vector<std::pair<std::string, std::string>> LineErrorTexts(unsigned bits);

}  // namespace zelvo::serial

class CSerialComm : public CTimerClient {
 public:
  static constexpr int kReceiveBufferSize = 3686400;
  static constexpr int kHeldCapacity = 65536;
  static constexpr int kHeldLimit = 0xFFFE;
  static constexpr int kReopenTicks = 21;  // the first re-open: 20 ticks after the loss
  static constexpr int kDeliveryPeriodMs = 50;
  // The reader's pause after each read while bytes come in: a port at full
  // speed is read some 250 times a second rather than a thousand. A pause
  // is 4 ms of bytes (1,600 at 4 Mbaud), far below what the driver keeps,
  // and the bytes wait for the delivery tick anyway.
  static constexpr int kReadPauseMs = 4;
  static constexpr const char* kOpenError =
      "Error.. Cannot create UART handle.\nComm port is not available or may be in use.";

  explicit CSerialComm(SourceServices services = {});
  ~CSerialComm() override;

  CSerialComm(const CSerialComm&) = delete;
  CSerialComm& operator=(const CSerialComm&) = delete;

  // Opens the device at path (already resolved) for client. Returns an empty
  // text on success, else the error text; set-up problems after the device
  // opened are reported as warnings and do not fail.
  std::string Open(CSerialCommClient* client, const std::string& path,
                   const SerialSettings& settings);
  // Writes bytes (waiting up to 3 s for the port to become ready) and logs
  // them as a transmitted line. A failed write is logged. Returns 1.
  int Write(const std::uint8_t* bytes, int count, bool isAux);
  // Writes out held commands, stops the reader, drains and closes the port.
  // Returns 1.
  int Close();
  // The delivery tick (code 1034).
  void OnTimer(int code) override;

  // The send path. Written: the bytes went out now; Held: kept for later;
  // Refused: the held data would pass its limit, refusedLine was logged.
  enum class Send { Written, Held, Refused };
  Send SendOrHold(const std::uint8_t* bytes, int count, bool isAux, const char* heldLine,
                  const char* refusedLine);
  // Returns true when a deferred action was started.
  bool SetOkToSend(bool flag);
  // 0 obey the receiver, 1 any received message means OK, 2 always OK.
  void SetOkToSendMode(int mode);
  int OkToSendMode() const { return m_Mode.load(); }
  void OnAnyMessage();
  bool OkToSend() const { return m_OkToSend.load(); }
  int HeldSize() const;

  // A valid message came from the receiver: a later outage starts again
  // with the shortest pause between re-opens.
  void OnValidMessage();
  // Down while the device is gone, and after a re-open until a valid
  // message arrives. The attempt counts the re-opens of this outage (1 for
  // the first; 0 while up).
  bool LinkDown() const;
  int ReconnectAttempt() const;
  // The pauses between re-opens (1 s growing to 10 s; tests shorten them).
  void SetReopenPauses(int firstMs, int capMs) { m_Backoff.SetPauses(firstMs, capMs); }

  bool IsOpen() const { return m_State != nullptr; }
  bool IsReady() const;
  // The device went away and the port waits for it to return.
  bool Lost() const { return m_LostReported; }
  const std::string& PortPath() const { return m_Path; }
  const termios& AppliedSettings() const { return m_Applied; }
  long Baud() const { return m_Baud; }
  // CPU time the reader thread has used so far (zero when none runs).
  std::chrono::nanoseconds ReaderCpuTime() const;

  // How long Close waits for the reader to stop, each of the two times.
  void SetShutdownWait(std::chrono::milliseconds wait) { m_ShutdownWait = wait; }
  // Called by the reader thread at the top of every round, from the next
  // Open on (tests that need a reader that does not stop).
  void SetReaderProbe(std::function<void()> probe) { m_Probe = std::move(probe); }

 private:
  struct ReaderState;
  static void ReaderMain(std::shared_ptr<ReaderState> state);

  void Report(const char* viewText, const char* logLine);
  void Warn(const char* what);
  void LogLine(const char* line);
  void Deliver();
  void Reopen();
  bool ConfigureFd(int fd, const char* where);
  bool WaitReady();
  int WriteAll(int fd, const std::uint8_t* bytes, int count, int& error);
  bool StopReader();
  void ReleaseDevice();
  void StartDeferredActions();

  SourceServices m_Services;
  CSerialCommClient* m_Client = nullptr;
  std::string m_Path;
  SerialSettings m_Settings;
  termios m_Saved{};    // the port's settings before Open, put back at Close
  termios m_Applied{};  // as applied by Open
  long m_Baud = 0;
  int m_TimerHandle = 0;
  // Re-opens wait for the back-off, timed by the delivery ticks.
  zelvo::CReconnectBackoff m_Backoff;
  std::int64_t m_TickMs = 0;
  bool m_ReopenScheduled = false;
  bool m_AwaitValid = false;  // re-opened, no valid message yet
  bool m_LostReported = false;
  bool m_DeviceReleased = false;
  bool m_InTick = false;
  std::chrono::milliseconds m_ShutdownWait{3000};
  std::function<void()> m_Probe;

  std::shared_ptr<ReaderState> m_State;  // null while closed
  std::thread m_Thread;

  // The port lock: the device, writes, the held data and the delivery.
  mutable std::recursive_mutex m_PortLock;
  std::atomic<bool> m_OkToSend{true};
  std::atomic<int> m_Mode{0};
  std::unique_ptr<std::uint8_t[]> m_Held;
  int m_HeldSize = 0;
};
