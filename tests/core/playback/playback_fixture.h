// The measured-data source with the real file sources around it: settings in
// a temporary INI file, a recording document, log and prompt, and the timer
// table on a manually stepped backend.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fakes.h"
#include "messages/cdata.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

namespace zelvo::test {

// The log, also keeping the text line of every message it is given.
class TextLog : public RecordingLog {
 public:
  std::vector<std::string> texts;  // FormatText of each message, "" when it has none
  void WriteMessage(const CData& m, const std::uint8_t* frame, int length) override {
    RecordingLog::WriteMessage(m, frame, length);
    static char buf[CData::kFormatTextCapacity];
    texts.emplace_back(m.FormatText(buf, sizeof buf) ? buf : "");
  }
};

// A document that can act on a notification (as a window would).
class ActingDocument : public RecordingDocument {
 public:
  std::function<void(int code)> onNotify;
  std::vector<std::string> statuses;
  void Notify(int code, CData* store) override {
    RecordingDocument::Notify(code, store);
    if (onNotify) onNotify(code);
  }
  void SetStatusText(const char* text) override {
    RecordingDocument::SetStatusText(text);
    statuses.emplace_back(text);
  }
};

// An auxiliary serial port that records the text relayed to it.
class RecordingAuxPort : public CSrcData {
 public:
  using CSrcData::CSrcData;
  std::vector<std::string> sentText;
  bool IsSerialFamily() const override { return true; }
  bool SendNMEAData(const char* text, int length) override {
    sentText.emplace_back(text, static_cast<std::size_t>(length));
    return true;
  }
};

class PlaybackTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<CIniFile> ini;
  ActingDocument doc;
  TextLog log;
  RecordingPrompt prompt;
  ManualTimers timers;
  std::unique_ptr<CTimerTable> table;
  std::unique_ptr<CSrcMeas> meas;
  RecordingAuxPort* aux = nullptr;

  void SetUp() override {
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("zelvo_playback_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir);
    ini = std::make_unique<CIniFile>((dir / "ZelvoDemo.ini").string());
    table = std::make_unique<CTimerTable>(
        timers, [this] { return meas != nullptr && meas->MainSource() != nullptr; });
    timers.table = table.get();
    CTimerTable::SetCurrent(table.get());
    CTimerTable::SetPrompt(&prompt);
    SetTimerDelay(1000);
  }

  void TearDown() override {
    meas.reset();
    CTimerTable::SetCurrent(nullptr);
    CTimerTable::SetPrompt(nullptr);
    table.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  std::string WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << content;
    return Path(name);
  }
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  void SetTimerDelay(int ms) {
    CRandSettings rand;
    rand.timerDelay = ms;
    ASSERT_TRUE(rand.Save(*ini));
  }

  // Src 1 with this file (and an auxiliary port that records its text).
  void ConfigureFile(const std::string& path, bool useAux = false) {
    CDataSrcSettings ds;
    ds.src = 1;
    ds.fileName = path;
    ds.useAuxSrc = useAux ? 1 : 0;
    ASSERT_TRUE(ds.Save(*ini));
  }
  void ConfigureRandom() {
    CDataSrcSettings ds;
    ds.src = 2;
    ASSERT_TRUE(ds.Save(*ini));
  }

  int Open() {
    meas = std::make_unique<CSrcMeas>(SourceServices{ini.get(), &doc, &log, &prompt});
    meas->SetFactory([this](const SourceSpec& spec, CSrcMeas* owner) -> std::unique_ptr<CSrcData> {
      if (spec.kind != SourceSpec::Kind::Serial) return CreateSource(spec, owner);
      auto port = std::make_unique<RecordingAuxPort>(owner, spec.name);
      aux = port.get();
      return port;
    });
    return meas->Open();
  }

  // Steps the clock by ms, delivering the ticks due.
  void Advance(long ms) { timers.Advance(ms); }

  // The period of the one running timer, 0 when none runs.
  int RunningPeriod() const {
    return timers.running.size() == 1 ? timers.running.begin()->second.period : 0;
  }

  int Count(int code) const {
    int n = 0;
    for (int c : doc.notifications) n += c == code;
    return n;
  }
};

}  // namespace zelvo::test
