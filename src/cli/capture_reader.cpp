/*
 * Opens a capture from a named file or from standard input, tells its kind and hands on its bytes
 * or messages. Open sends named files and regular files redirected to standard input to OpenFile,
 * which unwraps a session bundle, detects the format and opens a descriptor unless Lines() holds.
 * Anything else on standard input is sampled first. If the sample shows a bundle, a hex dump or a
 * text log, the whole stream is spooled to a temporary file and opened as a file. Read hands out
 * the kept sample before reading the descriptor, so no sampled byte is lost. ReadCaptureMessages
 * then either frames the bytes with CRxFramer or replays the line formats through CLinePlayback
 * into the callback.
 */
#include "capture_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli_conventions.h"
#include "line_playback.h"
#include "messages/cdata.h"
#include "monitor/link_report.h"
#include "output/output_path.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/message_sinks.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

namespace zelvo::cli {

namespace {

// How long a pipe may pause, once its first bytes came, before what has come
// is taken as the sample that tells the kind (a live receiver piped in
// sends its first epoch and then waits).
constexpr int kSamplePauseMs = 500;

// Stores the text only when the caller asked for it; a null pointer drops it.
void Say(std::string* problem, const std::string& text) {
  if (problem != nullptr) *problem = text;
}

}  // namespace

// The test is m_Fd > 0, so descriptor 0 (standard input) is never closed here. A spooled copy is
// deleted with the object.
CCaptureInput::~CCaptureInput() {
  if (m_Fd > 0) ::close(m_Fd);
  if (!m_Spooled.empty()) std::remove(m_Spooled.c_str());
}

bool CCaptureInput::Open(const char* path, std::string* problem, bool detectKind) {
  if (path != nullptr && !IsStdio(path)) {
    m_Name = path;
    return OpenFile(path, problem, detectKind);
  }
  m_Name = "standard input";
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) {
    Say(problem, std::string("cannot read standard input: ") + std::strerror(errno));
    return false;
  }
  // A file redirected to standard input is read again from its start as
  // that file, so that its kind is told as for a named one.
  if (S_ISREG(st.st_mode)) return OpenFile("/dev/stdin", problem, detectKind);
  // From here on standard input is a pipe or a socket. It is read as binary unless the sample says
  // otherwise.
  m_Fd = STDIN_FILENO;
  m_Format = zelvo::CaptureFormat::kBinary;
  // A terminal or a device (a serial port) carries a receiver's bytes.
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return true;
  // With detectKind false the kind stays binary, so only a bundle leads to spooling.
  if (!ReadSample(problem)) return false;
  const auto* head = reinterpret_cast<const std::uint8_t*>(m_Sample.data());
  const bool bundle = zelvo::LooksLikeSessionBundle(head, m_Sample.size());
  const zelvo::CaptureFormat kind = detectKind ? zelvo::DetectCaptureFormat(head, m_Sample.size())
                                               : zelvo::CaptureFormat::kBinary;
  if (!bundle && kind != zelvo::CaptureFormat::kHexDump && kind != zelvo::CaptureFormat::kTextLog)
    return true;
  // The line readers and the bundle reader want a file.
  if (!Spool(problem)) return false;
  // Standard input is drained by the spool, so reading goes through the spooled file instead.
  m_Fd = -1;
  return OpenFile(m_Spooled, problem, detectKind);
}

bool CCaptureInput::ReadSample(std::string* problem) {
  static char buffer[4096];
  // The first poll waits without limit for the first bytes. After that, a pause of kSamplePauseMs
  // or the end of the stream ends the sample early. An empty sample still counts as success.
  while (m_Sample.size() < zelvo::kCaptureSampleSize) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, m_Sample.empty() ? -1 : kSamplePauseMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) break;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      Say(problem, std::string("error reading standard input: ") + std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    m_Sample.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool CCaptureInput::Spool(std::string* problem) {
  const int fd = zelvo::CreateTempFile("zelvocli-stdin", &m_Spooled, problem);
  if (fd < 0) return false;
  // The sample goes first and then the rest of standard input up to its end, so the file holds the
  // whole stream from its first byte.
  bool ok = zelvo::WriteAll(fd, m_Sample.data(), m_Sample.size());
  static char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) Say(problem, std::string("error reading standard input: ") + std::strerror(errno));
      // A read of zero bytes (end of input) is success; a negative read has already set the
      // problem.
      ok = n == 0;
      break;
    }
    if (!zelvo::WriteAll(fd, buffer, static_cast<std::size_t>(n))) {
      Say(problem, "cannot write " + m_Spooled + ": " + std::strerror(errno));
      ok = false;
    }
  }
  // A failing close is reported only if nothing failed before, so the first error is the one kept.
  if (::close(fd) != 0 && ok) {
    Say(problem, "cannot write " + m_Spooled + ": " + std::strerror(errno));
    ok = false;
  }
  // The sample's bytes now live in the file, and keeping them would make Read hand them out twice.
  m_Sample.clear();
  return ok;
}

bool CCaptureInput::OpenFile(const std::string& file, std::string* problem, bool detectKind) {
  std::string target = file;
  if (zelvo::IsSessionBundleFile(file)) {
    std::string why;
    if (!m_Bundle.Open(file, &why)) {
      // The bundle's own name, not the file it was read through.
      if (why.compare(0, file.size() + 1, file + ":") == 0) why = m_Name + why.substr(file.size());
      Say(problem, why);
      return false;
    }
    target = m_Bundle.Path();
  }
  m_Format = detectKind ? zelvo::DetectCaptureFile(target) : zelvo::CaptureFormat::kBinary;
  // An undetected kind falls back to binary.
  if (m_Format == zelvo::CaptureFormat::kUnknown) m_Format = zelvo::CaptureFormat::kBinary;
  m_File = target;
  struct stat st {};
  // m_Size is set only for regular files; for anything else it keeps its value.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    m_Size = static_cast<long long>(st.st_size);
  // The line readers open the file by its path, so no descriptor is needed.
  if (Lines()) return true;
  m_Fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_Fd < 0) {
    Say(problem, "cannot open " + m_Name + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// The spool must start at the next unread byte, so bytes already returned by Read are cut from the
// sample first.
bool CCaptureInput::MakeFile(std::string* problem) {
  if (!m_File.empty()) return true;
  // Whatever was handed out already is gone from the stream.
  m_Sample.erase(0, m_SampleAt);
  m_SampleAt = 0;
  if (!Spool(problem)) return false;
  m_Fd = -1;
  m_File = m_Spooled;
  return true;
}

std::size_t CCaptureInput::Read(std::uint8_t* buffer, std::size_t size) {
  // Read returns bytes from the sample first and touches the descriptor only once the sample is
  // used up.
  if (m_SampleAt < m_Sample.size()) {
    const std::size_t n = std::min(size, m_Sample.size() - m_SampleAt);
    std::memcpy(buffer, m_Sample.data() + m_SampleAt, n);
    m_SampleAt += n;
    if (m_SampleAt == m_Sample.size()) {
      m_Sample.clear();
      m_SampleAt = 0;
    }
    return n;
  }
  // A zero return means the end of the input or a failure; callers tell the two apart with
  // ReadFailed. After a failed read no later call tries again.
  if (m_Fd < 0 || m_ReadFailed) return 0;
  for (;;) {
    const ssize_t n = ::read(m_Fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) m_ReadFailed = true;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

bool FrameCapture(CCaptureInput& input, IRxFramerHost& host, std::string* problem,
                  std::string* noMessage) {
  auto store = std::make_unique<CData>();
  CRxFramer framer(*store, host);
  static std::uint8_t buffer[1 << 16];
  std::size_t n;
  // The loop ends on the first zero-length Read.
  while ((n = input.Read(buffer, sizeof buffer)) > 0)
    framer.ProcessReceivedData(buffer, static_cast<long>(n));
  // The no-message reason is filled in from the framer's totals even when reading failed.
  if (noMessage != nullptr) *noMessage = zelvo::NoMessageReason(framer.Counters().Totals());
  if (input.ReadFailed()) Say(problem, "error reading " + input.Name());
  return !input.ReadFailed();
}

bool ReadCaptureMessages(CCaptureInput& input, const std::function<void(const CData&)>& onMessage,
                         std::string* problem, std::string* noMessage) {
  // Binary input is framed directly. The line formats need the measured source and the playback to
  // rebuild messages.
  if (!input.Lines()) {
    zelvo::CMessageFramerHost host(onMessage);
    return FrameCapture(input, host, problem, noMessage);
  }
  zelvo::CMessageDocument doc(onMessage);
  std::string told;
  // The prompt collects any text shown during opening into told, which becomes the problem if Open
  // fails.
  zelvo::CProblemPrompt prompt(&told);
  CSrcMeas meas(SourceServices{nullptr, &doc, nullptr, &prompt});
  CLinePlayback playback(meas, input.FilePath(), input.Format());
  if (!playback.Open()) {
    Say(problem, told.empty() ? "cannot open " + input.Name() : told);
    return false;
  }
  playback.Run({});
  if (noMessage != nullptr) *noMessage = playback.NoMessageReason();
  return true;
}

bool ReadCaptureMessages(const char* path, const std::function<void(const CData&)>& onMessage,
                         std::string* problem) {
  CCaptureInput input;
  // When Open fails the short-circuit skips reading, and the problem already set by Open is kept.
  return input.Open(path, problem) && ReadCaptureMessages(input, onMessage, problem);
}

}  // namespace zelvo::cli
