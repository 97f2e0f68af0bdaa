// CMainFrame: the main window. It owns the MDI area with the open-view table,
// the timer table, the menus with their enabling rules, the toolbar and the
// status bar, and routes every menu command (most of them through the
// document to the data source).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_rules.h"
#include "app/view_slots.h"
#include "dialogs/collection_commands.h"
#include "output/session_capture.h"
#include "platform/host.h"
#include "platform/timer.h"
#include "views/view.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace zelvo::gui {

class CDesktopMenus;
class CFeedDoc;
class CPollDrCommands;
class CQtTimerBackend;
class CReceiverHost;
class CActionNavCommands;
class CZelvoDemoApp;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(CZelvoDemoApp& app);
  ~CMainFrame() override;

  CZelvoDemoApp& App() { return m_App; }

  // Routes a menu command by its id.
  void OnCommand(int id);

  // Setup > Data Source: the dialog, then a new document with the flagged
  // views.
  void DataSourceCommand();
  // Its second half: a new document with the views flagged in OpenViews.
  void NewDocumentWithFlaggedViews();
  // Opens or closes the view of a slot.
  void ToggleView(int slot);
  // Action > Open Data Source.
  void OpenDataSourceToggle();
  void OpenLogFileCommand();
  void PutTextInLogFile();
  void PauseDisplay();
  void CloseAll();
  void SelectTargetSoftware();
  void ShowPreferences();
  void ApplyPreferences();
  void ShowAbout();
  void SetGpsTimeToPcTime();
  // Poll SW Version / Clock Status / Nav Parameters, then the Response view.
  void Poll(int commandId);
  // Poll > Almanac/Ephemeris, Action > Set Almanac/Ephemeris and the two
  // extended-ephemeris commands: the file dialogs and what follows them.
  void FileCommand(int commandId);
  // Receiver initialisation and protocol switching, through the source.
  void ReceiverCommand(int commandId);
  CReceiverHost& ReceiverHost() { return *m_ReceiverHost; }
  // Opens the Response view, or brings it forward when it is open: a
  // command's answer is about to show there.
  void ShowResponseView();
  // The receiver commands of the Action and Navigation menus.
  CActionNavCommands& Commands() { return *m_Commands; }
  // The command strings of notification 1040.
  void OnCommandString(const std::string& command);

  // State.
  bool SourceOpen() const { return m_SourceOpen; }
  bool Paused() const { return m_Paused; }
  bool NmeaMode() const { return m_NmeaMode; }
  CFeedDoc* Document() const { return m_Doc.get(); }
  // The raw bytes of the session (since the document was made), for a bundle.
  zelvo::CSessionCapture* SessionCapture() const { return m_SessionCapture.get(); }
  CFrameView* SlotFrame(int slot) const { return m_Slots[static_cast<std::size_t>(slot)]; }
  CView* SlotView(int slot) const;
  const std::string& OpenViews() const { return m_OpenViews; }
  QMdiArea* MdiArea() const { return m_Mdi; }
  CTimerTable& Timers() { return *m_Timers; }
  QAction* Action(int id) const;
  // The receiver's menus: 0 Setup .. 5 Window, 6 ZelvoDR (File and Help
  // are the desktop's, below).
  QMenu* TopMenu(int index) const;
  int TopMenuCount() const;
  CDesktopMenus& Desktop() const { return *m_Desktop; }
  CommandState State() const;
  QString LogPaneText() const;
  QString StatusText() const;
  // Whether the pause button's activity light shows lit (its second
  // picture, which it flips to and from while data arrives).
  bool ActivityLit() const { return *m_ActivityShown; }
  // The status bar's link field ("Receiving", "No data for 7 s", "Link
  // lost ...", "Paused", "Playback 42 %", ...), formed again every second.
  QString LinkText() const;
  bool LinkLost() const { return m_LinkLost; }
  // Forms the link field from the source now, marks the views stale or live
  // and shows a lost link in the title and the toolbar.
  void UpdateLinkStatus();
  // A command's menu path as read ("Action > Open Data Source"), the text
  // its messages and tool tips use.
  QString CommandLabel(int id) const;

  // Title, status and menus.
  void RefreshTitle();
  void SetStatusText(const char* text);
  void UpdateCommandUi();
  void RebuildDrMenu();
  // The adjustments made each time a top-level menu opens.
  void AdjustPopup(QMenu* menu);

  // From the document.
  void OnDocumentClosing(CFeedDoc* doc);  // 1028
  void PostEndOfData();                   // 1030
  void PostDataArrived();                 // 1032
  void PostCollectionDone(int code);      // 1035, 1036
  void NmeaHook();
  void SetNmeaMode(bool on);
  void OnSoftwareVersion(const char* text);
  bool StartTargetDetection();
  // A dead-reckoning message (MID 48 or 172) arrived.
  void OnDeadReckoningMessage();
  void EndTargetDetectionRequest();
  // The application's broadcast to the documents (1029, 1039, ...).
  void Broadcast(int code, CData* store);

  // Window > Cascade and Window > Tile over the open, not minimised views.
  void CascadeViews();
  void TileViews();
  // The rectangle the views are arranged in (the MDI area without scroll
  // bars), in the MDI area's coordinates.
  QRect Workspace() const;
  // The Window menu's list of open views (rebuilt each time it opens).
  void RebuildWindowList();

  // Window placement of the main window (section Main): clamped into the
  // available geometry of its screen; maximised when nothing of the user's
  // is stored yet.
  void RestorePlacement();
  // Shows the window the way the placement says: maximised, minimised or
  // normal.
  void ShowAsPlaced();
  void SavePlacement();
  // Closes the source and the document and keeps the placements; runs once,
  // when the window is closed or destroyed.
  void Shutdown();
  // Ends the program as Exit does but without asking (SIGTERM, SIGINT): the
  // log closes with its close line, then the source, the views and the
  // event loop.
  void ExitWithoutAsking();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  QAction* AddItem(QMenu* menu, int id, const QString& text, bool checkable = false);
  void CreateDocument();
  void CloseDocument();
  void OnFrameClosing(CFrameView* frame);
  CView* CreateView(int slot);
  void WriteOpenViews();
  void OpenLogWithDialog();
  CollectionHost CollectionCommandsHost();
  void SendPoll(const std::uint8_t* payload, int length);
  void OnTimerTick(int timerId);
  bool AnyViewOpen() const;
  void SetActivityImage(bool second);
  void PlaceNewFrame(CFrameView* frame);
  // The visible, not minimised view frames, the active one last.
  std::vector<CFrameView*> ArrangeableFrames() const;
  int CascadeStep() const;
  void SetIdleMessage(const QString& text);
  // Says in the status bar which target software was detected.
  void ShowDetectedTarget();

  CZelvoDemoApp& m_App;
  QMdiArea* m_Mdi;
  // Before the document: its sources write through it until they are gone.
  std::unique_ptr<zelvo::CSessionCapture> m_SessionCapture;
  std::unique_ptr<CFeedDoc> m_Doc;
  std::array<CFrameView*, kViewSlotCount> m_Slots{};
  bool m_ShowSimRemote = false;  // the simulator remote control on the Setup menu
  std::string m_OpenViews;
  std::unique_ptr<CQtTimerBackend> m_TimerBackend;
  std::unique_ptr<CTimerTable> m_Timers;
  std::unique_ptr<IDocumentSink> m_LogSink;
  std::unique_ptr<CPollDrCommands> m_PollDrCommands;
  std::unique_ptr<CReceiverHost> m_ReceiverHost;
  ViewServices m_ViewServices;
  std::unique_ptr<CActionNavCommands> m_Commands;

  std::map<int, QAction*> m_Actions;
  std::map<int, QString> m_Labels;  // menu path of each command, for messages
  std::array<QMenu*, 6> m_Menus{};
  QMenu* m_MessagesMenu = nullptr;
  QMenu* m_DrMenu = nullptr;
  CDesktopMenus* m_Desktop = nullptr;  // File and Help menus, tips
  QAction* m_WindowListSeparator = nullptr;
  std::vector<QAction*> m_WindowList;
  QString m_IdleMessage;
  Qt::WindowState m_ShowAs = Qt::WindowNoState;
  QLabel* m_LogPane = nullptr;
  QLabel* m_LinkPane = nullptr;
  QIcon m_IconClosed, m_IconOpen, m_IconLost, m_IconActivityA, m_IconActivityB;
  bool m_LinkLost = false;
  bool m_ActivitySecond = false;
  QElapsedTimer m_ActivityFlipped;  // since the light last flipped with data
  // The light the pause button's icon shows (shared with the icon).
  std::shared_ptr<bool> m_ActivityShown = std::make_shared<bool>(false);

  bool m_SourceOpen = false;
  bool m_Paused = false;
  bool m_NmeaMode = false;
  bool m_SetPcTime = false;
  bool m_ShutDown = false;
  bool m_ClosingAll = false;  // Close All is closing the views
};

}  // namespace zelvo::gui
