#include "capture_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "line_playback.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/capture_format.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

namespace zelvo::cli {

namespace {

// The framing of a raw capture: every decoded message to the callback.
class MessageHost : public IRxFramerHost {
 public:
  explicit MessageHost(const std::function<void(const CData&)>& onMessage)
      : m_OnMessage(onMessage) {}
  void OnMessage(CData& store, const std::uint8_t*, int) override { m_OnMessage(store); }

 private:
  const std::function<void(const CData&)>& m_OnMessage;
};

// What the playback sources ask of the program: only the messages matter.
class MessageDocument : public IDocumentSink {
 public:
  explicit MessageDocument(const std::function<void(const CData&)>& onMessage)
      : m_OnMessage(onMessage) {}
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
  const std::function<void(const CData&)>& m_OnMessage;
  bool m_NmeaMode = false;
};

// The playback's message boxes (a file that cannot be opened) become the problem.
class ProblemPrompt : public IPrompt {
 public:
  explicit ProblemPrompt(std::string* problem) : m_Problem(problem) {}
  int MessageBox(const char* text, const char*, unsigned) override {
    if (m_Problem != nullptr && m_Problem->empty()) *m_Problem = text;
    return kIdOk;
  }

 private:
  std::string* m_Problem;
};

}  // namespace

bool ReadCaptureMessages(const char* path, const std::function<void(const CData&)>& onMessage,
                         std::string* problem) {
  const bool fromStdin = std::strcmp(path, "-") == 0;
  const zelvo::CaptureFormat format =
      fromStdin ? zelvo::CaptureFormat::kBinary : zelvo::DetectCaptureFile(path);
  if (format == zelvo::CaptureFormat::kHexDump || format == zelvo::CaptureFormat::kTextLog) {
    MessageDocument doc(onMessage);
    ProblemPrompt prompt(problem);
    CSrcMeas meas(SourceServices{nullptr, &doc, nullptr, &prompt});
    CLinePlayback playback(meas, path, format);
    if (!playback.Open()) {
      if (problem != nullptr && problem->empty()) *problem = std::string("cannot open ") + path;
      return false;
    }
    playback.Run({});
    return true;
  }
  std::FILE* in = fromStdin ? stdin : std::fopen(path, "rb");
  if (in == nullptr) {
    if (problem != nullptr)
      *problem = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  auto store = std::make_unique<CData>();
  MessageHost host(onMessage);
  CRxFramer framer(*store, host);
  static std::uint8_t buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    framer.ProcessReceivedData(buffer, static_cast<long>(n));
  const bool failed = std::ferror(in) != 0;
  if (!fromStdin) std::fclose(in);
  if (failed && problem != nullptr) *problem = std::string("error reading ") + path;
  return !failed;
}

}  // namespace zelvo::cli
