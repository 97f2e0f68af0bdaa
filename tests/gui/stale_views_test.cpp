// Stale data against the simulated receiver over TCP: while it sends, the
// link field says "Receiving" and no view is marked; once it is killed every
// open graphic and status view is marked stale within 4 s, the link field
// says the link is lost, and the title and the toolbar say so too. When the
// receiver is back the marks go, and the signal view's strip charts keep the
// missing seconds empty instead of joining the cycles before and after.
// Pictures of the stale views go to $ZELVO_ARTIFACTS/truth.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QRegularExpression>
#include <QtTest>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "gui_test_util.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/view.h"
#include "views/view_signal.h"

using namespace zelvo::gui;

namespace {

QString TruthDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  const QString dir =
      (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) + "/truth";
  QDir().mkpath(dir);
  return dir;
}

QString Suffix(const QWidget& w) {
  return w.devicePixelRatioF() > 1.5 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
}

// The views that mark themselves stale, all opened at start-up.
std::vector<int> StaleSlots() {
  std::vector<int> staleSlots;
  for (int i = 0; i < kViewSlotCount; ++i)
    if (CView::ShowsStaleness(i)) staleSlots.push_back(i);
  return staleSlots;
}

// Whether every pixel inside cycle box k of signal row i (its border left
// out) has one colour: an empty cycle.
bool BoxEmpty(const CViewSignal& view, int i, int k) {
  const QImage& canvas = view.Canvas();
  const auto& r = view.Layout().rows[static_cast<std::size_t>(i)];
  const qreal dpr = canvas.devicePixelRatio();
  const int x0 = zelvo::views::kSignalTextRight + r.BoxX(k) + 2;
  const QRect box(x0, r.top + 2, r.wc - 4, r.h - 5);
  const QRect px(qRound(box.left() * dpr), qRound(box.top() * dpr), qRound(box.width() * dpr),
                 qRound(box.height() * dpr));
  const QRgb first = canvas.pixel(px.topLeft());
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x)
      if (canvas.pixel(x, y) != first) return false;
  return true;
}

// The signal rows whose five cycles all hold samples.
std::vector<int> FullRows(const CViewSignal& view) {
  std::vector<int> rows;
  for (int i = 0; i < zelvo::views::kSignalRows; ++i) {
    bool full = true;
    for (int k = 0; k < zelvo::views::kSignalCycles && full; ++k) full = !BoxEmpty(view, i, k);
    if (full) rows.push_back(i);
  }
  return rows;
}

}  // namespace

class StaleViewsTest : public QObject {
  Q_OBJECT
 private slots:
  void killedReceiverMarksEveryViewStaleAndItsReturnClearsThem() {
    zelvosim::SimOptions options;
    options.deadReckoning = true;  // the dead-reckoning views get data too
    options.seed = 27;             // the receiver comes back with the same satellites
    auto sim = std::make_unique<zelvosim::RxSimulator>(options);
    QVERIFY2(sim->StartTcp(0), sim->Error().c_str());
    const int port = sim->Port();

    zelvo::test::AppFixture fx;
    const std::vector<int> staleSlots = StaleSlots();
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      std::string open(kViewSlotCount, '0');
      for (int slot : staleSlots) open[static_cast<std::size_t>(slot)] = '1';
      open[kSlotError] = '1';  // a text list: never marked
      ini.WriteString("Main", "OpenViews", open);
      ini.WriteString("DataSrc", "Src", "0");
      ini.WriteString("DataSrc", "SerPort", "TCP:127.0.0.1:" + std::to_string(port));
    }
    // The real sources.
    fx.app = std::make_unique<CZelvoDemoApp>();
    fx.app->SetPrompt(&fx.prompt);
    fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    QVERIFY(fx.app->InitInstance(fx.Ini(), false));
    CMainFrame& f = *fx.app->MainFrame();
    f.resize(1500, 950);
    f.show();
    QCOMPARE(f.LinkText(), QString("Not connected"));
    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(f.SourceOpen());
    // Views that start-up does not reopen (the dead-reckoning ones) are
    // opened by hand.
    for (int slot : staleSlots)
      if (f.SlotView(slot) == nullptr) f.ToggleView(slot);
    for (int slot : staleSlots) QVERIFY2(f.SlotView(slot) != nullptr, kViewSlots[slot].title);
    f.TileViews();

    // Live: the signal view fills all five cycles of a row.
    auto* signal = dynamic_cast<CViewSignal*>(f.SlotView(kSlotSignal));
    QVERIFY(signal != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(f.LinkText(), QString("Receiving"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!FullRows(*signal).empty(), 30000);
    for (int slot : staleSlots) QVERIFY2(!f.SlotView(slot)->IsStale(), kViewSlots[slot].title);
    QVERIFY(!f.windowTitle().contains("link lost"));
    QVERIFY(!f.LinkLost());
    const QIcon liveIcon = f.Action(cmd::kOpenDataSource)->icon();
    // The activity light flips as the data comes: killed while it is lit.
    QTRY_VERIFY_WITH_TIMEOUT(f.ActivityLit(), 20000);

    // The receiver is killed.
    sim->Stop();
    sim.reset();
    QElapsedTimer sinceKill;
    sinceKill.start();
    const auto allStale = [&] {
      for (int slot : staleSlots)
        if (!f.SlotView(slot)->IsStale()) return false;
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allStale() && f.LinkText().startsWith("Link lost"), 20000);
    QVERIFY2(sinceKill.elapsed() < 4000, qPrintable(QString::number(sinceKill.elapsed())));
    QVERIFY(!f.SlotView(kSlotError)->IsStale());
    QVERIFY(f.LinkLost());
    QVERIFY(f.windowTitle().endsWith(" - link lost"));
    QVERIFY(f.Action(cmd::kOpenDataSource)->icon().cacheKey() != liveIcon.cacheKey());
    QVERIFY2(!f.ActivityLit(), "the activity light goes out with the data");
    // The band counts the seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f.SlotView(kSlotNav)->StaleText().startsWith("No data for "), 5000);

    // Pictures, once the band says a few seconds.
    // (At least 4 s: on a busy machine a late tick may skip a second.)
    const auto bandSeconds = [&f] {
      const QString text = f.SlotView(kSlotNav)->StaleText();
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("^No data for (\\d+) s$")).match(text);
      return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bandSeconds() >= 4, 20000);
    QCoreApplication::processEvents();
    const QString dir = TruthDir();
    for (int slot : staleSlots) {
      CFrameView* frame = f.SlotFrame(slot);
      frame->showNormal();
      const QString shot = dir + "/stale_" +
                           QString::fromLatin1(kViewSlots[slot].section).toLower() + Suffix(*frame);
      QVERIFY(frame->grab().save(shot));
    }
    QVERIFY(f.grab().save(dir + "/stale_main_window" + Suffix(f)));

    // The charts as the kill left them (the pictures changed nothing).
    const std::vector<int> full = FullRows(*signal);
    QVERIFY2(!full.empty(), "the charts are kept while stale");
    const QImage beforeReturn = signal->Canvas();

    // The receiver is back on the same port: the source reconnects.
    sim = std::make_unique<zelvosim::RxSimulator>(options);
    QVERIFY2(sim->StartTcp(port), sim->Error().c_str());
    // The first cycle drawn after the return: the seconds without data
    // before it are empty, not the cycles from before the kill moved up to
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(signal->Canvas() != beforeReturn, 30000);
    bool checked = false;
    for (int row : full) {
      if (BoxEmpty(*signal, row, zelvo::views::kSignalCycles - 1)) continue;
      QVERIFY2(BoxEmpty(*signal, row, 0), qPrintable(QString("row %1").arg(row)));
      checked = true;
    }
    QVERIFY2(checked, "a row that was full before the kill is drawn again");

    // The views are live again.
    QTRY_VERIFY_WITH_TIMEOUT(f.LinkText() == "Receiving", 30000);
    const auto noneStale = [&] {
      for (int slot : staleSlots)
        if (f.SlotView(slot)->IsStale()) return false;
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(noneStale(), 10000);
    QVERIFY(!f.LinkLost());
    QVERIFY(!f.windowTitle().contains("link lost"));

    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f.SourceOpen());
    QCOMPARE(f.LinkText(), QString("Not connected"));
    fx.app->ExitInstance();
    fx.app.reset();
    sim->Stop();
  }
};

QTEST_MAIN(StaleViewsTest)
#include "stale_views_test.moc"
