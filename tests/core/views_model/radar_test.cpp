#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "messages/cdata.h"
#include "views_model/geodesy.h"
#include "views_model/radar_geometry.h"
#include "views_model/radar_model.h"

namespace {

using namespace zelvo::views;

constexpr double kDeg = std::numbers::pi / 180;

TEST(RadarGeometry, PlotSquareAndCircles) {
  const RadarGeometry g = LayoutRadar(330, 200);
  EXPECT_EQ(g.side, 200);
  EXPECT_EQ(g.r, 85);
  EXPECT_EQ(g.origin, (PixelPoint{65, 0})) << "the square in the middle of the wide view";
  EXPECT_EQ(g.centre, (PixelPoint{165, 100}));
  EXPECT_EQ(g.q, 42);
  EXPECT_EQ(g.Outer(), (PixelRect{80, 15, 250, 185}));
  EXPECT_EQ(g.Inner(), (PixelRect{122, 57, 208, 143}));
  EXPECT_EQ(LayoutRadar(200, 330).centre, (PixelPoint{100, 165})) << "portrait: centred too";
  const RadarGeometry tiny = LayoutRadar(20, 20);
  EXPECT_EQ(tiny.r, 0);
  EXPECT_EQ(tiny.q, 0);
  EXPECT_EQ(LayoutRadar(-5, 40).side, 0) << "a negative size is no size";
}

// The symbols grow with the plot and keep their room: the margin holds the
// north mark, and pen widths are whole device pixels at any pixel ratio.
TEST(RadarGeometry, SymbolsScaleWithThePlot) {
  struct Case {
    int side;
    double scale;
    int margin;
    int r;
  };
  const Case cases[] = {
      {200, 1.0, 15, 85},  // the plot the symbols were drawn for
      {kRadarMinimumSide, 70 / 85.0, 15, 70},
      {100, 0.75, 15, 35},  // small plots keep a legible floor
      {300, 135 / 85.0, 24, 126},
      {400, 2.0, 30, 170},
      {1000, 2.0, 30, 470},  // and large ones a ceiling
  };
  for (const Case& c : cases) {
    const RadarGeometry g = LayoutRadar(c.side, c.side);
    EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.side;
    EXPECT_EQ(g.margin, c.margin) << c.side;
    EXPECT_EQ(g.r, c.r) << c.side;
    EXPECT_EQ(g.centre.x, g.margin + g.r) << c.side;
    // The north mark lies between the circle and the square's edge.
    const PixelPoint n = NorthMark(g, 0);
    EXPECT_GT(g.centre.y - n.y, g.r) << c.side;
    EXPECT_LT(g.centre.y - n.y, g.r + g.margin) << c.side;
  }
  const SatelliteSymbol big = SymbolAt({100, 100}, false, 2, 2.0);
  EXPECT_EQ(big.body, (PixelRect{84, 84, 116, 116}));
  EXPECT_EQ(big.armRight[1], (PixelPoint{128, 100}));
  EXPECT_EQ(RadarLabelPixels(1.0), 11);
  EXPECT_EQ(RadarLabelPixels(0.75), 9);
  EXPECT_EQ(RadarLabelPixels(2.0), 22);
  EXPECT_DOUBLE_EQ(RadarPenWidth(1.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(RadarPenWidth(0.75, 1.0), 1.0) << "never thinner than a device pixel";
  EXPECT_DOUBLE_EQ(RadarPenWidth(1.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(RadarPenWidth(0.75, 2.0), 1.0) << "1.5 device pixels round to 2";
  EXPECT_DOUBLE_EQ(RadarPenWidth(1.3, 1.5), 4.0 / 3.0);
}

TEST(RadarGeometry, SatellitesByElevationAndAzimuth) {
  const RadarGeometry g = LayoutRadar(200, 200);
  struct Case {
    double el, az;
    PixelPoint expected;
  };
  const Case cases[] = {
      {45, 0, {100, 100 - 42}},  // elevation byte 90: half the radius
      {0, 0, {100, 15}},         // on the horizon
      {90, 123, {100, 100}},     // zenith
      {0, 90, {185, 100}},       // east on the right
      {0, 180, {100, 185}},      // south at the bottom
      {0, 270, {15, 100}},       // west on the left
  };
  for (const Case& c : cases)
    EXPECT_EQ(SatellitePoint(g, c.el, c.az, 0), c.expected) << c.el << "/" << c.az;
}

TEST(RadarGeometry, ArrowLengthAgainstTheOuterCircleVelocity) {
  const int r = 85;
  EXPECT_EQ(ArrowLength(2.0, 4.0, r), 42) << "half the outer speed reaches the inner circle";
  EXPECT_EQ(ArrowLength(4.0, 4.0, r), 85);
  EXPECT_EQ(ArrowLength(5.0, 4.0, r), 95) << "beyond the circle: R + 10";
  EXPECT_EQ(ArrowLength(0.0, 4.0, r), 0);
  EXPECT_EQ(ArrowLength(0.1, 0.0, r), 95) << "unreadable setting (0)";
  EXPECT_EQ(ArrowLength(0.0, 0.0, r), 0) << "standing still, whatever the setting";
  EXPECT_EQ(ArrowLength(1.0, -3.0, r), 95);
  EXPECT_EQ(ArrowLength(NAN, 4.0, r), 0);
}

TEST(RadarGeometry, HeadingUpTurnsTheTravelDirectionToTheTop) {
  const RadarGeometry g = LayoutRadar(200, 200);
  const double heading = 90 * kDeg;
  const double rho = RadarRotation(1, heading);
  EXPECT_DOUBLE_EQ(RadarRotation(0, heading), 0.0);

  const RadarArrow arrow = ArrowAt(g, 42, heading + rho);
  EXPECT_EQ(arrow.tail, (PixelPoint{100, 100}));
  EXPECT_EQ(arrow.tip, (PixelPoint{100, 58})) << "arrow points up";
  EXPECT_EQ(NorthMark(g, rho), (PixelPoint{8, 100})) << "N beyond the left end";
  EXPECT_EQ(SatellitePoint(g, 0, 90, rho), (PixelPoint{100, 15})) << "azimuth 90 at the top";

  EXPECT_EQ(NorthMark(g, RadarRotation(0, heading)), (PixelPoint{100, 8}));
  // North up: the same arrow points right.
  EXPECT_EQ(ArrowAt(g, 42, heading).tip, (PixelPoint{142, 100}));
}

TEST(RadarGeometry, ArrowHeadCollapsesForShortArrows) {
  const RadarGeometry g = LayoutRadar(200, 200);
  const RadarArrow a = ArrowAt(g, 20, 0);
  EXPECT_EQ(a.tip, (PixelPoint{100, 80}));
  EXPECT_EQ(a.head1, PolarPoint(g.centre, 15, 0.05));
  EXPECT_EQ(a.head2, PolarPoint(g.centre, 15, -0.05));
  const RadarArrow shortest = ArrowAt(g, 4, 1.0);
  EXPECT_EQ(shortest.head1, g.centre);
  EXPECT_EQ(shortest.head2, g.centre);
}

TEST(RadarGeometry, SatelliteSymbolShapes) {
  const PixelPoint p{50, 60};
  const SatelliteSymbol round = SymbolAt(p, false, 2);
  EXPECT_EQ(round.body, (PixelRect{42, 52, 58, 68}));
  EXPECT_FALSE(round.brackets);
  EXPECT_EQ(round.right[0], (PixelPoint{64, 51}));
  EXPECT_EQ(round.right[1], (PixelPoint{64, 69}));
  EXPECT_EQ(round.labelAt, (PixelPoint{44, 53}));

  const SatelliteSymbol wide = SymbolAt(p, true, 3);
  EXPECT_EQ(wide.body, (PixelRect{40, 53, 60, 67})) << "three-digit label: wider ellipse";
  EXPECT_TRUE(wide.brackets);
  EXPECT_EQ(wide.right[0], (PixelPoint{61, 49}));
  EXPECT_EQ(wide.left[1], (PixelPoint{36, 53}));
  EXPECT_EQ(wide.left[3], (PixelPoint{39, 71}));
  EXPECT_EQ(wide.labelAt, (PixelPoint{41, 53}));
  EXPECT_EQ(SatelliteLabel(5), " 5");
  EXPECT_EQ(SatelliteLabel(138), "138");
}

// ECEF of a geodetic position, the textbook way, to check the inverse.
void ToEcef(double latDeg, double lonDeg, double h, double& x, double& y, double& z) {
  const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
  const double n = kWgs84A / std::sqrt(1 - kWgs84E2 * std::sin(lat) * std::sin(lat));
  x = (n + h) * std::cos(lat) * std::cos(lon);
  y = (n + h) * std::cos(lat) * std::sin(lon);
  z = (n * (1 - kWgs84E2) + h) * std::sin(lat);
}

TEST(Geodesy, EcefToGeodeticRoundTrips) {
  const double places[][3] = {{47.3769, 8.5417, 408}, {-33.86, 151.21, 5}, {0, 0, 0},
                              {89.99, -120, 2000},    {-45, -179.5, -50},  {10, 90, 35786000}};
  for (const auto& p : places) {
    double x, y, z;
    ToEcef(p[0], p[1], p[2], x, y, z);
    const Geodetic g = EcefToGeodetic(x, y, z);
    EXPECT_NEAR(RadToDeg(g.lat), p[0], 1e-9) << p[0];
    EXPECT_NEAR(RadToDeg(g.lon), p[1], 1e-9) << p[1];
    EXPECT_NEAR(g.height, p[2], 1e-3) << p[2];
  }
}

TEST(Geodesy, PolesAndTheCentre) {
  const Geodetic north = EcefToGeodetic(0, 0, 6356752.314);
  EXPECT_DOUBLE_EQ(RadToDeg(north.lat), 90);
  EXPECT_EQ(north.lon, 0);
  EXPECT_NEAR(north.height, 0, 1e-3);
  EXPECT_DOUBLE_EQ(RadToDeg(EcefToGeodetic(0, 0, -6356752.314).lat), -90);
  const Geodetic centre = EcefToGeodetic(0, 0, 0);  // no position yet
  EXPECT_TRUE(std::isfinite(centre.lat) && std::isfinite(centre.height));
}

TEST(Geodesy, HeadingAndSpeedOfAnEarthCentredVelocity) {
  struct Case {
    const char* name;
    double lat, lon, vx, vy, vz;
    double heading, speed;
  };
  const Case cases[] = {
      {"east at 0/0", 0, 0, 0, 8, 0, 90, 8},
      {"north at 0/0", 0, 0, 0, 0, 16, 0, 16},
      {"west at 0/0", 0, 0, 0, -8, 0, -90, 8},
      {"east at 0/90", 0, 90, -8, 0, 0, 90, 8},
      {"north at 45N 0", 45, 0, -std::sqrt(0.5) * 8, 0, std::sqrt(0.5) * 8, 0, 8},
      {"upward only", 30, 40, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const GroundVelocity v = ToGroundVelocity({c.lat * kDeg, c.lon * kDeg, 0}, c.vx, c.vy, c.vz);
    EXPECT_NEAR(RadToDeg(v.heading), c.heading, 1e-9) << c.name;
    EXPECT_NEAR(v.speed, c.speed, 1e-9) << c.name;
  }
}

class RadarModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CRadarModel model{0};

  bool Text(const char* text) {
    store->mid = 255;
    store->SetText(text, static_cast<int>(std::strlen(text)));
    return model.OnMessage(*store, 0);
  }
};

TEST_F(RadarModelTest, BinarySceneFromTrackerAndNavigation) {
  store->mid = 4;
  store->measTracker.ch[0] = {};
  store->measTracker.ch[0].svid = 7;
  store->measTracker.ch[0].azimuth = 60;    // 90 degrees
  store->measTracker.ch[0].elevation = 90;  // 45 degrees
  store->measTracker.ch[0].avgCno = 41;
  store->measTracker.ch[1].svid = 9;
  store->measTracker.ch[1].avgCno = 0;
  EXPECT_FALSE(model.OnMessage(*store, 0));
  store->mid = 1;
  EXPECT_FALSE(model.OnMessage(*store, 0)) << "MID 1 does not draw the radar";

  // On the equator at longitude 0, heading east at 2 m/s.
  store->mid = 2;
  store->measNav.x = 6378137;
  store->measNav.vy = 16;
  store->measNav.mode1 = 4;
  store->measNav.prn[0] = 7;
  EXPECT_TRUE(model.OnMessage(*store, 0));
  const RadarScene& s = model.Scene();
  EXPECT_FALSE(s.nmea);
  EXPECT_NEAR(s.speed, 2.0, 1e-9);
  EXPECT_NEAR(RadToDeg(s.heading), 90, 1e-9);
  ASSERT_EQ(s.satellites.size(), 2u);
  EXPECT_EQ(s.satellites[0].svid, 7);
  EXPECT_EQ(s.satellites[0].colour, SatColour::kGreen);
  EXPECT_DOUBLE_EQ(s.satellites[0].elevationDeg, 45);
  EXPECT_DOUBLE_EQ(s.satellites[0].azimuthDeg, 90);
  EXPECT_EQ(s.satellites[1].colour, SatColour::kRed);
  EXPECT_FALSE(model.OnMessage(*store, 0)) << "drawn once per tracker";
}

TEST_F(RadarModelTest, NmeaSceneFromGsvAndGsa) {
  EXPECT_FALSE(Text("$GPGSV,1,1,03,03,45,100,42,05,12,200,00,17,60,300,38*7A"));
  EXPECT_TRUE(Text("$GPGSA,A,3,17,,,,,,,,,,,,1.8,1.0,1.5*33"));
  const RadarScene& s = model.Scene();
  EXPECT_TRUE(s.nmea);
  EXPECT_EQ(s.speed, 0);
  ASSERT_EQ(s.satellites.size(), 3u);
  EXPECT_EQ(s.satellites[0].colour, SatColour::kBlue);
  EXPECT_EQ(s.satellites[1].colour, SatColour::kRed);
  EXPECT_EQ(s.satellites[2].colour, SatColour::kGreen);
  EXPECT_DOUBLE_EQ(s.satellites[2].azimuthDeg, 300);
  EXPECT_DOUBLE_EQ(s.satellites[2].elevationDeg, 60);
}

}  // namespace
