/*
 * Lays out the radar (sky) plot and computes the pixel positions of what is drawn on it.
 * LayoutRadar derives the square, margin, circle radii, centre and symbol scale from the client
 * size. The arrow, north mark and satellite functions place their points from that geometry
 * through PolarPoint, whose angles run clockwise from screen up. Nothing is kept between calls.
 */
#include "views_model/radar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelvo::views {
namespace {
// The plot's own value of pi for azimuths, kept so that placements match
// the receiver tools pixel for pixel.
constexpr double kRadarPi = 3.141592654;
}  // namespace

RadarGeometry LayoutRadar(int width, int height) {
  RadarGeometry g;
  width = std::max(0, width);
  height = std::max(0, height);
  g.side = std::min(width, height);
  g.origin = {(width - g.side) / 2, (height - g.side) / 2};
  // Integer halving comes before the division: a side of 200 gives (200 - 30) / 2 = 85 and scale
  // 1, while a side of 100 gives 35 / 85 = 0.41, which is clamped up to 0.75.
  g.scale = std::clamp(std::max(0, (g.side - 30) / 2) / 85.0, 0.75, 2.0);
  // The margin never drops below 15: scale 0.75 rounds 11.25 to 11, which becomes 15, and scale 2
  // gives 30.
  g.margin = std::max(15, static_cast<int>(std::lround(15 * g.scale)));
  // With a side of 200 and a margin of 15, r = 85 and q = 170 / 4 = 42.
  g.r = std::max(0, (g.side - 2 * g.margin) / 2);
  g.q = std::max(0, (g.side - 2 * g.margin) / 4);
  g.centre = {g.origin.x + g.margin + g.r, g.origin.y + g.margin + g.r};
  return g;
}

double RadarPenWidth(double scale, double dpr) {
  if (!(dpr > 0)) dpr = 1;
  // The width is rounded to whole device pixels, at least one. Scale 1.5 at dpr 2 gives 3 device
  // pixels, which is 1.5 logical. A zero, negative or NaN dpr is treated as 1.
  const double device = std::max(1.0, std::round(scale * dpr));
  return device / dpr;
}

int RadarLabelPixels(double scale) {
  return std::max(9, static_cast<int>(std::lround(11 * scale)));
}

PixelPoint PolarPoint(PixelPoint centre, int radius, double angle) {
  // Using sin for x and minus cos for y puts angle 0 straight up and makes angles grow clockwise.
  // The casts truncate toward zero.
  return {centre.x + static_cast<int>(radius * std::sin(angle)),
          centre.y - static_cast<int>(radius * std::cos(angle))};
}

int ArrowLength(double speed, double outerRadVel, int r) {
  if (!(speed > 0) || !std::isfinite(speed)) return 0;
  if (!(outerRadVel > 0)) return r + 10;
  // Speed 5 with outerRadVel 10 and r 85 gives 42.5, which truncates to 42.
  const double length = speed / outerRadVel * r;
  if (length > r) return r + 10;
  return static_cast<int>(length);
}

double RadarRotation(int orientation, double heading) {
  return orientation == 1 ? -heading : 0.0;
}

RadarArrow ArrowAt(const RadarGeometry& g, int length, double angle) {
  RadarArrow a;
  a.tail = g.centre;
  a.tip = PolarPoint(g.centre, length, angle);
  // The head lines start 5 pixels back from the tip, at ±0.05 rad. For arrows shorter than 5 they
  // start at the centre.
  const int back = std::max(length - 5, 0);
  a.head1 = PolarPoint(g.centre, back, angle + 0.05);
  a.head2 = PolarPoint(g.centre, back, angle - 0.05);
  return a;
}

PixelPoint NorthMark(const RadarGeometry& g, double rotation) {
  return PolarPoint(g.centre, g.r + g.margin / 2, rotation);
}

PixelPoint SatellitePoint(const RadarGeometry& g, double elevationDeg, double azimuthDeg,
                          double rotation) {
  // Elevation 90 gives radius 0 (the centre) and elevation 0 gives r. Elevation 45 with r 85 gives
  // 42.5, which truncates to 42.
  const int radius = static_cast<int>((1 - elevationDeg / 90) * g.r);
  return PolarPoint(g.centre, radius, azimuthDeg * kRadarPi / 180 + rotation);
}

SatelliteSymbol SymbolAt(PixelPoint p, bool noLock, int labelLength, double scale) {
  const int x = p.x, y = p.y;
  const auto d = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  SatelliteSymbol s;
  // At scale 1 a label of up to two characters gets a 16 by 16 body and a longer one gets 20 by
  // 14.
  s.body = labelLength < 3 ? PixelRect{x - d(8), y - d(8), x + d(8), y + d(8)}
                           : PixelRect{x - d(10), y - d(7), x + d(10), y + d(7)};
  s.armRight[0] = {x + d(7), y};
  s.armRight[1] = {x + d(14), y};
  s.armLeft[0] = {x - d(7), y};
  s.armLeft[1] = {x - d(14), y};
  s.brackets = noLock;
  if (noLock) {
    s.right[0] = {x + d(11), y - d(11)};
    s.right[1] = {x + d(14), y - d(7)};
    s.right[2] = {x + d(14), y + d(7)};
    s.right[3] = {x + d(11), y + d(11)};
    // The left bracket mirrors the right one about the symbol's x.
    for (int i = 0; i < 4; ++i) s.left[i] = {2 * x - s.right[i].x, s.right[i].y};
  } else {
    s.right[0] = {x + d(14), y - d(9)};
    s.right[1] = {x + d(14), y + d(9)};
    s.left[0] = {x - d(14), y - d(9)};
    s.left[1] = {x - d(14), y + d(9)};
  }
  s.labelAt = labelLength > 2 ? PixelPoint{x - d(9), y - d(7)} : PixelPoint{x - d(6), y - d(7)};
  return s;
}

std::string SatelliteLabel(int svid) {
  char text[16];
  // "%2d" pads one-digit ids with a space, so 5 becomes " 5". Sixteen characters hold any int.
  std::snprintf(text, sizeof text, "%2d", svid);
  return text;
}

}  // namespace zelvo::views
