// The dialogs: Data Source Setup, Select Target Software, Preferences and
// Log File Settings, driven through their controls.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>
#include <fstream>

#include "app/target_software.h"
#include "dialogs/dlg_dss.h"
#include "dialogs/dlg_log_settings.h"
#include "dialogs/dlg_preferences.h"
#include "dialogs/dlg_target_sw.h"
#include "gui_test_util.h"
#include "transport/source_address.h"

using namespace zelvo::gui;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

namespace {

// Searches all of the dialog's descendants for the object name and stops the whole test run
// through qFatal when none matches, so a renamed control fails at once instead of giving a null
// pointer to a later call.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (c == nullptr) qFatal("no control %s", name);
  return c;
}

// The names are captured by value, so the enumerator stays usable after the caller's vector is
// gone. An engaged but empty list is not the same as NoPortList: the default-port test expects no
// port text for an empty list, while the stored-keys test with NoPortList stores SerPort=COM1.
PortEnumerator Ports(std::vector<std::string> names) {
  return [names] { return std::optional<std::vector<std::string>>(names); };
}

PortEnumerator NoPortList() {
  return [] { return std::optional<std::vector<std::string>>(); };
}

// Copies the combo's texts in index order, so a whole list can be compared with one QCOMPARE.
QStringList Items(QComboBox* c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

}  // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name, which reads them with QFETCH.
class DialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // An empty message means OK must pass with no prompt at all; otherwise exactly that one text
  // must be shown. The rows walk through the checks in order, so each row trips only the check it
  // names.
  void dataSourceSetupChecksInOrder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("port");
    // Index -1 clears the baud combo's selection, which is how the "no baud" row leaves it unset.
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<QString>("file");  // "@" stands for the folder
    QTest::addColumn<QString>("message");
    QTest::newRow("no port") << "serialRadio"
                             << "" << 6 << "" << CDlgDSS::kNeedPort;
    QTest::newRow("no baud") << "serialRadio"
                             << "COM2" << -1 << "" << CDlgDSS::kNeedBaud;
    // Text starting with "TCP:" typed into the serial port box passes under the serial choice, but
    // it must carry its port; the next row expects SourceAddressError's own text for the same
    // address without one.
    QTest::newRow("typed TCP address") << "serialRadio"
                                       << "TCP:10.0.0.7:4001" << 6 << ""
                                       << "";
    QTest::newRow("TCP address without its port")
        << "serialRadio"
        << "TCP:10.0.0.7" << 6 << ""
        << QString::fromStdString(zelvo::SourceAddressError("TCP:10.0.0.7"));
    QTest::newRow("no file") << "fileRadio"
                             << "" << 6 << "" << CDlgDSS::kNeedFile;
    // These rows fill in a port, so a file choice still fails only on the file: "@/none.bin" is
    // never created and "@" is the folder itself.
    QTest::newRow("missing file") << "fileRadio"
                                  << "COM1" << 6 << "@/none.bin" << CDlgDSS::kCannotOpenFile;
    QTest::newRow("folder") << "fileRadio"
                            << "COM1" << 6 << "@" << CDlgDSS::kCannotOpenFile;
    // Port and baud are left empty here, so neither is required for a file source, and a random
    // source needs nothing at all.
    QTest::newRow("file") << "fileRadio"
                          << "" << -1 << "@/run.bin"
                          << "";
    QTest::newRow("random") << "randomRadio"
                            << "" << -1 << ""
                            << "";
  }
  // The dialog is never shown: accept() is called directly and runs the same checks as OK, and
  // RecordingPrompt keeps the texts instead of showing message boxes.
  void dataSourceSetupChecksInOrder() {
    QFETCH(QString, kind);
    QFETCH(QString, port);
    QFETCH(int, baudIndex);
    QFETCH(QString, file);
    QFETCH(QString, message);
    TempDir dir;
    // Gives the "file" row a file that exists and can be opened; its content is not checked here.
    zelvo::test::WriteFile(dir.File("run.bin"), "\xA0\xA2");
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    CDlgDSS dlg(ini, prompt, NoPortList());
    // click() goes through the button's signals as a user's click would, so the dialog updates
    // which controls are enabled.
    Child<QRadioButton>(&dlg, kind.toLatin1())->click();
    Child<QComboBox>(&dlg, "port")->setEditText(port);
    Child<QComboBox>(&dlg, "baud")->setCurrentIndex(baudIndex);
    // Turns "@" into the temporary folder's path, so the file rows point into the folder this test
    // owns.
    file.replace("@", QString::fromStdString(dir.Path()));
    Child<QLineEdit>(&dlg, "fileName")->setText(file);
    dlg.accept();
    if (message.isEmpty()) {
      QVERIFY(prompt.calls.empty());
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      // Src is 0 for serial, 1 for file and 2 for random.
      QCOMPARE(ini.GetInt("DataSrc", "Src", -1), kind == "serialRadio" ? 0
                                                 : kind == "fileRadio" ? 1
                                                                       : 2);
      // The port text is stored as typed for every kind, including an empty one and a "TCP:"
      // address.
      QCOMPARE(ini.GetString("DataSrc", "SerPort", "?"), port.toStdString());
    } else {
      QCOMPARE(prompt.Texts(), std::vector<std::string>{message.toStdString()});
      // A refused OK writes no key at all, not even Src.
      QVERIFY(!ini.Lookup("DataSrc", "Src"));  // nothing stored
    }
  }

  // The whole file is compared as text, so this pins the key order and each default value, not
  // only the values.
  void dataSourceSetupStoresEveryKeyInOrder() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    CDlgDSS dlg(ini, prompt, NoPortList());
    Child<QComboBox>(&dlg, "stopBits")->setCurrentIndex(-1);  // becomes "1"
    dlg.accept();
    // SerSbit reads "1" even though the stop-bits selection was cleared.
    QCOMPARE(zelvo::test::ReadFile(ini.Path()),
             std::string("[DataSrc]\nSrc=0\nSerPort=COM1\nSerBaud=57600\nFileName=\n"
                         "FileType=Binary\nAuxSerPort=COM2\nAuxSerBaud=115200\nUseAuxSrc=0\n"
                         "SerSbit=1\nCreateVsp=0\nVspPort=\nHWFC=\nFileFormat=Auto\n"));
  }

  void dataSourceSetupListsTheSystemsPorts() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    {
      // The stored COM1 is not among them: the port text is empty, OK complains.
      ini.WriteString("DataSrc", "SerPort", "COM1");
      // The stored COM1 is not among the listed ports, so the port box is left empty rather than
      // set to the stored name.
      CDlgDSS dlg(ini, prompt, Ports({"/dev/ttyS2", "/dev/ttyUSB0"}));
      QCOMPARE(Items(Child<QComboBox>(&dlg, "port")), (QStringList{"/dev/ttyS2", "/dev/ttyUSB0"}));
      // The auxiliary port box gets the same list.
      QCOMPARE(Items(Child<QComboBox>(&dlg, "auxPort")),
               (QStringList{"/dev/ttyS2", "/dev/ttyUSB0"}));
      QCOMPARE(Child<QComboBox>(&dlg, "port")->currentText(), QString());
      dlg.accept();
      QCOMPARE(prompt.Texts(), std::vector<std::string>{CDlgDSS::kNeedPort});
    }
    {
      // The virtual port list leaves out ports the system has, except the
      // program's own configured one.
      ini.WriteString("DataSrc", "CreateVsp", "1");
      ini.WriteString("DataSrc", "VspPort", "COM3");
      // A stored TCP address selects the TCP choice when the dialog opens, which the checks below
      // confirm.
      ini.WriteString("DataSrc", "SerPort", "TCP:127.0.0.1:4001");
      // COM3 is in the system's list but is the configured virtual port, so it stays in the
      // virtual list; COM4 is dropped.
      CDlgDSS dlg(ini, prompt, Ports({"COM3", "COM4"}));
      const QStringList vsp = Items(Child<QComboBox>(&dlg, "vspPort"));
      QCOMPARE(vsp.size(), 18);
      QVERIFY(vsp.contains("COM3") && !vsp.contains("COM4") && vsp.contains("COM19"));
      QCOMPARE(Child<QComboBox>(&dlg, "vspPort")->currentText(), QStringLiteral("COM3"));
      // A stored TCP address is the TCP choice, host and port apart.
      QVERIFY(Child<QRadioButton>(&dlg, "tcpRadio")->isChecked());
      QCOMPARE(Child<QLineEdit>(&dlg, "tcpHost")->text(), QStringLiteral("127.0.0.1"));
      QCOMPARE(Child<QSpinBox>(&dlg, "tcpPort")->value(), 4001);
      // While TCP is chosen the serial port box is disabled.
      QVERIFY(!Child<QComboBox>(&dlg, "port")->isEnabled());
    }
  }

  // Without a stored port the first port of the system's list is offered;
  // a machine without serial ports gets none rather than a Windows name.
  void dataSourceSetupDefaultsToTheFirstPortFound_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("port");
    // The by-id name is first in the list and is chosen, so the list's order decides, not the
    // name's form.
    QTest::newRow("by-id first") << QStringList{"/dev/serial/by-id/usb-A-if00", "/dev/ttyS0"}
                                 << "/dev/serial/by-id/usb-A-if00";
    // An empty list gives an empty port text, which OK would then refuse.
    QTest::newRow("no ports") << QStringList{} << "";
  }
  void dataSourceSetupDefaultsToTheFirstPortFound() {
    QFETCH(QStringList, ports);
    QFETCH(QString, port);
    std::vector<std::string> names;
    // Ports takes std::string names, so the row's QStringList is converted first.
    for (const QString& p : ports) names.push_back(p.toStdString());
    TempDir dir;
    RecordingPrompt prompt;
    {
      // A fresh ini file, so no stored port can take priority over the list.
      CIniFile ini(dir.File("shown.ini"));
      CDlgDSS dlg(ini, prompt, Ports(names));
      QCOMPARE(Child<QComboBox>(&dlg, "port")->currentText(), port);
      QVERIFY(Child<QRadioButton>(&dlg, "serialRadio")->isChecked());
    }
    // The first start's Cancel stores the same.
    CIniFile ini(dir.File("cancelled.ini"));
    // LoadAndStore writes the defaults without showing a dialog; it must choose the same port the
    // shown dialog offers.
    CDlgDSS::LoadAndStore(ini, Ports(names));
    QCOMPARE(ini.GetString("DataSrc", "SerPort", "?"), port.toStdString());
  }

  // TCP is a choice of its own, stored in the port text's "TCP:" format;
  // Connect and Save both store, only Connect asks for the source.
  void dataSourceSetupTcpChoice_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    QTest::newRow("address, connect") << "10.0.0.7" << 4001 << "connect"
                                      << "TCP:10.0.0.7:4001";
    // An empty host stores only the port, as "TCP:7555".
    QTest::newRow("this computer, save") << "" << 7555 << "save"
                                         << "TCP:7555";
    // Spaces around the host are trimmed before storing, so the reopened dialog shows the trimmed
    // host.
    QTest::newRow("spaces trimmed") << " 192.168.1.2 " << 1 << "connect"
                                    << "TCP:192.168.1.2:1";
  }
  void dataSourceSetupTcpChoice() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, button);
    QFETCH(QString, stored);
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    CDlgDSS dlg(ini, prompt, Ports({"/dev/ttyUSB0"}));
    auto* radio = Child<QRadioButton>(&dlg, "tcpRadio");
    // The "&" marks the mnemonic character in a Qt button text; it is not shown.
    QCOMPARE(radio->text(), QStringLiteral("&TCP host:port"));
    radio->click();
    QVERIFY(Child<QLineEdit>(&dlg, "tcpHost")->isEnabled());
    // Baud does not apply to TCP, so its box is disabled.
    QVERIFY(!Child<QComboBox>(&dlg, "baud")->isEnabled());
    Child<QLineEdit>(&dlg, "tcpHost")->setText(host);
    Child<QSpinBox>(&dlg, "tcpPort")->setValue(port);
    // The row picks the "connect" or "save" button by object name.
    Child<QPushButton>(&dlg, button.toLatin1())->click();
    QVERIFY(prompt.calls.empty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ConnectRequested(), button == "connect");
    // TCP is stored as a serial source (Src=0) whose port text holds the address.
    QCOMPARE(ini.GetInt("DataSrc", "Src", -1), 0);
    QCOMPARE(ini.GetString("DataSrc", "SerPort", "?"), stored.toStdString());
    // Opened again, the dialog shows the same choice.
    CDlgDSS again(ini, prompt, Ports({"/dev/ttyUSB0"}));
    QVERIFY(Child<QRadioButton>(&again, "tcpRadio")->isChecked());
    QCOMPARE(Child<QLineEdit>(&again, "tcpHost")->text(), host.trimmed());
    QCOMPARE(Child<QSpinBox>(&again, "tcpPort")->value(), port);
    // Values() rebuilds the port text from host and port and gives the same string that was
    // stored.
    QCOMPARE(again.Values().serPort, stored.toStdString());
  }

  // Each case gives a text, whether it is a TCP address, and its host and port. A port above 65535
  // ("99999") or a missing port ("TCP:") falls back to 7555, the "tcp:" prefix is accepted in
  // lower case, and the brackets around an IPv6 host are removed.
  void tcpPortTextSplitsAndJoins() {
    struct Case {
      const char* text;
      bool tcp;
      const char* host;
      int port;
    };
    for (const Case& c :
         {Case{"TCP:7555", true, "", 7555}, Case{"tcp:10.0.0.7:4001", true, "10.0.0.7", 4001},
          Case{"TCP:rx.local:99999", true, "rx.local", 7555}, Case{"TCP:", true, "", 7555},
          Case{"TCP:[::1]:7000", true, "::1", 7000}, Case{"COM1", false, "", 0},
          Case{"/dev/ttyUSB0", false, "", 0}}) {
      const auto t = SplitTcpPort(c.text);
      QCOMPARE(t.has_value(), c.tcp);
      // A text that is not a TCP address has no host or port to compare.
      if (!t) continue;
      QCOMPARE(t->host, std::string(c.host));
      QCOMPARE(t->port, c.port);
    }
    // The join is the inverse: an empty host gives the port alone, and an IPv6 host is bracketed
    // exactly once, even if it already has brackets.
    QCOMPARE(JoinTcpPort("", 7555), std::string("TCP:7555"));
    QCOMPARE(JoinTcpPort("10.0.0.7", 4001), std::string("TCP:10.0.0.7:4001"));
    QCOMPARE(JoinTcpPort("::1", 7000), std::string("TCP:[::1]:7000"));
    QCOMPARE(JoinTcpPort("[::1]", 7000), std::string("TCP:[::1]:7000"));
  }

  void dataSourceSetupEnableRules() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    CDlgDSS dlg(ini, prompt, NoPortList());
    auto port = Child<QComboBox>(&dlg, "port");
    auto file = Child<QLineEdit>(&dlg, "fileName");
    auto aux = Child<QComboBox>(&dlg, "auxPort");
    auto format = Child<QComboBox>(&dlg, "format");
    // With the default serial choice only the port box is enabled; the file name, auxiliary port
    // and format are not.
    QVERIFY(port->isEnabled() && !file->isEnabled() && !aux->isEnabled());
    QVERIFY(!format->isEnabled());
    Child<QRadioButton>(&dlg, "fileRadio")->click();
    // Choosing a file swaps this around: the port box is disabled, and the file name and format
    // are enabled.
    QVERIFY(!port->isEnabled() && file->isEnabled() && format->isEnabled());
    Child<QCheckBox>(&dlg, "useAux")->click();
    // The auxiliary port is enabled by its own check box, whatever the main source is.
    QVERIFY(aux->isEnabled());
    // The protocol box stays disabled through all of these changes.
    QVERIFY(!Child<QComboBox>(&dlg, "protocol")->isEnabled());
  }

  // The recording's format: left to the content by default, a choice is
  // stored and shown again, a value this program does not know is shown as
  // left to the content; the old FileType value is kept as it was.
  void dataSourceSetupFormatChoice() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    const std::string capture = dir.File("capture.gps");
    // The temporary stream is closed at the end of the statement, so the file exists before
    // accept() checks it.
    std::ofstream(capture) << "x";
    // A preset FileType shows that choosing a format leaves the old key untouched.
    ini.WriteString("DataSrc", "FileType", "CSV");
    RecordingPrompt prompt;
    {
      CDlgDSS dlg(ini, prompt, NoPortList());
      auto format = Child<QComboBox>(&dlg, "format");
      QCOMPARE(format->currentData().toString(), QStringLiteral("Auto"));
      Child<QRadioButton>(&dlg, "fileRadio")->click();
      Child<QLineEdit>(&dlg, "fileName")->setText(QString::fromStdString(capture));
      // The format is chosen by its item data, the value that is stored, not by its display text.
      format->setCurrentIndex(format->findData(QStringLiteral("Hex")));
      zelvo::test::ShootDialog(dlg, "data_source_setup_format");
      dlg.accept();
      QVERIFY(prompt.calls.empty());
    }
    QCOMPARE(ini.GetString("DataSrc", "FileFormat", "?"), std::string("Hex"));
    QCOMPARE(ini.GetString("DataSrc", "FileType", "?"), std::string("CSV"));
    {
      CDlgDSS dlg(ini, prompt, NoPortList());
      QCOMPARE(Child<QComboBox>(&dlg, "format")->currentData().toString(), QStringLiteral("Hex"));
    }
    // A stored value the combo does not offer is shown as Auto instead of leaving the box empty.
    ini.WriteString("DataSrc", "FileFormat", "Spreadsheet");
    CDlgDSS dlg(ini, prompt, NoPortList());
    QCOMPARE(Child<QComboBox>(&dlg, "format")->currentData().toString(), QStringLiteral("Auto"));
  }

  // The detected family is the selected row, marked, and shown even when its
  // row is otherwise hidden; the stored row does not replace it.
  void targetSoftwareDialogShowsTheDetectedRow() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    // The stored row 8 is overridden: detection from the version string picks row 13, as
    // SelectedNumber confirms.
    ini.WriteString("SWSelection", "SWSelectionNumber", "8");
    CTargetSoftware target;
    target.SetFromVersion("ZELVOLINK-2.1");
    CDlgTargetSw dlg(target, ini);
    QCOMPARE(dlg.SelectedNumber(), 13);
    auto* row = Child<QRadioButton>(&dlg, "target13");
    QVERIFY(!row->isHidden());
    QCOMPARE(row->text(), QStringLiteral("ZelvoLink (detected)"));
    // "&&" in a Qt button text shows a single "&".
    QCOMPARE(Child<QRadioButton>(&dlg, "target8")->text(), QStringLiteral("TGA 3.0 && 3.1"));
    // Row 12 is still hidden; only the detected row is forced visible.
    QVERIFY(Child<QRadioButton>(&dlg, "target12")->isHidden());
  }

  void targetSoftwareDialogNeedsAChoiceWhenUndetermined() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    // A stored 0 with auto-detect off leaves the family undetermined: row 8 is preselected and
    // Cancel is disabled, so a choice has to be made.
    ini.WriteString("SWSelection", "SWSelectionNumber", "0");
    ini.WriteString("SWSelection", "EnableSWAutoDetect", "0");
    CTargetSoftware target;
    {
      CDlgTargetSw dlg(target, ini);
      QCOMPARE(dlg.SelectedNumber(), 8);
      QVERIFY(!dlg.CancelEnabled());
      QVERIFY(!Child<QCheckBox>(&dlg, "autoDetect")->isChecked());
      QVERIFY(Child<QRadioButton>(&dlg, "target13")->isHidden());
      Child<QRadioButton>(&dlg, "target10")->click();
      // Accepting writes the choice both into the target object and into the ini file; afterwards
      // a known number turns Cancel back on.
      dlg.accept();
    }
    QCOMPARE(target.Number(), 10);
    QCOMPARE(ini.GetInt("SWSelection", "SWSelectionNumber", 0), 10);
    CDlgTargetSw again(target, ini);
    QVERIFY(again.CancelEnabled());
    QCOMPARE(again.SelectedNumber(), 10);
  }

  void preferencesValidateAndStore() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    {
      CDlgPreferences dlg(ini, prompt);
      // With an empty ini file the source is not a file, so the timer-delay field is hidden.
      QVERIFY(!dlg.TimerDelayShown());
      // Each refused accept leaves the dialog open: "0.1" is below the 0.25 to 10000 range and
      // gives the range text, while "abc" is not a number at all.
      for (const char* bad : {"0.1", "abc"}) {
        Child<QLineEdit>(&dlg, "scale")->setText(bad);
        dlg.accept();
      }
      QCOMPARE(prompt.Texts(),
               (std::vector<std::string>{"Please enter a number between 0.25 and 10000.",
                                         "Please enter a number."}));
      Child<QLineEdit>(&dlg, "scale")->setText("2.5");
      Child<QRadioButton>(&dlg, "graphType_1")->click();
      dlg.accept();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    // The scale is stored with two decimals, so "2.5" becomes "2.50".
    QCOMPARE(ini.GetString("VwMap", "Scale", ""), std::string("2.50"));
    QCOMPARE(ini.GetInt("VwSig", "GraphType", 0), 1);

    // Src=1 is a file source, and the timer delay is shown only for it.
    ini.WriteString("DataSrc", "Src", "1");
    prompt.calls.clear();
    {
      // Any kind of recording plays at the period set here.
      ini.WriteString("DataSrc", "FileType", "Hex");
      CDlgPreferences hex(ini, prompt);
      QVERIFY(hex.TimerDelayShown());
      ini.WriteString("DataSrc", "FileType", "Binary");
    }
    CDlgPreferences dlg(ini, prompt);
    QVERIFY(dlg.TimerDelayShown());
    // 0 is below the 1 to 30000 range, so OK is refused with that text.
    Child<QLineEdit>(&dlg, "timerDelay")->setText("0");
    dlg.accept();
    QCOMPARE(prompt.Texts(),
             std::vector<std::string>{"Please enter an integer between 1 and 30000."});
  }

  void logSettingsDurationAndPickersFollowEachOther() {
    TempDir dir;
    CIniFile ini(dir.File("t.ini"));
    RecordingPrompt prompt;
    CDlgLogSettings dlg(ini, prompt);
    dlg.show();
    auto duration = Child<QLineEdit>(&dlg, "duration");
    // The duration starts at 3600 seconds and stays disabled until the timer box is checked.
    QCOMPARE(duration->text(), QStringLiteral("3600"));
    QVERIFY(!duration->isEnabled());
    Child<QCheckBox>(&dlg, "timer")->click();
    QVERIFY(duration->isEnabled() && Child<QDateEdit>(&dlg, "endDate")->isEnabled());

    const QDateTime start(Child<QDateEdit>(&dlg, "startDate")->date(),
                          Child<QTimeEdit>(&dlg, "startTime")->time());
    // The new value is typed with key events rather than setText, so the dialog reacts as it would
    // to a user's edit; the end pickers then move to start plus 90 seconds.
    duration->clear();
    QTest::keyClicks(duration, "90");
    const QDateTime end(Child<QDateEdit>(&dlg, "endDate")->date(),
                        Child<QTimeEdit>(&dlg, "endTime")->time());
    QCOMPARE(start.secsTo(end), 90);

    auto startTime = Child<QTimeEdit>(&dlg, "startTime");
    // Moving the start 30 s earlier keeps the end where it is and lengthens the duration: 90 + 30
    // = 120.
    startTime->setTime(startTime->time().addSecs(-30));
    QCOMPARE(duration->text(), QStringLiteral("120"));

    Child<QLineEdit>(&dlg, "fileName")->clear();
    // An empty file name is refused even though the timer settings are valid.
    dlg.accept();
    QCOMPARE(prompt.Texts(), std::vector<std::string>{CLogSettingsModel::kNeedFileName});

    Child<QLineEdit>(&dlg, "fileName")->setText(QString::fromStdString(dir.File("x.gps")));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.Model().timerEnabled);
    // The model keeps the 120 s derived from the pickers, not the 90 that was typed.
    QCOMPARE(dlg.Model().Duration(), 120);
  }
};

// Runs every slot with the given arguments; qExec returns 0 only when no test failed.
int RunDialogsTest(int argc, char** argv) {
  DialogsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "dialogs_test.moc"
