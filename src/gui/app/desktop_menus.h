// CDesktopMenus: what a desktop program is expected to have besides its own
// menus: a File menu (data source, log file, export, Exit with Ctrl+Q), a
// Help menu (the manual on F1, the keyboard shortcuts, About), a status tip
// on every command and a tooltip on every toolbar button that says what it
// does. The File items run the same commands as their places in the other
// menus and follow their enabling.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "app/command_rules.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace zelvo::gui {

class CMainFrame;
class CTextListView;

// The status tip of a command id ("" for an id without one).
QString CommandStatusTip(int id);

// The manual: the README's text made into an HTML page with its pictures,
// written to folder (created when missing). The page's path, or "" when it
// could not be written.
QString WriteManual(const QString& folder);
// Where the manual is written for the desktop's browser.
QString ManualFolder();

class CDesktopMenus : public QObject {
  Q_OBJECT
 public:
  explicit CDesktopMenus(CMainFrame& frame);

  // The File menu, added to the menu bar (call before the other menus).
  QMenu* AddFileMenu(QMenuBar* bar);
  // The Help menu, added to the menu bar (call after the other menus).
  QMenu* AddHelpMenu(QMenuBar* bar);
  QMenu* FileMenu() const { return m_File; }
  QMenu* HelpMenu() const { return m_Help; }

  // Status tips on every command; tooltips on the toolbar's buttons.
  void ApplyTips(const std::map<int, QAction*>& actions, QToolBar* toolbar);
  // The File items' enabling and texts (Open or Close) for this state.
  void Update(const CommandState& state);

  // Help > Manual: writes the page and opens it with the desktop's handler;
  // the page's path, or "" when it failed (a message box says so).
  QString OpenManual();
  // Help > Keyboard Shortcuts: a dialog listing them.
  void ShowKeyboardShortcuts();
  // The shortcuts as (keys, what they do), in the dialog's order.
  std::vector<std::pair<QString, QString>> Shortcuts() const;
  // File > Export > Command Timeline as CSV...
  void ExportCommandTimeline();
  // File > Export Report...: the report of the session's recording (asked
  // for when the session has none), to output (asked for when empty).
  void ExportReport(const QString& output = QString());
  // File > Save Session Bundle...
  void SaveSessionBundleAs();
  // The text view of the active window, or null.
  CTextListView* ActiveTextView() const;

 private:
  QAction* Alias(QMenu* menu, int id, const QString& text);

  CMainFrame& m_Frame;
  QMenu* m_File = nullptr;
  QMenu* m_Help = nullptr;
  QAction* m_OpenSource = nullptr;
  QAction* m_LogFile = nullptr;
  QAction* m_ExportText = nullptr;
  bool m_ReportRunning = false;
  std::vector<std::pair<int, QAction*>> m_Aliases;
};

}  // namespace zelvo::gui
