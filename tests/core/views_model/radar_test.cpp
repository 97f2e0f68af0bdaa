/*
 * Tests for the radar view's model: the layout of the plot square and its circles, where
 * satellites, the velocity arrow and the north mark fall, the satellite symbols and their labels,
 * ECEF-to-geodetic conversion, and the scene CRadarModel builds from binary or NMEA messages. The
 * geometry functions take the RadarGeometry from LayoutRadar and return pixel points and
 * rectangles, so most cases trace a known size through to exact pixels. The model reads messages
 * from a CData store chosen by its mid field. OnMessage's return says whether a scene is ready to
 * draw, and Scene() then holds the satellites, speed and heading. Channel state words are turned
 * into text for the tooltip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "views_model/channel_state.h"
#include "views_model/geodesy.h"
#include "views_model/radar_geometry.h"
#include "views_model/radar_labels.h"
#include "views_model/radar_model.h"

namespace {

using namespace zelvo::views;

// Multiplies degrees into radians.
constexpr double kDeg = std::numbers::pi / 180;

TEST(RadarGeometry, PlotSquareAndCircles) {
  // The square takes the smaller side, 200, and is centred in the 330-pixel width: origin x = (330
  // - 200) / 2 = 65, and the centre is 100 further each way.
  const RadarGeometry g = LayoutRadar(330, 200);
  EXPECT_EQ(g.side, 200);
  // r = 100 less a 15-pixel margin = 85, and q, the inner circle's radius, is 85 / 2 = 42 in
  // integers.
  EXPECT_EQ(g.r, 85);
  EXPECT_EQ(g.origin, (PixelPoint{65, 0})) << "the square in the middle of the wide view";
  EXPECT_EQ(g.centre, (PixelPoint{165, 100}));
  EXPECT_EQ(g.q, 42);
  // Outer is the centre ± r: 165 - 85 = 80 to 250 across, 100 - 85 = 15 to 185 down.
  EXPECT_EQ(g.Outer(), (PixelRect{80, 15, 250, 185}));
  EXPECT_EQ(g.Inner(), (PixelRect{122, 57, 208, 143}));
  EXPECT_EQ(LayoutRadar(200, 330).centre, (PixelPoint{100, 165})) << "portrait: centred too";
  const RadarGeometry tiny = LayoutRadar(20, 20);
  // A 20-pixel square is smaller than twice the margin, so the radius bottoms out at 0 rather than
  // going negative.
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
  // The scale is the radius the base 15-pixel margin would leave, divided by 85, e.g. (150 - 15) /
  // 85 at side 300, held between 0.75 and 2. The margin is 15 × scale in whole pixels, never under
  // 15, and r is half the side less the margin: 150 - 24 = 126.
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
  // At scale 2 the body reaches 16 pixels each way from the point, twice the 8 of the unscaled
  // symbol, and the right arm reaches 28 pixels out.
  const SatelliteSymbol big = SymbolAt({100, 100}, false, 2, 2.0);
  EXPECT_EQ(big.body, (PixelRect{84, 84, 116, 116}));
  EXPECT_EQ(big.armRight[1], (PixelPoint{128, 100}));
  // Label text is 11 pixels at scale 1; at 0.75 the test expects 9, not the 8.25 a plain product
  // gives.
  EXPECT_EQ(RadarLabelPixels(1.0), 11);
  EXPECT_EQ(RadarLabelPixels(0.75), 9);
  EXPECT_EQ(RadarLabelPixels(2.0), 22);
  // The width is scale times the device pixel ratio in device pixels, rounded and at least 1, then
  // turned back into logical pixels: 1.3 × 1.5 = 1.95 rounds to 2 device pixels, and 2 / 1.5 =
  // 4/3.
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
  // Distance from the centre is r × (90 - elevation) / 90, and azimuth turns clockwise from the
  // top: 85 × 45 / 90 = 42.5 lands 42 pixels above the centre.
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
  // The length is speed / outer speed × r, so 2 / 4 × 85 = 42.5 gives 42; anything longer than r
  // is drawn at r + 10.
  EXPECT_EQ(ArrowLength(2.0, 4.0, r), 42) << "half the outer speed reaches the inner circle";
  EXPECT_EQ(ArrowLength(4.0, 4.0, r), 85);
  EXPECT_EQ(ArrowLength(5.0, 4.0, r), 95) << "beyond the circle: R + 10";
  EXPECT_EQ(ArrowLength(0.0, 4.0, r), 0);
  // An outer speed of 0 or below cannot scale the arrow, so any movement shows the capped length,
  // while a zero or NaN speed shows none.
  EXPECT_EQ(ArrowLength(0.1, 0.0, r), 95) << "unreadable setting (0)";
  EXPECT_EQ(ArrowLength(0.0, 0.0, r), 0) << "standing still, whatever the setting";
  EXPECT_EQ(ArrowLength(1.0, -3.0, r), 95);
  EXPECT_EQ(ArrowLength(NAN, 4.0, r), 0);
}

TEST(RadarGeometry, HeadingUpTurnsTheTravelDirectionToTheTop) {
  const RadarGeometry g = LayoutRadar(200, 200);
  const double heading = 90 * kDeg;
  // In mode 1, rho turns the plot so that heading + rho points up; mode 0 gives no turn and leaves
  // north up.
  const double rho = RadarRotation(1, heading);
  EXPECT_DOUBLE_EQ(RadarRotation(0, heading), 0.0);

  const RadarArrow arrow = ArrowAt(g, 42, heading + rho);
  EXPECT_EQ(arrow.tail, (PixelPoint{100, 100}));
  EXPECT_EQ(arrow.tip, (PixelPoint{100, 58})) << "arrow points up";
  // North turns with the plot to the left of the circle, at 100 - 92 = 8, seven pixels beyond r.
  EXPECT_EQ(NorthMark(g, rho), (PixelPoint{8, 100})) << "N beyond the left end";
  EXPECT_EQ(SatellitePoint(g, 0, 90, rho), (PixelPoint{100, 15})) << "azimuth 90 at the top";

  // In mode 0 the same mark sits 92 pixels straight above the centre.
  EXPECT_EQ(NorthMark(g, RadarRotation(0, heading)), (PixelPoint{100, 8}));
  // North up: the same arrow points right.
  EXPECT_EQ(ArrowAt(g, 42, heading).tip, (PixelPoint{142, 100}));
}

TEST(RadarGeometry, ArrowHeadCollapsesForShortArrows) {
  const RadarGeometry g = LayoutRadar(200, 200);
  // The head points lie 15 pixels out, 5 short of the 20-pixel tip, at ±0.05 rad either side of
  // the arrow's direction.
  const RadarArrow a = ArrowAt(g, 20, 0);
  EXPECT_EQ(a.tip, (PixelPoint{100, 80}));
  EXPECT_EQ(a.head1, PolarPoint(g.centre, 15, 0.05));
  EXPECT_EQ(a.head2, PolarPoint(g.centre, 15, -0.05));
  // A 4-pixel arrow is shorter than that 5-pixel set-back, so both head points fall on the centre.
  const RadarArrow shortest = ArrowAt(g, 4, 1.0);
  EXPECT_EQ(shortest.head1, g.centre);
  EXPECT_EQ(shortest.head2, g.centre);
}

TEST(RadarGeometry, SatelliteSymbolShapes) {
  const PixelPoint p{50, 60};
  // The false flag gives no brackets; a two-digit label fits a body 8 pixels each way from the
  // point, with its text drawn from (44, 53).
  const SatelliteSymbol round = SymbolAt(p, false, 2);
  EXPECT_EQ(round.body, (PixelRect{42, 52, 58, 68}));
  EXPECT_FALSE(round.brackets);
  EXPECT_EQ(round.right[0], (PixelPoint{64, 51}));
  EXPECT_EQ(round.right[1], (PixelPoint{64, 69}));
  EXPECT_EQ(round.labelAt, (PixelPoint{44, 53}));

  // true asks for brackets, and a three-digit label widens the body to 20 × 14 pixels.
  const SatelliteSymbol wide = SymbolAt(p, true, 3);
  EXPECT_EQ(wide.body, (PixelRect{40, 53, 60, 67})) << "three-digit label: wider ellipse";
  EXPECT_TRUE(wide.brackets);
  EXPECT_EQ(wide.right[0], (PixelPoint{61, 49}));
  EXPECT_EQ(wide.left[1], (PixelPoint{36, 53}));
  EXPECT_EQ(wide.left[3], (PixelPoint{39, 71}));
  EXPECT_EQ(wide.labelAt, (PixelPoint{41, 53}));
  // Labels are right-aligned to at least two characters, so ids below 10 get a leading space.
  EXPECT_EQ(SatelliteLabel(5), " 5");
  EXPECT_EQ(SatelliteLabel(138), "138");
}

// ECEF of a geodetic position, the textbook way, to check the inverse.
void ToEcef(double latDeg, double lonDeg, double h, double& x, double& y, double& z) {
  // n is the prime vertical radius of curvature at that latitude; the WGS-84 constants come from
  // the geodesy header.
  const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
  const double n = kWgs84A / std::sqrt(1 - kWgs84E2 * std::sin(lat) * std::sin(lat));
  x = (n + h) * std::cos(lat) * std::cos(lon);
  y = (n + h) * std::cos(lat) * std::sin(lon);
  z = (n * (1 - kWgs84E2) + h) * std::sin(lat);
}

TEST(Geodesy, EcefToGeodeticRoundTrips) {
  // The places cover both hemispheres, a point near the pole, the date line, a negative height and
  // the height of a geostationary orbit.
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
  // A point on the axis at the polar radius must give exactly 90 degrees, longitude 0 and a height
  // near 0.
  const Geodetic north = EcefToGeodetic(0, 0, 6356752.314);
  EXPECT_DOUBLE_EQ(RadToDeg(north.lat), 90);
  EXPECT_EQ(north.lon, 0);
  EXPECT_NEAR(north.height, 0, 1e-3);
  EXPECT_DOUBLE_EQ(RadToDeg(EcefToGeodetic(0, 0, -6356752.314).lat), -90);
  // The earth's centre, which the store holds before any position is known, still yields finite
  // numbers.
  const Geodetic centre = EcefToGeodetic(0, 0, 0);  // no position yet
  EXPECT_TRUE(std::isfinite(centre.lat) && std::isfinite(centre.height));
}

TEST(Geodesy, HeadingAndSpeedOfAnEarthCentredVelocity) {
  struct Case {
    const char* name;
    double lat, lon, vx, vy, vz;
    double heading, speed;
  };
  // The velocity is split into local east and north components and the heading is atan2(east,
  // north), so due west is -90 degrees, not 270. At 0/0 east is +y and north is +z; at 0/90 east
  // is -x.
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
  // The store is allocated on the heap, and each test fills it before calling OnMessage.
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CRadarModel model{0};

  // MID 255 carries an NMEA sentence as text, which the model parses itself.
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
  // Binary azimuth bytes count 1.5 degrees and elevation bytes half a degree, so 60 becomes 90 and
  // 90 becomes 45.
  store->measTracker.ch[0].azimuth = 60;    // 90 degrees
  store->measTracker.ch[0].elevation = 90;  // 45 degrees
  store->measTracker.ch[0].avgCno = 41;
  store->measTracker.ch[0].state = 0xBF;
  store->measTracker.ch[1].svid = 9;
  store->measTracker.ch[1].state = 0x101;
  store->measTracker.ch[1].avgCno = 0;
  // The tracker message alone only stores channels; the scene is drawn on the navigation message
  // that follows.
  EXPECT_FALSE(model.OnMessage(*store, 0));
  store->mid = 1;
  EXPECT_FALSE(model.OnMessage(*store, 0)) << "MID 1 does not draw the radar";

  // On the equator at longitude 0, heading east at 2 m/s.
  store->mid = 2;
  // x at the equatorial radius, with y and z at 0, places the receiver on the equator at longitude
  // 0. vy of 16 along +y is due east, and the expected 2 m/s shows that velocities count eighths
  // of a metre per second.
  store->measNav.x = 6378137;
  store->measNav.vy = 16;
  store->measNav.mode1 = 4;
  // Listing PRN 7 as used in the fix turns its satellite green; channel 1, with state bit 8 and no
  // C/No, is red.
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
  // What the tooltip tells of each.
  EXPECT_EQ(s.satellites[0].cno, 41);
  EXPECT_TRUE(s.satellites[0].hasState);
  EXPECT_EQ(s.satellites[0].state, 0xBF);
  EXPECT_TRUE(s.satellites[0].usedInFix);
  EXPECT_EQ(s.satellites[1].state, 0x101);
  EXPECT_FALSE(s.satellites[1].usedInFix);
  // A second navigation message without a new tracker message draws nothing.
  EXPECT_FALSE(model.OnMessage(*store, 0)) << "drawn once per tracker";
}

TEST_F(RadarModelTest, NmeaSceneFromGsvAndGsa) {
  // A GSV set alone stores satellites but does not draw; the GSA that follows marks PRN 17 as used
  // and draws.
  EXPECT_FALSE(Text("$GPGSV,1,1,03,03,45,100,42,05,12,200,00,17,60,300,38*7A"));
  EXPECT_TRUE(Text("$GPGSA,A,3,17,,,,,,,,,,,,1.8,1.0,1.5*33"));
  const RadarScene& s = model.Scene();
  EXPECT_TRUE(s.nmea);
  EXPECT_EQ(s.speed, 0);
  ASSERT_EQ(s.satellites.size(), 3u);
  // PRN 3 is heard but not used (blue), PRN 5 has SNR 0 (red) and PRN 17 is in the GSA (green);
  // NMEA gives no speed, so it stays 0.
  EXPECT_EQ(s.satellites[0].colour, SatColour::kBlue);
  EXPECT_EQ(s.satellites[1].colour, SatColour::kRed);
  EXPECT_EQ(s.satellites[2].colour, SatColour::kGreen);
  EXPECT_DOUBLE_EQ(s.satellites[2].azimuthDeg, 300);
  EXPECT_DOUBLE_EQ(s.satellites[2].elevationDeg, 60);
  EXPECT_FALSE(s.satellites[2].hasState) << "sentences carry no state word";
  EXPECT_TRUE(s.satellites[2].usedInFix);
  EXPECT_EQ(s.satellites[2].cno, 38);
  EXPECT_FALSE(s.satellites[0].usedInFix);
  EXPECT_EQ(s.satellites[0].cno, 42);
}

// Clusters seen on a live sky, and a satellite exactly on top of another.
// Whatever the view's size: no two labels overlap, no label covers a
// symbol, every label stays in the view, and a satellite that stands alone
// keeps its label in its body.
TEST(RadarLabels, ClustersKeepTheirLabelsApart) {
  struct Sat {
    int svid;
    double az, el;
  };
  const Sat lone = {9, 250, 60};
  struct Case {
    const char* name;
    std::vector<Sat> cluster;
  };
  const Case cases[] = {
      {"19/27", {{19, 120, 40}, {27, 124, 43}}},
      {"1/20", {{1, 300, 20}, {20, 303, 18}}},
      {"17/18", {{17, 45, 70}, {18, 52, 72}}},
      {"one on top of another", {{5, 200, 30}, {6, 200, 30}}},
      {"three deep near the horizon", {{11, 90, 2}, {12, 92, 3}, {13, 88, 4}}},
      {"the three pairs at once",
       {{19, 120, 40}, {27, 124, 43}, {1, 300, 20}, {20, 303, 18}, {17, 45, 70}, {18, 52, 72}}},
      {"a three-digit SBAS id among them", {{133, 120, 40}, {27, 124, 43}}},
  };
  // Each cluster is tried from the smallest allowed side up to 600, since the symbols and labels
  // scale with the plot.
  const int sides[] = {kRadarMinimumSide, 200, 300, 600};
  for (const Case& c : cases) {
    for (const int side : sides) {
      const RadarGeometry g = LayoutRadar(side, side);
      std::vector<Sat> sats = c.cluster;
      sats.push_back(lone);
      std::vector<RadarLabelRequest> req;
      for (const Sat& s : sats) {
        const int length = static_cast<int>(SatelliteLabel(s.svid).size());
        // Label size follows the scaled text, 7 pixels per character plus 2 wide and 11 high, so a
        // two-digit label at scale 1 is 16 × 11.
        const int w = static_cast<int>(std::lround(7 * length * g.scale)) + 2;
        const int h = static_cast<int>(std::lround(11 * g.scale));
        req.push_back({SatellitePoint(g, s.el, s.az, 0), length, w, h});
      }
      const PixelRect bounds{0, 0, side, side};
      // One place comes back per request, in request order; inside tells whether the label stayed
      // within its symbol's body.
      const std::vector<RadarLabelPlace> places = PlaceRadarLabels(req, g.scale, bounds);
      ASSERT_EQ(places.size(), req.size());
      const std::string where = std::string(c.name) + " at side " + std::to_string(side);
      for (std::size_t i = 0; i < places.size(); ++i) {
        const PixelRect& r = places[i].rect;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= side && r.bottom <= side)
            << where << ": SV " << sats[i].svid << " outside the view";
        for (std::size_t j = 0; j < places.size(); ++j) {
          if (j == i) continue;
          EXPECT_FALSE(Overlaps(r, places[j].rect))
              << where << ": labels of " << sats[i].svid << " and " << sats[j].svid;
          // SymbolBounds gives the rectangle a symbol itself covers, so a label must keep clear of
          // every other satellite's body.
          EXPECT_FALSE(Overlaps(r, SymbolBounds(req[j].at, req[j].labelLength, g.scale)))
              << where << ": label of " << sats[i].svid << " covers " << sats[j].svid;
        }
        if (!places[i].inside) {
          EXPECT_FALSE(Overlaps(r, SymbolBounds(req[i].at, req[i].labelLength, g.scale)))
              << where << ": label of " << sats[i].svid << " covers its own symbol";
        }
      }
      // The lone satellite is pushed last, so it is places.back(); every earlier one belongs to
      // the cluster and must have its label moved out.
      EXPECT_TRUE(places.back().inside) << where << ": the lone satellite";
      for (std::size_t i = 0; i + 1 < places.size(); ++i)
        EXPECT_FALSE(places[i].inside) << where << ": SV " << sats[i].svid << " in a cluster";
    }
  }
}

// A label moved away from its symbol is found under the pointer as well as
// the symbol, and symbols on top of each other are all found.
TEST(RadarLabels, PointerFindsSymbolsAndLabels) {
  const RadarGeometry g = LayoutRadar(300, 300);
  const PixelPoint a = SatellitePoint(g, 30, 200, 0);
  // The first two requests share one point, so their labels cannot both stay inside, and one is
  // moved.
  const std::vector<RadarLabelRequest> req = {
      {a, 2, 20, 14}, {a, 2, 20, 14}, {SatellitePoint(g, 80, 0, 0), 2, 20, 14}};
  const std::vector<RadarLabelPlace> places = PlaceRadarLabels(req, g.scale, {0, 0, 300, 300});
  // Both satellites under the shared point are returned, in request order.
  EXPECT_EQ(RadarSatellitesAt(req, places, g.scale, a), (std::vector<int>{0, 1}));
  const PixelRect& second = places[1].rect;
  // The middle of the second satellite's moved label finds that satellite first.
  EXPECT_EQ(RadarSatellitesAt(req, places, g.scale,
                              {(second.left + second.right) / 2, (second.top + second.bottom) / 2})
                .front(),
            1);
  EXPECT_EQ(RadarSatellitesAt(req, places, g.scale, req[2].at), (std::vector<int>{2}));
  // A point in the corner, away from every symbol and label, finds nothing.
  EXPECT_TRUE(RadarSatellitesAt(req, places, g.scale, {1, 1}).empty());
}

TEST(ChannelState, BitsInWords) {
  const struct {
    std::uint16_t state;
    const char* text;
  } cases[] = {
      {0xBF,
       "acquired, carrier phase valid, bit sync, subframe sync, carrier pulled in, code locked, "
       "ephemeris available"},
      {0x01, "acquired"},
      {0x101, "acquired, no lock"},
      {0x40, "acquisition failed"},
      {0, "none"},
      {0x8200, "bit 9, bit 15"},
  };
  // Named bits are listed in order, bits without a name appear as "bit N" (0x8200 sets bits 9 and
  // 15), and a state of 0 reads as none.
  for (const auto& c : cases) EXPECT_EQ(DescribeChannelState(c.state), c.text) << c.state;
}

}  // namespace
