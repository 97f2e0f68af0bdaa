// The program's desktop side: Close All closes views only while the source
// and the log go on; the File and Help menus, status tips and toolbar
// tooltips; the text views' context menu; the Command Timeline's names and
// parameters against the simulated receiver. Pictures go to
// $ZELVO_ARTIFACTS/commands; the main window's picture for the README to
// $ZELVO_DOCS_SHOTS when that is set.
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/command_ids.h"
#include "app/desktop_menus.h"
#include "app/feed_doc.h"
#include "app/view_slots.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "rx_simulator.h"
#include "views/text_list_view.h"
#include "views/view_cmd_timeline.h"

using namespace zelvo;
using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

// Takes the URLs the program hands to the desktop instead of opening them.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

namespace {

// Generous: the machine may be busy.
constexpr int kCeilingMs = 30000;

// The program on a private settings file, reading the simulated receiver
// through a pseudo-terminal, with a log file open.
struct Session {
  TempDir dir;
  RecordingPrompt prompt;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CZelvoDemoApp> app;
  CMainFrame* frame = nullptr;

  std::string LogPath() const { return dir.File("run.gps"); }

  bool Start(const char* openViews) {
    zelvosim::SimOptions options;
    options.seed = 11;
    sim = std::make_unique<zelvosim::RxSimulator>(options);
    if (!sim->StartPty(dir.File("receiver"))) return false;
    { std::ofstream log(LogPath()); }
    std::ofstream(dir.File("ZelvoDemo.ini"))
        << "[Main]\nVersion=3.88\nOpenViews=" << openViews
        << "\n[SWSelection]\nSWSelectionNumber=8\nEnableSWAutoDetect=0\n[DataSrc]\nSrc=0\nSerPort="
        << sim->LinkPath() << "\nSerBaud=115200\n[Log]\nFile=" << LogPath()
        << "\nMsgs=" << std::string(256, '1') << "\n";
    app = std::make_unique<CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    app->InitInstance(dir.File("ZelvoDemo.ini"), false);
    frame = app->MainFrame();
    if (!app->Log().Open()) return false;
    frame->OnCommand(cmd::kOpenDataSource);  // "a different log file?" No
    prompt.calls.clear();
    return frame->SourceOpen();
  }
  ~Session() {
    if (app) app->ExitInstance();
    if (sim) sim->Stop();
  }

  std::uintmax_t LogSize() const {
    app->Log().Flush();
    std::error_code ec;
    const auto size = std::filesystem::file_size(LogPath(), ec);
    return ec ? 0 : size;
  }
  bool LogGrowsBeyond(std::uintmax_t size) const {
    return QTest::qWaitFor([&] { return LogSize() > size; }, kCeilingMs);
  }
};

QString ArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  return (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) +
         "/commands";
}

QString Suffix(const QWidget& w) {
  return w.devicePixelRatioF() > 1.5 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
}

void Shoot(QWidget& w, const QString& name) {
  QDir().mkpath(ArtifactsDir());
  const QString path = ArtifactsDir() + "/" + name + Suffix(w);
  QVERIFY2(w.grab().save(path), qPrintable(path));
}

// The texts of a menu's items, separators as "-".
QStringList Items(QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

int OpenViewCount(const CMainFrame& f) {
  int n = 0;
  for (int slot = 0; slot < kViewSlotCount; ++slot)
    if (slot != kSlotConnection && f.SlotFrame(slot) != nullptr) ++n;
  return n;
}

}  // namespace

class CommandsUiTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { AppFixture::Settle(); }

  // Window > Close All closes every view and nothing else: no question, the
  // source stays open and the log keeps taking the receiver's messages. A
  // view opened afterwards shows the same source.
  void closeAllLeavesTheSourceOpenAndTheLogGrowing() {
    Session s;
    QVERIFY2(s.Start("11011110000000000000"), "the simulated receiver did not open");
    QVERIFY(s.LogGrowsBeyond(0));
    QVERIFY(OpenViewCount(*s.frame) >= 5);
    CFeedDoc* doc = s.frame->Document();

    s.frame->OnCommand(cmd::kWindowCloseAll);
    AppFixture::Settle();
    QCOMPARE(OpenViewCount(*s.frame), 0);
    QVERIFY(s.prompt.calls.empty());
    QVERIFY(s.frame->SourceOpen());
    QVERIFY(s.app->Log().IsOpen());
    QVERIFY(s.frame->Document() == doc);
    QVERIFY(s.LogGrowsBeyond(s.LogSize()));

    // Output view again: it fills from the same, still open, source.
    s.frame->OnCommand(kViewSlots[kSlotOutput].commandId);
    QVERIFY(s.frame->Document() == doc);
    auto* output = qobject_cast<CTextListView*>(s.frame->SlotView(kSlotOutput));
    QVERIFY(output != nullptr);
    QVERIFY(QTest::qWaitFor([&] { return output->LineCount() > 0; }, kCeilingMs));
    QVERIFY(s.LogGrowsBeyond(s.LogSize()));
  }

  // No to the question when the last view closes keeps source and log;
  // closing the source itself is the user's act and is not asked about.
  void lastViewClosingAsksFirstWithALogOpen() {
    Session s;
    QVERIFY2(s.Start("00010000000000000000"), "the simulated receiver did not open");
    s.prompt.answers = {RecordingPrompt::kIdNo};
    s.frame->SlotFrame(kSlotDebug)->close();
    AppFixture::Settle();
    QCOMPARE(s.prompt.calls.size(), std::size_t{1});
    QVERIFY(s.frame->SourceOpen());
    QVERIFY(s.app->Log().IsOpen());
    QVERIFY(s.LogGrowsBeyond(s.LogSize()));
    s.frame->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!s.frame->SourceOpen());
    QCOMPARE(s.prompt.calls.size(), std::size_t{1});
  }

  // File holds the data source, the log file, Export, Export Report and
  // Exit; Help the manual, the shortcuts and About. Items follow the state.
  void fileAndHelpMenus() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QMenu* file = f->Desktop().FileMenu();
    QMenu* help = f->Desktop().HelpMenu();
    const QList<QAction*> tops = f->menuBar()->actions();
    QCOMPARE(tops.first()->menu(), file);
    QCOMPARE(tops.last()->menu(), help);
    // The receiver's menus keep their places among themselves.
    QCOMPARE(f->TopMenu(0)->title(), QStringLiteral("&Setup"));
    QCOMPARE(f->TopMenu(5)->title(), QStringLiteral("&Window"));

    f->UpdateCommandUi();
    QCOMPARE(Items(file), (QStringList{"Data &Source Setup...\tCtrl+O", "&Open Data Source\tCtrl+D",
                                       "Open &Log File...", "-", "&Export", "Export &Report...",
                                       "Save Session &Bundle...", "-", "E&xit"}));
    QCOMPARE(Items(help),
             (QStringList{"&Manual", "&Keyboard Shortcuts", "-", "&About ZelvoDemo..."}));
    QCOMPARE(f->Action(cmd::kExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The same Exit and About as under Setup.
    QVERIFY(f->TopMenu(0)->actions().contains(f->Action(cmd::kExit)));
    QVERIFY(f->TopMenu(0)->actions().contains(f->Action(cmd::kAbout)));

    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    f->UpdateCommandUi();
    QCOMPARE(file->actions()[1]->text(), QStringLiteral("&Close Data Source\tCtrl+D"));
    file->actions()[1]->trigger();
    QVERIFY(!f->SourceOpen());

    // Export > Active Text View follows the window in front.
    QMenu* exportMenu = file->actions()[4]->menu();
    QVERIFY(exportMenu != nullptr);
    QAction* exportText = exportMenu->actions()[1];
    QCOMPARE(exportText->text(), QStringLiteral("&Active Text View as Text..."));
    for (const auto& [slot, enabled] : {std::pair{kSlotSignal, false}, {kSlotDebug, true}}) {
      if (f->SlotFrame(slot) == nullptr) f->ToggleView(slot);
      f->MdiArea()->setActiveSubWindow(f->SlotFrame(slot));
      f->UpdateCommandUi();
      QVERIFY2(exportText->isEnabled() == enabled, kViewSlots[slot].title);
    }

    // Keyboard Shortcuts names Ctrl+Q and F1.
    std::set<QString> keys;
    for (const auto& [k, what] : f->Desktop().Shortcuts()) keys.insert(k);
    QVERIFY(keys.count(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText)));
    QVERIFY(keys.count(QStringLiteral("F1")));
  }

  // Every command has a status tip; every toolbar button a tooltip that says
  // what it does rather than repeating the menu text.
  void everyActionHasAStatusTipAndButtonsATooltip() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QStringList missing;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu() != nullptr)
          walk(a->menu());
        else if (a->statusTip().isEmpty())
          missing << m->title() + " > " + a->text();
      }
    };
    for (int t : {1, 4, 13, 14}) {
      f->App().Target().SetNumber(t);
      f->RebuildDrMenu();
      for (QAction* top : f->menuBar()->actions()) {
        f->AdjustPopup(top->menu());
        walk(top->menu());
      }
    }
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));

    QToolBar* tb = f->findChild<QToolBar*>(QStringLiteral("Toolbar"));
    QVERIFY(tb != nullptr);
    for (QAction* a : tb->actions()) {
      if (a->isSeparator()) continue;
      QVERIFY2(a->toolTip().startsWith(a->statusTip()) && a->toolTip().size() > 20,
               qPrintable(a->toolTip()));
    }
    // Disabled while no source is open: the tooltip adds why.
    QCOMPARE(
        f->Action(cmd::kPollSwVersion)->toolTip(),
        QStringLiteral("Ask the receiver for its software version\nneeds an open data source"));
    QCOMPARE(f->Action(cmd::kOpenDataSource)->toolTip(),
             QStringLiteral("Open the data source, or close it when it is open (%1)")
                 .arg(QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText)));
  }

  // F1 writes the manual (the README's text with its pictures) and hands it
  // to the desktop.
  void f1OpensTheManual() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    UrlCatcher catcher;
    QAction* manual = f->Desktop().HelpMenu()->actions().first();
    QCOMPARE(manual->shortcut(), QKeySequence(Qt::Key_F1));
    manual->trigger();
    QCOMPARE(catcher.urls.size(), 1);
    const QString page = catcher.urls.first().toLocalFile();
    QFile html(page);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    QVERIFY(text.contains(QStringLiteral("Connect your receiver")));
    QVERIFY(text.contains(QStringLiteral("docs/main_window.png")));
    QVERIFY(QFile::exists(QFileInfo(page).dir().filePath(QStringLiteral("docs/main_window.png"))));
    QVERIFY(fx.prompt.calls.empty());

    // A folder that cannot be written gives no page.
    QVERIFY(WriteManual(QStringLiteral("/proc/no/such/folder")).isEmpty());
  }

  // The context menu of every text view: copy, select all, save as, clear,
  // and time stamps, off at first.
  void textViewContextMenu() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    for (int slot : {kSlotDebug, kSlotResponse, kSlotOutput, kSlotError, kSlotAuxOutput}) {
      if (f->SlotFrame(slot) == nullptr) f->ToggleView(slot);
      auto* v = qobject_cast<CTextListView*>(f->SlotView(slot));
      QVERIFY2(v != nullptr, kViewSlots[static_cast<std::size_t>(slot)].title);
      QStringList texts;
      for (QAction* a : v->ContextMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
      QCOMPARE(texts, (QStringList{"&Copy", "Select &All", "-", "&Save As...", "C&lear", "-",
                                   "&Time Stamps"}));
      for (QAction* a : v->ContextMenu()->actions())
        QVERIFY2(a->isSeparator() || !a->statusTip().isEmpty(), qPrintable(a->text()));
    }
    auto* v = qobject_cast<CTextListView*>(f->SlotView(kSlotDebug));
    v->AddText("$GPGGA,1\n$GPRMC,2\n");
    QVERIFY(!v->TimeStamps());
    QCOMPARE(v->Line(0), QStringLiteral("$GPGGA,1"));  // the receiver's own line
    QVERIFY(!v->CopySelection());                      // nothing selected
    v->SelectAll();
    QVERIFY(v->CopySelection());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("$GPGGA,1\n$GPRMC,2\n"));

    v->SetTimeStamps(true);
    v->AddText("$GPGSA,3\n");
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\$GPGSA,3$"))
                 .match(v->Line(2))
                 .hasMatch(),
             qPrintable(v->Line(2)));
    QCOMPARE(v->Line(1), QStringLiteral("$GPRMC,2"));  // earlier lines stay as they were

    TempDir dir;
    const QString path = QString::fromStdString(dir.File("debug.txt"));
    QVERIFY(v->SaveLines(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(saved.readAll()),
             QStringLiteral("$GPGGA,1\n$GPRMC,2\n") + v->Line(2) + QStringLiteral("\n"));
    QVERIFY(!v->SaveLines(QString::fromStdString(dir.File("none/debug.txt"))));

    for (QAction* a : v->ContextMenu()->actions())
      if (a->objectName() == QStringLiteral("clear")) a->trigger();
    QCOMPARE(v->LineCount(), 0);
  }

  // The program against the simulated receiver with commands of several
  // kinds sent: the timeline names each by its label with its parameters,
  // and the pictures of the timeline, the menus and the main window.
  void screenshots() {
    Session s;
    QVERIFY2(s.Start("11011110000000000000"), "the simulated receiver did not open");
    ProgramCommandTimeline().Clear();
    s.frame->OnCommand(kViewSlots[kSlotCommandTimeline].commandId);
    s.frame->OnCommand(cmd::kPollSwVersion);
    zelvo::test::OnNextDialog(
        [](QDialog* d) {
          if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("navigationMask")))
            e->setText("15");
          d->accept();
          if (d->isVisible()) d->reject();
        },
        kCeilingMs);
    s.frame->OnCommand(cmd::kNavElevationMask);
    s.frame->OnCommand(cmd::kPollNavParameters);

    // The main window as the README shows it: a few views side by side,
    // filled, before the restarts below empty them.
    auto* output = qobject_cast<CTextListView*>(s.frame->SlotView(kSlotOutput));
    QVERIFY(output != nullptr);
    QVERIFY(QTest::qWaitFor([&] { return output->LineCount() >= 60; }, kCeilingMs));
    s.frame->TileViews();
    // A view laid out anew draws its data again with the next epoch: about
    // a second of the receiver's messages.
    const std::uintmax_t tiled = s.LogSize();
    QVERIFY(QTest::qWaitFor([&] { return s.LogSize() > tiled + 8000; }, kCeilingMs));
    QCoreApplication::processEvents();
    Shoot(*s.frame, QStringLiteral("main_window"));
    const QByteArray docs = qgetenv("ZELVO_DOCS_SHOTS");
    if (!docs.isEmpty() && s.frame->devicePixelRatioF() < 1.5)
      QVERIFY(s.frame->grab().save(QString::fromLocal8Bit(docs) + "/main_window.png"));

    s.frame->OnCommandString("hotstart");
    s.frame->OnCommandString("coldstart");

    auto* timeline = qobject_cast<CViewCommandTimeline*>(s.frame->SlotView(kSlotCommandTimeline));
    QVERIFY(timeline != nullptr);
    QTableWidget* t = timeline->Table();
    // Name and parameters of each row ("name | parameters"); the program may
    // send commands of its own in between.
    const auto rows = [&] {
      timeline->Refresh();
      QStringList out;
      for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, CViewCommandTimeline::kColName)->text() + " | " +
                   t->item(r, CViewCommandTimeline::kColParameters)->text();
      return out;
    };
    const QStringList expected = {
        "Poll Software Version | ", "Elevation Mask | elevation mask 15.0 deg",
        "Poll Navigation Parameters | ", "Initialize Data Source | hot start, 12 channels",
        "Initialize Data Source | cold start, 12 channels"};
    QVERIFY2(QTest::qWaitFor([&] { return rows().contains(expected.last()); }, kCeilingMs),
             qPrintable(rows().join('\n')));
    int at = -1;
    for (const QString& e : expected) {
      const int i = rows().indexOf(e, at + 1);
      QVERIFY2(i > at, qPrintable(e + "\n--\n" + rows().join('\n')));
      at = i;
    }
    const int hot = rows().indexOf(expected[3]);
    QVERIFY(t->item(hot, CViewCommandTimeline::kColHex)->toolTip().simplified().endsWith("B0 B3"));
    // The answers come (or the time-out passes) before the picture.
    (void)QTest::qWaitFor(
        [&] {
          timeline->Refresh();
          for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, CViewCommandTimeline::kColOutcome)->text() == "sent") return false;
          return true;
        },
        kCeilingMs);

    CFrameView* tf = s.frame->SlotFrame(kSlotCommandTimeline);
    tf->resize(tf->FrameSizeFor(QSize(1000, 260)));
    Shoot(*tf, QStringLiteral("command_timeline"));

    for (QMenu* m : {s.frame->Desktop().FileMenu(), s.frame->Desktop().HelpMenu()}) {
      s.frame->UpdateCommandUi();
      m->popup(s.frame->mapToGlobal(QPoint(0, 0)));
      QVERIFY(QTest::qWaitForWindowExposed(m));
      Shoot(*m, m == s.frame->Desktop().FileMenu() ? QStringLiteral("file_menu")
                                                   : QStringLiteral("help_menu"));
      m->hide();
    }

    // Help > Keyboard Shortcuts, whole; a text view's context menu.
    bool shown = false;
    zelvo::test::OnNextDialog([&](QDialog* d) {
      QCoreApplication::processEvents();
      QVERIFY(d->width() >= d->minimumSizeHint().width());
      Shoot(*d, QStringLiteral("keyboard_shortcuts"));
      shown = true;
      d->reject();
    });
    s.frame->Desktop().ShowKeyboardShortcuts();
    QVERIFY(shown);
    QMenu* menu = output->ContextMenu();
    menu->popup(s.frame->mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    Shoot(*menu, QStringLiteral("text_view_menu"));
    menu->hide();
  }
};

QTEST_MAIN(CommandsUiTest)
#include "commands_ui_test.moc"
