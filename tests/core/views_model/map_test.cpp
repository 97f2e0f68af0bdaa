/*
 * Checks the map view models. LayoutMap reads the map preferences into a scale, rings and an
 * optional origin. CMapViewport converts between metres east and north of the origin and plot
 * pixels, and zooms, pans, fits and follows. Clipping and ring helpers decide what is drawn, and
 * CMapTrack keeps recent fixes with their colours. CMapPlot ties these together fix by fix, and
 * CMapModel turns navigation messages and NMEA sentences into display fields, a position to plot
 * and an accuracy radius. Plot y grows downward, so north moves points up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "messages/cdata.h"
#include "views_model/map_model.h"
#include "views_model/nav_model.h"

namespace {

using namespace zelvo::views;

// Builds map preferences whose scale and origin are texts; the empty default origin texts mean no
// origin.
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

TEST(MapLayout, ScaleRingsAndOriginFromThePreferences) {
  struct Case {
    const char* name;
    zelvo::CMapViewSettings settings;
    double scale;
    std::array<int, 3> rings;
    bool hasOrigin;
    double lat, lon;
  };
  // A scale that is not a positive number falls back to 0.3 m per pixel. Rings are copied in the
  // order given, even unsorted. A blank longitude drops the whole origin, while 0/0 written out is
  // still an origin.
  const Case cases[] = {
      {"defaults: the first fix is the origin", Settings("0.3"), 0.3, {10, 20, 30}, false, 0, 0},
      {"an origin of its own",
       Settings("1.00", 5, 50, 25, "47.5", "8.25"),
       1,
       {5, 50, 25},
       true,
       47.5,
       8.25},
      {"the origin at 0/0 is still an origin",
       Settings("2", 10, 20, 30, "0.000000", "0"),
       2,
       {10, 20, 30},
       true,
       0,
       0},
      {"half an origin is none",
       Settings("0.3", 10, 20, 30, "47.5", " "),
       0.3,
       {10, 20, 30},
       false,
       0,
       0},
      // A scale that is no positive number would make the map endless.
      {"scale 0", Settings("0"), 0.3, {10, 20, 30}, false, 0, 0},
      {"negative scale", Settings("-1"), 0.3, {10, 20, 30}, false, 0, 0},
      {"scale not a number", Settings("abc"), 0.3, {10, 20, 30}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const MapGeometry m = LayoutMap(c.settings);
    EXPECT_DOUBLE_EQ(m.metresPerPixel, c.scale) << c.name;
    EXPECT_EQ(m.rings, c.rings) << c.name;
    EXPECT_EQ(m.hasOrigin, c.hasOrigin) << c.name;
    EXPECT_DOUBLE_EQ(m.originLat, c.lat) << c.name;
    EXPECT_DOUBLE_EQ(m.originLon, c.lon) << c.name;
  }
}

TEST(MapLayout, OriginTextsReadAsNumbersInAnyForm) {
  struct Case {
    const char* text;
    double value;
  };
  // A leading number after blanks and a sign is read. Text with no number gives 0, and trailing
  // letters are ignored, so "12abc" is 12.
  const Case cases[] = {{"", 0},      {"47.376900", 47.3769}, {" +8.5", 8.5}, {"-33.25", -33.25},
                        {"north", 0}, {"12abc", 12}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumberText(c.text), c.value) << c.text;
}

// A 205 x 205 plot at 0.3 m per pixel centred on the origin 47 N 8 E.
CMapViewport Window205() {
  CMapViewport v;
  v.SetSize(205, 205);
  v.SetScale(0.3);
  return v;
}

TEST(MapViewport, PositionsRelativeToTheOriginAndOffPlotFixesOutside) {
  const CMapViewport v = Window205();
  // Degrees per metre north and, at 47 degrees, east, so that offsets in metres can be written as
  // latitude and longitude.
  const double degLat = 1 / kMetresPerDegreeLat;
  const double degLon = 1 / (kMetresPerDegreeLat * std::cos(47.0 * M_PI / 180));
  struct Case {
    const char* name;
    double lat, lon;
    PlotPoint at;
    bool inside;
  };
  // At 0.3 m per pixel, 3 m is 10 pixels, and the centre of 205 pixels is 102.5. 31 m north is
  // 103.33 pixels up, so y = 102.5 - 103.33 = -0.83, just outside.
  const Case cases[] = {
      {"the origin is the middle", 47.0, 8.0, {102.5, 102.5}, true},
      {"3 m north: 10 pixels up", 47.0 + 3 * degLat, 8.0, {102.5, 92.5}, true},
      {"3 m south", 47.0 - 3 * degLat, 8.0, {102.5, 112.5}, true},
      {"6 m east: 20 pixels right", 47.0, 8.0 + 6 * degLon, {122.5, 102.5}, true},
      // Off the plot a fix keeps its true place: it is not drawn, and never
      // pinned to the frame.
      {"31 m north: above the plot", 47.0 + 31 * degLat, 8.0, {102.5, -0.8333}, false},
      {"31 m west: left of the plot", 47.0, 8.0 - 31 * degLon, {-0.8333, 102.5}, false},
      {"far south-west", 46.0, 7.0, {-257382.4266, 370766.61}, false},
  };
  for (const Case& c : cases) {
    const PlotPoint at = v.ToPlot(LocalOffset(47.0, 8.0, c.lat, c.lon));
    // The tolerance grows with the coordinate, so the far fix hundreds of thousands of pixels out
    // is checked relatively.
    EXPECT_NEAR(at.x, c.at.x, 1e-3 * std::max(1.0, std::fabs(c.at.x) / 1000)) << c.name;
    EXPECT_NEAR(at.y, c.at.y, 1e-3 * std::max(1.0, std::fabs(c.at.y) / 1000)) << c.name;
    EXPECT_EQ(v.Contains(at), c.inside) << c.name;
  }
}

TEST(MapViewport, ZoomKeepsTheAnchorPanMovesWithThePointerFitShowsTheBox) {
  CMapViewport v = Window205();
  const WorldPoint under = v.ToWorld({40, 150});
  // A factor of 2 halves the metres per pixel and keeps the world point under the pointer at the
  // same pixel.
  v.ZoomAt(2, {40, 150});
  EXPECT_DOUBLE_EQ(v.Scale(), 0.15);
  EXPECT_NEAR(v.ToWorld({40, 150}).east, under.east, 1e-9);
  EXPECT_NEAR(v.ToWorld({40, 150}).north, under.north, 1e-9);
  // The zoom stops at the preferences' range of scales.
  for (int i = 0; i < 40; ++i) v.ZoomAt(2, {0, 0});
  EXPECT_DOUBLE_EQ(v.Scale(), CMapViewport::kMinScale);
  for (int i = 0; i < 80; ++i) v.ZoomAt(0.5, {0, 0});
  EXPECT_DOUBLE_EQ(v.Scale(), CMapViewport::kMaxScale);
  // A zero or NaN factor is ignored.
  v.ZoomAt(0, {0, 0});
  v.ZoomAt(NAN, {0, 0});
  EXPECT_DOUBLE_EQ(v.Scale(), CMapViewport::kMaxScale) << "no factor, no zoom";

  v = Window205();
  const PlotPoint before = v.ToPlot({3, 4});
  // Panning moves every plot position by the same pixels: 15 right and 7 up.
  v.PanBy(15, -7);
  EXPECT_NEAR(v.ToPlot({3, 4}).x, before.x + 15, 1e-9);
  EXPECT_NEAR(v.ToPlot({3, 4}).y, before.y - 7, 1e-9);

  // A track 300 m east and 100 m north into a 620 x 220 plot with 10 pixels
  // round it: the width binds, 0.5 m per pixel.
  v.SetSize(620, 220);
  // With 10 pixels round the box and 20 m as the least span: 300 m over 620 - 20 = 600 pixels is
  // 0.5 m per pixel, and 100 m over 220 - 20 = 200 pixels is 0.5 as well.
  v.Fit({-100, 0}, {200, 100}, 10, 20);
  EXPECT_DOUBLE_EQ(v.Scale(), 0.5);
  EXPECT_NEAR(v.ToPlot({-100, 0}).x, 10, 1e-9);
  EXPECT_NEAR(v.ToPlot({200, 100}).x, 610, 1e-9);
  EXPECT_TRUE(v.Contains(v.ToPlot({200, 100})));
  EXPECT_TRUE(v.Contains(v.ToPlot({-100, 0})));
  // A single point is shown 20 m across.
  v.Fit({5, 5}, {5, 5}, 10, 20);
  // 20 m over the 200 usable pixels of the height gives 0.1 m per pixel, and the point lands in
  // the centre, (310, 110).
  EXPECT_DOUBLE_EQ(v.Scale(), 0.1);
  EXPECT_EQ(v.ToPlot({5, 5}), (PlotPoint{310, 110}));
}

TEST(MapViewport, FollowRecentresOnlyWhenTheFixNearsTheEdge) {
  struct Case {
    const char* name;
    WorldPoint fix;
    bool moves;
  };
  // 205 pixels at 0.3 m: 61.5 m across; the margin is 24 pixels (7.2 m).
  const Case cases[] = {
      {"in the middle", {0, 0}, false},
      {"well inside", {20, -20}, false},
      {"inside the margin on the east", {25, 0}, true},
      {"beyond the plot to the north", {0, 400}, true},
      {"far away", {-1e6, 3e6}, true},
  };
  // (20, -20) is 66.7 pixels from the centre, at 169.2, inside 205 - 24 = 181. (25, 0) is 83.3
  // pixels east, at 185.8, past it. A move recentres on the fix however far it is.
  for (const Case& c : cases) {
    CMapViewport v = Window205();
    EXPECT_EQ(v.Follow(c.fix, 24), c.moves) << c.name;
    const PlotPoint at = v.ToPlot(c.fix);
    EXPECT_TRUE(v.Contains(at)) << c.name;
    if (c.moves) {
      EXPECT_EQ(at, (PlotPoint{102.5, 102.5})) << c.name;
    }
  }
}

TEST(MapClip, SegmentsAreCutAtThePlotEdge) {
  struct Case {
    const char* name;
    PlotPoint a, b;
    bool visible;
    PlotPoint from, to;
  };
  // Clipping to a 100 x 100 plot keeps the part of a segment inside it. A segment that touches
  // only the corner is kept as the single point (0, 0). Ends a billion pixels out are still cut to
  // within 1e-6.
  const Case cases[] = {
      {"inside", {10, 10}, {50, 60}, true, {10, 10}, {50, 60}},
      {"leaving to the right", {50, 50}, {150, 50}, true, {50, 50}, {100, 50}},
      {"crossing the whole plot", {-50, 20}, {150, 20}, true, {0, 20}, {100, 20}},
      {"diagonal through a corner region", {-10, 10}, {10, -10}, true, {0, 0}, {0, 0}},
      {"wholly above", {-10, -5}, {200, -1}, false, {}, {}},
      {"a point outside", {120, 120}, {120, 120}, false, {}, {}},
      {"far away on both sides", {-1e9, 50}, {1e9, 50}, true, {0, 50}, {100, 50}},
  };
  for (const Case& c : cases) {
    const auto cut = ClipSegment(c.a, c.b, 100, 100);
    ASSERT_EQ(cut.has_value(), c.visible) << c.name;
    if (!cut) continue;
    EXPECT_NEAR((*cut)[0].x, c.from.x, 1e-6) << c.name;
    EXPECT_NEAR((*cut)[0].y, c.from.y, 1e-6) << c.name;
    EXPECT_NEAR((*cut)[1].x, c.to.x, 1e-6) << c.name;
    EXPECT_NEAR((*cut)[1].y, c.to.y, 1e-6) << c.name;
  }
}

TEST(MapClip, CirclesShowOnlyWhereTheyCrossThePlot) {
  struct Case {
    const char* name;
    PlotPoint centre;
    double radius;
    bool crosses;
  };
  // A ring counts only where its line passes through the plot. The ring of 80 round (50, 50)
  // clears every corner, which lie 70.7 away, so none of its line is inside. The ring of 210 round
  // (300, 50) reaches x = 90.
  const Case cases[] = {
      {"small ring in the middle", {50, 50}, 20, true},
      {"ring enclosing the whole plot", {50, 50}, 80, false},
      {"ring outside the plot", {300, 50}, 100, false},
      {"ring reaching in from outside", {300, 50}, 210, true},
      {"huge ring through the plot", {50, 1e7 + 50}, 1e7, true},
      {"no radius", {50, 50}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CircleCrossesPlot(c.centre, c.radius, 100, 100), c.crosses) << c.name;
    const std::vector<PlotPoint> line = CirclePolyline(c.centre, c.radius, 100, 100);
    EXPECT_EQ(!line.empty(), c.crosses) << c.name;
    // Every point of the line lies on the circle, and some lie in the plot.
    int inside = 0;
    for (const PlotPoint& p : line) {
      // Relative to the radius, so the 1e7 ring is held to the same relative precision.
      EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), c.radius, 1e-6 * c.radius);
      if (p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100) ++inside;
    }
    if (c.crosses) {
      EXPECT_GT(inside, 0) << c.name;
    }
    // A polyline never has more than 4097 points.
    EXPECT_LE(line.size(), 4097u) << c.name;
  }
  // The huge ring is a near-straight line across the plot: its visible arc
  // comes in a few points, each within a quarter pixel of the chord.
  const auto huge = CirclePolyline({50, 1e7 + 50}, 1e7, 100, 100);
  EXPECT_LT(huge.size(), 100u);
}

TEST(MapScaleBar, RoundLengthsNoLongerThanAllowed) {
  struct Case {
    double scale, maxPixels;
    double metres, pixels;
    const char* text;
  };
  // The bar lengths here are all 1, 2 or 5 times a power of ten, the longest that fits maxPixels.
  // At 0.3 m per pixel, 100 pixels allow 30 m, so the bar is 20 m at 66.67 pixels. At 25 m per
  // pixel, 150 pixels allow 3750 m, so it is 2000 m at 80 pixels, written 2 km.
  const Case cases[] = {
      {0.3, 100, 20, 66.6667, "20 m"},    {1, 100, 100, 100, "100 m"},  {1, 99, 50, 50, "50 m"},
      {0.01, 120, 1, 100, "1 m"},         {0.01, 60, 0.5, 50, "0.5 m"}, {25, 150, 2000, 80, "2 km"},
      {1000, 130, 100000, 100, "100 km"}, {3, 10, 20, 6.66667, "20 m"},
  };
  for (const Case& c : cases) {
    const ScaleBar bar = ChooseScaleBar(c.scale, c.maxPixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.scale << " " << c.maxPixels;
    EXPECT_NEAR(bar.pixels, c.pixels, 1e-3) << c.scale << " " << c.maxPixels;
    EXPECT_LE(bar.pixels, c.maxPixels + 1e-9);
    EXPECT_EQ(bar.text, c.text);
  }
  EXPECT_EQ(ChooseScaleBar(0, 100).text, "") << "no scale, no bar";
  // 1500 m is written with one decimal in kilometres.
  EXPECT_EQ(DistanceText(1500), "1.5 km");
}

TEST(MapRings, RadiiAndLabelsWhereTheyFit) {
  CMapViewport v;
  v.SetSize(400, 400);
  v.SetScale(0.5);
  // Rings of 10, 20 and 30 m: 20, 40, 60 pixels, labels 30 x 12 pixels.
  std::vector<RingMark> m = PlaceRings(v, {10, 20, 30}, 30, 12);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_DOUBLE_EQ(m[0].radius, 20);
  EXPECT_DOUBLE_EQ(m[2].radius, 60);
  EXPECT_EQ(m[1].text, "20 m");
  for (const RingMark& r : m) EXPECT_TRUE(r.drawn && r.labelled) << r.text;
  // A label sits at its ring's north-east point, 45 degrees up, moved 2 pixels further right and
  // up: 200 + 14.14 + 2.
  EXPECT_NEAR(m[0].labelAt.x, 200 + 20 * M_SQRT1_2 + 2, 1e-9);
  EXPECT_NEAR(m[0].labelAt.y, 200 - 20 * M_SQRT1_2 - 2, 1e-9);

  // Zoomed out the rings crowd: a label that would overlap a drawn one is
  // left out, so is the label of a ring smaller than it; a ring under 2
  // pixels is not drawn.
  v.SetScale(0.8);
  // At 0.8 m per pixel the rings are 12.5, 25 and 37.5 pixels apart from the centre.
  m = PlaceRings(v, {10, 20, 30}, 30, 12);
  EXPECT_TRUE(m[0].drawn && m[0].labelled);
  EXPECT_TRUE(m[1].drawn);
  EXPECT_FALSE(m[1].labelled);
  EXPECT_TRUE(m[2].labelled);
  v.SetScale(1);
  // At 1 m per pixel the 10 m label is dropped and the 20 m one kept. The 30 m label moves beside
  // its ring on the axis: 200 + 30 + 2, 200 - 2.
  m = PlaceRings(v, {10, 20, 30}, 30, 12);
  EXPECT_TRUE(m[0].drawn);
  EXPECT_FALSE(m[0].labelled);
  EXPECT_TRUE(m[1].labelled);
  EXPECT_EQ(m[2].labelAt, (PlotPoint{232, 198})) << "beside the ring on the axis";
  // A wide, low plot: the outer rings' north-east points are above it, their
  // labels go beside them on the axis.
  v.SetSize(400, 100);
  v.SetScale(0.5);
  // The plot centre is now (200, 50); the 30 m ring's label goes beside it on the axis at 200 + 60
  // + 2, 50 - 2.
  m = PlaceRings(v, {10, 20, 30}, 30, 12);
  EXPECT_NEAR(m[0].labelAt.y, 50 - 20 * M_SQRT1_2 - 2, 1e-9);
  EXPECT_TRUE(m[1].labelled);
  EXPECT_TRUE(m[2].labelled);
  EXPECT_EQ(m[2].labelAt, (PlotPoint{262, 48}));
  v.SetScale(10);
  // At 10 m per pixel the 10 m ring is 1 pixel, under the 2-pixel minimum; the 30 m ring is 3
  // pixels and drawn.
  m = PlaceRings(v, {10, 20, 30}, 30, 12);
  EXPECT_FALSE(m[0].drawn);
  EXPECT_TRUE(m[2].drawn);

  // A ring of 0 m is not drawn; rings away from the window are not drawn.
  v.SetScale(0.5);
  v.CentreOn({5000, 0});
  // Centred 5000 m east at 0.5 m per pixel, the rings round the origin lie 10000 pixels away from
  // the window.
  m = PlaceRings(v, {0, 20, 30}, 30, 12);
  EXPECT_FALSE(m[0].drawn);
  EXPECT_FALSE(m[1].drawn);
  EXPECT_FALSE(m[2].labelled);
}

TEST(MapTrack, TheLastEightFixesRunFromBlueToRedOlderStayBlue) {
  CMapTrack track;
  for (int fix = 1; fix <= 10; ++fix) {
    track.Add({0, static_cast<double>(fix)});
    EXPECT_EQ(track.Colour(track.Count() - 1), 7) << "the newest is always red, fix " << fix;
  }
  // After ten fixes: fixes 3..10 coloured 0..7, fixes 1 and 2 keep blue.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(track.Colour(i), i < 2 ? 0 : static_cast<int>(i) - 2) << i;
  EXPECT_EQ(kMapDotColours[0], (Rgb{0, 0, 255}));
  EXPECT_EQ(kMapDotColours[7], (Rgb{255, 0, 0}));
  // Low and High bound every fix kept.
  EXPECT_EQ(track.Low(), (WorldPoint{0, 1}));
  EXPECT_EQ(track.High(), (WorldPoint{0, 10}));

  // Three fixes take the last three colours.
  CMapTrack three;
  for (int fix = 0; fix < 3; ++fix) three.Add({0, 0});
  EXPECT_EQ(three.Colour(0), 5);
  EXPECT_EQ(three.Colour(1), 6);
  EXPECT_EQ(three.Colour(2), 7);

  track.Clear();
  EXPECT_EQ(track.Count(), 0u);
  track.Add({7, -3});
  EXPECT_EQ(track.Colour(0), 7) << "after Clear the next fix is red";
  EXPECT_EQ(track.Low(), (WorldPoint{7, -3}));
}

TEST(MapTrack, TheOldestFixesGoWhenTheTrackIsFull) {
  CMapTrack track;
  for (std::size_t i = 0; i < CMapTrack::kMaxFixes; ++i) track.Add({static_cast<double>(i), 0});
  EXPECT_EQ(track.Count(), CMapTrack::kMaxFixes);
  track.Add({-1, 5});
  // When the track is full, Add first drops the oldest tenth and then appends, leaving kMaxFixes -
  // kMaxFixes / 10 + 1. The first kept fix is the one that was at index kMaxFixes / 10.
  EXPECT_EQ(track.Count(), CMapTrack::kMaxFixes - CMapTrack::kMaxFixes / 10 + 1);
  EXPECT_DOUBLE_EQ(track.Fix(0).east, CMapTrack::kMaxFixes / 10.0);
  EXPECT_EQ(track.Low(), (WorldPoint{-1, 0})) << "the box follows the fixes kept";
  EXPECT_DOUBLE_EQ(track.Low().east, -1);
  // High still comes from the last of the original fixes.
  EXPECT_DOUBLE_EQ(track.High().east, CMapTrack::kMaxFixes - 1.0);
}

TEST(MapPlot, TheFirstFixIsTheOriginUnlessThePreferencesHaveOne) {
  CMapPlot plot;
  plot.SetSize(300, 200);
  plot.Layout(LayoutMap(Settings("0.3")));
  EXPECT_FALSE(plot.HasOrigin());
  // Plot takes latitude, longitude and altitude. With no origin in the preferences, the first fix
  // becomes the origin and sits in the centre of the 300 x 200 plot.
  plot.Plot({47.3769, 8.5417, 430});
  ASSERT_TRUE(plot.HasOrigin());
  EXPECT_DOUBLE_EQ(plot.OriginLat(), 47.3769);
  EXPECT_EQ(*plot.Current(), (WorldPoint{0, 0}));
  EXPECT_EQ(plot.View().ToPlot(*plot.Current()), (PlotPoint{150, 100}));
  // Clear keeps the origin; new preferences bring theirs.
  plot.Clear();
  // 3 m north of the origin kept through Clear.
  plot.Plot({47.3769 + 3 / kMetresPerDegreeLat, 8.5417, 430});
  EXPECT_NEAR(plot.Current()->north, 3, 1e-6);
  // A new source starts again from its first fix, at the zoom chosen.
  plot.Zoom(2);
  // Restart drops the origin and the track but keeps the 0.15 m per pixel left by the zoom.
  plot.Restart();
  EXPECT_FALSE(plot.HasOrigin());
  EXPECT_EQ(plot.Track().Count(), 0u);
  EXPECT_DOUBLE_EQ(plot.View().Scale(), 0.15);
  plot.Plot({-33.86, 151.21, 20});
  EXPECT_DOUBLE_EQ(plot.OriginLat(), -33.86);
  EXPECT_EQ(plot.View().ToPlot(*plot.Current()), (PlotPoint{150, 100}));
  // New preferences with an origin replace the origin and empty the track.
  plot.Layout(LayoutMap(Settings("1", 10, 20, 30, "47.0", "8.5417")));
  EXPECT_EQ(plot.Track().Count(), 0u);
  plot.Plot({47.3769, 8.5417, 430});
  // 0.3769 degrees north of the origin, about 42 km, yet the view follows the fix.
  EXPECT_NEAR(plot.Current()->north, 0.3769 * kMetresPerDegreeLat, 1e-6);
  EXPECT_TRUE(plot.View().Contains(plot.View().ToPlot(*plot.Current())))
      << "followed, though 42 km from the origin";
  // Not following: the fix leaves the window.
  plot.SetFollow(false);
  plot.Plot({47.3869, 8.5417, 430});
  EXPECT_FALSE(plot.View().Contains(plot.View().ToPlot(*plot.Current())));
  plot.SetFollow(true);
  // Turning following back on recentres at once.
  EXPECT_TRUE(plot.View().Contains(plot.View().ToPlot(*plot.Current())));
  // Dragging ends following; Fit shows every fix.
  plot.PanBy(500, 0);
  EXPECT_FALSE(plot.Following());
  // After the pan, Fit brings every fix of the track back into view.
  plot.Fit();
  for (std::size_t i = 0; i < plot.Track().Count(); ++i)
    EXPECT_TRUE(plot.View().Contains(plot.View().ToPlot(plot.Track().Fix(i)))) << i;
}

TEST(MapPlot, ACarFollowedForAMinuteStaysInView) {
  // 30 m/s north-east at 0.3 m per pixel in a 320 x 180 plot (about 100 by
  // 50 metres): the window must move every few seconds.
  CMapPlot plot;
  plot.SetSize(320, 180);
  plot.Layout(LayoutMap(Settings("0.3")));
  int moves = 0;
  WorldPoint centre = plot.View().Centre();
  for (int s = 0; s <= 60; ++s) {
    // d is the degrees of latitude covered northward in s seconds at 30 m/s north-east; dividing
    // by cos 47° makes the longitude step the same distance east.
    const double d = 30.0 * s * M_SQRT1_2 / kMetresPerDegreeLat;
    plot.Plot({47 + d, 8 + d / std::cos(47 * M_PI / 180), 400});
    const PlotPoint at = plot.View().ToPlot(*plot.Current());
    EXPECT_TRUE(plot.View().Contains(at)) << "second " << s;
    if (!(plot.View().Centre() == centre)) ++moves;
    centre = plot.View().Centre();
  }
  // About 96 x 54 m of view at 30 m/s must recentre at least 10 times in 61 fixes.
  EXPECT_GE(moves, 10);
  // Keyboard zoom while following stays on the car.
  plot.Zoom(4);
  EXPECT_TRUE(plot.View().Contains(plot.View().ToPlot(*plot.Current())));
}

class MapModelTest : public ::testing::Test {
 protected:
  // Nav and Text each load one message into the store and pass it to the model with a target;
  // Result says whether the fields changed and may carry a position to plot.
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CMapModel model;

  // On the equator at longitude 0, 2 m/s to the east, 3d with a DGPS fix.
  CMapModel::Result Nav(std::uint8_t mode1, std::uint8_t mode2, int target = 1) {
    store->mid = 2;
    store->measNav = {};
    store->measNav.x = 6378137;
    // vy 16 reads 2.000 m/s, hdop 6 reads 1.2 and tow 17280050 reads 172800.50 s.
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
    // The sentence is copied into the fixed buffer, cut to fit, and its length recorded.
    std::snprintf(store->text, sizeof store->text, "%s", text);
    store->textLen = static_cast<int>(std::strlen(text));
    return model.OnMessage(*store, 1);
  }
};

TEST_F(MapModelTest, MeasuredNavigationFillsTheFieldsAndPlots) {
  const CMapModel::Result r = Nav(0x84, 0x02);
  ASSERT_TRUE(r.fields);
  ASSERT_TRUE(r.plot.has_value());
  // A point at the equatorial radius on the x axis converts to latitude and longitude 0.
  EXPECT_NEAR(r.plot->lat, 0, 1e-9);
  EXPECT_NEAR(r.plot->lon, 0, 1e-9);
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.timeLabel, "GPS Time");
  // tow in hundredths, right-aligned with a leading blank.
  EXPECT_EQ(f.time, " 172800.50");
  EXPECT_EQ(f.week, "2347");
  EXPECT_EQ(f.fix, "Validated");
  EXPECT_EQ(f.hdop, "1.2");
  EXPECT_EQ(f.mode, "3d+Dgps");
  EXPECT_EQ(f.svCount, "3");
  EXPECT_EQ(f.svList, "4 17 31 ");
  EXPECT_EQ(f.lat, "0.0000000");
  EXPECT_EQ(f.lon, "0.0000000");
  EXPECT_EQ(f.altLabel, "Alt ellipsoid (m):");
  EXPECT_EQ(f.alt, "0");
  // Velocity straight east gives heading 90 followed by the degree sign.
  EXPECT_EQ(f.heading, std::string("90") + kDegreeSign);
  EXPECT_EQ(f.speed, "2.000");
  // LatText has its own padded five-decimal format, separate from the lat field.
  EXPECT_EQ(model.LatText(), "  0.00000");
}

TEST_F(MapModelTest, NoFixShowsNotAvailableAndPlotsNothing) {
  const CMapModel::Result r = Nav(0x00, 0x00);
  EXPECT_TRUE(r.fields);
  EXPECT_FALSE(r.plot.has_value());
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.mode, "NoNav");
  EXPECT_EQ(f.fix, "Unvalidated");
  // Without a fix the position, altitude, heading and speed all read n/a.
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
  // Target 4 takes its heading from MID 41, so a MID 2 alone leaves the heading empty rather than
  // n/a.
  Nav(0x04, 0x02, 4);
  EXPECT_EQ(model.Fields().heading, "") << "MID 2 leaves the heading to MID 41";
  store->mid = 41;
  store->geodNav = {};
  store->geodNav.navType = 0x0004;
  // cog 27060 in hundredths is 270.60, shown rounded as 271.
  store->geodNav.cog = 27060;
  EXPECT_TRUE(model.OnMessage(*store, 4).fields);
  EXPECT_EQ(model.Fields().heading, std::string("271") + kDegreeSign);
  store->geodNav.navType = 0;
  // navType 0 gives n/a; target 10 also reads MID 41.
  model.OnMessage(*store, 10);
  EXPECT_EQ(model.Fields().heading, "n/a");
  EXPECT_FALSE(model.OnMessage(*store, 1).fields) << "other targets ignore MID 41";
}

// Each field is followed by '|', so the two models compare in one string and an empty field still
// keeps its place.
std::string Joined(const MapFields& f) {
  std::string all;
  for (const std::string* s :
       {&f.timeLabel, &f.altLabel, &f.time, &f.week, &f.lat, &f.lon, &f.alt, &f.heading, &f.speed,
        &f.mode, &f.hdop, &f.fix, &f.svCount, &f.svList})
    all += *s + "|";
  return all;
}

// The fields of a fix are written when asked for: asked for after a burst
// of messages they are what they are when asked for after every message.
// Random fixes with and without a position, geodetic headings, NMEA
// sentences, and targets that take the heading from either message.
TEST_F(MapModelTest, FieldsAskedForAfterABurstAreThoseAfterEveryMessage) {
  const char* sentences[] = {
      "$GPGGA,120000.50,4722.6140,N,00832.5020,E,2,08,0.9,412.5,M,48.0,M,,*00",
      "$GPGGA,120000.00,,,,,0,00,,,M,,M,,*00",
      "$GPRMC,120000.50,A,4722.6140,N,00832.5020,E,3.888,45.2,010625,,*00",
      "$GPGSA,A,3,04,05,,09,,,,,,,,,1.8,0.9,1.5*00", "$GPGSA,A,1,,,,,,,,,,,,,,,*00"};
  const std::uint8_t modes[] = {0x00, 0x04, 0x84, 0x07, 0x94, 0x03};
  const int targets[] = {1, 4, 7, 10, 2};
  // Fixed seed, so a failure repeats at the same run and message.
  std::mt19937 random(2024);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int run = 0; run < 40; ++run) {
    // Both models get every message; eager is read after each one, lazy only about one time in
    // four.
    CMapModel eager, lazy;
    for (int m = 0; m < 200; ++m) {
      const int target = targets[pick(5)];
      const int kind = pick(10);
      if (kind < 5) {
        store->mid = 2;
        store->measNav = {};
        store->measNav.x = 4000000 + pick(200000);
        store->measNav.y = 600000 + pick(200000);
        store->measNav.z = 4800000 + pick(200000);
        store->measNav.vx = static_cast<std::int16_t>(pick(2001) - 1000);
        store->measNav.vy = static_cast<std::int16_t>(pick(2001) - 1000);
        store->measNav.vz = static_cast<std::int16_t>(pick(201) - 100);
        store->measNav.mode1 = modes[pick(6)];
        store->measNav.mode2 = static_cast<std::uint8_t>(pick(256));
        store->measNav.hdop = static_cast<std::uint8_t>(pick(256));
        store->measNav.week = static_cast<std::uint16_t>(pick(4000));
        store->measNav.tow = static_cast<std::uint32_t>(pick(60480000));
        store->measNav.svsInFix = static_cast<std::uint8_t>(pick(15));
        for (auto& prn : store->measNav.prn) prn = static_cast<std::uint8_t>(1 + pick(32));
      } else if (kind < 8) {
        store->mid = 41;
        store->geodNav = {};
        // navType 0 one time in three, otherwise 4 to 7.
        store->geodNav.navType = static_cast<std::uint16_t>(pick(3) == 0 ? 0 : 4 + pick(4));
        store->geodNav.cog = static_cast<std::uint16_t>(pick(36000));
        store->geodNav.ehpe = static_cast<std::uint32_t>(pick(5000));
      } else {
        const char* text = sentences[pick(5)];
        store->mid = 255;
        std::snprintf(store->text, sizeof store->text, "%s", text);
        store->textLen = static_cast<int>(std::strlen(text));
      }
      const CMapModel::Result a = eager.OnMessage(*store, target);
      const CMapModel::Result b = lazy.OnMessage(*store, target);
      const std::string where = "run " + std::to_string(run) + ", message " + std::to_string(m);
      // Results must match whether or not the fields are read between messages.
      ASSERT_EQ(a.fields, b.fields) << where;
      ASSERT_EQ(a.plot.has_value(), b.plot.has_value()) << where;
      if (a.plot) {
        ASSERT_EQ(a.plot->lat, b.plot->lat) << where;
      }
      ASSERT_EQ(eager.Ehpe(), lazy.Ehpe()) << where;
      const std::string now = Joined(eager.Fields());
      const std::string lat = eager.LatText(), lon = eager.LonText();
      if (pick(4) != 0) continue;  // the lazy model is asked once in a while
      ASSERT_EQ(Joined(lazy.Fields()), now) << where;
      ASSERT_EQ(lazy.LatText(), lat) << where;
      ASSERT_EQ(lazy.LonText(), lon) << where;
    }
  }
}

TEST_F(MapModelTest, NmeaFieldsFromGgaGsaAndRmcAndTheGgaPositionPlotted) {
  // GGA and RMC alone publish no fields; the GSA that follows publishes them with the GGA
  // position.
  EXPECT_FALSE(
      Text("$GPGGA,120000.50,4722.6140,N,00832.5020,E,2,08,0.9,412.5,M,48.0,M,,*00").fields);
  EXPECT_FALSE(Text("$GPRMC,120000.50,A,4722.6140,N,00832.5020,E,3.888,45.2,010625,,*00").fields);
  const CMapModel::Result r = Text("$GPGSA,A,3,04,05,,09,,,,,,,,,1.8,0.9,1.5*00");
  ASSERT_TRUE(r.fields);
  ASSERT_TRUE(r.plot.has_value());
  // 4722.6140 is 47 degrees and 22.614 minutes: 47 + 22.614 / 60 = 47.3769. 00832.5020 gives 8 +
  // 32.502 / 60 = 8.5417.
  EXPECT_NEAR(r.plot->lat, 47.3769, 1e-5);
  EXPECT_NEAR(r.plot->lon, 8.5417, 1e-5);
  const MapFields& f = model.Fields();
  EXPECT_EQ(f.timeLabel, "UTC Time");
  // 120000.50 UTC is 12 hours, 43200.50 seconds into the day.
  EXPECT_EQ(f.time, "  43200.50");
  EXPECT_EQ(f.mode, "3d+Dgps");
  EXPECT_EQ(f.svCount, "3");
  // GSA satellites 04, 05 and 09 lose their leading zeros, and the blank slots are skipped.
  EXPECT_EQ(f.svList, "4 5 9 ");
  EXPECT_EQ(f.lat, "47.3769000");
  EXPECT_EQ(f.lon, "8.5417000");
  EXPECT_EQ(f.altLabel, "Alt MSL (m):");
  // The GGA altitude 412.5 shows as whole metres, 412.
  EXPECT_EQ(f.alt, "412");
  EXPECT_EQ(f.hdop, "0.9");
  // NMEA gives no week or validation, so those read n/a; the heading 45.2 comes from RMC.
  EXPECT_EQ(f.week, "n/a");
  EXPECT_EQ(f.fix, "n/a");
  EXPECT_EQ(f.heading, std::string("45") + kDegreeSign);
}

TEST_F(MapModelTest, TheAccuracyCircleComesFromMid41WhileItFollowsTheFixes) {
  // ehpe in hundredths of a metre: 437 gives 4.37.
  auto geod = [this](std::uint16_t navType, std::uint32_t ehpe) {
    store->mid = 41;
    store->geodNav = {};
    store->geodNav.navType = navType;
    store->geodNav.ehpe = ehpe;
    model.OnMessage(*store, 1);
  };
  Nav(0x04, 0x02);
  EXPECT_FALSE(model.Ehpe().has_value()) << "no MID 41 yet";
  geod(0x0004, 437);
  ASSERT_TRUE(model.Ehpe().has_value());
  EXPECT_DOUBLE_EQ(*model.Ehpe(), 4.37);
  // The usual order, MID 2 then MID 41 each second.
  Nav(0x04, 0x02);
  EXPECT_TRUE(model.Ehpe().has_value());
  geod(0x0004, 512);
  EXPECT_DOUBLE_EQ(*model.Ehpe(), 5.12);
  // MID 41 no longer comes: after two fixes its estimate is dropped.
  Nav(0x04, 0x02);
  Nav(0x04, 0x02);
  EXPECT_TRUE(model.Ehpe().has_value());
  // The estimate outlives two MID 2 fixes after its MID 41 and is dropped on the third.
  Nav(0x04, 0x02);
  EXPECT_FALSE(model.Ehpe().has_value());
  // MID 41 without a fix, or MID 2 without one, have no estimate.
  geod(0x0004, 300);
  EXPECT_TRUE(model.Ehpe().has_value());
  geod(0x0000, 300);
  // navType 0 clears the estimate at once; a MID 2 without a fix clears it too.
  EXPECT_FALSE(model.Ehpe().has_value());
  geod(0x0004, 300);
  Nav(0x00, 0x00);
  EXPECT_FALSE(model.Ehpe().has_value());
  // NMEA carries none.
  geod(0x0004, 300);
  Text("$GPGGA,120000.50,4722.6140,N,00832.5020,E,1,08,0.9,412.5,M,48.0,M,,*00");
  Text("$GPGSA,A,3,04,05,,09,,,,,,,,,1.8,0.9,1.5*00");
  // NMEA fixes clear it as well.
  EXPECT_FALSE(model.Ehpe().has_value());
}

TEST_F(MapModelTest, NmeaWithoutAFixPlotsNothing) {
  Text("$GPGGA,120000.00,,,,,0,00,,,M,,M,,*00");
  // A GGA of quality 0 and a GSA of mode 1 give no position, yet the fields are still published.
  const CMapModel::Result r = Text("$GPGSA,A,1,,,,,,,,,,,,,,,*00");
  EXPECT_TRUE(r.fields);
  EXPECT_FALSE(r.plot.has_value());
  EXPECT_EQ(model.Fields().mode, "NoNav");
}

}  // namespace
