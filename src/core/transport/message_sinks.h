// What a reader of a recording gives the framing and the playback sources
// when only the decoded messages matter: every message to one callback, the
// program's other duties left undone, and the first message box's text kept
// as the reason a file could not be read.
#pragma once

#include <functional>
#include <string>

#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/rxframer.h"

namespace zelvo {

using MessageCallback = std::function<void(const CData&)>;

// The framing of a raw capture: every decoded message to the callback.
class CMessageFramerHost : public IRxFramerHost {
 public:
  explicit CMessageFramerHost(const MessageCallback& onMessage) : m_OnMessage(onMessage) {}
  void OnMessage(CData& store, const std::uint8_t*, int) override { m_OnMessage(store); }

 private:
  const MessageCallback& m_OnMessage;
};

// A document with no window behind it: the program's duties are left
// undone, and only the NMEA-mode flag, which the sources read back, is kept.
// The readers of recordings and the command-line sessions give it what they
// do with the messages.
class CQuietDocument : public IDocumentSink {
 public:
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

 protected:
  bool m_NmeaMode = false;
};

// What the playback sources ask of the program: only the messages matter.
class CMessageDocument : public CQuietDocument {
 public:
  explicit CMessageDocument(const MessageCallback& onMessage) : m_OnMessage(onMessage) {}
  void Notify(int code, CData* store) override {
    if (code == kNotifyMessage && store != nullptr) m_OnMessage(*store);
  }

 private:
  const MessageCallback& m_OnMessage;
};

// The playback's message boxes (a file that cannot be opened) become the
// problem: the first text is kept.
class CProblemPrompt : public IPrompt {
 public:
  explicit CProblemPrompt(std::string* problem) : m_Problem(problem) {}
  int MessageBox(const char* text, const char*, unsigned) override {
    if (m_Problem != nullptr && m_Problem->empty()) *m_Problem = text;
    return kIdOk;
  }

 private:
  std::string* m_Problem;
};

}  // namespace zelvo
