#include "report/capture_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "messages/cdata.h"
#include "output/session_bundle.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/capture_format.h"
#include "transport/rxframer.h"
#include "transport/src_data_file.h"
#include "transport/src_data_hex_file.h"
#include "transport/src_meas.h"

namespace zelvo::report {

namespace {

using MessageFn = std::function<void(const CData&)>;
using ProgressFn = std::function<bool(std::int64_t, std::int64_t)>;

// The framing of a raw capture: every decoded message to the callback.
class MessageHost : public IRxFramerHost {
 public:
  explicit MessageHost(const MessageFn& onMessage) : m_OnMessage(onMessage) {}
  void OnMessage(CData& store, const std::uint8_t*, int) override { m_OnMessage(store); }

 private:
  const MessageFn& m_OnMessage;
};

// What the playback sources ask of their program: only the messages matter.
class MessageDocument : public IDocumentSink {
 public:
  explicit MessageDocument(const MessageFn& onMessage) : m_OnMessage(onMessage) {}
  void Notify(int code, CData* store) override {
    if (code == kNotifyMessage && store != nullptr) m_OnMessage(*store);
  }
  void UpdateViews(int, CData*) override {}
  void ReportText(const char*) override {}
  void SetStatusText(const char*) override {}
  void RefreshTitle() override {}
  void NmeaHook() override {}
  bool NmeaMode() const override { return m_NmeaMode; }
  void SetNmeaMode(bool on) override { m_NmeaMode = on; }
  void OnSoftwareVersion(const char*) override {}
  bool StartTargetDetection() override { return false; }
  void EndTargetDetectionRequest() override {}

 private:
  const MessageFn& m_OnMessage;
  bool m_NmeaMode = false;
};

// The playback's message boxes (a file that cannot be opened) become the problem.
class ProblemPrompt : public IPrompt {
 public:
  explicit ProblemPrompt(std::string& problem) : m_Problem(problem) {}
  int MessageBox(const char* text, const char*, unsigned) override {
    if (m_Problem.empty()) m_Problem = text;
    return kIdOk;
  }

 private:
  std::string& m_Problem;
};

std::int64_t FileSize(std::FILE* f) {
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

CaptureReadResult ReadLines(const std::string& path, CaptureFormat format,
                            const MessageFn& onMessage, const ProgressFn& progress) {
  CaptureReadResult r;
  MessageDocument doc(onMessage);
  ProblemPrompt prompt(r.problem);
  CSrcMeas meas(SourceServices{nullptr, &doc, nullptr, &prompt});
  std::unique_ptr<CSrcDataLineFile> file;
  if (format == CaptureFormat::kHexDump)
    file = std::make_unique<CSrcDataHexFile>(&meas, path);
  else
    file = std::make_unique<CSrcDataFile>(&meas, path);
  if (file->Open("") != 1) {
    if (r.problem.empty()) r.problem = "cannot open " + path;
    return r;
  }
  const std::int64_t total = FileSize(path);
  bool cancelled = false;
  while (file->IsOpen() && file->Pump() != nullptr)
    if (progress && !progress(file->Position(), total)) {
      cancelled = true;
      break;
    }
  r.link = file->LinkCounters()->Totals();
  file->Close();
  if (cancelled) {
    r.problem = "cancelled";
    return r;
  }
  r.problem.clear();
  r.ok = true;
  return r;
}

}  // namespace

CaptureReadResult ReadCapture(const std::string& path, const MessageFn& onMessage,
                              const ProgressFn& progress) {
  const bool fromStdin = path == "-";
  if (!fromStdin && IsSessionBundleFile(path)) {
    // A session bundle: its capture, unpacked to a file of its own.
    CBundleCapture bundle;
    CaptureReadResult r;
    if (!bundle.Open(path, &r.problem)) return r;
    return ReadCapture(bundle.Path(), onMessage, progress);
  }
  const CaptureFormat format = fromStdin ? CaptureFormat::kBinary : DetectCaptureFile(path);
  if (format == CaptureFormat::kHexDump || format == CaptureFormat::kTextLog)
    return ReadLines(path, format, onMessage, progress);

  CaptureReadResult r;
  std::FILE* in = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    r.problem = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  struct stat st {};
  if (!fromStdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    r.problem = "cannot read " + path + ": it is a folder";
    return r;
  }
  const std::int64_t total = FileSize(in);
  auto store = std::make_unique<CData>();
  MessageHost host(onMessage);
  CRxFramer framer(*store, host);
  auto buffer = std::make_unique<std::uint8_t[]>(1 << 16);
  std::size_t n;
  std::int64_t done = 0;
  bool cancelled = false;
  while ((n = std::fread(buffer.get(), 1, 1 << 16, in)) > 0) {
    framer.ProcessReceivedData(buffer.get(), static_cast<long>(n));
    done += static_cast<std::int64_t>(n);
    if (progress && !progress(done, total)) {
      cancelled = true;
      break;
    }
  }
  const bool failed = !cancelled && std::ferror(in) != 0;
  if (!fromStdin) std::fclose(in);
  r.link = framer.Counters().Totals();
  if (cancelled)
    r.problem = "cancelled";
  else if (failed)
    r.problem = "error reading " + (fromStdin ? std::string("standard input") : path);
  else
    r.ok = true;
  return r;
}

}  // namespace zelvo::report
