// The map for a moving receiver: a car at 30 m/s for a minute fed through
// the document one second at a time keeps its current fix in the plot in
// follow mode, fixes outside the plot are not drawn (never pinned to the
// frame), the accuracy circle sits round the current fix; the wheel, the
// keys and dragging move the window, Fit shows every fix; with every view
// open and tiled on a 1600x1000 desktop the bar shows each of its values
// whole. Pictures: artifacts/views/map_follow, map_zoomed, map_fitted
// (@2x at twice the pixel density).
#include <QDir>
#include <QMdiArea>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/feed_doc.h"
#include "app/target_software.h"
#include "app/view_slots.h"
#include "gui_test_util.h"
#include "messages/cdata.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/view_map.h"

using namespace zelvo::gui;
namespace views = zelvo::views;

namespace {

QString ShotFolder() {
  QString dir = qEnvironmentVariable("ZELVO_VIEW_SHOTS");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/artifacts/views");
  QDir().mkpath(dir);
  return dir;
}

QString Suffix(const QWidget& w) {
  const qreal dpr = w.devicePixelRatioF();
  return dpr == 1.0 ? QString() : QStringLiteral("@%1x").arg(dpr);
}

// WGS-84 latitude, longitude [deg] and height [m] to ECEF metres.
void ToEcef(double lat, double lon, double h, double& x, double& y, double& z) {
  const double a = 6378137.0, e2 = 6.69437999014e-3;
  const double p = lat * M_PI / 180, l = lon * M_PI / 180;
  const double n = a / std::sqrt(1 - e2 * std::sin(p) * std::sin(p));
  x = (n + h) * std::cos(p) * std::cos(l);
  y = (n + h) * std::cos(p) * std::sin(l);
  z = (n * (1 - e2) + h) * std::sin(p);
}

// A car from 47.3769 N 8.5417 E: 30 s east at 30 m/s, then 30 s north.
void CarAt(int second, double& lat, double& lon) {
  const double east = 30.0 * std::min(second, 30);
  const double north = 30.0 * std::max(0, second - 30);
  lat = 47.3769 + north / views::kMetresPerDegreeLat;
  lon = 8.5417 + east / (views::kMetresPerDegreeLat * std::cos(47.3769 * M_PI / 180));
}

// One second of the receiver at a position, moving east for the first 30
// seconds and then north: MID 2 with a 3-D fix, then MID 41 with its error
// estimate, through the document.
void FeedFix(CFeedDoc& doc, CData& store, int second, double lat, double lon,
             std::uint32_t ehpeCm) {
  double x, y, z;
  ToEcef(lat, lon, 480, x, y, z);
  store.mid = 2;
  store.measNav = {};
  store.measNav.x = static_cast<std::int32_t>(std::lround(x));
  store.measNav.y = static_cast<std::int32_t>(std::lround(y));
  store.measNav.z = static_cast<std::int32_t>(std::lround(z));
  // 30 m/s east, then north, in ECEF eighths of a metre per second.
  const double p = lat * M_PI / 180, l = lon * M_PI / 180;
  const double east[3] = {-std::sin(l), std::cos(l), 0};
  const double north[3] = {-std::sin(p) * std::cos(l), -std::sin(p) * std::sin(l), std::cos(p)};
  const double* way = second < 30 ? east : north;
  store.measNav.vx = static_cast<std::int16_t>(std::lround(30 * 8 * way[0]));
  store.measNav.vy = static_cast<std::int16_t>(std::lround(30 * 8 * way[1]));
  store.measNav.vz = static_cast<std::int16_t>(std::lround(30 * 8 * way[2]));
  store.measNav.mode1 = 0x04;
  store.measNav.mode2 = 0x02;
  store.measNav.hdop = 5;
  store.measNav.week = 2400;
  store.measNav.tow = static_cast<std::uint32_t>(3600 + second) * 100;
  store.measNav.svsInFix = 7;
  for (int i = 0; i < 7; ++i) store.measNav.prn[i] = static_cast<std::uint8_t>(3 * i + 2);
  doc.UpdateAllViews(kHintMessage, &store);
  store.mid = 41;
  store.geodNav = {};
  store.geodNav.navType = 0x0004;
  store.geodNav.ehpe = ehpeCm;
  doc.UpdateAllViews(kHintMessage, &store);
}

// One second of the car.
void FeedSecond(CFeedDoc& doc, CData& store, int second, std::uint32_t ehpeCm) {
  double lat, lon;
  CarAt(second, lat, lon);
  FeedFix(doc, store, second, lat, lon, ehpeCm);
}

bool IsDotColour(const QColor& c) {
  for (const zelvo::views::Rgb& d : views::kMapDotColours)
    if (c == QColor(d.r, d.g, d.b)) return true;
  return false;
}

// Device pixels of a dot colour in the band of the plot along its frame.
int DotsAlongTheFrame(const QImage& image) {
  const int band = qCeil(4 * image.devicePixelRatio());
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool edge =
          x < band || y < band || x >= image.width() - band || y >= image.height() - band;
      if (edge && IsDotColour(image.pixelColor(x, y))) ++n;
    }
  return n;
}

QColor PixelAt(const QImage& image, views::PlotPoint p) {
  const qreal dpr = image.devicePixelRatio();
  return image.pixelColor(qFloor(std::floor(p.x) * dpr), qFloor(std::floor(p.y) * dpr));
}

// Every fix in the plot shows the colour of the newest dot over its pixel,
// whatever lies under the dots (line, circle, labels); "" or the first fix
// that does not.
QString DotsOnTop(const QImage& image, const views::CMapPlot& plot) {
  const views::CMapViewport& view = plot.View();
  const views::CMapTrack& track = plot.Track();
  for (std::size_t j = 0; j < track.Count(); ++j) {
    const views::PlotPoint at = view.ToPlot(track.Fix(j));
    if (!view.Contains(at)) continue;
    int colour = -1;
    for (std::size_t i = 0; i < track.Count(); ++i) {
      const views::PlotPoint other = view.ToPlot(track.Fix(i));
      if (view.Contains(other) && std::fabs(std::floor(other.x) - std::floor(at.x)) <= 1 &&
          std::fabs(std::floor(other.y) - std::floor(at.y)) <= 1)
        colour = track.Colour(i);
    }
    const zelvo::views::Rgb want = views::kMapDotColours[static_cast<std::size_t>(colour)];
    if (PixelAt(image, at) != QColor(want.r, want.g, want.b))
      return QStringLiteral("fix %1 of %2").arg(j).arg(track.Count());
  }
  return {};
}

// The largest difference of a colour channel between two pictures of the
// same size, and how many pixels differ at all.
struct Difference {
  int most = 0;
  int pixels = 0;
};
Difference Compare(const QImage& a, const QImage& b) {
  Difference d;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size()) return {256, -1};
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      if (p[col] == q[col]) continue;
      ++d.pixels;
      d.most = std::max(
          {d.most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
           std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
  }
  return d;
}

QImage WhiteImage(QSize logical, qreal dpr) {
  QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  return image;
}

// The map alone, open in the program at the size of a tile of the
// desktop, settings at their defaults (0.3 m per pixel, rings 10/20/30 m).
struct MapApp {
  zelvo::test::AppFixture fx;
  CMainFrame* frame = nullptr;
  CViewMap* map = nullptr;
  std::unique_ptr<CData> store = std::make_unique<CData>();

  bool Start(QSize tile) {
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteString("Main", "OpenViews", "01");
    }
    frame = fx.Start(false);
    if (frame == nullptr || frame->SlotFrame(kSlotMap) == nullptr) return false;
    frame->showNormal();
    frame->resize(1600, 1000);
    frame->SlotFrame(kSlotMap)->setGeometry(QRect(QPoint(0, 0), tile));
    map = static_cast<CViewMap*>(frame->SlotView(kSlotMap));
    QCoreApplication::processEvents();
    return frame->Document() != nullptr;
  }
};

}  // namespace

class MapViewTest : public QObject {
  Q_OBJECT
 private slots:
  void followsACarForAMinute() {
    MapApp app;
    QVERIFY(app.Start(QSize(460, 330)));
    CViewMap* map = app.map;
    QVERIFY(map->Plot().Following());
    map->SetLine(true);
    CFeedDoc& doc = *app.frame->Document();
    int moved = 0;
    views::WorldPoint centre = map->Plot().View().Centre();
    for (int s = 0; s <= 60; ++s) {
      FeedSecond(doc, *app.store, s, 420);
      QCoreApplication::processEvents();
      const views::CMapPlot& plot = map->Plot();
      QVERIFY(plot.Current().has_value());
      const views::PlotPoint at = plot.View().ToPlot(*plot.Current());
      QVERIFY2(plot.View().Contains(at), qPrintable(QStringLiteral("second %1").arg(s)));
      QCOMPARE(PixelAt(map->MapImage(), at), QColor(255, 0, 0));
      if (s == 0) {
        // The first fix is the origin, in the middle of the plot.
        QVERIFY(std::fabs(plot.OriginLat() - 47.3769) < 1e-5);  // ECEF in whole metres
        QVERIFY(std::fabs(at.x - plot.View().Width() / 2.0) < 1.5);
      }
      if (!(plot.View().Centre() == centre)) ++moved;
      centre = plot.View().Centre();
    }
    // 1800 m at 0.3 m per pixel: the window moved many times.
    QVERIFY2(moved >= 15, qPrintable(QString::number(moved)));
    const views::CMapPlot& plot = map->Plot();
    QCOMPARE(plot.Track().Count(), std::size_t{61});
    QCOMPARE(plot.Accuracy().value_or(0), 4.2);

    // Most fixes are off the plot now: none is drawn, none sits on the frame.
    const QImage& image = map->MapImage();
    int outside = 0;
    for (std::size_t i = 0; i < plot.Track().Count(); ++i)
      if (!plot.View().Contains(plot.View().ToPlot(plot.Track().Fix(i)))) ++outside;
    QVERIFY2(outside >= 45, qPrintable(QString::number(outside)));
    QCOMPARE(DotsAlongTheFrame(image), 0);
    // The accuracy circle's green round the current fix, 4.2 m = 14 pixels.
    const views::PlotPoint at = plot.View().ToPlot(*plot.Current());
    int green = 0;
    for (int dy = -16; dy <= 16; ++dy)
      for (int dx = -16; dx <= 16; ++dx) {
        const QColor c = PixelAt(image, {at.x + dx, at.y + dy});
        if (c.green() > c.red() + 40 && c.green() > c.blue() + 20) ++green;
      }
    QVERIFY2(green > 50, qPrintable(QString::number(green)));
    QVERIFY(app.frame->SlotFrame(kSlotMap)->grab().save(ShotFolder() + "/map_follow" +
                                                        Suffix(*map) + ".png"));

    // Zoomed in twice with the keyboard while following: still on the car.
    map->setFocus();
    QTest::keyClick(map->MapArea(), Qt::Key_Plus);
    QTest::keyClick(map->MapArea(), Qt::Key_Plus);
    QCOMPARE(map->Plot().View().Scale(), 0.3 / 2.25);
    for (int s = 61; s <= 63; ++s) FeedSecond(doc, *app.store, s, 420);
    QCoreApplication::processEvents();
    QVERIFY(map->Plot().View().Contains(map->Plot().View().ToPlot(*map->Plot().Current())));
    QCOMPARE(DotsAlongTheFrame(map->MapImage()), 0);
    QVERIFY(app.frame->SlotFrame(kSlotMap)->grab().save(ShotFolder() + "/map_zoomed" +
                                                        Suffix(*map) + ".png"));

    // Fit: every fix in the plot, the first and the last in their colours.
    map->FitButton()->click();
    QCoreApplication::processEvents();
    const views::CMapPlot& fitted = map->Plot();
    for (std::size_t i = 0; i < fitted.Track().Count(); ++i)
      QVERIFY(fitted.View().Contains(fitted.View().ToPlot(fitted.Track().Fix(i))));
    QCOMPARE(PixelAt(map->MapImage(), fitted.View().ToPlot(fitted.Track().Fix(0))),
             QColor(0, 0, 255));
    QCOMPARE(PixelAt(map->MapImage(), fitted.View().ToPlot(*fitted.Current())), QColor(255, 0, 0));
    QVERIFY(app.frame->SlotFrame(kSlotMap)->grab().save(ShotFolder() + "/map_fitted" +
                                                        Suffix(*map) + ".png"));
  }

  void wheelKeysAndDragMoveTheWindow() {
    MapApp app;
    QVERIFY(app.Start(QSize(600, 500)));
    CViewMap* map = app.map;
    CFeedDoc& doc = *app.frame->Document();
    FeedSecond(doc, *app.store, 0, 300);
    QWidget* canvas = map->MapArea();
    const views::CMapViewport& view = map->Plot().View();

    // A wheel notch zooms in about the pointer: the map point under it stays.
    const QPointF pointer(100, 80);
    const views::WorldPoint under = view.ToWorld({pointer.x(), pointer.y()});
    QWheelEvent wheel(pointer, canvas->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    QCOMPARE(view.Scale(), 0.3 / 1.25);
    QVERIFY(std::fabs(view.ToWorld({pointer.x(), pointer.y()}).east - under.east) < 1e-9);
    QTest::keyClick(canvas, Qt::Key_Minus);
    QCOMPARE(view.Scale(), 0.3 / 1.25 * 1.5);

    // Dragging moves the map with the pointer and ends following.
    const views::PlotPoint before = view.ToPlot({0, 0});
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 170), canvas->mapToGlobal(QPointF(260, 170)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(260, 170));
    QVERIFY(std::fabs(view.ToPlot({0, 0}).x - (before.x + 60)) < 1e-6);
    QVERIFY(std::fabs(view.ToPlot({0, 0}).y - (before.y - 30)) < 1e-6);
    QVERIFY(!map->Plot().Following());
    QVERIFY(!map->FollowButton()->isChecked());
    // Not following, the car drives out of the plot and stays out.
    for (int s = 1; s <= 20; ++s) FeedSecond(doc, *app.store, s, 300);
    QVERIFY(!view.Contains(view.ToPlot(*map->Plot().Current())));
    QCOMPARE(DotsAlongTheFrame(map->MapImage()), 0);
    // Follow again brings it back.
    map->FollowButton()->click();
    QVERIFY(map->Plot().Following());
    QVERIFY(view.Contains(view.ToPlot(*map->Plot().Current())));
  }

  // The map keeps what stays from one fix to the next and draws only what
  // changed over it: after every fix its picture is the one drawn anew
  // from nothing. A receiver that wanders about a point (dots on dots,
  // the line crossing older dots, the error circle over them) and a car
  // that moves the window, with and without the line.
  void keptPictureIsTheWholePicture() {
    MapApp app;
    QVERIFY(app.Start(QSize(460, 330)));
    CViewMap* map = app.map;
    CFeedDoc& doc = *app.frame->Document();
    for (const bool line : {true, false}) {
      for (const bool car : {false, true}) {
        map->Clear();
        map->SetLine(line);
        for (int s = 0; s < 45; ++s) {
          double lat, lon;
          if (car) {
            CarAt(s, lat, lon);
          } else {
            // Up to about 4 m from the first fix, in a pattern that comes back.
            const double east = 4 * std::sin(s * 1.7), north = 3 * std::cos(s * 2.3);
            lat = 47.3769 + north / views::kMetresPerDegreeLat;
            lon = 8.5417 + east / (views::kMetresPerDegreeLat * std::cos(47.3769 * M_PI / 180));
          }
          FeedFix(doc, *app.store, s, lat, lon, 200 + 37 * (s % 5));
          // Painted into the window after each fix (drawn there at once
          // when the window moved, else over the kept picture), drawn into
          // an image, and held against the whole after every third.
          const QImage shown = map->MapArea()->grab().toImage();
          const QImage kept = map->MapImage().copy();
          if (s % 3 != 2) continue;
          const QString covered = DotsOnTop(kept, map->Plot());
          QVERIFY2(covered.isEmpty(), qPrintable(covered));
          const QString what =
              QStringLiteral("%1, line %2, fix %3").arg(car ? "car" : "wandering").arg(line).arg(s);
          // The window shows the same picture: drawn into the window's own
          // pixels, smoothed edges may round a step apart.
          const Difference apart = Compare(shown, kept);
          QVERIFY2(apart.most <= 1,
                   qPrintable(
                       what +
                       QStringLiteral(": %1 pixels, %2 apart").arg(apart.pixels).arg(apart.most)));
          map->SetLine(line);  // draws the whole picture again
          const QImage whole = map->MapImage();
          QVERIFY2(kept == whole, qPrintable(what));
        }
      }
    }
  }

  // The plot's texts drawn from their kept glyphs are the pixels of
  // drawText at the same baseline on whole pixels, in two fonts and at both
  // pixel densities; their widths are the font's.
  void shapedTextsDrawAsDrawText() {
    QFont small = QApplication::font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    const QString texts[] = {QStringLiteral("10 m"), QStringLiteral("1.5 km"),
                             QStringLiteral("EHPE 4.2 m"), QStringLiteral("100 km"),
                             QStringLiteral("0.02 m")};
    const QPointF baselines[] = {{3, 20}, {0, 13}, {11, 17}, {47, 31}, {-4, 25}};
    CShapedTexts kept;
    for (const qreal dpr : {1.0, 2.0})
      for (const QFont& font : {small, large})
        for (const QString& text : texts)
          for (const QPointF& at : baselines) {
            QImage direct = WhiteImage(QSize(160, 40), dpr), shaped = direct;
            {
              QPainter p(&direct);
              p.setFont(font);
              p.setPen(QColor(0, 150, 70));
              p.drawText(at, text);
            }
            {
              QPainter p(&shaped);
              p.setFont(font);
              p.setPen(QColor(0, 150, 70));
              CShapedTexts::Draw(p, at, kept.Get(text, font, &shaped));
            }
            const QString what = QStringLiteral("\"%1\" at %2,%3, %4 pt, x%5")
                                     .arg(text)
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(font.pointSizeF())
                                     .arg(dpr);
            QVERIFY2(direct == shaped, qPrintable(what));
            QCOMPARE(kept.Get(text, font, &shaped).advance,
                     QFontMetrics(font, &shaped).horizontalAdvance(text));
          }
  }

  // The error circle filled in bands is the one fill: circles small and
  // large, at fractional places, in the plot and partly outside it, at both
  // pixel densities.
  void bandedFillIsOneFill() {
    struct Circle {
      double x, y, radius;
    };
    const Circle circles[] = {{50, 40, 1.5},   {50.3, 40.7, 14.2}, {120.5, 80.25, 31},
                              {150, 90, 120},  {10.2, 170.6, 45},  {200, 100, 400},
                              {299.5, 0.5, 60}};
    const QRect clip(0, 0, 300, 180);
    for (const qreal dpr : {1.0, 2.0})
      for (const Circle& c : circles) {
        const std::vector<views::PlotPoint> points =
            views::CirclePolyline({c.x, c.y}, c.radius, clip.width(), clip.height());
        QPolygonF polygon;
        for (const views::PlotPoint& q : points) polygon << QPointF(q.x, q.y);
        QImage one = WhiteImage(QSize(320, 200), dpr), bands = one;
        for (QImage* image : {&one, &bands}) {
          QPainter p(image);
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(0, 150, 70, 40));
          p.setClipRect(clip);
          if (image == &one)
            p.drawPolygon(polygon);
          else
            FillInBands(p, polygon, clip);
        }
        QVERIFY2(
            one == bands,
            qPrintable(
                QStringLiteral("circle %1,%2 r %3, x%4").arg(c.x).arg(c.y).arg(c.radius).arg(dpr)));
      }
  }

  // Every view open and tiled on the 1600x1000 desktop: the map's bar
  // shows each value whole, at its widest, and the altitude names its
  // reference.
  void barShowsEveryValueInATile() {
    zelvo::test::AppFixture fx;
    {
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteString("Main", "OpenViews", std::string(kViewSlotCount, '1'));
    }
    CMainFrame* f = fx.Start(false);
    QVERIFY(f != nullptr);
    f->App().Target().SetNumber(4);
    if (f->SlotFrame(kSlotWheeltick) == nullptr) f->ToggleView(kSlotWheeltick);
    QTRY_VERIFY(f->Workspace().width() > 1200 && f->Workspace().height() > 700);
    f->TileViews();
    QCoreApplication::processEvents();
    auto* map = static_cast<CViewMap*>(f->SlotView(kSlotMap));
    // The widest values: a long mode, negative coordinates, every satellite.
    CData store;
    store.mid = 2;
    double x, y, z;
    ToEcef(-33.8688197, -151.2092955, -23, x, y, z);
    store.measNav.x = static_cast<std::int32_t>(x);
    store.measNav.y = static_cast<std::int32_t>(y);
    store.measNav.z = static_cast<std::int32_t>(z);
    store.measNav.vx = 800;
    store.measNav.mode1 = 0x97;
    store.measNav.mode2 = 0x05;
    store.measNav.hdop = 250;
    store.measNav.week = 2400;
    store.measNav.tow = 60479999;
    store.measNav.svsInFix = 12;
    for (int i = 0; i < 12; ++i) store.measNav.prn[i] = static_cast<std::uint8_t>(21 + i);
    f->Document()->UpdateAllViews(kHintMessage, &store);
    QTRY_VERIFY(!static_cast<QLabel*>(map->Control(1187))->text().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(static_cast<QLabel*>(map->Control(1187))->text(),
             QStringLiteral("Dr(AltFilter)+Dgps;SensDr;DrTimeout"));
    const QRect inView = map->rect();
    for (int id : {1193, 1192, 1187, 1182, 1183, 1184, 1185, 1186, 1188, 1189, 1190, 1191, 1194}) {
      auto* label = static_cast<QLabel*>(map->Control(id));
      const QRect r(label->mapTo(map, QPoint(0, 0)), label->size());
      const QString what = QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7x%8 (%9 pairs)")
                               .arg(id)
                               .arg(label->text())
                               .arg(r.x())
                               .arg(r.y())
                               .arg(r.width())
                               .arg(r.height())
                               .arg(inView.width())
                               .arg(inView.height())
                               .arg(map->BarColumns());
      QVERIFY2(label->isVisible(), qPrintable(what));
      QVERIFY2(inView.contains(r), qPrintable(what));
      const int needs = label->wordWrap() ? label->heightForWidth(label->width())
                                          : label->fontMetrics().horizontalAdvance(label->text());
      if (label->wordWrap())
        QVERIFY2(label->height() >= needs, qPrintable(what));
      else
        QVERIFY2(label->width() >= needs, qPrintable(what));
    }
    QVERIFY(map->MapArea()->height() >= 60);
    const QList<QLabel*> captions = map->findChildren<QLabel*>();
    bool ellipsoid = false;
    for (QLabel* l : captions) ellipsoid |= l->text() == QStringLiteral("Alt ellipsoid (m):");
    QVERIFY(ellipsoid);
    QVERIFY(
        f->SlotFrame(kSlotMap)->grab().save(ShotFolder() + "/map_tile" + Suffix(*map) + ".png"));
  }
};

QTEST_MAIN(MapViewTest)
#include "map_view_test.moc"
