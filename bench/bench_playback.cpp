// Playback of a text log (.gps) through the measured-data source, as the
// program plays it: one navigation epoch (one second of recording) per tick
// of the playback timer, the timer re-armed after each tick with the period
// read from the settings.
//
//   BM_GpsPlayback/unpaced  ticks delivered back to back: what reading,
//                           parsing and dispatching one epoch costs
//   BM_GpsPlayback/paced    TimerDelay 1 ms on the real clock: the speed of
//                           playback against real time ("x_realtime")
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "platform/timer.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

namespace {

constexpr int kEpochs = 600;  // ten minutes of recording

std::string Line(const CData& d) {
  static char buf[CData::kFormatTextCapacity];
  return d.FormatText(buf, sizeof buf) ? std::string(buf) + "\n" : std::string();
}

// A log as the program writes it at 1 Hz: tracker data, the PC time and
// geodetic data, throughput, navigation data and two NMEA sentences.
std::string MakeLog() {
  auto d = std::make_unique<CData>();
  std::string log = "User Text:  12:00:00 01/08/2009  bench\n";
  for (int t = 0; t < kEpochs; ++t) {
    zelvo::MeasTrackerRecord& trk = d->measTracker;
    trk = {};
    trk.mid = 4;
    trk.week = 1513;
    trk.tow = 38880000u + static_cast<std::uint32_t>(t) * 100u;
    trk.chans = 12;
    for (int i = 0; i < 12; ++i) {
      trk.ch[i].svid = static_cast<std::uint8_t>(i + 1);
      trk.ch[i].azimuth = static_cast<std::uint8_t>((i * 20 + t) % 240);
      trk.ch[i].elevation = static_cast<std::uint8_t>(20 + i * 6);
      trk.ch[i].state = 0xBF;
      for (int k = 0; k < 10; ++k) trk.ch[i].cno[k] = static_cast<std::uint8_t>(30 + (i + k) % 15);
    }
    d->mid = 4;
    log += Line(*d);
    log += "VuzAdi PC Time=" + std::to_string(1231416000 + t) + " 01/08/2009 12:00:00\n";
    zelvo::GeodNavRecord& geo = d->geodNav;
    geo = {};
    geo.mid = 41;
    geo.navType = 4;
    geo.week = 1513;
    geo.tow = 388800000u + static_cast<std::uint32_t>(t) * 1000u;
    geo.lat = 373861000 + t * 10;
    geo.lon = -1220839000 - t * 10;
    geo.svsInFix = 9;
    geo.hdop = 5;
    d->mid = 41;
    log += Line(*d);
    log += "ThrPut(186=1ms): Latency:2232 SegStatMax:558 AveTrkTime:372 Nav Complete:0040 ms\n";
    zelvo::MeasNavRecord& nav = d->measNav;
    nav = {};
    nav.mid = 2;
    nav.x = -2700000 + t;
    nav.y = -4300000;
    nav.z = 3850000;
    nav.hdop = 7;
    nav.week = 1513;
    nav.tow = 38880000u + static_cast<std::uint32_t>(t) * 100u;
    d->mid = 2;
    log += Line(*d);
    log += "$GPGGA,120000.000,3723.1660,N,12205.0340,W,1,09,1.0,55.0,M,,,,*21\n";
    log += "$GPRMC,120000.000,A,3723.1660,N,12205.0340,W,4.1,90.0,080109,,,A*63\n";
  }
  return log;
}

class NullDocument : public IDocumentSink {
 public:
  long messages = 0;
  void Notify(int code, CData*) override { messages += code == kNotifyMessage; }
  void UpdateViews(int, CData*) override {}
  void ReportText(const char*) override {}
  void SetStatusText(const char*) override {}
  void RefreshTitle() override {}
  void NmeaHook() override {}
  bool NmeaMode() const override { return false; }
  void SetNmeaMode(bool) override {}
  void OnSoftwareVersion(const char*) override {}
  bool StartTargetDetection() override { return false; }
  void EndTargetDetectionRequest() override {}
};

class NullLog : public ILogSink {
 public:
  void WriteMessage(const CData&, const std::uint8_t*, int) override {}
  void WriteTx(const std::uint8_t*, int, bool) override {}
  bool WriteLine(const char*) override { return true; }
  void WriteRawData(const std::uint8_t*, int) override {}
  bool LogMainToAux() const override { return false; }
  bool LogAuxToMain() const override { return false; }
};

class NullPrompt : public IPrompt {
 public:
  int MessageBox(const char*, const char*, unsigned) override { return kIdOk; }
};

// The one playback timer; the bench loop delivers its ticks.
class BenchTimers : public ITimerBackend {
 public:
  int id = 0;
  int period = 0;
  void StartTimer(int timerId, int periodMs) override {
    id = timerId;
    period = periodMs;
  }
  void StopTimer(int timerId) override {
    if (timerId == id) id = 0;
  }
};

struct Files {
  std::string dir;
  std::string ini;
  Files() {
    dir = (std::filesystem::temp_directory_path() /
           ("zelvobench_playback_" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir);
    const std::string gps = dir + "/bench.gps";
    std::ofstream(gps, std::ios::binary) << MakeLog();
    ini = dir + "/ZelvoDemo.ini";
    CIniFile file(ini);
    zelvo::CDataSrcSettings source;
    source.src = 1;
    source.fileName = gps;
    source.Save(file);
    zelvo::CRandSettings rand;
    rand.timerDelay = 1;
    rand.Save(file);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

void BM_GpsPlayback(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  static Files files;
  CIniFile ini(files.ini);
  NullDocument doc;
  NullLog log;
  NullPrompt prompt;
  long epochs = 0;
  for (auto _ : state) {
    BenchTimers timers;
    std::unique_ptr<CSrcMeas> meas;
    CTimerTable table(timers, [&meas] { return meas && meas->MainSource() != nullptr; });
    CTimerTable::SetCurrent(&table);
    meas = std::make_unique<CSrcMeas>(SourceServices{&ini, &doc, &log, &prompt});
    const auto t0 = std::chrono::steady_clock::now();
    meas->Open();  // plays the first two epochs
    int ticks = 0;
    while (timers.id != 0) {
      if (paced) {
        // The timer was armed when the last tick ended.
        std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(timers.period));
      }
      table.OnTick(timers.id);
      ++ticks;
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    epochs += ticks + 1;  // the two epochs of the start, the ticks less the one that ends
    meas.reset();
    CTimerTable::SetCurrent(nullptr);
  }
  if (doc.messages != static_cast<long>(state.iterations()) * 3 * kEpochs)
    state.SkipWithError("messages lost");
  // One epoch is one second of recording.
  state.counters["epochs_per_s"] =
      benchmark::Counter(static_cast<double>(epochs), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(epochs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GpsPlayback)
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
