// Data Source Setup's gpsd choice: the device choice filled from gpsd's
// device list (a stand-in gpsd on loopback answers it), the source string
// stored from the fields and shown again from the settings, a gpsd that does
// not answer named in the dialog, and the dialog's picture.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <atomic>
#include <string>
#include <thread>

#include "dialogs/dlg_dss.h"
#include "gui_test_util.h"
#include "settings/inifile.h"
#include "settings/settings.h"

using namespace zelvo::gui;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

namespace {

// Looks up a control by its object name. qFatal ends the whole test run at once when the control
// is missing, so a renamed control shows up as a fatal message that names it, not as a null
// dereference further on.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (c == nullptr) qFatal("no control %s", name);
  return c;
}

// This port enumerator yields an engaged optional holding an empty list, so the dialog gets no
// serial device names from the system.
PortEnumerator NoPorts() {
  return [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{}); };
}

// Answers every client as gpsd does: its version at once, its device list
// when asked.
class StandInGpsd {
 public:
  // Binds to loopback with port zero, so the kernel picks a free port, and getsockname reads that
  // port back into port for the tests to type into the dialog. The serving thread starts last,
  // once the socket listens and m_Run is already true.
  explicit StandInGpsd(std::string devices) : m_Devices(std::move(devices)) {
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_Listen, 4) != 0 ||
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      qFatal("stand-in gpsd: no socket");
    port = ntohs(a.sin_port);
    m_Thread = std::thread([this] { Serve(); });
  }
  // Clearing m_Run lets Serve leave its loop at the next 50 ms poll time-out. join waits for that,
  // and for any client still being served, before the listening socket is closed.
  ~StandInGpsd() {
    m_Run = false;
    m_Thread.join();
    ::close(m_Listen);
  }
  // The loopback port the kernel chose. It is set before the constructor returns.
  int port = 0;

 private:
  // Serves one client at a time. It waits up to 50 ms for a connection so that m_Run is checked
  // often, sends the version line at once, reads the request, answers only the device query, then
  // closes the client.
  void Serve() {
    while (m_Run) {
      pollfd p{m_Listen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(m_Listen, nullptr, nullptr);
      if (c < 0) continue;
      const std::string version = "{\"class\":\"VERSION\",\"release\":\"3.22\"}\r\n";
      ::send(c, version.data(), version.size(), MSG_NOSIGNAL);
      char buffer[256];
      std::string asked;
      // Reads until a newline arrives, for at most 40 polls of 50 ms, which is about 2 seconds. A
      // client that closes or fails ends the reading early.
      for (int i = 0; i < 40 && asked.find('\n') == std::string::npos; ++i) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        asked.append(buffer, static_cast<std::size_t>(n));
      }
      // Only the exact text "?DEVICES;\n" gets the list. Any other request gets nothing beyond the
      // version line before the socket closes.
      if (asked == "?DEVICES;\n") {
        // m_Devices is spliced in as the array's elements, so an empty string gives an empty
        // devices array.
        const std::string reply = "{\"class\":\"DEVICES\",\"devices\":[" + m_Devices + "]}\r\n";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }
  std::string m_Devices;
  int m_Listen = -1;
  // Atomic because the destructor writes it on the test's thread while Serve reads it on its own.
  std::atomic<bool> m_Run{true};
  std::thread m_Thread;
};

// Two DEVICE objects. Only the first has driver and bps. The second's path is the one the first
// test selects and stores.
constexpr char kTwoDevices[] =
    "{\"class\":\"DEVICE\",\"path\":\"/dev/ttyUSB0\",\"driver\":\"SiRF\","
    "\"activated\":\"2026-12-14T00:00:00.000Z\",\"bps\":57600},"
    "{\"class\":\"DEVICE\",\"path\":\"/dev/serial/by-id/usb-Prolific_PL2303-if00-port0\","
    "\"activated\":\"2026-12-14T00:00:01.000Z\"}";

}  // namespace

class GpsdChoiceTest : public QObject {
  Q_OBJECT
 private slots:
  // gpsd's devices fill the choice; the fields make the source string, and
  // the string shows in the fields again.
  void devicesFromGpsdAndTheStoredString() {
    StandInGpsd gpsd(kTwoDevices);
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    {
      // Scoped so that the first dialog is gone before the stored settings are read back and a
      // second dialog is built from them.
      CDlgDSS d(ini, prompt, NoPorts());
      // The port is set before the gpsd choice is clicked. The list is already filled right after
      // the click, so the click queries gpsd on the port shown at that moment.
      Child<QSpinBox>(&d, "gpsdPort")->setValue(gpsd.port);
      Child<QRadioButton>(&d, "gpsdRadio")->click();
      auto* device = Child<QComboBox>(&d, "gpsdDevice");
      QCOMPARE(device->count(), 2);
      QCOMPARE(device->itemText(0), QStringLiteral("/dev/ttyUSB0"));
      QCOMPARE(Child<QLabel>(&d, "gpsdNote")->text(), QStringLiteral("gpsd has 2 devices"));
      // Left empty, the device is gpsd's first.
      QCOMPARE(d.Values().serPort, "gpsd://127.0.0.1:" + std::to_string(gpsd.port));
      // Choosing the second device and a control socket adds both to the source string checked
      // below.
      device->setCurrentIndex(1);
      Child<QLineEdit>(&d, "gpsdControl")->setText(QStringLiteral("/run/gpsd.sock"));
      Child<QPushButton>(&d, "save")->click();
      // An empty record means the save raised no message box.
      QVERIFY(prompt.calls.empty());
    }
    const std::string stored = ini.GetString("DataSrc", "SerPort", "");
    QCOMPARE(stored, "gpsd://127.0.0.1:" + std::to_string(gpsd.port) +
                         "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0?control=/run/gpsd.sock");
    // Src stays 0, the same value health_views_test writes for a plain pty path, so the gpsd
    // choice here shows only in the form of SerPort.
    QCOMPARE(ini.GetInt("DataSrc", "Src", -1), 0);
    CDlgDSS again(ini, prompt, NoPorts());
    QVERIFY(Child<QRadioButton>(&again, "gpsdRadio")->isChecked());
    QCOMPARE(Child<QLineEdit>(&again, "gpsdHost")->text(), QString());
    QCOMPARE(Child<QSpinBox>(&again, "gpsdPort")->value(), gpsd.port);
    QCOMPARE(Child<QComboBox>(&again, "gpsdDevice")->currentText(),
             QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303-if00-port0"));
    QCOMPARE(Child<QLineEdit>(&again, "gpsdControl")->text(), QStringLiteral("/run/gpsd.sock"));
    QCOMPARE(again.Values().serPort, stored);
  }

  // A gpsd that does not answer is named in the dialog, and a malformed
  // control socket path is refused with its reason, the host focused.
  void gpsdAbsentAndABadControlPath() {
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    int unused = 0;
    {
      StandInGpsd gone("");
      unused = gone.port;
    }
    CDlgDSS d(ini, prompt, NoPorts());
    Child<QSpinBox>(&d, "gpsdPort")->setValue(unused);
    Child<QRadioButton>(&d, "gpsdRadio")->click();
    // QVERIFY2 prints the note's actual text when the word is missing from it.
    QVERIFY2(Child<QLabel>(&d, "gpsdNote")->text().contains(QStringLiteral("refused")),
             qPrintable(Child<QLabel>(&d, "gpsdNote")->text()));
    // The path has no leading slash, so the save must refuse it.
    Child<QLineEdit>(&d, "gpsdControl")->setText(QStringLiteral("run/gpsd.sock"));
    Child<QPushButton>(&d, "save")->click();
    // Exactly one message box is raised, and its text names the rule that was broken.
    QCOMPARE(prompt.calls.size(), std::size_t{1});
    QVERIFY2(prompt.calls.back().text.find("absolute path") != std::string::npos,
             prompt.calls.back().text.c_str());
  }

  // The dialog with the gpsd choice, for people to look at:
  // $ZELVO_ARTIFACTS/truth/connect_dialog_gpsd.png (@2x at scale 2).
  void screenshot() {
    StandInGpsd gpsd(kTwoDevices);
    TempDir dir;
    RecordingPrompt prompt;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    // The string has no device path but does have a control socket. The dialog must choose gpsd
    // and fill its fields from this string alone.
    ini.WriteString("DataSrc", "SerPort",
                    "gpsd://127.0.0.1:" + std::to_string(gpsd.port) + "?control=/run/gpsd.sock");
    CDlgDSS d(ini, prompt, NoPorts());
    QVERIFY(Child<QRadioButton>(&d, "gpsdRadio")->isChecked());
    Child<QPushButton>(&d, "gpsdRefresh")->click();
    const QString folder = QString::fromLocal8Bit(qgetenv("ZELVO_ARTIFACTS")) + "/truth";
    QVERIFY(QDir().mkpath(folder));
    d.show();
    QCoreApplication::processEvents();
    // The dialog is at least as wide as its layout asks, so the picture cuts off no control.
    QVERIFY(d.width() >= d.minimumSizeHint().width());
    const QPixmap p = d.grab();
    // A device pixel ratio above 1.5, such as 2, saves the file as @2x.png; a ratio of 1 saves
    // .png.
    const QString suffix = p.devicePixelRatio() > 1.5 ? "@2x.png" : ".png";
    QVERIFY(p.save(folder + "/connect_dialog_gpsd" + suffix));
  }
};

QTEST_MAIN(GpsdChoiceTest)
#include "gpsd_choice_test.moc"
