// What zelvocli's commands against a live receiver (record, ttff) share:
// the stop signals, a settings file of their own that names the source (the
// sources read their section from one), the timer table ticked by the
// command's loop, the loop's wait that a stop signal cuts short, and the
// sources' message boxes on standard error.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loop_timers.h"
#include "platform/prompt.h"
#include "platform/stop_signals.h"
#include "platform/timer.h"

class CIniFile;

namespace zelvo::cli {

class CLiveSession {
 public:
  using Clock = std::chrono::steady_clock;

  // command names the temporary folder ("record": /tmp/zelvocli-record-*).
  explicit CLiveSession(const char* command);
  ~CLiveSession();
  CLiveSession(const CLiveSession&) = delete;
  CLiveSession& operator=(const CLiveSession&) = delete;

  // Writes the settings that open source (a serial port at baud, TCP:,
  // gpsd://); false, said on standard error, when they cannot be written.
  bool Prepare(const std::string& source, const std::string& baud);
  CIniFile& Ini() { return *m_Ini; }
  const std::string& IniPath() const { return m_IniPath; }
  // A file in the command's own folder, removed at the end.
  std::string File(const char* name);

  // Whether the source is open: the timers tick only then.
  bool open = false;
  // Ticks the timers that are due; returns when the next one is.
  Clock::time_point RunTimers() { return m_Backend.Run(m_Timers); }
  // Waits until next, at most maxMs, or until a stop signal comes.
  void WaitUntil(Clock::time_point next, int maxMs = 100);
  // SIGINT or SIGTERM has come.
  static bool Stopped() { return zelvo::CStopSignals::Received() != 0; }

 private:
  zelvo::CStopSignals m_Stop;
  std::string m_Dir;
  std::string m_IniPath;
  std::vector<std::string> m_Files;
  std::unique_ptr<CIniFile> m_Ini;
  LoopTimers m_Backend;
  CTimerTable m_Timers;
  CTimerTable* m_Previous;
};

// The sources' message boxes on standard error, each text once in a row,
// on a line of its own after the status line.
class CStderrOncePrompt : public IPrompt {
 public:
  int MessageBox(const char* text, const char* caption, unsigned flags) override;
  // The last text told (why the source did not open).
  const std::string& Last() const { return m_Last; }
  // A status line stands unfinished on standard error.
  bool statusShown = false;

 private:
  std::string m_Last;
};

}  // namespace zelvo::cli
