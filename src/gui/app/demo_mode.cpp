#include "app/demo_mode.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "messages/catalogue.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace zelvo::gui {

namespace {

// Where the four text views sit in the demo's main window: a two-by-two grid
// of the MDI area (left, top, right, bottom).
struct Place {
  const char* section;
  int l, t, r, b;
};
constexpr Place kPlaces[] = {
    {"VwOutput", 0, 0, 500, 300},
    {"VwResp", 500, 0, 1000, 300},
    {"VwDbg", 0, 300, 500, 600},
    {"VwErr", 500, 300, 1000, 600},
};

// The four text views in a two-by-two grid over the whole MDI area. The
// main window may reach its maximised size only after the views opened (a
// window manager answers later), so the grid follows the area's size until
// the user moves or resizes one of the views.
class CDemoGrid : public QObject {
 public:
  CDemoGrid(QWidget* area, std::vector<CFrameView*> frames) : QObject(area), m_Area(area) {
    for (CFrameView* f : frames) m_Frames.emplace_back(f);
    area->installEventFilter(this);
    Arrange();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_Area && event->type() == QEvent::Resize) {
      if (Untouched())
        Arrange();
      else
        deleteLater();
    }
    return false;
  }

 private:
  bool Untouched() const {
    for (std::size_t i = 0; i < m_Frames.size(); ++i)
      if (m_Frames[i].isNull() || m_Frames[i]->isMaximized() || m_Frames[i]->isMinimized() ||
          m_Frames[i]->geometry() != m_Placed[i])
        return false;
    return true;
  }
  void Arrange() {
    const QSize area = m_Area->size();
    m_Placed.assign(m_Frames.size(), QRect());
    if (area.width() < 400 || area.height() < 300) return;
    const int w = area.width() / 2;
    const int h = area.height() / 2;
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
      const int k = static_cast<int>(i);
      // The right-hand and bottom views take the odd pixel.
      const QRect r((k % 2) * w, (k / 2) * h, k % 2 == 1 ? area.width() - w : w,
                    k / 2 == 1 ? area.height() - h : h);
      m_Frames[i]->setGeometry(r);
      m_Placed[i] = m_Frames[i]->geometry();
    }
  }

  QWidget* m_Area;
  std::vector<QPointer<CFrameView>> m_Frames;
  std::vector<QRect> m_Placed;
};

}  // namespace

CDemoMode::CDemoMode() = default;
CDemoMode::~CDemoMode() {
  Stop();
}

std::string CDemoMode::DefaultFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/zelvodemo/demo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/zelvodemo/demo";
  return (std::filesystem::temp_directory_path() / "zelvodemo-demo").string();
}

int CDemoMode::Port() const {
  return m_Sim ? m_Sim->Port() : 0;
}

bool CDemoMode::Prepare(const std::string& dir, const zelvosim::SimOptions* simOptions) {
  m_Folder = dir.empty() ? DefaultFolder() : dir;
  std::error_code ec;
  std::filesystem::create_directories(m_Folder, ec);
  if (ec) {
    m_Error = "cannot create the folder " + m_Folder + ": " + ec.message();
    return false;
  }
  m_IniPath = m_Folder + "/ZelvoDemo.ini";
  m_LogPath = m_Folder + "/demo.gps";

  const zelvosim::SimOptions options = simOptions != nullptr ? *simOptions : zelvosim::SimOptions();
  m_Sim = std::make_unique<zelvosim::RxSimulator>(options);
  if (!m_Sim->StartTcp(0)) {
    m_Error = "the simulated receiver did not start: " + m_Sim->Error();
    m_Sim.reset();
    return false;
  }

  // A fresh settings file each run: the defaults, then the demo's choices.
  std::filesystem::remove(m_IniPath, ec);
  CIniFile ini(m_IniPath);
  PrepareIniFile(ini, nullptr);
  std::vector<CIniEntry> entries = {
      {kIniMainSection, kIniOpenViewsKey, kOpenViews},
      {"DataSrc", "Src", "0"},
      {"DataSrc", "SerPort", "TCP:127.0.0.1:" + std::to_string(m_Sim->Port())},
      {"DataSrc", "SerBaud", "115200"},
      {"Log", "File", m_LogPath},
  };
  std::string msgs(CLogSettings::kMidCount, '0');
  for (int mid = 0; mid < CLogSettings::kMidCount; ++mid)
    if (MidInLogFilter[mid]) msgs[static_cast<std::size_t>(mid)] = '1';
  entries.push_back({"Log", "Msgs", msgs});
  for (const Place& p : kPlaces)
    for (const CIniEntry& e : CWindowPlacement::Default(p.l, p.t, p.r, p.b).Entries(p.section))
      entries.push_back(e);
  if (!ini.Write(entries)) {
    m_Error = "cannot write the settings file " + m_IniPath;
    return false;
  }
  // The text log opens an existing file only.
  if (std::FILE* f = std::fopen(m_LogPath.c_str(), "w")) {
    std::fclose(f);
  } else {
    m_Error = "cannot create the log file " + m_LogPath;
    return false;
  }
  return true;
}

void CDemoMode::Start(CZelvoDemoApp& app) {
  CMainFrame* frame = app.MainFrame();
  if (frame == nullptr) return;
  // The four text views share the window's area in a two-by-two grid.
  std::vector<CFrameView*> frames;
  for (const int slot : {kSlotOutput, kSlotResponse, kSlotDebug, kSlotError})
    if (CFrameView* v = frame->SlotFrame(slot)) frames.push_back(v);
  if (frames.size() == 4) new CDemoGrid(frame->MdiArea()->viewport(), frames);
  frame->OnCommand(cmd::kOpenDataSource);
  if (!frame->SourceOpen()) return;
  frame->OnCommandString("startlog");
  frame->OnCommand(cmd::kPollSwVersion);
}

void CDemoMode::Stop() {
  if (m_Sim) m_Sim->Stop();
  m_Sim.reset();
}

}  // namespace zelvo::gui
