// The program against the simulated receiver: commands that are safe and
// current. Enter in Receiver Initialization sends a hot start with the
// receiver's own position and time; a factory reset goes out only when
// confirmed; a receiver speaking NMEA is initialised with "$ROVA101"; a
// navigation dialog opens on the value the receiver reported, and offers to
// read it where the receiver has not. Pictures of the initialisation dialog
// and the confirmation go to $ZELVO_ARTIFACTS/commands.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <fstream>
#include <memory>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/qt_prompt.h"
#include "app/zelvo_app.h"
#include "commands/receiver_reports.h"
#include "dialogs/dlg_ri.h"
#include "gui_test_util.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"

using namespace zelvo::gui;
using zelvo::kAppCaption;
using zelvo::test::OnNextDialog;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine may be busy

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The payloads of the binary frames in a byte stream.
std::vector<Bytes> Payloads(const std::string& s) {
  std::vector<Bytes> out;
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
    if (at(i) != 0xA0 || at(i + 1) != 0xA2) continue;
    const std::size_t n = (std::size_t{at(i + 2)} << 8) | at(i + 3);
    if (i + 8 + n > s.size() || at(i + 6 + n) != 0xB0 || at(i + 7 + n) != 0xB3) continue;
    Bytes p;
    for (std::size_t k = 0; k < n; ++k) p.push_back(at(i + 4 + k));
    out.push_back(p);
    i += 7 + n;
  }
  return out;
}

// Where the pictures of these commands go: $ZELVO_ARTIFACTS/commands.
QString CommandsArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  return (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) +
         "/commands";
}

// NAME.png, or NAME@2x.png at twice the pixel density, of a shown dialog that
// fits on a small screen and is no smaller than its layout wants.
void Shoot(QDialog* d, const QString& name) {
  QCoreApplication::processEvents();
  QVERIFY2(d->width() <= 1000 && d->height() <= 740, qPrintable(name));
  QVERIFY2(d->width() >= d->minimumSizeHint().width(), qPrintable(name));
  QVERIFY2(d->height() >= d->minimumSizeHint().height(), qPrintable(name));
  const QPixmap p = d->grab();
  const QString suffix = p.devicePixelRatio() > 1.5 ? "@2x.png" : ".png";
  QDir().mkpath(CommandsArtifactsDir());
  QVERIFY(p.save(CommandsArtifactsDir() + "/" + name + suffix));
}

// The program on a private settings file with its real sources, talking to
// a simulated receiver that records what it receives.
struct Session {
  TempDir dir;
  RecordingPrompt prompt;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CZelvoDemoApp> app;
  CMainFrame* frame = nullptr;
  std::string record;

  bool Start(int target, bool nmea = false) {
    zelvosim::SimOptions options;
    options.seed = 5;
    options.speed = 2.0;
    options.nmea = nmea;
    record = dir.File("received.bin");
    options.recordPath = record;
    sim = std::make_unique<zelvosim::RxSimulator>(options);
    if (!sim->StartPty(dir.File("receiver"))) {
      qWarning("the simulator did not start: %s", sim->Error().c_str());
      return false;
    }
    const std::string ini = dir.File("ZelvoDemo.ini");
    {
      CIniFile file(ini);
      zelvo::PrepareIniFile(file, nullptr);
      zelvo::CDataSrcSettings ds;
      ds.Load(file);
      ds.src = 0;
      ds.serPort = sim->LinkPath();
      ds.serBaud = "115200";
      zelvo::CSWSelectionSettings sw;
      sw.enableSwAutoDetect = 0;
      sw.swSelectionNumber = target;
      // An earlier run chose a factory reset: this run does not offer it.
      zelvo::CRcvrInitSettings init;
      init.cfgBits = 0x88;
      if (!ds.Save(file) || !sw.Save(file) || !init.Save(file)) return false;
    }
    app = std::make_unique<CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    app->InitInstance(ini, false);
    frame = app->MainFrame();
    frame->OnCommand(cmd::kOpenDataSource);
    return frame->SourceOpen();
  }

  CSrcMeas& Source() const { return frame->Document()->Source(); }
  std::string Received() const { return ReadAll(record); }
  // Waits until the receiver got a binary message with this MID; returns the last one.
  Bytes WaitForPayload(int mid, std::size_t count = 1) {
    Bytes last;
    (void)QTest::qWaitFor(
        [&] {
          std::size_t n = 0;
          for (const Bytes& p : Payloads(Received()))
            if (!p.empty() && p[0] == mid) {
              last = p;
              ++n;
            }
          return n >= count;
        },
        kWaitMs);
    return last;
  }
  void Finish() {
    if (frame->SourceOpen()) frame->OnCommand(cmd::kOpenDataSource);
    app->ExitInstance();
    sim->Stop();
  }
};

}  // namespace

class GuiSafeCommandsEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  // Enter in Receiver Initialization sends a hot start, whatever an earlier
  // run stored; the position and time are the receiver's own.
  void enterInTheInitialisationDialogSendsAHotStart() {
    Session s;
    QVERIFY(s.Start(8));
    QVERIFY(QTest::qWaitFor([&] { return s.Source().CurrentFix().has_value(); }, kWaitMs));
    QVERIFY(
        QTest::qWaitFor([&] { return s.Source().Reports().GpsUtcOffset().has_value(); }, kWaitMs));
    const zelvo::ReceiverFix fix = *s.Source().CurrentFix();
    QString x, utc, week;
    bool hot = false;
    OnNextDialog([&](QDialog* d) {
      hot = d->findChild<QRadioButton*>("mode_1")->isChecked();
      x = d->findChild<QLineEdit*>("x")->text();
      week = d->findChild<QLineEdit*>("week")->text();
      utc = d->findChild<QLineEdit*>("utcOffset")->text();
      Shoot(d, "receiver_initialization");
      QTest::keyClick(d, Qt::Key_Return);
    });
    s.frame->OnCommand(cmd::kInitDataSource);
    QVERIFY(hot);
    // The position of a fix a moment ago: the receiver moves little meanwhile.
    QVERIFY2(std::abs(x.toLongLong() - fix.x) < 1000, qPrintable(x));
    QVERIFY2(week.toInt() == fix.week, qPrintable(week));
    QCOMPARE(utc, QString::number(*s.Source().Reports().GpsUtcOffset()));
    const Bytes init = s.WaitForPayload(128);
    QCOMPARE(init.size(), std::size_t{25});
    QCOMPARE(init[24], std::uint8_t{0x40});
    QVERIFY(s.prompt.calls.empty());
    s.Finish();
  }

  // A factory reset asks first, naming what the receiver loses; answered
  // No, nothing goes out and the dialog stays.
  void aFactoryResetNeedsConfirmation() {
    Session s;
    QVERIFY(s.Start(8));
    s.prompt.answers = {IPrompt::kIdNo, IPrompt::kIdYes};
    bool stayedOpen = false;
    OnNextDialog([&](QDialog* d) {
      d->findChild<QRadioButton*>("mode_5")->click();
      d->findChild<QPushButton*>("send")->click();
      stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
      d->findChild<QPushButton*>("send")->click();
    });
    s.frame->OnCommand(cmd::kInitDataSource);
    QVERIFY(stayedOpen);
    QCOMPARE(s.prompt.calls.size(), std::size_t{2});
    QVERIFY(s.prompt.calls[0].text.find("A factory reset clears everything") == 0);
    QVERIFY(s.prompt.calls[0].flags & IPrompt::kDefaultButton2);
    const Bytes init = s.WaitForPayload(128);
    QCOMPARE(init.size(), std::size_t{25});
    QCOMPARE(init[24], std::uint8_t{0x08});
    s.Finish();
  }

  // The confirmation as the program shows it: No is the default button.
  void confirmationPicture() {
    CQtPrompt prompt;
    bool noIsDefault = false;
    OnNextDialog([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      noIsDefault = box != nullptr && box->defaultButton() == box->button(QMessageBox::No);
      Shoot(d, "factory_reset_confirmation");
      d->reject();
    });
    prompt.MessageBox(zelvo::ResetConfirmation(0x08), kAppCaption,
                      IPrompt::kYesNo | IPrompt::kIconWarning | IPrompt::kDefaultButton2);
    QVERIFY(noIsDefault);
  }

  // A receiver speaking NMEA is initialised with the NMEA sentences; the
  // binary-only commands are not offered meanwhile.
  void inNmeaModeInitializeSendsRova101() {
    Session s;
    QVERIFY(s.Start(4, true));  // a ZelvoDR receiver
    QVERIFY(QTest::qWaitFor([&] { return s.frame->NmeaMode(); }, kWaitMs));
    s.frame->UpdateCommandUi();
    QVERIFY(s.frame->Action(cmd::kInitDataSource)->isEnabled());
    for (int id :
         {cmd::kSwitchToUser1, cmd::kPeekPoke, cmd::kNavElevationMask, cmd::kPollSwVersion})
      QVERIFY2(!s.frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QString title;
    OnNextDialog([&](QDialog* d) {
      title = d->windowTitle();
      d->accept();
    });
    s.frame->OnCommand(cmd::kInitDataSource);
    QCOMPARE(title, QStringLiteral("Receiver Initialization"));
    QVERIFY2(QTest::qWaitFor([&] { return s.Received().find("$ROVA105,0*") != std::string::npos; },
                             kWaitMs),
             s.Received().c_str());
    const std::string received = s.Received();
    QVERIFY(received.find("$ROVA101,0,0,0,0,0,0,12,1*") != std::string::npos);
    QVERIFY(Payloads(received).empty());
    s.Finish();
  }

  // Elevation Mask opens on what the receiver reported; before the receiver
  // said anything it offers to read the value, and reading fills it.
  void elevationMaskOpensOnTheReportedValue() {
    Session s;
    QVERIFY(s.Start(8));
    QString title, mask;
    bool offersRead = false;
    const auto look = [&](QDialog* d) {
      title = d->windowTitle();
      mask = d->findChild<QLineEdit*>("navigationMask")->text();
      offersRead = d->findChild<QPushButton*>("readFromReceiver") != nullptr;
    };
    // Nothing reported yet: the defaults, and the offer.
    OnNextDialog([&](QDialog* d) {
      look(d);
      d->findChild<QPushButton*>("readFromReceiver")->click();
    });
    s.frame->OnCommand(cmd::kNavElevationMask);
    QCOMPARE(title, QStringLiteral("Elevation Mask: Default"));
    QVERIFY(offersRead);
    // Read: the receiver's report fills the dialog.
    title.clear();
    OnNextDialog(
        [&](QDialog* d) {
          look(d);
          d->findChild<QLineEdit*>("navigationMask")->setText("15");
          d->accept();
        },
        kWaitMs);
    QVERIFY(QTest::qWaitFor([&] { return !title.isEmpty(); }, kWaitMs));
    QCOMPARE(title, QStringLiteral("Elevation Mask: Current"));
    QCOMPARE(mask, QStringLiteral("7.5"));
    QVERIFY(!offersRead);
    // Set to 15 and acknowledged: the next opening shows 15 at once.
    QVERIFY(QTest::qWaitFor(
        [&] {
          const Bytes* v = s.Source().Reports().Current(139);
          return v != nullptr && v->size() == 6 && (*v)[5] == 150;
        },
        kWaitMs));
    title.clear();
    OnNextDialog([&](QDialog* d) {
      look(d);
      d->reject();
    });
    s.frame->OnCommand(cmd::kNavElevationMask);
    QCOMPARE(title, QStringLiteral("Elevation Mask: Current"));
    QCOMPARE(mask, QStringLiteral("15.0"));
    // The navigation parameters the receiver reports say the same.
    s.frame->OnCommand(cmd::kPollNavParameters);
    const Bytes elev = s.WaitForPayload(152);
    QCOMPARE(elev.size(), std::size_t{2});
    QVERIFY(s.prompt.calls.empty());
    s.Finish();
  }
};

QTEST_MAIN(GuiSafeCommandsEndToEnd)
#include "gui_safe_commands_e2e_test.moc"
