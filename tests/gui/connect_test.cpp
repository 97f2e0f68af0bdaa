// Connecting: Data Source Setup's Connect and Save against simulated
// receivers on loopback TCP, target-software detection on every open (kept
// across reconnects, from dead-reckoning messages too), the NMEA TCP server
// and the virtual port following their settings while connected, and the
// dialog's pictures.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>
#include <atomic>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "dialogs/dlg_dss.h"
#include "gui_test_util.h"
#include "rx_simulator.h"
#include "settings/settings.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::OnNextDialog;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

namespace {

template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (c == nullptr) qFatal("no control %s", name);
  return c;
}

PortEnumerator Ports(std::vector<std::string> names) {
  return [names] { return std::optional<std::vector<std::string>>(names); };
}

// A simulated receiver on a free loopback port that counts its hosts.
struct Receiver {
  explicit Receiver(zelvosim::SimOptions options = {}) : sim(WithSpeed(options)) {
    sim.SetStatusSink([this](const std::string&) { ++events; });
    if (!sim.StartTcp(0)) qFatal("simulator: %s", sim.Error().c_str());
  }
  static zelvosim::SimOptions WithSpeed(zelvosim::SimOptions o) {
    o.speed = 5;
    return o;
  }
  int Port() const { return sim.Port(); }
  zelvosim::RxSimulator sim;
  std::atomic<int> events{0};  // hosts that came or went
};

// Data Source Setup: a TCP source at this port, then the named button.
std::function<void(QDialog*)> ChooseTcp(int port, const char* button) {
  return [port, button](QDialog* d) {
    Child<QRadioButton>(d, "tcpRadio")->click();
    Child<QLineEdit>(d, "tcpHost")->setText(QStringLiteral("127.0.0.1"));
    Child<QSpinBox>(d, "tcpPort")->setValue(port);
    Child<QPushButton>(d, button)->click();
    if (d->isVisible()) d->reject();  // refused: fail rather than hang
  };
}

// The program on a private settings file, real sources, a machine without
// serial ports; the first start's Data Source Setup is answered by setup.
CMainFrame* StartProgram(AppFixture& fx, std::function<void(QDialog*)> setup) {
  fx.app = std::make_unique<CZelvoDemoApp>();
  fx.app->SetPrompt(&fx.prompt);
  fx.app->SetPortEnumerator(Ports({}));
  OnNextDialog(std::move(setup));
  if (!fx.app->InitInstance(fx.Ini(), true)) return nullptr;
  return fx.app->MainFrame();
}

// Every passing message of the status bar.
struct StatusMessages {
  explicit StatusMessages(CMainFrame* f) {
    QObject::connect(f->statusBar(), &QStatusBar::messageChanged,
                     [this](const QString& m) { seen << m; });
  }
  int Count(const QString& text) const {
    int n = 0;
    for (const QString& m : seen) n += m == text ? 1 : 0;
    return n;
  }
  QStringList seen;
};

int FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

constexpr char kDetected9[] =
    "Target software detected: TGB3 / TGA 3.2 or higher (ZLV-TGA3.2.0_ZELVOSIM-1.0)";

}  // namespace

class ConnectTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { AppFixture::Settle(); }

  // A first start on a machine without serial ports names no Windows port;
  // Connect stores the TCP choice in the port text's own format and opens
  // it; the receiver's version names its family, and the status bar says so.
  void connectOpensTheTcpSource() {
    Receiver rx;
    AppFixture fx;
    QString portShown = "?";
    CMainFrame* f = StartProgram(fx, [&](QDialog* d) {
      portShown = Child<QComboBox>(d, "port")->currentText();
      ChooseTcp(rx.Port(), "connect")(d);
    });
    QVERIFY(f != nullptr);
    StatusMessages messages(f);
    QCOMPARE(portShown, QString());
    QVERIFY(f->SourceOpen());
    CIniFile ini(fx.Ini());
    const std::string port = "TCP:127.0.0.1:" + std::to_string(rx.Port());
    QCOMPARE(ini.GetString("DataSrc", "SerPort", ""), port);
    QCOMPARE(ini.GetInt("DataSrc", "Src", -1), 0);
    QVERIFY(f->windowTitle().contains(QString::fromStdString("on " + port + "/")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.app->Target().Number(), 9, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(messages.Count(kDetected9) >= 1, 5000);
    QVERIFY(!f->windowTitle().contains("COM1"));
    fx.app->ExitInstance();
  }

  // Close and reopen: the detected family stays (the extended-ephemeris
  // commands stay available), the receiver is asked again, and Select Target
  // Software shows the detected row.
  void detectedTargetOutlivesAReconnect() {
    Receiver rx;
    AppFixture fx;
    CMainFrame* f = StartProgram(fx, ChooseTcp(rx.Port(), "connect"));
    QVERIFY(f != nullptr);
    StatusMessages messages(f);
    QTRY_VERIFY_WITH_TIMEOUT(messages.Count(kDetected9) == 1, 15000);
    QVERIFY(f->Action(cmd::kPollEphemerisState)->isEnabled());

    f->OnCommand(cmd::kOpenDataSource);  // close
    QVERIFY(!f->SourceOpen());
    f->OnCommand(cmd::kOpenDataSource);  // open again
    QVERIFY(f->SourceOpen());
    QCOMPARE(fx.app->Target().Number(), 9);
    QVERIFY(f->Action(cmd::kPollEphemerisState)->isEnabled());
    QVERIFY(f->Action(cmd::kSetExtendedEphemeris)->isEnabled());
    // The reopened source polled the version again and got the same answer.
    QTRY_VERIFY_WITH_TIMEOUT(messages.Count(kDetected9) == 2, 15000);
    QCOMPARE(fx.app->Target().Number(), 9);

    bool checked = false;
    QString label;
    OnNextDialog([&](QDialog* d) {
      auto* row = Child<QRadioButton>(d, "target9");
      checked = row->isChecked();
      label = row->text();
      d->reject();
    });
    f->OnCommand(cmd::kTargetSw);
    QVERIFY(checked);
    QCOMPARE(label, QStringLiteral("TGB3 / TGA 3.2 or higher (detected)"));
    QCOMPARE(fx.app->Target().Number(), 9);
    fx.app->ExitInstance();
  }

  // A receiver whose version names no dead-reckoning family but which sends
  // dead-reckoning messages gets the ZelvoDR menu.
  void deadReckoningMessagesBringTheDrMenu() {
    zelvosim::SimOptions options;
    options.deadReckoning = true;
    options.versionText = "GSW_TGA3.1.0";
    Receiver rx(options);
    AppFixture fx;
    CMainFrame* f = StartProgram(fx, ChooseTcp(rx.Port(), "connect"));
    QVERIFY(f != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(fx.app->Target().Number(), 4, 15000);
    QCOMPARE(f->TopMenuCount(), 7);
    // The version reply does not take it away again.
    QTRY_VERIFY_WITH_TIMEOUT(f->windowTitle().contains("GSW_TGA3.1.0"), 15000);
    QCOMPARE(fx.app->Target().Number(), 4);
    QCOMPARE(f->TopMenuCount(), 7);
    fx.app->ExitInstance();
  }

  // Save while connected: another source reopens with the new settings; the
  // same source stays connected as it is.
  void savingWhileConnected() {
    Receiver first, second;
    AppFixture fx;
    CMainFrame* f = StartProgram(fx, ChooseTcp(first.Port(), "connect"));
    QVERIFY(f != nullptr);
    QVERIFY(f->SourceOpen());
    CFeedDoc* doc = f->Document();

    OnNextDialog(ChooseTcp(first.Port(), "save"));
    f->OnCommand(cmd::kDataSource);
    QVERIFY(f->SourceOpen());
    QCOMPARE(f->Document(), doc);

    const int before = second.events;
    OnNextDialog(ChooseTcp(second.Port(), "save"));
    f->OnCommand(cmd::kDataSource);
    QVERIFY(f->SourceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(second.events > before, 10000);
    QCOMPARE(CIniFile(fx.Ini()).GetString("DataSrc", "SerPort", ""),
             "TCP:127.0.0.1:" + std::to_string(second.Port()));

    // Save while closed stores and connects nothing.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f->SourceOpen());
    OnNextDialog(ChooseTcp(first.Port(), "save"));
    f->OnCommand(cmd::kDataSource);
    QVERIFY(!f->SourceOpen());
    fx.app->ExitInstance();
  }

  // Preferences' NMEA TCP server and Data Source Setup's virtual port take
  // effect while connected, without a reconnect.
  void nmeaOutputsFollowTheirSettingsWhileConnected() {
    TempDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path()));
    Receiver rx;
    AppFixture fx;
    CMainFrame* f = StartProgram(fx, ChooseTcp(rx.Port(), "connect"));
    QVERIFY(f != nullptr);
    QVERIFY(f->SourceOpen());
    CFeedDoc* doc = f->Document();
    CNmeaPublisher& out = ProgramNmeaOutput();
    QVERIFY(!out.Server().IsListening());

    const int port = FreeTcpPort();
    auto preferences = [&](bool on) {
      OnNextDialog([&, on](QDialog* d) {
        Child<QCheckBox>(d, "nmeaEnabled")->setChecked(on);
        Child<QLineEdit>(d, "nmeaAddress")->setText(QStringLiteral("127.0.0.1"));
        Child<QLineEdit>(d, "nmeaPort")->setText(QString::number(port));
        d->accept();
        if (d->isVisible()) d->reject();
      });
      f->OnCommand(cmd::kPreferences);
    };
    preferences(true);
    QVERIFY(out.Server().IsListening());
    QCOMPARE(out.Server().Port(), port);
    preferences(false);
    QVERIFY(!out.Server().IsListening());

    OnNextDialog([&](QDialog* d) {
      Child<QCheckBox>(d, "createVsp")->click();
      Child<QComboBox>(d, "vspPort")->setCurrentText(QStringLiteral("COM7"));
      Child<QPushButton>(d, "save")->click();
      if (d->isVisible()) d->reject();
    });
    f->OnCommand(cmd::kDataSource);
    QVERIFY(out.Port().IsOpen());
    QCOMPARE(QString::fromStdString(out.Port().LinkPath()),
             QString::fromStdString(runtime.Path() + "/zelvodemo/COM7"));
    QCOMPARE(f->Document(), doc);  // no reconnect
    QVERIFY(f->SourceOpen());
    QVERIFY(fx.prompt.calls.empty());
    fx.app->ExitInstance();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
  }

  // The dialog with the serial and with the TCP choice, for people to look
  // at: $ZELVO_ARTIFACTS/truth/connect_dialog_*.png (@2x at scale 2).
  void screenshots() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    const QString folder = QString::fromLocal8Bit(qgetenv("ZELVO_ARTIFACTS")) + "/truth";
    QVERIFY(QDir().mkpath(folder));
    auto shoot = [&](CDlgDSS& d, const QString& name) {
      d.show();
      QCoreApplication::processEvents();
      QVERIFY(d.width() >= d.minimumSizeHint().width());
      QVERIFY(d.height() >= d.minimumSizeHint().height());
      const QPixmap p = d.grab();
      const QString suffix = p.devicePixelRatio() > 1.5 ? "@2x.png" : ".png";
      QVERIFY(p.save(folder + "/" + name + suffix));
      d.close();
    };
    const PortEnumerator ports =
        Ports({"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyS0"});
    {
      CDlgDSS d(ini, prompt, ports);
      QCOMPARE(Child<QComboBox>(&d, "port")->currentText(),
               QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
      shoot(d, "connect_dialog_serial");
    }
    ini.WriteString("DataSrc", "SerPort", "TCP:192.168.1.20:7555");
    {
      CDlgDSS d(ini, prompt, ports);
      QVERIFY(Child<QRadioButton>(&d, "tcpRadio")->isChecked());
      shoot(d, "connect_dialog_tcp");
    }
  }
};

QTEST_MAIN(ConnectTest)
#include "connect_test.moc"
