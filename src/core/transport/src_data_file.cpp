/*
 * Holds the machinery shared by recorded-file sources, plus the text-log playback.
 * CSrcDataFileBase keeps the playback period from the settings, progress from m_Position and
 * m_Size, once-a-second counter ticks and the one-time end announcement. CLineFile reads a file in
 * blocks and hands out one line at a time, without its line end, and flags lines that are too
 * long. CSrcDataLineFile drives that reader from a timer: on each tick Pump reads lines until a
 * message with mid 2 is dispatched. A tick that yields no message ends playback, closes the source
 * and passes a null message to the owner. CSrcDataFile accepts a line as a log record or, failing
 * that, as a checksummed NMEA sentence.
 */
#include "transport/src_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages/frame.h"
#include "monitor/link_report.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

// ---------------------------------------------------------------- common

CSrcDataFileBase::CSrcDataFileBase(CSrcMeas* owner, std::string name)
    : CSrcData(owner, std::move(name)) {
  // Without an owner or ini, ReadTimerDelay returns the current m_Period unchanged.
  m_Period = ReadTimerDelay();
}

int CSrcDataFileBase::ReadTimerDelay() const {
  if (m_Owner == nullptr || m_Owner->Services().ini == nullptr) return m_Period;
  // The settings are reloaded on every call, so a changed delay applies from the next tick.
  zelvo::CRandSettings rand;
  rand.Load(*m_Owner->Services().ini);
  // A period of 0 or less would tick without pause.
  return std::max(rand.timerDelay, 1);
}

void CSrcDataFileBase::ShowProgress() {
  IDocumentSink* doc = m_Owner != nullptr ? m_Owner->Services().document : nullptr;
  if (doc == nullptr) return;
  if (m_Position > m_Size) m_Size = m_Position;  // the file grew while playing
  // For example, 500 of 2000 bytes shows 25%. A size of 0 has already been raised to the position,
  // so such a source shows 100% once anything is read.
  const long long percent = m_Size > 0 ? m_Position * 100 / m_Size : 0;
  char text[96];
  std::snprintf(text, sizeof text, "File progress: %lld%% (%lld/%lld)", percent,
                static_cast<long long>(m_Position), static_cast<long long>(m_Size));
  doc->SetStatusText(text);
}

void CSrcDataFileBase::SetPause(bool pause) {
  m_Paused = pause;
  ShowProgress();
}

int CSrcDataFileBase::PlaybackPercent() const {
  // Here the size is not raised, so the result is capped at 100 for a file that grew; a finished
  // playback always reports 100.
  if (m_Finished) return 100;
  if (m_Size <= 0 || m_Position <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(m_Position * 100 / m_Size, 100));
}

void CSrcDataFileBase::TickCounters() {
  // This uses the system clock, not the clock set by SetClock.
  const std::int64_t now = IClock::System().NowMs();
  // An m_LastTickMs of 0 means the counters have not started. The first call resets them, and
  // later calls tick at most once per second.
  if (m_LastTickMs == 0) {
    m_Counters.Reset(now);
    m_LastTickMs = now;
  } else if (now - m_LastTickMs >= 1000) {
    m_Counters.Tick(now);
    m_LastTickMs = now;
  }
}

void CSrcDataFileBase::AnnounceEnd() {
  // The end is announced only once per playback, because Open clears m_Finished.
  if (m_Finished) return;
  m_Finished = true;
  IDocumentSink* doc = m_Owner != nullptr ? m_Owner->Services().document : nullptr;
  if (doc == nullptr) return;
  const zelvo::LinkTotals& t = m_Counters.Totals();
  // A non-empty reason replaces the message and fault counts in the text.
  const std::string why = zelvo::NoMessageReason(t);
  const std::string& name = m_ShownName.empty() ? m_Name : m_ShownName;
  char text[800];
  if (!why.empty())
    std::snprintf(text, sizeof text, "Playback finished: %s, %s", name.c_str(), why.c_str());
  else
    std::snprintf(text, sizeof text, "Playback finished: %s (%llu messages, %llu framing faults)",
                  name.c_str(), static_cast<unsigned long long>(t.Messages()),
                  static_cast<unsigned long long>(t.Faults()));
  doc->ReportText(text);
  doc->ShowStatusMessage(text);
}

void CSrcDataFileBase::NotifyDataArrived() {
  if (m_Owner != nullptr && m_Owner->Services().document != nullptr)
    m_Owner->Services().document->Notify(kNotifyDataArrived, nullptr);
}

void CSrcDataFileBase::Report(const char* text) {
  if (m_Owner != nullptr && m_Owner->Services().document != nullptr)
    m_Owner->Services().document->ReportText(text);
  char line[256];
  // Only the log line gets a line end.
  std::snprintf(line, sizeof line, "%s\n", text);
  LogLine(line);
}

void CSrcDataFileBase::Prompt(const char* text) {
  if (m_Owner != nullptr && m_Owner->Services().prompt != nullptr)
    m_Owner->Services().prompt->MessageBox(text, "ZelvoDemo", IPrompt::kOk);
}

// ---------------------------------------------------------------- line reader

CLineFile::~CLineFile() {
  Close();
}

bool CLineFile::Open(const std::string& path, std::int64_t& size) {
  // Reopening first closes any descriptor that is still held.
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  m_Fd = fd;
  m_Error = false;
  m_Pos = m_End = 0;
  // Only a regular file reports its size; anything else reports 0.
  size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  return true;
}

void CLineFile::Close() {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  m_Pos = m_End = 0;
}

bool CLineFile::Fill() {
  // After a failed read, the reader stays failed until the next Open.
  if (m_Fd < 0 || m_Error) return false;
  for (;;) {
    const ssize_t n = ::read(m_Fd, m_Block, kBlock);
    if (n > 0) {
      m_Pos = 0;
      m_End = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // A zero read means end of file, and a negative one marks an error.
    if (n < 0) m_Error = true;
    return false;
  }
}

CLineFile::Result CLineFile::Next(std::string_view& line, std::int64_t& consumed) {
  consumed = 0;
  std::size_t length = 0;
  bool tooLong = false;
  bool ended = false;  // a line feed ended the line
  // A line may span blocks, and the block is refilled whenever it is used up. For example, a block
  // ending in "ab" followed by "c\r\nx" gives the line "abc" with consumed 5.
  while (!ended) {
    // A final line without a line feed is still returned, and only a call that consumed nothing
    // reports kEnd. A read error returns kError even after part of a line was taken.
    if (m_Pos == m_End && !Fill()) {
      if (m_Error) return Result::kError;
      if (consumed == 0) return Result::kEnd;
      break;  // a last line without a line end
    }
    const char* start = m_Block + m_Pos;
    const std::size_t avail = m_End - m_Pos;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', avail));
    const std::size_t segment = lf != nullptr ? static_cast<std::size_t>(lf - start) : avail;
    ended = lf != nullptr;
    // After an overflow, copying stops but bytes are still consumed up to the line feed, so the
    // next call starts on the next line.
    if (!tooLong) {
      if (length + segment <= sizeof m_Line) {
        std::memcpy(m_Line + length, start, segment);
        length += segment;
      } else {
        tooLong = true;
      }
    }
    const std::size_t taken = segment + (ended ? 1 : 0);
    m_Pos += taken;
    // consumed includes the line feed, so the position follows the file's bytes.
    consumed += static_cast<std::int64_t>(taken);
  }
  // One trailing carriage return is dropped, and an empty line yields kLine with an empty view.
  if (!tooLong && length > 0 && m_Line[length - 1] == '\r') --length;
  if (tooLong || length > kMaxLine) return Result::kTooLong;
  // The view points into m_Line and is valid only until the next call.
  line = std::string_view(m_Line, length);
  return Result::kLine;
}

// ---------------------------------------------------------------- line files

CSrcDataLineFile::CSrcDataLineFile(CSrcMeas* owner, std::string name)
    : CSrcDataFileBase(owner, std::move(name)) {
  m_Size = 1;  // no division by zero before the file is open
}

CSrcDataLineFile::~CSrcDataLineFile() {
  CSrcDataLineFile::Close();
}

int CSrcDataLineFile::Open(const char* name) {
  CSrcData::Open(name);
  std::int64_t size = 0;
  // A file that cannot be opened is reported in a prompt with its name.
  if (!m_File.Open(m_Name, size)) {
    char text[600];
    std::snprintf(text, sizeof text, "Source file could not be opened: %s", m_Name.c_str());
    Prompt(text);
    return 0;
  }
  m_IsOpen = true;
  m_Size = size;
  m_Position = 0;
  m_LineNumber = 0;
  m_Finished = false;
  m_LastTickMs = 0;
  TickCounters();
  return 1;
}

void CSrcDataLineFile::Start(bool /*isAux*/) {
  if (!m_IsOpen) return;
  // The first epoch is dispatched at once rather than after the first period.
  CData* first = Pump();
  if (!m_IsOpen) return;  // closed while the first epoch was dispatched
  if (first == nullptr) {
    // An empty or unreadable file gets a prompt and is closed without starting a timer.
    Prompt("Error: Could not read from file.");
    Close();
    return;
  }
  OnTimer(kTimerPlayback);  // may end the data and destroy this source: return at once
}

int CSrcDataLineFile::Close() {
  if (m_IsOpen) {
    if (m_Timer > 0) StopTimer(m_Timer);
    m_Timer = 0;
    m_File.Close();
    m_IsOpen = false;
  }
  return 1;
}

void CSrcDataLineFile::OnTimer(int /*code*/) {
  if (m_Paused || !m_IsOpen) return;
  // The timer is stopped on every tick and restarted only while data continues, so the final tick
  // leaves no timer behind.
  if (m_Timer > 0) StopTimer(m_Timer);
  m_Timer = 0;
  TickCounters();
  CData* message = Pump();
  if (!m_IsOpen) return;  // closed while dispatching
  if (message == nullptr) {
    // End of data. The owner closes the measured source, which may destroy
    // this source: nothing of it is touched afterwards.
    AnnounceEnd();
    Close();
    if (CSrcMeas* owner = m_Owner) owner->OnMessage(nullptr, nullptr, 0);
    return;
  }
  // The period is reread on each tick.
  m_Period = ReadTimerDelay();
  m_Timer = StartTimer(kTimerPlayback, m_Period);
}

void CSrcDataLineFile::Dispatch() {
  if (m_Owner == nullptr) return;
  // m_LineFrame is null unless TakeLine set it for this line.
  m_Owner->OnMessage(&m_Data, m_LineFrame, m_LineFrameLength);
  if (m_Data.mid == 4 || m_Data.mid == 41) {
    // The NMEA sentences of the message go to the auxiliary port.
    char sentences[4096];
    const int n = m_Data.MakeNmea(sentences, sizeof sentences);
    if (n > 0) m_Owner->RelayTextMainToAux(sentences, n);
  }
}

CData* CSrcDataLineFile::Pump() {
  CData* last = nullptr;
  // Reading stops at a dispatched mid 2, at the end of data or on a read error. Null is returned
  // only when nothing was dispatched, and OnTimer takes that as the end.
  while (m_IsOpen) {
    std::string_view line;
    std::int64_t consumed = 0;
    const CLineFile::Result result = m_File.Next(line, consumed);
    if (result == CLineFile::Result::kEnd) break;
    if (result == CLineFile::Result::kError) {
      Report("Error: Could not read from file.");
      break;
    }
    ++m_LineNumber;
    // Every line, skipped or not, advances the position and the byte count.
    m_Position += consumed;
    m_Counters.AddBytes(static_cast<long>(consumed));
    ShowProgress();
    NotifyDataArrived();
    if (result == CLineFile::Result::kTooLong) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "Error: line %lld of the source file is longer than %zu characters and was "
                    "skipped.",
                    static_cast<long long>(m_LineNumber), CLineFile::kMaxLine);
      Report(text);
      m_Counters.AddLengthFault();
      continue;
    }
    // The frame is cleared so that a line which sets none does not carry the previous one.
    m_LineFrame = nullptr;
    m_LineFrameLength = 0;
    // Lines that TakeLine rejects are skipped without a report.
    if (!TakeLine(line)) continue;
    // A mid of 255 is counted as a sentence, and any other mid as a one-byte frame holding the mid
    // only.
    if (m_Data.mid == 255) {
      m_Counters.AddNmea();
    } else {
      const std::uint8_t mid = static_cast<std::uint8_t>(m_Data.mid);
      m_Counters.AddFrame(&mid, 1);
    }
    Dispatch();
    last = &m_Data;
    if (m_Data.mid == 2) break;  // one navigation epoch per tick
  }
  return last;
}

CSrcDataFile::CSrcDataFile(CSrcMeas* owner, std::string name)
    : CSrcDataLineFile(owner, std::move(name)) {}

namespace {

// A logged NMEA sentence: "$", the body, "*" and the two hexadecimal digits
// of its checksum (trailing blanks aside), and the checksum right.
bool IsLoggedSentence(std::string_view& line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  // After trimming, the line must be 4 to 250 characters. The digits "4F" give sum 4*16+15 = 79,
  // which must equal the checksum of the characters between '$' and '*'.
  if (line.size() < 4 || line.size() > 250 || line[0] != '$') return false;
  const std::size_t star = line.size() - 3;
  if (line[star] != '*') return false;
  unsigned sum = 0;
  for (std::size_t i = star + 1; i < line.size(); ++i) {
    const char c = line[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return false;
    sum = sum * 16 + static_cast<unsigned>(digit);
  }
  // Every character of the body must be printable.
  for (std::size_t i = 1; i < star; ++i)
    if (line[i] < 0x20 || line[i] > 0x7E) return false;
  return zelvo::NmeaChecksum(line.data() + 1, star - 1) == sum;
}

}  // namespace

bool CSrcDataFile::TakeLine(std::string_view line) {
  // A result of 0 from ParseLogLine takes the line as a log record.
  if (m_Data.ParseLogLine(line.data(), static_cast<int>(line.size())) == 0) return true;
  // The text log of a receiver speaking NMEA holds its sentences as they
  // came: they play back as sentences.
  if (!IsLoggedSentence(line)) return false;
  // At most 250 characters plus CR LF makes 252 bytes, which fits the buffer.
  char sentence[256];
  std::memcpy(sentence, line.data(), line.size());
  std::memcpy(sentence + line.size(), "\r\n", 2);
  m_Data.DecodeText(sentence, static_cast<int>(line.size()) + 2);
  // These side effects run before Pump dispatches the message to the owner.
  RunNmeaSideEffects();
  return true;
}
