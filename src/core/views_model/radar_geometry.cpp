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
  g.side = std::max(0, std::min(width, height));
  g.r = std::max(0, (g.side - 30) / 2);
  g.q = std::max(0, (g.side - 30) / 4);
  g.centre = {15 + g.r, 15 + g.r};
  return g;
}

PixelPoint PolarPoint(PixelPoint centre, int radius, double angle) {
  return {centre.x + static_cast<int>(radius * std::sin(angle)),
          centre.y - static_cast<int>(radius * std::cos(angle))};
}

int ArrowLength(double speed, double outerRadVel, int r) {
  if (!(speed > 0) || !std::isfinite(speed)) return 0;
  if (!(outerRadVel > 0)) return r + 10;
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
  const int back = std::max(length - 5, 0);
  a.head1 = PolarPoint(g.centre, back, angle + 0.05);
  a.head2 = PolarPoint(g.centre, back, angle - 0.05);
  return a;
}

PixelPoint NorthMark(const RadarGeometry& g, double rotation) {
  return PolarPoint(g.centre, g.r, rotation);
}

PixelPoint SatellitePoint(const RadarGeometry& g, double elevationDeg, double azimuthDeg,
                          double rotation) {
  const int radius = static_cast<int>((1 - elevationDeg / 90) * g.r);
  return PolarPoint(g.centre, radius, azimuthDeg * kRadarPi / 180 + rotation);
}

SatelliteSymbol SymbolAt(PixelPoint p, bool noLock, int labelLength) {
  const int x = p.x, y = p.y;
  SatelliteSymbol s;
  s.body = labelLength < 3 ? PixelRect{x - 8, y - 8, x + 8, y + 8}
                           : PixelRect{x - 10, y - 7, x + 10, y + 7};
  s.armRight[0] = {x + 7, y};
  s.armRight[1] = {x + 14, y};
  s.armLeft[0] = {x - 7, y};
  s.armLeft[1] = {x - 14, y};
  s.brackets = noLock;
  if (noLock) {
    s.right[0] = {x + 11, y - 11};
    s.right[1] = {x + 14, y - 7};
    s.right[2] = {x + 14, y + 7};
    s.right[3] = {x + 11, y + 11};
    for (int i = 0; i < 4; ++i) s.left[i] = {2 * x - s.right[i].x, s.right[i].y};
  } else {
    s.right[0] = {x + 14, y - 9};
    s.right[1] = {x + 14, y + 9};
    s.left[0] = {x - 14, y - 9};
    s.left[1] = {x - 14, y + 9};
  }
  s.labelAt = labelLength > 2 ? PixelPoint{x - 9, y - 7} : PixelPoint{x - 6, y - 7};
  return s;
}

std::string SatelliteLabel(int svid) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", svid);
  return text;
}

}  // namespace zelvo::views
