#include "output/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "messages/cdata.h"
#include "output/output_path.h"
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
// The log's buffer: many lines a write, and room for the longest message
// line (a block of up to CData::kFormatTextCapacity bytes, "Aux: " and the
// line end).
constexpr std::size_t kBufferSize = std::size_t{256} << 10;
constexpr std::size_t kMessageLineRoom = CData::kFormatTextCapacity + 8;
static_assert(kBufferSize >= 2 * kMessageLineRoom);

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
      m_Buffer(new char[kBufferSize]),
      m_Recorder(std::make_unique<ZelvoProtocolLib::CProtoLibMgr>()),
      m_HexSink(std::make_unique<HexSink>(*this)) {}

CLogFile::~CLogFile() {
  Close();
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
  m_Used = 0;
  // A folder or a socket is refused; a link's file is written, a device or
  // a FIFO is written as it is (write-only: a FIFO waits for its reader).
  // A stream given by the caller is written through a copy of it.
  const bool stream = m_LogStreamFd >= 0;
  const zelvo::OutputTarget target =
      stream ? zelvo::OutputTarget{} : zelvo::ResolveOutput(m_Settings.file);
  if (!stream && target.Refused()) {
    errno = EINVAL;
    return false;
  }
  const bool inPlace = stream || target.kind == zelvo::OutputKind::kInPlace;
  const auto openInPlace = [&] {
    return stream ? ::fcntl(m_LogStreamFd, F_DUPFD_CLOEXEC, 3) : zelvo::OpenOutput(target);
  };
  if (HexDump()) {
    // Readable too: a failed write reads it back to cut it to whole records.
    m_Fd = inPlace ? openInPlace()
                   : ::open(m_Settings.file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_Fd < 0) return false;
    m_Accepted = 0;
    m_LineEnd = 0;
    // The recorder's banner; a file that cannot take it is closed again.
    if (!m_Recorder->Open(*m_HexSink, ZelvoProtocolLib::kModeHexDump) || m_Fd < 0) {
      if (m_Fd >= 0) ::close(m_Fd);
      m_Fd = -1;
      m_Used = 0;
      return false;
    }
    m_LineEnd = m_Accepted;
  } else {
    // The file must exist: the settings dialog creates or truncates it.
    m_Fd = inPlace ? openInPlace() : ::open(m_Settings.file.c_str(), O_RDWR | O_CLOEXEC);
    if (m_Fd < 0) return false;
    const off_t end = inPlace ? 0 : ::lseek(m_Fd, 0, SEEK_END);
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
  m_FailError = 0;
  m_Abandoned = false;
  m_KeptLines = false;
  m_BannerEnd = 0;
  m_Settings = settings;
  m_LastTimeFromSource = false;
  m_Waiting = false;
  m_PcTimeValid = false;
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
  EndWith(line);
}

// The last line, then the file and the track closed.
void CLogFile::EndWith(const char* line) {
  if (HexDump()) {
    WriteHex(line, static_cast<int>(std::strlen(line)), 255, kTextId);
    m_Recorder->Close();
  } else {
    Put(line);
  }
  if (m_Fd >= 0) {
    if (!WriteOut()) return;  // the log has failed and is closed
    const int fd = m_Fd;
    m_Fd = -1;
    if (::close(fd) != 0 && m_Open) {
      Fail(errno);
      return;
    }
  }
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
  const std::int64_t closedAtMs = m_Clock.NowMs();
  m_FailError = error != 0 ? error : EIO;
  const char* why = (error == 0 || error == ENOSPC) ? "Disk full, unable to write to log file"
                                                    : std::strerror(error);
  const std::string line = EndLine(closedAtMs / 1000, why);
  std::string closeLine = line;
  if (HexDump()) {
    // The recorder writes nothing more; the close line is a text record.
    m_Recorder->Close();
    char prefix[64];
    ZelvoProtocolLib::FormatHexLinePrefix(prefix, sizeof prefix,
                                          ZelvoProtocolLib::ProtoTimeAt(closedAtMs),
                                          ZelvoProtocolLib::kLineText);
    closeLine = prefix + closeLine + "\r\n";
  }
  // What is still buffered is dropped: the file is cut back to its last
  // whole line anyway.
  m_Used = 0;
  if (m_Fd >= 0) {
    const int fd = m_Fd;
    m_Fd = -1;
    const std::int64_t kept = m_LogStreamFd >= 0 ? -1 : CutToLastLine(fd, closeLine.c_str());
    m_KeptLines = kept < 0 || kept > m_BannerEnd;
    ::close(fd);
  }
  m_Kml.Close(true);
  m_Open = false;
  if (m_Document != nullptr) m_Document->RefreshTitle();
  SetStatus(line);
  if (m_Prompt != nullptr) m_Prompt->MessageBox(why, "ZelvoDemo", IPrompt::kIconWarning);
}

std::string CLogFile::EndLine(std::int64_t when, const char* why) const {
  char line[256];
  if (m_MarkFailure)
    std::snprintf(line, sizeof line, "\nLog file incomplete: %s\n", why);
  else
    std::snprintf(line, sizeof line, "\nLog file closed %s\n", FormatLocalTime(when, "%c").c_str());
  return line;
}

void CLogFile::Abandon(const char* why) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open) return;
  m_Abandoned = true;
  m_KeptLines = m_BannerWritten && m_LineEnd > m_BannerEnd;
  char line[256];
  std::snprintf(line, sizeof line, "\nLog file incomplete: %s\n", why);
  EndWith(line);
}

std::int64_t CLogFile::CutToLastLine(int fd, const char* closeLine) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // What reached the file may stop short of the last whole line handed over
  // (the stream's buffer was lost) or go past it: search back from the
  // nearer of the two for the end of a line.
  off_t cut = std::min<off_t>(st.st_size, static_cast<off_t>(m_LineEnd));
  // The failure's text is worth more than the last lines: cut back far
  // enough that it fits where the file already reached (a full disk or a
  // size limit has room there).
  if (m_MarkFailure) cut = std::max<off_t>(0, cut - static_cast<off_t>(std::strlen(closeLine)));
  char buf[4096];
  while (cut > 0) {
    const off_t from =
        cut > static_cast<off_t>(sizeof buf) ? cut - static_cast<off_t>(sizeof buf) : 0;
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(cut - from), from);
    if (n != cut - from) return -1;  // cannot read it back: leave the file as it is
    ssize_t i = n;
    while (i > 0 && buf[i - 1] != '\n') --i;
    if (i > 0) {
      cut = from + i;
      break;
    }
    cut = from;
  }
  if (::ftruncate(fd, cut) != 0) return -1;
  const std::size_t length = std::strlen(closeLine);
  // No room for the close line after all: the file ends with its last line.
  if (::pwrite(fd, closeLine, length, cut) != static_cast<ssize_t>(length) &&
      ::ftruncate(fd, cut) != 0)
    return cut;
  return cut;
}

void CLogFile::EnsureBanner(std::int64_t when) {
  if (m_BannerWritten) return;
  m_BannerWritten = true;
  char banner[256];
  std::snprintf(banner, sizeof banner,
                "ZelvoDemo Version %s log file opened %s\nZelvoDemo Build Date: %s\n\n", kVersion,
                FormatLocalTime(when, "%c").c_str(), kBuildDate);
  if (HexDump()) {
    WriteHex(banner, static_cast<int>(std::strlen(banner)), 255, kTextId);
    m_BannerEnd = m_LineEnd;
  } else {
    // Where the banner ends even when writing it fails.
    m_BannerEnd = m_Accepted + static_cast<std::int64_t>(std::strlen(banner));
    Put(banner);
  }
}

void CLogFile::Put(const char* text, std::size_t length) {
  if (!PutBytes(text, length)) return;
  if (length > 0 && text[length - 1] == '\n') m_LineEnd = m_Accepted;
}

bool CLogFile::Reserve(std::size_t size) {
  if (m_Fd < 0) return false;
  return kBufferSize - m_Used >= size || WriteOut();
}

bool CLogFile::PutBytes(const void* data, std::size_t size) {
  if (!Reserve(size)) return false;
  if (size > kBufferSize) {  // longer than the buffer: straight through
    if (!zelvo::WriteAll(m_Fd, static_cast<const char*>(data), size)) {
      Fail(errno);
      return false;
    }
  } else if (size > 0) {
    std::memcpy(m_Buffer.get() + m_Used, data, size);
    m_Used += size;
  }
  m_Accepted += static_cast<std::int64_t>(size);
  return true;
}

bool CLogFile::WriteOut() {
  if (m_Fd < 0) return false;
  const std::size_t used = m_Used;
  m_Used = 0;
  if (zelvo::WriteAll(m_Fd, m_Buffer.get(), used)) return true;
  Fail(errno);
  return false;
}

void CLogFile::PutPcTime(std::int64_t when) {
  // One MID 41 a second: the line is made again when the second changes.
  if (!m_PcTimeValid || when != m_PcTimeWhen) {
    const std::string t = FormatLocalTime(when, "%m/%d/%Y %H:%M:%S");
    const int n = std::snprintf(m_PcTimeLine, sizeof m_PcTimeLine, "VuzAdi PC Time=%d %s\n",
                                static_cast<int>(when), t.c_str());
    m_PcTimeLength = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof m_PcTimeLine - 1);
    m_PcTimeWhen = when;
    m_PcTimeValid = true;
  }
  Put(m_PcTimeLine, m_PcTimeLength);
}

void CLogFile::PutMessageLine(const CData& message) {
  if (!Reserve(kMessageLineRoom)) return;
  char* line = m_Buffer.get() + m_Used;
  std::size_t prefix = 0;
  if (message.mid == 255 && message.TextSource() == -2) {
    std::memcpy(line, "Aux: ", 5);
    prefix = 5;
  }
  std::size_t length = 0;
  // Without a line end, at most kFormatTextCapacity - 2 characters: the line
  // end follows.
  if (!message.FormatText(line + prefix, CData::kFormatTextCapacity - 1, length)) return;
  line[prefix + length] = '\n';
  m_Used += prefix + length + 1;
  m_Accepted += static_cast<std::int64_t>(prefix + length + 1);
  m_LineEnd = m_Accepted;
}

void CLogFile::WriteHex(const void* data, int length, int type, int id) {
  if (m_Recorder->Write(static_cast<const std::uint8_t*>(data), length, type, id) && m_Fd >= 0)
    m_LineEnd = m_Accepted;
}

void CLogFile::FlushIfDue(std::int64_t nowMs) {
  // Lines reach the disk at least once a second, so that a crash or a power
  // loss costs at most a second of log.
  if (nowMs - m_LastFlushMs >= 1000) FlushAt(nowMs);
}

void CLogFile::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  FlushAt(m_Clock.NowMs());
}

void CLogFile::FlushAt(std::int64_t nowMs) {
  m_LastFlushMs = nowMs;
  m_Kml.Flush();
  if (m_Fd >= 0) WriteOut();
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
  // The one clock read of this message: its time and the flush test.
  const std::int64_t nowMs = m_Clock.NowMs();
  const std::int64_t now = nowMs / 1000;
  const bool sourceTime = message.pcTimeValid;
  const std::int64_t when = sourceTime ? message.pcTime : now;
  if (EndTest(now)) return;
  if (WindowTest(now)) {
    if (HexDump()) {
      EnsureBanner(when);
      if (frame != nullptr && frameLength > 0) {
        WriteHex(frame, frameLength, 0, kReceivedId);
      } else {
        // A message read back from a text log has no frame: the messages the log keeps
        // as binary copies are framed again from their records.
        std::uint8_t rebuilt[256];
        const int n = message.EncodeFrame(rebuilt, static_cast<int>(sizeof rebuilt));
        if (n > 0) WriteHex(rebuilt, n, 0, kReceivedId);
      }
    } else if (m_Settings.msgs.size() > message.mid && m_Settings.msgs[message.mid] == '1') {
      EnsureBanner(when);
      if (message.mid == 41) PutPcTime(when);
      if (m_Open) PutMessageLine(message);
      if (m_Open && !sourceTime && now - m_LastAutoSave >= kAutoSaveSeconds) AutoSave(now);
    }
    if (sourceTime) {
      m_LastTime = message.pcTime;
      m_LastTimeFromSource = true;
    } else {
      m_LastTimeFromSource = false;
    }
  }
  if (m_Open) FlushIfDue(nowMs);
}

void CLogFile::AutoSave(std::int64_t now) {
  m_LastAutoSave = now;
  const std::string stamp = FormatLocalTime(now, "%H:%M:%S %m/%d/%Y");
  char line[96];
  std::snprintf(line, sizeof line, "Start Auto-saving: %s\n", stamp.c_str());
  Put(line);
  if (!m_Open || !WriteOut()) return;
  ::close(m_Fd);
  m_Fd = -1;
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
  if (!WindowTest(now)) {
    if (m_Open) FlushIfDue(nowMs);
    return;
  }
  EnsureBanner(now);
  if (HexDump()) {
    WriteHex(bytes, length, aux ? 3 : 1, kTextId);
    if (m_Open) FlushIfDue(nowMs);
    return;
  }
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Tx PC Time=%d.%03d\n", static_cast<int>(now),
                static_cast<int>(nowMs % 1000));
  Put(stamp);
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
  // Measured as a text: a NUL among a sentence's bytes ends the line there.
  Put(line);
  if (m_Open) FlushIfDue(nowMs);
}

bool CLogFile::WriteLine(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open || text == nullptr) return true;
  const std::int64_t nowMs = m_Clock.NowMs();
  const std::int64_t now = nowMs / 1000;
  if (EndTest(now)) return true;
  if (WindowTest(now)) {
    EnsureBanner(now);
    if (HexDump())
      WriteHex(text, static_cast<int>(std::strlen(text)), 255, kTextId);
    else
      Put(text);
  }
  if (m_Open) FlushIfDue(nowMs);
  return true;
}

void CLogFile::WriteRawData(const std::uint8_t*, int) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Open) return;
  const std::int64_t nowMs = m_Clock.NowMs();
  const std::int64_t now = nowMs / 1000;
  if (EndTest(now)) return;
  WindowTest(now);
  if (m_Open) FlushIfDue(nowMs);
}

void CLogFile::WriteUserText(const char* text, std::int64_t dialogOpenedAt) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::string line = "User Text: " + FormatLocalTime(dialogOpenedAt, " %H:%M:%S %m/%d/%Y  ") +
                     (text != nullptr ? text : "") + "\n";
  WriteLine(line.c_str());
}
