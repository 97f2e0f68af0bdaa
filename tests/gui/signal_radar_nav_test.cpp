// The signal, radar, navigation and geodetic views: a few pixels where the
// geometry puts them, the PC clock left alone while its switch is off, the
// radar settings dialog, the form fields, and screenshots of every view fed
// by the simulated receiver.
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>
#include <cstring>
#include <memory>

#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/feed_doc.h"
#include "dialogs/dlg_radar_config.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "messages/nmea.h"
#include "output/pc_clock.h"
#include "platform/clock.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/view_geod.h"
#include "views/view_nav.h"
#include "views/view_radar.h"
#include "views/view_signal.h"
#include "views_model/radar_labels.h"

using namespace zelvo::gui;
namespace views = zelvo::views;

namespace {

const QColor kGreen(20, 210, 20);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// Whether a pixel of colour c lies within radius logical pixels of (x, y).
// Lines one logical pixel wide may fall on either side of the coordinate
// once scaled to device pixels, so the checks allow one pixel.
bool ColourNear(const QImage& image, int x, int y, const QColor& c, int radius = 1) {
  const qreal dpr = image.devicePixelRatio();
  const int x0 = qFloor((x - radius) * dpr), x1 = qCeil((x + radius + 1) * dpr);
  const int y0 = qFloor((y - radius) * dpr), y1 = qCeil((y + radius + 1) * dpr);
  for (int yy = std::max(0, y0); yy < std::min(image.height(), y1); ++yy)
    for (int xx = std::max(0, x0); xx < std::min(image.width(), x1); ++xx)
      if (image.pixelColor(xx, yy) == c) return true;
  return false;
}

int CountColour(const QImage& image, const QRect& logical, const QColor& c) {
  const qreal dpr = image.devicePixelRatio();
  int n = 0;
  for (int y = qFloor(logical.top() * dpr); y < qCeil((logical.bottom() + 1) * dpr); ++y)
    for (int x = qFloor(logical.left() * dpr); x < qCeil((logical.right() + 1) * dpr); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) == c) ++n;
  return n;
}

// Pixels close to colour c: text is drawn smoothed, so its strokes are
// shades of its colour.
int CountLike(const QImage& image, const QRect& logical, const QColor& c) {
  const qreal dpr = image.devicePixelRatio();
  int n = 0;
  for (int y = qFloor(logical.top() * dpr); y < qCeil((logical.bottom() + 1) * dpr); ++y)
    for (int x = qFloor(logical.left() * dpr); x < qCeil((logical.right() + 1) * dpr); ++x) {
      if (!image.valid(x, y)) continue;
      const QColor p = image.pixelColor(x, y);
      const int d = std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue());
      if (d <= 90) ++n;
    }
  return n;
}

// Pixels of any colour but c.
int CountOther(const QImage& image, const QRect& logical, const QColor& c) {
  const qreal dpr = image.devicePixelRatio();
  int n = 0;
  for (int y = qFloor(logical.top() * dpr); y < qCeil((logical.bottom() + 1) * dpr); ++y)
    for (int x = qFloor(logical.left() * dpr); x < qCeil((logical.right() + 1) * dpr); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) != c) ++n;
  return n;
}

QImage Grab(QWidget& w) {
  return w.grab().toImage();
}

ViewEnv IniEnv(CIniFile* ini, IPrompt* prompt = nullptr) {
  ViewEnv env;
  env.ini = ini;
  env.prompt = prompt;
  return env;
}

// A store filled message by message.
struct Feed {
  std::unique_ptr<CData> store = std::make_unique<CData>();

  CData& Tracker() {
    store->mid = 4;
    store->measTracker = {};
    return *store;
  }
  void Channel(int i, int svid, int az, int el, int cno, std::uint16_t state = 0xBF) {
    zelvo::TrackerChannel& ch = store->measTracker.ch[i];
    ch.svid = static_cast<std::uint8_t>(svid);
    ch.azimuth = static_cast<std::uint8_t>(az);
    ch.elevation = static_cast<std::uint8_t>(el);
    ch.state = state;
    for (int k = 0; k < 10; ++k) ch.cno[k] = static_cast<std::uint8_t>(cno);
    ch.avgCno = static_cast<std::uint8_t>(cno);
  }
  // On the equator at longitude 0, 2 m/s to the east.
  CData& Nav(std::initializer_list<int> used, std::uint8_t mode1 = 0x04) {
    store->mid = 2;
    store->measNav = {};
    store->measNav.x = 6378137;
    store->measNav.vy = 16;
    store->measNav.mode1 = mode1;
    store->measNav.mode2 = 0x02;
    store->measNav.week = 2347;
    store->measNav.tow = 17280000;
    int i = 0;
    for (int prn : used) store->measNav.prn[i++] = static_cast<std::uint8_t>(prn);
    store->measNav.svsInFix = static_cast<std::uint8_t>(i);
    return *store;
  }
};

class ManualClock : public IClock {
 public:
  std::int64_t ms = 0;
  std::int64_t NowMs() const override { return ms; }
};

class RecordingSetter : public zelvo::IClockSetter {
 public:
  std::vector<std::int64_t> set;
  bool SetUtcMs(std::int64_t unixMs) override {
    set.push_back(unixMs);
    return true;
  }
};

QString ArtifactFolder() {
  QString dir = qEnvironmentVariable("ZELVO_ARTIFACTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts");
  dir += QStringLiteral("/views");
  QDir().mkpath(dir);
  return dir;
}

// Suffix of artifact names: the pixel density they were taken at.
QString DensitySuffix(const QWidget& w) {
  const qreal dpr = w.devicePixelRatioF();
  return dpr == 1.0 ? QString() : QStringLiteral("@%1x").arg(dpr);
}

// Hands every binary tracker message to the tracker-fed signal view as the
// measurement engine's tracker block, and keeps the last records for NMEA.
class CTrackerRelay : public CView {
 public:
  explicit CTrackerRelay(CView* target) : CView(kSlotOutput), m_Target(target) {}
  void OnUpdate(int hint, CData* store) override {
    if (hint != kHintMessage || store == nullptr) return;
    if (store->mid == 4) {
      lastTracker = store->measTracker;
      haveTracker = true;
      ++trackerCount;
      if (m_Target != nullptr) {
        m_Relay->mid = 68;
        m_Relay->sid = 4;
        m_Relay->meTracker = store->measTracker;
        m_Target->OnUpdate(kHintMessage, m_Relay.get());
      }
    } else if (store->mid == 41) {
      lastGeod = store->geodNav;
      haveGeod = true;
    }
  }
  zelvo::MeasTrackerRecord lastTracker{};
  zelvo::GeodNavRecord lastGeod{};
  bool haveTracker = false;
  bool haveGeod = false;
  int trackerCount = 0;

 private:
  CView* m_Target;
  std::unique_ptr<CData> m_Relay = std::make_unique<CData>();
};

void FeedText(CView& view, CData& store, const char* text) {
  store.mid = 255;
  store.SetTextSource(0);
  store.SetText(text, static_cast<int>(std::strlen(text)));
  view.OnUpdate(kHintMessage, &store);
}

// Feeds the NMEA sentences of a geodetic record and a tracker record, line
// by line, as a receiver in NMEA mode sends them.
void FeedNmea(CView& view, const zelvo::GeodNavRecord& geod,
              const zelvo::MeasTrackerRecord& tracker) {
  char text[4096];
  std::size_t used = ZelvoProtocolLib::AppendGeodNavSentences(geod, text, sizeof text, 0);
  ZelvoProtocolLib::AppendGsvSentences(tracker, text, sizeof text, used);
  // GSV before GSA: a GSA draws the GSV entries gathered so far.
  std::vector<std::string> lines, gsv;
  for (const QString& l : QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const std::string line = l.trimmed().toStdString();
    (line.compare(0, 6, "$GPGSV") == 0 ? gsv : lines).push_back(line);
  }
  auto store = std::make_unique<CData>();
  for (const std::string& l : gsv) FeedText(view, *store, l.c_str());
  for (const std::string& l : lines) FeedText(view, *store, l.c_str());
}

}  // namespace

class SignalRadarNavTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { zelvo::test::AppFixture::Settle(); }

  void radarDrawsAUsedSatelliteGreenWhereItsAzimuthAndElevationPutIt() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CViewRadar view;
    view.SetEnv(IniEnv(&ini));
    view.resize(200, 200);
    view.show();
    view.OnInitialUpdate();
    QCOMPARE(view.Geometry().r, 85);

    Feed f;
    f.Tracker();
    f.Channel(0, 7, 60, 90, 41);      // azimuth 90, elevation 45: used
    f.Channel(1, 12, 180, 0, 0);      // azimuth 270 on the horizon: no lock
    f.Channel(2, 138, 120, 120, 35);  // azimuth 180, elevation 60: not used
    view.OnUpdate(kHintMessage, f.store.get());
    view.OnUpdate(kHintMessage, &f.Nav({7}));

    QImage img = Grab(view);
    // North up: SV 7 right of the centre, half way out.
    QVERIFY(ColourNear(img, 142 + 10, 100, kGreen));  // panel arm
    QVERIFY(ColourNear(img, 142 - 10, 100, kGreen));
    QVERIFY(ColourNear(img, 142, 106, kGreen));  // body under the label
    QVERIFY2(ColourNear(img, 15 + 14, 100, kRed), "SV 12: bracket on the left horizon");
    QVERIFY2(ColourNear(img, 100, 100 + 28, kBlue, 2), "SV 138 below the centre");
    QVERIFY2(ColourNear(img, 115, 100, kRed), "arrow towards the east");
    // The "N" sits just outside the outer circle; these strips hold its
    // strokes but not the circle: above the circle's top, left of its left
    // end.
    const QRect aboveTop(95, 10, 11, 4), leftOfLeft(9, 95, 4, 11);
    QVERIFY2(CountLike(img, aboveTop, kGreen) > 2, "N at the top");
    QCOMPARE(CountLike(img, leftOfLeft, kGreen), 0);

    // Heading up: the 90-degree heading turns east to the top.
    ini.WriteInt("VwRad", "Orientation", 1);
    view.OnUpdate(kHintSettings, nullptr);
    img = Grab(view);
    QVERIFY2(ColourNear(img, 100 + 10, 58, kGreen), "SV 7 at the top");
    QVERIFY2(ColourNear(img, 100, 80, kRed), "arrow up");
    QVERIFY2(CountLike(img, leftOfLeft, kGreen) > 2, "N at the left end");
    QCOMPARE(CountLike(img, aboveTop, kGreen), 0);
    QVERIFY2(ColourNear(img, 100 + 14, 185, kRed), "SV 12 now at the bottom");
  }

  // Clusters of satellites: every label readable beside its symbol, none
  // over another symbol; hovering a satellite tells what it is. The picture
  // goes to artifacts/views/radar_cluster.png.
  void radarClusterKeepsLabelsApartAndTooltipsTellEachSatellite() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CViewRadar view;
    view.SetEnv(IniEnv(&ini));
    view.resize(330, 300);
    view.show();
    view.OnInitialUpdate();

    Feed f;
    // The cluster, with SV 19's C/No and azimuth byte as given.
    const auto feed = [&](int cno19, int az19) {
      f.Tracker();
      // Azimuth bytes of 1.5 degrees, elevation bytes of half a degree.
      f.Channel(0, 19, az19, 80, cno19);     // azimuth 120, elevation 40
      f.Channel(1, 27, 83, 86, 40);          // azimuth 124.5, elevation 43
      f.Channel(2, 1, 200, 40, 33);          // azimuth 300, elevation 20
      f.Channel(3, 20, 202, 36, 0, 0x0001);  // searching: no lock
      f.Channel(4, 17, 30, 140, 47);         // azimuth 45, elevation 70
      f.Channel(5, 18, 35, 144, 46);         // azimuth 52.5, elevation 72
      f.Channel(6, 5, 133, 60, 38);          // two on one spot
      f.Channel(7, 6, 133, 60, 37);          //
      f.Channel(8, 9, 167, 120, 44);         // azimuth 250.5, elevation 60: alone
      f.Channel(9, 133, 100, 50, 36);        // an SBAS satellite
      view.OnUpdate(kHintMessage, f.store.get());
      view.OnUpdate(kHintMessage, &f.Nav({19, 27, 1, 17, 18, 5, 9}));
    };
    feed(42, 80);

    const QImage img = Grab(view);
    const QString suffix = DensitySuffix(view);
    QVERIFY(img.save(ArtifactFolder() + QStringLiteral("/radar_cluster%1.png").arg(suffix)));

    const auto& places = view.LabelPlaces();
    const auto& req = view.LabelRequests();
    QCOMPARE(places.size(), std::size_t{10});
    const double scale = view.Geometry().scale;
    for (std::size_t i = 0; i < places.size(); ++i) {
      for (std::size_t j = 0; j < places.size(); ++j) {
        if (i == j) continue;
        QVERIFY2(!views::Overlaps(places[i].rect, places[j].rect), "labels apart");
        QVERIFY2(!views::Overlaps(places[i].rect,
                                  views::SymbolBounds(req[j].at, req[j].labelLength, scale)),
                 "no label over another symbol");
      }
      // A label moved beside its symbol shows on a tag of the satellite's
      // colour, drawn over everything else.
      if (!places[i].inside) {
        const views::PixelRect& r = places[i].rect;
        const QRect tag(r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2);
        const QColor colour = i == 3 ? kRed : (i == 7 || i == 9) ? kBlue : kGreen;
        QVERIFY2(CountLike(img, tag, colour) > tag.width() * tag.height() / 3,
                 qPrintable(QStringLiteral("tag of label %1").arg(i)));
      }
    }
    QVERIFY2(places[8].inside, "SV 9 stands alone: its label stays in its body");
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7})
      QVERIFY2(!places[static_cast<std::size_t>(i)].inside, "clustered");

    // Elevation rings and the four compass points.
    const views::RadarGeometry& g = view.Geometry();
    const QColor dimGreen(20, 120, 20), grey(150, 150, 150);
    QVERIFY2(CountColour(img, QRect(g.centre.x - 3, g.origin.y, 7, g.margin), kGreen) > 2, "N");
    QVERIFY2(CountLike(img, QRect(g.origin.x + g.side - g.margin, g.centre.y - 5, g.margin, 11),
                       grey) > 2,
             "E");
    QVERIFY2(CountLike(img, QRect(g.origin.x, g.centre.y - 5, g.margin, 11), grey) > 2, "W");
    QVERIFY2(CountLike(img, QRect(g.centre.x - 5, g.origin.y + g.side - g.margin, 11, g.margin),
                       grey) > 2,
             "S");
    const double radius30 = 2 * g.r / 3.0;
    const QPoint ring30(g.centre.x + static_cast<int>(radius30 * std::sin(0.75 * M_PI)),
                        g.centre.y - static_cast<int>(radius30 * std::cos(0.75 * M_PI)));
    QVERIFY2(CountLike(img, QRect(ring30 - QPoint(8, 6), QSize(17, 13)), dimGreen) > 5,
             "30 degrees written on its ring");

    // Tooltips: the satellite under the pointer, both where two lie on one
    // spot, the one whose label was moved, nothing on empty sky.
    const QPoint at19(req[0].at.x, req[0].at.y);
    const QString tip19 = view.ToolTipAt(at19);
    for (const char* part : {"SV 19", "Azimuth: 120\u00B0", "Elevation: 40\u00B0", "C/No: 42 dB-Hz",
                             "State: BF (acquired", "Used in fix: yes"})
      QVERIFY2(tip19.contains(QString::fromUtf8(part)), qPrintable(tip19 + " lacks " + part));
    QVERIFY(!tip19.contains(QStringLiteral("SV 27")) ||
            tip19.indexOf("SV 19") < tip19.indexOf("SV 27"));
    const QString tip20 = view.ToolTipAt(QPoint(req[3].at.x, req[3].at.y));
    QVERIFY2(tip20.contains(QStringLiteral("State: 01 (acquired)")), qPrintable(tip20));
    QVERIFY2(tip20.contains(QStringLiteral("Used in fix: no")), qPrintable(tip20));
    const QString both = view.ToolTipAt(QPoint(req[6].at.x, req[6].at.y));
    QVERIFY2(both.contains(QStringLiteral("SV 5<")) && both.contains(QStringLiteral("SV 6<")),
             qPrintable(both));
    const views::PixelRect moved = places[7].rect;
    QVERIFY(view.ToolTipAt(QPoint((moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2))
                .startsWith(QStringLiteral("<b>SV 6<")));
    QVERIFY(view.ToolTipAt(QPoint(g.centre.x - g.r * 4 / 5, g.centre.y + g.r / 2)).isEmpty());

    // The tooltip shows when the pointer rests on the satellite.
    QHelpEvent help(QEvent::ToolTip, at19, view.mapToGlobal(at19));
    QCoreApplication::sendEvent(&view, &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    QVERIFY(QToolTip::text().contains(QStringLiteral("SV 19")));
    QToolTip::hideText();

    // A scene that draws the same picture (only a signal changed) leaves
    // the picture as it is, yet the tooltip tells the newest signal; a
    // satellite that moves is drawn where it went.
    feed(43, 80);
    QVERIFY2(view.ToolTipAt(at19).contains(QStringLiteral("C/No: 43 dB-Hz")),
             qPrintable(view.ToolTipAt(at19)));
    QCOMPARE(Grab(view), img);
    feed(43, 120);  // azimuth 180
    QVERIFY(Grab(view) != img);
    QVERIFY(view.ToolTipAt(at19).isEmpty() || !view.ToolTipAt(at19).contains("SV 19"));
  }

  void signalRowsAreColouredAndTheChartScrollsByOneCycle() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CViewSignal view;
    view.SetEnv(IniEnv(&ini));
    view.resize(452, 350);
    view.show();
    view.OnInitialUpdate();
    const views::SignalRowGeometry& r = view.Layout().rows[0];
    QCOMPARE(r.s, 4);

    Feed f;
    f.Tracker();
    f.Channel(0, 7, 60, 90, 40);
    f.Channel(2, 9, 10, 10, 30);
    view.OnUpdate(kHintMessage, f.store.get());
    view.OnUpdate(kHintMessage, &f.Nav({7}));
    QCOMPARE(view.FrameTitle(), QStringLiteral("Signal View - Zelvo Binary"));

    QImage img = Grab(view);
    const int x = views::kSignalTextRight + r.SampleX(5);
    const int yTop = r.top + r.SampleY(40);
    QVERIFY2(ColourNear(img, x, yTop + 3, kGreen), "bar of the newest cycle");
    QVERIFY2(CountLike(img, QRect(5, r.top, 200, r.h), kGreen) > 20, "row texts");
    QVERIFY(CountLike(img, QRect(5, view.Layout().rows[2].top, 200, r.h), kBlue) > 20);
    const QRect row1(0, view.Layout().rows[1].top + 1, 210, r.h - 2);
    // An empty channel stays blank.
    QCOMPARE(CountOther(img, row1, Qt::white), 0);

    // Next second: SV 7 is no longer used. Its green bars move one cycle
    // to the left and the newest cycle is blue.
    view.OnUpdate(kHintMessage, &f.Tracker());
    f.Channel(0, 7, 60, 90, 40);
    view.OnUpdate(kHintMessage, f.store.get());
    view.OnUpdate(kHintMessage, &f.Nav({}));
    img = Grab(view);
    QVERIFY(ColourNear(img, x - (r.wc - 1), yTop + 3, kGreen));
    QVERIFY(ColourNear(img, x, yTop + 3, kBlue));
    QVERIFY(!ColourNear(img, x, yTop + 3, kGreen, 0));

    // A source being opened empties the charts.
    view.OnUpdate(kHintSourceOpened, nullptr);
    img = Grab(view);
    QVERIFY(!ColourNear(img, x - (r.wc - 1), yTop + 3, kGreen, 2));
  }

  // The colours, the state codes and the axes explained: a legend strip
  // under the rows and tooltips on the column labels, the rows, the charts
  // and the legend. Pictures: artifacts/views/signal_legend.png and the
  // tooltip of a row, signal_tooltip.png.
  void signalLegendAndTooltipsExplainColoursStatesAndAxes() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    CViewSignal view;
    view.SetEnv(IniEnv(&ini));
    view.resize(460, 368);
    view.show();
    view.OnInitialUpdate();

    Feed f;
    f.Tracker();
    f.Channel(0, 19, 80, 80, 42);
    f.Channel(1, 27, 83, 86, 40);
    f.Channel(3, 20, 202, 36, 0, 0x0001);
    view.OnUpdate(kHintMessage, f.store.get());
    view.OnUpdate(kHintMessage, &f.Nav({19}));
    const QImage img = Grab(view);
    const QString suffix = DensitySuffix(view);
    QVERIFY(img.save(ArtifactFolder() + QStringLiteral("/signal_legend%1.png").arg(suffix)));

    // The strip lies below the last row and shows the three colours with
    // their words.
    const QRect legend = view.LegendRect();
    QVERIFY(legend.height() >= 14);
    QCOMPARE(legend.bottom(), view.height() - 1);
    QVERIFY(view.Layout().rows[11].bottom < legend.top());
    for (const QColor& c : {kGreen, kBlue, kRed})
      QVERIFY2(CountColour(img, legend, c) >= 36, qPrintable(c.name()));
    QVERIFY2(CountLike(img, legend, Qt::black) > 100, "the legend's words");

    const views::SignalRowGeometry& r0 = view.Layout().rows[0];
    const int stateX = r0.textX[1] + 5;
    const QString row0 = view.ToolTipAt(QPoint(stateX, r0.top + 5));
    for (const char* part :
         {"SV 19", "channel 1", "State: BF (acquired, carrier phase valid, bit sync, subframe sync",
          "Azimuth: 120\u00B0", "Elevation: 40\u00B0", "C/No: 42 dB-Hz",
          "Green: locked, used in fix"})
      QVERIFY2(row0.contains(QString::fromUtf8(part)), qPrintable(row0 + " lacks " + part));
    const QString row3 = view.ToolTipAt(QPoint(stateX, view.Layout().rows[3].top + 5));
    QVERIFY2(row3.contains(QStringLiteral("State: 01 (acquired)")), qPrintable(row3));
    QVERIFY2(row3.contains(QStringLiteral("Red: no lock")), qPrintable(row3));
    QVERIFY2(view.ToolTipAt(QPoint(stateX, view.Layout().rows[2].top + 5)).isEmpty(),
             "an empty channel tells nothing");

    const int labelY = r0.top - 10;
    const struct {
      QPoint at;
      const char* part;
    } spots[] = {
        {{r0.textX[0] + 5, labelY}, "SV: the satellite"},
        {{stateX, labelY}, "ephemeris available"},
        {{r0.textX[2] + 5, labelY}, "degrees clockwise from north"},
        {{r0.textX[3] + 5, labelY}, "elevation above the horizon, degrees"},
        {{r0.textX[4] + 5, labelY}, "dB-Hz"},
        {{views::kSignalTextRight + 20, labelY}, "newest at the right"},
        {{views::kSignalTextRight + 20, view.Layout().rows[5].top + 5}, "15 dB-Hz at the bottom"},
        {{r0.graphRight + 3, r0.top + 3}, "50 dB-Hz at the top"},
        {{legend.left() + 20, legend.center().y()}, "locked, not used"},
    };
    for (const auto& spot : spots) {
      const QString tip = view.ToolTipAt(spot.at);
      QVERIFY2(tip.contains(QString::fromUtf8(spot.part)), qPrintable(tip + " lacks " + spot.part));
    }

    // The tooltip shows when the pointer rests on a row.
    const QPoint at(stateX, r0.top + 5);
    QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
    QCoreApplication::sendEvent(&view, &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    QVERIFY(QToolTip::text().contains(QStringLiteral("SV 19")));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible())
        QVERIFY(
            w->grab().save(ArtifactFolder() + QStringLiteral("/signal_tooltip%1.png").arg(suffix)));
    QToolTip::hideText();

    // Fed from NMEA, whose GSV has no tracking state, a row says where it
    // came from rather than a state of 00.
    CViewSignal nmea;
    nmea.SetEnv(IniEnv(&ini));
    nmea.resize(460, 368);
    nmea.show();
    nmea.OnInitialUpdate();
    f.Tracker().measTracker.chans = 12;
    f.Channel(0, 19, 80, 80, 42);
    FeedNmea(nmea, zelvo::GeodNavRecord{}, f.store->measTracker);
    const QString fromNmea = nmea.ToolTipAt(QPoint(stateX, r0.top + 5));
    QVERIFY2(fromNmea.contains(QStringLiteral("SV 19")), qPrintable(fromNmea));
    QVERIFY2(fromNmea.contains(QStringLiteral("From NMEA GSV")), qPrintable(fromNmea));
    QVERIFY2(!fromNmea.contains(QStringLiteral("State")), qPrintable(fromNmea));
    QVERIFY2(fromNmea.contains(QStringLiteral("C/No: 42 dB-Hz")), qPrintable(fromNmea));
    // Binary data again: the state is back.
    nmea.OnUpdate(kHintMessage, f.store.get());
    nmea.OnUpdate(kHintMessage, &f.Nav({19}));
    QVERIFY(nmea.ToolTipAt(QPoint(stateX, r0.top + 5)).contains(QStringLiteral("State: BF")));

    // The tracker-fed view has no solution: its legend tells locked, SBAS
    // and no lock.
    CViewSignalFromTracker tracker;
    tracker.resize(460, 368);
    tracker.show();
    const QImage t = Grab(tracker);
    QVERIFY(CountColour(t, tracker.LegendRect(), QColor(20, 210, 210)) >= 36);
    QCOMPARE(CountColour(t, tracker.LegendRect(), kGreen), 0);
  }

  void pcClockIsLeftAloneWhileTheSwitchIsOff() {
    ManualClock clock;
    clock.ms = 1000LL * 1000000000;  // 2001: far from the receiver's time
    RecordingSetter setter;
    zelvo::CPcClockUpdater updater(clock, setter, nullptr);
    bool on = false;
    ViewEnv env;
    env.setPcTime = [&on] { return on; };
    env.clock = &updater;
    CViewSignal view;
    view.SetEnv(env);
    view.resize(452, 350);

    Feed f;
    auto drawOnce = [&](std::uint8_t mode1) {
      f.Tracker();
      f.Channel(0, 7, 60, 90, 40);
      view.OnUpdate(kHintMessage, f.store.get());
      view.OnUpdate(kHintMessage, &f.Nav({7}, mode1));
    };
    drawOnce(0x04);
    drawOnce(0x04);
    QVERIFY(setter.set.empty());

    on = true;
    drawOnce(0x00);
    QVERIFY2(setter.set.empty(), "no time without a mode");
    drawOnce(0x04);
    QCOMPARE(setter.set.size(), std::size_t{1});
    QCOMPARE(setter.set[0], zelvo::CPcClockUpdater::TargetUtcMs(2347, 17280000));
  }

  void radarSettingsDialogValidatesAndStores() {
    zelvo::test::TempDir dir;
    CIniFile ini(dir.File("ZelvoDemo.ini"));
    zelvo::test::RecordingPrompt prompt;
    CViewRadar view;
    view.SetEnv(IniEnv(&ini, &prompt));
    view.resize(200, 200);
    view.OnInitialUpdate();
    QCOMPARE(view.OuterRadVel(), 4.0);

    zelvo::test::OnNextDialog([](QDialog* d) {
      auto* dlg = qobject_cast<CDlgRadarConfig*>(d);
      QVERIFY(dlg != nullptr);
      QVERIFY(dlg->NorthUp()->isChecked());
      QVERIFY(!dlg->PositionEdit()->isEnabled());
      dlg->VelocityEdit()->setText(QStringLiteral("0"));
      dlg->accept();  // refused: stays open
      QVERIFY(dlg->isVisible());
      dlg->VelocityEdit()->setText(QStringLiteral("2000.5"));
      dlg->accept();
      QVERIFY(dlg->isVisible());
      dlg->VelocityEdit()->setText(QStringLiteral(" 3.5 "));
      dlg->HeadingUp()->setChecked(true);
      dlg->accept();
    });
    QVERIFY(view.OpenSettings());
    QCOMPARE(prompt.Texts(), (std::vector<std::string>(2, CDlgRadarConfig::kVelocityRangeText)));
    QCOMPARE(ini.GetString("VwRad", "OuterRadVel", ""), std::string("3.50"));
    QCOMPARE(ini.GetInt("VwRad", "Orientation", -1), 1);
    QCOMPARE(ini.GetInt("VwRad", "OuterRadPos", -1), 20);
    QCOMPARE(view.OuterRadVel(), 3.5);
    QCOMPARE(view.Orientation(), 1);

    // A stored speed that is not a number reads as 0.
    ini.WriteString("VwRad", "OuterRadVel", "fast");
    view.OnUpdate(kHintSettings, nullptr);
    QCOMPARE(view.OuterRadVel(), 0.0);
  }

  void formViewsShowTheirFields() {
    Feed f;
    CViewNav nav;
    nav.SetTarget(8);
    for (auto [m2, tow] : {std::pair{1, 10000}, {0, 10100}, {2, 10200}}) {
      CData& d = f.Nav({3, 5}, 0x94);
      d.measNav.mode2 = static_cast<std::uint8_t>(m2);
      d.measNav.tow = static_cast<std::uint32_t>(tow);
      nav.OnUpdate(kHintMessage, &d);
    }
    // The forms show the last message once the event loop has turned.
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(nav.Control(1206)),
                              QStringLiteral("3d(AltFilter)+Dgps"), 30000);
    QCOMPARE(zelvo::test::ValueText(nav.Control(1211)), QStringLiteral("2 SVs used in fix: 3 5"));
    QCOMPARE(zelvo::test::ValueText(nav.Control(1215)), QStringLiteral("90\u00B0"));
    QCOMPARE(zelvo::test::ValueText(nav.Control(2142)),
             QStringLiteral("66.7% (2 positions with valid nav/3 positions)"));
    QCOMPARE(zelvo::test::ValueText(nav.Control(2143)),
             QStringLiteral("TOW of last NoNav Position: 101"));

    CViewGeod geod;
    geod.SetTarget(8);
    geod.OnInitialUpdate();
    QCOMPARE(zelvo::test::ValueText(geod.Control(1562)), QStringLiteral("GPS Wk: ; TOW:"));
    f.store->mid = 41;
    f.store->geodNav.navValid = 0x0105;
    f.store->geodNav.svidList = 0x80000005u;
    f.store->geodNav.addModeInfo = 0x80;
    geod.OnUpdate(kHintMessage, f.store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(geod.Control(1560)),
                              QStringLiteral("Nav Validity: Invalid (h p g c d V h F)"), 30000);
    QCOMPARE(zelvo::test::ValueText(geod.Control(1586)), QStringLiteral("1 3 32 "));
    QCOMPARE(zelvo::test::ValueText(geod.Control(1588)), QStringLiteral("DR Direction: N/A"));
    geod.show();
    QTest::mouseDClick(geod.Control(1565), Qt::RightButton);
    QVERIFY(!geod.InterpretByTarget());
    geod.OnUpdate(kHintMessage, f.store.get());
    QTRY_COMPARE_WITH_TIMEOUT(zelvo::test::ValueText(geod.Control(1588)),
                              QStringLiteral("DR Direction: Reverse"), 30000);
  }

  // The program against the simulated receiver with the five views open;
  // one picture of each view (and of the NMEA plots fed with the same
  // receiver's data as sentences) for people to look at.
  void screenshotsOfEveryViewFedByTheSimulatedReceiver() {
    zelvo::test::TempDir dir;
    CDemoMode demo;
    QVERIFY2(demo.Prepare(dir.Path()), demo.Error().c_str());
    {
      CIniFile ini(demo.IniPath());
      std::vector<CIniEntry> entries = {{"Main", "OpenViews", "1010000101000000001"}};
      const struct {
        const char* section;
        int l, t, r, b;
      } places[] = {{"VwSig", 0, 0, 470, 360},      {"VwSigTrk", 0, 360, 470, 720},
                    {"VwRad", 470, 0, 800, 300},    {"VwNav", 470, 300, 1000, 720},
                    {"VwGeod", 1000, 0, 1520, 720}, {"Main", 0, 0, 1540, 860}};
      for (const auto& p : places)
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
    CView* tracker = frame->SlotView(kSlotSignalFromTracker);
    QVERIFY(tracker != nullptr);
    CTrackerRelay relay(tracker);
    relay.AttachDocument(frame->Document());
    demo.Start(app);
    QVERIFY(frame->SourceOpen());

    // Six tracker epochs: the five cycles of the charts fill.
    QTRY_VERIFY_WITH_TIMEOUT(relay.trackerCount >= 6 && relay.haveGeod, 60000);

    const QString folder = ArtifactFolder();
    const QString suffix = DensitySuffix(*frame);
    const struct {
      int slot;
      const char* name;
    } shots[] = {{kSlotSignal, "signal"},
                 {kSlotSignalFromTracker, "signal_from_tracker"},
                 {kSlotRadar, "radar"},
                 {kSlotNav, "navigation"},
                 {kSlotGeod, "geodetic"}};
    for (const auto& s : shots) {
      CFrameView* f = frame->SlotFrame(s.slot);
      QVERIFY2(f != nullptr, s.name);
      const QString path = folder + QStringLiteral("/%1%2.png").arg(s.name, suffix);
      QVERIFY(f->grab().save(path));
    }
    // The poll opened the Response view over the radar: the main window is
    // shown without it.
    if (CFrameView* response = frame->SlotFrame(kSlotResponse)) response->close();
    QCoreApplication::processEvents();
    QVERIFY(frame->grab().save(folder + QStringLiteral("/main_window%1.png").arg(suffix)));

    // Live pictures show something: satellites in the radar, green rows.
    QImage radar = Grab(*frame->SlotView(kSlotRadar));
    QVERIFY(CountColour(radar, radar.rect(), kGreen) > 200);
    QVERIFY(CountLike(Grab(*frame->SlotView(kSlotSignal)), QRect(5, 30, 200, 300), kGreen) > 50);
    auto* nav = static_cast<CViewNav*>(frame->SlotView(kSlotNav));
    QVERIFY(zelvo::test::ValueText(nav->Control(1212)).startsWith(QStringLiteral("47.")));

    // The NMEA plots, fed with the same receiver's last epoch as sentences.
    CViewSignal nmeaSignal;
    nmeaSignal.resize(460, 350);
    nmeaSignal.show();
    nmeaSignal.OnInitialUpdate();
    CViewRadar nmeaRadar;
    nmeaRadar.resize(330, 300);
    nmeaRadar.show();
    nmeaRadar.OnInitialUpdate();
    CViewNav nmeaNav;
    nmeaNav.resize(520, 420);
    nmeaNav.show();
    for (CView* v : std::initializer_list<CView*>{&nmeaSignal, &nmeaRadar, &nmeaNav})
      FeedNmea(*v, relay.lastGeod, relay.lastTracker);
    QVERIFY(nmeaSignal.grab().save(folder + QStringLiteral("/signal_nmea%1.png").arg(suffix)));
    QVERIFY(nmeaRadar.grab().save(folder + QStringLiteral("/radar_nmea%1.png").arg(suffix)));
    QVERIFY(nmeaNav.grab().save(folder + QStringLiteral("/navigation_nmea%1.png").arg(suffix)));
    radar = Grab(nmeaRadar);
    QVERIFY(CountColour(radar, radar.rect(), kGreen) > 200);

    // Setup > GPS Time --> PC Time reaches the signal view and is stored. It
    // is switched back before another message can be handled: a live session
    // must not set this machine's clock.
    CView* signal = frame->SlotView(kSlotSignal);
    QVERIFY(!EnvSetPcTime(signal, ViewEnv{}));
    frame->OnCommand(cmd::kGpsTimeToPcTime);
    const bool switchedOn = EnvSetPcTime(signal, ViewEnv{});
    const int stored = CIniFile(demo.IniPath()).GetInt("ReceiverInit", "SetPCTime", -1);
    frame->OnCommand(cmd::kGpsTimeToPcTime);
    QVERIFY(switchedOn);
    QCOMPARE(stored, 1);
    QCOMPARE(CIniFile(demo.IniPath()).GetInt("ReceiverInit", "SetPCTime", -1), 0);

    relay.DetachDocument();
    if (frame->Document() != nullptr) frame->Document()->RemoveView(&relay);
    demo.Stop();
    app.ExitInstance();
  }
};

QTEST_MAIN(SignalRadarNavTest)
#include "signal_radar_nav_test.moc"
