// NMEA for other programs in the desktop program: the virtual port and the
// NMEA server follow the data source, the Preferences keep the server's
// settings, and the simulator remote-control dialog sends its commands to a
// loopback listener. Screenshots of the dialogs go to the artifacts folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "core/simulator/recording_listener.h"
#include "dialogs/dlg_dss.h"
#include "dialogs/dlg_preferences.h"
#include "dialogs/dlg_str_sim.h"
#include "gui_test_util.h"
#include "settings/inifile.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::RecordingListener;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

namespace {

// Looks a child widget of type T up by object name at any depth under w. A missing control stops
// the whole run with qFatal instead of failing one test, so callers use the pointer without a
// check.
template <typename T>
T* Child(QWidget* w, const QString& name) {
  T* c = w->findChild<T*>(name);
  if (c == nullptr) qFatal("no control %s", qPrintable(name));
  return c;
}

// Left-clicks the named push button; it goes through Child, so a renamed button ends the run.
void Click(QWidget* w, const char* name) {
  QTest::mouseClick(Child<QPushButton>(w, QLatin1String(name)), Qt::LeftButton);
}

// ZELVO_ARTIFACTS when it is set and not empty, else artifacts under the working directory, with
// /dialogs added in both cases; for example, ZELVO_ARTIFACTS=/tmp/a gives /tmp/a/dialogs.
QString ArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  return (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) +
         "/dialogs";
}

// Shows the dialog, lets pending events lay it out, grabs it, saves the picture and closes the
// dialog. A failed save marks the current test failed but returns only from this helper, so the
// caller goes on to the next dialog.
void Screenshot(QDialog& d, const char* name) {
  d.show();
  // The offscreen screen is 800 x 600 device pixels, which at twice the
  // density is smaller than a desktop: the dialog gets the size it asks for.
  d.resize(d.sizeHint());
  QCoreApplication::processEvents();
  const QPixmap shot = d.grab();
  // A pixel ratio above 1.5 counts as double density. That gives nmeaout_preferences_x2.png at
  // ratio 2 and nmeaout_preferences.png at ratio 1.
  const QString suffix = shot.devicePixelRatio() > 1.5 ? "_x2" : "";
  QDir().mkpath(ArtifactsDir());
  QVERIFY(shot.save(ArtifactsDir() + "/nmeaout_" + name + suffix + ".png"));
  d.close();
}

// Binds a loopback socket with sin_port left zero by a{}, so the kernel picks a port. Reads that
// port back and closes the socket, so the test can give the number to the NMEA server, where
// nothing else should be listening.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // sin_port is in network byte order; ntohs gives the plain integer written to the ini.
  return ntohs(a.sin_port);
}

bool CanConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// lstat does not follow symbolic links, so a link whose target is gone still counts as existing;
// only a removed entry gives false.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

class NmeaOutTest : public QObject {
  Q_OBJECT
 private slots:
  // The dialog sends to the listener's port, and Wait asks for 18 strings: 7 from the first six
  // clicks (loading sends one SC line per chosen file, the space in "b b.sim" kept) and 11 from
  // the by-channel level.
  void remoteControlSendsEachCommandOnItsOwnConnection() {
    RecordingListener listener;
    QVERIFY(listener.Port() > 0);
    RecordingPrompt prompt;
    CZelvoSTRSim dlg(prompt, nullptr, listener.Port());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Spirent Simulator Setup using TCP Remote Control"));
    Child<QLineEdit>(&dlg, "level2")->setText("0");
    Child<QComboBox>(&dlg, "svid1")->setCurrentText("5");
    Child<QComboBox>(&dlg, "svid4")->setCurrentText("33");
    Child<QCheckBox>(&dlg, "on4")->setChecked(false);
    dlg.SetFileChooser([] { return QStringList{"/sims/a.sim", "/sims/b b.sim"}; });

    Click(&dlg, "start");
    Click(&dlg, "stopRewind");
    Click(&dlg, "setBulk");
    Click(&dlg, "setLevel");  // by SV: only channel 1 has a valid SV id
    Click(&dlg, "setOnOff");
    Click(&dlg, "loadScenario");
    Child<QRadioButton>(&dlg, "byCh")->setChecked(true);
    Click(&dlg, "setLevel");  // by channel: every channel but the level-0 one
    std::vector<std::string> got = listener.Wait(7 + 11);
    QCOMPARE(got.size(), std::size_t{18});
    const std::vector<std::string> first(got.begin(), got.begin() + 7);
    QCOMPARE(first, (std::vector<std::string>{"RU", "-,EN,1", "-,POW_LEV,v1_a1,-4.600000,0,1,1,1",
                                              "-,POW_LEV,v1_a1,-4.600000,5,0,0,1",
                                              "-,POW_ON,v1_a1,1,5,0,0", "SC,/sims/a.sim",
                                              "SC,/sims/b b.sim"}));
    // got[7] carries channel 0 and got[9] carries channel 3. Channel 2, whose level is "0", is
    // left out, so the by-channel commands shift by one after it.
    QCOMPARE(got[7], std::string("-,POW_LEV,v1_a1,-4.600000,0,1,0,1"));
    QCOMPARE(got[9], std::string("-,POW_LEV,v1_a1,-4.600000,3,1,0,1"));
    // No prompt came up: every field parsed.
    QVERIFY(prompt.calls.empty());

    // A cable loss that is not a number: a message, nothing sent.
    Child<QLineEdit>(&dlg, "cableLoss")->setText("2,4");
    // "2,4" uses a comma and is rejected with one message. Waiting half a second for a 19th string
    // still yields the 18 from before, so this start sent nothing.
    Click(&dlg, "start");
    QCOMPARE(prompt.Texts(), (std::vector<std::string>{"Please enter a number."}));
    QCOMPARE(listener.Wait(19, 0.5).size(), std::size_t{18});
  }

  // The first dialog is edited inside a block, so it is destroyed before the second is built. The
  // second must show every default, so no edit carries over between instances.
  void remoteControlOpensWithTheDefaultsEveryTime() {
    RecordingPrompt prompt;
    {
      CZelvoSTRSim dlg(prompt);
      Child<QLineEdit>(&dlg, "address")->setText("10.0.0.9");
      Child<QLineEdit>(&dlg, "level3")->setText("-120");
      Child<QRadioButton>(&dlg, "byCh")->setChecked(true);
    }
    CZelvoSTRSim dlg(prompt);
    QCOMPARE(Child<QLineEdit>(&dlg, "address")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Child<QLineEdit>(&dlg, "cableLoss")->text(), QStringLiteral("2.4"));
    QCOMPARE(Child<QLineEdit>(&dlg, "bulkLevel")->text(), QStringLiteral("-137.0"));
    QVERIFY(Child<QRadioButton>(&dlg, "bySvid")->isChecked());
    // Twelve channels, controls suffixed 0 to 11.
    for (int ch = 0; ch < 12; ++ch) {
      QCOMPARE(Child<QLineEdit>(&dlg, QStringLiteral("level%1").arg(ch))->text(),
               QStringLiteral("-137.0"));
      QCOMPARE(Child<QComboBox>(&dlg, QStringLiteral("svid%1").arg(ch))->currentText(),
               QStringLiteral("0"));
      QVERIFY(Child<QCheckBox>(&dlg, QStringLiteral("on%1").arg(ch))->isChecked());
    }
  }

  // OnNextDialog gets the next dialog to open and accepts it, so the modal run ends and OnCommand
  // returns. shown is true only when that dialog's object name is STR4500.
  void remoteControlIsReachedByItsCommandId() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    bool shown = false;
    zelvo::test::OnNextDialog([&shown](QDialog* d) {
      shown = d->objectName() == QStringLiteral("STR4500");
      d->accept();
    });
    f->OnCommand(cmd::kSetupStr4500);
    QVERIFY(shown);
    QVERIFY(fx.prompt.calls.empty());
  }

  // Each row gives the server values typed in and the prompt expected; an empty message means
  // accepted and saved. Values are checked only while the server is enabled, so the last row saves
  // despite "nonsense" and port 0.
  void preferencesKeepTheNmeaServer_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::newRow("on") << true << "0.0.0.0"
                        << "2947"
                        << "";
    QTest::newRow("IPv6") << true << "::1"
                          << "10110"
                          << "";
    QTest::newRow("name") << true << "localhost"
                          << "10110"
                          << "Please enter a numeric IP address, such as 127.0.0.1.";
    QTest::newRow("port 0") << true << "127.0.0.1"
                            << "0"
                            << "Please enter an integer between 1 and 65535.";
    QTest::newRow("port text") << true << "127.0.0.1"
                               << "x"
                               << "Please enter an integer between 1 and 65535.";
    QTest::newRow("off, bad values not checked") << false << "nonsense"
                                                 << "0"
                                                 << "";
  }
  void preferencesKeepTheNmeaServer() {
    QFETCH(bool, enabled);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CDlgPreferences dlg(ini, prompt);
    QVERIFY(!Child<QCheckBox>(&dlg, "nmeaEnabled")->isChecked());
    QCOMPARE(Child<QLineEdit>(&dlg, "nmeaAddress")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Child<QLineEdit>(&dlg, "nmeaPort")->text(), QStringLiteral("10110"));
    QVERIFY(!Child<QLineEdit>(&dlg, "nmeaPort")->isEnabled());
    Child<QCheckBox>(&dlg, "nmeaEnabled")->setChecked(enabled);
    Child<QLineEdit>(&dlg, "nmeaAddress")->setText(address);
    Child<QLineEdit>(&dlg, "nmeaPort")->setText(port);
    dlg.accept();
    zelvo::CNmeaServerSettings saved;
    saved.Load(ini);
    if (!message.isEmpty()) {
      QCOMPARE(prompt.Texts(), (std::vector<std::string>{message.toStdString()}));
      // A rejected entry leaves the dialog not accepted and writes nothing, so Load yields
      // default-constructed settings.
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
      QCOMPARE(saved, zelvo::CNmeaServerSettings{});
      return;
    }
    QVERIFY(prompt.calls.empty());
    QCOMPARE(saved.enabled, enabled ? 1 : 0);
    if (enabled) {
      QCOMPARE(QString::fromStdString(saved.address), address);
      QCOMPARE(saved.port, port.toInt());
    } else {
      QCOMPARE(saved.address, std::string("127.0.0.1"));
    }
  }

  // The document creates the virtual port and starts the server when the
  // source opens, shows them, and removes them when it closes.
  void virtualPortAndServerFollowTheDataSource() {
    AppFixture fx;
    // The link lives in the fixture's temporary folder, and the server port comes from FreePort.
    const std::string link = fx.dir.File("COM5");
    const int port = FreePort();
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteInt("DataSrc", "CreateVsp", 1);
      ini.WriteString("DataSrc", "VspPort", link);
      ini.WriteInt("NmeaServer", "Enabled", 1);
      ini.WriteInt("NmeaServer", "Port", port);
    }
    CMainFrame* f = fx.Start(false);
    // The same command toggles the source: this call opens it, and the later one closes it.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    QVERIFY(fx.prompt.calls.empty());
    QVERIFY(Exists(link));
    QVERIFY(CanConnect(port));
    auto* pane = f->statusBar()->findChild<QLabel*>("nmeaPane");
    QVERIFY(pane != nullptr);
    QVERIFY(pane->text().contains(QString::fromStdString(link)));
    QVERIFY(pane->text().contains(QStringLiteral("TCP 127.0.0.1:%1").arg(port)));
    QVERIFY(f->SlotFrame(kSlotConnection) != nullptr);
    auto* connection = f->SlotFrame(kSlotConnection)->findChild<QLabel*>("nmeaOutput");
    QVERIFY(connection != nullptr);
    QVERIFY(connection->text().contains(QString::fromStdString(link)));

    // Closing removes the link, stops the listener and empties the pane.
    f->OnCommand(cmd::kOpenDataSource);  // closes it
    QVERIFY(!f->SourceOpen());
    QVERIFY(!Exists(link));
    QVERIFY(!CanConnect(port));
    QVERIFY(pane->text().isEmpty());
  }

  void virtualPortFailureIsShownAndTheSourceOpensAnyway() {
    AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteInt("DataSrc", "CreateVsp", 1);
      // With this port name, creating the virtual port fails. The test expects exactly one prompt,
      // the source still open and the program-wide NMEA output's port closed.
      ini.WriteString("DataSrc", "VspPort", "COM25");
    }
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    QCOMPARE(fx.prompt.Texts(), (std::vector<std::string>{"Creation of virtual port failed."}));
    QVERIFY(f->SourceOpen());
    QVERIFY(!ProgramNmeaOutput().Port().IsOpen());
  }

  void dataSourceSetupShowsWhereTheVirtualPortIs() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    ini.WriteInt("DataSrc", "CreateVsp", 1);
    ini.WriteString("DataSrc", "VspPort", "COM5");
    // The port chooser returns no list. The label is built from LinkPathFor, follows the combo's
    // text and is disabled when createVsp is unchecked by a click.
    CDlgDSS dlg(ini, prompt, [] { return std::optional<std::vector<std::string>>(); });
    auto* label = Child<QLabel>(&dlg, "vspLink");
    QCOMPARE(label->text(), QStringLiteral("Published as %1 while connected")
                                .arg(QString::fromStdString(CVirtualPort::LinkPathFor("COM5"))));
    QVERIFY(label->isEnabled());
    Child<QComboBox>(&dlg, "vspPort")->setCurrentText("COM7");
    QVERIFY(label->text().contains("/COM7 "));
    QTest::mouseClick(Child<QCheckBox>(&dlg, "createVsp"), Qt::LeftButton);
    QVERIFY(!label->isEnabled());
  }

  void dialogScreenshots() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    // One ini, with the virtual port and the server switched on, feeds both dialogs that read it,
    // so the pictures show those settings filled in.
    zelvo::PrepareIniFile(ini, nullptr);
    ini.WriteInt("DataSrc", "CreateVsp", 1);
    ini.WriteString("DataSrc", "VspPort", "COM5");
    ini.WriteInt("NmeaServer", "Enabled", 1);
    CZelvoSTRSim str(prompt);
    Screenshot(str, "str4500");
    CDlgDSS dss(ini, prompt, [] { return std::optional<std::vector<std::string>>(); });
    Screenshot(dss, "data_source_setup");
    CDlgPreferences prefs(ini, prompt);
    Screenshot(prefs, "preferences");
  }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(NmeaOutTest)
#include "nmea_out_test.moc"
