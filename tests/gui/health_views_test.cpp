// The Link Health and Command Timeline views: their slots after the older
// ones (an OpenViews text of the older length keeps working), copying a row
// and saving the CSV, and both views fed by a simulated receiver on a pty
// that damages frames and withholds OkToSend now and then, with screenshots
// for people to look at.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <cstdlib>
#include <fstream>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "gui_test_util.h"
#include "messages/frame.h"
#include "monitor/command_timeline.h"
#include "platform/clock.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_data_serial.h"
#include "views/text_list_view.h"
#include "views/view_cmd_timeline.h"
#include "views/view_link_health.h"

using namespace zelvo::gui;
using zelvo::CCommandTimeline;
using zelvo::CommandOutcome;

namespace {

// Pictures go to ZELVO_VIEW_SHOTS when it is set, otherwise to artifacts/views under the current
// folder. The folder is created on each call, so callers can save into it at once.
QString ArtifactsDir() {
  QString dir = qEnvironmentVariable("ZELVO_VIEW_SHOTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts/views");
  QDir().mkpath(dir);
  return dir;
}

// A ratio above 1.5, for example 2.0 on a high-density screen, adds _2x before the extension; a
// ratio of 1.0 adds nothing.
QString Suffix(const QWidget& w) {
  return w.devicePixelRatioF() > 1.5 ? QStringLiteral("_2x") : QString();
}

// Lists the slot indexes, in ascending order, whose frame exists. This is what the settings string
// is compared with after a restart.
std::vector<int> OpenSlots(const CMainFrame& f) {
  std::vector<int> open;
  for (int i = 0; i < kViewSlotCount; ++i)
    if (f.SlotFrame(i) != nullptr) open.push_back(i);
  return open;
}

// A clock that moves only when the test adds to now, so time-outs in the timeline happen exactly
// when the test decides. The starting value is arbitrary milliseconds.
class StepClock : public IClock {
 public:
  std::int64_t now = 1'700'000'000'000;
  std::int64_t NowMs() const override { return now; }
};

// An unreadable or missing file yields an empty string, so comparing it with expected content
// fails instead of throwing.
std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace

class HealthViewsTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs after each test function. It deletes frames that were closed with deferred deletion, so
  // one test's windows do not leak into the next.
  void cleanup() { zelvo::test::AppFixture::Settle(); }

  // A settings file written before the two slots existed: its views open,
  // the new ones stay closed until asked for, and then are remembered.
  void newSlotsFollowTheOlderOnes() {
    // The new slots are numbered 19 and 20, after the older ones. That is why a shorter OpenViews
    // string written earlier still lines up.
    QCOMPARE(kViewSlots[kSlotLinkHealth].slot, 19);
    QCOMPARE(kViewSlots[kSlotCommandTimeline].slot, 20);
    QVERIFY(kViewSlots[kSlotLinkHealth].inMessagesSubmenu);
    QVERIFY(kViewSlots[kSlotCommandTimeline].inMessagesSubmenu);
    // The command of each new slot maps back to that slot, which OnCommand relies on below.
    QCOMPARE(SlotOfCommand(kViewSlots[kSlotLinkHealth].commandId), kSlotLinkHealth);
    QCOMPARE(SlotOfCommand(kViewSlots[kSlotCommandTimeline].commandId), kSlotCommandTimeline);

    zelvo::test::AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      // Character i is '1' when slot i is open. Here positions 3 and 18 are set, and the string
      // ends before slots 19 and 20, so both count as closed.
      ini.WriteString("Main", "OpenViews", "0001000000000000001");  // 19 characters
    }
    {
      CMainFrame* f = fx.Start(false);
      // The 19-character string opened exactly slots 3 and 18. The missing characters did not open
      // the new views.
      QCOMPARE(OpenSlots(*f), (std::vector<int>{3, 18}));
      // Both are items of View > Messages.
      QStringList items;
      // Menu titles carry '&' mnemonics, so they are stripped before comparing with "Messages".
      for (QMenu* m : f->findChildren<QMenu*>())
        if (QString(m->title()).remove(QLatin1Char('&')) == "Messages")
          for (QAction* a : m->actions()) items << a->text();
      QVERIFY(items.contains("&Link Health"));
      QVERIFY(items.contains("&Command Timeline"));

      // A slot's command opens its view when closed and, as the second call below shows, closes it
      // when open.
      f->OnCommand(kViewSlots[kSlotLinkHealth].commandId);
      QVERIFY(dynamic_cast<CViewLinkHealth*>(f->SlotView(kSlotLinkHealth)) != nullptr);
      f->OnCommand(kViewSlots[kSlotCommandTimeline].commandId);
      QVERIFY(dynamic_cast<CViewCommandTimeline*>(f->SlotView(kSlotCommandTimeline)) != nullptr);
      // After both new views open, the saved string has 23 characters: 1 at 3, 18, 19 and 20, and
      // 0 elsewhere.
      QCOMPARE(CIniFile(fx.Ini()).GetString("Main", "OpenViews", ""),
               std::string("00010000000000000011100"));
      // The second command closes the timeline view again.
      f->OnCommand(kViewSlots[kSlotCommandTimeline].commandId);
      // The closed frame is removed only on deferred deletion, so Settle runs before the saved
      // string is read.
      zelvo::test::AppFixture::Settle();
      QCOMPARE(CIniFile(fx.Ini()).GetString("Main", "OpenViews", ""),
               std::string("00010000000000000011000"));
      // Shuts down and deletes the program before starting a second one on the same settings file.
      fx.app->ExitInstance();
      fx.app.reset();
      zelvo::test::AppFixture::Settle();
    }
    CMainFrame* f = fx.Start(false);
    // After the restart only Link Health of the new slots reopens, matching the 1 left at position
    // 19.
    QCOMPARE(OpenSlots(*f), (std::vector<int>{3, 18, kSlotLinkHealth}));
  }

  void timelineRowsCopyAndCsv() {
    StepClock clock;
    CCommandTimeline timeline(clock);
    // A view with no parent, fed directly by a timeline driven by the step clock.
    CViewCommandTimeline view(nullptr, &timeline);
    const auto send = [&](std::initializer_list<std::uint8_t> payload, CCommandTimeline::Send r) {
      const std::vector<std::uint8_t> p(payload);
      // A 2-byte payload gives the 10 bytes shown in the hex column below, so framing adds 8 bytes
      // and the buffer is sized p.size() + 8.
      std::vector<std::uint8_t> f(p.size() + 8);
      zelvo::BuildFrame(p.data(), p.size(), f.data(), f.size());
      timeline.OnSend(&view, false, false, f.data(), static_cast<int>(f.size()), r);
    };
    // One command reported as written and one as held, so the two outcomes can be told apart in
    // the rows.
    send({166, 0, 2, 1}, CCommandTimeline::Send::Written);
    send({132, 0}, CCommandTimeline::Send::Held);
    // An incoming two-byte message, after which the first row's outcome reads Ack.
    const std::uint8_t ack[] = {11, 166};
    timeline.OnBinaryMessage(&view, ack, 2);
    // The table is filled only on Refresh, not when the timeline changes.
    view.Refresh();

    QTableWidget* t = view.Table();
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(t->item(0, CViewCommandTimeline::kColName)->text(), QString("Set Message Rate"));
    QCOMPARE(t->item(1, CViewCommandTimeline::kColName)->text(), QString("Poll Software Version"));
    QCOMPARE(t->item(0, CViewCommandTimeline::kColOutcome)->text(), QString("Ack"));
    QCOMPARE(t->item(1, CViewCommandTimeline::kColOutcome)->text(), QString("held"));
    QCOMPARE(t->item(1, CViewCommandTimeline::kColMidSid)->text(), QString("132"));
    QCOMPARE(t->item(1, CViewCommandTimeline::kColHex)->text(),
             QString("A0 A2 00 02 84 00 00 84 B0 B3"));

    // Time-outs run on the view's refresh, too.
    clock.now += 1000;
    // Released 1000 ms after it was held, so the row later reports held 1.0 s. The further 5000 ms
    // passes its answer time-out, and the next Refresh turns it into no answer.
    timeline.OnReleased(&view);
    clock.now += 5000;
    view.Refresh();
    QCOMPARE(t->item(1, CViewCommandTimeline::kColOutcome)->text(),
             QString("no answer (held 1.0 s)"));

    // With no row selected, CopyRow returns false and leaves the clipboard alone.
    QVERIFY(!view.CopyRow());  // nothing selected
    t->selectRow(1);
    QVERIFY(view.CopyRow());
    // The clipboard gets the same text the timeline builds for that row.
    QCOMPARE(QApplication::clipboard()->text().toStdString(),
             CCommandTimeline::RowText(timeline.Rows()[1]));

    zelvo::test::TempDir dir;
    const QString csv = QString::fromStdString(dir.File("timeline.csv"));
    // The exported file must equal Csv() byte for byte.
    QVERIFY(view.ExportCsv(csv));
    QCOMPARE(ReadAll(csv), timeline.Csv());
    // A folder that is not there: refused, nothing half-written.
    const QString missing = QString::fromStdString(dir.File("none/timeline.csv"));
    // The folder does not exist, so the export fails and leaves no file behind.
    QVERIFY(!view.ExportCsv(missing));
    QVERIFY(!QFile::exists(missing));
  }

  // Both views against a receiver on a pty that damages 5 % of its frames
  // and withholds OkToSend for a few seconds now and then.
  void bothViewsAgainstADamagingReceiver() {
    zelvo::test::TempDir dir;
    zelvosim::SimOptions options;
    // About 5 % of frames are damaged. The fixed seed repeats the same damage on each run, and
    // speed 2 is passed on to the simulator as given.
    options.corrupt = 0.05;
    options.okToSendGaps = true;
    options.seed = 18;
    options.speed = 2;
    zelvosim::RxSimulator sim(options);
    const std::string link = dir.File("receiver");
    // The simulator creates a pty and links it at this path, which the settings below name as the
    // serial port.
    QVERIFY2(sim.StartPty(link), sim.Error().c_str());

    zelvo::test::AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      // Opens only slots 19 and 20, Link Health and Command Timeline.
      ini.WriteString("Main", "OpenViews", "000000000000000000011");
      // Source 0 is the serial port at the pty link, at 115200 baud.
      ini.WriteString("DataSrc", "Src", "0");
      ini.WriteString("DataSrc", "SerPort", link);
      ini.WriteString("DataSrc", "SerBaud", "115200");
    }
    // The real sources this time.
    fx.app = std::make_unique<CZelvoDemoApp>();
    // No source factory is set, unlike AppFixture::Start, so the program builds its real serial
    // source.
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    // The timeline is shared by the whole program, so rows left by earlier tests are cleared
    // first.
    ProgramCommandTimeline().Clear();
    // Passing false skips the start-up Data Source Setup dialog.
    QVERIFY(fx.app->InitInstance(fx.Ini(), false));
    CMainFrame& f = *fx.app->MainFrame();
    f.resize(1100, 800);
    f.show();
    // The same command opens the source here and closes it again near the end of the test.
    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(f.SourceOpen());
    auto* health = dynamic_cast<CViewLinkHealth*>(f.SlotView(kSlotLinkHealth));
    auto* timelineView = dynamic_cast<CViewCommandTimeline*>(f.SlotView(kSlotCommandTimeline));
    QVERIFY(health != nullptr && timelineView != nullptr);
    // The main source must be the serial one, to reach its OkToSend state and framer counters.
    auto* serial = dynamic_cast<CSrcDataSerial*>(f.Document()->Source().MainSource());
    QVERIFY(serial != nullptr);
    f.SlotFrame(kSlotLinkHealth)->setGeometry(0, 0, 760, 470);
    f.SlotFrame(kSlotCommandTimeline)->setGeometry(0, 470, 800, 300);

    // A poll answered while the receiver takes commands.
    f.OnCommand(cmd::kPollClockStatus);
    // A reference, so later calls to Rows see rows added as the program runs.
    const CCommandTimeline& timeline = ProgramCommandTimeline();
    // A sequence number not found among the rows reads as Failed.
    const auto outcomeOf = [&](std::uint64_t seq) {
      for (const auto& r : timeline.Rows())
        if (r.seq == seq) return r.outcome;
      return CommandOutcome::Failed;
    };
    // Then commands sent while OkToSend is withheld: held, then released.
    QTRY_VERIFY_WITH_TIMEOUT(!serial->SerCom().OkToSend(), 20000);
    f.OnCommand(cmd::kPollSwVersion);
    f.OnCommand(cmd::kPollNavParameters);
    // Taken right after the sends, so the last row is the last command sent.
    const auto rows = timeline.Rows();
    QVERIFY(rows.size() >= 2);
    const std::uint64_t held = rows.back().seq;
    QCOMPARE(outcomeOf(held), CommandOutcome::Held);
    // No event ran since the sends: the receiver still withholds OkToSend.
    health->Refresh();
    QCOMPARE(health->Cell(CViewLinkHealth::kRowOkToSend, 0), QString("FALSE, holding"));
    // These are the bytes held back while OkToSend is false.
    QCOMPARE(health->Cell(CViewLinkHealth::kRowHeldBytes, 0), QString("20"));
    // Waits for the simulator to allow sending again.
    QTRY_VERIFY_WITH_TIMEOUT(serial->SerCom().OkToSend(), 20000);
    // Released: sent, then answered (or, when its answer was among the damaged
    // frames, "no answer" after the time-out); never still held.
    QTRY_VERIFY_WITH_TIMEOUT(
        outcomeOf(held) != CommandOutcome::Held && outcomeOf(held) != CommandOutcome::Sent, 15000);

    // Damage shows in the counters.
    QTRY_VERIFY_WITH_TIMEOUT(serial->Framer().Counters().Totals().badChecksums +
                                     serial->Framer().Counters().Totals().skipped >
                                 0,
                             20000);
    // Column 1 of the frames row must also go above zero. The test waits for the view to catch up.
    QTRY_VERIFY_WITH_TIMEOUT(health->Cell(CViewLinkHealth::kRowFrames, 1).toInt() > 0, 5000);
    QVERIFY(health->Cell(CViewLinkHealth::kRowBytes, 0).toLongLong() > 1000);
    QVERIFY(health->MidTable()->rowCount() >= 5);
    timelineView->Refresh();
    // Three or more rows: the clock-status poll and the two commands sent during the gap.
    QVERIFY(timelineView->Table()->rowCount() >= 3);

    // Screenshots of both frames, once the chart has a few seconds to show.
    QTRY_VERIFY_WITH_TIMEOUT(
        serial->Framer().Counters().BytesPerSecond(nullptr, 0) == 0 &&
            [&] {
              std::uint32_t v[60];
              return serial->Framer().Counters().BytesPerSecond(v, 60) >= 12;
            }(),
        30000);
    // Refreshes the view and lets pending paints run before the frames are grabbed.
    health->Refresh();
    QCoreApplication::processEvents();
    // Each pair gives the slot to grab and the file name.
    for (const auto& [slot, name] : {std::pair{kSlotLinkHealth, "link_health"},
                                     std::pair{kSlotCommandTimeline, "command_timeline"}}) {
      CFrameView* frame = f.SlotFrame(slot);
      const QString shot = ArtifactsDir() + "/" + name + Suffix(*frame) + ".png";
      QVERIFY(frame->grab().save(shot));
      qInfo("screenshot: %s", qPrintable(shot));
    }

    // Narrow: at the view's minimum and in a tile of about 460 pixels the
    // counters show every column whole, neither the table nor the view
    // scrolls sideways.
    CFrameView* frame = f.SlotFrame(kSlotLinkHealth);
    // These controls are found by their object names. If they are renamed, the null check below
    // fails.
    auto* counters = health->findChild<QTableWidget*>(QStringLiteral("counters"));
    auto* scroll = health->findChild<QScrollArea*>(QStringLiteral("formScroll"));
    QVERIFY(counters != nullptr && scroll != nullptr);
    // Width 0 resizes the frame to its minimum width through std::max. 460 stays 460 unless the
    // minimum is wider.
    for (const int width : {0, 460}) {
      frame->resize(std::max(width, frame->MinimumFrameSize().width()), 470);
      health->Refresh();
      // Gathers every reason a counter would be cut off or scroll sideways, so a failure names all
      // of them at once.
      const auto hidden = [&] {
        QStringList why;
        if (counters->horizontalScrollBar()->isVisible()) why << "the table scrolls sideways";
        if (scroll->horizontalScrollBar()->isVisible()) why << "the view scrolls sideways";
        for (int c = 0; c < counters->columnCount(); ++c) {
          if (counters->isColumnHidden(c)) continue;
          // Each visible column must start at or after 0 and end within the table's viewport.
          const int right = counters->columnViewportPosition(c) + counters->columnWidth(c);
          if (counters->columnViewportPosition(c) < 0 || right > counters->viewport()->width())
            why << QStringLiteral("column %1 ends at %2 of %3")
                       .arg(c)
                       .arg(right)
                       .arg(counters->viewport()->width());
          // The bytes row's text must fit its column in the table's font. It holds the longest
          // numbers seen here.
          const QString text = health->Cell(CViewLinkHealth::kRowBytes, c);
          if (counters->fontMetrics().horizontalAdvance(text) > counters->columnWidth(c))
            why << QStringLiteral("\"%1\" is wider than column %2").arg(text).arg(c);
        }
        // Maps the table's right edge into the scroll area's viewport to check the table is not
        // wider than the view.
        const int right = counters->mapTo(scroll->viewport(), QPoint(counters->width(), 0)).x();
        if (right > scroll->viewport()->width())
          why << QStringLiteral("the table ends at %1 of %2")
                     .arg(right)
                     .arg(scroll->viewport()->width());
        return why;
      };
      // The layout may settle over several events, so the check is retried. The message is rebuilt
      // from a fresh call so it shows the failing state.
      QTRY_VERIFY2(hidden().isEmpty(), qPrintable(QStringLiteral("%1 px wide: %2")
                                                      .arg(frame->width())
                                                      .arg(hidden().join(QStringLiteral("; ")))));
      // The loop skips hidden columns, so this keeps column 1 from passing by being hidden.
      QVERIFY(!counters->isColumnHidden(1));
    }
    // Grabbed at the last width of the loop, 460 pixels or the minimum if that is wider.
    const QString narrow = ArtifactsDir() + "/link_health_narrow" + Suffix(*frame) + ".png";
    QVERIFY(frame->grab().save(narrow));
    qInfo("screenshot: %s", qPrintable(narrow));

    f.OnCommand(cmd::kOpenDataSource);
    // The second open command closes the source.
    QVERIFY(!f.SourceOpen());
    fx.app->ExitInstance();
    fx.app.reset();
    // The simulator stops only after the program is deleted, so the serial source closes first.
    sim.Stop();
    // No message box was raised during the whole run.
    QVERIFY(fx.prompt.calls.empty());
  }

  // Recordings played back whatever their names: a raw capture's framing
  // faults are counted in Link Health, a hex-dump log named like a text log
  // plays, and the end of each is said in the Error view.
  void playbackCountsFaultsAndSaysItsEnd() {
    zelvo::test::TempDir dir;
    // A 7-byte payload. Framed with the 8 added bytes it takes 15, which fits the 32-byte buffer.
    const std::uint8_t version[] = {6, 'G', 'S', 'W', '3', '.', '5'};
    std::uint8_t frame[32];
    const std::size_t n = zelvo::BuildFrame(version, sizeof version, frame, sizeof frame);
    std::string raw;
    for (int i = 0; i < 20; ++i) raw.append(reinterpret_cast<const char*>(frame), n);
    // One bit is flipped in the frame's checksum, and the two damaged copies that follow give the
    // expected 20 frames and 2 bad checksums.
    frame[n - 3] ^= 0x01;  // a damaged checksum, twice
    for (int i = 0; i < 2; ++i) raw.append(reinterpret_cast<const char*>(frame), n);
    const std::string rawPath = dir.File("capture.gps");
    std::ofstream(rawPath, std::ios::binary) << raw;
    // Fixture data comes from ZELVO_TEST_DATA, or from tests/data relative to the current folder.
    const char* data = std::getenv("ZELVO_TEST_DATA");
    const std::string hexDump = ReadAll(QString::fromStdString(
        std::string(data != nullptr ? data : "tests/data") + "/playback_capture.gpx"));
    QVERIFY2(!hexDump.empty(), "the hex-dump fixture is missing (ZELVO_TEST_DATA)");
    const std::string hexPath = dir.File("session.gps");
    // The hex dump is saved under a .gps name to show that playback does not go by the file name.
    std::ofstream(hexPath, std::ios::binary) << hexDump;

    zelvo::test::AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      // Link Health at slot 19 opens, along with slot 6. The Error view must be among the open
      // views for the cast below to succeed.
      ini.WriteString("Main", "OpenViews", "000000100000000000010");
      // Source 1 plays back FileName. TimerDelay is written as given.
      ini.WriteString("DataSrc", "Src", "1");
      ini.WriteString("DataSrc", "FileName", rawPath);
      ini.WriteString("Rand", "TimerDelay", "50");
    }
    fx.app = std::make_unique<CZelvoDemoApp>();
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    QVERIFY(fx.app->InitInstance(fx.Ini(), false));
    CMainFrame& f = *fx.app->MainFrame();
    f.resize(1100, 800);
    f.show();
    auto* health = dynamic_cast<CViewLinkHealth*>(f.SlotView(kSlotLinkHealth));
    auto* errors = dynamic_cast<CTextListView*>(f.SlotView(kSlotError));
    QVERIFY(health != nullptr && errors != nullptr);
    // Gives the last line of the Error view, or an empty string while it has none.
    const auto lastError = [&] {
      return errors->LineCount() > 0 ? errors->Line(errors->LineCount() - 1) : QString();
    };

    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(f.SourceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(f.Document()->Source().PlaybackFinished(), 20000);
    // A finished playback reports 100 percent.
    QCOMPARE(f.Document()->Source().PlaybackPercent(), 100);
    health->Refresh();
    QCOMPARE(health->Cell(CViewLinkHealth::kRowFrames, 0), QString("20"));
    QCOMPARE(health->Cell(CViewLinkHealth::kRowBadChecksums, 0), QString("2"));
    // A file source has no OkToSend state, so the cell stays empty.
    QCOMPARE(health->Cell(CViewLinkHealth::kRowOkToSend, 0), QString());
    // The end message carries the path and both counts: 20 good messages and 2 framing faults.
    QTRY_COMPARE_WITH_TIMEOUT(lastError(),
                              QString::fromStdString("Playback finished: " + rawPath +
                                                     " (20 messages, 2 framing faults)"),
                              5000);
    f.SlotFrame(kSlotLinkHealth)->setGeometry(0, 0, 760, 470);
    QCoreApplication::processEvents();
    const QString shot =
        ArtifactsDir() + "/link_health_playback" + Suffix(*f.SlotFrame(kSlotLinkHealth)) + ".png";
    QVERIFY(f.SlotFrame(kSlotLinkHealth)->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
    // The first source is closed before FileName changes, because opening reads the settings
    // afresh.
    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f.SourceOpen());

    // The hex-dump log named like a text log: it plays to its end, and the
    // source closes itself.
    CIniFile(fx.Ini()).WriteString("DataSrc", "FileName", hexPath);
    // Opening reads the new FileName from the settings written just above.
    f.OnCommand(cmd::kOpenDataSource);
    QTRY_VERIFY_WITH_TIMEOUT(f.Document()->Source().PlaybackFinished(), 20000);
    // This source closes on its own once playback ends, with no command from the test.
    QTRY_VERIFY_WITH_TIMEOUT(!f.SourceOpen(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        lastError().startsWith(QString::fromStdString("Playback finished: " + hexPath + " (")),
        5000);
    // The message count of the hex dump is not fixed here. Only the absence of framing faults is
    // asserted.
    QVERIFY2(lastError().endsWith(" messages, 0 framing faults)"), qPrintable(lastError()));
    QVERIFY(fx.prompt.calls.empty());
    fx.app->ExitInstance();
    fx.app.reset();
  }
};

QTEST_MAIN(HealthViewsTest)
#include "health_views_test.moc"
