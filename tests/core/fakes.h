// Deterministic stand-ins for the program around the core: a prompt that
// records and answers as told, a document and a log that record what they
// are asked, and a timer backend stepped by hand.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "platform/timer.h"

namespace zelvo::test {

class RecordingPrompt : public IPrompt {
 public:
  std::vector<std::string> texts;
  std::deque<int> answers;  // given in order; kIdOk when none is left
  int MessageBox(const char* text, const char*, unsigned) override {
    texts.emplace_back(text);
    if (answers.empty()) return kIdOk;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};

class RecordingDocument : public IDocumentSink {
 public:
  std::vector<int> notifications;
  std::vector<int> messageMids;        // MID of each 1027
  std::vector<std::string> viewTexts;  // MID 255 texts shown through UpdateViews
  std::vector<std::string> versions;
  int nmeaHooks = 0;
  int titleRefreshes = 0;
  bool nmeaMode = false;
  bool detect = false;
  std::string status;
  std::vector<std::string> statusMessages;  // the message pane, in order

  void Notify(int code, CData* store) override {
    notifications.push_back(code);
    if (code == kNotifyMessage && store != nullptr) messageMids.push_back(store->mid);
  }
  void UpdateViews(int, CData* store) override {
    if (store != nullptr && store->mid == 255) viewTexts.emplace_back(store->text);
  }
  void ReportText(const char* text) override { viewTexts.emplace_back(text); }
  void SetStatusText(const char* text) override { status = text; }
  void ShowStatusMessage(const char* text) override { statusMessages.emplace_back(text); }
  void RefreshTitle() override { ++titleRefreshes; }
  void NmeaHook() override { ++nmeaHooks; }
  bool NmeaMode() const override { return nmeaMode; }
  void SetNmeaMode(bool on) override { nmeaMode = on; }
  void OnSoftwareVersion(const char* text) override { versions.emplace_back(text); }
  bool StartTargetDetection() override { return detect; }
  void EndTargetDetectionRequest() override {}
};

class RecordingLog : public ILogSink {
 public:
  std::vector<std::string> lines;
  std::vector<int> messageMids;
  std::vector<std::string> tx;
  bool mainToAux = true;
  bool auxToMain = true;
  void WriteMessage(const CData& m, const std::uint8_t*, int) override {
    messageMids.push_back(m.mid);
  }
  void WriteTx(const std::uint8_t* bytes, int length, bool aux) override {
    tx.emplace_back(std::string(aux ? "aux:" : "main:") +
                    std::string(reinterpret_cast<const char*>(bytes), length));
  }
  bool WriteLine(const char* text) override {
    lines.emplace_back(text);
    return true;
  }
  void WriteRawData(const std::uint8_t*, int) override {}
  bool LogMainToAux() const override { return mainToAux; }
  bool LogAuxToMain() const override { return auxToMain; }
};

// Timers that tick only when the test steps the clock.
class ManualTimers : public ITimerBackend {
 public:
  struct Running {
    int period = 0;
    long next = 0;
  };
  std::map<int, Running> running;  // by timer id
  long now = 0;                    // ms
  CTimerTable* table = nullptr;

  void StartTimer(int id, int periodMs) override { running[id] = {periodMs, now + periodMs}; }
  void StopTimer(int id) override { running.erase(id); }

  // Advances the clock, delivering every tick due on the way in time order.
  void Advance(long ms) {
    const long end = now + ms;
    for (;;) {
      int due = 0;
      long when = end + 1;
      for (const auto& [id, r] : running)
        if (r.next <= end && r.next < when) {
          when = r.next;
          due = id;
        }
      if (due == 0) break;
      now = when;
      running[due].next += running[due].period;
      table->OnTick(due);
    }
    now = end;
  }
};

}  // namespace zelvo::test
