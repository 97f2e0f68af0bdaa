// The program against the simulated receiver on a pseudo-terminal when the
// speeds disagree: a receiver at another baud rate is told in the Error view
// and the status bar's link field within seconds (with pictures for people to look at),
// and Set Main Serial Port moves the receiver and the program's port with
// it, so that data keeps flowing.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QtTest>
#include <memory>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/zelvo_app.h"
#include "gui_test_util.h"
#include "monitor/no_message_watch.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_data_serial.h"
#include "views/text_list_view.h"

using namespace zelvo::gui;
using zelvo::test::OnNextDialog;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine may be busy

QString TruthDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  const QString dir =
      (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) + "/truth";
  QDir().mkpath(dir);
  return dir;
}

// The program with its real sources on a receiver at receiverBaud, its own
// port set to programBaud.
struct Session {
  TempDir dir;
  RecordingPrompt prompt;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CZelvoDemoApp> app;
  CMainFrame* frame = nullptr;

  bool Start(long receiverBaud, const char* programBaud) {
    zelvosim::SimOptions options;
    options.seed = 27;
    options.speed = 2.0;
    options.baud = receiverBaud;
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
      ds.serBaud = programBaud;
      zelvo::CSWSelectionSettings sw;
      sw.enableSwAutoDetect = 0;
      sw.swSelectionNumber = 8;
      if (!ds.Save(file) || !sw.Save(file)) return false;
    }
    app = std::make_unique<CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    app->InitInstance(ini, false);
    frame = app->MainFrame();
    frame->resize(1560, 940);
    frame->show();
    if (frame->SlotFrame(kSlotError) == nullptr) frame->ToggleView(kSlotError);
    frame->OnCommand(cmd::kOpenDataSource);
    return frame->SourceOpen();
  }

  CTextListView* Errors() const {
    return dynamic_cast<CTextListView*>(frame->SlotView(kSlotError));
  }
  int ErrorLines(const QString& text) const {
    int n = 0;
    CTextListView* v = Errors();
    for (int i = 0; v != nullptr && i < v->LineCount(); ++i) n += v->Line(i).contains(text);
    return n;
  }
  CSrcDataSerial* Port() const {
    return dynamic_cast<CSrcDataSerial*>(frame->Document()->Source().MainSource());
  }
  std::uint64_t Frames() const {
    CSrcDataSerial* s = Port();
    return s != nullptr ? s->Framer().Counters().Totals().frames : 0;
  }
  std::string StoredBaud() const {
    zelvo::CDataSrcSettings ds;
    ds.Load(app->Ini());
    return ds.serBaud;
  }

  void Finish() {
    if (frame->SourceOpen()) frame->OnCommand(cmd::kOpenDataSource);
    app->ExitInstance();
    sim->Stop();
  }
};

}  // namespace

class GuiBaudEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { zelvo::test::AppFixture::Settle(); }

  // Opened at 57600 to a receiver at 115200: one Error-view line and the
  // status bar's link field say what is wrong and how to find the receiver.
  void aWrongBaudRateShowsTheWarning() {
    Session s;
    QVERIFY(s.Start(115200, "57600"));
    const QString warning = QString::fromStdString(zelvo::CNoMessageWatch::WarningText("57600"));
    QElapsedTimer took;
    took.start();
    QVERIFY2(QTest::qWaitFor([&] { return s.ErrorLines(warning) > 0; }, kWaitMs),
             "no warning in the Error view");
    // Three seconds of noise, told at the next one-second tick; the rest is
    // the busy machine's.
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(s.frame->LinkText(), warning, kWaitMs);
    QCOMPARE(QString::fromStdString(s.frame->Document()->Source().NoMessageWarning()), warning);
    QTest::qWait(1500);  // a second and a half more of noise
    QCOMPARE(s.ErrorLines(warning), 1);
    // No line per stray byte: however long the noise, a few lines a second.
    const int lines = s.Errors()->LineCount();
    QTest::qWait(2000);
    QVERIFY2(s.Errors()->LineCount() - lines <= 2 * (CRxFramer::kReportsPerSecond + 1) + 2,
             qPrintable(QString::number(s.Errors()->LineCount() - lines)));

    // The Error view across the top, wide enough for its line.
    if (QMdiSubWindow* errors = s.frame->SlotFrame(kSlotError)) {
      errors->setGeometry(0, 0, errors->mdiArea()->width(), 200);
      errors->raise();
    }
    QCoreApplication::processEvents();
    const QPixmap shot = s.frame->grab();
    const QString name = shot.devicePixelRatio() > 1.5 ? "wrong_baud@2x.png" : "wrong_baud.png";
    QVERIFY(shot.save(TruthDir() + "/" + name));
    s.Finish();
  }

  // Set Main Serial Port to 38400: the receiver acknowledges and moves, the
  // program's port follows, and messages keep coming.
  void setMainSerialPortKeepsDataFlowing() {
    Session s;
    QVERIFY(s.Start(57600, "57600"));
    QVERIFY2(QTest::qWaitFor([&] { return s.Frames() >= 3; }, kWaitMs), "no data at the start");
    OnNextDialog([](QDialog* d) {
      auto* baud = d->findChild<QComboBox*>(QStringLiteral("baud"));
      if (baud->isEditable())
        baud->setEditText(QStringLiteral("38400"));
      else
        baud->setCurrentIndex(baud->findText(QStringLiteral("38400")));
      d->accept();
    });
    s.frame->OnCommand(cmd::kSetMainSerialPort);
    QVERIFY2(QTest::qWaitFor([&] { return s.StoredBaud() == "38400"; }, kWaitMs),
             s.StoredBaud().c_str());
    QVERIFY(s.Port() != nullptr);
    QCOMPARE(s.Port()->Settings().baud, std::string("38400"));
    QCOMPARE(s.sim->HostBaud(), 38400L);
    const std::uint64_t before = s.Frames();
    QVERIFY2(QTest::qWaitFor([&] { return s.Frames() >= before + 5; }, kWaitMs),
             "no data after the change");
    // Nothing was taken for a lost receiver.
    QVERIFY(!s.frame->Document()->Source().Synchronising());
    QCOMPARE(s.ErrorLines(QStringLiteral("Bytes arrive but no valid message")), 0);
    s.Finish();
  }
};

QTEST_MAIN(GuiBaudEndToEnd)
#include "gui_baud_e2e_test.moc"
