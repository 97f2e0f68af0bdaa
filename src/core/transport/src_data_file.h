// Playback of recorded files. CSrcDataFileBase holds what the three file
// sources share: the playback timer (code 1026, period "TimerDelay" of the
// settings' "Rand" section, read again on every tick), the progress shown in
// the status bar, and pause. CSrcDataLineFile plays a file of text lines one
// navigation epoch (everything up to and including the next MID 2) per tick;
// CSrcDataFile is the text log (.gps) read back through the log-line parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/link_counters.h"
#include "platform/timer.h"
#include "transport/src_data.h"

class CSrcDataFileBase : public CSrcData, public CTimerClient {
 public:
  bool IsFileFamily() const override { return true; }
  // "File progress: %d%% (%d/%d)" in the status bar: position x 100 / size
  // (0 for an empty file), the position and the size in bytes.
  void ShowProgress() override;
  // While paused, ticks do nothing; the progress is shown at once.
  void SetPause(bool pause) override;
  int PlaybackPercent() const override;
  bool PlaybackFinished() const override { return m_Finished; }
  // Bytes, messages and the framing faults found in the file.
  zelvo::CLinkCounters* LinkCounters() override { return &m_Counters; }

  bool IsOpen() const { return m_IsOpen; }
  bool IsPaused() const { return m_Paused; }
  int Period() const { return m_Period; }
  int TimerHandle() const { return m_Timer; }
  std::int64_t Position() const { return m_Position; }
  std::int64_t Size() const { return m_Size; }
  // The name the end of playback is told with, when it is not the file's
  // (the session bundle whose unpacked capture plays).
  void SetShownName(std::string name) { m_ShownName = std::move(name); }

 protected:
  CSrcDataFileBase(CSrcMeas* owner, std::string name);

  // The playback period from the settings (at least 1 ms); the current one
  // when there are no settings.
  int ReadTimerDelay() const;
  void NotifyDataArrived();
  // An error text in the views and the same line in the log.
  void Report(const char* text);
  void Prompt(const char* text);
  // The one-second tick of the counters, on the wall clock.
  void TickCounters();
  // The end of the file: marks the playback finished and says so in the
  // views and the status bar, with what the file held.
  void AnnounceEnd();

  bool m_IsOpen = false;
  bool m_Paused = false;
  int m_Timer = 0;  // handle of the playback timer, 0 when none
  int m_Period = 1000;
  std::int64_t m_Size = 0;
  std::int64_t m_Position = 0;  // bytes consumed so far
  bool m_Finished = false;
  std::string m_ShownName;
  zelvo::CLinkCounters m_Counters;
  std::int64_t m_LastTickMs = 0;
};

// Reads a file line by line in large blocks. A line is handed out without
// its line end (LF or CR LF) and stays valid until the next call. Lines
// longer than kMaxLine characters are skipped whole.
class CLineFile {
 public:
  static constexpr std::size_t kMaxLine = 2047;
  enum class Result { kLine, kTooLong, kEnd, kError };

  CLineFile() = default;
  ~CLineFile();
  CLineFile(const CLineFile&) = delete;
  CLineFile& operator=(const CLineFile&) = delete;

  // Opens a regular file for reading; size is its length. False when it
  // cannot be opened (or is a directory).
  bool Open(const std::string& path, std::int64_t& size);
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }

  // The next line. consumed is the number of bytes of the file it took,
  // line end included (also for a skipped line).
  Result Next(std::string_view& line, std::int64_t& consumed);

 private:
  bool Fill();  // false at end of file or on a read error

  static constexpr std::size_t kBlock = 64 * 1024;
  int m_Fd = -1;
  bool m_Error = false;
  std::size_t m_Pos = 0;
  std::size_t m_End = 0;
  char m_Block[kBlock];
  char m_Line[kMaxLine + 2];  // room for a carriage return before the line feed
};

// A file of text lines, played one navigation epoch per tick.
class CSrcDataLineFile : public CSrcDataFileBase {
 public:
  ~CSrcDataLineFile() override;

  // Opens the file (a non-empty name replaces the source name); on failure
  // shows "Source file could not be opened: %s" and returns 0.
  int Open(const char* name) override;
  // Plays the first epoch; a file without any message shows "Error: Could
  // not read from file." and closes. Otherwise the next epoch follows at
  // once and the timer is armed.
  void Start(bool isAux) override;
  int Close() override;
  // Lines up to and including the next MID 2, each message handed to the
  // owner. Returns the last message dispatched, null when there was none
  // (end of the file).
  CData* Pump() override;
  void OnTimer(int code) override;

 protected:
  CSrcDataLineFile(CSrcMeas* owner, std::string name);

  // Takes one line into the store; true when it completed a message that is
  // to be dispatched. It may name the message's frame bytes (valid until the
  // next line) in m_LineFrame and m_LineFrameLength.
  virtual bool TakeLine(std::string_view line) = 0;

  const std::uint8_t* m_LineFrame = nullptr;
  int m_LineFrameLength = 0;

 private:
  void Dispatch();

  CLineFile m_File;
  std::int64_t m_LineNumber = 0;
};

// The program's own text log (.gps).
class CSrcDataFile : public CSrcDataLineFile {
 public:
  CSrcDataFile(CSrcMeas* owner, std::string name);

 protected:
  bool TakeLine(std::string_view line) override;
};
