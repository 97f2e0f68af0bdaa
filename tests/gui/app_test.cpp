// The program's shell: start-up, views and documents, the data source and
// log toggles, menus, timers and the questions on closing.
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QtTest>
#include <filesystem>

#include "app/command_ids.h"
#include "app/command_reasons.h"
#include "app/feed_doc.h"
#include "app/qt_timer_backend.h"
#include "app/target_software.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "settings/settings.h"
#include "views/text_list_view.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::RecordingPrompt;

namespace {

// Collects the indices of the slots that have a frame, in ascending order from 0 up to
// kViewSlotCount - 1, so that tests can compare the result against a sorted list of expected
// slots.
std::vector<int> OpenSlots(const CMainFrame& f) {
  std::vector<int> open;
  for (int i = 0; i < kViewSlotCount; ++i)
    if (f.SlotFrame(i) != nullptr) open.push_back(i);
  return open;
}

// A dynamic_cast on a null view pointer gives null, and so does a view that is not a
// CTextListView, so a caller must know the slot is open and holds a text list before it uses the
// result.
CTextListView* TextView(const CMainFrame& f, int slot) {
  return dynamic_cast<CTextListView*>(f.SlotView(slot));
}

// Writes Main/OpenViews into the fixture's ini before the application starts. Each character is
// one slot's flag. For example, "0001" sets only the fourth character, which these tests use for
// the Debug view.
void WriteOpenViews(const AppFixture& fx, const std::string& openViews) {
  CIniFile ini(fx.Ini());
  zelvo::PrepareIniFile(ini, nullptr);
  ini.WriteString("Main", "OpenViews", openViews);
}

// A log file that the log can open (the text log opens existing files only).
std::string PrepareLog(AppFixture& fx) {
  // The log's path and message flags go into the ini before Start, so the application finds a log
  // that is ready to open; callers open it later through Log().Open().
  const std::string path = fx.dir.File("run.gps");
  zelvo::test::WriteFile(path, "");
  CIniFile ini(fx.Ini());
  zelvo::PrepareIniFile(ini, nullptr);
  ini.WriteString("Log", "File", path);
  ini.WriteString("Log", "Msgs", std::string(256, '1'));
  return path;
}

// Only mid is set and the rest of CData keeps its defaults. The cast narrows to uint8_t, so a mid
// above 255 would wrap.
CData Message(int mid) {
  CData d;
  d.mid = static_cast<std::uint8_t>(mid);
  return d;
}

// Keeps every timer code it receives, in order, so a test can check both that nothing arrived and
// which code arrived first.
struct CountingClient : CTimerClient {
  std::vector<int> codes;
  void OnTimer(int code) override { codes.push_back(code); }
};

}  // namespace

// Each test builds its own AppFixture, with its own ini and prompt, so no state carries from one
// test to the next except what cleanup settles.
class AppTest : public QObject {
  Q_OBJECT
 private slots:
  // QtTest calls this after every test function, so work still queued by one test is handled
  // before the next test builds its fixture.
  void cleanup() { AppFixture::Settle(); }

  // The ini claims version 3.87 while the program is 3.88. The whole file is replaced by defaults,
  // which turns SerPort COM7 into COM1 and swaps in a new OpenViews.
  void startupResetsSettingsOfAnotherVersion() {
    AppFixture fx;
    zelvo::test::WriteFile(fx.Ini(),
                           "[Main]\nVersion=3.87\nOpenViews=0000010000000000000\n"
                           "[DataSrc]\nSerPort=COM7\n[VwDbg]\nWplLength=44\nWplShowCmd=1\n"
                           "WplNormalL=5\nWplNormalT=5\nWplNormalR=105\nWplNormalB=105\n");
    // Start() runs without the false argument that the later tests pass.
    CMainFrame* f = fx.Start();  // the Data Source Setup dialog is cancelled
    CIniFile ini(fx.Ini());
    QCOMPARE(ini.GetString("Main", "Version", ""), std::string("3.88"));
    QCOMPARE(ini.GetString("DataSrc", "SerPort", ""), std::string("COM1"));
    // The reset's OpenViews: Signal, Map, Radar, Debug, Response, Error.
    QCOMPARE(OpenSlots(*f), (std::vector<int>{0, 1, 2, 3, 4, 6}));
    // The Debug view opens at the reset's placement (0, 350, 570, 626).
    QCOMPARE(f->SlotFrame(kSlotDebug)->geometry(), QRect(0, 350, 570, 276));
    QCOMPARE(f->SlotFrame(kSlotDebug)->windowTitle(), QStringLiteral("Debug View"));
    // The old file is kept beside the new one, and that is told once.
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QVERIFY(fx.prompt.calls[0].text.find(fx.Ini() + ".bak") != std::string::npos);
    QVERIFY(std::filesystem::exists(fx.Ini() + ".bak"));
  }

  // The "all" row lists every slot except 13 and 14. The "short text" row shows that positions
  // past the end of the string count as unset: "000001" opens only slot 5.
  void openViewsFlagsOpenTheirViewsButNeverWheeltickOrConnection_data() {
    QTest::addColumn<QString>("openViews");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all") << "1111111111111111111"
                         << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18};
    QTest::newRow("13 and 14 only") << "0000000000000110000" << QList<int>{};
    QTest::newRow("short text") << "000001" << QList<int>{5};
    QTest::newRow("empty") << "" << QList<int>{};
  }
  // Each data row starts a fresh application from an ini that holds only its OpenViews string.
  void openViewsFlagsOpenTheirViewsButNeverWheeltickOrConnection() {
    QFETCH(QString, openViews);
    QFETCH(QList<int>, expected);
    AppFixture fx;
    WriteOpenViews(fx, openViews.toStdString());
    CMainFrame* f = fx.Start(false);
    const std::vector<int> open = OpenSlots(*f);
    // The vector is copied into a QList so that QCOMPARE compares two values of the same type.
    QCOMPARE(QList<int>(open.begin(), open.end()), expected);
  }

  // Declining the dialog must leave the same document pointer in place and the same set of open
  // slots.
  void cancellingDataSourceSetupLaterChangesNothing() {
    AppFixture fx;
    CMainFrame* f = fx.Start();
    CFeedDoc* doc = f->Document();
    const std::vector<int> before = OpenSlots(*f);
    zelvo::test::RejectNextDialog();
    f->OnCommand(cmd::kDataSource);
    QCOMPARE(f->Document(), doc);
    QCOMPARE(OpenSlots(*f), before);
  }

  // The last view is closed either from its frame's close box or through the View menu's toggle
  // command; both must behave alike.
  void closingTheLastViewClosesSourceAndLog_data() {
    QTest::addColumn<bool>("throughMenu");
    QTest::newRow("close box") << false;
    QTest::newRow("View menu item") << true;
  }
  // The log is opened before the source, so opening the source asks about a different log file;
  // that question is cleared so that only the closing question is counted.
  void closingTheLastViewClosesSourceAndLog() {
    QFETCH(bool, throughMenu);
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    // While the source is open, the Connection slot holds a frame that is not visible. Closing the
    // source removes it.
    QVERIFY(f->SlotFrame(kSlotConnection) != nullptr);
    QVERIFY(!f->SlotFrame(kSlotConnection)->isVisible());
    fx.prompt.calls.clear();  // "a different log file?"

    if (throughMenu)
      f->OnCommand(kViewSlots[kSlotDebug].commandId);
    else
      f->SlotFrame(kSlotDebug)->close();
    // A close through the close box is only handled once pending events run, so the checks wait
    // for Settle.
    AppFixture::Settle();

    // With a log open it was asked first; Yes closes both.
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QVERIFY(fx.prompt.calls[0].text.find("closes the data source and the log file") !=
            std::string::npos);
    QVERIFY(!f->SourceOpen());
    QVERIFY(!fx.app->Log().IsOpen());
    QVERIFY(f->SlotFrame(kSlotConnection) == nullptr);
    QVERIFY(f->Document() == nullptr);
    // Closing the view clears its OpenViews flag in the ini right away, before any exit.
    QCOMPARE(CIniFile(fx.Ini()).GetString("Main", "OpenViews", "")[kSlotDebug], '0');
    // The source stays closed; opening a view again makes a new document.
    f->OnCommand(kViewSlots[kSlotOutput].commandId);
    QVERIFY(f->Document() != nullptr);
    QVERIFY(!f->SourceOpen());
  }

  // No to the question keeps the source and the log running without views;
  // the next view opened joins the same document, and closing it asks again.
  void closingTheLastViewCanKeepSourceAndLog() {
    // With No as the answer, the document pointer stays the same, so the view opened afterwards
    // attaches to it instead of a new one.
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    CFeedDoc* doc = f->Document();
    fx.prompt.calls.clear();  // "a different log file?"

    // The prompt takes its answers from this list; the second question, at 640, gets Yes.
    fx.prompt.answers = {RecordingPrompt::kIdNo};
    f->SlotFrame(kSlotDebug)->close();
    AppFixture::Settle();
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QVERIFY(f->SourceOpen());
    QVERIFY(fx.app->Log().IsOpen());
    QVERIFY(f->Document() == doc);

    f->OnCommand(kViewSlots[kSlotOutput].commandId);
    QVERIFY(f->Document() == doc);
    fx.prompt.answers = {RecordingPrompt::kIdYes};
    f->SlotFrame(kSlotOutput)->close();
    AppFixture::Settle();
    QCOMPARE(fx.prompt.calls.size(), std::size_t{2});
    QVERIFY(!f->SourceOpen());
    QVERIFY(!fx.app->Log().IsOpen());
  }

  // Data Source Setup's Connect replaces the document, which closes a
  // running source and its log: asked first, and No keeps both running; Yes
  // opens the source again with the settings, without the log.
  void newDataSourceSettingsAskBeforeClosingTheLog() {
    // Opening the log and then the source produces the question about a different log file;
    // clearing the calls makes the Data Source Setup question the first one counted.
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    CFeedDoc* doc = f->Document();
    fx.prompt.calls.clear();

    fx.prompt.answers = {RecordingPrompt::kIdNo};
    // The dialog is accepted both times, so only the prompt's answer decides whether the document
    // is replaced.
    zelvo::test::OnNextDialog([](QDialog* d) { d->accept(); });
    f->OnCommand(cmd::kDataSource);
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QVERIFY(f->SourceOpen());
    QVERIFY(fx.app->Log().IsOpen());
    QCOMPARE(f->Document(), doc);

    zelvo::test::OnNextDialog([](QDialog* d) { d->accept(); });
    // After Yes the source is open again with the new settings, but the log stays closed.
    f->OnCommand(cmd::kDataSource);  // Yes
    AppFixture::Settle();
    QCOMPARE(fx.prompt.calls.size(), std::size_t{2});
    QVERIFY(f->SourceOpen());
    QVERIFY(!fx.app->Log().IsOpen());
  }

  // The inner block ends the first run with ExitInstance, which saves the open views and the frame
  // geometry. A second Start then reads them from the same ini.
  void viewsStillOpenAtExitReopenNextTime() {
    AppFixture fx;
    WriteOpenViews(fx, "00011");
    {
      CMainFrame* f = fx.Start(false);
      f->SlotFrame(kSlotDebug)->setGeometry(10, 20, 300, 200);
      fx.app->ExitInstance();
    }
    CIniFile ini(fx.Ini());
    // Only the first five flags are compared; the remaining characters of the saved string are not
    // checked.
    QCOMPARE(ini.GetString("Main", "OpenViews", "").substr(0, 5), std::string("00011"));
    CMainFrame* f = fx.Start(false);
    QCOMPARE(OpenSlots(*f), (std::vector<int>{3, 4}));
    QCOMPARE(f->SlotFrame(kSlotDebug)->geometry(), QRect(10, 20, 300, 200));
  }

  // The frame is maximised and then closed through its toggle. The show state saved under VwResp
  // is 3, but reopening must give a normal frame at the geometry it had before maximising.
  void maximisedViewComesBackNormal() {
    AppFixture fx;
    WriteOpenViews(fx, "00001");
    CMainFrame* f = fx.Start(false);
    CFrameView* frame = f->SlotFrame(kSlotResponse);
    frame->setGeometry(30, 40, 320, 240);
    frame->showMaximized();
    QVERIFY(frame->isMaximized());
    f->OnCommand(kViewSlots[kSlotResponse].commandId);  // closes it
    AppFixture::Settle();
    QCOMPARE(CIniFile(fx.Ini()).GetInt("VwResp", "WplShowCmd", 0), 3);
    f->OnCommand(kViewSlots[kSlotResponse].commandId);  // opens it again
    frame = f->SlotFrame(kSlotResponse);
    QVERIFY(!frame->isMaximized());
    QCOMPARE(frame->geometry(), QRect(30, 40, 320, 240));
  }

  // A target of -1 stands for undetermined target software. The "set EE, closed, T 9" row is
  // enabled with no source open, in line with the reason test below.
  void menuEnablingFollowsSourceTargetAndNmeaMode_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("nmea");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("poll SW version, closed") << 8 << false << false << cmd::kPollSwVersion << false;
    QTest::newRow("poll SW version, binary") << 8 << true << false << cmd::kPollSwVersion << true;
    QTest::newRow("poll SW version, NMEA") << 8 << true << true << cmd::kPollSwVersion << false;
    QTest::newRow("to Zelvo, binary") << 8 << true << false << cmd::kSwitchToZelvo << false;
    QTest::newRow("to Zelvo, NMEA") << 8 << true << true << cmd::kSwitchToZelvo << true;
    QTest::newRow("to NMEA, T 8") << 8 << true << false << cmd::kSwitchToNmea << true;
    QTest::newRow("to NMEA, T 5") << 5 << true << false << cmd::kSwitchToNmea << false;
    QTest::newRow("DGPS port, T 12") << 12 << true << false << cmd::kSetDgpsSerialPort << false;
    QTest::newRow("DGPS port, T 9") << 9 << true << false << cmd::kSetDgpsSerialPort << true;
    QTest::newRow("set EE, closed, T 9")
        << 9 << false << false << cmd::kSetExtendedEphemeris << true;
    QTest::newRow("set EE, T 8") << 8 << true << false << cmd::kSetExtendedEphemeris << false;
    QTest::newRow("APM, T 6") << 6 << true << false << cmd::kSetApm << true;
    QTest::newRow("APM, undetermined") << -1 << true << false << cmd::kSetApm << false;
    QTest::newRow("low power, T 10") << 10 << true << false << cmd::kSetLowPower << false;
    QTest::newRow("AGC RF power, NMEA, T 14") << 14 << true << true << cmd::kAgcRfPowerMode << true;
    QTest::newRow("AGC test point, NMEA, T 14")
        << 14 << true << true << cmd::kAgcIfTestPoint << false;
    QTest::newRow("operating mode, T 13")
        << 13 << true << false << cmd::kSwitchOperatingMode << false;
    QTest::newRow("DR gyro cal, T 10") << 10 << true << false << cmd::kDrGyroFactoryCal << false;
    QTest::newRow("DR nav mode, T 10") << 10 << true << false << cmd::kDrNavModeControl << true;
    QTest::newRow("pause, closed") << 8 << false << false << cmd::kPauseDisplay << false;
    QTest::newRow("put text, no log") << 8 << true << false << cmd::kPutTextInLog << false;
    QTest::newRow("data source setup, closed") << 8 << false << false << cmd::kDataSource << true;
  }
  // The target is set both in the ini before start-up and on the live Target afterwards.
  // UpdateCommandUi is then called so that the action's enabled state reflects the target and the
  // NMEA mode set after start-up.
  void menuEnablingFollowsSourceTargetAndNmeaMode() {
    QFETCH(int, target);
    QFETCH(bool, open);
    QFETCH(bool, nmea);
    QFETCH(int, id);
    QFETCH(bool, enabled);
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    CIniFile(fx.Ini()).WriteString("SWSelection", "SWSelectionNumber", std::to_string(target));
    CMainFrame* f = fx.Start(false);
    if (open) f->OnCommand(cmd::kOpenDataSource);
    QCOMPARE(f->SourceOpen(), open);
    fx.app->Target().SetNumber(target);
    f->SetNmeaMode(nmea);
    f->UpdateCommandUi();
    QCOMPARE(f->Action(id)->isEnabled(), enabled);
  }

  // A disabled command says why: the source, the protocol, the family, or
  // what else it waits for; an enabled one has no reason.
  void disabledCommandsSayWhy_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("nmea");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("reason");
    // Three rows share this family text: it is the reason on its own, or it comes after the source
    // reason.
    const QString ee =
        "needs target software TGA 2.3 or higher, TGB3 / TGA 3.2 or higher, ZelvoSense / "
        "ZelvoNavIIIDR2, Volan-2.3";
    QTest::newRow("poll, closed") << 8 << false << false << cmd::kPollSwVersion
                                  << "needs an open data source";
    QTest::newRow("poll, NMEA") << 8 << true << true << cmd::kPollSwVersion
                                << "needs the binary protocol";
    QTest::newRow("poll, enabled") << 8 << true << false << cmd::kPollSwVersion << "";
    QTest::newRow("to Zelvo, binary")
        << 8 << true << false << cmd::kSwitchToZelvo << "needs the NMEA protocol";
    QTest::newRow("EE state, T 8") << 8 << true << false << cmd::kPollEphemerisState << ee;
    // When several conditions fail, the reasons are joined with "; ", the source first and the
    // family last.
    QTest::newRow("EE state, closed, T 8")
        << 8 << false << false << cmd::kPollEphemerisState << "needs an open data source; " + ee;
    // Setting the EE file needs no source: only the family is missing.
    QTest::newRow("set EE, closed, T 8") << 8 << false << false << cmd::kSetExtendedEphemeris << ee;
    QTest::newRow("APM, undetermined")
        << -1 << true << false << cmd::kSetApm << "needs target software ZelvoVolan, Volan-2.3";
    QTest::newRow("to NMEA, T 5") << 5 << true << false << cmd::kSwitchToNmea
                                  << "not for target software ZelvoNav";
    // Here the protocol and the family both fail, and the protocol reason comes first.
    QTest::newRow("DR gyro cal, NMEA, T 10")
        << 10 << true << true << cmd::kDrGyroFactoryCal
        << "needs the binary protocol; not for target software ZelvoSense / ZelvoNavIIIDR2";
    QTest::newRow("put text, no log")
        << 8 << true << false << cmd::kPutTextInLog << "needs an open log file";
    QTest::newRow("close all, no view")
        << 8 << true << false << cmd::kWindowCloseAll << "needs an open view";
  }
  // CommandDisabledReason works on a bare CommandState with no main frame, and it returns an empty
  // string for an enabled command.
  void disabledCommandsSayWhy() {
    QFETCH(int, target);
    QFETCH(bool, open);
    QFETCH(bool, nmea);
    QFETCH(int, id);
    QFETCH(QString, reason);
    CommandState s;
    s.target = target;
    s.sourceOpen = open;
    s.nmeaMode = nmea;
    QCOMPARE(QString::fromStdString(CommandDisabledReason(id, s)), reason);
  }

  void disabledMenuItemsShowTheirReasonOnHover() {
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    CMainFrame* f = fx.Start(false);
    // A menu item; a toolbar button keeps what it does and adds why.
    QAction* clock = f->Action(cmd::kPollClockStatus);
    QAction* poll = f->Action(cmd::kPollSwVersion);
    const QString pollTip = poll->toolTip();
    QVERIFY(!poll->isEnabled() && !clock->isEnabled());
    QCOMPARE(clock->toolTip(), QStringLiteral("needs an open data source"));
    QVERIFY(poll->toolTip().endsWith("\nneeds an open data source"));
    QVERIFY(poll->toolTip().size() > QString("\nneeds an open data source").size());
    // Top menu 4 must show tooltips, or the reasons would never appear on hover.
    QVERIFY(f->TopMenu(4)->toolTipsVisible());
    // Once the source is open, neither tooltip contains "needs", and the poll action still keeps
    // its own text.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(poll->isEnabled() && clock->isEnabled());
    QVERIFY(!clock->toolTip().contains("needs"));
    QVERIFY(!poll->toolTip().contains("needs"));
    QVERIFY(!poll->toolTip().isEmpty());
  }

  void checkMarksFollowState() {
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    CMainFrame* f = fx.Start(false);
    QVERIFY(f->Action(kViewSlots[kSlotDebug].commandId)->isChecked());
    QVERIFY(!f->Action(kViewSlots[kSlotError].commandId)->isChecked());
    QVERIFY(!f->Action(cmd::kOpenDataSource)->isChecked());
    f->OnCommand(cmd::kOpenDataSource);
    f->OnCommand(cmd::kPauseDisplay);
    QVERIFY(f->Action(cmd::kOpenDataSource)->isChecked());
    QVERIFY(f->Action(cmd::kPauseDisplay)->isChecked());
    f->OnCommand(cmd::kGpsTimeToPcTime);
    QVERIFY(f->Action(cmd::kGpsTimeToPcTime)->isChecked());
    // Switching GPS time to PC time is written to ReceiverInit/SetPCTime straight away, without an
    // exit.
    QCOMPARE(CIniFile(fx.Ini()).GetInt("ReceiverInit", "SetPCTime", 0), 1);
    // Closing the source un-pauses.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f->Paused());
    QVERIFY(!f->Action(cmd::kPauseDisplay)->isChecked());
  }

  void popupsAndTheZelvoDrMenuFollowTheTarget() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    // Matches menu actions by the command id stored in each action's data.
    auto has = [](QMenu* m, int id) {
      for (QAction* a : m->actions())
        if (a->data().toInt() == id) return true;
      return false;
    };
    QMenu* view = f->TopMenu(1);
    QMenu* messages = nullptr;
    // The loop keeps the last submenu of the View menu, which is taken as the messages menu.
    for (QAction* a : view->actions())
      if (a->menu() != nullptr) messages = a->menu();
    QVERIFY(messages != nullptr);
    QMenu* poll = f->TopMenu(4);

    struct Row {
      int target;
      bool drItems, ephInfo, bluetooth;
      int menus;
    };
    // Target 4 appears again at the end to show that switching back brings back the DR items and
    // the seventh menu after targets that removed them.
    for (const Row& r : {Row{4, true, false, false, 7}, Row{8, false, false, false, 6},
                         Row{10, true, true, false, 7}, Row{13, false, false, true, 6},
                         Row{4, true, false, false, 7}}) {
      fx.app->Target().SetNumber(r.target);
      f->RebuildDrMenu();
      f->AdjustPopup(view);
      f->AdjustPopup(poll);
      f->AdjustPopup(f->TopMenu(0));
      f->AdjustPopup(f->TopMenu(2));
      QCOMPARE(f->TopMenuCount(), r.menus);
      // These raw command ids are matched against action data just like the named ones.
      QCOMPARE(has(messages, 32836), r.drItems);
      QCOMPARE(has(messages, 32881), r.drItems);
      QCOMPARE(has(messages, 32857), r.ephInfo);
      // These ids must not appear for any target in the list.
      QVERIFY(!has(messages, 32850) && !has(messages, 32869) && !has(messages, cmd::kViewMmf));
      QCOMPARE(has(poll, cmd::kPollBtAddress), r.bluetooth);
      QVERIFY(!has(f->TopMenu(0), cmd::kSetupStr4500));
      QVERIFY(!has(f->TopMenu(2), cmd::kPeekPoke));
      QVERIFY(!has(f->TopMenu(2), cmd::kSwitchKc2xConfig));
    }
    // The seventh menu is ZelvoDR with its seven items.
    QCOMPARE(f->TopMenu(6)->title(), QStringLiteral("Zelvo&DR"));
    QCOMPARE(f->TopMenu(6)->actions().size(), 7);
  }

  // Detect maps a version text to a target number. Text that matches nothing, such as "other",
  // gives 8.
  void versionTextSetsTheTarget() {
    struct Case {
      const char* text;
      int target;
    };
    for (const Case& c : {Case{"GSW_VOLAN-2.3.1", 12}, Case{"ZELVOLINK ZDR1_TGA325", 13},
                          Case{"ZDR2_KC2x", 4}, Case{"x ZELVONAVDR", 7}, Case{"TGB3.0", 9},
                          Case{"VOLAN 1.0", 6}, Case{"ZELVOSENSE", 10}, Case{"other", 8}})
      QCOMPARE(CTargetSoftware::Detect(c.text), c.target);

    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    fx.app->Target().SetNumber(8);
    // With detection on, the version text moves the target from 8 to 4, which also adds the
    // seventh menu and puts the text in the title.
    f->OnSoftwareVersion("ZDR2_TGA3.1");
    QCOMPARE(fx.app->Target().Number(), 4);
    QCOMPARE(f->TopMenuCount(), 7);
    QVERIFY(f->windowTitle().startsWith("ZelvoDemo 3.88 (Target SW: ZDR2_TGA3.1) "));
    // With detection off only the text changes.
    fx.app->Target().SetAutoDetect(false);
    f->OnSoftwareVersion("TGA3.3");
    QCOMPARE(fx.app->Target().Number(), 4);
    QVERIFY(f->windowTitle().contains("(Target SW: TGA3.3)"));
    // Detection starts on the first binary message only while undetermined.
    fx.app->Target().SetAutoDetect(true);
    fx.app->Target().SetNumber(-1);
    // Detection starts only while the number is -1. Starting it sets 0, so the second call returns
    // false.
    QVERIFY(f->StartTargetDetection());
    QCOMPARE(fx.app->Target().Number(), 0);
    QVERIFY(!f->StartTargetDetection());
  }

  // A log is prepared so that the title can show the log part once it is opened.
  void titleShowsSourceAndLog() {
    AppFixture fx;
    const std::string log = PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    // No port chosen yet: none is named (not a Windows default).
    QCOMPARE(f->windowTitle(), QStringLiteral("ZelvoDemo 3.88 (Target SW: Unknown) "));
    fx.app->Ini().WriteString("DataSrc", "SerPort", "COM1");
    f->RefreshTitle();
    // The title appends the port and a baud rate of 57600, which comes from the default settings,
    // once SerPort is set.
    QCOMPARE(f->windowTitle(), QStringLiteral("ZelvoDemo 3.88 (Target SW: Unknown) on COM1/57600"));
    QVERIFY(fx.app->Log().Open());
    QVERIFY(f->windowTitle().startsWith(
        QStringLiteral("ZelvoDemo 3.88 (Target SW: Unknown) on COM1/57600 -> %1 since ")
            .arg(log.c_str())));
    QCOMPARE(f->LogPaneText(), QStringLiteral("Logging until manual stop"));
    fx.app->Log().Close();
    // With Src set to "1", the title shows FileName instead of the port.
    fx.app->Ini().WriteString("DataSrc", "Src", "1");
    fx.app->Ini().WriteString("DataSrc", "FileName", "/data/run.bin");
    f->RefreshTitle();
    QCOMPARE(f->windowTitle(), QStringLiteral("ZelvoDemo 3.88 (Target SW: Unknown) /data/run.bin"));
    QVERIFY(f->LogPaneText().startsWith("Log file closed "));
  }

  void pauseStopsMessagesButNotProgramTexts() {
    AppFixture fx;
    // The sixth and seventh flags open the Output and Error views used below.
    WriteOpenViews(fx, "0000011");
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    CSrcMeas& src = f->Document()->Source();
    CData m = Message(2);
    src.OnMessage(&m, nullptr, 0);
    QCOMPARE(TextView(*f, kSlotOutput)->LineCount(), 1);

    // While paused, the receiver message is dropped, but text that the program reports still
    // reaches both Output and Error.
    f->OnCommand(cmd::kPauseDisplay);
    src.OnMessage(&m, nullptr, 0);
    f->Document()->ReportText("Comm: write failed");
    QCOMPARE(TextView(*f, kSlotOutput)->LineCount(), 2);  // only the program text
    QCOMPARE(TextView(*f, kSlotError)->LineCount(), 1);
    QCOMPARE(TextView(*f, kSlotError)->Line(0), QStringLiteral("Comm: write failed"));

    // After un-pausing, the same message adds the third Output line with its mid and name.
    f->OnCommand(cmd::kPauseDisplay);
    src.OnMessage(&m, nullptr, 0);
    QCOMPARE(TextView(*f, kSlotOutput)->LineCount(), 3);
    QCOMPARE(TextView(*f, kSlotOutput)->Line(2),
             QStringLiteral("002 (0x02) Measured Navigation Data"));
  }

  // The poll command opens the Response view even though only Debug was flagged. fx.sent's last
  // entry is the most recently sent message.
  void pollSendsAndOpensTheResponseView() {
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    f->OnCommand(cmd::kPollSwVersion);
    QCOMPARE(fx.sent.back(), (std::vector<std::uint8_t>{132, 0}));
    QVERIFY(f->SlotFrame(kSlotResponse) != nullptr);
    f->OnCommand(cmd::kPollNavParameters);
    QCOMPARE(fx.sent.back(), (std::vector<std::uint8_t>{152, 0}));
  }

  void nmeaHookOpensDebugAndErrorUnlessFlagged() {
    AppFixture fx;
    WriteOpenViews(fx, "0000001");  // Error flagged (and open), Debug not
    CMainFrame* f = fx.Start(false);
    // Toggling the Error view off clears its flag, so NmeaHook finds both Debug and Error
    // unflagged and opens both.
    f->OnCommand(kViewSlots[kSlotError].commandId);  // closed again: its flag is '0' now
    QVERIFY(f->SlotFrame(kSlotError) == nullptr);
    f->NmeaHook();
    QVERIFY(f->SlotFrame(kSlotDebug) != nullptr);
    QVERIFY(f->SlotFrame(kSlotError) != nullptr);
  }

  // Cancel on the "different log file" question stops the source from opening. No opens the source
  // and keeps the current log.
  void openingTheSourceWithALogAsksAboutAnotherLog() {
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    fx.prompt.answers = {RecordingPrompt::kIdCancel};
    f->OnCommand(cmd::kOpenDataSource);
    QCOMPARE(fx.prompt.Texts(),
             (std::vector<std::string>{"Do you want to open a different log file?"}));
    QVERIFY(!f->SourceOpen());
    fx.prompt.answers = {RecordingPrompt::kIdNo};
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    QVERIFY(fx.app->Log().IsOpen());
    // Closing the source closes the log.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!fx.app->Log().IsOpen());
  }

  // close() returns false when the answer is No, and the log stays open. After Yes the log is
  // closed and its file ends with the closing line.
  void exitAsksOnlyWhileALogIsOpen() {
    AppFixture fx;
    const std::string log = PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    fx.prompt.answers = {RecordingPrompt::kIdNo};
    QVERIFY(!f->close());
    QVERIFY(fx.app->Log().IsOpen());
    QCOMPARE(fx.prompt.Texts(),
             (std::vector<std::string>{"Exiting will close the log file.  Do you wish to exit?"}));
    fx.prompt.answers = {RecordingPrompt::kIdYes};
    QVERIFY(f->close());
    QVERIFY(!fx.app->Log().IsOpen());
    QVERIFY(zelvo::test::ReadFile(log).find("Log file closed") != std::string::npos);
  }

  // The dialog's text field is found by its object name "text". The log is closed before reading
  // so that the user line is in the file.
  void putTextWritesAUserLine() {
    AppFixture fx;
    const std::string log = PrepareLog(fx);
    CMainFrame* f = fx.Start(false);
    QVERIFY(fx.app->Log().Open());
    zelvo::test::OnNextDialog([](QDialog* d) {
      d->findChild<QPlainTextEdit*>("text")->setPlainText("antenna moved");
      d->accept();
    });
    f->OnCommand(cmd::kPutTextInLog);
    fx.app->Log().Close();
    const std::string text = zelvo::test::ReadFile(log);
    const std::size_t at = text.find("User Text:  ");
    QVERIFY(at != std::string::npos);
    // The text follows the "User Text:  " marker and is written with two leading spaces and a
    // newline.
    QVERIFY(text.find("  antenna moved\n", at) != std::string::npos);
  }

  // The table has 15 slots. Handles run from 1 to 15, and a sixteenth StartTimer returns 0.
  void timerTableIsFullAtFifteenAndStopsTimersWhileClosed() {
    AppFixture fx;
    WriteOpenViews(fx, "0001");
    CMainFrame* f = fx.Start(false);
    CountingClient clients[16];
    std::vector<int> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(clients[i].StartTimer(1000 + i, 5));
    QCOMPARE(handles.front(), 1);
    QCOMPARE(handles.back(), 15);
    QCOMPARE(clients[15].StartTimer(1099, 5), 0);
    QCOMPARE(f->Timers().BusySlots(), 15);
    // Handles 0 and -1 name no timer, so both calls leave all 15 slots busy.
    clients[0].StopTimer(0);
    clients[0].StopTimer(-1);
    QCOMPARE(f->Timers().BusySlots(), 15);

    // No source open: the first tick stops each timer.
    QTRY_COMPARE_WITH_TIMEOUT(f->Timers().BusySlots(), 0, 30000);
    for (const CountingClient& c : clients) QVERIFY(c.codes.empty());

    // With the source open the ticks reach the client with its code.
    f->OnCommand(cmd::kOpenDataSource);
    CountingClient ticking;
    const int handle = ticking.StartTimer(1034, 5);
    QVERIFY(handle > 0);
    QTRY_VERIFY_WITH_TIMEOUT(ticking.codes.size() >= 2, 30000);
    QCOMPARE(ticking.codes.front(), 1034);
    ticking.StopTimer(handle);
  }
};

// Runs every private slot of AppTest through QTest::qExec with the given arguments, as an entry
// point callable in place of QTEST_MAIN. qExec returns 0 when all tests pass.
int RunAppTest(int argc, char** argv) {
  AppTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "app_test.moc"
