#include "output/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "messages/cdata.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "protolib/proto_lib_mgr.h"
#include "settings/inifile.h"

std::string FormatLocalTime(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[128];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

namespace {
constexpr char kVersion[] = "3.88";
constexpr char kBuildDate[] = "Jan 8, 2009";
constexpr int kReceivedId = 5;
constexpr int kTextId = 4;

std::string TwelveHour(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s %02d/%02d/%02d", hour, tm.tm_min, tm.tm_sec,
                tm.tm_hour < 12 ? "AM" : "PM", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  return buf;
}
}  // namespace

// The recorder formats the hex-dump records; they go into the log's own
// file, flushed and cut back on a failed write like the text log.
struct CLogFile::HexSink final : ZelvoProtocolLib::IProtoSink {
  explicit HexSink(CLogFile& owner) : log(owner) {}
  bool Put(const void* data, std::size_t size) override { return log.PutBytes(data, size); }
  CLogFile& log;
};

CLogFile::CLogFile(IClock* clock)
    : m_Clock(clock != nullptr ? *clock : IClock::System()),
      m_Recorder(std::make_unique<ZelvoProtocolLib::CProtoLibMgr>()),
      m_HexSink(std::make_unique<HexSink>(*this)),
      m_LineBuffer(new char[CData::kFormatTextCapacity]) {}

CLogFile::~CLogFile() {
  Close();
  delete[] m_LineBuffer;
}

CLogFile& CLogFile::Instance() {
  static CLogFile log;
  return log;
}

void CLogFile::SetServices(CIniFile* ini, IDocumentSink* document, IPrompt* prompt,
                           std::function<void()> pollOnWindowStart) {
  m_Ini = ini;
  m_Document = document;
  m_Prompt = prompt;
  m_PollOnWindowStart = std::move(pollOnWindowStart);
}

void CLogFile::SetStatus(std::string text) {
  m_Status = std::move(text);
  if (m_Document != nullptr) m_Document->SetStatusText(m_Status.c_str());
}

bool CLogFile::Open() {
  zelvo::CLogSettings settings;
  if (m_Ini != nullptr) settings.Load(*m_Ini);
  return Open(settings);
}

bool CLogFile::OpenStreams(bool writeKmlHeader) {
  if (HexDump()) {
    // Readable too: a failed write reads it back to cut it to whole records.
    m_Text = std::fopen(m_Settings.file.c_str(), "w+b");
    if (m_Text == nullptr) return false;
    m_Accepted = 0;
    m_LineEnd = 0;
    // The recorder's banner; a file that cannot take it is closed again.
    if (!m_Recorder->Open(*m_HexSink, ZelvoProtocolLib::kModeHexDump) || m_Text == nullptr) {
      if (m_Text != nullptr) std::fclose(m_Text);
      m_Text = nullptr;
      return false;
    }
    m_LineEnd = m_Accepted;
  } else {
    // The file must exist: the settings dialog creates or truncates it.
    m_Text = std::fopen(m_Settings.file.c_str(), "r+");
    if (m_Text == nullptr) return false;
    std::fseek(m_Text, 0, SEEK_END);
    const long end = std::ftell(m_Text);
    m_Accepted = end > 0 ? end : 0;
    m_LineEnd = m_Accepted;
  }
  if (m_Settings.kmlOption) m_Kml.Open(m_Settings.kmlPath, writeKmlHeader);
  return true;
}

bool CLogFile::Open(const zelvo::CLogSettings& settings) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  Close();
  m_BannerWritten = false;
  m_Settings = settings;
  m_LastTimeFromSource = false;
  m_Waiting = false;
  if (OpenStreams(true)) {
    m_Open = true;
    m_OpenTime = m_Clock.NowSeconds();
    m_LastAutoSave = m_OpenTime;
    m_LastFlushMs = m_Clock.NowMs();
  }
  if (m_Document != nullptr) m_Document->RefreshTitle();
  if (m_Open) {
    SetStatus(m_WindowEnabled
                  ? "Logging from " + TwelveHour(m_WindowStart) + " to " + TwelveHour(m_WindowEnd)
                  : std::string("Logging until manual stop"));
  }
  return m_Open;
}

void CLogFile::SetWindow(bool enabled, std::int64_t start, std::int64_t end) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_WindowEnabled = enabled;
  m_WindowStart = start;
  m_WindowEnd = end;
  m_Waiting = false;
}

void CLogFile::Close() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open) return;
  const std::int64_t when = m_LastTimeFromSource ? m_LastTime : m_Clock.NowSeconds();
  char line[160];
  std::snprintf(line, sizeof line, "\nLog file closed %s\n", FormatLocalTime(when, "%c").c_str());
  EnsureBanner(when);
  if (HexDump()) {
    WriteHex(line, static_cast<int>(std::strlen(line)), 255, kTextId);
    m_Recorder->Close();
  } else {
    Put(line);
  }
  if (m_Text != nullptr && std::fclose(m_Text) != 0 && m_Open) {
    m_Text = nullptr;
    Fail(errno);
    return;
  }
  m_Text = nullptr;
  // The track is finished with the log in both formats, so that it is
  // always a complete document.
  m_Kml.Close(true);
  m_Open = false;
  if (m_Document != nullptr) m_Document->RefreshTitle();
  SetStatus(line);
}

void CLogFile::Fail(int error) {
  // A failed write closes the log at once. The file is cut back to its last
  // whole line, and the close line follows where it still fits, so that the
  // file never ends in a torn line.
  char line[160];
  std::snprintf(line, sizeof line, "\nLog file closed %s\n",
                FormatLocalTime(m_Clock.NowSeconds(), "%c").c_str());
  std::string closeLine = line;
  if (HexDump()) {
    // The recorder writes nothing more; the close line is a text record.
    m_Recorder->Close();
    char prefix[64];
    ZelvoProtocolLib::FormatHexLinePrefix(prefix, sizeof prefix, ZelvoProtocolLib::ProtoClockNow(),
                                          ZelvoProtocolLib::kLineText);
    closeLine = prefix + closeLine + "\r\n";
  }
  if (m_Text != nullptr) {
    const int fd = ::dup(::fileno(m_Text));
    std::fclose(m_Text);  // may still push part of its buffer
    m_Text = nullptr;
    if (fd >= 0) {
      CutToLastLine(fd, closeLine.c_str());
      ::close(fd);
    }
  }
  m_Kml.Close(true);
  m_Open = false;
  if (m_Document != nullptr) m_Document->RefreshTitle();
  SetStatus(line);
  if (m_Prompt != nullptr) {
    const char* text = (error == 0 || error == ENOSPC) ? "Disk full, unable to write to log file"
                                                       : std::strerror(error);
    m_Prompt->MessageBox(text, "ZelvoDemo", IPrompt::kIconWarning);
  }
}

void CLogFile::CutToLastLine(int fd, const char* closeLine) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  // What reached the file may stop short of the last whole line handed over
  // (the stream's buffer was lost) or go past it: search back from the
  // nearer of the two for the end of a line.
  off_t cut = std::min<off_t>(st.st_size, static_cast<off_t>(m_LineEnd));
  char buf[4096];
  while (cut > 0) {
    const off_t from =
        cut > static_cast<off_t>(sizeof buf) ? cut - static_cast<off_t>(sizeof buf) : 0;
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(cut - from), from);
    if (n != cut - from) return;  // cannot read it back: leave the file as it is
    ssize_t i = n;
    while (i > 0 && buf[i - 1] != '\n') --i;
    if (i > 0) {
      cut = from + i;
      break;
    }
    cut = from;
  }
  if (::ftruncate(fd, cut) != 0) return;
  const std::size_t length = std::strlen(closeLine);
  // No room for the close line after all: the file ends with its last line.
  if (::pwrite(fd, closeLine, length, cut) != static_cast<ssize_t>(length) &&
      ::ftruncate(fd, cut) != 0)
    return;
}

void CLogFile::EnsureBanner(std::int64_t when) {
  if (m_BannerWritten) return;
  m_BannerWritten = true;
  char banner[256];
  std::snprintf(banner, sizeof banner,
                "ZelvoDemo Version %s log file opened %s\nZelvoDemo Build Date: %s\n\n", kVersion,
                FormatLocalTime(when, "%c").c_str(), kBuildDate);
  if (HexDump())
    WriteHex(banner, static_cast<int>(std::strlen(banner)), 255, kTextId);
  else
    Put(banner);
}

void CLogFile::Put(const char* text) {
  const std::size_t length = std::strlen(text);
  if (!PutBytes(text, length)) return;
  if (length > 0 && text[length - 1] == '\n') m_LineEnd = m_Accepted;
  FlushIfDue();
}

bool CLogFile::PutBytes(const void* data, std::size_t size) {
  if (m_Text == nullptr) return false;
  errno = 0;
  if (size > 0 && std::fwrite(data, 1, size, m_Text) != size) {
    Fail(errno);
    return false;
  }
  m_Accepted += static_cast<std::int64_t>(size);
  return true;
}

void CLogFile::WriteHex(const void* data, int length, int type, int id) {
  if (m_Recorder->Write(static_cast<const std::uint8_t*>(data), length, type, id) &&
      m_Text != nullptr) {
    m_LineEnd = m_Accepted;
    FlushIfDue();
  }
}

void CLogFile::FlushIfDue() {
  // Lines reach the disk at least once a second, so that a crash or a power
  // loss costs at most a second of log.
  if (m_Clock.NowMs() - m_LastFlushMs >= 1000) Flush();
}

void CLogFile::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_LastFlushMs = m_Clock.NowMs();
  m_Kml.Flush();
  if (m_Text == nullptr) return;
  errno = 0;
  if (std::fflush(m_Text) != 0) Fail(errno);
}

bool CLogFile::EndTest(std::int64_t now) {
  if (m_WindowEnabled && now >= m_WindowEnd) {
    Close();
    return true;
  }
  return false;
}

bool CLogFile::WindowTest(std::int64_t now) {
  if (!m_WindowEnabled) return true;
  if (now < m_WindowStart) {
    m_Waiting = true;
    return false;
  }
  if (!m_Waiting) return true;
  m_Waiting = false;
  EnsureBanner(now);
  char line[160];
  std::snprintf(line, sizeof line, "Log file begin collecting data %s\n\n",
                FormatLocalTime(now, "%c").c_str());
  if (HexDump())
    WriteHex(line, static_cast<int>(std::strlen(line)), 255, kTextId);
  else
    Put(line);
  const bool nmea = m_Document != nullptr && m_Document->NmeaMode();
  if (!nmea && m_PollOnWindowStart) m_PollOnWindowStart();
  return false;  // the message that opened the window is not logged
}

void CLogFile::WriteMessage(const CData& message, const std::uint8_t* frame, int frameLength) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_Settings.kmlOption && m_Open) {
    if (message.mid == 41)
      m_Kml.AddPoint(message.geodNav);
    else if (message.mid == 255)
      m_Kml.AddPointFromText(message.text);
  }
  if (!m_Open) return;
  const std::int64_t now = m_Clock.NowSeconds();
  const bool sourceTime = message.pcTimeValid;
  const std::int64_t when = sourceTime ? message.pcTime : now;
  if (EndTest(now)) return;
  if (!WindowTest(now)) return;

  if (HexDump()) {
    EnsureBanner(when);
    if (frame != nullptr && frameLength > 0) WriteHex(frame, frameLength, 0, kReceivedId);
  } else if (m_Settings.msgs.size() > message.mid && m_Settings.msgs[message.mid] == '1') {
    EnsureBanner(when);
    if (message.mid == 41) {
      const std::string t = FormatLocalTime(when, "%m/%d/%Y %H:%M:%S");
      char line[96];
      std::snprintf(line, sizeof line, "VuzAdi PC Time=%d %s\n", static_cast<int>(when), t.c_str());
      Put(line);
    }
    if (m_Open && message.FormatText(m_LineBuffer, CData::kFormatTextCapacity - 1)) {
      if (message.mid == 255 && message.TextSource() == -2) Put("Aux: ");
      const std::size_t n = std::strlen(m_LineBuffer);
      m_LineBuffer[n] = '\n';
      m_LineBuffer[n + 1] = '\0';
      Put(m_LineBuffer);
    }
    if (m_Open && !sourceTime && now - m_LastAutoSave >= kAutoSaveSeconds) AutoSave(now);
  }
  if (sourceTime) {
    m_LastTime = message.pcTime;
    m_LastTimeFromSource = true;
  } else {
    m_LastTimeFromSource = false;
  }
}

void CLogFile::AutoSave(std::int64_t now) {
  m_LastAutoSave = now;
  const std::string stamp = FormatLocalTime(now, "%H:%M:%S %m/%d/%Y");
  char line[96];
  std::snprintf(line, sizeof line, "Start Auto-saving: %s\n", stamp.c_str());
  Put(line);
  if (!m_Open) return;
  std::fclose(m_Text);
  m_Text = nullptr;
  if (m_Settings.kmlOption) m_Kml.Close(false);
  if (!OpenStreams(false)) {
    m_Open = false;  // the reopen failed: the log stays closed
    m_Kml.Close(true);
    if (m_Document != nullptr) m_Document->RefreshTitle();
    return;
  }
  Put("End Auto-saving\n");
}

void CLogFile::WriteTx(const std::uint8_t* bytes, int length, bool aux) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open || bytes == nullptr || length <= 0) return;
  const std::int64_t nowMs = m_Clock.NowMs();
  const std::int64_t now = nowMs / 1000;
  if (EndTest(now)) return;
  if (!WindowTest(now)) return;
  EnsureBanner(now);
  if (HexDump()) {
    WriteHex(bytes, length, aux ? 3 : 1, kTextId);
    return;
  }
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Tx PC Time=%d.%03d\n", static_cast<int>(now),
                static_cast<int>(nowMs % 1000));
  WriteLine(stamp);
  // "Tx: " or "Aux: ", then the characters of a sentence or "0x" and the hex
  // bytes of a frame, at most the first 1999 bytes.
  static char line[8 + 2 * kTxLimit + 2];
  const int n = length < kTxLimit ? length : kTxLimit;
  int pos = std::snprintf(line, sizeof line, "%s", aux ? "Aux: " : "Tx: ");
  if (bytes[0] == '$') {
    std::memcpy(line + pos, bytes, static_cast<std::size_t>(n));
    pos += n;
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    line[pos++] = '0';
    line[pos++] = 'x';
    for (int i = 0; i < n; ++i) {
      line[pos++] = kHex[bytes[i] >> 4];
      line[pos++] = kHex[bytes[i] & 0x0F];
    }
  }
  line[pos++] = '\n';
  line[pos] = '\0';
  WriteLine(line);
}

bool CLogFile::WriteLine(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open || text == nullptr) return true;
  const std::int64_t now = m_Clock.NowSeconds();
  if (EndTest(now)) return true;
  if (!WindowTest(now)) return true;
  EnsureBanner(now);
  if (HexDump())
    WriteHex(text, static_cast<int>(std::strlen(text)), 255, kTextId);
  else
    Put(text);
  return true;
}

void CLogFile::WriteRawData(const std::uint8_t*, int) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open) return;
  const std::int64_t now = m_Clock.NowSeconds();
  if (EndTest(now)) return;
  WindowTest(now);
}

void CLogFile::WriteUserText(const char* text, std::int64_t dialogOpenedAt) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::string line = "User Text: " + FormatLocalTime(dialogOpenedAt, " %H:%M:%S %m/%d/%Y  ") +
                     (text != nullptr ? text : "") + "\n";
  WriteLine(line.c_str());
}
