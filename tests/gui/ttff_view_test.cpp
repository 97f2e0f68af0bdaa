// The TTFF Test view: opened from the Navigation menu, it runs cold starts
// against a simulated receiver on a pty through the program's own source,
// lists every cycle with its TTFF near the receiver's time, fills the
// statistics and the histogram, exports the table as CSV, and leaves a
// screenshot for people to look at; plans that cannot run are refused with
// a reason.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "gui_test_util.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/side_by_side.h"
#include "views/view_ttff.h"

using namespace zelvo::gui;

namespace {

QString ArtifactsDir() {
  QString dir = qEnvironmentVariable("ZELVO_EVALUATION_SHOTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts/evaluation");
  QDir().mkpath(dir);
  return dir;
}

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The program with the simulated receiver's pty as its serial source and no
// view open.
CMainFrame* StartProgram(zelvo::test::AppFixture& fx, const std::string& link) {
  {
    CIniFile ini(fx.Ini());
    zelvo::PrepareIniFile(ini, nullptr);
    ini.WriteString("Main", "OpenViews", std::string(kViewSlotCount, '0'));
    ini.WriteString("DataSrc", "Src", "0");
    ini.WriteString("DataSrc", "SerPort", link);
    ini.WriteString("DataSrc", "SerBaud", "115200");
  }
  fx.app = std::make_unique<CZelvoDemoApp>();
  fx.app->SetPrompt(&fx.prompt);
  fx.app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
  if (!fx.app->InitInstance(fx.Ini(), false)) return nullptr;
  CMainFrame* f = fx.app->MainFrame();
  f->resize(1200, 800);
  f->show();
  return f;
}

}  // namespace

class TtffViewTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { zelvo::test::AppFixture::Settle(); }

  void coldStartsAgainstTheSimulatedReceiver() {
    zelvo::test::TempDir dir;
    zelvosim::SimOptions options;
    options.seed = 21;
    options.speed = 10;
    options.ttff.cold = 12;  // 1.2 s of the host's clock
    options.ttffJitter = 0.25;
    zelvosim::RxSimulator sim(options);
    const std::string link = dir.File("receiver");
    QVERIFY2(sim.StartPty(link), sim.Error().c_str());

    zelvo::test::AppFixture fx;
    CMainFrame* started = StartProgram(fx, link);
    QVERIFY(started != nullptr);
    CMainFrame& f = *started;

    // Navigation > TTFF Test, with its status tip.
    QAction* item = nullptr;
    for (QMenu* m : f.menuBar()->findChildren<QMenu*>())
      if (QString(m->title()).remove(QLatin1Char('&')) == "Navigation")
        for (QAction* a : m->actions())
          if (a->text() == "&TTFF Test") item = a;
    QVERIFY(item != nullptr);
    QVERIFY(item->statusTip().startsWith("Show or hide the TTFF Test view"));
    QVERIFY(item->isEnabled());
    item->trigger();
    auto* view = dynamic_cast<CViewTtff*>(f.SlotView(kSlotTtff));
    QVERIFY(view != nullptr);

    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(f.SourceOpen());
    view->StartType()->setCurrentIndex(2);  // cold
    view->Cycles()->setValue(6);
    view->Timeout()->setValue(10);
    view->Settle()->setValue(0.3);
    // The simulated receiver drives a circle of 150 m: a reference at its
    // centre gives errors below 200 m.
    view->Reference()->setText(QStringLiteral("47.3769,8.5417,430"));
    QVERIFY(view->Within()->isEnabled());
    auto* start = view->findChild<QPushButton*>(QStringLiteral("start"));
    auto* stop = view->findChild<QPushButton*>(QStringLiteral("stop"));
    QVERIFY(start != nullptr && stop != nullptr);
    QVERIFY(!stop->isEnabled());
    start->click();
    QVERIFY(view->Runner() != nullptr && view->Runner()->Running());
    QVERIFY(!start->isEnabled() && stop->isEnabled() && !view->Cycles()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!view->Runner()->Running(), 90000);

    QCOMPARE(view->Table()->rowCount(), 6);
    for (int r = 0; r < 6; ++r) {
      QCOMPARE(view->Table()->item(r, CViewTtff::kColResult)->text(), QString("fixed"));
      QCOMPARE(view->Table()->item(r, CViewTtff::kColStart)->text(), QString("Cold"));
      const double ttff = view->Table()->item(r, CViewTtff::kColTtff)->text().toDouble();
      // 1.2 s +-25 %, plus up to an epoch and the delivery.
      QVERIFY2(ttff >= 0.85 && ttff <= 1.5 + 0.1 + 0.3, qPrintable(QString::number(ttff)));
      const double error = view->Table()->item(r, CViewTtff::kColError)->text().toDouble();
      QVERIFY2(error > 100 && error < 200, qPrintable(QString::number(error)));
    }
    QCOMPARE(view->StatisticText(CViewTtff::kStatCycles), QString("6"));
    QCOMPARE(view->StatisticText(CViewTtff::kStatTimeouts), QString("0"));
    QVERIFY(view->StatisticText(CViewTtff::kStatMin).toDouble() <=
            view->StatisticText(CViewTtff::kStatMedian).toDouble());
    QVERIFY(view->StatisticText(CViewTtff::kStatP95).toDouble() <=
            view->StatisticText(CViewTtff::kStatMax).toDouble());
    QCOMPARE(view->Progress()->value(), 6);
    QCOMPARE(view->Progress()->maximum(), 6);
    QCOMPARE(view->StatusText(), QString("Done: 6 cycles."));
    QVERIFY(start->isEnabled() && !stop->isEnabled());

    const QString csv = QString::fromStdString(dir.File("ttff.csv"));
    QVERIFY(view->ExportCsv(csv));
    QCOMPARE(ReadAll(csv), zelvo::eval::TtffCsv(view->Runner()->Cycles()));

    CFrameView* frame = f.SlotFrame(kSlotTtff);
    frame->setGeometry(QRect(QPoint(0, 0), frame->DefaultFrameSize()));
    QCoreApplication::processEvents();
    const QString shot = ArtifactsDir() + "/ttff" +
                         (frame->devicePixelRatioF() > 1.5 ? QStringLiteral("@2x") : QString()) +
                         ".png";
    QVERIFY(frame->grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));

    f.OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f.SourceOpen());
    fx.app->ExitInstance();
    fx.app.reset();
    sim.Stop();
    QVERIFY(fx.prompt.calls.empty());
  }

  // The source goes away during a cycle: the cycle is marked "link lost"
  // and not counted, the view says so while the source is away, and once
  // it is back the run goes on and measures every cycle asked for.
  void aLostLinkMarksTheCycleAndTheRunGoesOn() {
    zelvo::test::TempDir dir;
    zelvosim::SimOptions options;
    options.seed = 5;
    options.speed = 10;
    options.ttff.cold = 15;  // 1.5 s of the host's clock
    options.ttffJitter = 0;
    zelvosim::RxSimulator sim(options);
    const std::string link = dir.File("receiver");
    QVERIFY2(sim.StartPty(link), sim.Error().c_str());
    zelvo::test::AppFixture fx;
    CMainFrame* f = StartProgram(fx, link);
    QVERIFY(f != nullptr);
    f->OnCommand(kViewSlots[kSlotTtff].commandId);
    auto* view = dynamic_cast<CViewTtff*>(f->SlotView(kSlotTtff));
    QVERIFY(view != nullptr);
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());

    view->StartType()->setCurrentIndex(2);  // cold
    view->Cycles()->setValue(2);
    view->Timeout()->setValue(10);
    view->Settle()->setValue(0.2);
    QVERIFY(view->StartRun());
    QCOMPARE(view->Runner()->GetState(), zelvo::eval::CTtffRunner::State::Waiting);
    // The source closes while the first cycle waits for its fix.
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!f->SourceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(view->Table()->rowCount() == 1, 20000);
    QCOMPARE(view->Table()->item(0, CViewTtff::kColResult)->text(), QString("link lost"));
    QCOMPARE(view->Table()->item(0, CViewTtff::kColTtff)->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(
        view->StatusText(), QString("The link is lost: the run goes on once the receiver is back."),
        20000);
    QVERIFY(view->Runner()->Running());
    QCOMPARE(view->Progress()->value(), 0);

    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(f->SourceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!view->Runner()->Running(), 90000);
    QCOMPARE(view->Table()->rowCount(), 3);
    for (int r = 1; r < 3; ++r) {
      QCOMPARE(view->Table()->item(r, CViewTtff::kColResult)->text(), QString("fixed"));
      const double ttff = view->Table()->item(r, CViewTtff::kColTtff)->text().toDouble();
      QVERIFY2(ttff >= 1.4 && ttff <= 1.5 + 0.1 + 0.3, qPrintable(QString::number(ttff)));
    }
    // The lost cycle counts for nothing.
    QCOMPARE(view->StatisticText(CViewTtff::kStatCycles), QString("2"));
    QCOMPARE(view->StatisticText(CViewTtff::kStatTimeouts), QString("0"));
    QCOMPARE(view->Progress()->value(), 2);
    QCOMPARE(view->StatusText(), QString("Done: 2 cycles."));

    f->OnCommand(cmd::kOpenDataSource);
    fx.app->ExitInstance();
    fx.app.reset();
    sim.Stop();
    QVERIFY(fx.prompt.calls.empty());
  }

  // A narrow window (a tile among many) shows the results one under the
  // other and scrolls up and down, never sideways; a wide one shows them
  // side by side.
  void narrowWindowsScrollUpAndDownOnly() {
    zelvo::test::AppFixture fx;
    CMainFrame* f = fx.Start(false);
    f->OnCommand(kViewSlots[kSlotTtff].commandId);
    CFrameView* frame = f->SlotFrame(kSlotTtff);
    auto* view = dynamic_cast<CViewTtff*>(frame->View());
    QVERIFY(view != nullptr);
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("formScroll"));
    QVERIFY(scroll != nullptr);
    frame->resize(frame->MinimumFrameSize());
    QTRY_VERIFY(!view->Results()->SideBySide());
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (QWidget* w :
         std::initializer_list<QWidget*>{view->findChild<QPushButton*>(QStringLiteral("start")),
                                         view->findChild<QPushButton*>(QStringLiteral("exportCsv")),
                                         view->Reference(), view->Table()}) {
      const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
      QVERIFY2(r.left() >= 0 && r.right() < scroll->viewport()->width(),
               qPrintable(w->objectName()));
    }
    frame->resize(frame->DefaultFrameSize());
    QTRY_VERIFY(view->Results()->SideBySide());
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    fx.app->ExitInstance();
    fx.app.reset();
  }

  void plansThatCannotRunAreRefusedWithAReason() {
    zelvo::test::AppFixture fx;
    CMainFrame* f = fx.Start(false);
    f->OnCommand(kViewSlots[kSlotTtff].commandId);
    auto* view = dynamic_cast<CViewTtff*>(f->SlotView(kSlotTtff));
    QVERIFY(view != nullptr);
    struct Case {
      const char* reference;
      double within;
      const char* status;
    };
    const Case cases[] = {
        {"47.3,8.5", 0, "The reference must be latitude, longitude and height"},
        {"north,8.5,400", 0, "The reference must be latitude, longitude and height"},
        {"95,8.5,400", 0, "The reference must be a latitude from -90 to 90"},
    };
    view->Cycles()->setValue(3);
    for (const Case& c : cases) {
      view->Reference()->setText(QString::fromUtf8(c.reference));
      view->Within()->setValue(c.within);
      QVERIFY(!view->StartRun());
      const QString status = view->findChild<QLabel*>(QStringLiteral("status"))->text();
      QVERIFY2(status.startsWith(QString::fromUtf8(c.status)), qPrintable(status));
      QVERIFY(view->Runner() == nullptr || !view->Runner()->Running());
    }
    // Without a reference the distance cannot be chosen.
    view->Reference()->clear();
    QVERIFY(!view->Within()->isEnabled());
    fx.app->ExitInstance();
    fx.app.reset();
  }
};

QTEST_MAIN(TtffViewTest)
#include "ttff_view_test.moc"
