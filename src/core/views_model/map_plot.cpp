/*
 * Turns fixes into east/north metres about an origin and maps them into plot pixels for the map
 * view. LayoutMap reads the preferences into a MapGeometry, which CMapPlot::Layout copies before
 * fixes arrive. CMapPlot then passes each fix through LocalOffset into its CMapTrack and asks its
 * CMapViewport to follow it. The viewport holds size, scale and centre; zoom, pan, fit and follow
 * change only scale and centre. The free functions clip segments, trim circles to arcs near the
 * plot, pick a scale bar and place ring labels, all in pixels derived from the viewport.
 */
#include "views_model/map_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "views_model/text_format.h"

namespace zelvo::views {
namespace {

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

double ParseNumberText(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // std::from_chars accepts neither leading blanks nor '+', so both are skipped first; it ignores
  // the locale, which keeps '.' as the decimal point.
  if (p < end && *p == '+') ++p;
  double value = 0;
  const auto r = std::from_chars(p, end, value);
  // Trailing characters are not checked, so "1.5 m" gives 1.5; no number, an out-of-range number,
  // "inf" and "nan" all give 0.
  if (r.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

WorldPoint LocalOffset(double originLat, double originLon, double lat, double lon) {
  // Flat approximation: east metres use the fix's own latitude, so at 60° a degree of longitude is
  // 111199.233 × 0.5 ≈ 55600 m. Longitude differences are taken as they are, without wrapping.
  const double metresPerDegLon = kMetresPerDegreeLat * std::cos(lat * kRadPerDeg);
  return {(lon - originLon) * metresPerDegLon, (lat - originLat) * kMetresPerDegreeLat};
}

std::string DistanceText(double metres) {
  // %g drops trailing zeros: 1500 gives "1.5 km", 999 gives "999 m", -2000 gives "-2 km".
  if (std::fabs(metres) >= 1000) return Format("%g km", metres / 1000);
  return Format("%g m", metres);
}

MapGeometry LayoutMap(const zelvo::CMapViewSettings& settings) {
  MapGeometry m;
  const double scale = ParseNumberText(settings.scale);
  // A scale of 0 (blank or unparsable text) or a negative one falls back to 0.3; SetScale clamps
  // it further when Layout applies it.
  m.metresPerPixel = scale > 0 ? scale : 0.3;
  m.rings = {settings.ring0, settings.ring1, settings.ring2};
  auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
  // A non-blank but non-numeric text still sets the origin, at 0 from ParseNumberText.
  m.hasOrigin = !blank(settings.lat) && !blank(settings.lon);
  if (m.hasOrigin) {
    m.originLat = ParseNumberText(settings.lat);
    m.originLon = ParseNumberText(settings.lon);
  }
  return m;
}

void CMapViewport::SetSize(int width, int height) {
  // Sizes stay at least one pixel, so Follow's quarter-size margin and the pixel maths never see
  // zero or negative sizes.
  m_Width = std::max(width, 1);
  m_Height = std::max(height, 1);
}

void CMapViewport::SetScale(double metresPerPixel) {
  // NaN or infinity leaves the scale as it was; std::clamp would pass NaN through.
  if (!std::isfinite(metresPerPixel)) return;
  m_Scale = std::clamp(metresPerPixel, kMinScale, kMaxScale);
}

// The centre maps to the plot middle and north is negated because plot y runs down. With scale 2,
// a 200×100 plot and centre (0,0), world (10,10) gives (105,45).
PlotPoint CMapViewport::ToPlot(WorldPoint p) const {
  return {m_Width / 2.0 + (p.east - m_Centre.east) / m_Scale,
          m_Height / 2.0 - (p.north - m_Centre.north) / m_Scale};
}

// Exact inverse of ToPlot for the same size, scale and centre.
WorldPoint CMapViewport::ToWorld(PlotPoint p) const {
  return {m_Centre.east + (p.x - m_Width / 2.0) * m_Scale,
          m_Centre.north - (p.y - m_Height / 2.0) * m_Scale};
}

bool CMapViewport::Contains(PlotPoint p) const {
  return p.x >= 0 && p.x < m_Width && p.y >= 0 && p.y < m_Height;
}

void CMapViewport::ZoomAt(double factor, PlotPoint anchor) {
  // A factor of zero, a negative or NaN factor, or an infinite one changes nothing.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const WorldPoint fixed = ToWorld(anchor);
  SetScale(m_Scale / factor);
  // Put the anchored map point back under the anchor.
  const WorldPoint now = ToWorld(anchor);
  // Scale 1 to 0.5 (factor 2), 200×100 plot, centre (0,0), anchor (150,50): fixed is (50,0), now
  // is (25,0), so the centre moves 25 m east and the anchor shows (50,0) again. This holds even
  // when SetScale clamped the scale.
  m_Centre.east += fixed.east - now.east;
  m_Centre.north += fixed.north - now.north;
}

void CMapViewport::PanBy(double dx, double dy) {
  // A drag to the right moves the centre west so the map moves with the pointer; y is flipped as
  // in ToPlot.
  m_Centre.east -= dx * m_Scale;
  m_Centre.north += dy * m_Scale;
}

void CMapViewport::Fit(WorldPoint low, WorldPoint high, int margin, double minSpan) {
  const double spanE = std::max(high.east - low.east, minSpan);
  const double spanN = std::max(high.north - low.north, minSpan);
  // Room never drops below one pixel, so an oversized margin gives a large scale, which SetScale
  // caps, instead of a division by zero. Example: a 100×40 m box, a 228×128 plot and margin 14
  // give room 200×100 and scale max(0.5, 0.4) = 0.5, the tighter axis deciding.
  const double roomW = std::max(m_Width - 2 * margin, 1);
  const double roomH = std::max(m_Height - 2 * margin, 1);
  SetScale(std::max(spanE / roomW, spanN / roomH));
  m_Centre = {(low.east + high.east) / 2, (low.north + high.north) / 2};
}

bool CMapViewport::Follow(WorldPoint p, int margin) {
  // The margin is capped at a quarter of each size so the inner box stays non-empty on small
  // plots; a 60-pixel-high plot cuts a margin of 24 to 15.
  const int m = std::min({margin, m_Width / 4, m_Height / 4});
  const PlotPoint at = ToPlot(p);
  if (at.x >= m && at.x < m_Width - m && at.y >= m && at.y < m_Height - m) return false;
  // Recentres on the point instead of scrolling just far enough.
  m_Centre = p;
  return true;
}

std::optional<std::array<PlotPoint, 2>> ClipSegment(PlotPoint a, PlotPoint b, double width,
                                                    double height) {
  // Liang-Barsky against 0 <= x <= width, 0 <= y <= height.
  const double dx = b.x - a.x, dy = b.y - a.y;
  // t0 and t1 bound the visible stretch of a→b as fractions of it, starting with the whole
  // segment.
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x, width - a.x, a.y, height - a.y};
  // Example: a (-10,5), b (10,5), plot 20×10: the left edge gives p -20, q -10, t 0.5, so t0
  // becomes 0.5; the right edge gives t 1.5, leaving t1 at 1. The result is (0,5)-(10,5).
  for (int i = 0; i < 4; ++i) {
    // p of zero: the segment runs parallel to that edge; it is wholly outside when q is negative,
    // else this edge sets no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // Negative p means entering across this edge, which raises t0; positive p means leaving, which
    // lowers t1. An empty range means the segment misses the plot.
    if (p[i] < 0) {
      if (t > t1) return std::nullopt;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return std::nullopt;
      t1 = std::min(t1, t);
    }
  }
  if (!std::isfinite(t0) || !std::isfinite(t1)) return std::nullopt;
  return std::array<PlotPoint, 2>{PlotPoint{a.x + t0 * dx, a.y + t0 * dy},
                                  PlotPoint{a.x + t1 * dx, a.y + t1 * dy}};
}

bool CircleCrossesPlot(PlotPoint c, double radius, double width, double height) {
  // Zero, negative, NaN and infinite radii never show.
  if (!(radius > 0) || !std::isfinite(radius)) return false;
  // Nearest point of the plot to the centre, and its farthest corner.
  const double nx = std::clamp(c.x, 0.0, width), ny = std::clamp(c.y, 0.0, height);
  const double nearest = std::hypot(c.x - nx, c.y - ny);
  const double fx = std::max(std::fabs(c.x), std::fabs(c.x - width));
  const double fy = std::max(std::fabs(c.y), std::fabs(c.y - height));
  const double farthest = std::hypot(fx, fy);
  // Centre (0,0) and plot 30×40 give nearest 0 and farthest 50, so radius 50 passes and 51 fails.
  return nearest <= radius && radius <= farthest;
}

std::vector<PlotPoint> CirclePolyline(PlotPoint c, double radius, double width, double height) {
  std::vector<PlotPoint> points;
  if (!CircleCrossesPlot(c, radius, width, height)) return points;
  double from = 0, to = 2 * kPi;
  // Edges count as inside; a centre in the plot draws the whole turn.
  const bool inside = c.x >= 0 && c.x <= width && c.y >= 0 && c.y <= height;
  if (!inside) {
    // Seen from outside the plot, its corners lie within half a turn: only
    // the arc between the outermost corner directions can be in view.
    const double mid = std::atan2(height / 2 - c.y, width / 2 - c.x);
    double lo = 0, hi = 0;
    for (const PlotPoint corner :
         {PlotPoint{0, 0}, PlotPoint{width, 0}, PlotPoint{0, height}, PlotPoint{width, height}}) {
      // Corner bearings relative to the direction of the plot's middle, wrapped to -π..π. Because
      // lo and hi start at 0, the middle direction stays inside the arc.
      double a = std::atan2(corner.y - c.y, corner.x - c.x) - mid;
      while (a > kPi) a -= 2 * kPi;
      while (a < -kPi) a += 2 * kPi;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    // from and to may fall outside 0..2π; cos and sin take any angle.
    from = mid + lo;
    to = mid + hi;
  }
  // Steps short enough that the chords stay within a quarter pixel of the
  // circle.
  const double step = radius > 0.5 ? 2 * std::acos(1 - 0.25 / radius) : kPi / 2;
  // A full turn at r = 100 needs ceil(6.283 / 0.1414) = 45 chords; the count is held between 8 and
  // 4096.
  const int n = std::clamp(static_cast<int>(std::ceil((to - from) / step)), 8, 4096);
  points.reserve(static_cast<std::size_t>(n) + 1);
  // n+1 points: on a full turn the last repeats the first, so the line closes.
  for (int i = 0; i <= n; ++i) {
    const double a = from + (to - from) * i / n;
    points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return points;
}

ScaleBar ChooseScaleBar(double metresPerPixel, double maxPixels) {
  ScaleBar bar;
  // A zero, negative or NaN input gives an empty bar: 0 metres, 0 pixels, no text.
  if (!(metresPerPixel > 0) || !(maxPixels > 0)) return bar;
  const double most = metresPerPixel * maxPixels;
  double unit = std::pow(10.0, std::floor(std::log10(most)));
  double best = unit;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * unit <= most * (1 + 1e-9)) best = m * unit;
  bar.metres = best;
  bar.pixels = best / metresPerPixel;
  bar.text = DistanceText(best);
  return bar;
}

std::vector<RingMark> PlaceRings(const CMapViewport& view, const std::array<int, 3>& rings,
                                 double labelWidth, double labelHeight) {
  std::vector<RingMark> marks;
  // The origin is world (0,0), so this is every ring's centre.
  const PlotPoint o = view.ToPlot({0, 0});
  const double w = view.Width(), h = view.Height();
  constexpr double kDiagonal = 0.70710678118654752;
  for (int r : rings) {
    RingMark m;
    // Rings of 0 m or less still get an empty, undrawn mark, so there is one mark per preference
    // slot.
    if (r <= 0) {
      marks.push_back(m);
      continue;
    }
    // At 0.3 m/px a 30 m ring is 100 px.
    m.radius = r / view.Scale();
    m.text = DistanceText(r);
    m.drawn = m.radius >= 2 && CircleCrossesPlot(o, m.radius, w, h);
    // North-east on the ring, else where it meets the axis to the east.
    const PlotPoint candidates[] = {
        {o.x + m.radius * kDiagonal + 2, o.y - m.radius * kDiagonal - 2},
        {o.x + m.radius + 2, o.y - 2}};
    for (const PlotPoint& at : candidates) {
      // The first fitting place wins. Undrawn rings, and rings whose radius is below the label
      // height, get no label.
      if (!m.drawn || m.radius < labelHeight || m.labelled) break;
      // The label rises from labelAt, its bottom left corner, and must lie wholly in the plot.
      bool fits = at.x >= 0 && at.x + labelWidth <= w && at.y - labelHeight >= 0 && at.y <= h;
      // Only labels of earlier rings are checked, so an earlier ring wins a clash.
      for (const RingMark& other : marks)
        if (fits && other.labelled && std::fabs(other.labelAt.x - at.x) < labelWidth &&
            std::fabs(other.labelAt.y - at.y) < labelHeight)
          fits = false;
      if (fits) {
        m.labelAt = at;
        m.labelled = true;
      }
    }
    marks.push_back(m);
  }
  return marks;
}

void CMapTrack::Clear() {
  m_Fixes.clear();
  m_Low = m_High = {};
}

void CMapTrack::Add(WorldPoint p) {
  if (m_Fixes.size() >= kMaxFixes) {
    // At the cap the oldest tenth (10000 fixes) goes in one erase, so the vector shifts once per
    // 10000 adds instead of on each add. The box is rebuilt from the fixes that remain, since
    // dropped fixes may have set its edges.
    m_Fixes.erase(m_Fixes.begin(), m_Fixes.begin() + kMaxFixes / 10);
    m_Low = m_High = m_Fixes.front();
    for (const WorldPoint& f : m_Fixes) {
      m_Low = {std::min(m_Low.east, f.east), std::min(m_Low.north, f.north)};
      m_High = {std::max(m_High.east, f.east), std::max(m_High.north, f.north)};
    }
  }
  if (m_Fixes.empty()) {
    m_Low = m_High = p;
  } else {
    m_Low = {std::min(m_Low.east, p.east), std::min(m_Low.north, p.north)};
    m_High = {std::max(m_High.east, p.east), std::max(m_High.north, p.north)};
  }
  m_Fixes.push_back(p);
}

int CMapTrack::Colour(std::size_t i) const {
  // Age 0 is the newest fix, and i must be below Count(). With 10 fixes, i = 9 gives 7 (red), i =
  // 2 gives 0, and i = 1 also gives 0.
  const std::size_t age = m_Fixes.size() - 1 - i;
  return age < 8 ? 7 - static_cast<int>(age) : 0;
}

void CMapPlot::Layout(const MapGeometry& geometry) {
  m_Geometry = geometry;
  m_HasOrigin = geometry.hasOrigin;
  m_OriginLat = geometry.originLat;
  m_OriginLon = geometry.originLon;
  // Track offsets are relative to the old origin, so they and the accuracy are dropped.
  m_Track.Clear();
  m_Accuracy.reset();
  m_View.SetScale(geometry.metresPerPixel);
  m_View.CentreOn({0, 0});
}

void CMapPlot::Clear() {
  m_Track.Clear();
  m_Accuracy.reset();
}

void CMapPlot::Restart() {
  // The origin comes back from the stored preferences, so without one the next fix becomes the
  // origin again; the scale stays.
  m_HasOrigin = m_Geometry.hasOrigin;
  m_OriginLat = m_Geometry.originLat;
  m_OriginLon = m_Geometry.originLon;
  Clear();
  m_View.CentreOn({0, 0});
}

void CMapPlot::SetSize(int width, int height) {
  m_View.SetSize(width, height);
  // After a resize the current fix may fall outside the new follow box.
  if (const auto fix = Current(); fix && m_Follow) m_View.Follow(*fix, kFollowMargin);
}

void CMapPlot::Plot(const MapPosition& p) {
  // Non-finite fixes are dropped before they can set the origin.
  if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) return;
  if (!m_HasOrigin) {
    m_HasOrigin = true;
    m_OriginLat = p.lat;
    m_OriginLon = p.lon;
  }
  const WorldPoint at = LocalOffset(m_OriginLat, m_OriginLon, p.lat, p.lon);
  m_Track.Add(at);
  if (m_Follow) m_View.Follow(at, kFollowMargin);
}

void CMapPlot::SetFollow(bool follow) {
  m_Follow = follow;
  if (const auto fix = Current(); fix && m_Follow) m_View.Follow(*fix, kFollowMargin);
}

void CMapPlot::ZoomAt(double factor, PlotPoint anchor) {
  m_View.ZoomAt(factor, anchor);
}

void CMapPlot::Zoom(double factor) {
  const auto fix = Current();
  const PlotPoint middle{m_View.Width() / 2.0, m_View.Height() / 2.0};
  // The fix is the anchor only when following and inside the plot, so the followed fix keeps its
  // place on screen.
  if (m_Follow && fix && m_View.Contains(m_View.ToPlot(*fix)))
    m_View.ZoomAt(factor, m_View.ToPlot(*fix));
  else
    m_View.ZoomAt(factor, middle);
}

void CMapPlot::PanBy(double dx, double dy) {
  // Following stops, so the next fix does not recentre a window the user dragged.
  m_Follow = false;
  m_View.PanBy(dx, dy);
}

void CMapPlot::Fit() {
  if (m_Track.Count() == 0) {
    // With no fixes the box is the origin alone, shown kFitMinSpan (20 m) across.
    m_View.Fit({0, 0}, {0, 0}, kFitMargin, kFitMinSpan);
    return;
  }
  m_View.Fit(m_Track.Low(), m_Track.High(), kFitMargin, kFitMinSpan);
}

std::optional<WorldPoint> CMapPlot::Current() const {
  if (m_Track.Count() == 0) return std::nullopt;
  return m_Track.Fix(m_Track.Count() - 1);
}

}  // namespace zelvo::views
