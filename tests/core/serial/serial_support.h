// Real serial lines for the tests: a pseudo-terminal pair whose master plays
// the receiver, a log that may be written from several threads, and a
// fixture that builds a serial source on the pty with stepped timers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "frames.h"
#include "platform/host.h"
#include "transport/src_data_serial.h"
#include "transport/src_meas.h"

namespace zelvo::test {

using Ms = std::chrono::milliseconds;

inline void MakeRaw(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

// Writes all bytes to a non-blocking descriptor.
inline void WriteTo(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
}

// Reads until n bytes came or the time is up.
inline Bytes ReadFrom(int fd, std::size_t n, Ms within = Ms(20000)) {
  Bytes out;
  const auto deadline = std::chrono::steady_clock::now() + within;
  std::uint8_t buf[4096];
  while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (r > 0) out.insert(out.end(), buf, buf + r);
  }
  return out;
}

// A pty pair: the program opens path (the slave), the test talks through
// master. The test keeps a slave descriptor too, to look at its settings.
class PtyPair {
 public:
  PtyPair() {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    MakeRaw(master);
    MakeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0; }
  // The receiver's output.
  void Write(const Bytes& bytes) const { WriteTo(master, bytes); }
  // What the program sent.
  Bytes Read(std::size_t n, Ms within = Ms(20000)) const { return ReadFrom(master, n, within); }

  int master = -1;
  int slave = -1;
  std::string path;
};

// A log that the send path may write from worker threads.
class LockedLog : public ILogSink {
 public:
  std::vector<std::string> Lines() const {
    std::lock_guard l(m_Lock);
    return m_Lines;
  }
  std::vector<Bytes> Tx() const {
    std::lock_guard l(m_Lock);
    return m_Tx;
  }
  std::vector<bool> TxAux() const {
    std::lock_guard l(m_Lock);
    return m_TxAux;
  }
  int Messages() const {
    std::lock_guard l(m_Lock);
    return static_cast<int>(m_Mids.size());
  }
  std::vector<int> Mids() const {
    std::lock_guard l(m_Lock);
    return m_Mids;
  }
  bool HasLine(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }

  void WriteMessage(const CData& m, const std::uint8_t*, int) override {
    std::lock_guard l(m_Lock);
    m_Mids.push_back(m.mid);
  }
  void WriteTx(const std::uint8_t* bytes, int length, bool aux) override {
    std::lock_guard l(m_Lock);
    m_Tx.emplace_back(bytes, bytes + length);
    m_TxAux.push_back(aux);
  }
  bool WriteLine(const char* text) override {
    std::lock_guard l(m_Lock);
    m_Lines.emplace_back(text);
    return true;
  }
  void WriteRawData(const std::uint8_t*, int) override {}
  bool LogMainToAux() const override { return true; }
  bool LogAuxToMain() const override { return true; }

 private:
  mutable std::mutex m_Lock;
  std::vector<std::string> m_Lines;
  std::vector<Bytes> m_Tx;
  std::vector<bool> m_TxAux;
  std::vector<int> m_Mids;
};

// Stepped timers installed as the program's timer table.
class TimerScope {
 public:
  TimerScope() : table(backend, [] { return true; }) {
    backend.table = &table;
    CTimerTable::SetCurrent(&table);
  }
  ~TimerScope() { CTimerTable::SetCurrent(nullptr); }
  ManualTimers backend;
  CTimerTable table;
};

// Steps the timers 50 ms at a time until done() or the wall-clock time is
// up; the reader thread works in real time meanwhile.
inline bool TickUntil(ManualTimers& timers, const std::function<bool()>& done, Ms within = Ms(20000),
                      long stepMs = 50) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    timers.Advance(stepMs);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Ms(1));
  }
}

inline SourceSpec SerialSpec(const std::string& port, const std::string& baud = "115200") {
  SourceSpec spec;
  spec.kind = SourceSpec::Kind::Serial;
  spec.name = port;
  spec.baud = baud;
  spec.dataBits = "8";
  spec.parity = "NONE";
  spec.stopBits = "1";
  return spec;
}

inline Bytes OkToSendFrame(bool ok) {
  return Frame({18, static_cast<std::uint8_t>(ok ? 1 : 0)});
}

// A serial source on a pty, owned by a measured-data source with recording
// services.
struct SerialRig {
  explicit SerialRig(const std::string& baud = "115200") {
    meas = std::make_unique<CSrcMeas>(SourceServices{nullptr, &doc, &log, &prompt});
    if (!pty.ok()) return;
    source = std::make_unique<CSrcDataSerial>(meas.get(), SerialSpec(pty.path, baud));
  }
  ~SerialRig() {
    if (source) source->Close();
  }
  bool Open() {
    if (!source || source->Open("") != 1) return false;
    source->Start(false);
    return true;
  }
  // Writes bytes as the receiver and ticks until n more messages arrived.
  bool Receive(const Bytes& bytes, int messages = 1) {
    const int want = log.Messages() + messages;
    pty.Write(bytes);
    return TickUntil(
        timers.backend, [&] { return log.Messages() >= want; }, Ms(10000));
  }
  bool Send(const Bytes& payload) {
    return source->SendData(payload.data(), static_cast<int>(payload.size()));
  }

  TimerScope timers;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  PtyPair pty;
  std::unique_ptr<CSrcMeas> meas;
  std::unique_ptr<CSrcDataSerial> source;
};

}  // namespace zelvo::test
