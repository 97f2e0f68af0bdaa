/*
 * Implements the main window: menus, toolbar and status panes, the MDI area with one frame per
 * view slot, and the single current document with its data source. Every command goes through
 * OnCommand. Before and after it runs, a CommandState snapshot is taken, and CommandEnabled,
 * CommandChecked and CommandDisabledReason set each action's enabling, check mark and tooltip.
 * Opening and closing the source, the log, the document and the views are tied together:
 * m_SourceOpen, m_Slots and the persisted m_OpenViews string must agree. Notifications that the
 * source raises from inside its delivery are posted back as queued calls. The file ends with
 * window arrangement and the saving and restoring of the main window's placement.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "aiding/aiding_service.h"
#include "app/action_nav_commands.h"
#include "app/command_ids.h"
#include "app/command_reasons.h"
#include "app/desktop_menus.h"
#include "app/feed_doc.h"
#include "app/poll_dr_commands.h"
#include "app/qt_timer_backend.h"
#include "app/receiver_host.h"
#include "app/status_pane.h"
#include "app/toolbar_icons.h"
#include "app/window_arrange.h"
#include "app/zelvo_app.h"
#include "dialogs/collection_commands.h"
#include "dialogs/dlg_dss.h"
#include "dialogs/dlg_enter_text.h"
#include "dialogs/dlg_log_settings.h"
#include "dialogs/dlg_preferences.h"
#include "dialogs/dlg_str_sim.h"
#include "dialogs/dlg_target_sw.h"
#include "dialogs/file_chooser.h"
#include "messages/cdata.h"
#include "output/collection.h"
#include "output/log_file.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "transport/link_inputs.h"
#include "transport/send_path.h"
#include "transport/src_data_gpsd.h"
#include "transport/src_data_serial.h"
#include "views/view_accuracy.h"
#include "views/view_aux_output.h"
#include "views/view_cmd_timeline.h"
#include "views/view_connection.h"
#include "views/view_debug.h"
#include "views/view_dgps.h"
#include "views/view_dr20.h"
#include "views/view_dr20_sensor.h"
#include "views/view_eph_info.h"
#include "views/view_error.h"
#include "views/view_geod.h"
#include "views/view_link_health.h"
#include "views/view_map.h"
#include "views/view_nav.h"
#include "views/view_output.h"
#include "views/view_radar.h"
#include "views/view_response.h"
#include "views/view_sense_graph.h"
#include "views/view_signal.h"
#include "views/view_timing.h"
#include "views/view_ttff.h"
#include "views/view_wheeltick.h"

namespace zelvo::gui {

namespace {

// Two-byte poll payloads, sent with sizeof as the length, so each send passes 2.
constexpr std::uint8_t kPollSwVersion[] = {132, 0};
constexpr std::uint8_t kPollClockStatus[] = {144, 0};
constexpr std::uint8_t kPollNavParameters[] = {152, 0};

// The log file's window onto the main window: title, status pane and the
// NMEA mode. It outlives every document.
class CLogHost : public IDocumentSink {
 public:
  // Only the status text, the title and the NMEA-mode query reach the frame. Every other sink call
  // is dropped, and target detection always refuses.
  explicit CLogHost(CMainFrame& frame) : m_Frame(frame) {}
  void Notify(int, CData*) override {}
  void UpdateViews(int, CData*) override {}
  void ReportText(const char*) override {}
  void SetStatusText(const char* text) override { m_Frame.SetStatusText(text); }
  void RefreshTitle() override { m_Frame.RefreshTitle(); }
  void NmeaHook() override {}
  bool NmeaMode() const override { return m_Frame.NmeaMode(); }
  void SetNmeaMode(bool) override {}
  void OnSoftwareVersion(const char*) override {}
  bool StartTargetDetection() override { return false; }
  void EndTargetDetectionRequest() override {}

 private:
  CMainFrame& m_Frame;
};

// The extended-ephemeris commands' message boxes.
class CEeMessages : public IEeUserSink {
 public:
  explicit CEeMessages(IPrompt& prompt) : m_Prompt(prompt) {}
  // The information box has its own title; the refusal of a file has the
  // program's title and a warning.
  void ShowMessage(const char* title, const char* text) override {
    // A null title means the refusal case: the program caption and a warning icon. Any other title
    // is shown with an information icon.
    m_Prompt.MessageBox(
        text, title != nullptr ? title : kAppCaption,
        IPrompt::kOk | (title != nullptr ? IPrompt::kIconInformation : IPrompt::kIconWarning));
  }

 private:
  IPrompt& m_Prompt;
};

// A menu text as read: the mnemonic marks go, "&&" stands for one "&".
QString Plain(const QString& menuText) {
  // Example traces: "&Data Source..." gives "Data Source...". "S&ynchronize Protocol && Baud Rate"
  // gives "Synchronize Protocol & Baud Rate": at "&&" one "&" is added, the index moves to the
  // second "&", and that one is skipped. A trailing lone "&" is dropped.
  QString s;
  s.reserve(menuText.size());
  for (qsizetype i = 0; i < menuText.size(); ++i) {
    if (menuText[i] == QLatin1Char('&')) {
      if (i + 1 < menuText.size() && menuText[i + 1] == QLatin1Char('&')) s += QLatin1Char('&');
      ++i;
      if (i < menuText.size() && menuText[i] != QLatin1Char('&')) s += menuText[i];
      continue;
    }
    s += menuText[i];
  }
  return s;
}

// A title as a menu item's text: every "&" doubled, so none is a mnemonic.
QString Escaped(QString title) {
  // Example: a window title "A & B" becomes "A && B", which a menu shows as "A & B" with no
  // mnemonic.
  return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

constexpr char kReady[] = "Ready";
// The idle text shown after the data source settings are accepted while nothing is connected.
constexpr char kConnectHint[] = "Press Ctrl+D to open the data source";
// The minimum gap between two flips of the activity light, checked in PostDataArrived.
constexpr qint64 kActivityFlipMs = 200;
constexpr char kNewSourceQuestion[] =
    "Applying the data source settings closes the data source and the log file.  Apply them "
    "now?";
constexpr char kLastViewQuestion[] =
    "Closing the last view closes the data source and the log file.  Close them as well?";
constexpr int kDetectedShownMs = 10000;           // how long the detected target is shown
constexpr char kEnabledTip[] = "enabledToolTip";  // action property

}  // namespace

// The timer backend sends every tick to OnTimerTick, which forwards it to the table made just
// below.
CMainFrame::CMainFrame(CZelvoDemoApp& app)
    : m_App(app),
      m_Mdi(new QMdiArea(this)),
      m_TimerBackend(std::make_unique<CQtTimerBackend>([this](int id) { OnTimerTick(id); })),
      m_LogSink(std::make_unique<CLogHost>(*this)),
      m_PollDrCommands(std::make_unique<CPollDrCommands>(*this)),
      m_ReceiverHost(std::make_unique<CReceiverHost>(*this, app)),
      m_Commands(std::make_unique<CActionNavCommands>(*this)) {
  setObjectName(QStringLiteral("MainFrame"));
  SetReceiverControl(m_ReceiverHost.get());
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(AppIcon());
  // The table gets a test that reads m_SourceOpen at the moment it is asked, not a copy.
  m_Timers = std::make_unique<CTimerTable>(*m_TimerBackend, [this] { return m_SourceOpen; });
  CTimerTable::SetCurrent(m_Timers.get());
  // Every command sent from now on lands in the timeline, view open or not.
  zelvo::SetCommandTimeline(&ProgramCommandTimeline());

  // OpenViews: all '0', then as many characters of the stored text as there
  // are slots (a file from before the newer slots has fewer).
  m_OpenViews.assign(kViewSlotCount, '0');
  CMainSettings main;
  main.Load(app.Ini());
  // Example: a stored "101" with more slots than that copies three characters and leaves the rest
  // '0'. A stored text longer than kViewSlotCount is cut off.
  for (std::size_t i = 0; i < main.openViews.size() && i < m_OpenViews.size(); ++i)
    m_OpenViews[i] = main.openViews[i];

  CReceiverInitSettings ri;
  ri.Load(app.Ini());
  m_SetPcTime = ri.setPcTime != 0;
  ApplyPreferences();

  m_ViewServices.log = &app.Log();
  m_ViewServices.target = [this] { return m_App.Target().Number(); };
  m_ViewServices.openPreferences = [this] { ShowPreferences(); };
  m_ViewServices.command = [this](int id) { OnCommand(id); };
  // The one-second resend of Disable Broadcast Ephemeris lives in the serial
  // family of sources (TCP included).
  auto serialSource = [this]() -> CSrcDataSerial* {
    // The cast gives null for a main source outside the serial family, and the getter below then
    // reports 0 while the setter does nothing. Without a document, the lambda returns null before
    // any cast.
    return m_Doc ? dynamic_cast<CSrcDataSerial*>(m_Doc->Source().MainSource()) : nullptr;
  };
  // True only with a document whose main source exists and is a receiver link.
  m_ViewServices.liveSource = [this] {
    const CSrcData* main = m_Doc ? m_Doc->Source().MainSource() : nullptr;
    return main != nullptr && main->IsReceiverLink();
  };
  m_ViewServices.broadcastEphResend = [serialSource] {
    CSrcDataSerial* s = serialSource();
    return s != nullptr ? s->DisableBroadcastEphCountdown() : 0;
  };
  m_ViewServices.setBroadcastEphResend = [serialSource](int state) {
    if (CSrcDataSerial* s = serialSource()) s->SetDisableBroadcastEphCountdown(state);
  };

  // The callback sends the software-version and navigation-parameter polls. SendPoll drops them
  // unless a document exists and the source is open.
  app.Log().SetServices(&app.Ini(), m_LogSink.get(), &app.Prompt(), [this] {
    SendPoll(kPollSwVersion, sizeof kPollSwVersion);
    SendPoll(kPollNavParameters, sizeof kPollNavParameters);
  });

  m_Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_Mdi->setBackground(QColor(128, 128, 128));
  setCentralWidget(m_Mdi);

  // The icons must exist before BuildToolBar, which puts them on the source and pause buttons.
  m_IconClosed = SourceClosedIcon();
  m_IconOpen = SourceOpenIcon();
  m_IconLost = SourceLostIcon();
  m_IconActivityA = ActivityIcon(false);
  m_IconActivityB = ActivityIcon(true);

  // BuildToolBar looks actions up with Action(id), which returns null for an id AddItem has not
  // created yet, so the menus are built first.
  BuildMenus();
  BuildToolBar();

  // Status bar: pane 0 for messages, the link field, then the log state,
  // which gives way to the messages (shortened, whole in its tooltip).
  m_LinkPane = new QLabel(this);
  m_LinkPane->setObjectName(QStringLiteral("LinkPane"));
  m_LinkPane->setTextFormat(Qt::PlainText);
  // At least 28 average characters wide, so the link text does not make the status bar jump.
  m_LinkPane->setMinimumWidth(28 * statusBar()->fontMetrics().averageCharWidth());
  m_LinkPane->setToolTip(QStringLiteral("The data source's link"));
  statusBar()->addPermanentWidget(m_LinkPane);
  m_LogPane = new CStatusPane(16, 40, this);
  m_LogPane->setObjectName(QStringLiteral("LogPane"));
  statusBar()->addPermanentWidget(m_LogPane);
  // Pane 0 falls back to the idle text whenever no tip or message shows.
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (text.isEmpty() && !m_IdleMessage.isEmpty()) statusBar()->showMessage(m_IdleMessage);
  });
  SetIdleMessage(QString::fromLatin1(kReady));

  // The log's lines reach the disk at least once a second, also while
  // nothing new is written, so that a crash or a kill loses at most a second.
  auto* logFlush = new QTimer(this);
  logFlush->setObjectName(QStringLiteral("LogFlushTimer"));
  connect(logFlush, &QTimer::timeout, this, [this] { m_App.Log().Flush(); });
  logFlush->start(1000);

  // The link field and the views' stale marks follow the data age.
  auto* linkTimer = new QTimer(this);
  linkTimer->setObjectName(QStringLiteral("LinkStatusTimer"));
  connect(linkTimer, &QTimer::timeout, this, [this] { UpdateLinkStatus(); });
  linkTimer->start(1000);

  // The same default size RestorePlacement falls back on.
  resize(1024, 732);
  RefreshTitle();
  UpdateCommandUi();
  UpdateLinkStatus();
}

// Shutdown does nothing when closeEvent has already run it. The receiver control and the current
// timer table are cleared only while they still point at this frame's objects.
CMainFrame::~CMainFrame() {
  Shutdown();
  if (ReceiverControl() == m_ReceiverHost.get()) SetReceiverControl(nullptr);
  WaitForDeferredWorkers();
  if (CTimerTable::Current() == m_Timers.get()) CTimerTable::SetCurrent(nullptr);
}

// ---------------------------------------------------------------------------
// Menus and toolbar

QAction* CMainFrame::AddItem(QMenu* menu, int id, const QString& text, bool checkable) {
  // The action is parented to the frame and named "cmd" plus the id. Its label is the plain menu
  // path: AddItem(setup, cmd::kDataSource, "&Data Source...") stores "Setup > Data Source...".
  // With a null menu, the label is the text alone and the action is added nowhere. Using the same
  // id twice replaces the map entries.
  auto* a = new QAction(text, this);
  a->setData(id);
  a->setCheckable(checkable);
  a->setObjectName(QStringLiteral("cmd%1").arg(id));
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_Actions[id] = a;
  const QString path = menu != nullptr ? Plain(menu->title()) + QStringLiteral(" > ") : QString();
  m_Labels[id] = path + Plain(text);
  if (menu != nullptr) menu->addAction(a);
  return a;
}

void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  m_Desktop = new CDesktopMenus(*this);
  // File goes on the bar first, so it is the leftmost menu.
  m_Desktop->AddFileMenu(bar);

  QMenu* setup = bar->addMenu(QStringLiteral("&Setup"));
  AddItem(setup, cmd::kTargetSw, QStringLiteral("&Target S/W..."));
  AddItem(setup, cmd::kDataSource, QStringLiteral("&Data Source..."))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  AddItem(setup, cmd::kGpsTimeToPcTime, QStringLiteral("&GPS Time --> PC Time"), true);
  AddItem(setup, cmd::kPreferences, QStringLiteral("&Preferences..."));
  AddItem(setup, cmd::kSetupStr4500, QStringLiteral("&Setup Spirent STR4500"));
  setup->addSeparator();
  AddItem(setup, cmd::kAbout, QStringLiteral("&About ZelvoDemo..."));
  setup->addSeparator();
  AddItem(setup, cmd::kExit, QStringLiteral("E&xit"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The same QAction sits in both menus, so its enabling and its Ctrl+Q shortcut are shared.
  m_Desktop->FileMenu()->addAction(Action(cmd::kExit));

  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  for (int slot : {kSlotSignal, kSlotMap, kSlotRadar}) {
    const ViewSlot& s = kViewSlots[static_cast<std::size_t>(slot)];
    // kViewSlots is indexed by slot number, and its menu texts are UTF-8.
    AddItem(view, s.commandId, QString::fromUtf8(s.menuText), true);
  }
  m_MessagesMenu = view->addMenu(QStringLiteral("M&essages"));
  for (int slot : {kSlotDebug, kSlotResponse, kSlotOutput, kSlotError, kSlotNav, kSlotDgps,
                   kSlotGeod, kSlotTiming, kSlotAuxOutput, kSlotDr20, kSlotDr20Sensor,
                   kSlotZelvoSenseGraph, kSlotWheeltick, kSlotEphInfo, kSlotSignalFromTracker,
                   kSlotLinkHealth, kSlotCommandTimeline}) {
    const ViewSlot& s = kViewSlots[static_cast<std::size_t>(slot)];
    AddItem(m_MessagesMenu, s.commandId, QString::fromUtf8(s.menuText), true);
  }
  AddItem(m_MessagesMenu, cmd::kViewMmf, QStringLiteral("MMF"));
  AddItem(m_MessagesMenu, cmd::kViewZelvoSense, QStringLiteral("ZelvoSense"));

  QMenu* action = bar->addMenu(QStringLiteral("&Action"));
  AddItem(action, cmd::kOpenDataSource, QStringLiteral("Open &Data Source"), true)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  AddItem(action, cmd::kOpenLogFile, QStringLiteral("Open &Log File..."), true);
  AddItem(action, cmd::kPutTextInLog, QStringLiteral("Put Text in Log &File..."));
  AddItem(action, cmd::kPauseDisplay, QStringLiteral("&Pause Display"), true);
  action->addSeparator();
  AddItem(action, cmd::kInitDataSource, QStringLiteral("&Initialize Data Source..."));
  AddItem(action, cmd::kSwitchToNmea, QStringLiteral("Switch to &NMEA Protocol..."));
  AddItem(action, cmd::kSwitchToZelvo, QStringLiteral("Switch to &Zelvo Protocol"));
  AddItem(action, cmd::kSyncProtocolBaud, QStringLiteral("S&ynchronize Protocol && Baud Rate"));
  AddItem(action, cmd::kSwitchToUser1, QStringLiteral("Switch to &User1 Protocol"));
  action->addSeparator();
  AddItem(action, cmd::kSetMainSerialPort, QStringLiteral("Set &Main Serial Port..."));
  AddItem(action, cmd::kSetDgpsSerialPort, QStringLiteral("Set D&GPS Serial Port..."));
  AddItem(action, cmd::kSetUartConfig, QStringLiteral("Set UART &Configuration..."));
  action->addSeparator();
  AddItem(action, cmd::kSetAlmanac, QStringLiteral("Set &Almanac..."));
  AddItem(action, cmd::kSetEphemeris, QStringLiteral("Set &Ephemeris..."));
  AddItem(action, cmd::kSetExtendedEphemeris, QStringLiteral("Set E&xtended Ephemeris..."));
  AddItem(action, cmd::kSwitchOperatingMode, QStringLiteral("Switch &Operating Mode..."));
  AddItem(action, cmd::kSwitchKc2xConfig, QStringLiteral("Switch KC2x SW Config"));
  AddItem(action, cmd::kDisableBroadcastEph, QStringLiteral("Disable &Broadcast Ephemeris"));
  QMenu* agc = action->addMenu(QStringLiteral("AGC &Settings"));
  AddItem(agc, cmd::kAgcIfBwMode, QStringLiteral("&IF BW Mode"));
  AddItem(agc, cmd::kAgcRfPowerMode, QStringLiteral("&RF Power Mode"));
  AddItem(agc, cmd::kAgcIfTestPoint, QStringLiteral("IF &Test Point Access Mode"));
  AddItem(agc, cmd::kAgcExternalInternal, QStringLiteral("&External/Internal AGC"));
  for (int id :
       {cmd::kAgcIfBwMode, cmd::kAgcRfPowerMode, cmd::kAgcIfTestPoint, cmd::kAgcExternalInternal})
    m_Labels[id] = QStringLiteral("Action > ") + m_Labels[id];
  action->addSeparator();
  AddItem(action, cmd::kSetLowPower, QStringLiteral("Set Lo&w Power (PulsePower)..."));
  AddItem(action, cmd::kSetApm, QStringLiteral("Set Ad&vanced Power Management (APM)..."));
  AddItem(action, cmd::kSetMessageRate, QStringLiteral("Set Message &Rate..."));
  action->addSeparator();
  AddItem(action, cmd::kTransmitSerialMessage, QStringLiteral("&Transmit Serial Message..."));
  AddItem(action, cmd::kPeekPoke, QStringLiteral("Pee&k/Poke Memory..."));

  QMenu* nav = bar->addMenu(QStringLiteral("&Navigation"));
  AddItem(nav, cmd::kNavModeMask, QStringLiteral("&Mode Mask..."));
  AddItem(nav, cmd::kNavDopMask, QStringLiteral("&DOP Mask..."));
  AddItem(nav, cmd::kNavDgpsMode, QStringLiteral("D&GPS Mode..."));
  AddItem(nav, cmd::kNavElevationMask, QStringLiteral("&Elevation Mask..."));
  AddItem(nav, cmd::kNavPowerMask, QStringLiteral("&Power Mask..."));
  AddItem(nav, cmd::kNavStaticNav, QStringLiteral("&Static Navigation..."));
  AddItem(nav, cmd::kNavDgpsSource, QStringLiteral("DGPS S&ource..."));
  AddItem(nav, cmd::kNavSbasControl, QStringLiteral("SB&AS Control..."));
  nav->addSeparator();
  AddItem(nav, kViewSlots[kSlotAccuracy].commandId,
          QString::fromUtf8(kViewSlots[kSlotAccuracy].menuText), true);
  AddItem(nav, kViewSlots[kSlotTtff].commandId, QString::fromUtf8(kViewSlots[kSlotTtff].menuText),
          true);

  QMenu* poll = bar->addMenu(QStringLiteral("&Poll"));
  AddItem(poll, cmd::kPollSwVersion, QStringLiteral("&SW Version"));
  AddItem(poll, cmd::kPollClockStatus, QStringLiteral("&Clock Status"));
  AddItem(poll, cmd::kPollNavParameters, QStringLiteral("&Nav Parameters"));
  AddItem(poll, cmd::kPollAlmanac, QStringLiteral("&Almanac..."));
  AddItem(poll, cmd::kPollEphemeris, QStringLiteral("&Ephemeris..."));
  AddItem(poll, cmd::kPollEphemerisState, QStringLiteral("Ephemeris S&tate"));
  AddItem(poll, cmd::kPollExtendedEphemeris, QStringLiteral("E&xtended Ephemeris"));
  AddItem(poll, cmd::kPollAgcIfBandwidth, QStringLiteral("AGC &IF Bandwidth Mode"));
  AddItem(poll, cmd::kPollAgcRfPowerMode, QStringLiteral("AGC &RF Power Mode"));
  AddItem(poll, cmd::kPollBtAddress, QStringLiteral("&Bluetooth Address"));
  AddItem(poll, cmd::kPollBtNumPaired, QStringLiteral("Num &Paired Devices"));
  AddItem(poll, cmd::kPollBtPairedDevice, QStringLiteral("&Get Paired Device..."));
  AddItem(poll, cmd::kPollBtDynamicConfig, QStringLiteral("Get &Dynamic Config"));

  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  AddItem(window, cmd::kWindowCascade, QStringLiteral("&Cascade"));
  AddItem(window, cmd::kWindowTile, QStringLiteral("&Tile"));
  AddItem(window, cmd::kWindowArrangeIcons, QStringLiteral("&Arrange Icons"));
  AddItem(window, cmd::kWindowCloseAll, QStringLiteral("Close A&ll"));
  // Below it, the open views (RebuildWindowList).
  m_WindowListSeparator = window->addSeparator();

  // The ZelvoDR menu exists only while the target software is of the
  // ZelvoDR family (RebuildDrMenu).
  m_DrMenu = new QMenu(QStringLiteral("Zelvo&DR"), this);
  AddItem(m_DrMenu, cmd::kDrNavModeControl, QStringLiteral("&Navigation Mode Control..."));
  AddItem(m_DrMenu, cmd::kDrGyroFactoryCal, QStringLiteral("&Gyro Factory Calibration..."));
  AddItem(m_DrMenu, cmd::kDrSensorParams, QStringLiteral("DR &Sensor's Parameters..."));
  AddItem(m_DrMenu, cmd::kDrPollGyroFactoryCal, QStringLiteral("&Poll Gyro Factory Calibration"));
  AddItem(m_DrMenu, cmd::kDrPollSensorParams, QStringLiteral("P&oll Sensor's Parameters"));
  AddItem(m_DrMenu, cmd::kDrInitialUserInput, QStringLiteral("Set DR &Initial User Input..."));
  AddItem(m_DrMenu, cmd::kDrGenericSensorParam,
          QStringLiteral("Set/Poll G&eneric Sensor Param..."));

  // Help is added after every receiver menu, and RebuildDrMenu inserts the DR menu before it, so
  // Help stays last.
  m_Desktop->AddHelpMenu(bar);

  // The order is fixed. AdjustPopup and RebuildWindowList read m_Menus by index (0 Setup, 1 View,
  // 2 Action, 4 Poll, 5 Window), so a reorder here breaks them.
  m_Menus = {setup, view, action, nav, poll, window};
  for (QMenu* m : m_Menus) {
    m->setToolTipsVisible(true);
    // Top menus change their items first, then refresh enabling. The submenus below only refresh.
    connect(m, &QMenu::aboutToShow, this, [this, m] {
      AdjustPopup(m);
      UpdateCommandUi();
    });
  }
  connect(m_MessagesMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
  connect(agc, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
  connect(m_DrMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);

  // F6 and Shift+F6: next and previous window.
  auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
  connect(next, &QShortcut::activated, m_Mdi, &QMdiArea::activateNextSubWindow);
  auto* prev = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
  connect(prev, &QShortcut::activated, m_Mdi, &QMdiArea::activatePreviousSubWindow);
}

void CMainFrame::BuildToolBar() {
  QToolBar* tb = addToolBar(QStringLiteral("Toolbar"));
  tb->setObjectName(QStringLiteral("Toolbar"));
  tb->setMovable(false);
  // The icons are 24 by 24 pixels.
  tb->setIconSize(QSize(24, 24));
  const auto std = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
  Action(cmd::kDataSource)->setIcon(std(QStyle::SP_DirOpenIcon));
  Action(cmd::kTargetSw)->setIcon(std(QStyle::SP_ComputerIcon));
  Action(cmd::kOpenLogFile)->setIcon(std(QStyle::SP_FileDialogDetailedView));
  Action(cmd::kPutTextInLog)->setIcon(std(QStyle::SP_FileDialogContentsView));
  // The source button starts with the closed icon. UpdateCommandUi replaces it with the lost or
  // open icon as the state changes.
  Action(cmd::kOpenDataSource)->setIcon(m_IconClosed);
  // FlipIcon gets m_ActivityShown, the same flag SetActivityImage writes through, so the button
  // paints whichever image the flag holds when it is painted.
  Action(cmd::kPauseDisplay)->setIcon(FlipIcon(m_IconActivityA, m_IconActivityB, m_ActivityShown));
  // Not a question mark: the button asks the receiver, it is no help.
  Action(cmd::kPollSwVersion)->setIcon(std(QStyle::SP_BrowserReload));
  Action(cmd::kAbout)->setIcon(std(QStyle::SP_MessageBoxInformation));
  // The order on the toolbar. A separator follows Target S/W and Put Text in Log.
  for (int id : {cmd::kDataSource, cmd::kTargetSw, cmd::kOpenLogFile, cmd::kPutTextInLog,
                 cmd::kOpenDataSource, cmd::kPauseDisplay}) {
    tb->addAction(Action(id));
    if (id == cmd::kTargetSw || id == cmd::kPutTextInLog) tb->addSeparator();
  }
  tb->addSeparator();
  tb->addAction(Action(cmd::kPollSwVersion));
  tb->addSeparator();
  tb->addAction(Action(cmd::kAbout));
  for (QAction* a : tb->actions()) {
    if (a->isSeparator()) continue;
    // In the menus these items show their check marks, not their pictures.
    a->setIconVisibleInMenu(false);
  }
  // ApplyTips sets the base tooltips. They are copied into a property so UpdateCommandUi can add a
  // reason without stacking one reason on another. Actions not on the toolbar have no property, so
  // their tooltip is the reason alone.
  m_Desktop->ApplyTips(m_Actions, tb);
  // The tooltip an enabled command shows; a disabled one adds why.
  for (QAction* a : tb->actions()) a->setProperty(kEnabledTip, a->toolTip());
}

// Null for an id that AddItem never created.
QAction* CMainFrame::Action(int id) const {
  auto it = m_Actions.find(id);
  return it != m_Actions.end() ? it->second : nullptr;
}

// The receiver's menus, without File and Help.
static QList<QAction*> ReceiverMenus(const QMenuBar* bar, const CDesktopMenus* desktop) {
  // The bar's top-level actions without File and Help; the DR menu is included while it is on the
  // bar.
  QList<QAction*> tops = bar->actions();
  if (desktop != nullptr) {
    tops.removeAll(desktop->FileMenu()->menuAction());
    tops.removeAll(desktop->HelpMenu()->menuAction());
  }
  return tops;
}

QMenu* CMainFrame::TopMenu(int index) const {
  const QList<QAction*> tops = ReceiverMenus(menuBar(), m_Desktop);
  // Any index outside the list gives null.
  return index >= 0 && index < tops.size() ? tops[index]->menu() : nullptr;
}

int CMainFrame::TopMenuCount() const {
  return static_cast<int>(ReceiverMenus(menuBar(), m_Desktop).size());
}

// A snapshot that the enabling rules read. sendBlocked is filled only when the source is open and
// its main source is the gpsd kind.
CommandState CMainFrame::State() const {
  CommandState s;
  s.sourceOpen = m_SourceOpen;
  s.nmeaMode = m_NmeaMode;
  s.logOpen = m_App.Log().IsOpen();
  s.paused = m_Paused;
  s.setPcTime = m_SetPcTime;
  s.anyViewOpen = AnyViewOpen();
  s.target = m_App.Target().Number();
  if (const auto* gpsd = m_SourceOpen && m_Doc
                             ? dynamic_cast<const CSrcDataGpsd*>(m_Doc->Source().MainSource())
                             : nullptr)
    s.sendBlocked = gpsd->CommandsReason();
  for (int i = 0; i < kViewSlotCount; ++i)
    s.viewOpen[static_cast<std::size_t>(i)] = m_Slots[static_cast<std::size_t>(i)] != nullptr;
  return s;
}

// Runs before and after every command and whenever a menu opens. Each action gets its enabling,
// its check mark, and a tooltip that adds the reason on its own line when disabled. Example: base
// "Poll the version" with a reason gives "Poll the version\n" plus the reason; an empty base gives
// the reason alone.
void CMainFrame::UpdateCommandUi() {
  const CommandState s = State();
  for (auto& [id, a] : m_Actions) {
    const bool enabled = CommandEnabled(id, s);
    a->setEnabled(enabled);
    if (a->isCheckable()) a->setChecked(CommandChecked(id, s));
    // A disabled command says why when hovered.
    const QString tip = a->property(kEnabledTip).toString();
    const QString why = enabled ? QString() : QString::fromStdString(CommandDisabledReason(id, s));
    a->setToolTip(why.isEmpty() ? tip : tip.isEmpty() ? why : tip + QLatin1Char('\n') + why);
  }
  // Closed wins over lost, and lost wins over open.
  Action(cmd::kOpenDataSource)
      ->setIcon(!m_SourceOpen ? m_IconClosed
                : m_LinkLost  ? m_IconLost
                              : m_IconOpen);
  m_Desktop->Update(s);
}

// Changes a top menu's items just before it shows, based on the current target number and
// preferences. Items removed and added back end up at the end of their menu.
void CMainFrame::AdjustPopup(QMenu* menu) {
  const int t = m_App.Target().Number();
  if (menu == m_Menus[0]) {
    QAction* sim = Action(cmd::kSetupStr4500);
    menu->removeAction(sim);
    // Shown after Preferences when the preferences ask for it.
    if (m_ShowSimRemote) {
      const QList<QAction*> items = menu->actions();
      const qsizetype at = items.indexOf(Action(cmd::kPreferences));
      // Inserted before the item after Preferences. When Preferences is last or missing, the null
      // position appends it.
      menu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, sim);
    }
  } else if (menu == m_Menus[1]) {
    // Every time the View menu opens, these command ids are taken out of Messages. Only the three
    // DR-family ids and, for the EE family, one more are added back, at the end.
    for (int id : {32836, 32851, cmd::kViewZelvoSense, 32881, cmd::kViewMmf, 32850, 32857, 32869})
      m_MessagesMenu->removeAction(Action(id));
    if (CTargetSoftware::IsDrFamily(t))
      for (int id : {32836, 32851, 32881}) m_MessagesMenu->addAction(Action(id));
    if (CTargetSoftware::IsEeFamily(t)) m_MessagesMenu->addAction(Action(32857));
  } else if (menu == m_Menus[2]) {
    menu->removeAction(Action(cmd::kSwitchKc2xConfig));
    menu->removeAction(Action(cmd::kPeekPoke));
  } else if (menu == m_Menus[5]) {
    RebuildWindowList();
  } else if (menu == m_Menus[4]) {
    const int bt[] = {cmd::kPollBtAddress, cmd::kPollBtNumPaired, cmd::kPollBtPairedDevice,
                      cmd::kPollBtDynamicConfig};
    // Removing an action that is not in the menu does nothing, so the Bluetooth items can be
    // removed without checking first.
    for (int id : bt) menu->removeAction(Action(id));
    if (CTargetSoftware::IsBluetooth(t))
      for (int id : bt) menu->addAction(Action(id));
  }
}

// Adds or removes the DR menu to match the target, just before Help, and refreshes the enabling. A
// call that changes nothing only refreshes.
void CMainFrame::RebuildDrMenu() {
  const bool dr = CTargetSoftware::IsDrFamily(m_App.Target().Number());
  const bool present = menuBar()->actions().contains(m_DrMenu->menuAction());
  if (dr && !present) menuBar()->insertMenu(m_Desktop->HelpMenu()->menuAction(), m_DrMenu);
  if (!dr && present) menuBar()->removeAction(m_DrMenu->menuAction());
  menuBar()->update();
  UpdateCommandUi();
}

// ---------------------------------------------------------------------------
// Title and status bar

void CMainFrame::RefreshTitle() {
  CDataSrcSettings ds;
  ds.Load(m_App.Ini());
  // Before the first Data Source Setup no port is chosen: none is named.
  if (!m_App.Ini().Lookup(CDataSrcSettings::kSection, "SerPort")) ds.serPort.clear();
  QString title = QStringLiteral("ZelvoDemo %1 (Target SW: %2) ")
                      .arg(QLatin1String(CZelvoDemoApp::kVersion),
                           QString::fromStdString(m_App.Target().Text()));
  // A file source shows its file name. A port source shows port and baud: "COM3" at "115200" gives
  // "on COM3/115200".
  if (ds.src != 0)
    title += QString::fromStdString(ds.fileName);
  else if (!ds.serPort.empty())  // no port chosen yet: none is named
    title += QStringLiteral("on %1/%2")
                 .arg(QString::fromStdString(ds.serPort), QString::fromStdString(ds.serBaud));
  if (m_LinkLost) title += QStringLiteral(" - link lost");
  const CLogFile& log = m_App.Log();
  if (log.IsOpen()) {
    CLogSettings ls;
    ls.Load(m_App.Ini());
    title += QStringLiteral(" -> %1 since %2")
                 .arg(QString::fromStdString(ls.file),
                      QString::fromStdString(FormatLocalTime(log.OpenTime(), "%c")));
  }
  setWindowTitle(title);
  // RefreshTitle can run before BuildMenus, for example through the log's sink. The guard keeps
  // UpdateCommandUi, which uses m_Desktop, from running before the actions exist.
  if (!m_Actions.empty()) UpdateCommandUi();
}

void CMainFrame::SetStatusText(const char* text) {
  // A null text is treated as empty, and the text is trimmed before it goes into the log pane.
  QString s = QString::fromLocal8Bit(text != nullptr ? text : "");
  m_LogPane->setText(s.trimmed());
}

QString CMainFrame::LinkText() const {
  return m_LinkPane->text();
}

// Called by the one-second timer and after source changes. The guard covers calls made before the
// panes exist.
void CMainFrame::UpdateLinkStatus() {
  if (m_LinkPane == nullptr) return;
  zelvo::LinkStatusInputs in = zelvo::LinkInputsOf(m_Doc ? &m_Doc->Source() : nullptr);
  // A closed source is reported as no source, whatever the last document still holds.
  if (!m_SourceOpen) in.source = zelvo::LinkStatusInputs::Source::None;
  const zelvo::LinkStatus status = zelvo::FormLinkStatus(in);
  const QString text = QString::fromStdString(status.text);
  if (m_LinkPane->text() != text) m_LinkPane->setText(text);
  for (CFrameView* frame : m_Slots)
    if (frame != nullptr) frame->View()->SetStale(status.stale, status.staleSeconds);
  // Data that stopped leaves the activity light out, not lit as it was.
  if (status.stale) SetActivityImage(false);
  // Lost counts only while open. A change refreshes the title, which also swaps the source icon
  // through UpdateCommandUi.
  const bool lost = m_SourceOpen && status.lost;
  if (lost != m_LinkLost) {
    m_LinkLost = lost;
    RefreshTitle();  // and the toolbar's source button
  }
}

QString CMainFrame::LogPaneText() const {
  return m_LogPane->text();
}
QString CMainFrame::StatusText() const {
  return statusBar()->currentMessage();
}

QString CMainFrame::CommandLabel(int id) const {
  const auto it = m_Labels.find(id);
  // Empty for an id without an item.
  return it != m_Labels.end() ? it->second : QString();
}

// ---------------------------------------------------------------------------
// Commands

void CMainFrame::OnCommand(int id) {
  // A command reached through a shortcut while its item is disabled does
  // nothing, as a disabled menu item would.
  UpdateCommandUi();
  // Commands without a menu item follow the same rules.
  if (QAction* a = Action(id); a != nullptr ? !a->isEnabled() : !CommandEnabled(id, State()))
    return;

  // A view command only opens or closes its slot's view.
  if (const int slot = SlotOfCommand(id); slot >= 0) {
    ToggleView(slot);
    return;
  }
  switch (id) {
    case cmd::kTargetSw:
      SelectTargetSoftware();
      break;
    case cmd::kDataSource:
      DataSourceCommand();
      break;
    case cmd::kGpsTimeToPcTime:
      SetGpsTimeToPcTime();
      break;
    case cmd::kPreferences:
      ShowPreferences();
      break;
    case cmd::kSetupStr4500: {
      CZelvoSTRSim dlg(m_App.Prompt(), this);
      dlg.exec();
      break;
    }
    case cmd::kAbout:
      ShowAbout();
      break;
    case cmd::kExit:
      // Goes through closeEvent, which may ask about the log and refuse.
      close();
      break;
    case cmd::kOpenDataSource:
      OpenDataSourceToggle();
      break;
    case cmd::kOpenLogFile:
      OpenLogFileCommand();
      break;
    case cmd::kPutTextInLog:
      PutTextInLogFile();
      break;
    case cmd::kPauseDisplay:
      PauseDisplay();
      break;
    case cmd::kPollSwVersion:
    case cmd::kPollClockStatus:
    case cmd::kPollNavParameters:
      Poll(id);
      break;
    case cmd::kPollAlmanac:
    case cmd::kPollEphemeris:
    case cmd::kSetAlmanac:
    case cmd::kSetEphemeris:
    case cmd::kSetExtendedEphemeris:
    case cmd::kPollExtendedEphemeris:
      FileCommand(id);
      break;
    case cmd::kInitDataSource:
    case cmd::kSwitchToNmea:
    case cmd::kSwitchToZelvo:
    case cmd::kSyncProtocolBaud:
    case cmd::kSwitchKc2xConfig:
      ReceiverCommand(id);
      break;
    case cmd::kDrNavInit:
      // No menu item of its own: the receiver initialisation, which for the
      // ZelvoDR family is the ZelvoDR initialisation.
      ReceiverCommand(cmd::kInitDataSource);
      break;
    case cmd::kWindowCascade:
      CascadeViews();
      break;
    case cmd::kWindowTile:
      TileViews();
      break;
    case cmd::kWindowArrangeIcons: {
      // Minimised windows in a row along the bottom of the area.
      int x = 0;
      for (QMdiSubWindow* w : m_Mdi->subWindowList()) {
        if (!w->isMinimized() || !w->isVisible()) continue;
        w->move(x, m_Mdi->viewport()->height() - w->height());
        x += w->width();
      }
      break;
    }
    case cmd::kWindowCloseAll:
      CloseAll();
      break;
    // These ids are handled here without any action, so they never reach the default branch.
    case cmd::kViewMmf:
    case cmd::kViewZelvoSense:
      break;
    default:
      // The receiver commands of the Action, Navigation, Poll and ZelvoDR
      // menus.
      if (!m_Commands->Run(id)) m_PollDrCommands->Run(id);
      break;
  }
  // The command may have changed the source, the log or the views, so enabling is recomputed.
  UpdateCommandUi();
}

// Cancel on a later run does nothing. Cancel on the first run stores the loaded values with
// LoadAndStore and then goes on as an accepted dialog without Connect would, so a document is made
// once.
void CMainFrame::DataSourceCommand() {
  CDlgDSS dlg(m_App.Ini(), m_App.Prompt(), m_App.Ports(), this);
  const bool accepted = dlg.exec() == QDialog::Accepted;
  if (!accepted) {
    if (m_App.SourceConfirmed()) return;
    CDlgDSS::LoadAndStore(m_App.Ini(), m_App.Ports());
  }
  m_App.SetSourceConfirmed();
  const bool wasOpen = m_SourceOpen;
  if (accepted && wasOpen && !dlg.ConnectRequested()) {
    // Saved while connected: the source stays as it is unless it changed;
    // the virtual port follows at once.
    DssValues before = dlg.LoadedValues(), after = dlg.Values();
    // The virtual-port fields are copied across so that only a change in the other fields counts
    // as a new source. A port-only change is handled by ApplyOutputSettings.
    before.createVsp = after.createVsp;
    before.vspPort = after.vspPort;
    if (before == after) {
      if (m_Doc) m_Doc->ApplyOutputSettings();
      RefreshTitle();
      return;
    }
  }
  // A new document closes the running source and the log: asked first; No
  // keeps both, and the settings take effect when the source opens next.
  if (m_SourceOpen && m_App.Log().IsOpen() &&
      m_App.Prompt().MessageBox(kNewSourceQuestion, kAppCaption,
                                IPrompt::kYesNo | IPrompt::kIconQuestion) != IPrompt::kIdYes)
    return;
  // Closing the old document also closes its source (OnDocumentClosing), so m_SourceOpen is false
  // below and the reopen check works.
  NewDocumentWithFlaggedViews();
  // Connect, or a changed source while connected: open it with the new
  // settings.
  if (accepted && (dlg.ConnectRequested() || wasOpen) && !m_SourceOpen) OpenDataSourceToggle();
  // The settings are in place but nothing is connected yet: say how.
  if (accepted && !m_SourceOpen && !dlg.ConnectRequested())
    SetIdleMessage(QString::fromLatin1(kConnectHint));
}

void CMainFrame::NewDocumentWithFlaggedViews() {
  // Lets events already queued be handled while the old views still exist.
  if (m_Doc && AnyViewOpen()) QCoreApplication::processEvents();
  if (m_Doc) CloseDocument();
  CreateDocument();
  for (int slot = 0; slot < kViewSlotCount; ++slot) {
    // The wheeltick and connection slots are not reopened here; the connection view comes with the
    // source.
    if (slot == kSlotWheeltick || slot == kSlotConnection) continue;
    // A view that is still open (one of a plain document) stays open.
    if (m_OpenViews[static_cast<std::size_t>(slot)] == '1' && SlotFrame(slot) == nullptr)
      ToggleView(slot);
  }
  RefreshTitle();
}

void CMainFrame::CreateDocument() {
  SourceServices services;
  services.ini = &m_App.Ini();
  // The log, with the received bytes kept for a session bundle.
  if (!m_SessionCapture) {
    m_SessionCapture = std::make_unique<zelvo::CSessionCapture>(m_App.Log());
    m_SessionCapture->SetOnCut([this] {
      // Queued, so the message is shown from the frame's event loop rather than from inside the
      // capture's call.
      QMetaObject::invokeMethod(
          this,
          [this] {
            statusBar()->showMessage(QStringLiteral(
                "The copy of the received bytes reached 2 GiB and stopped: a session bundle "
                "saved now holds only the beginning of the session."));
          },
          Qt::QueuedConnection);
    });
  }
  m_SessionCapture->Restart();
  services.log = m_SessionCapture.get();
  services.prompt = &m_App.Prompt();
  services.init = m_ReceiverHost.get();
  // Callers close or release any previous document first. Otherwise the unique_ptr would delete it
  // here while the source might still be open.
  m_Doc = std::make_unique<CFeedDoc>(*this, services, m_App.SourceFactory());
}

void CMainFrame::CloseDocument() {
  if (!m_Doc) return;
  // Set first, so views removed while their frames are deleted do not make the document report its
  // closing from RemoveView.
  m_Doc->SetClosing();
  // The document's frames go without a close request: their OpenViews
  // characters stay as they are.
  for (CView* v : std::vector<CView*>(m_Doc->Views())) {
    for (std::size_t i = 0; i < m_Slots.size(); ++i) {
      if (m_Slots[i] == nullptr || m_Slots[i]->View() != v) continue;
      CFrameView* f = m_Slots[i];
      m_Slots[i] = nullptr;
      f->DropCloseCallback();
      delete f;
    }
  }
  OnDocumentClosing(m_Doc.get());
}

void CMainFrame::OnDocumentClosing(CFeedDoc* doc) {
  // A document that is no longer the current one is ignored, so a repeated report does nothing.
  if (doc != m_Doc.get()) return;
  // 1028: forget the document's views; an open source closes with it.
  for (auto& f : m_Slots)
    if (f != nullptr && f->View()->Document() == doc) f = nullptr;
  // Closing the source also closes the log and the connection frame.
  if (m_SourceOpen) OpenDataSourceToggle();
  // The document may be on the call stack: it goes once control returns.
  CFeedDoc* dead = m_Doc.release();
  dead->CloseSource();
  // Deletion waits for the event loop, so a caller inside the document returns before it is freed.
  QTimer::singleShot(0, [dead] { delete dead; });
  UpdateCommandUi();
}

// Each slot constant has its own case; any other value gives null.
CView* CMainFrame::CreateView(int slot) {
  switch (slot) {
    case kSlotDebug:
      return new CViewDebug;
    case kSlotResponse:
      return new CViewResponse;
    case kSlotOutput:
      return new CViewOutput;
    case kSlotError:
      return new CViewError;
    case kSlotAuxOutput:
      return new CViewAuxOutput;
    case kSlotConnection:
      return new CViewConnection;
    case kSlotSignal:
      return new CViewSignal;
    case kSlotSignalFromTracker:
      return new CViewSignalFromTracker;
    case kSlotRadar:
      return new CViewRadar;
    case kSlotNav:
      return new CViewNav;
    case kSlotGeod:
      return new CViewGeod;
    case kSlotMap:
      return new CViewMap;
    case kSlotDgps:
      return new CViewDgps;
    case kSlotTiming:
      return new CViewTiming;
    case kSlotEphInfo:
      return new CViewEphInfo;
    case kSlotDr20:
      return new CViewDr20;
    case kSlotDr20Sensor:
      return new CViewDr20Sensor;
    case kSlotWheeltick:
      return new CViewWheeltick;
    case kSlotZelvoSenseGraph:
      return new CViewZelvoSenseGraph;
    case kSlotLinkHealth:
      return new CViewLinkHealth;
    case kSlotCommandTimeline:
      return new CViewCommandTimeline;
    case kSlotAccuracy:
      return new CViewAccuracy;
    case kSlotTtff:
      return new CViewTtff;
  }
  return nullptr;
}

CView* CMainFrame::SlotView(int slot) const {
  CFrameView* f = SlotFrame(slot);
  return f != nullptr ? f->View() : nullptr;
}

// The connection slot is left out because that frame is opened and closed with the source, not by
// the user.
bool CMainFrame::AnyViewOpen() const {
  for (int i = 0; i < kViewSlotCount; ++i)
    if (i != kSlotConnection && m_Slots[static_cast<std::size_t>(i)] != nullptr) return true;
  return false;
}

void CMainFrame::WriteOpenViews() {
  // The whole string is written, one character per slot, '1' for open.
  m_App.Ini().WriteString(kIniMainSection, kIniOpenViewsKey, m_OpenViews);
}

// Closing goes through the frame's close, and OnFrameClosing clears the slot. Opening makes a
// document if there is none, attaches views that take the feed, and writes '1' for the slot. The
// connection frame is added but not placed, initialised or shown.
void CMainFrame::ToggleView(int slot) {
  if (slot < 0 || slot >= kViewSlotCount) return;
  if (CFrameView* open = SlotFrame(slot)) {
    open->close();
  } else {
    const ViewSlot& info = kViewSlots[static_cast<std::size_t>(slot)];
    if (!m_Doc) CreateDocument();
    CView* view = CreateView(slot);
    view->SetServices(&m_ViewServices);
    auto* frame = new CFrameView(view, &m_App.Ini(), [this](CFrameView* f) { OnFrameClosing(f); });
    frame->setObjectName(QString::fromUtf8(info.className));
    m_Mdi->addSubWindow(frame);
    if (info.feedDocument) view->AttachDocument(m_Doc.get());
    m_Slots[static_cast<std::size_t>(slot)] = frame;
    if (slot != kSlotConnection) {
      frame->ApplyMinimumSize();
      if (!frame->RestorePlacement()) PlaceNewFrame(frame);
      view->OnInitialUpdate();
      frame->show();
    }
    m_OpenViews[static_cast<std::size_t>(slot)] = '1';
    WriteOpenViews();
  }
  // Counts every slot, the connection frame included. The source is closed only when no frame of
  // any kind is left.
  bool any = false;
  for (CFrameView* f : m_Slots) any = any || f != nullptr;
  if (!any && m_SourceOpen) OpenDataSourceToggle();
  // Also refreshes enabling, since a view was opened or closed.
  RebuildDrMenu();
}

void CMainFrame::OnFrameClosing(CFrameView* frame) {
  // The document's last view closing takes the source and the log with it;
  // with a log open that is asked first, and No keeps both running.
  if (m_Doc && !m_ClosingAll && m_SourceOpen && m_App.Log().IsOpen()) {
    const std::vector<CView*>& views = m_Doc->Views();
    if (views.size() == 1 && views.front() == frame->View() &&
        m_App.Prompt().MessageBox(kLastViewQuestion, kAppCaption,
                                  IPrompt::kYesNo | IPrompt::kIconQuestion) != IPrompt::kIdYes)
      m_Doc->KeepWithoutViews();
  }
  for (std::size_t i = 0; i < m_Slots.size(); ++i) {
    if (m_Slots[i] != frame) continue;
    m_Slots[i] = nullptr;
    // '0' is written only for a close the user made. Frames deleted by CloseDocument or Shutdown
    // never get here, so their '1' stays.
    m_OpenViews[i] = '0';
    WriteOpenViews();
  }
  UpdateCommandUi();
}

void CMainFrame::CloseAll() {
  // Views only: the source, the log and a recording go on without them.
  if (m_Doc) m_Doc->KeepWithoutViews();
  m_ClosingAll = true;
  for (int i = 0; i < kViewSlotCount; ++i)
    if (i != kSlotConnection && SlotFrame(i) != nullptr) SlotFrame(i)->close();
  m_ClosingAll = false;
}

void CMainFrame::OpenDataSourceToggle() {
  // The target is reloaded from the ini on every toggle, before either branch.
  m_App.Target().Reload(m_App.Ini());
  CLogFile& log = m_App.Log();
  if (m_SourceOpen) {
    // Closing the source closes the log too. A paused display is unpaused, so the next open starts
    // live.
    if (log.IsOpen()) log.Close();
    m_SourceOpen = false;
    if (m_Paused) {
      m_Paused = false;
      if (m_Doc) m_Doc->SetPause(false);
      SetActivityImage(false);
    }
    if (m_Doc) m_Doc->CloseSource();
    // Goes through OnFrameClosing, which clears the connection slot.
    if (CFrameView* c = SlotFrame(kSlotConnection)) c->close();
  } else {
    if (log.IsOpen()) {
      const int answer =
          m_App.Prompt().MessageBox("Do you want to open a different log file?", kAppCaption,
                                    IPrompt::kYesNoCancel | IPrompt::kIconQuestion);
      // Cancel stops the open. Yes replaces the log through the dialog. No keeps the current log.
      if (answer == IPrompt::kIdCancel) return;
      if (answer == IPrompt::kIdYes) OpenLogWithDialog();
    }
    if (!m_Doc) CreateDocument();
    m_SourceOpen = m_Doc->OpenSource();
    if (m_SourceOpen) {
      // Every open asks a live receiver what it is; a file only tells.
      const CSrcData* main = m_Doc->Source().MainSource();
      // Tells the target handling whether the main source is of the serial family.
      m_App.Target().OnSourceOpened(main != nullptr && main->IsSerialFamily());
    }
    // The connection frame comes with every successful open, once.
    if (m_SourceOpen && SlotFrame(kSlotConnection) == nullptr) ToggleView(kSlotConnection);
    if (m_SourceOpen) SetIdleMessage(QString::fromLatin1(kReady));
  }
  RebuildDrMenu();
  UpdateLinkStatus();
  RefreshTitle();
}

void CMainFrame::OpenLogWithDialog() {
  CDlgLogSettings dlg(m_App.Ini(), m_App.Prompt(), this);
  CLogFile& log = m_App.Log();
  // Cancel only refreshes the log pane with the log's current status.
  if (dlg.exec() != QDialog::Accepted) {
    SetStatusText(log.StatusText().c_str());
    return;
  }
  const CLogSettingsModel& m = dlg.Model();
  // The time window is set before Open, so the log opens with it.
  log.SetWindow(m.timerEnabled, m.Start(), m.End());
  log.Open(m.Result());
}

void CMainFrame::OpenLogFileCommand() {
  CLogFile& log = m_App.Log();
  // The same command closes an open log and opens a closed one.
  if (log.IsOpen()) {
    log.Close();
  } else {
    OpenLogWithDialog();
    // The two polls go out only once the log is open, with the source open and not in NMEA mode.
    if (log.IsOpen() && m_SourceOpen && !m_NmeaMode) {
      SendPoll(kPollSwVersion, sizeof kPollSwVersion);
      SendPoll(kPollNavParameters, sizeof kPollNavParameters);
    }
  }
  RefreshTitle();
}

void CMainFrame::PutTextInLogFile() {
  CLogFile& log = m_App.Log();
  if (!log.IsOpen()) return;
  CDlgEnterText dlg(this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The text is written with the time the dialog was opened.
  log.WriteUserText(dlg.Text().toLocal8Bit().constData(), dlg.OpenedAt());
}

void CMainFrame::PauseDisplay() {
  m_Paused = !m_Paused;
  if (m_Doc) m_Doc->SetPause(m_Paused);
  // Resuming puts the activity light out.
  if (!m_Paused) SetActivityImage(false);
  UpdateLinkStatus();
}

void CMainFrame::SetActivityImage(bool second) {
  // The requested state is always stored, since PostDataArrived flips from it, even when nothing
  // needs repainting.
  m_ActivitySecond = second;
  if (*m_ActivityShown == second) return;
  // The pause button's icon shows the light as it is when painted.
  *m_ActivityShown = second;
  // (A menu that shows it paints it when it opens.)
  for (QObject* o : Action(cmd::kPauseDisplay)->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(o)) button->update();
}

void CMainFrame::SelectTargetSoftware() {
  // A function static, so one flag for the process. It blocks a second dialog while the modal one
  // runs its own event loop.
  static bool running = false;
  if (running) return;
  running = true;
  CDlgTargetSw dlg(m_App.Target(), m_App.Ini(), this);
  if (dlg.exec() == QDialog::Accepted) RebuildDrMenu();
  running = false;
  RefreshTitle();
}

// The periodic re-initialisation's interval and the simulator remote
// control's menu item follow the stored preferences.
void CMainFrame::ApplyPreferences() {
  CPreferencesSettings prefs;
  prefs.Load(m_App.Ini());
  // The interval is clamped to between 0 and the maximum, so a negative stored value becomes 0.
  m_ReceiverHost->SetReinitInterval(
      std::clamp(prefs.reinitInterval, 0, CPreferencesSettings::kMaxReinitInterval));
  m_ShowSimRemote = prefs.showSimRemote != 0;
}

void CMainFrame::ShowPreferences() {
  CDlgPreferences dlg(m_App.Ini(), m_App.Prompt(), this);
  if (dlg.exec() != QDialog::Accepted) return;
  ApplyPreferences();
  // Reaches the document only when one exists: the source restarts and the views get the settings
  // hint.
  Broadcast(kNotifySourceRestart, nullptr);
  // The NMEA TCP server follows at once while connected.
  if (m_Doc && m_SourceOpen) m_Doc->ApplyOutputSettings();
}

void CMainFrame::ShowAbout() {
  // The version, then where the settings are kept (beside the program, or in
  // the user's configuration folder for an installed program).
  std::string text = "ZelvoDemo 3.88\n\nSettings file:\n" + m_App.Ini().Path();
  std::error_code ec;
  const std::filesystem::path work = std::filesystem::current_path(ec);
  // When the working folder cannot be read, its line is left out.
  if (!ec) text += "\n\nFiles named without a folder go to:\n" + work.string();
  m_App.Prompt().MessageBox(text.c_str(), "About ZelvoDemo",
                            IPrompt::kOk | IPrompt::kIconInformation);
}

void CMainFrame::SetGpsTimeToPcTime() {
  m_SetPcTime = !m_SetPcTime;
  CReceiverInitSettings ri;
  // Only setPcTime is set on the fresh settings object before it is saved.
  ri.setPcTime = m_SetPcTime ? 1 : 0;
  ri.Save(m_App.Ini());
}

void CMainFrame::SendPoll(const std::uint8_t* payload, int length) {
  // Without a document or an open source the poll is dropped. SendData's result is not used.
  if (m_Doc && m_SourceOpen) m_Doc->SendData(payload, length);
}

void CMainFrame::Poll(int commandId) {
  switch (commandId) {
    case cmd::kPollSwVersion:
      SendPoll(kPollSwVersion, sizeof kPollSwVersion);
      break;
    case cmd::kPollClockStatus:
      SendPoll(kPollClockStatus, sizeof kPollClockStatus);
      break;
    case cmd::kPollNavParameters:
      SendPoll(kPollNavParameters, sizeof kPollNavParameters);
      break;
    default:
      // An unknown id returns here, so the Response view is shown only after a poll has been sent.
      return;
  }
  ShowResponseView();
}

void CMainFrame::ShowResponseView() {
  CFrameView* frame = SlotFrame(kSlotResponse);
  // A closed Response view is opened; an open one is restored if minimised, activated and raised.
  if (frame == nullptr) {
    ToggleView(kSlotResponse);
    return;
  }
  if (frame->isMinimized()) frame->showNormal();
  m_Mdi->setActiveSubWindow(frame);
  frame->raise();
}

CollectionHost CMainFrame::CollectionCommandsHost() {
  CollectionHost host;
  host.parent = this;
  host.prompt = &m_App.Prompt();
  host.log = &m_App.Log();
  host.store = &CollectionStore::Instance();
  host.send = [this](const std::uint8_t* payload, int length) {
    // False without a document or an open source, otherwise SendData's result.
    return m_Doc && m_SourceOpen && m_Doc->SendData(payload, length);
  };
  host.startEphemerisWait = [this] {
    // The serial source's one-second tick counts this down to notification 1036.
    if (!m_Doc || !m_SourceOpen) return;
    // Only a main source of the serial family gets the countdown of 4; for any other source the
    // call does nothing.
    if (auto* serial = dynamic_cast<CSrcDataSerial*>(m_Doc->Source().MainSource()))
      serial->SetPostCountdown(4);
  };
  return host;
}

void CMainFrame::FileCommand(int commandId) {
  const CollectionHost host = CollectionCommandsHost();
  switch (commandId) {
    case cmd::kPollAlmanac:
      PollAlmanac(host);
      ShowResponseView();
      break;
    case cmd::kPollEphemeris:
      PollEphemeris(host);
      ShowResponseView();
      break;
    case cmd::kSetAlmanac:
      // The set commands are checked again here and do nothing while the source is closed.
      if (m_SourceOpen) SetAlmanac(host);
      break;
    case cmd::kSetEphemeris:
      if (m_SourceOpen) SetEphemeris(host);
      break;
    case cmd::kSetExtendedEphemeris: {
      const std::string path =
          ChooseFile(this, FileDialogMode::kOpen, kEeOpenDialogTitle, kEeOpenDialogFilter);
      CEeMessages messages(m_App.Prompt());
      // A cancelled file dialog gives an empty path, and nothing happens.
      if (!path.empty()) EeCommandSetFile(path.c_str(), messages);
      break;
    }
    case cmd::kPollExtendedEphemeris: {
      CEeMessages messages(m_App.Prompt());
      // The current time is passed as seconds since the epoch.
      EeCommandInfo(messages, static_cast<std::int64_t>(std::time(nullptr)));
      break;
    }
    default:
      break;
  }
}

void CMainFrame::ReceiverCommand(int commandId) {
  // Receiver commands do nothing without a document and an open source. The title is refreshed
  // only after one has run.
  if (!m_Doc || !m_SourceOpen) return;
  CSrcMeas& src = m_Doc->Source();
  switch (commandId) {
    case cmd::kInitDataSource:
      src.InitReceiver();
      break;
    case cmd::kSwitchToNmea:
      src.SwitchProtocol(2);
      break;
    case cmd::kSwitchToZelvo:
      src.SwitchProtocol(3);
      break;
    case cmd::kSyncProtocolBaud:
      src.SynchroniseProtocolAndBaud();
      break;
    case cmd::kSwitchKc2xConfig:
      src.SwitchKc2xConfig();
      break;
    default:
      break;
  }
  RefreshTitle();
}

void CMainFrame::OnCommandString(const std::string& command) {
  // Only these exact strings are acted on; any other is ignored. "pollsw" goes through OnCommand,
  // so it follows the same enabling as the menu item.
  if (command == "pollsw") {
    OnCommand(cmd::kPollSwVersion);
  } else if (command == "hotstart" || command == "coldstart") {
    if (!m_Doc || !m_SourceOpen) return;
    if (command == "hotstart")
      m_Doc->Source().HotStart();
    else
      m_Doc->Source().ColdStart();
  } else if (command == "startlog") {
    // Opens the log with Open's own arguments only when it is not open already.
    if (!m_App.Log().IsOpen()) m_App.Log().Open();
    RefreshTitle();
  }
}

// ---------------------------------------------------------------------------
// Notifications

void CMainFrame::Broadcast(int code, CData* store) {
  // Only the current document hears the broadcast.
  if (m_Doc) m_Doc->OnNotification(code, store);
}

void CMainFrame::PostEndOfData() {
  // The source is inside its own delivery when it reports the end: the
  // closing runs once that has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Checked again because the source may have been closed between posting and running.
        if (m_SourceOpen) OpenDataSourceToggle();
      },
      Qt::QueuedConnection);
}

void CMainFrame::PostDataArrived() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The light flips with arriving data at most five times a second:
        // a port delivers up to twenty times a second, and a light flipped
        // that often flickers (and repaints the toolbar each time).
        if (m_ActivityFlipped.isValid() && m_ActivityFlipped.elapsed() < kActivityFlipMs) return;
        // The timer is invalid before the first flip, so the first arrival always flips. Arrivals
        // at 0, 50 and 250 ms flip at 0 and 250.
        m_ActivityFlipped.start();
        SetActivityImage(!m_ActivitySecond);
      },
      Qt::QueuedConnection);
}

void CMainFrame::PostCollectionDone(int code) {
  // The source reports from inside its delivery: the file is written, and
  // its message box shown, once that has returned.
  QMetaObject::invokeMethod(
      this,
      [this, code] { WriteCollectedFile(CollectionCommandsHost(), code, std::time(nullptr)); },
      Qt::QueuedConnection);
}

void CMainFrame::NmeaHook() {
  // Debug and Error are opened only when neither is flagged '1' nor already open.
  for (int slot : {kSlotDebug, kSlotError})
    if (m_OpenViews[static_cast<std::size_t>(slot)] != '1' && SlotFrame(slot) == nullptr)
      ToggleView(slot);
}

void CMainFrame::SetNmeaMode(bool on) {
  // Enabling is refreshed only when the mode really changes.
  if (m_NmeaMode == on) return;
  m_NmeaMode = on;
  UpdateCommandUi();
}

void CMainFrame::OnSoftwareVersion(const char* text) {
  CTargetSoftware& t = m_App.Target();
  t.SetFromVersion(text);
  RefreshTitle();
  RebuildDrMenu();
  // The detected target is announced only while automatic detection is still on.
  if (t.AutoDetect()) ShowDetectedTarget();
}

void CMainFrame::OnDeadReckoningMessage() {
  // Does nothing unless the target handling reports a change from this message.
  if (!m_App.Target().OnDeadReckoningMessage()) return;
  RebuildDrMenu();
  ShowDetectedTarget();
}

void CMainFrame::ShowDetectedTarget() {
  const std::string text = m_App.Target().DetectionMessage();
  // Shown in pane 0 for ten seconds; an empty text shows nothing.
  if (!text.empty()) statusBar()->showMessage(QString::fromStdString(text), kDetectedShownMs);
}

bool CMainFrame::StartTargetDetection() {
  CTargetSoftware& t = m_App.Target();
  const int before = t.Number();
  if (!t.StartDetection()) return false;
  // The DR menu is rebuilt only when detection changed the target number.
  if (t.Number() != before) RebuildDrMenu();
  return true;
}

void CMainFrame::EndTargetDetectionRequest() {
  // Switches automatic detection off.
  m_App.Target().SetAutoDetect(false);
}

void CMainFrame::OnTimerTick(int timerId) {
  m_Timers->OnTick(timerId);
}

// ---------------------------------------------------------------------------
// Window arrangement

QRect CMainFrame::Workspace() const {
  // The whole area, as it is once the arrangement has removed any scroll
  // bars.
  return QRect(QPoint(0, 0), m_Mdi->contentsRect().size());
}

std::vector<CFrameView*> CMainFrame::ArrangeableFrames() const {
  std::vector<CFrameView*> frames;
  CFrameView* active = nullptr;
  // Frames in creation order, skipping hidden and minimised ones. The active frame is moved to the
  // end, so it ends up on top and active.
  for (QMdiSubWindow* w : m_Mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* f = qobject_cast<CFrameView*>(w);
    if (f == nullptr || !f->isVisible() || f->isMinimized()) continue;
    if (w == m_Mdi->activeSubWindow())
      active = f;
    else
      frames.push_back(f);
  }
  if (active != nullptr) frames.push_back(active);
  return frames;
}

int CMainFrame::CascadeStep() const {
  // One title bar with the frame's border, so that every title stays
  // readable.
  QStyleOptionTitleBar option;
  option.initFrom(m_Mdi);
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, m_Mdi);
  const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_Mdi);
  // Example: a title bar of 22 pixels and a border of 4 give a step of 28.
  return title + border + 2;
}

void CMainFrame::CascadeViews() {
  const std::vector<CFrameView*> frames = ArrangeableFrames();
  std::vector<QSize> minimums;
  for (CFrameView* f : frames) {
    // Maximised frames are restored first, so the layout can set their geometry.
    if (f->isMaximized()) f->showNormal();
    minimums.push_back(f->MinimumFrameSize());
  }
  QStyleOptionTitleBar option;
  option.initFrom(m_Mdi);
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, m_Mdi);
  const std::vector<QRect> rects =
      CascadeLayout(minimums, Workspace().size(), CascadeStep(), title + 2);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i]->setGeometry(rects[i]);
    // Raising in list order leaves the active frame, which is last, on top.
    frames[i]->raise();
  }
  if (!frames.empty()) m_Mdi->setActiveSubWindow(frames.back());
}

void CMainFrame::TileViews() {
  const std::vector<CFrameView*> frames = ArrangeableFrames();
  std::vector<QSize> minimums;
  // The minimums as the views' contents are now (values widen a form).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (CFrameView* f : frames) {
    if (f->isMaximized()) f->showNormal();
    // ApplyMinimumSize runs after the posted layout requests, so each minimum is taken from the
    // view's contents as they are now.
    f->ApplyMinimumSize();
    minimums.push_back(f->MinimumFrameSize());
  }
  const std::vector<QRect> rects = TileLayout(minimums, Workspace().size());
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i]->setGeometry(rects[i]);
}

void CMainFrame::PlaceNewFrame(CFrameView* frame) {
  // A view without a placement of its own opens at its default size, one
  // cascade step further than the views already open, inside the area.
  int open = 0;
  for (CFrameView* f : m_Slots)
    if (f != nullptr && f != frame && f->isVisible()) ++open;
  const QRect area = Workspace();
  const int step = CascadeStep();
  // Example: area height 600, minimum height 200, step 28 gives room (400/28)+1 = 15. With 16
  // frames open, k = 1 and the frame opens at (28,28). max keeps room at least 1 when the frame is
  // taller than the area.
  const int room = std::max(1, (area.height() - frame->MinimumFrameSize().height()) / step + 1);
  const int k = open % room;
  const QRect r(QPoint(k * step, k * step), frame->DefaultFrameSize());
  // ClampRect keeps the frame inside the area and no smaller than its minimum.
  frame->setGeometry(ClampRect(r, area, frame->MinimumFrameSize()));
}

void CMainFrame::RebuildWindowList() {
  QMenu* menu = m_Menus[5];
  for (QAction* a : m_WindowList) {
    menu->removeAction(a);
    // deleteLater, because this runs from the menu's aboutToShow while the old actions may still
    // be in use.
    a->deleteLater();
  }
  m_WindowList.clear();
  int n = 0;
  for (QMdiSubWindow* w : m_Mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* f = qobject_cast<CFrameView*>(w);
    // The connection frame is never listed.
    if (f == nullptr || f->Slot() == kSlotConnection) continue;
    ++n;
    // The first nine are numbered with their digit as the mnemonic.
    const QString text = n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(Escaped(f->windowTitle()))
                                : QStringLiteral("%1 %2").arg(n).arg(Escaped(f->windowTitle()));
    auto* a = new QAction(text, menu);
    a->setCheckable(true);
    a->setChecked(w == m_Mdi->activeSubWindow());
    a->setObjectName(QStringLiteral("window%1").arg(n));
    a->setStatusTip(QStringLiteral("Bring the %1 to the front").arg(f->windowTitle()));
    // The QPointer becomes null if the window is deleted, so a stale item does nothing.
    QPointer<QMdiSubWindow> target(w);
    connect(a, &QAction::triggered, this, [this, target] {
      if (target.isNull()) return;
      if (target->isMinimized()) target->showNormal();
      m_Mdi->setActiveSubWindow(target);
    });
    menu->addAction(a);
    m_WindowList.push_back(a);
  }
  // The separator is hidden when no window is listed.
  m_WindowListSeparator->setVisible(n > 0);
}

void CMainFrame::SetIdleMessage(const QString& text) {
  // Stored so the messageChanged handler can bring it back once a tip or timed message clears.
  m_IdleMessage = text;
  statusBar()->showMessage(text);
}

// ---------------------------------------------------------------------------
// Closing and placement

void CMainFrame::closeEvent(QCloseEvent* event) {
  CLogFile& log = m_App.Log();
  if (log.IsOpen()) {
    // No keeps the window open and the log running. Yes closes the log before shutting down.
    if (m_App.Prompt().MessageBox("Exiting will close the log file.  Do you wish to exit?",
                                  kAppCaption,
                                  IPrompt::kYesNo | IPrompt::kIconQuestion) != IPrompt::kIdYes) {
      event->ignore();
      return;
    }
    log.Close();
  }
  Shutdown();
  event->accept();
}

void CMainFrame::ExitWithoutAsking() {
  // Exits with no question, closing the log at once.
  m_App.Log().Close();
  Shutdown();
  QApplication::quit();
}

void CMainFrame::Shutdown() {
  // Runs once; later calls from the destructor return at the guard.
  if (m_ShutDown) return;
  m_ShutDown = true;
  if (m_Doc) {
    m_Doc->CloseSource();
    m_Doc->SetClosing();
    // 1028: the source closes with the document.
    if (m_SourceOpen) OpenDataSourceToggle();
  }
  // Frames go without a close request, so their views reopen next time;
  // each keeps its placement.
  for (auto& f : m_Slots) {
    if (f == nullptr) continue;
    CFrameView* frame = f;
    f = nullptr;
    // With no close callback, OnFrameClosing never runs, so each slot's '1' stays in OpenViews and
    // the view reopens at the next start.
    frame->DropCloseCallback();
    delete frame;
  }
  m_Doc.reset();
  SavePlacement();
  CLogFile& log = m_App.Log();
  log.Close();
  // The log's services are cleared so it no longer reaches this frame's sink or prompt.
  log.SetServices(nullptr, nullptr, nullptr);
}

void CMainFrame::RestorePlacement() {
  const auto p = CWindowPlacement::Restore(m_App.Ini(), kIniMainSection);
  const auto reset = CWindowPlacement::ResetDefault(kIniMainSection);
  // Nothing of the user's yet: no placement, or the one a reset writes
  // (saved placements never carry its show command 5).
  const bool firstStart = !p || (reset && *p == *reset);
  QRect r(QPoint(0, 0), QSize(1024, 732));
  // The stored rectangle is used only with a positive width and height. Example: L100 T50 R1124
  // B782 gives 1024 by 732 at (100,50).
  if (p && p->normalR > p->normalL && p->normalB > p->normalT)
    r = QRect(p->normalL, p->normalT, p->normalR - p->normalL, p->normalB - p->normalT);
  // The screen the window was on, or the primary one when that screen is
  // gone; the rectangle is brought inside the part windows may use.
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // The window frame, where the platform knows it already, must fit too.
  create();
  const QSize frame = frameGeometry().size() - geometry().size();
  if (screen != nullptr) {
    const QRect available = screen->availableGeometry();
    // The minimum size with the frame is bounded by the available area, so ClampRect is never
    // asked for more than the screen.
    r = ClampRect(QRect(r.topLeft(), r.size() + frame), available,
                  (minimumSize() + frame).boundedTo(available.size()));
    r.setSize(r.size() - frame);
  }
  move(r.topLeft());
  resize(r.size());
  // A window left maximised comes back maximised over its normal rectangle
  // (the placement as read gives a view's stored maximised state as normal).
  const bool leftMaximised =
      p && m_App.Ini().GetInt(kIniMainSection, "WplShowCmd", 0) == CWindowPlacement::kShowMaximized;
  // p is read only when firstStart is false, which means a placement exists. The stored show
  // commands 2, 6 and 7 restore minimised; any other command shows normal.
  m_ShowAs = firstStart || leftMaximised                               ? Qt::WindowMaximized
             : (p->showCmd == 2 || p->showCmd == 6 || p->showCmd == 7) ? Qt::WindowMinimized
                                                                       : Qt::WindowNoState;
}

void CMainFrame::ShowAsPlaced() {
  // Uses the state RestorePlacement chose, so it is called after that.
  if (m_ShowAs == Qt::WindowMaximized)
    showMaximized();
  else if (m_ShowAs == Qt::WindowMinimized)
    showMinimized();
  else
    show();
}

void CMainFrame::SavePlacement() {
  CWindowPlacement p;
  p.length = CWindowPlacement::kValidLength;
  // Maximised and normal use the placement's constants; minimised is stored as show command 2.
  p.showCmd = isMaximized()   ? CWindowPlacement::kShowMaximized
              : isMinimized() ? 2
                              : CWindowPlacement::kShowNormal;
  p.minX = p.minY = p.maxX = p.maxY = -1;
  // While maximised or minimised, the normal geometry is stored, not the current one. Example:
  // position (10,20) and size 800 by 600 store L10 T20 R810 B620.
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const QPoint topLeft = isMaximized() || isMinimized() ? normal.topLeft() : pos();
  p.normalL = topLeft.x();
  p.normalT = topLeft.y();
  p.normalR = topLeft.x() + normal.width();
  p.normalB = topLeft.y() + normal.height();
  p.Save(m_App.Ini(), kIniMainSection);
}

}  // namespace zelvo::gui
