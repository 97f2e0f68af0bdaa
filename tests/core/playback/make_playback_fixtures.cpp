// Writes the playback fixtures of tests/data from the recording in
// playback_scenario.h:
//   playback_capture.bin  the raw capture (the core's frame encoders)
//   playback_capture.gpx  the hex-dump capture (the protocol library's recorder)
//   playback_log.gps      the text log that the program writes while it plays
//                         the raw capture (the binary file source and the log
//                         file, run by a stepped timer and clock)
// Usage: make_playback_fixtures DIR
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fakes.h"
#include "output/log_file.h"
#include "platform/clock.h"
#include "playback_scenario.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

namespace {

namespace pb = zelvo::test::playback;

class SteppedClock : public IClock {
 public:
  std::int64_t ms = pb::kStartTime * 1000;
  std::int64_t NowMs() const override { return ms; }
};

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Plays the raw capture through the measured-data source with the text log
// open, as the program does when the user plays a capture and logs it.
bool WriteTextLog(const std::string& capture, const std::string& logPath) {
  const std::string iniPath = (std::filesystem::temp_directory_path() /
                               ("zelvo_fixtures_" + std::to_string(::getpid()) + ".ini"))
                                  .string();
  CIniFile ini(iniPath);
  zelvo::CDataSrcSettings source;
  source.src = 1;
  source.fileName = capture;
  zelvo::CRandSettings rand;
  rand.timerDelay = 1000;
  if (!source.Save(ini) || !rand.Save(ini)) return false;

  zelvo::test::RecordingDocument doc;
  zelvo::test::RecordingPrompt prompt;
  SteppedClock clock;
  CLogFile log(&clock);
  log.SetServices(nullptr, &doc, &prompt);
  zelvo::CLogSettings settings;
  settings.file = logPath;
  settings.kmlPath = logPath + ".kml";
  for (int mid : {2, 4, 6, 9, 18, 41, 255}) settings.msgs[static_cast<std::size_t>(mid)] = '1';
  std::ofstream(logPath, std::ios::trunc).close();
  if (!log.Open(settings)) return false;
  log.WriteUserText("playback fixture, circle drive", pb::kStartTime);

  CSrcMeas meas(SourceServices{&ini, &doc, &log, &prompt});
  zelvo::test::ManualTimers timers;
  CTimerTable table(timers, [&meas] { return meas.MainSource() != nullptr; });
  timers.table = &table;
  CTimerTable::SetCurrent(&table);
  bool ok = meas.Open() == 1;
  for (int tick = 0; ok && !timers.running.empty() && tick < 1000; ++tick) {
    clock.ms += 1000;
    timers.Advance(1000);
  }
  meas.Close();
  CTimerTable::SetCurrent(nullptr);
  log.Close();
  std::filesystem::remove(iniPath);
  std::filesystem::remove(settings.kmlPath);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  setenv("TZ", "UTC0", 1);
  tzset();
  const std::filesystem::path dir = argv[1];
  const std::string raw = (dir / pb::kRawName).string();
  const std::string hex = (dir / pb::kHexName).string();
  const std::string log = (dir / pb::kLogName).string();

  const pb::Bytes capture = pb::RawCapture();
  const std::string dump = pb::HexDump();
  if (!WriteFile(raw, capture.data(), capture.size()) ||
      !WriteFile(hex, dump.data(), dump.size()) || !WriteTextLog(raw, log)) {
    std::fprintf(stderr, "make_playback_fixtures: could not write the fixtures in %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n%s\n%s\n", raw.c_str(), hex.c_str(), log.c_str());
  return 0;
}
