// SIGTERM and SIGINT while a modal dialog runs its own event loop: the
// dialog closes, the program leaves its main loop as Exit does, and the log
// ends with its close line.
#include <signal.h>

#include <QtTest>

#include "app/stop_on_signal.h"
#include "dialogs/dlg_dss.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "platform/stop_signals.h"
#include "settings/settings.h"

using namespace zelvo::gui;

namespace {

class StopSignalTest : public QObject {
  Q_OBJECT

  // Raises sig once the Data Source Setup dialog is the modal window.
  struct RaiseInDialog {
    int sig;
    bool raised = false;
    QTimer watch;
    explicit RaiseInDialog(int s) : sig(s) {
      watch.setInterval(10);
      QObject::connect(&watch, &QTimer::timeout, [this] {
        if (!raised && qobject_cast<CDlgDSS*>(QApplication::activeModalWidget()) != nullptr) {
          raised = true;
          ::raise(sig);
        }
      });
      watch.start();
    }
  };

 private slots:
  // The program runs with its log open; Data Source Setup is opened from the
  // main loop and the signal comes while it waits for the user.
  void aSignalInADialogOfTheMainLoopClosesTheLog() {
    for (const int sig : {SIGTERM, SIGINT}) {
      zelvo::test::AppFixture fx;
      CMainFrame* f = fx.Start(false);
      QVERIFY(f != nullptr);
      zelvo::CLogSettings settings;
      settings.file = fx.dir.File("run.gps");
      settings.msgs.assign(256, '1');
      zelvo::test::WriteFile(settings.file, "");
      QVERIFY(fx.app->Log().Open(settings));

      zelvo::CStopSignals stopSignals;
      QVERIFY(stopSignals.Ok());
      CStopOnSignal stop(*fx.app, stopSignals);
      RaiseInDialog raiser(sig);
      QTimer::singleShot(0, f, [f] { f->DataSourceCommand(); });
      QTimer ceiling;  // a program that ignores the signal fails, not hangs
      ceiling.setSingleShot(true);
      QObject::connect(&ceiling, &QTimer::timeout, [] { QApplication::exit(2); });
      ceiling.start(120000);
      stop.MainLoopStarting();
      QCOMPARE(QApplication::exec(), 0);
      QVERIFY(raiser.raised);
      QVERIFY(stop.Stopping());
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
      QVERIFY(!fx.app->Log().IsOpen());
      const std::string log = zelvo::test::ReadFile(settings.file);
      const std::size_t close = log.rfind("\nLog file closed ");
      QVERIFY2(close != std::string::npos, log.c_str());
      QCOMPARE(log.find('\n', close + 1), log.size() - 1);  // the last line
    }
  }

  // A signal while the start-up's dialog is open: the start-up returns and
  // the program ends without entering its main loop.
  void aSignalDuringTheStartUpDialogEndsTheStartUp() {
    zelvo::test::AppFixture fx;
    fx.app = std::make_unique<CZelvoDemoApp>();
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    zelvo::CStopSignals stopSignals;
    QVERIFY(stopSignals.Ok());
    CStopOnSignal stop(*fx.app, stopSignals);
    RaiseInDialog raiser(SIGTERM);
    QVERIFY(fx.app->InitInstance(fx.Ini(), true));
    QVERIFY(raiser.raised);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(stop.FinishBeforeMainLoop());
  }
};

}  // namespace

QTEST_MAIN(StopSignalTest)
#include "stop_signal_test.moc"
