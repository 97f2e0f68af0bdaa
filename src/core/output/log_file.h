// CLogFile: the program's text log (or its hex-dump recording) with the KML
// track beside it. One for the whole program; tests make their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "output/kml_file.h"
#include "platform/host.h"
#include "settings/settings.h"

class CIniFile;
class IClock;
class IPrompt;
namespace ZelvoProtocolLib {
class CProtoLibMgr;
}

class CLogFile : public ILogSink {
 public:
  explicit CLogFile(IClock* clock = nullptr);
  ~CLogFile() override;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  static CLogFile& Instance();

  // Where the log reads its settings and reports to. pollOnWindowStart sends
  // Poll SW Version and Poll Nav Parameters when a timed window begins.
  void SetServices(CIniFile* ini, IDocumentSink* document, IPrompt* prompt,
                   std::function<void()> pollOnWindowStart = {});

  // Opens the log named by the settings (section Log); the text log's file
  // must exist (the settings dialog creates it). Returns the open flag.
  bool Open();
  // The same with settings given by the caller (the dialog, the tests).
  bool Open(const zelvo::CLogSettings& settings);
  void Close();
  bool IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Open;
  }

  // zelvocli's log: a run that fails must not leave a log that looks
  // complete. With this set, a failed write ends the file with the line
  // "Log file incomplete: " and the failure's text instead of the close line.
  void SetMarkFailure(bool mark) { m_MarkFailure = mark; }
  // zelvocli writing to standard output: the log (logFd) and the KML track
  // (kmlFd) go to copies of these open descriptors instead of the paths in
  // the settings; -1 keeps the path. A stream is never cut back after a
  // failed write.
  void SetOutputStreams(int logFd, int kmlFd) {
    m_LogStreamFd = logFd;
    m_Kml.SetStream(kmlFd);
  }
  // Ends the log early, after a fault outside it (e.g. the input could not be
  // read): what is buffered is written, then "Log file incomplete: " and why,
  // without a close line.
  void Abandon(const char* why);
  // Whether the log that was last open failed (a write failed or Abandon).
  bool Failed() const { return m_FailError != 0 || m_Abandoned; }
  // The write's errno (0 when none was given or nothing failed).
  int FailError() const { return m_FailError; }
  // Whether the file holds a message line or any other line after the
  // banner (what a failed log keeps); false when nothing useful was written.
  bool KeptLines() const { return m_KeptLines; }
  // Whether the KML track beside the log failed a write.
  bool KmlFailed() const { return m_Settings.kmlOption != 0 && !m_Kml.Good(); }

  // The timed window, in seconds since 1970.
  void SetWindow(bool enabled, std::int64_t start, std::int64_t end);

  // ILogSink
  void WriteMessage(const CData& message, const std::uint8_t* frame, int frameLength) override;
  void WriteTx(const std::uint8_t* bytes, int length, bool aux) override;
  bool WriteLine(const char* text) override;
  void WriteRawData(const std::uint8_t* bytes, int length) override;
  bool LogMainToAux() const override { return m_LogMainToAux; }
  bool LogAuxToMain() const override { return m_LogAuxToMain; }
  void SetRelayLogging(bool mainToAux, bool auxToMain) {
    m_LogMainToAux = mainToAux;
    m_LogAuxToMain = auxToMain;
  }

  // "User Text: " with the time the dialog opened, then the text.
  void WriteUserText(const char* text, std::int64_t dialogOpenedAt);

  // Pushes buffered lines (text log or hex dump, and the KML track) to the
  // files. The program calls it every second, so that a crash or a kill
  // loses at most the last second of lines.
  void Flush();

  const zelvo::CLogSettings& Settings() const { return m_Settings; }
  std::int64_t OpenTime() const { return m_OpenTime; }
  // The text of status-bar pane 1.
  const std::string& StatusText() const { return m_Status; }

  static constexpr int kAutoSaveSeconds = 600;
  static constexpr int kTxLimit = 1999;

 private:
  bool OpenStreams(bool writeKmlHeader);
  bool EndTest(std::int64_t now);
  bool WindowTest(std::int64_t now);
  void EnsureBanner(std::int64_t when);
  struct HexSink;
  // Lines go into the log's buffer, which is written to the file when it
  // may not hold the next line, on Flush and on Close.
  void Put(const char* text) { Put(text, std::strlen(text)); }
  void Put(const char* text, std::size_t length);
  bool PutBytes(const void* data, std::size_t size);
  // Room for size more bytes at the buffer's end (writing it out first when
  // needed); false when the log has failed.
  bool Reserve(std::size_t size);
  // Writes the buffer to the file; on a failure the log is closed (Fail).
  bool WriteOut();
  // The "VuzAdi PC Time" line in front of every logged MID 41.
  void PutPcTime(std::int64_t when);
  // One message's line (with "Aux: " in front for text from the auxiliary
  // port), formatted straight into the buffer.
  void PutMessageLine(const CData& message);
  // One hex-dump record, through the recorder into the log's own file.
  void WriteHex(const void* data, int length, int type, int id);
  // Lines reach the file at least once a second: checked once for each
  // public write with the clock it read, not for every line.
  void FlushIfDue(std::int64_t nowMs);
  void FlushAt(std::int64_t nowMs);
  void Fail(int error);
  // Cuts the file back to its last whole line and appends closeLine; returns
  // the length kept before closeLine (-1 when the file is not a regular file
  // or could not be read back).
  void EndWith(const char* line);
  std::int64_t CutToLastLine(int fd, const char* closeLine);
  // "\nLog file incomplete: why\n", or the close line when failures are
  // not marked.
  std::string EndLine(std::int64_t when, const char* why) const;
  void AutoSave(std::int64_t now);
  void SetStatus(std::string text);
  bool HexDump() const { return m_Settings.logGpx == "1"; }

  // The send path's worker threads write transmit lines too: every public
  // operation holds this lock (re-entrant: a write may close the log).
  mutable std::recursive_mutex m_Lock;
  IClock& m_Clock;
  CIniFile* m_Ini = nullptr;
  IDocumentSink* m_Document = nullptr;
  IPrompt* m_Prompt = nullptr;
  std::function<void()> m_PollOnWindowStart;

  zelvo::CLogSettings m_Settings;
  bool m_Open = false;
  bool m_BannerWritten = false;
  // The text log, or the hex-dump recording that the recorder formats: the
  // file, and what is buffered for it.
  int m_Fd = -1;
  std::unique_ptr<char[]> m_Buffer;
  std::size_t m_Used = 0;
  // Offsets in that file: after everything handed to the buffer, and after
  // the last whole line (hex dump: record) among it, where a failed write
  // cuts back to.
  std::int64_t m_Accepted = 0;
  std::int64_t m_LineEnd = 0;
  std::unique_ptr<ZelvoProtocolLib::CProtoLibMgr> m_Recorder;
  std::unique_ptr<HexSink> m_HexSink;
  CKmlFile m_Kml;
  int m_LogStreamFd = -1;

  std::int64_t m_OpenTime = 0;
  std::int64_t m_LastTime = 0;
  bool m_LastTimeFromSource = false;
  std::int64_t m_LastAutoSave = 0;
  std::int64_t m_LastFlushMs = 0;

  bool m_WindowEnabled = false;
  std::int64_t m_WindowStart = 0;
  std::int64_t m_WindowEnd = 0;
  bool m_Waiting = false;

  bool m_MarkFailure = false;
  int m_FailError = 0;
  bool m_Abandoned = false;
  bool m_KeptLines = false;
  // The offset after the banner: lines beyond it are worth keeping.
  std::int64_t m_BannerEnd = 0;

  bool m_LogMainToAux = true;
  bool m_LogAuxToMain = true;
  std::string m_Status;
  // The last "VuzAdi PC Time" line and the second it shows.
  std::int64_t m_PcTimeWhen = 0;
  bool m_PcTimeValid = false;
  std::size_t m_PcTimeLength = 0;
  char m_PcTimeLine[96] = {};
};

// Formats seconds since 1970 in local time with strftime.
std::string FormatLocalTime(std::int64_t seconds, const char* format);
