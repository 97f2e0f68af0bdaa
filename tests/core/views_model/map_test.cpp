#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "messages/cdata.h"
#include "views_model/map_model.h"
#include "views_model/nav_model.h"

namespace {

using namespace zelvo::views;

zelvo::CMapViewSettings Settings(const char* scale, int r0 = 10, int r1 = 20, int r2 = 30,
                                 const char* lat = "", const char* lon = "") {
  zelvo::CMapViewSettings s;
  s.scale = scale;
  s.ring0 = r0;
  s.ring1 = r1;
  s.ring2 = r2;
  s.lat = lat;
  s.lon = lon;
  return s;
}

TEST(MapLayout, SizeCentreAndRingsFromThePreferences) {
  struct Case {
    const char* name;
    zelvo::CMapViewSettings settings;
    int size, centre;
    std::array<int, 3> rings;
  };
  const Case cases[] = {
      {"defaults", Settings("0.3"), 205, 102, {33, 66, 100}},
      {"one metre per pixel", Settings("1.00", 5, 50, 25), 105, 52, {5, 50, 25}},
      {"a ring of 0 is not drawn", Settings("0.5", 0, 10, -3), 45, 22, {0, 20, 0}},
      {"no ring at all", Settings("0.3", 0, 0, 0), 5, 2, {0, 0, 0}},
      // A scale that is no positive number would make the map endless.
      {"scale 0", Settings("0"), 205, 102, {33, 66, 100}},
      {"negative scale", Settings("-1"), 205, 102, {33, 66, 100}},
      {"scale not a number", Settings("abc"), 205, 102, {33, 66, 100}},
      {"a tiny scale is capped",
       Settings("0.0001"),
       kMapMaxSize,
       kMapMaxSize / 2,
       {kMapMaxSize, kMapMaxSize, kMapMaxSize}},
  };
  for (const Case& c : cases) {
    const MapGeometry m = LayoutMap(c.settings);
    EXPECT_EQ(m.size, c.size) << c.name;
    EXPECT_EQ(m.cx, c.centre) << c.name;
    EXPECT_EQ(m.cy, c.centre) << c.name;
    EXPECT_EQ(m.ringRadius, c.rings) << c.name;
  }
}

TEST(MapLayout, OriginTextsReadAsNumbersInAnyForm) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"", 0},      {"47.376900", 47.3769}, {" +8.5", 8.5}, {"-33.25", -33.25},
                        {"north", 0}, {"12abc", 12}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumberText(c.text), c.value) << c.text;
}

TEST(MapPixel, PositionsRelativeToTheOriginAndClampedAtTheEdge) {
  const MapGeometry m = LayoutMap(Settings("0.3", 10, 20, 30, "47.0", "8.0"));
  const double degLat = 1 / kMetresPerDegreeLat;
  const double degLon = 1 / (kMetresPerDegreeLat * std::cos(47.0 * M_PI / 180));
  struct Case {
    const char* name;
    double lat, lon;
    MapPixel at;
  };
  const Case cases[] = {
      {"the origin is the centre", 47.0, 8.0, {102, 102}},
      {"3 m north: 10 pixels up", 47.0 + 3 * degLat, 8.0, {102, 92}},
      {"3 m south", 47.0 - 3 * degLat, 8.0, {102, 112}},
      {"6.1 m east: 20 pixels right", 47.0, 8.0 + 6.1 * degLon, {122, 102}},
      {"far north-east: the top right corner", 48.0, 9.0, {204, 0}},
      {"far south-west: the bottom left corner", 46.0, 7.0, {0, 204}},
      {"another continent", -33.0, 151.0, {204, 204}},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPixelOf(m, c.lat, c.lon), c.at) << c.name;
}

TEST(MapPixel, ClampingAtBothEnds) {
  struct Case {
    double value;
    int limit, result;
  };
  const Case cases[] = {{0.9, 204, 0},     {1.0, 204, 1},   {-5, 204, 0},
                        {203.5, 204, 203}, {204, 204, 204}, {1e12, 204, 204},
                        {-1e12, 204, 0},   {NAN, 204, 0},   {3, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ClampMapCoordinate(c.value, c.limit), c.result) << c.value << " of " << c.limit;
}

TEST(MapTrack, LastEightDotsRunFromBlueToRedAndTheNewestIsAlwaysRed) {
  const MapGeometry m = LayoutMap(Settings("1"));
  CMapTrack track;
  const double step = 1 / kMetresPerDegreeLat;  // one metre north per fix
  for (int fix = 1; fix <= 10; ++fix) {
    track.Plot(m, fix * step, 0, 0);
    ASSERT_EQ(track.DotCount(), std::min(fix, 8));
    const MapDot& newest = track.Dots()[static_cast<std::size_t>(track.DotCount() - 1)];
    EXPECT_EQ(newest.colour, 7) << "fix " << fix;
    EXPECT_EQ(newest.at.y, m.cy - fix) << "fix " << fix;
  }
  // After ten fixes the ring holds fixes 3..10, oldest first, coloured 0..7.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(track.Dots()[static_cast<std::size_t>(i)].colour, i);
    EXPECT_EQ(track.Dots()[static_cast<std::size_t>(i)].at.y, m.cy - (3 + i));
  }
  EXPECT_EQ(kMapDotColours[0], (Rgb{0, 0, 255}));
  EXPECT_EQ(kMapDotColours[7], (Rgb{255, 0, 0}));
  // The extremes of the offsets from the first fix.
  EXPECT_DOUBLE_EQ(track.FirstLat(), step);
  EXPECT_NEAR(track.MaxNorth(), 9.0, 1e-6);
  EXPECT_DOUBLE_EQ(track.MinNorth(), 0.0);

  track.Clear();
  track.Plot(m, 5 * step, 0, 0);
  ASSERT_EQ(track.DotCount(), 1);
  EXPECT_EQ(track.Dots()[0].colour, 7) << "after Clear the next fix is red";
  EXPECT_DOUBLE_EQ(track.FirstLat(), 5 * step) << "and becomes the first position";
}

TEST(MapTrack, ThreeFixesColourTheLastThreeEntries) {
  const MapGeometry m = LayoutMap(Settings("1"));
  CMapTrack track;
  for (int fix = 0; fix < 3; ++fix) track.Plot(m, 0, 0, 0);
  ASSERT_EQ(track.DotCount(), 3);
  EXPECT_EQ(track.Dots()[0].colour, 5);
  EXPECT_EQ(track.Dots()[1].colour, 6);
  EXPECT_EQ(track.Dots()[2].colour, 7);
}

class MapModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CMapModel model;

  // On the equator at longitude 0, 2 m/s to the east, 3d with a DGPS fix.
  CMapModel::Result Nav(std::uint8_t mode1, std::uint8_t mode2, int target = 1) {
    store->mid = 2;
    store->measNav = {};
    store->measNav.x = 6378137;
    store->measNav.vy = 16;
    store->measNav.mode1 = mode1;
    store->measNav.mode2 = mode2;
    store->measNav.hdop = 6;
    store->measNav.week = 2347;
    store->measNav.tow = 17280050;
    store->measNav.svsInFix = 3;
    store->measNav.prn[0] = 4;
    store->measNav.prn[1] = 17;
    store->measNav.prn[2] = 31;
    return model.OnMessage(*store, target);
  }
  CMapModel::Result Text(const char* text) {
    store->mid = 255;
    std::snprintf(store->text, sizeof store->text, "%s", text);
    store->textLen = static_cast<int>(std::strlen(text));
    return model.OnMessage(*store, 1);
  }
};

TEST_F(MapModelTest, MeasuredNavigationFillsTheFieldsAndPlots) {
  const CMapModel::Result r = Nav(0x84, 0x02);
  ASSERT_TRUE(r.fields);
  ASSERT_TRUE(r.plot.has_value());
  EXPECT_NEAR(r.plot->lat, 0, 1e-9);
  EXPECT_NEAR(r.plot->lon, 0, 1e-9);
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.timeLabel, "GPS Time");
  EXPECT_EQ(f.time, " 172800.50");
  EXPECT_EQ(f.week, "2347");
  EXPECT_EQ(f.fix, "Validated");
  EXPECT_EQ(f.hdop, "1.2");
  EXPECT_EQ(f.mode, "3d+Dgps");
  EXPECT_EQ(f.svCount, "3");
  EXPECT_EQ(f.svList, "4 17 31 ");
  EXPECT_EQ(f.lat, "  0.00000");
  EXPECT_EQ(f.lon, "  0.00000");
  EXPECT_EQ(f.alt, "0");
  EXPECT_EQ(f.heading, std::string("90") + kDegreeSign);
  EXPECT_EQ(f.speed, "2.000");
  EXPECT_EQ(model.LatText(), "  0.00000");
}

TEST_F(MapModelTest, NoFixShowsNotAvailableAndPlotsNothing) {
  const CMapModel::Result r = Nav(0x00, 0x00);
  EXPECT_TRUE(r.fields);
  EXPECT_FALSE(r.plot.has_value());
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.mode, "NoNav");
  EXPECT_EQ(f.fix, "Unvalidated");
  for (const std::string* s : {&f.lat, &f.lon, &f.alt, &f.heading, &f.speed}) EXPECT_EQ(*s, "n/a");
}

TEST(MapMode, TextsOfModeOneAndTwo) {
  struct Case {
    unsigned m1, m2;
    const char* text;
  };
  const Case cases[] = {
      {0x00, 0x00, "NoNav"}, {0x94, 0x00, "3d(AltFilter)+Dgps"}, {0x44, 0x04, "Bad DOP;DrTimeout"},
      {0x0C, 0x00, "3d;Tp"}, {0x07, 0x00, "Dr;VelDr"},           {0x07, 0x01, "Dr;SensDr"},
      {0x04, 0x08, "3d"}};
  for (const Case& c : cases)
    EXPECT_EQ(MapModeText(static_cast<std::uint8_t>(c.m1), static_cast<std::uint8_t>(c.m2)),
              c.text);
}

TEST_F(MapModelTest, HeadingComesFromTheGeodeticMessageForDeadReckoningTargets) {
  Nav(0x04, 0x02, 4);
  EXPECT_EQ(model.Fields().heading, "") << "MID 2 leaves the heading to MID 41";
  store->mid = 41;
  store->geodNav = {};
  store->geodNav.navType = 0x0004;
  store->geodNav.cog = 27060;
  EXPECT_TRUE(model.OnMessage(*store, 4).fields);
  EXPECT_EQ(model.Fields().heading, std::string("271") + kDegreeSign);
  store->geodNav.navType = 0;
  model.OnMessage(*store, 10);
  EXPECT_EQ(model.Fields().heading, "n/a");
  EXPECT_FALSE(model.OnMessage(*store, 1).fields) << "other targets ignore MID 41";
}

TEST_F(MapModelTest, NmeaFieldsFromGgaGsaAndRmcAndTheGgaPositionPlotted) {
  EXPECT_FALSE(
      Text("$GPGGA,120000.50,4722.6140,N,00832.5020,E,2,08,0.9,412.5,M,48.0,M,,*00").fields);
  EXPECT_FALSE(Text("$GPRMC,120000.50,A,4722.6140,N,00832.5020,E,3.888,45.2,010625,,*00").fields);
  const CMapModel::Result r = Text("$GPGSA,A,3,04,05,,09,,,,,,,,,1.8,0.9,1.5*00");
  ASSERT_TRUE(r.fields);
  ASSERT_TRUE(r.plot.has_value());
  EXPECT_NEAR(r.plot->lat, 47.3769, 1e-5);
  EXPECT_NEAR(r.plot->lon, 8.5417, 1e-5);
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.timeLabel, "UTC Time");
  EXPECT_EQ(f.time, "  43200.50");
  EXPECT_EQ(f.mode, "3d+Dgps");
  EXPECT_EQ(f.svCount, "3");
  EXPECT_EQ(f.svList, "4 5 9 ");
  EXPECT_EQ(f.lat, " 47.37690");
  EXPECT_EQ(f.lon, "  8.54170");
  EXPECT_EQ(f.alt, "412");
  EXPECT_EQ(f.hdop, "0.9");
  EXPECT_EQ(f.week, "n/a");
  EXPECT_EQ(f.fix, "n/a");
  EXPECT_EQ(f.heading, std::string("45") + kDegreeSign);
}

TEST_F(MapModelTest, NmeaWithoutAFixPlotsNothing) {
  Text("$GPGGA,120000.00,,,,,0,00,,,M,,M,,*00");
  const CMapModel::Result r = Text("$GPGSA,A,1,,,,,,,,,,,,,,,*00");
  EXPECT_TRUE(r.fields);
  EXPECT_FALSE(r.plot.has_value());
  EXPECT_EQ(model.Fields().mode, "NoNav");
}

}  // namespace
