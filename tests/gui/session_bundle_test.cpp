// File > Save Session Bundle... during a session with the simulated receiver
// keeps the session's capture, log, settings, software version, command
// timeline and link health; a bundle chosen as the playback file plays its
// capture as the capture itself plays.
#include "output/session_bundle.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/session_bundle_save.h"
#include "gui_test_util.h"
#include "output/log_file.h"
#include "output/session_capture.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/text_list_view.h"

using namespace zelvo::gui;

namespace {

// Returns a bundle member's bytes. A failed read returns the reader's problem in parentheses, so a
// comparison shows why instead of an empty value.
std::string Member(const std::string& bundle, const char* name) {
  std::string data, problem;
  if (!zelvo::ReadBundleMember(bundle, name, &data, &problem)) return "(" + problem + ")";
  return data;
}

// Returns the last line of the slot's text list view. It returns an empty string when the slot
// holds no such view or the view has no lines.
QString LastLine(const CMainFrame& f, int slot) {
  const auto* v = dynamic_cast<const CTextListView*>(f.SlotView(slot));
  return v != nullptr && v->LineCount() > 0 ? v->Line(v->LineCount() - 1) : QString();
}

}  // namespace

class SessionBundleTest : public QObject {
  Q_OBJECT
 private slots:
  void savedDuringALiveSessionHoldsIt() {
    zelvo::test::TempDir dir;
    zelvo::test::RecordingPrompt prompt;
    CDemoMode demo;
    // Prepare lays out the demo's ini and log under the temp folder. Its error text becomes the
    // failure message.
    QVERIFY2(demo.Prepare(dir.Path()), demo.Error().c_str());
    const std::string bundle = dir.File("session.zvs");
    std::string copyPath;
    {
      // The app lives in this scope so that, once it is destroyed, the test can check that the
      // capture copy file was removed.
      CZelvoDemoApp app;
      app.SetPrompt(&prompt);
      // The enumerator returns no list, so no serial ports are offered to the session.
      app.SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
      QVERIFY(app.InitInstance(demo.IniPath(), false));
      CMainFrame& f = *app.MainFrame();
      QVERIFY(f.findChild<QAction*>(QStringLiteral("saveSessionBundle")) != nullptr);
      demo.Start(app);
      QVERIFY(f.SourceOpen());
      // Waits up to 60 s for the start's version poll to be answered and for more than 3000
      // captured bytes, so the bundle has real content to compare.
      QTRY_VERIFY_WITH_TIMEOUT(app.Target().Text() == "ZLV-TGA3.2.0_ZELVOSIM-1.0", 60000);
      QTRY_VERIFY_WITH_TIMEOUT(f.SessionCapture()->Bytes() > 3000, 60000);

      std::string problem;
      QVERIFY2(SaveSessionBundle(f, bundle, &problem), problem.c_str());
      const std::string capture = Member(bundle, zelvo::kBundleCapture);
      QVERIFY(capture.size() > 3000);
      QVERIFY(capture.find("\xA0\xA2") != std::string::npos);
      // The log and the settings as they stood when the bundle was written:
      // the log goes on growing after it.
      const std::string log = Member(bundle, zelvo::kBundleLog);
      QVERIFY(log.starts_with("ZelvoDemo Version 3.88 log file opened "));
      // The log on disk must begin with the bundled log, since the live log keeps growing after
      // the save.
      QVERIFY(zelvo::test::ReadFile(demo.LogPath()).starts_with(log));
      QCOMPARE(Member(bundle, zelvo::kBundleSettings), zelvo::test::ReadFile(demo.IniPath()));
      QCOMPARE(Member(bundle, zelvo::kBundleSoftwareVersion),
               std::string("ZLV-TGA3.2.0_ZELVOSIM-1.0\n"));
      QVERIFY(Member(bundle, zelvo::kBundleLinkHealth).find("good binary frames") !=
              std::string::npos);
      // The version poll of the start, after the header row.
      const std::string timeline = Member(bundle, zelvo::kBundleTimeline);
      // Requires the header row and at least one character after the first CRLF, meaning a
      // timeline row follows the header.
      QVERIFY2(timeline.starts_with("time,port,kind,name,") &&
                   timeline.find("\r\n") + 2 < timeline.size(),
               timeline.c_str());
      const nlohmann::json manifest = nlohmann::json::parse(Member(bundle, zelvo::kBundleManifest));
      QCOMPARE(manifest["receiver_software_version"], "ZLV-TGA3.2.0_ZELVOSIM-1.0");
      QVERIFY(manifest["source"].get<std::string>().starts_with("TCP:"));
      QVERIFY(prompt.calls.empty());
      // While the copy is under its limit, the manifest has no capture_cut key at all.
      QVERIFY(!manifest.contains("capture_cut"));

      // The copy stops at its limit, says so in the status bar, and a
      // bundle saved then says its capture is cut; the copy is gone once
      // the program ends.
      zelvo::CSessionCapture& copy = *f.SessionCapture();
      // Sets the limit one byte above the current size, so the next received data cuts the copy.
      // The status text checked below still reads 2 GiB.
      copy.SetLimit(copy.Bytes() + 1);
      QTRY_VERIFY_WITH_TIMEOUT(copy.Cut(), 60000);
      QTRY_VERIFY_WITH_TIMEOUT(f.statusBar()->currentMessage().contains(
                                   QStringLiteral("received bytes reached 2 GiB and stopped")),
                               30000);
      const std::uint64_t kept = copy.Bytes();
      QVERIFY2(SaveSessionBundle(f, bundle, &problem), problem.c_str());
      // The bundled capture is exactly the bytes kept at the cut; nothing received afterwards gets
      // in.
      QCOMPARE(Member(bundle, zelvo::kBundleCapture).size(), std::size_t{kept});
      QCOMPARE(nlohmann::json::parse(Member(bundle, zelvo::kBundleManifest))["capture_cut"], true);
      // The path is kept outside the scope so its removal can be checked after the app is gone.
      copyPath = copy.Path();
      QVERIFY(std::filesystem::exists(copyPath));

      // The same command closes an open source. The session is closed before ExitInstance.
      f.OnCommand(cmd::kOpenDataSource);
      app.ExitInstance();
    }
    QVERIFY(!std::filesystem::exists(copyPath));
    demo.Stop();
  }

  void aBundlePlaysItsCapture() {
    const char* data = std::getenv("ZELVO_TEST_DATA");
    const std::string raw =
        std::string(data != nullptr ? data : "tests/data") + "/playback_capture.bin";
    zelvo::test::AppFixture fx;
    zelvo::SessionParts parts;
    parts.captureFile = raw;
    std::string problem;
    const std::string bundle = fx.dir.File("played.zvs");
    // Builds a bundle whose only part is the raw playback capture. Its length is passed in by the
    // caller.
    QVERIFY2(zelvo::WriteSessionBundle(bundle, {}, zelvo::SessionMembers(parts), &problem),
             problem.c_str());
    {
      // The ini is written in its own scope, so this object is gone before the app opens the same
      // file.
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteString("Main", "OpenViews", "000000100000000000010");
      ini.WriteString("DataSrc", "Src", "1");
      ini.WriteString("Rand", "TimerDelay", "20");
    }
    fx.app = std::make_unique<CZelvoDemoApp>();
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    QVERIFY(fx.app->InitInstance(fx.Ini(), false));
    CMainFrame& f = *fx.app->MainFrame();

    // The end of each playback says what it played: the same messages.
    const auto play = [&](const std::string& file) {
      fx.app->Ini().WriteString("DataSrc", "FileName", file);
      f.OnCommand(cmd::kOpenDataSource);
      if (!f.SourceOpen()) return QString("(not open)");
      const QString end = QString::fromStdString("Playback finished: " + file + " (");
      if (!QTest::qWaitFor([&] { return LastLine(f, kSlotError).startsWith(end); }, 30000))
        return "(no end) " + LastLine(f, kSlotError);
      const QString told = LastLine(f, kSlotError);
      f.OnCommand(cmd::kOpenDataSource);
      return told;
    };
    const QString fromRaw = play(raw);
    QVERIFY2(fromRaw.startsWith(QString::fromStdString("Playback finished: " + raw + " (")),
             qPrintable(fromRaw));
    const QString fromBundle = play(bundle);
    // The bundle's end message must equal the raw file's with only the path swapped, meaning the
    // same messages were played.
    QCOMPARE(fromBundle,
             QString(fromRaw).replace(QString::fromStdString(raw), QString::fromStdString(bundle)));
    QVERIFY(fx.prompt.calls.empty());

    // A damaged bundle is refused with its reason.
    const std::string whole = zelvo::test::ReadFile(bundle);
    // Writes the first half of the bundle's bytes as a damaged copy.
    std::ofstream(fx.dir.File("cut.zvs"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    fx.app->Ini().WriteString("DataSrc", "FileName", fx.dir.File("cut.zvs"));
    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f.SourceOpen());
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    // The refusal names the damaged file and then gives a reason after it.
    QVERIFY2(fx.prompt.calls[0].text.starts_with(
                 "Cannot play the session bundle: " + fx.dir.File("cut.zvs") + ": "),
             fx.prompt.calls[0].text.c_str());
  }

  // The File menu with its new item, as a person sees it.
  void fileMenuPicture() {
    zelvo::test::AppFixture fx;
    CMainFrame* f = fx.Start();
    QVERIFY(f != nullptr);
    f->show();
    auto* file = f->menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(file != nullptr);
    // Pops the menu up at a point inside the window, so the grab shows it as a user sees it.
    file->popup(f->mapToGlobal(QPoint(10, 30)));
    QTRY_VERIFY(file->isVisible());
    auto* bundle = f->findChild<QAction*>(QStringLiteral("saveSessionBundle"));
    QVERIFY(bundle != nullptr && bundle->isEnabled());
    // The item must be at least as wide as its text, so the label is not cut off.
    QVERIFY(file->actionGeometry(bundle).width() >=
            file->fontMetrics().horizontalAdvance(bundle->text()));
    const QPixmap p = file->grab();
    QDir().mkpath(zelvo::test::DialogArtifactsDir());
    // The @2x name is chosen when the device pixel ratio is above 1.5.
    QVERIFY(p.save(zelvo::test::DialogArtifactsDir() + "/file_menu" +
                   (p.devicePixelRatio() > 1.5 ? "@2x.png" : ".png")));
    file->close();
  }
};

QTEST_MAIN(SessionBundleTest)
#include "session_bundle_test.moc"
