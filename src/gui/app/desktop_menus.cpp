/*
 * Builds the File and Help menus of the desktop frame, keeps them in step with the program's
 * state, and supplies the status-bar and toolbar tips. File entries that mirror command-table
 * items are aliases: each passes its trigger to CMainFrame::OnCommand, and Update enables it
 * through CommandEnabled. The export and bundle entries call this class's own slots, and each one
 * reports a failure in a warning box under kCaption. Help writes the manual from the resources
 * into the user's cache and opens it in the desktop's browser, and it lists the keyboard shortcuts
 * in a dialog. Construct the menus first, then call ApplyTips and Update.
 */
#include "app/desktop_menus.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/report_export.h"
#include "app/session_bundle_save.h"
#include "app/view_slots.h"
#include "app/zelvo_app.h"
#include "output/text_file_io.h"
#include "platform/prompt.h"
#include "views/text_list_view.h"
#include "views/view_cmd_timeline.h"

namespace zelvo::gui {

namespace {

// The title of every warning box raised here.
constexpr char kCaption[] = "ZelvoDemo";

// A command id and the status-bar text shown for it.
struct Tip {
  int id;
  const char* text;
};

// What each command does, in the words the status bar shows while the
// pointer rests on it.
constexpr Tip kTips[] = {
    {cmd::kTargetSw, "Choose the receiver's software, which decides the commands offered"},
    {cmd::kDataSource, "Choose the data source: a serial port, a TCP address or a recorded file"},
    {cmd::kGpsTimeToPcTime, "Set the PC clock from the receiver's GPS time"},
    {cmd::kPreferences, "Change the program's preferences (NMEA output, TCP server, views)"},
    {cmd::kAbout, "Show the program's version and where it keeps its settings and files"},
    {cmd::kSetupStr4500, "Set up the remote control of a signal simulator"},
    {cmd::kExit, "Close the data source and the log file and end the program"},
    {cmd::kViewMmf, "Show or hide the map-matching feedback view"},
    {cmd::kViewZelvoSense, "Show or hide the ZelvoSense view"},
    {cmd::kViewAccuracy,
     "Show or hide the Accuracy view: the fixes against a reference, CEP50, CEP95 and the "
     "vertical error"},
    {cmd::kViewTtff,
     "Show or hide the TTFF Test view: time to first fix over repeated hot, warm, cold or "
     "factory starts"},
    {cmd::kOpenDataSource, "Open the data source, or close it when it is open"},
    {cmd::kOpenLogFile, "Start a log file of the received messages, or stop the one running"},
    {cmd::kPutTextInLog, "Write a line of your own into the log file"},
    {cmd::kPauseDisplay, "Stop or resume updating the views; logging goes on"},
    {cmd::kInitDataSource, "Restart the receiver: hot, warm or cold start, or factory reset"},
    {cmd::kSwitchToNmea, "Switch the receiver to NMEA output at a chosen baud rate"},
    {cmd::kSwitchToZelvo, "Switch the receiver back to the Zelvo binary protocol"},
    {cmd::kSyncProtocolBaud, "Find the receiver's protocol and baud rate and follow them"},
    {cmd::kSwitchToUser1, "Switch the receiver to the User1 protocol"},
    {cmd::kSetMainSerialPort, "Set the baud rate and framing of the receiver's main port"},
    {cmd::kSetDgpsSerialPort, "Set the baud rate and framing of the receiver's DGPS port"},
    {cmd::kSetUartConfig, "Set the protocol and framing of each of the receiver's UARTs"},
    {cmd::kSetAlmanac, "Load an almanac file into the receiver"},
    {cmd::kSetEphemeris, "Load an ephemeris file into the receiver"},
    {cmd::kSetExtendedEphemeris,
     "Load an extended-ephemeris file to answer the receiver's "
     "ephemeris requests"},
    {cmd::kSwitchOperatingMode, "Switch the receiver between normal operation and a test mode"},
    {cmd::kSwitchKc2xConfig, "Switch the receiver's KC2x software configuration"},
    {cmd::kDisableBroadcastEph, "Tell the receiver not to use broadcast ephemeris"},
    {cmd::kAgcIfBwMode, "Set the receiver's IF bandwidth: wide or narrow"},
    {cmd::kAgcRfPowerMode, "Set the receiver's RF power mode: normal or low"},
    {cmd::kAgcIfTestPoint, "Choose the signal on the receiver's IF test point"},
    {cmd::kAgcExternalInternal, "Set the receiver's AGC value"},
    {cmd::kSetLowPower, "Set continuous power, PulsePower or Fix-On-Demand"},
    {cmd::kSetApm, "Set the receiver's advanced power management"},
    {cmd::kSetMessageRate, "Set how often the receiver sends a message, or ask for it now"},
    {cmd::kTransmitSerialMessage, "Send a message you type, or a command file, to the receiver"},
    {cmd::kPeekPoke, "Read or write the receiver's memory"},
    {cmd::kNavModeMask, "Set degraded modes, dead reckoning and altitude hold"},
    {cmd::kNavDopMask, "Set the DOP mask the receiver navigates with"},
    {cmd::kNavElevationMask, "Set the lowest satellite elevation used for navigation"},
    {cmd::kNavPowerMask, "Set the weakest signal used for navigation"},
    {cmd::kNavStaticNav, "Turn the receiver's static navigation on or off"},
    {cmd::kNavDgpsMode, "Set when the receiver uses differential corrections"},
    {cmd::kNavDgpsSource, "Choose where differential corrections come from"},
    {cmd::kNavSbasControl, "Choose the SBAS satellite and mode"},
    {cmd::kPollSwVersion, "Ask the receiver for its software version"},
    {cmd::kPollClockStatus, "Ask the receiver for its clock status"},
    {cmd::kPollNavParameters, "Ask the receiver for its navigation parameters"},
    {cmd::kPollAlmanac, "Ask the receiver for its almanac and save it to a file"},
    {cmd::kPollEphemeris, "Ask the receiver for its ephemeris and save it to a file"},
    {cmd::kPollEphemerisState, "Ask the receiver which ephemerides it holds"},
    {cmd::kPollExtendedEphemeris, "Show how long the loaded extended-ephemeris file is valid"},
    {cmd::kPollBtAddress, "Ask the receiver for its Bluetooth address"},
    {cmd::kPollBtNumPaired, "Ask the receiver how many Bluetooth devices are paired"},
    {cmd::kPollBtPairedDevice, "Ask the receiver for one paired Bluetooth device"},
    {cmd::kPollBtDynamicConfig, "Ask the receiver for its Bluetooth configuration"},
    {cmd::kPollAgcIfBandwidth, "Ask the receiver for its IF bandwidth mode"},
    {cmd::kPollAgcRfPowerMode, "Ask the receiver for its RF power mode"},
    {cmd::kDrNavInit, "Initialise the ZelvoDR receiver"},
    {cmd::kDrNavModeControl, "Choose GPS only, dead reckoning or both"},
    {cmd::kDrGyroFactoryCal, "Start the gyro's bias or scale factor calibration"},
    {cmd::kDrSensorParams, "Set the speed scale factor and the gyro's bias and scale factor"},
    {cmd::kDrPollValidity, "Ask the receiver whether its dead reckoning is valid"},
    {cmd::kDrPollGyroFactoryCal, "Ask the receiver for its gyro calibration state"},
    {cmd::kDrPollSensorParams, "Ask the receiver for its dead-reckoning sensor parameters"},
    {cmd::kDrInitialUserInput, "Give the receiver a starting position and heading"},
    {cmd::kDrGenericSensorParam, "Set or ask for the generic sensor parameters"},
    {cmd::kWindowCascade, "Arrange the views overlapping"},
    {cmd::kWindowTile, "Arrange the views side by side"},
    {cmd::kWindowArrangeIcons, "Line up the minimised views"},
    {cmd::kWindowCloseAll, "Close every view; the data source and the log file stay open"},
};

}  // namespace

// The kTips row wins over the generic view-slot text, so an id in both gets the longer wording. A
// slot command with no row gets "Show or hide the " followed by its slot title. Any other id gets
// an empty string.
QString CommandStatusTip(int id) {
  for (const Tip& t : kTips)
    if (t.id == id) return QString::fromUtf8(t.text);
  if (const int slot = SlotOfCommand(id); slot >= 0) {
    QString title = QString::fromUtf8(kViewSlots[static_cast<std::size_t>(slot)].title);
    return QStringLiteral("Show or hide the %1").arg(title);
  }
  return {};
}

QString ManualFolder() {
  // The user's own cache folder, not the shared temporary folder: a name there
  // could be taken first by another user (a link to a file of ours).
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/zelvodemo/manual");
}

// Returns the path of the written index.html, or an empty string when any step fails. A step fails
// when the README resource does not open, the docs folder cannot be made, a picture does not copy,
// or the page cannot be written. The folder is rewritten on every call.
QString WriteManual(const QString& folder) {
  QFile readme(QStringLiteral(":/manual/README.md"));
  if (!readme.open(QIODevice::ReadOnly)) return {};
  const QString markdown = QString::fromUtf8(readme.readAll());
  if (!QDir().mkpath(folder + QStringLiteral("/docs"))) return {};
  // The pictures the text shows, beside the page.
  const QDir pictures(QStringLiteral(":/manual/docs"));
  // Each old copy is removed first because QFile::copy does not overwrite an existing file. The
  // permissions then give the owner write access and everyone read access.
  for (const QString& name : pictures.entryList(QDir::Files)) {
    const QString to = folder + QStringLiteral("/docs/") + name;
    QFile::remove(to);
    if (!QFile::copy(pictures.filePath(name), to)) return {};
    QFile::setPermissions(
        to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  // QTextDocument turns the Markdown into HTML. The page is written whole by ReplaceFileContent,
  // and a failed write leaves the result empty.
  QTextDocument doc;
  doc.setMarkdown(markdown);
  doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("ZelvoDemo Manual"));
  const QString path = folder + QStringLiteral("/index.html");
  if (!ReplaceFileContent(path.toStdString(), doc.toHtml().toStdString())) return {};
  return path;
}

// The object is parented to the frame, so Qt deletes it together with the frame.
CDesktopMenus::CDesktopMenus(CMainFrame& frame) : QObject(&frame), m_Frame(frame) {}

// Makes a File entry that runs a command-table item through the frame's OnCommand, the same path
// the original item takes. The id goes into the action's data and into its object name "file<id>".
// m_Aliases records the action so that Update and ApplyTips reach it. No shortcut is set here; the
// text after the tab only displays a key.
QAction* CDesktopMenus::Alias(QMenu* menu, int id, const QString& text) {
  auto* a = new QAction(text, menu);
  a->setData(id);
  a->setObjectName(QStringLiteral("file%1").arg(id));
  connect(a, &QAction::triggered, &m_Frame, [this, id] { m_Frame.OnCommand(id); });
  menu->addAction(a);
  m_Aliases.emplace_back(id, a);
  return a;
}

QMenu* CDesktopMenus::AddFileMenu(QMenuBar* bar) {
  m_File = bar->addMenu(QStringLiteral("&File"));
  m_File->setObjectName(QStringLiteral("FileMenu"));
  // The shortcut keys belong to the original items; these show them.
  Alias(m_File, cmd::kDataSource, QStringLiteral("Data &Source Setup...\tCtrl+O"));
  // m_OpenSource and m_LogFile are kept so that Update can swap their Open and Close wording.
  m_OpenSource = Alias(m_File, cmd::kOpenDataSource, QStringLiteral("&Open Data Source\tCtrl+D"));
  m_LogFile = Alias(m_File, cmd::kOpenLogFile, QStringLiteral("Open &Log File..."));
  m_File->addSeparator();
  QMenu* exportMenu = m_File->addMenu(QStringLiteral("&Export"));
  QAction* timeline = exportMenu->addAction(QStringLiteral("&Command Timeline as CSV..."));
  timeline->setObjectName(QStringLiteral("exportTimeline"));
  timeline->setStatusTip(QStringLiteral("Save every command sent, with its outcome, as CSV"));
  connect(timeline, &QAction::triggered, this, &CDesktopMenus::ExportCommandTimeline);
  m_ExportText = exportMenu->addAction(QStringLiteral("&Active Text View as Text..."));
  m_ExportText->setObjectName(QStringLiteral("exportTextView"));
  m_ExportText->setStatusTip(QStringLiteral("Save the lines of the text view in front to a file"));
  // Runs on the text view in front at the moment of the click. Update disables this entry when
  // there is none, and the null check still guards the call.
  connect(m_ExportText, &QAction::triggered, this, [this] {
    if (CTextListView* v = ActiveTextView()) v->AskAndSave();
  });
  QAction* report = m_File->addAction(QStringLiteral("Export &Report..."));
  report->setObjectName(QStringLiteral("exportReport"));
  report->setStatusTip(
      QStringLiteral("Save an HTML test report with charts of the played-back file or the log"));
  // The lambda calls ExportReport with an empty output, so the save dialog is shown; the triggered
  // signal's bool cannot fill the QString parameter.
  connect(report, &QAction::triggered, this, [this] { ExportReport(); });
  QAction* bundle = m_File->addAction(QStringLiteral("Save Session &Bundle..."));
  bundle->setObjectName(QStringLiteral("saveSessionBundle"));
  bundle->setStatusTip(QStringLiteral(
      "Save this session's capture, log, track, settings, command timeline and link health "
      "as one file"));
  connect(bundle, &QAction::triggered, this, &CDesktopMenus::SaveSessionBundleAs);
  m_File->addSeparator();
  // The enabled states are refreshed just before the menu opens, so they match the current source
  // and log.
  connect(m_File, &QMenu::aboutToShow, &m_Frame, &CMainFrame::UpdateCommandUi);
  return m_File;
}

// Builds the Help menu with Manual on F1, Keyboard Shortcuts, and the frame's own About action.
// About is reused directly, not added as an alias.
QMenu* CDesktopMenus::AddHelpMenu(QMenuBar* bar) {
  m_Help = bar->addMenu(QStringLiteral("&Help"));
  m_Help->setObjectName(QStringLiteral("HelpMenu"));
  QAction* manual = m_Help->addAction(QStringLiteral("&Manual"));
  manual->setObjectName(QStringLiteral("helpManual"));
  manual->setShortcut(QKeySequence(Qt::Key_F1));
  // ApplicationShortcut makes F1 work from any window of the application, not only from the one
  // holding the focus.
  manual->setShortcutContext(Qt::ApplicationShortcut);
  manual->setStatusTip(QStringLiteral("Open the manual in the desktop's browser"));
  connect(manual, &QAction::triggered, this, [this] { OpenManual(); });
  QAction* keys = m_Help->addAction(QStringLiteral("&Keyboard Shortcuts"));
  keys->setObjectName(QStringLiteral("helpShortcuts"));
  keys->setStatusTip(QStringLiteral("List the keys that run commands"));
  connect(keys, &QAction::triggered, this, &CDesktopMenus::ShowKeyboardShortcuts);
  m_Help->addSeparator();
  m_Help->addAction(m_Frame.Action(cmd::kAbout));
  // Also while no menu is open and a view has the focus.
  m_Frame.addAction(manual);
  return m_Help;
}

// Sets the status tip of every table action and every alias from CommandStatusTip; an id with no
// tip is given an empty one. Each toolbar button's tooltip is then built from the status tip just
// set, so the order of these loops matters. Example: the Open Data Source button reads "Open the
// data source, or close it when it is open (Ctrl+D)".
void CDesktopMenus::ApplyTips(const std::map<int, QAction*>& actions, QToolBar* toolbar) {
  for (const auto& [id, a] : actions) a->setStatusTip(CommandStatusTip(id));
  for (const auto& [id, a] : m_Aliases) a->setStatusTip(CommandStatusTip(id));
  if (toolbar == nullptr) return;
  // A toolbar button says what it does, with its key where it has one.
  for (QAction* a : toolbar->actions()) {
    if (a->isSeparator()) continue;
    QString tip = a->statusTip();
    if (!a->shortcut().isEmpty())
      tip += QStringLiteral(" (%1)").arg(a->shortcut().toString(QKeySequence::NativeText));
    a->setToolTip(tip);
  }
}

// Enables each alias by the same rules as its table item. It toggles the Open/Close wording of the
// data-source and log entries and enables the text export only while a text view is in front.
void CDesktopMenus::Update(const CommandState& s) {
  for (const auto& [id, a] : m_Aliases) a->setEnabled(CommandEnabled(id, s));
  if (m_OpenSource != nullptr)
    m_OpenSource->setText(s.sourceOpen ? QStringLiteral("&Close Data Source\tCtrl+D")
                                       : QStringLiteral("&Open Data Source\tCtrl+D"));
  if (m_ExportText != nullptr) m_ExportText->setEnabled(ActiveTextView() != nullptr);
  if (m_LogFile != nullptr)
    m_LogFile->setText(s.logOpen ? QStringLiteral("Close &Log File")
                                 : QStringLiteral("Open &Log File..."));
}

// Writes the manual and asks the desktop to open it. When the manual cannot be written, or no
// program opens it, a warning says which happened. The result is the page's path whenever it was
// written, even if it did not open, and an empty string otherwise.
QString CDesktopMenus::OpenManual() {
  const QString path = WriteManual(ManualFolder());
  if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
    const QString text =
        path.isEmpty()
            ? QStringLiteral("The manual could not be written to %1.").arg(ManualFolder())
            : QStringLiteral("No program to show the manual was found; it is at %1.").arg(path);
    m_Frame.App().Prompt().MessageBox(text.toLocal8Bit().constData(), kCaption,
                                      IPrompt::kOk | IPrompt::kIconWarning);
    return path.isEmpty() ? QString() : path;
  }
  return path;
}

// Lists pairs of key text in the platform's native form and a description. F1 comes first. Next
// come the data-source, open-source and exit items, each only if its action has a shortcut, named
// by the frame's CommandLabel. Five fixed rows follow, so the list holds six to nine rows.
std::vector<std::pair<QString, QString>> CDesktopMenus::Shortcuts() const {
  const auto native = [](const QKeySequence& k) { return k.toString(QKeySequence::NativeText); };
  std::vector<std::pair<QString, QString>> out;
  out.emplace_back(native(QKeySequence(Qt::Key_F1)), QStringLiteral("Help > Manual"));
  for (int id : {cmd::kDataSource, cmd::kOpenDataSource, cmd::kExit})
    if (QAction* a = m_Frame.Action(id); a != nullptr && !a->shortcut().isEmpty())
      out.emplace_back(native(a->shortcut()), m_Frame.CommandLabel(id));
  out.emplace_back(native(QKeySequence(Qt::Key_F6)), QStringLiteral("Next view"));
  out.emplace_back(native(QKeySequence(Qt::SHIFT | Qt::Key_F6)), QStringLiteral("Previous view"));
  out.emplace_back(native(QKeySequence(QKeySequence::Copy)),
                   QStringLiteral("Copy the selected lines of a text view"));
  out.emplace_back(native(QKeySequence(QKeySequence::SelectAll)),
                   QStringLiteral("Select every line of a text view"));
  out.emplace_back(QStringLiteral("Alt+letter"),
                   QStringLiteral("Open the menu whose underlined letter it is"));
  return out;
}

// Shows the shortcut list in a modal two-column table that cannot be edited, selected or focused.
void CDesktopMenus::ShowKeyboardShortcuts() {
  QDialog dlg(&m_Frame);
  dlg.setObjectName(QStringLiteral("KeyboardShortcuts"));
  dlg.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
  auto* layout = new QVBoxLayout(&dlg);
  const auto rows = Shortcuts();
  auto* table = new QTableWidget(static_cast<int>(rows.size()), 2, &dlg);
  table->setObjectName(QStringLiteral("shortcuts"));
  table->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Command")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    table->setItem(i, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(i)].first));
    table->setItem(i, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(i)].second));
  }
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  // Every row shows without scrolling.
  int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
  for (int i = 0; i < table->rowCount(); ++i) height += table->rowHeight(i);
  int width = 2 * table->frameWidth() + 24;
  for (int c = 0; c < 2; ++c) width += table->columnWidth(c);
  table->setMinimumSize(width, height);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
  // The Close button emits rejected, which ends exec.
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  dlg.exec();
}

// Returns null when no subwindow is active, when it is not a CFrameView, or when its view is not a
// CTextListView.
CTextListView* CDesktopMenus::ActiveTextView() const {
  auto* frame = qobject_cast<CFrameView*>(m_Frame.MdiArea()->activeSubWindow());
  return frame != nullptr ? qobject_cast<CTextListView*>(frame->View()) : nullptr;
}

// Asks for a CSV file name and writes the whole command timeline to it. Cancelling the dialog
// returns an empty path and does nothing. A failed write raises a warning.
void CDesktopMenus::ExportCommandTimeline() {
  const QString path = QFileDialog::getSaveFileName(
      &m_Frame, QStringLiteral("Export Command Timeline"), QStringLiteral("timeline.csv"),
      QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  if (!ReplaceFileContent(path.toStdString(), ProgramCommandTimeline().Csv())) {
    const QString text = QStringLiteral("Cannot write the file %1.").arg(path);
    m_Frame.App().Prompt().MessageBox(text.toLocal8Bit().constData(), kCaption,
                                      IPrompt::kOk | IPrompt::kIconWarning);
  }
}

// m_ReportRunning ignores a second request while a report is being written. The recording is the
// session's own, or the user is asked for one when the session has none. A non-empty output skips
// the save dialog. Cancelling either dialog ends the call. WriteReport returns an empty string on
// success or the problem text to show. Example: the recording "drive.gps" suggests
// "drive_report.html".
void CDesktopMenus::ExportReport(const QString& output) {
  if (m_ReportRunning) return;  // the progress dialog lets the menus run meanwhile
  QString recording = SessionRecording(m_Frame.App().Ini());
  if (recording.isEmpty()) {
    recording = QFileDialog::getOpenFileName(
        &m_Frame, QStringLiteral("Report on a Recording"), QString(),
        QStringLiteral("Recordings (*.bin *.gps *.gpx *.gp2);;All files (*)"));
    if (recording.isEmpty()) return;
  }
  QString path = output;
  if (path.isEmpty()) {
    path = QFileDialog::getSaveFileName(
        &m_Frame, QStringLiteral("Export Report"),
        QFileInfo(recording).completeBaseName() + QStringLiteral("_report.html"),
        QStringLiteral("HTML files (*.html *.htm)"));
    if (path.isEmpty()) return;
  }
  m_ReportRunning = true;
  const QString problem = WriteReport(recording, path, &m_Frame);
  m_ReportRunning = false;
  if (!problem.isEmpty())
    m_Frame.App().Prompt().MessageBox(problem.toLocal8Bit().constData(), kCaption,
                                      IPrompt::kOk | IPrompt::kIconWarning);
}

// Saves the session bundle to a chosen .zvs path. Cancelling does nothing, and a failure shows the
// path together with the problem SaveSessionBundle reported.
void CDesktopMenus::SaveSessionBundleAs() {
  const QString path = QFileDialog::getSaveFileName(&m_Frame, QStringLiteral("Save Session Bundle"),
                                                    QStringLiteral("session.zvs"),
                                                    QStringLiteral("Session bundles (*.zvs)"));
  if (path.isEmpty()) return;
  std::string problem;
  if (!SaveSessionBundle(m_Frame, path.toStdString(), &problem)) {
    const QString text = QStringLiteral("Cannot write the session bundle %1: %2")
                             .arg(path, QString::fromStdString(problem));
    m_Frame.App().Prompt().MessageBox(text.toLocal8Bit().constData(), kCaption,
                                      IPrompt::kOk | IPrompt::kIconWarning);
  }
}

}  // namespace zelvo::gui
