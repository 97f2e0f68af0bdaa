// The program at full line rate: the simulated receiver on a pseudo-terminal
// feeds the main window (serial source at 921,600 baud) with every view open,
// on the offscreen platform, at a simulated clock fast enough for about
// 92 KB/s. Prints the stream's bytes per second, the program's CPU time per
// second of stream and the byte-to-view latency of each epoch.
//
//   zelvobench_gui [--seconds N] [--warmup S] [--views all|none]
//                  [--rate BYTES_PER_S] [--speed X] [--keep DIR]
//
// CPU: the process's CPU time (all its threads: the user-interface thread,
// the serial reader, Qt's own) minus the CPU time of the simulator's thread,
// read through its thread CPU clock (pthread_getcpuclockid). The simulator
// runs in-process; its work (making epochs, writing the pty, the bench's own
// scan of what it wrote) is left out that way.
//
// Latency of an epoch: from the moment the simulator's write() of the
// epoch's last message (MID 2, which closes every epoch) returned, to the
// end of the first repaint of the main window that began after the
// document had updated every view with that MID 2. The epoch is matched by
// its time of week. A probe view registered last with the document sees the
// MID 2 after every real view; the repaint is the main window's
// UpdateRequest (the repaint manager's backing-store sync and flush),
// timed around its delivery.
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiArea>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/main_frame.h"
#include "app/view_slots.h"
#include "app/zelvo_app.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "sim_receiver.h"
#include "views/view.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvo::gui::CMainFrame;

constexpr long kLineBaud = 921600;
constexpr double kLineBytesPerSecond = kLineBaud / 10.0;  // 8N1: ten bits a byte

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string LoadAverage() {
  double l[3] = {0, 0, 0};
  if (::getloadavg(l, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return text;
}

std::string CpuModel() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  return "unknown CPU";
}

struct Options {
  double seconds = 20;
  double warmup = 3;
  bool views = true;
  double rate = kLineBytesPerSecond;
  double speed = 0;  // 0: chosen for the rate
  std::string keep;
  bool census = false;
};

void Usage() {
  std::printf(
      "Usage: zelvobench_gui [--seconds N] [--warmup S] [--views all|none] [--rate B]\n"
      "                      [--speed X] [--keep DIR] [--census]\n"
      "  --seconds N   length of the measured part of the run (20)\n"
      "  --warmup S    seconds of stream before the measurement starts (3)\n"
      "  --views V     all: every view open (default); none: no view, the\n"
      "                receive path and the document alone\n"
      "  --rate B      bytes per second the simulator aims at (92160, 921,600 baud)\n"
      "  --speed X     the simulated clock's speed instead (overrides --rate)\n"
      "  --keep DIR    runs in DIR (settings file) and leaves it there\n"
      "  --census      also prints, per view, the user-interface thread's CPU time\n"
      "                in its updates, paints, queued calls and layouts, and counts\n");
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      Usage();
      std::exit(0);
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--warmup" && hasValue) {
      o.warmup = std::atof(argv[++i]);
    } else if (a == "--rate" && hasValue) {
      o.rate = std::atof(argv[++i]);
    } else if (a == "--speed" && hasValue) {
      o.speed = std::atof(argv[++i]);
    } else if (a == "--census") {
      o.census = true;
    } else if (a == "--keep" && hasValue) {
      o.keep = argv[++i];
    } else if (a == "--views" && hasValue) {
      const std::string v = argv[++i];
      if (v != "all" && v != "none") return false;
      o.views = v == "all";
    } else {
      return false;
    }
  }
  return o.seconds > 0 && o.warmup >= 0 && o.rate > 0 && o.speed >= 0;
}

zelvosim::SimOptions SimulatorOptions() {
  zelvosim::SimOptions s;
  s.seed = 1;              // the same stream every run
  s.deadReckoning = true;  // the DR views get their messages too
  s.baud = kLineBaud;      // the receiver's line speed, the host's as well
  s.factoryBaud = kLineBaud;
  return s;
}

// Bytes the receiver sends per simulated second, in its steady state (after
// the first fix), from a run of the receiver without a line.
double BytesPerSimulatedSecond() {
  zelvosim::SimReceiver rx(SimulatorOptions());
  zelvosim::Bytes out;
  rx.AdvanceTo(300, out);
  const std::size_t before = out.size();
  rx.AdvanceTo(900, out);
  return static_cast<double>(out.size() - before) / 600.0;
}

// ---------------------------------------------------------------------------
// What the simulator wrote: the moment each epoch's MID 2 left it.

class WriteLog {
 public:
  // On the simulator's thread, with every run of bytes written.
  void OnWritten(const std::uint8_t* p, std::size_t n) {
    const std::int64_t now = NowNs();
    m_Bytes.fetch_add(n, std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i) Byte(p[i], now);
  }
  std::uint64_t Bytes() const { return m_Bytes.load(std::memory_order_relaxed); }
  std::uint64_t Epochs() const { return m_Epochs.load(std::memory_order_relaxed); }

  // When the MID 2 with this time of week was written; 0 when unknown.
  std::int64_t WrittenAt(std::uint32_t tow) {
    std::lock_guard lock(m_Lock);
    const Slot& s = m_Ring[Index(tow)];
    return s.tow == tow ? s.at : 0;
  }

 private:
  struct Slot {
    std::uint32_t tow = 0xFFFFFFFF;
    std::int64_t at = 0;
  };
  static constexpr std::size_t kSlots = 4096;
  static std::size_t Index(std::uint32_t tow) { return (tow / 100) % kSlots; }  // 1/100 s, 1 Hz

  // A frame scanner: A0 A2, length, payload, checksum, B0 B3.
  void Byte(std::uint8_t b, std::int64_t now) {
    switch (m_State) {
      case 0:
        if (b == 0xA0) m_State = 1;
        break;
      case 1:
        m_State = b == 0xA2 ? 2 : b == 0xA0 ? 1 : 0;
        break;
      case 2:
        m_Length = b << 8;
        m_State = 3;
        break;
      case 3:
        m_Length |= b;
        m_At = 0;
        m_State = m_Length > 0 && m_Length < 2048 ? 4 : 0;
        break;
      case 4:  // payload, then checksum and end
        if (m_At == 0) m_Mid = b;
        if (m_Mid == 2 && m_At >= 24 && m_At < 28) m_Tow = (m_Tow << 8) | b;
        if (++m_At == m_Length + 4) {
          if (m_Mid == 2) Epoch(m_Tow, now);
          m_State = 0;
          m_Tow = 0;
        }
        break;
    }
  }
  void Epoch(std::uint32_t tow, std::int64_t now) {
    {
      std::lock_guard lock(m_Lock);
      m_Ring[Index(tow)] = {tow, now};
    }
    m_Epochs.fetch_add(1, std::memory_order_relaxed);
  }

  std::atomic<std::uint64_t> m_Bytes{0};
  std::atomic<std::uint64_t> m_Epochs{0};
  std::mutex m_Lock;
  std::vector<Slot> m_Ring = std::vector<Slot>(kSlots);
  int m_State = 0;
  int m_Length = 0;
  int m_At = 0;
  int m_Mid = 0;
  std::uint32_t m_Tow = 0;
};

// ---------------------------------------------------------------------------
// The user-interface side: when the views had an epoch, when it was painted.

struct EpochTimes {
  std::int64_t written = 0;
  std::int64_t viewed = 0;   // every view had its MID 2
  std::int64_t painted = 0;  // the repaint after that ended
};

class LatencyRecorder {
 public:
  explicit LatencyRecorder(WriteLog& log) : m_Log(log) {}

  void SetMeasuring(bool on) { m_Measuring = on; }
  std::uint64_t Viewed() const { return m_Viewed; }
  std::uint64_t Unmatched() const { return m_Unmatched; }
  std::uint64_t Flushes() const { return m_Flushes; }
  bool Waiting() const { return !m_Pending.empty(); }
  const std::vector<EpochTimes>& Done() const { return m_Done; }

  // The document has updated every view with a MID 2.
  void OnEpochViewed(std::uint32_t tow) {
    const std::int64_t now = NowNs();
    ++m_Viewed;
    const std::int64_t written = m_Log.WrittenAt(tow);
    if (written == 0) {
      ++m_Unmatched;
      return;
    }
    if (m_Measuring) m_Pending.push_back({written, now, 0});
  }
  // The main window's repaint that began at start has ended.
  void OnRepainted(std::int64_t start) {
    if (m_Measuring) ++m_Flushes;
    if (m_Pending.empty()) return;
    const std::int64_t end = NowNs();
    std::size_t kept = 0;
    for (EpochTimes& e : m_Pending) {
      if (e.viewed < start) {
        e.painted = end;
        m_Done.push_back(e);
      } else {
        m_Pending[kept++] = e;
      }
    }
    m_Pending.resize(kept);
  }

 private:
  WriteLog& m_Log;
  bool m_Measuring = false;
  std::uint64_t m_Viewed = 0;
  std::uint64_t m_Unmatched = 0;
  std::uint64_t m_Flushes = 0;
  std::vector<EpochTimes> m_Pending;
  std::vector<EpochTimes> m_Done;
};

// Registered with the document after every real view, so that it sees each
// message once all of them have been updated with it. Never shown.
class ProbeView : public zelvo::gui::CView {
 public:
  explicit ProbeView(LatencyRecorder& recorder)
      : CView(zelvo::gui::kSlotConnection), m_Recorder(recorder) {}
  void OnUpdate(int hint, CData* store) override {
    if (hint != kHintMessage || store == nullptr || store->mid != 2) return;
    const std::uint32_t tow = store->measNav.tow;
    m_Recorder.OnEpochViewed(tow);
  }

 private:
  LatencyRecorder& m_Recorder;
};

// Where the user-interface thread's CPU time goes (--census), per view: its
// updates by the document, timed by stamp views registered between the
// views, and the events its widgets receive (paints, queued calls such as
// a refresh, layout requests, timers), each without the events handled
// inside it. Events of widgets outside the views go by their class.
class Census {
 public:
  static double ThreadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  void Add(const std::string& owner, const char* kind, double seconds) {
    Entry& e = m_Entries[owner + " | " + kind];
    e.seconds += seconds;
    ++e.count;
  }
  // The name of the view that owns an object, or its class.
  static std::string OwnerOf(QObject* o) {
    for (QObject* p = o; p != nullptr; p = p->parent())
      if (auto* v = dynamic_cast<zelvo::gui::CView*>(p)) return v->Info().title;
    return o->metaObject()->className();
  }
  void Clear() { m_Entries.clear(); }
  // The time of the events and updates handled inside the current event
  // so far (left out of its own time).
  double inner = 0;
  void Print(double wall) const {
    std::vector<std::pair<std::string, Entry>> rows(m_Entries.begin(), m_Entries.end());
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
    double total = 0;
    for (const auto& r : rows) total += r.second.seconds;
    std::printf("census: %.1f %% of a core in the user-interface thread's events and updates\n",
                100 * total / wall);
    for (const auto& r : rows) {
      if (100 * r.second.seconds / wall < 0.05) break;
      std::printf("  %5.2f %%  %7.1f/s  %s\n", 100 * r.second.seconds / wall,
                  static_cast<double>(r.second.count) / wall, r.first.c_str());
    }
  }

 private:
  struct Entry {
    double seconds = 0;
    std::uint64_t count = 0;
  };
  std::map<std::string, Entry> m_Entries;
};

// Registered between the document's views: the time since the previous
// stamp is the update of the view in between.
class StampView : public zelvo::gui::CView {
 public:
  StampView(Census& census, std::string timed, double& last)
      : CView(zelvo::gui::kSlotConnection),
        m_Census(census),
        m_Timed(std::move(timed)),
        m_Last(last) {}
  void OnUpdate(int hint, CData*) override {
    const double now = Census::ThreadCpu();
    if (!m_Timed.empty() && m_Last > 0) {
      m_Census.Add(m_Timed, hint == kHintMessage ? "update" : "update (other hint)", now - m_Last);
      m_Census.inner += now - m_Last;
    }
    m_Last = now;
  }

 private:
  Census& m_Census;
  std::string m_Timed;  // the view before this stamp ("" for the first stamp)
  double& m_Last;
};

// Times the main window's repaints: the repaint manager syncs the backing
// store (paints every dirty widget) and flushes it on an UpdateRequest to
// the top-level widget or its window.
class BenchApplication : public QApplication {
 public:
  using QApplication::QApplication;
  void Watch(QWidget* top, LatencyRecorder* recorder) {
    m_Top = top;
    m_Recorder = recorder;
  }
  void SetCensus(Census* census) { m_Census = census; }
  bool notify(QObject* receiver, QEvent* event) override {
    if (m_Census != nullptr && m_Counting && ::pthread_equal(::pthread_self(), m_UiThread)) {
      const char* kind = event->type() == QEvent::Paint           ? "paint"
                         : event->type() == QEvent::LayoutRequest ? "layout request"
                         : event->type() == QEvent::MetaCall      ? "queued call"
                         : event->type() == QEvent::Timer         ? "timer"
                         : event->type() == QEvent::UpdateRequest ? "repaint (rest)"
                                                                  : "other events";
      // Before the event: it may delete its receiver.
      std::string owner = Census::OwnerOf(receiver);
      if (event->type() == QEvent::Paint) {
        owner += " / ";
        owner += receiver->metaObject()->className();
      }
      const double start = Census::ThreadCpu();
      const double outerInner = m_Census->inner;
      m_Census->inner = 0;
      const bool result = Dispatch(receiver, event);
      const double spent = Census::ThreadCpu() - start;
      m_Census->Add(owner, kind, spent - m_Census->inner);
      m_Census->inner = outerInner + spent;
      return result;
    }
    return Dispatch(receiver, event);
  }

 private:
  bool Dispatch(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::Paint && m_Counting) {
      ++m_Paints;
      if (!m_InRepaint) ++m_PaintsOutside;
    }
    if (event->type() == QEvent::LayoutRequest && m_Counting) ++m_Layouts;
    if (event->type() != QEvent::UpdateRequest || m_Recorder == nullptr || m_Top == nullptr ||
        (receiver != m_Top && receiver != m_Top->windowHandle()))
      return QApplication::notify(receiver, event);
    const std::int64_t start = NowNs();
    m_InRepaint = true;
    const bool result = QApplication::notify(receiver, event);
    m_InRepaint = false;
    m_Recorder->OnRepainted(start);
    return result;
  }

 public:
  // Widget paint events while counting, and those outside the repaints
  // timed above (a check that the repaints are where the painting happens).
  void SetCounting(bool on) { m_Counting = on; }
  std::uint64_t Paints() const { return m_Paints; }
  std::uint64_t PaintsOutside() const { return m_PaintsOutside; }
  // Layout requests while counting: a widget whose size hint changed (a
  // label with a new text) has its layout run again.
  std::uint64_t Layouts() const { return m_Layouts; }

 private:
  bool m_Counting = false;
  bool m_InRepaint = false;
  Census* m_Census = nullptr;
  pthread_t m_UiThread = ::pthread_self();
  std::uint64_t m_Paints = 0;
  std::uint64_t m_PaintsOutside = 0;
  std::uint64_t m_Layouts = 0;
  QWidget* m_Top = nullptr;
  LatencyRecorder* m_Recorder = nullptr;
};

// Message boxes are answered at once and shown on stderr.
class PrintingPrompt : public IPrompt {
 public:
  int MessageBox(const char* text, const char*, unsigned flags) override {
    std::fprintf(stderr, "zelvobench_gui: message box: %s\n", text);
    return (flags & kButtonMask) == kYesNo || (flags & kButtonMask) == kYesNoCancel ? kIdYes
                                                                                    : kIdOk;
  }
};

struct Spread {
  double median = 0, p95 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) {
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  };
  s.median = at(0.5);
  s.p95 = at(0.95);
  s.max = v.back();
  return s;
}

// Runs the event loop until done() holds or the time runs out.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() >= until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs the event loop for the given time.
void RunFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

std::string MakeFolder(const std::string& keep) {
  if (!keep.empty()) {
    std::filesystem::create_directories(keep);
    return keep;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvobench_gui.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    Usage();
    return 2;
  }
  const std::string folder = MakeFolder(o.keep);
  if (folder.empty()) {
    std::fprintf(stderr, "zelvobench_gui: cannot create a folder for the run\n");
    return 1;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    const std::string config = folder + "/screen.json";
    std::ofstream(config) << R"({ "screens": [ { "name": "Bench", "x": 0, "y": 0,
      "width": 1920, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
  BenchApplication qapp(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  // The simulator, at a speed that gives the line rate asked for.
  const double perSimSecond = BytesPerSimulatedSecond();
  zelvosim::SimOptions simOptions = SimulatorOptions();
  simOptions.speed = o.speed > 0 ? o.speed : o.rate / perSimSecond;
  WriteLog written;
  zelvosim::RxSimulator sim(simOptions);
  sim.SetWriteObserver(
      [&written](const std::uint8_t* p, std::size_t n) { written.OnWritten(p, n); });
  const std::string link = folder + "/rx";
  if (!sim.StartPty(link)) {
    std::fprintf(stderr, "zelvobench_gui: the simulated receiver did not start: %s\n",
                 sim.Error().c_str());
    return 1;
  }

  // Settings: the reset's defaults, the pty at 921,600 baud, the views.
  const std::string iniPath = folder + "/ZelvoDemo.ini";
  std::filesystem::remove(iniPath);
  {
    CIniFile ini(iniPath);
    zelvo::PrepareIniFile(ini, nullptr);
    const std::string openViews(zelvo::gui::kViewSlotCount, o.views ? '1' : '0');
    const std::vector<CIniEntry> entries = {
        {zelvo::kIniMainSection, zelvo::kIniOpenViewsKey, openViews},
        {"DataSrc", "Src", "0"},
        {"DataSrc", "SerPort", link},
        {"DataSrc", "SerBaud", std::to_string(kLineBaud)}};
    if (!ini.Write(entries)) {
      std::fprintf(stderr, "zelvobench_gui: cannot write %s\n", iniPath.c_str());
      return 1;
    }
  }

  PrintingPrompt prompt;
  LatencyRecorder recorder(written);
  int viewsOpen = 0;
  {
    zelvo::gui::CZelvoDemoApp app;
    app.SetPrompt(&prompt);
    app.SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    if (!app.InitInstance(iniPath, false)) {
      std::fprintf(stderr, "zelvobench_gui: the main window did not start\n");
      return 1;
    }
    CMainFrame& frame = *app.MainFrame();
    if (o.views) {
      // Start-up leaves the Wheeltick Graph closed whatever the settings say.
      if (frame.SlotFrame(zelvo::gui::kSlotWheeltick) == nullptr)
        frame.ToggleView(zelvo::gui::kSlotWheeltick);
      frame.OnCommand(cmd::kWindowTile);
    }
    frame.OnCommand(cmd::kOpenDataSource);
    if (!frame.SourceOpen() || frame.Document() == nullptr) {
      std::fprintf(stderr, "zelvobench_gui: the data source did not open on %s\n", link.c_str());
      return 1;
    }
    // As the demo does: the answer names the target software. It opens the
    // Response view, so only with every view open.
    if (o.views) frame.OnCommand(cmd::kPollSwVersion);
    for (int i = 0; i < zelvo::gui::kViewSlotCount; ++i)
      if (i != zelvo::gui::kSlotConnection && frame.SlotFrame(i) != nullptr) ++viewsOpen;

    // The census: a stamp view before every view of the document and after
    // each, in the document's order (the first stamp keeps the document from
    // ever being without views meanwhile).
    Census census;
    double lastStamp = 0;
    std::vector<std::unique_ptr<StampView>> stamps;
    if (o.census) {
      zelvo::gui::CFeedDoc* doc = frame.Document();
      const std::vector<zelvo::gui::CView*> views = doc->Views();
      stamps.push_back(std::make_unique<StampView>(census, std::string(), lastStamp));
      stamps.back()->AttachDocument(doc);
      for (zelvo::gui::CView* v : views) {
        doc->RemoveView(v);
        doc->AddView(v);
        stamps.push_back(std::make_unique<StampView>(census, v->Info().title, lastStamp));
        stamps.back()->AttachDocument(doc);
      }
      qapp.SetCensus(&census);
    }

    auto probe = std::make_unique<ProbeView>(recorder);
    probe->AttachDocument(frame.Document());
    qapp.Watch(&frame, &recorder);

    if (!WaitFor([&] { return recorder.Viewed() >= 3; }, 120)) {
      std::fprintf(stderr, "zelvobench_gui: no epoch reached the views within two minutes\n");
      return 1;
    }
    const std::string loadBefore = LoadAverage();
    RunFor(o.warmup);

    // The measurement.
    recorder.SetMeasuring(true);
    census.Clear();
    qapp.SetCounting(true);
    const Clock::time_point wall0 = Clock::now();
    const double cpu0 = ProcessCpuSeconds();
    const std::chrono::nanoseconds sim0 = sim.ThreadCpuTime();
    const std::uint64_t bytes0 = written.Bytes();
    const std::uint64_t epochs0 = written.Epochs();
    const std::uint64_t viewed0 = recorder.Viewed();
    rusage ru0{};
    ::getrusage(RUSAGE_SELF, &ru0);
    RunFor(o.seconds);
    const double cpu1 = ProcessCpuSeconds();
    const std::chrono::nanoseconds sim1 = sim.ThreadCpuTime();
    const std::uint64_t bytes1 = written.Bytes();
    const std::uint64_t epochs1 = written.Epochs();
    const std::uint64_t viewed1 = recorder.Viewed();
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    rusage ru1{};
    ::getrusage(RUSAGE_SELF, &ru1);
    recorder.SetMeasuring(false);
    qapp.SetCounting(false);
    const std::string loadAfter = LoadAverage();
    // The last epochs of the measurement wait for their repaint.
    WaitFor([&] { return !recorder.Waiting(); }, 10);

    const double bytes = static_cast<double>(bytes1 - bytes0);
    const double simCpu = std::chrono::duration<double>(sim1 - sim0).count();
    const double processCpu = cpu1 - cpu0;
    const double programCpu = processCpu - simCpu;
    const auto tv = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
    };
    const double user = tv(ru1.ru_utime) - tv(ru0.ru_utime);
    const double system = tv(ru1.ru_stime) - tv(ru0.ru_stime);

    std::vector<double> toViews, toPaint;
    for (const EpochTimes& e : recorder.Done()) {
      toViews.push_back(static_cast<double>(e.viewed - e.written) * 1e-6);
      toPaint.push_back(static_cast<double>(e.painted - e.written) * 1e-6);
    }
    const Spread v = SpreadOf(toViews);
    const Spread p = SpreadOf(toPaint);

    std::printf(
        "zelvobench_gui: views %s (%d open%s), main window %dx%d on %s, serial source on a pty "
        "at %ld baud\n",
        o.views ? "all" : "none", viewsOpen, o.views ? ", tiled" : "", frame.width(),
        frame.height(), qPrintable(QGuiApplication::platformName()), kLineBaud);
    std::printf("machine: %s, %ld cores; load average %s before, %s after\n", CpuModel().c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    std::printf("simulator: speed %.1f (%.0f bytes per simulated second), DR messages on\n",
                simOptions.speed, perSimSecond);
    std::printf(
        "stream: %.0f bytes/s over %.1f s (%.0f KB), %.1f epochs/s; %llu epochs written, %llu "
        "reached the views\n",
        bytes / wall, wall, bytes / 1024, static_cast<double>(epochs1 - epochs0) / wall,
        static_cast<unsigned long long>(epochs1 - epochs0),
        static_cast<unsigned long long>(viewed1 - viewed0));
    std::printf(
        "CPU: %.1f %% of one core per second of stream (process %.1f %%: user %.1f %%, system %.1f "
        "%%; minus the simulator thread %.1f %%)\n",
        100 * programCpu / wall, 100 * processCpu / wall, 100 * user / wall, 100 * system / wall,
        100 * simCpu / wall);
    std::printf("CPU scaled to exactly %.0f bytes/s: %.1f %% of one core\n", kLineBytesPerSecond,
                bytes > 0 ? 100 * programCpu / bytes * kLineBytesPerSecond : 0.0);
    std::printf("latency, write -> every view updated: median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                v.median, v.p95, v.max);
    if (p.max > 0)
      std::printf(
          "latency, write -> repainted (byte-to-view): median %.1f ms, p95 %.1f ms, max %.1f ms "
          "(%zu epochs)\n",
          p.median, p.p95, p.max, toPaint.size());
    else
      std::printf("latency, write -> repainted: no repaint followed an epoch\n");
    std::printf(
        "repaints: %.1f/s of the main window, %.0f widget paints/s (%llu outside them); %.0f "
        "layout requests/s\n",
        static_cast<double>(recorder.Flushes()) / wall, static_cast<double>(qapp.Paints()) / wall,
        static_cast<unsigned long long>(qapp.PaintsOutside()),
        static_cast<double>(qapp.Layouts()) / wall);
    if (recorder.Unmatched() > 0)
      std::printf("note: %llu epochs reached the views without a matching write\n",
                  static_cast<unsigned long long>(recorder.Unmatched()));

    if (o.census) census.Print(wall);

    qapp.SetCensus(nullptr);
    qapp.Watch(nullptr, nullptr);
    probe.reset();
    stamps.clear();
    app.ExitInstance();
  }
  sim.Stop();
  if (o.keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
