// A session against the simulated receiver: the demo's start-up, data in the
// text views, a poll answered, the log file written; and a screenshot of the
// main window for people to look at.
#include <QDir>
#include <QMdiArea>
#include <QtTest>

#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/target_software.h"
#include "dialogs/dlg_dss.h"
#include "dialogs/dlg_enter_text.h"
#include "dialogs/dlg_log_settings.h"
#include "dialogs/dlg_preferences.h"
#include "dialogs/dlg_target_sw.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "settings/settings.h"
#include "views/text_list_view.h"

using namespace zelvo::gui;

namespace {

// dynamic_cast gives null when the slot holds no view or a view of another kind.
CTextListView* TextView(const CMainFrame& f, int slot) {
  return dynamic_cast<CTextListView*>(f.SlotView(slot));
}

// Scans every line for the text. It returns false when the slot has no text list view.
bool ViewHas(const CMainFrame& f, int slot, const QString& part) {
  const CTextListView* v = TextView(f, slot);
  if (v == nullptr) return false;
  for (int i = 0; i < v->LineCount(); ++i)
    if (v->Line(i).contains(part)) return true;
  return false;
}

// Screenshots go to the folder in ZELVO_ARTIFACTS, or to "artifacts" under the current directory
// when it is unset.
QString ArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  return env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env);
}

}  // namespace

class SessionTest : public QObject {
  Q_OBJECT
 private slots:
  void sessionAgainstTheSimulatedReceiver() {
    zelvo::test::TempDir dir;
    zelvo::test::RecordingPrompt prompt;
    CDemoMode demo;
    QVERIFY2(demo.Prepare(dir.Path()), demo.Error().c_str());
    {
      CZelvoDemoApp app;
      app.SetPrompt(&prompt);
      // No serial ports are offered. The demo connects the app through its own source.
      app.SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
      QVERIFY(app.InitInstance(demo.IniPath(), false));
      CMainFrame& f = *app.MainFrame();
      demo.Start(app);
      // After demo.Start the source and the log are both open, and the window title names the log
      // path.
      QVERIFY(f.SourceOpen());
      QVERIFY(app.Log().IsOpen());
      QVERIFY(
          f.windowTitle().contains(QStringLiteral(" -> %1 since ").arg(demo.LogPath().c_str())));

      // Data flows within a few seconds; the version poll of the start is
      // answered and names the target software.
      QTRY_VERIFY_WITH_TIMEOUT(TextView(f, kSlotOutput)->LineCount() >= 10, 60000);
      QVERIFY(ViewHas(f, kSlotOutput, "041 (0x29) Geodetic Navigation Data"));
      QTRY_VERIFY_WITH_TIMEOUT(ViewHas(f, kSlotResponse, "SW Version ZLV-TGA3.2.0_ZELVOSIM-1.0"),
                               60000);
      QVERIFY(f.windowTitle().contains("(Target SW: ZLV-TGA3.2.0_ZELVOSIM-1.0)"));
      QCOMPARE(app.Target().Number(), 9);
      QTRY_VERIFY_WITH_TIMEOUT(TextView(f, kSlotDebug)->LineCount() > 0, 60000);

      // A clock status poll sent after start-up must get its answer in the response view, with no
      // message box raised.
      f.OnCommand(cmd::kPollClockStatus);
      QTRY_VERIFY_WITH_TIMEOUT(ViewHas(f, kSlotResponse, "Clock Drift:"), 60000);
      QVERIFY(prompt.calls.empty());

      QDir().mkpath(ArtifactsDir());
      const QString shot = ArtifactsDir() + "/main_window.png";
      QVERIFY(f.grab().save(shot));
      qInfo("screenshot: %s", qPrintable(shot));

      // Closing the source closes the log.
      f.OnCommand(cmd::kOpenDataSource);
      QVERIFY(!f.SourceOpen());
      QVERIFY(!app.Log().IsOpen());
      app.ExitInstance();
    }
    demo.Stop();
    // The log is read only after the app has exited and the demo has stopped, so it holds the
    // closing line.
    const std::string log = zelvo::test::ReadFile(demo.LogPath());
    QVERIFY(log.starts_with("ZelvoDemo Version 3.88 log file opened "));
    QVERIFY(log.find("ZLV-TGA3.2.0_ZELVOSIM-1.0") != std::string::npos);
    QVERIFY(log.find("\nVuzAdi PC Time=") != std::string::npos);
    QVERIFY(log.find("\n41,") != std::string::npos);
    QVERIFY(log.find("\nLog file closed ") != std::string::npos);
  }

  // The dialogs as a person sees them, saved beside the main window.
  void dialogScreenshots() {
    zelvo::test::TempDir dir;
    zelvo::test::RecordingPrompt prompt;
    // The dialogs are built outside any app, from an ini filled with the defaults written by
    // PrepareIniFile.
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::PrepareIniFile(ini, nullptr);
    CTargetSoftware target;
    QDir().mkpath(ArtifactsDir());
    // Shows the dialog and processes events so it is laid out and painted before the grab, then
    // closes it.
    const auto save = [](QDialog& d, const char* name) {
      d.show();
      QCoreApplication::processEvents();
      QVERIFY(d.grab().save(ArtifactsDir() + "/" + name));
      d.close();
    };
    // The data source dialog gets an enumerator with no ports, as in the sessions above.
    CDlgDSS dss(ini, prompt, [] { return std::optional<std::vector<std::string>>(); });
    save(dss, "dialog_data_source_setup.png");
    CDlgLogSettings log(ini, prompt);
    save(log, "dialog_log_file_settings.png");
    CDlgPreferences prefs(ini, prompt);
    save(prefs, "dialog_preferences.png");
    CDlgTargetSw sw(target, ini);
    save(sw, "dialog_select_target_software.png");
    CDlgEnterText text;
    save(text, "dialog_enter_text.png");
  }
};

QTEST_MAIN(SessionTest)
#include "session_test.moc"
