// The Accuracy view: fed MID 2 messages like the document feeds it, its
// statistics, the Set Reference dialog's three choices, Reset, the menu item
// under Navigation, and its picture for people to look at.
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "app/command_ids.h"
#include "evaluation/geodetic.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "views/view_accuracy.h"

using namespace zelvo::gui;
using zelvo::eval::Lla;

namespace {

constexpr Lla kPoint{47.3769, 8.5417, 430.0};

// A receiver standing at kPoint: north and east drawn with 0.8 m, up with
// 1.2 m; every tenth epoch without a fix. Returns when the view shows them.
void FeedStaticReceiver(CViewAccuracy& view, int epochs, unsigned seed, double outlierNorth = 0.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> horizontal(0.0, 0.8), vertical(0.0, 1.2);
  const zelvo::eval::LocalFrame frame(kPoint);
  const double la = kPoint.latDeg * M_PI / 180, lo = kPoint.lonDeg * M_PI / 180;
  CData store;
  for (int i = 0; i < epochs; ++i) {
    const double e = horizontal(rng), u = vertical(rng);
    // The middle epoch may be far off to the north.
    const double n = horizontal(rng) + (i == epochs / 2 ? outlierNorth : 0.0);
    // East, north, up back to an ECEF offset at the point.
    const double dx =
        -std::sin(lo) * e - std::sin(la) * std::cos(lo) * n + std::cos(la) * std::cos(lo) * u;
    const double dy =
        std::cos(lo) * e - std::sin(la) * std::sin(lo) * n + std::cos(la) * std::sin(lo) * u;
    const double dz = std::cos(la) * n + std::sin(la) * u;
    const zelvo::eval::Ecef& c = frame.RefEcef();
    zelvo::MeasNavRecord nav{};
    nav.mid = 2;
    nav.mode1 = i % 10 == 9 ? 0 : 4;
    nav.x = static_cast<std::int32_t>(std::lround(c.x + dx));
    nav.y = static_cast<std::int32_t>(std::lround(c.y + dy));
    nav.z = static_cast<std::int32_t>(std::lround(c.z + dz));
    nav.week = 2370;
    nav.tow = static_cast<std::uint32_t>(36000000 + 100 * i);
    nav.svsInFix = 9;
    store.mid = 2;
    store.measNav = nav;
    view.OnUpdate(kHintMessage, &store);
    // Other messages pass by.
    store.mid = 4;
    view.OnUpdate(kHintMessage, &store);
  }
  const std::size_t shown = view.Stats().epochs;
  QTRY_COMPARE(view.Stats().epochs, shown + static_cast<std::size_t>(epochs));
}

QString ArtifactsDir() {
  const QByteArray env = qgetenv("ZELVO_ARTIFACTS");
  const QString dir =
      (env.isEmpty() ? QDir::currentPath() + "/artifacts" : QString::fromLocal8Bit(env)) +
      "/evaluation";
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

class AccuracyViewTest : public QObject {
  Q_OBJECT

 private slots:
  void statisticsFollowTheFixes() {
    CViewAccuracy view;
    view.OnUpdate(kHintInitial, nullptr);
    QCOMPARE(view.StatText("Epochs"), QString("0"));
    QCOMPARE(view.StatText("CEP50"), QString("-"));
    FeedStaticReceiver(view, 300, 7);
    QCOMPARE(view.StatText("Epochs"), QString("300"));
    QCOMPARE(view.StatText("3-D fixes"), QString("270"));
    QCOMPARE(view.StatText("Availability"), QString("90.0 %"));
    const auto& s = view.Stats();
    QCOMPARE(view.StatText("CEP95"), QString("%1 m").arg(s.cep95, 0, 'f', 3));
    QVERIFY2(s.cep50 > 0.6 && s.cep50 < 1.4, qPrintable(view.StatText("CEP50")));
    // Without a reference the mean of the fixes is the centre.
    QVERIFY(!s.refGiven);
    QCOMPARE(view.StatText("Mean offset E"), QString("0.000 m"));
  }

  // However many fixes there are, the plots draw a bounded number of points
  // (the statistics stay over every fix): the dots spread over the whole
  // run with the newest among them, and the error curve keeps the peak of
  // an outlier that thinning would lose.
  void plotsDrawABoundedNumberOfPoints() {
    CViewAccuracy view;
    view.resize(760, 560);
    view.show();
    FeedStaticReceiver(view, 20000, 5, 60.0);
    const auto& s = view.Stats();
    QCOMPARE(s.fix3d, std::size_t{18000});
    const AccuracyPicture& pic = view.Picture();
    QCOMPARE(pic.fixes, std::size_t{18000});
    QCOMPARE(pic.dots.size(), AccuracyPicture::kMaxDots);
    QCOMPARE(pic.horizontal.size(), AccuracyPicture::kMaxBuckets);
    QCOMPARE(pic.vertical.size(), AccuracyPicture::kMaxBuckets);
    QCOMPARE(pic.dots.back().e, s.offsets.back().e);
    QCOMPARE(pic.dots.back().n, s.offsets.back().n);
    // Evenly spread: the first dot is from the first 1 % of the fixes.
    bool early = false;
    for (std::size_t i = 0; i < s.offsets.size() / 100 && !early; ++i)
      early = s.offsets[i].e == pic.dots.front().e && s.offsets[i].n == pic.dots.front().n;
    QVERIFY(early);
    const float peak = *std::max_element(pic.horizontal.begin(), pic.horizontal.end());
    QVERIFY2(peak > 55.0F, qPrintable(QString::number(peak)));
    // The outlier does not decide the scales.
    QVERIFY2(pic.rangeMetres <= 10.0, qPrintable(QString::number(pic.rangeMetres)));
    QVERIFY2(pic.chartTop <= 10.0, qPrintable(QString::number(pic.chartTop)));
    // A few fixes are drawn one for one.
    view.ResetEpochs();
    FeedStaticReceiver(view, 30, 6);
    QCOMPARE(view.Picture().dots.size(), std::size_t{27});
    QCOMPARE(view.Picture().horizontal.size(), std::size_t{27});
    QVERIFY(!view.grab().isNull());
  }

  // A fix that comes once the interval since the last refresh has passed is
  // shown with the delivery that brought it: by the posted events that
  // follow the delivery, before the window is repainted, not by a timer of
  // its own that would repaint the window once more between deliveries.
  void fixAfterTheIntervalShowsWithItsDelivery() {
    CViewAccuracy view;
    FeedStaticReceiver(view, 10, 3);
    const std::size_t shown = view.Stats().epochs;
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY(since.elapsed() > CViewAccuracy::kRefreshMs + 50);
    CData store;
    store.mid = 2;
    store.measNav = {};
    store.measNav.mid = 2;
    view.OnUpdate(kHintMessage, &store);
    QCoreApplication::sendPostedEvents();  // no timers
    QCOMPARE(view.Stats().epochs, shown + 1);
  }

  void setReferenceTypedMeanAndFix() {
    CViewAccuracy view;
    view.resize(760, 560);
    FeedStaticReceiver(view, 100, 11);

    // Typed: a field that is no number keeps OK off; the typed point is taken.
    zelvo::test::OnNextDialog([](QDialog* d) {
      auto* dlg = qobject_cast<CDlgAccuracyReference*>(d);
      QVERIFY(dlg != nullptr);
      QVERIFY(dlg->TypedButton()->isChecked());
      dlg->LatEdit()->setText("north");
      auto* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      QVERIFY(!ok->isEnabled());
      dlg->LatEdit()->setText("91");
      QVERIFY(!ok->isEnabled());
      dlg->LatEdit()->setText("47.3769");
      dlg->LonEdit()->setText("8.5417");
      dlg->HeightEdit()->setText("430");
      QVERIFY(ok->isEnabled());
      dlg->accept();
    });
    view.AskReference();
    QVERIFY(view.Reference().has_value());
    QCOMPARE(view.Reference()->latDeg, 47.3769);
    QCOMPARE(view.Reference()->h, 430.0);
    QVERIFY(view.Stats().refGiven);
    QVERIFY(std::fabs(view.Stats().meanU) < 0.5);

    // The current mean: the mean offsets become zero and stay the reference's.
    zelvo::test::OnNextDialog([](QDialog* d) {
      auto* dlg = qobject_cast<CDlgAccuracyReference*>(d);
      QVERIFY(dlg->MeanButton()->isEnabled());
      dlg->MeanButton()->setChecked(true);
      dlg->accept();
    });
    view.AskReference();
    QVERIFY(view.Stats().refGiven);
    QVERIFY(std::fabs(view.Stats().meanE) < 1e-3);
    QVERIFY(std::fabs(view.Stats().meanU) < 1e-3);

    // The current fix: its offset is zero.
    zelvo::test::OnNextDialog([](QDialog* d) {
      auto* dlg = qobject_cast<CDlgAccuracyReference*>(d);
      dlg->FixButton()->setChecked(true);
      dlg->accept();
    });
    view.AskReference();
    const auto& last = view.Stats().offsets.back();
    QVERIFY(std::hypot(last.e, last.n) < 1e-3 && std::fabs(last.u) < 1e-3);

    // Cancel keeps the reference.
    const Lla before = *view.Reference();
    zelvo::test::OnNextDialog([](QDialog* d) { d->reject(); });
    view.AskReference();
    QCOMPARE(view.Reference()->latDeg, before.latDeg);

    // Reset forgets the epochs and keeps the reference.
    view.ResetButton()->click();
    QCOMPARE(view.StatText("Epochs"), QString("0"));
    QVERIFY(view.Reference().has_value());
    // Without fixes the mean and the fix cannot be chosen.
    zelvo::test::OnNextDialog([](QDialog* d) {
      auto* dlg = qobject_cast<CDlgAccuracyReference*>(d);
      QVERIFY(!dlg->MeanButton()->isEnabled());
      QVERIFY(!dlg->FixButton()->isEnabled());
      d->reject();
    });
    view.AskReference();
  }

  void menuItemUnderNavigationOpensTheView() {
    zelvo::test::AppFixture fx;
    CMainFrame* f = fx.Start();
    QVERIFY(f != nullptr);
    QAction* item = nullptr;
    for (QMenu* m : f->menuBar()->findChildren<QMenu*>())
      if (QString(m->title()).remove(QLatin1Char('&')) == "Navigation")
        for (QAction* a : m->actions())
          if (a->text() == "A&ccuracy") item = a;
    QVERIFY(item != nullptr);
    QVERIFY(item->statusTip().contains("CEP50"));
    QVERIFY(f->SlotView(kSlotAccuracy) == nullptr);
    item->trigger();
    QVERIFY(dynamic_cast<CViewAccuracy*>(f->SlotView(kSlotAccuracy)) != nullptr);
    QVERIFY(item->isChecked() || f->SlotView(kSlotAccuracy)->isVisible());
    fx.app->ExitInstance();
    fx.app.reset();
    zelvo::test::AppFixture::Settle();
  }

  // artifacts/evaluation/accuracy.png, or accuracy@2x.png at twice the pixel density.
  void picture() {
    CViewAccuracy view;
    view.resize(view.PreferredViewSize());
    FeedStaticReceiver(view, 600, 3);
    view.SetReference(kPoint);
    view.show();
    QCoreApplication::processEvents();
    QVERIFY(view.width() >= view.minimumSizeHint().width());
    QVERIFY(view.height() >= view.minimumSizeHint().height());
    const QPixmap p = view.grab();
    const QString name = p.devicePixelRatio() > 1.5 ? "accuracy@2x.png" : "accuracy.png";
    QVERIFY(p.save(ArtifactsDir() + "/" + name));
  }
};

QTEST_MAIN(AccuracyViewTest)
#include "accuracy_view_test.moc"
