// The map, DGPS, timing, ephemeris-info and dead-reckoning views: every view
// slot opens its own view, the program fed by the simulated (dead-reckoning)
// receiver with all nineteen views open, screenshots of the views for people
// to look at, the map's preferences and buttons, the ephemeris-info buttons,
// the graphs' pixels, and form views that scroll rather than squeeze their
// rows.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/feed_doc.h"
#include "dialogs/dlg_map.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "sim_options.h"
#include "views/view_dgps.h"
#include "views/view_dr20.h"
#include "views/view_dr20_sensor.h"
#include "views/view_eph_info.h"
#include "views/view_geod.h"
#include "views/view_map.h"
#include "views/view_nav.h"
#include "views/view_sense_graph.h"
#include "views/view_timing.h"
#include "views/view_wheeltick.h"

using namespace zelvo::gui;
namespace views = zelvo::views;

namespace {

// The tests check the map, DGPS, timing, ephemeris-info, dead-reckoning and graph views in two
// ways. One starts the whole program from an ini file written before InitInstance and feeds it
// from a simulated receiver through CDemoMode. The other builds single views directly with an ini
// or service hooks and drives them with hand-made CData messages through OnUpdate. Assertions read
// labels through ValueText, count exact pixel colours on the views' images with CountColour, and
// read back the ini values the views write. Screenshots go to ArtifactFolder with a density
// suffix, and the full-program test closes the data source before stopping the demo.
const QColor kGreen(20, 210, 20);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// Counts pixels exactly equal to c inside a logical rectangle scaled to device pixels: the scan
// runs from floor(top*dpr) up to, but not including, ceil((bottom+1)*dpr). For example, a
// 10-pixel-wide rect at dpr 1.5 scans device columns 0 to 14. Pixels outside the image are skipped
// by valid(), so a rect reaching past an edge counts only what exists. Antialiased shades never
// match the exact colour.
int CountColour(const QImage& image, const QRect& logical, const QColor& c) {
  const qreal dpr = image.devicePixelRatio();
  int n = 0;
  for (int y = qFloor(logical.top() * dpr); y < qCeil((logical.bottom() + 1) * dpr); ++y)
    for (int x = qFloor(logical.left() * dpr); x < qCeil((logical.right() + 1) * dpr); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) == c) ++n;
  return n;
}

// ZELVO_VIEW_SHOTS wins when set; otherwise artifacts/views under the current directory is used.
// mkpath runs on every call and its result is not checked, so a folder that cannot be made shows
// up later as a failed save().
QString ArtifactFolder() {
  QString dir = qEnvironmentVariable("ZELVO_VIEW_SHOTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts/views");
  QDir().mkpath(dir);
  return dir;
}

// Empty at dpr 1.0 and "@<dpr>x" otherwise, so dpr 2 gives "@2x" and dpr 1.25 gives "@1.25x".
// senseGraphVectors builds its own suffix with a 1.5 threshold instead.
QString DensitySuffix(const QWidget& w) {
  const qreal dpr = w.devicePixelRatioF();
  return dpr == 1.0 ? QString() : QStringLiteral("@%1x").arg(dpr);
}

QString Text(QWidget* w) {
  return zelvo::test::ValueText(w);
}

// Only ini and prompt are set; every other ViewEnv field keeps its default value, and prompt is
// null unless one is passed.
ViewEnv IniEnv(CIniFile* ini, IPrompt* prompt = nullptr) {
  ViewEnv env;
  env.ini = ini;
  env.prompt = prompt;
  return env;
}

// Whether the form inside a view got at least the height its rows need.
bool FormKeepsItsRows(QWidget* view) {
  // A view without a child named formScroll, or with an empty one, counts as failing.
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("formScroll"));
  if (scroll == nullptr || scroll->widget() == nullptr) return false;
  QWidget* form = scroll->widget();
  // A form squeezed by its window would fall below its minimum size hint in one of the two
  // directions; scrolling lets it keep both.
  return form->height() >= form->minimumSizeHint().height() &&
         form->width() >= form->minimumSizeHint().width();
}

}  // namespace

// QtTest runs each private slot as its own test, in declaration order, under the single
// application object that QTEST_MAIN creates.
class StatusViewsTest : public QObject {
  Q_OBJECT
 private slots:
  // Each slot opens its own kind of view; none is a stand-in.
  void everySlotOpensItsView() {
    zelvo::test::AppFixture fx;
    CMainFrame* frame = fx.Start();
    QVERIFY(frame != nullptr);
    for (int slot = 0; slot < kViewSlotCount; ++slot) {
      // Only slots that start-up left without a frame are toggled, so every slot ends up open
      // whichever ones start-up reopened.
      if (frame->SlotFrame(slot) == nullptr) frame->ToggleView(slot);
      CView* view = frame->SlotView(slot);
      QVERIFY2(view != nullptr, kViewSlots[static_cast<std::size_t>(slot)].className);
      // The meta-object class name includes the namespace, hence the check for "::" plus the
      // table's class name; a view of any other class fails.
      const QString name = QString::fromLatin1(view->metaObject()->className());
      QVERIFY2(
          name.endsWith(QStringLiteral("::") +
                        QString::fromLatin1(kViewSlots[static_cast<std::size_t>(slot)].className)),
          qPrintable(name));
    }
    // Membership only is checked: each of the eight frames must carry one of these titles, without
    // pairing a title to a slot.
    const QStringList titles = {QStringLiteral("Map View"),
                                QStringLiteral("DGPS View"),
                                QStringLiteral("PPS Timing View"),
                                QStringLiteral("Ephemeris Info View"),
                                QStringLiteral("ZelvoDR Status View"),
                                QStringLiteral("ZelvoDR Sensor View"),
                                QStringLiteral("Wheeltick Graph View"),
                                QStringLiteral("ZelvoSense Graph View")};
    for (int slot : {kSlotMap, kSlotDgps, kSlotTiming, kSlotEphInfo, kSlotDr20, kSlotDr20Sensor,
                     kSlotWheeltick, kSlotZelvoSenseGraph})
      QVERIFY(titles.contains(frame->SlotFrame(slot)->windowTitle()));
  }

  // The program against the dead-reckoning simulated receiver with all
  // nineteen views open: each new view fills, the resend of Disable
  // Broadcast Ephemeris stops at the receiver's acknowledgement, and one
  // picture of every view is kept.
  void everyViewFedByTheSimulatedReceiver() {
    // A fixed seed keeps the simulated data repeatable; eeRequests and deadReckoning widen what
    // the simulator sends so the ephemeris and dead-reckoning views get data.
    zelvo::test::TempDir dir;
    zelvosim::SimOptions sim;
    sim.deadReckoning = true;
    sim.eeRequests = true;
    sim.seed = 11;
    CDemoMode demo;
    QVERIFY2(demo.Prepare(dir.Path(), &sim), demo.Error().c_str());
    // A window rectangle (left, top, right, bottom) for one ini section, passed to
    // CWindowPlacement::Default.
    struct Place {
      const char* section;
      int l, t, r, b;
    };
    const Place places[] = {
        {"VwMap", 0, 0, 560, 560},          {"VwDgps", 520, 0, 1100, 470},
        {"VwTiming", 1100, 0, 1560, 240},   {"VwEph", 0, 560, 800, 1400},
        {"VwDr20", 800, 470, 1560, 1080},   {"VwDr20Sensor", 0, 0, 1180, 430},
        {"VwWheeltick", 520, 0, 1100, 400}, {"VwZelvoSenseGraph", 1100, 240, 1440, 580},
        {"VwNav", 0, 0, 520, 220},          {"VwGeod", 520, 0, 1040, 260},
        {"Main", 0, 0, 1600, 1000},
    };
    {
      // The block closes this CIniFile before the program opens the same path in InitInstance, so
      // start-up reads the views, map settings and placements written here.
      CIniFile ini(demo.IniPath());
      // The map around the simulated vehicle's circle (150 m radius).
      std::vector<CIniEntry> entries = {{"Main", "OpenViews", "1111111111111111111"},
                                        {"VwMap", "Scale", "1.00"},
                                        {"VwMap", "Lat", "47.376900"},
                                        {"VwMap", "Lon", "8.541700"},
                                        {"VwMap", "Ring0", "50"},
                                        {"VwMap", "Ring1", "100"},
                                        {"VwMap", "Ring2", "160"}};
      // Each placement expands into that section's ini entries and is appended after the map
      // settings.
      for (const Place& p : places)
        for (const CIniEntry& e :
             zelvo::CWindowPlacement::Default(p.l, p.t, p.r, p.b).Entries(p.section))
          entries.push_back(e);
      QVERIFY(ini.Write(entries));
    }
    zelvo::test::RecordingPrompt prompt;
    CZelvoDemoApp app;
    app.SetPrompt(&prompt);
    QVERIFY(app.InitInstance(demo.IniPath(), false));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(frame != nullptr);
    frame->show();
    frame->ToggleView(kSlotWheeltick);  // never reopened at start-up
    // The demo starts only after the frame is shown and the wheel-tick view is open, so every view
    // exists when data arrives.
    demo.Start(app);
    QVERIFY(frame->SourceOpen());
    // The views of the receiver's data (the link-health slots that follow
    // them are not flagged here).
    for (int slot = 0; slot <= kSlotSignalFromTracker; ++slot)
      QVERIFY2(frame->SlotView(slot) != nullptr,
               kViewSlots[static_cast<std::size_t>(slot)].className);

    // The unchecked casts rely on each slot holding the class that everySlotOpensItsView verifies.
    auto* map = static_cast<CViewMap*>(frame->SlotView(kSlotMap));
    auto* dgps = static_cast<CViewDgps*>(frame->SlotView(kSlotDgps));
    auto* timing = static_cast<CViewTiming*>(frame->SlotView(kSlotTiming));
    auto* eph = static_cast<CViewEphInfo*>(frame->SlotView(kSlotEphInfo));
    auto* dr = static_cast<CViewDr20*>(frame->SlotView(kSlotDr20));
    auto* sensor = static_cast<CViewDr20Sensor*>(frame->SlotView(kSlotDr20Sensor));
    auto* wheel = static_cast<CViewWheeltick*>(frame->SlotView(kSlotWheeltick));
    auto* sense = static_cast<CViewZelvoSenseGraph*>(frame->SlotView(kSlotZelvoSenseGraph));

    // Each wait below polls until a view shows received data, with generous timeouts for a slow
    // simulator start.
    QTRY_VERIFY_WITH_TIMEOUT(map->Plot().Track().Count() >= 8, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(Text(dgps->Control(1546)) == QStringLiteral("SBAS channel"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!Text(dgps->Control(1553)).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Text(timing->Control(1800)).contains(QLatin1Char(':')), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        Text(eph->Control(2014)).startsWith(QStringLiteral("Request Eph: TimeValid=")), 20000);
    // Comparing against a default-constructed CEphInfoModel passes as soon as any received message
    // has changed the flag rows, even without a hex value in the label.
    QTRY_VERIFY_WITH_TIMEOUT(
        Text(eph->Control(1982 + 31)).contains(QStringLiteral("0x")) ||
            eph->Model().Texts().flagRows != views::CEphInfoModel().Texts().flagRows,
        20000);
    QTRY_VERIFY_WITH_TIMEOUT(Text(dr->StatusLine(0)).endsWith(QStringLiteral("Valid")) ||
                                 Text(dr->StatusLine(0)).contains(QStringLiteral("Invalid")),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(Text(sensor->Package()).startsWith(QStringLiteral("Sensor Package")),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(sense->Means().down > 9, 20000);
    // Five cycles of wheel-tick history, meanwhile the UI thread's longest
    // pause with every view filling (shown, not judged).
    QElapsedTimer clock;
    // A 10 ms timer records the widest gap between its ticks, so any gap well above 10 ms is time
    // the event loop was blocked.
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    beat.start(10);
    // std::clock measures this process's CPU time, which covers both the program and the
    // simulator; for example, 2750 ms over the 5.5 s wait prints 500 ms per second.
    const std::clock_t cpu0 = std::clock();
    QTest::qWait(5500);
    const double cpuMs = (std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    beat.stop();
    qInfo(
        "19 views open: longest pause of the UI thread %lld ms, CPU %.0f ms per second "
        "(program and simulated receiver)",
        longest, cpuMs / 5.5);

    // The receiver answers the ephemeris-state poll; the box repeats
    // Disable Broadcast Ephemeris until the receiver acknowledges it.
    static const std::uint8_t kPollEphState[] = {0xE8, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    // The poll bytes go straight out through the document's main source; the wait then passes once
    // the poll rows differ from a fresh model's.
    QVERIFY(
        frame->Document()->Source().MainSource()->SendData(kPollEphState, sizeof kPollEphState));
    QTRY_VERIFY_WITH_TIMEOUT(
        eph->Model().Texts().pollRows != views::CEphInfoModel().Texts().pollRows, 60000);
    // Checking the box starts the repeated Disable Broadcast Ephemeris; once the acknowledgement
    // text appears, the box is expected to have cleared itself.
    auto* box = static_cast<QCheckBox*>(eph->Control(2024));
    box->click();
    QVERIFY(box->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(Text(eph->Control(2017)),
                              QStringLiteral("Status: Disable Broadcast Eph ACK rcvd."), 60000);
    QVERIFY(!box->isChecked());

    // Live pictures show something.
    QVERIFY(CountColour(map->MapImage(), QRect(QPoint(0, 0), map->MapImage().size()), kRed) > 0);
    // Only exact colours count, so more than 20 green pixels means drawn samples rather than stray
    // antialiasing.
    QVERIFY(CountColour(wheel->Canvas(), wheel->Canvas().rect(), kGreen) > 20);
    QVERIFY(CountColour(sense->Square(), sense->Square().rect(), kGreen) > 20);
    QVERIFY(Text(dgps->Control(1522)).startsWith(QLatin1Char('+')) ||
            Text(dgps->Control(1522)).startsWith(QLatin1Char('-')));
    // Each second ends with the gyroscope and accelerometer data.
    QVERIFY(zelvo::test::ValueText(sensor->Cell(0, 1)).startsWith(QStringLiteral("Gyro2: ")));
    QVERIFY(zelvo::test::ValueText(dr->StateValue(8)) ==
            QStringLiteral("Sensor Package: Wheel Speed & Odo"));

    const QString folder = ArtifactFolder();
    const QString suffix = DensitySuffix(*frame);
    const struct {
      int slot;
      const char* name;
    } shots[] = {{kSlotMap, "map"},
                 {kSlotDgps, "dgps"},
                 {kSlotTiming, "pps_timing"},
                 {kSlotEphInfo, "ephemeris_info"},
                 {kSlotDr20, "dr_status"},
                 {kSlotDr20Sensor, "dr_sensor"},
                 {kSlotWheeltick, "wheeltick_graph"},
                 {kSlotZelvoSenseGraph, "zelvosense_graph"},
                 {kSlotNav, "navigation_short"},
                 {kSlotGeod, "geodetic_short"}};
    for (const auto& s : shots) {
      CFrameView* f = frame->SlotFrame(s.slot);
      QVERIFY2(f != nullptr, s.name);
      QVERIFY(f->grab().save(folder + QStringLiteral("/%1%2.png").arg(s.name, suffix)));
    }
    // Short windows scroll their forms instead of squeezing the rows.
    for (int slot : {kSlotNav, kSlotGeod, kSlotEphInfo})
      QVERIFY2(FormKeepsItsRows(frame->SlotView(slot)),
               kViewSlots[static_cast<std::size_t>(slot)].className);

    // The data source is closed through the same command that opened it before the demo stops.
    frame->OnCommand(cmd::kOpenDataSource);
    QVERIFY(!frame->SourceOpen());
    demo.Stop();
  }

  // Each form view is built alone, with no environment, at 260 by 120, which is too small for its
  // rows. processEvents lets the layout settle, after which the vertical scroll bar must be
  // showing.
  void formViewsScrollInsteadOfSqueezingTheirRows() {
    std::vector<std::unique_ptr<CView>> forms;
    forms.emplace_back(new CViewNav);
    forms.emplace_back(new CViewGeod);
    forms.emplace_back(new CViewDgps);
    forms.emplace_back(new CViewTiming);
    forms.emplace_back(new CViewEphInfo);
    forms.emplace_back(new CViewDr20);
    forms.emplace_back(new CViewDr20Sensor);
    for (auto& v : forms) {
      v->resize(260, 120);
      v->show();
      QCoreApplication::processEvents();
      QVERIFY2(FormKeepsItsRows(v.get()), v->metaObject()->className());
      auto* scroll = v->findChild<QScrollArea*>(QStringLiteral("formScroll"));
      QVERIFY(scroll->verticalScrollBar()->isVisible());
    }
  }

  // A small map window keeps its bar's rows and columns, and scrolls the map.
  void shortMapKeepsItsBar() {
    // The map sits in a frame inside an MDI area and is shrunk to 300 by 120 after
    // OnInitialUpdate. Its control bar must keep its minimum size hint while the map area keeps at
    // least 40 pixels.
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    QMdiArea area;
    area.resize(700, 500);
    auto* map = new CViewMap;
    map->SetEnv(IniEnv(&ini));
    CFrameView* frame = new CFrameView(map, nullptr, nullptr);
    area.addSubWindow(frame);
    area.show();
    frame->show();
    map->OnInitialUpdate();
    frame->resize(300, 120);
    QCoreApplication::processEvents();
    QWidget* bar = map->findChild<QWidget*>(QStringLiteral("ControlBar"));
    QVERIFY(bar != nullptr);
    QVERIFY2(
        bar->height() >= bar->minimumSizeHint().height(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(bar->height()).arg(bar->minimumSizeHint().height())));
    QVERIFY(map->MapArea()->height() >= 40);
    QVERIFY(bar->width() >= bar->minimumSizeHint().width());
    QVERIFY(frame->grab().save(ArtifactFolder() +
                               QStringLiteral("/map_short%1.png").arg(DensitySuffix(*frame))));
  }

  void mapPreferencesButtonsAndTrack() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::test::RecordingPrompt prompt;
    CViewMap map;
    map.SetEnv(IniEnv(&ini, &prompt));
    map.resize(420, 420);
    map.show();
    map.OnInitialUpdate();
    // With an empty ini the map starts at scale 0.3 and without an origin.
    QCOMPARE(map.Plot().View().Scale(), 0.3);
    QVERIFY(!map.Plot().HasOrigin());

    // Invalid scale: the dialog says so and stays open; then valid values.
    zelvo::test::OnNextDialog([](QDialog* d) {
      // The first accept with scale 0 is refused: the dialog stays visible and prompts once. The
      // second accept, with valid values and a ring of 0, closes it.
      auto* dlg = static_cast<CDlgMap*>(d);
      dlg->ScaleEdit()->setText(QStringLiteral("0"));
      dlg->accept();
      QVERIFY(dlg->isVisible());
      dlg->ScaleEdit()->setText(QStringLiteral("1"));
      dlg->LatEdit()->setText(QStringLiteral("47.5"));
      dlg->LonEdit()->setText(QStringLiteral("8.25"));
      dlg->RingEdit(0)->setText(QStringLiteral("50"));
      dlg->RingEdit(1)->setText(QStringLiteral("100"));
      dlg->RingEdit(2)->setText(QStringLiteral("0"));
      dlg->accept();
    });
    QVERIFY(map.OpenSettings());
    QCOMPARE(prompt.calls.size(), std::size_t{1});
    QCOMPARE(prompt.calls[0].text, std::string(CDlgMap::kScaleRangeText));
    // Scale is stored with two decimals and latitude with six, so 1 becomes "1.00" and 47.5
    // becomes "47.500000".
    QCOMPARE(ini.GetString("VwMap", "Scale", ""), std::string("1.00"));
    QCOMPARE(ini.GetString("VwMap", "Lat", ""), std::string("47.500000"));
    QCOMPARE(ini.GetInt("VwMap", "Ring2", -1), 0);
    QCOMPARE(map.Plot().View().Scale(), 1.0);
    QCOMPARE(map.Plot().Geometry().rings, (std::array<int, 3>{50, 100, 0}));
    QCOMPARE(map.Plot().OriginLat(), 47.5);

    // Fixes north of the origin, one metre apart: the newest red.
    auto store = std::make_unique<CData>();
    // Message 255 carries NMEA text in store->text; each GGA is followed by a GSA for the same
    // fix.
    store->mid = 255;
    for (int i = 0; i < 3; ++i) {
      char gga[128];
      // 54*(i+1) gives minutes 30.0054, 30.0108 and 30.0162; with one minute of latitude about
      // 1852 m, the fixes lie about 10, 20 and 30 m north of the 47.5 origin.
      std::snprintf(gga, sizeof gga,
                    "$GPGGA,120000.00,4730.%04d,N,00815.0000,E,1,08,0.9,400.0,M,,M,,*00",
                    54 * (i + 1));
      std::snprintf(store->text, sizeof store->text, "%s", gga);
      store->textLen = static_cast<int>(std::strlen(gga));
      map.OnUpdate(kHintMessage, store.get());
      const char* gsa = "$GPGSA,A,3,04,05,,,,,,,,,,,1.8,0.9,1.5*00";
      std::snprintf(store->text, sizeof store->text, "%s", gsa);
      store->textLen = static_cast<int>(std::strlen(gsa));
      map.OnUpdate(kHintMessage, store.get());
    }
    QCOMPARE(map.Plot().Track().Count(), std::size_t{3});
    const views::PlotPoint newest = map.Plot().View().ToPlot(*map.Plot().Current());
    // At scale 1 (one metre per pixel) the newest fix is about 30 pixels above the centre; the
    // check allows a 5-pixel margin.
    QVERIFY(newest.y < map.Plot().View().Height() / 2.0 - 25);  // 30 m north, 1 m per pixel
    QCOMPARE(
        map.MapImage().pixelColor(QPointF(std::floor(newest.x), std::floor(newest.y)).toPoint() *
                                  map.MapImage().devicePixelRatio()),
        kRed);
    // The labels show a delivery's last values once the event loop turns.
    QTRY_COMPARE_WITH_TIMEOUT(Text(map.Control(1194)), QStringLiteral("UTC Time:"), 10000);
    // "3d" comes from the GSA sentences, whose fix-mode field is 3.
    QCOMPARE(Text(map.Control(1187)), QStringLiteral("3d"));

    // Clear erases the dots; the frame stays.
    map.Clear();
    // Clear empties the track and erases the red dots, while the black frame (more than 400
    // pixels) stays.
    QCOMPARE(map.Plot().Track().Count(), std::size_t{0});
    const QRect plot(QPoint(0, 0), map.MapArea()->size());
    QCOMPARE(CountColour(map.MapImage(), plot, kRed), 0);
    QVERIFY(CountColour(map.MapImage(), plot, Qt::black) > 400);

    // Current as Origin before any MID 2 keeps the stored origin texts.
    map.CurrentAsOrigin();
    // Without a navigation message there is no current position, so the stored origin is
    // unchanged.
    QCOMPARE(ini.GetString("VwMap", "Lat", ""), std::string("47.500000"));
    store->mid = 2;
    store->measNav = {};
    // ECEF x equal to the WGS84 equatorial radius, with y and z zero, is latitude 0 and longitude
    // 0; the stored text then has five decimals, not the dialog's six.
    store->measNav.x = 6378137;
    store->measNav.mode1 = 0x04;
    map.OnUpdate(kHintMessage, store.get());
    map.CurrentAsOrigin();
    QCOMPARE(ini.GetString("VwMap", "Lat", ""), std::string("0.00000"));
    QCOMPARE(map.Plot().OriginLat(), 0.0);

    // Google Earth: the KML track of the log settings, if it exists.
    QVERIFY(!map.Control(2141)->isVisible());
    QUrl opened;
    // The opener is replaced so no outside program is launched, and the URL is captured for
    // comparison.
    map.SetUrlOpener([&opened](const QUrl& url) {
      opened = url;
      return true;
    });
    const std::string kml = dir.File("track.kml");
    QVERIFY(ini.WriteString("Log", "KmlPath", kml));
    // The KML path comes from the Log section; a missing file prompts with its path and returns
    // false, and an empty file created there is enough to open it.
    QVERIFY(!map.OpenKmlTrack());
    QCOMPARE(prompt.calls.back().text, "The KML track " + kml + " does not exist.");
    std::FILE* f = std::fopen(kml.c_str(), "w");
    QVERIFY(f != nullptr);
    std::fclose(f);
    QVERIFY(map.OpenKmlTrack());
    QCOMPARE(opened, QUrl::fromLocalFile(QString::fromStdString(kml)));
  }

  void ephemerisInfoButtonsRunTheirCommands() {
    std::vector<int> commands;
    int resend = 0;
    // The services only record: commands go into a list, and the resend state lives in a local int
    // that the checkbox reads and writes.
    ViewServices services;
    services.command = [&commands](int id) { commands.push_back(id); };
    services.broadcastEphResend = [&resend] { return resend; };
    services.setBroadcastEphResend = [&resend](int state) { resend = state; };
    CViewEphInfo eph;
    eph.SetServices(&services);
    eph.show();
    eph.OnInitialUpdate();
    static_cast<QPushButton*>(eph.Control(2022))->click();
    static_cast<QPushButton*>(eph.Control(2023))->click();
    // The two buttons map, in click order, to the poll and the disable commands.
    QCOMPARE(commands, (std::vector<int>{cmd::kPollEphemerisState, cmd::kDisableBroadcastEph}));
    static_cast<QCheckBox*>(eph.Control(2024))->click();
    // Checking the box sets resend state 2 and unchecking it sets 0.
    QCOMPARE(resend, 2);
    static_cast<QCheckBox*>(eph.Control(2024))->click();
    QCOMPARE(resend, 0);
  }

  void wheeltickRowsAndColours() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CViewWheeltick wheel;
    wheel.SetEnv(IniEnv(&ini));
    wheel.resize(560, 360);
    wheel.show();
    wheel.OnInitialUpdate();
    QCoreApplication::processEvents();
    auto store = std::make_unique<CData>();
    store->mid = 172;
    store->sid = 9;
    // All eleven entries carry the same values, so every sample in a row has the same colour.
    for (int i = 0; i < 11; ++i) {
      zelvo::WheelTickEntry& e = store->wheelTick.entry[i];
      e.validity = 0x3A;  // the right front wheel is missing: row 1 red
      e.odoSpeed = 500;
      e.wheel[0] = 150;
      e.wheel[1] = 100;
      e.wheel[2] = 100;
      e.wheel[3] = 150;  // rear: right slower, blue
    }
    wheel.OnUpdate(kHintMessage, store.get());
    const views::WheeltickLayout& l = wheel.Layout();
    // A row's plot area starts at the text column's right edge and spans the row's wg by h.
    auto rowRect = [&l](int i) {
      const views::SignalRowGeometry& r = l.rows[static_cast<std::size_t>(i)];
      return QRect(views::kSignalTextRight, r.top, r.wg, r.h);
    };
    const QImage& c = wheel.Canvas();
    QVERIFY(CountColour(c, rowRect(0), kGreen) > 10);
    QVERIFY(CountColour(c, rowRect(1), kRed) > 10);
    QCOMPARE(CountColour(c, rowRect(1), kGreen), 0);
    QVERIFY(CountColour(c, rowRect(2), kBlue) > 10);
    // The zero line of a -200..200 row lies at mid-height.
    const views::SignalRowGeometry& r1 = l.rows[1];
    // For a -200..200 row, zero maps to h - ((h-4)/2 + 3); with h = 60 that is 60 - 31 = 29.
    QCOMPARE(wheel.Scales()[1].SampleY(r1, 0), r1.h - ((r1.h - 4) / 2 + 3));

    // Sensor data is no wheel tick: nothing moves.
    const QImage before = wheel.Canvas();
    // The same store with sid 14 must leave the canvas pixel for pixel unchanged.
    store->sid = 14;
    wheel.OnUpdate(kHintMessage, store.get());
    QCOMPARE(wheel.Canvas(), before);
  }

  void senseGraphVectors() {
    CViewZelvoSenseGraph sense;
    sense.resize(300, 300);
    sense.show();
    QCoreApplication::processEvents();
    auto store = std::make_unique<CData>();
    store->mid = 172;
    store->sid = 14;
    store->sensorData.sensorType = 12;
    store->sensorData.count = 1;
    // At 1668 units per m/s², 3336 is 2 m/s² lateral, with every other axis zero.
    store->sensorData.entry[0].value[3] = 2 * 1668;  // lateral 2 m/s2
    sense.OnUpdate(kHintMessage, store.get());
    const views::SenseGraphGeometry& g = sense.Geometry();
    QCOMPARE(g.e, 150);
    // A 300-pixel widget gives a centre e of 150; 2 / 19.62 * 140 is about 14.3, truncated to a
    // 14-pixel vector.
    QCOMPARE(g.latEnd.x, 150 + 14);  // 2 of 19.62 m/s2 over 140 pixels
    QVERIFY(CountColour(sense.Square(), QRect(g.e + 2, g.e - 2, 10, 5), kGreen) > 5);
    // Green right of centre and none on the left show the vector's direction.
    QCOMPARE(CountColour(sense.Square(), QRect(5, g.e - 2, g.e - 20, 5), kGreen), 0);

    // The axes carry units: the marks are 1 g and 2 g, the corner says what
    // a g and an arc's degree are, and the tooltip gives the values.
    const QString tip = sense.ToolTipAt(QPoint(g.e, g.e));
    for (const char* part : {"Lateral acceleration: 2.000 m/s\u00B2", "Down acceleration: 0.000",
                             "Yaw rate: 0.00 \u00B0/s", "1 g and 2 g"})
      QVERIFY2(tip.contains(QString::fromUtf8(part)), qPrintable(tip + " lacks " + part));
    // Only the note is drawn in the corner between the right and down axes.
    const QImage square = sense.Square();
    const qreal dpr = square.devicePixelRatio();
    // Non-black pixels are counted in a 124-by-36 logical region near the bottom-right corner;
    // more than 40 means the units note was drawn there.
    int ink = 0;
    for (int y = qRound((g.size - 40) * dpr); y < qRound((g.size - 4) * dpr); ++y)
      for (int x = qRound((g.size - 130) * dpr); x < qRound((g.size - 6) * dpr); ++x)
        if (square.valid(x, y) && square.pixelColor(x, y) != QColor(Qt::black)) ++ink;
    QVERIFY2(ink > 40, "the units' note");
    // Unlike DensitySuffix, this marks only dpr above 1.5, as "@2x".
    const QString suffix = dpr > 1.5 ? QStringLiteral("@2x") : QString();
    QVERIFY(sense.grab().save(ArtifactFolder() +
                              QStringLiteral("/zelvosense_units%1.png").arg(suffix)));
  }
};

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(StatusViewsTest)
#include "status_views_test.moc"
