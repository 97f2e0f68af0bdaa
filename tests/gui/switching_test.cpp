// Receiver initialisation and protocol switching in the program: the four
// dialogs (defaults, checks, what they store), the menu commands and command
// strings reaching the receiver, the port following, target-software
// detection on a real pty, and screenshots of the dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <fstream>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "dialogs/dlg_ri.h"
#include "dialogs/dlg_select_nmea.h"
#include "dialogs/dlg_sw_cfg.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "rx_simulator.h"
#include "settings/settings.h"
#include "transport/send_path.h"

using namespace zelvo::gui;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Looks up a child widget by its object name so the tests can drive the dialogs as a user would. A
// missing name stops the run with qFatal and names the control, so a renamed control fails loudly
// instead of crashing on a null pointer later.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (c == nullptr) qFatal("no control %s", name);
  return c;
}

}  // namespace

class SwitchingTest : public QObject {
  Q_OBJECT
 private slots:
  // Builds each of the four dialogs over a freshly prepared ini in a temporary directory and hands
  // each one to ShootDialog with the name its image is stored under.
  void screenshots() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    CDlgRI ri(ini, prompt);
    zelvo::test::ShootDialog(ri, "receiver_initialization");
    CDlgDrNavInit dr(ini, prompt);
    zelvo::test::ShootDialog(dr, "zelvodr_initialization");
    CDlgSelectNMEA nmea(prompt);
    zelvo::test::ShootDialog(nmea, "nmea_setup");
    CDlgSWCfg sw(prompt);
    zelvo::test::ShootDialog(sw, "switch_kc2x_software_config");
  }

  // The stored values fill the dialog; Send stores the edits and the reset
  // mode as configuration bits. A reset that clears the receiver's stored
  // data asks first.
  void receiverInitializationStoresBack_data() {
    // Each row fixes the reset mode, the debug box, system versus GPS-only reset and the ephemeris
    // box, with the configuration and SEA bits that Send must store. The last column is the start
    // of the confirmation text; it is empty for modes that store without asking. The rows show
    // system reset adding 0x80: factory is 0x88 here and 0x08 with the default GPS-only reset
    // below, and cold is 0x84 here and 0x04 for "coldstart".
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("systemReset");
    QTest::addColumn<bool>("disableEph");
    QTest::addColumn<int>("cfgBits");
    QTest::addColumn<int>("seaBits");
    QTest::addColumn<QString>("asks");
    QTest::newRow("factory, system reset")
        << "mode_5" << false << true << false << 0x88 << 0 << "A factory reset clears everything";
    QTest::newRow("hot start") << "mode_1" << false << false << false << 0x40 << 0 << "";
    QTest::newRow("warm with init, debug")
        << "mode_3" << true << false << false << 0x23 << 0 << "A warm start clears";
    QTest::newRow("warm without init")
        << "mode_2" << false << false << true << 0x02 << 1 << "A warm start clears";
    QTest::newRow("cold") << "mode_4" << false << true << false << 0x84 << 0
                          << "A cold start clears the receiver's almanac";
    QTest::newRow("snap") << "mode_0" << false << false << false << 0x00 << 0 << "";
  }
  void receiverInitializationStoresBack() {
    QFETCH(QString, mode);
    QFETCH(bool, debug);
    QFETCH(bool, systemReset);
    QFETCH(bool, disableEph);
    QFETCH(int, cfgBits);
    QFETCH(int, seaBits);
    QFETCH(QString, asks);
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CDlgRI dlg(ini, prompt);
    // Defaults: a hot start with a GPS-only reset, 12 channels, UTC offset 18.
    QVERIFY(Child<QRadioButton>(&dlg, "mode_1")->isChecked());
    QVERIFY(Child<QRadioButton>(&dlg, "gpsOnlyReset")->isChecked());
    QCOMPARE(Child<QLineEdit>(&dlg, "channels")->text(), QStringLiteral("12"));
    QCOMPARE(Child<QLineEdit>(&dlg, "utcOffset")->text(), QStringLiteral("18"));
    QVERIFY(!Child<QLineEdit>(&dlg, "utcOffset")->isEnabled());

    Child<QLineEdit>(&dlg, "x")->setText("-2700000");
    Child<QLineEdit>(&dlg, "y")->setText("-4300000");
    Child<QLineEdit>(&dlg, "z")->setText("3850000");
    Child<QLineEdit>(&dlg, "clockOffset")->setText("96250");
    Child<QLineEdit>(&dlg, "week")->setText("2368");
    Child<QLineEdit>(&dlg, "tow")->setText("4321");
    Child<QLineEdit>(&dlg, "channels")->setText("8");
    // The mode column names the radio button directly, so every row chooses its mode through the
    // same widget path.
    Child<QRadioButton>(&dlg, mode.toLatin1().constData())->setChecked(true);
    Child<QCheckBox>(&dlg, "debug")->setChecked(debug);
    Child<QRadioButton>(&dlg, systemReset ? "systemReset" : "gpsOnlyReset")->setChecked(true);
    Child<QCheckBox>(&dlg, "disableEph")->setChecked(disableEph);
    // Answered No, a reset that asks keeps the dialog open and stores nothing.
    if (!asks.isEmpty()) {
      // Queues a No answer, so the first Send hits the confirmation and the dialog must stay
      // rejected.
      prompt.answers = {IPrompt::kIdNo};
      dlg.accept();
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
      QCOMPARE(prompt.calls.size(), std::size_t{1});
      // rfind from position 0 only matches at the start, so this checks that the prompt text
      // begins with the expected sentence.
      QVERIFY(prompt.calls[0].text.rfind(asks.toStdString(), 0) == 0);
      QCOMPARE(prompt.calls[0].flags & IPrompt::kButtonMask, IPrompt::kYesNo);
      // A fresh CIniFile rereads the file from disk. Getting the "none" fallback proves PosX was
      // never written.
      QCOMPARE(CIniFile(dir.File("ZelvoDemo.ini")).GetString("RcvrInit", "PosX", "none"),
               std::string("none"));
      prompt.calls.clear();
    }
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // After the refusal the calls were cleared, so a mode that asks is expected to prompt exactly
    // once more on the second Send.
    QCOMPARE(prompt.calls.size(), std::size_t{asks.isEmpty() ? 0u : 1u});

    zelvo::CRcvrInitSettings s;
    s.Load(ini);
    QCOMPARE(s.posX, std::string("-2700000"));
    QCOMPARE(s.posZ, std::string("3850000"));
    QCOMPARE(s.clkOffset, std::string("96250"));
    QCOMPARE(s.wk, 2368);
    QCOMPARE(s.tow, std::string("4321"));
    QCOMPARE(s.chnlCnt, 8);
    QCOMPARE(s.cfgBits, cfgBits);
    QCOMPARE(s.seaBits, seaBits);

    // Opened again in the same run, the dialog shows the choice; in a new run
    // (no choice remembered) a hot start again, the stored position kept.
    InitDialogState state;
    // The choice carried in InitDialogState is what lets a second dialog in the same run reopen on
    // the mode just sent. A dialog built without it falls back to the hot-start default.
    state.choice = dlg.Choice();
    CDlgRI again(ini, prompt, nullptr, state);
    QVERIFY(Child<QRadioButton>(&again, mode.toLatin1().constData())->isChecked());
    QCOMPARE(Child<QCheckBox>(&again, "disableEph")->isChecked(), disableEph);
    CDlgRI nextRun(ini, prompt);
    QVERIFY(Child<QRadioButton>(&nextRun, "mode_1")->isChecked());
    QVERIFY(!Child<QCheckBox>(&nextRun, "disableEph")->isChecked());
    QCOMPARE(Child<QLineEdit>(&nextRun, "x")->text(), QStringLiteral("-2700000"));
  }

  void receiverInitializationChecksAndLoadsAPositionFile() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CDlgRI dlg(ini, prompt);
    dlg.show();
    // Each bad value is tried on a new dialog, so an earlier bad field cannot hide the message for
    // the next one. Each must yield exactly one prompt and leave the dialog visible.
    const struct {
      const char* field;
      const char* text;
      const char* message;
    } cases[] = {
        {"channels", "13", "Number of channels is out of range."},
        {"channels", "0", "Number of channels is out of range."},
        {"x", "12a", "Please enter an integer."},
        {"x", "9999999999", "A value is out of range for its field."},
    };
    for (const auto& c : cases) {
      CDlgRI d(ini, prompt);
      d.show();
      Child<QLineEdit>(&d, c.field)->setText(c.text);
      prompt.calls.clear();
      d.accept();
      QVERIFY2(d.isVisible(), c.field);  // kept open
      QCOMPARE(prompt.Texts(), std::vector<std::string>{c.message});
    }
    zelvo::CRcvrInitSettings stored;
    stored.Load(ini);
    // Twelve is the default channel count, so finding it shows that none of the refused Sends
    // wrote to the ini.
    QCOMPARE(stored.chnlCnt, 12);  // nothing stored by a refused Send

    // "Use current PC time" moves the input from week and time of week to
    // the UTC offset.
    Child<QCheckBox>(&dlg, "usePcTime")->setChecked(true);
    QVERIFY(Child<QLineEdit>(&dlg, "utcOffset")->isEnabled());
    QVERIFY(!Child<QLineEdit>(&dlg, "week")->isEnabled());
    QVERIFY(!Child<QLineEdit>(&dlg, "tow")->isEnabled());

    // The file starts with a comment line and mixes comma and space separators. The loaded values
    // are rounded to the nearest integer: 567555.6 becomes 567556 and 4633133.5 becomes 4633134.
    std::ofstream(dir.File("site.pos")) << "# roof antenna\n4331297.3, 567555.6 4633133.5\n";
    QVERIFY(dlg.LoadPositionFile(QString::fromStdString(dir.File("site.pos"))));
    QCOMPARE(Child<QLineEdit>(&dlg, "x")->text(), QStringLiteral("4331297"));
    QCOMPARE(Child<QLineEdit>(&dlg, "y")->text(), QStringLiteral("567556"));
    QCOMPARE(Child<QLineEdit>(&dlg, "z")->text(), QStringLiteral("4633134"));
    std::ofstream(dir.File("bad.pos")) << "nothing here\n";
    prompt.calls.clear();
    // A file with no position fails, prompts once and leaves the previously loaded x untouched.
    QVERIFY(!dlg.LoadPositionFile(QString::fromStdString(dir.File("bad.pos"))));
    QCOMPARE(prompt.calls.size(), std::size_t{1});
    QCOMPARE(Child<QLineEdit>(&dlg, "x")->text(), QStringLiteral("4331297"));
  }

  void drInitializationStoresItsOwnKeys() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CDlgDrNavInit dlg(ini, prompt);
    Child<QLineEdit>(&dlg, "lat")->setText("473769000");
    Child<QLineEdit>(&dlg, "heading")->setText("70000");
    dlg.accept();
    // 70000 lies above the 65535 upper bound quoted in the message, so Send refuses it. The next
    // accept with 90 succeeds and prompts nothing.
    QCOMPARE(prompt.Texts(),
             std::vector<std::string>{
                 "Heading is out of range for its 16-bit field (-32768 to 65535)."});
    Child<QLineEdit>(&dlg, "heading")->setText("90");
    prompt.calls.clear();
    dlg.accept();
    QVERIFY(prompt.calls.empty());
    zelvo::CRcvrInitDrSettings s;
    s.Load(ini);
    QCOMPARE(s.drLat, std::string("473769000"));
    QCOMPARE(s.drHdg, std::string("90"));
    // 0x40 matches the hot-start row of the receiver dialog, so the DR dialog opens on a hot start
    // too.
    QCOMPARE(s.cfgBits, 0x40);  // opens on a hot start
  }

  void nmeaSetupDefaultsAndChecks() {
    RecordingPrompt prompt;
    CDlgSelectNMEA dlg(prompt);
    const char* const names[] = {"rate_GGA", "rate_GLL", "rate_GSA",   "rate_GSV",   "rate_RMC",
                                 "rate_VTG", "rate_MSS", "rate_User8", "rate_User9", "rate_User10"};
    // Listed in the same order as names, so index 1 is GLL, which the check of rates[1] below
    // relies on.
    const int defaults[] = {1, 0, 1, 5, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
      QCOMPARE(Child<QComboBox>(&dlg, names[i])->currentText(), QString::number(defaults[i]));
    QCOMPARE(Child<QComboBox>(&dlg, "baud")->currentText(), QStringLiteral("9600"));
    QVERIFY(Child<QCheckBox>(&dlg, "checksums")->isChecked());
    // isVisibleTo checks visibility relative to the dialog, so the box counts as hidden even
    // though the dialog itself was never shown.
    QVERIFY(!Child<QCheckBox>(&dlg, "debugData")->isVisibleTo(&dlg));
    QCOMPARE(Child<QPushButton>(&dlg, "send")->text(), QStringLiteral("Send"));

    // Covers just above the range, just below it, and text that is not a number; all three give
    // the same message.
    for (const char* bad : {"256", "-1", "x"}) {
      Child<QComboBox>(&dlg, "rate_VTG")->setCurrentText(bad);
      prompt.calls.clear();
      dlg.accept();
      QCOMPARE(prompt.Texts(), std::vector<std::string>{"Update Rate must be 0 to 255"});
    }
    Child<QComboBox>(&dlg, "baud")->setCurrentText("4800");
    Child<QCheckBox>(&dlg, "checksums")->setChecked(false);
    // The defaults button must restore the rate, the baud and the checksum box that were changed
    // above.
    Child<QPushButton>(&dlg, "defaults")->click();
    QCOMPARE(Child<QComboBox>(&dlg, "rate_VTG")->currentText(), QStringLiteral("0"));
    QCOMPARE(Child<QComboBox>(&dlg, "baud")->currentText(), QStringLiteral("9600"));
    QVERIFY(Child<QCheckBox>(&dlg, "checksums")->isChecked());

    Child<QComboBox>(&dlg, "rate_GLL")->setCurrentText("2");
    Child<QComboBox>(&dlg, "baud")->setCurrentText("38400");
    prompt.calls.clear();
    dlg.accept();
    QVERIFY(prompt.calls.empty());
    QCOMPARE(dlg.Params().rates[1], 2);
    QCOMPARE(dlg.Params().baud, 38400);
    QVERIFY(!dlg.Params().debugData);
    // Six characters is exactly enough for the longest rate, 115200.
    QCOMPARE(Child<QComboBox>(&dlg, "baud")->lineEdit()->maxLength(), 6);
  }

  void kc2xConfigChecks() {
    RecordingPrompt prompt;
    CDlgSWCfg dlg(prompt);
    // 300 is above the 255 bound in the message, so Send refuses it and a valid value then goes
    // through without any prompt.
    Child<QLineEdit>(&dlg, "config")->setText("300");
    dlg.accept();
    QCOMPARE(prompt.Texts(),
             std::vector<std::string>{"Please enter an integer between 0 and 255."});
    Child<QLineEdit>(&dlg, "config")->setText("2");
    Child<QComboBox>(&dlg, "baud")->setCurrentText("115200");
    prompt.calls.clear();
    dlg.accept();
    QVERIFY(prompt.calls.empty());
    QCOMPARE(dlg.Params().config, 2);
    QCOMPARE(dlg.Params().baud, 115200);
  }

  // The menu commands and command strings reach the receiver through the
  // source; the port follows after the switch.
  void commandsReachTheReceiver() {
    zelvo::test::AppFixture fx;
    CMainFrame* f = fx.Start(false);
    QVERIFY(f != nullptr);
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    // Reloads the data-source settings on each call, so every check sees what the last command
    // saved rather than a cached copy.
    const auto settings = [&] {
      zelvo::CDataSrcSettings ds;
      ds.Load(fx.app->Ini());
      return ds;
    };
    // Accepted as it opens: a hot start, the port stays.
    fx.app->Target().SetNumber(8);
    const std::string baudBefore = settings().serBaud;
    zelvo::test::OnNextDialog([](QDialog* d) {
      QCOMPARE(d->windowTitle(), QStringLiteral("Receiver Initialization"));
      d->accept();
    });
    f->OnCommand(cmd::kInitDataSource);
    QCOMPARE(fx.sent.size(), std::size_t{1});
    // An initialisation message is 25 bytes starting with 128. Its last byte carries the same
    // configuration bits the dialog stores, 0x40 for the hot start.
    QCOMPARE(fx.sent[0].size(), std::size_t{25});
    QCOMPARE(fx.sent[0][0], std::uint8_t{128});
    QCOMPARE(fx.sent[0][24], std::uint8_t{0x40});
    QCOMPARE(settings().serBaud, baudBefore);
    QVERIFY(fx.prompt.calls.empty());

    // A factory reset, confirmed; T 8: the factory rate is 57600.
    zelvo::test::OnNextDialog([](QDialog* d) {
      QVERIFY(d->findChild<QRadioButton*>("mode_1")->isChecked());
      d->findChild<QRadioButton*>("mode_5")->click();
      d->accept();
    });
    f->OnCommand(cmd::kInitDataSource);
    QCOMPARE(fx.sent.size(), std::size_t{2});
    // The confirmed factory reset sends 0x08 and asks once. With target 8 set above, the saved
    // baud becomes 57600.
    QCOMPARE(fx.sent[1][24], std::uint8_t{0x08});
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QCOMPARE(settings().serBaud, std::string("57600"));
    // The next opening in this run offers the factory reset again.
    zelvo::test::OnNextDialog([](QDialog* d) {
      QVERIFY(d->findChild<QRadioButton*>("mode_5")->isChecked());
      d->reject();
    });
    f->OnCommand(cmd::kInitDataSource);
    // Rejecting the dialog sends nothing. Removing the first message leaves the factory one at
    // index 0, so the two command strings land at indices 1 and 2.
    QCOMPARE(fx.sent.size(), std::size_t{2});
    fx.sent.erase(fx.sent.begin());

    f->OnCommandString("hotstart");
    f->OnCommandString("coldstart");
    QCOMPARE(fx.sent.size(), std::size_t{3});
    QCOMPARE(fx.sent[1][24], std::uint8_t{0x40});
    QCOMPARE(fx.sent[2][24], std::uint8_t{0x04});

    zelvo::test::OnNextDialog([](QDialog* d) {
      QCOMPARE(d->windowTitle(), QStringLiteral("NMEA Setup"));
      d->findChild<QComboBox*>("baud")->setCurrentText("4800");
      d->accept();
    });
    f->OnCommand(cmd::kSwitchToNmea);
    QCOMPARE(fx.sent.size(), std::size_t{4});
    // The NMEA switch message starts with 129, not the 128 of the initialisation messages. The
    // switch also enables only the opposite menu action and saves the 4800 chosen in the dialog.
    QCOMPARE(fx.sent[3][0], std::uint8_t{129});
    QVERIFY(f->NmeaMode());
    QVERIFY(!f->Action(cmd::kSwitchToNmea)->isEnabled());
    QVERIFY(f->Action(cmd::kSwitchToZelvo)->isEnabled());
    QCOMPARE(settings().serBaud, std::string("4800"));
    QVERIFY(NothingUnavailable(fx));
  }

  // Opening a serial port starts target-software detection: the first
  // binary message brings a version poll, and its answer names the target.
  void targetDetectionFiresAfterThePortOpens() {
    TempDir dir;
    zelvosim::SimOptions options;
    // The simulator runs on a pseudo-terminal whose path is then saved as the serial port at 57600
    // before the app starts.
    options.speed = 5;
    zelvosim::RxSimulator sim(options);
    QVERIFY2(sim.StartPty(dir.File("receiver")), sim.Error().c_str());
    zelvo::test::AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      zelvo::CDataSrcSettings ds;
      ds.serPort = sim.LinkPath();
      ds.serBaud = "57600";
      ds.Save(ini);
    }
    // A new app replaces the fixture's. Its port enumerator returns an empty optional, so no real
    // ports are listed.
    fx.app = std::make_unique<CZelvoDemoApp>();
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    QVERIFY(fx.app->InitInstance(fx.Ini(), false));
    CMainFrame* f = fx.app->MainFrame();
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    // Opening the port resets the target to -1. QTRY then polls for up to 10000 ms until the
    // version answer sets it to 9, overriding the stored 8.
    QCOMPARE(fx.app->Target().Number(), -1);  // undetermined once the port opened
    // ZLV-TGA3.2...: family 9 (the stored selection is 8).
    QTRY_COMPARE_WITH_TIMEOUT(fx.app->Target().Number(), 9, 10000);
    QVERIFY(f->windowTitle().contains("ZELVOSIM"));
    f->OnCommand(cmd::kOpenDataSource);
    fx.app->ExitInstance();
    sim.Stop();
  }

 private:
  // Scans every recorded prompt and fails if any of them says something was not available.
  static bool NothingUnavailable(const zelvo::test::AppFixture& fx) {
    for (const auto& c : fx.prompt.calls)
      if (c.text.find("not available") != std::string::npos) return false;
    return true;
  }
};

QTEST_MAIN(SwitchingTest)
#include "switching_test.moc"
