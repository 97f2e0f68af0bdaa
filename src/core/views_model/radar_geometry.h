// Geometry of the radar (sky plot) view: the square plot with its outer
// (horizon) and inner circles, polar placement clockwise from screen up,
// the velocity arrow, the north mark and the satellite symbol. All values
// are logical pixels; angles are radians.
#pragma once

#include <string>

namespace zelvo::views {

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const PixelRect&) const = default;
};

struct RadarGeometry {
  int side = 0;        // the plot is the square origin + (0,0)-(side,side)
  PixelPoint origin;   // the square's top-left corner: centred in the view
  int margin = 15;     // between the square and the outer circle
  int r = 0;           // outer circle radius
  int q = 0;           // the inner circle lies q inside the outer one
  double scale = 1.0;  // of the symbols, labels and north mark
  PixelPoint centre;
  int InnerRadius() const { return r - q; }
  PixelRect Outer() const {
    const int x = origin.x + margin, y = origin.y + margin;
    return {x, y, x + 2 * r, y + 2 * r};
  }
  PixelRect Inner() const {
    const int x = origin.x + margin, y = origin.y + margin;
    return {x + q, y + q, x + 2 * r - q, y + 2 * r - q};
  }
};

// The plot for a client area: the largest square, centred; the circles
// inset by the margin; the symbols scaled with the radius (1 at a radius of
// 85, between 0.75 and 2), and the margin grown with them so that the north
// mark keeps its room outside the circle.
RadarGeometry LayoutRadar(int width, int height);

// The smallest client side at which the plot stays legible.
inline constexpr int kRadarMinimumSide = 170;

// A line width of about scale logical pixels that is a whole number of
// device pixels at the device-pixel ratio dpr (at least one).
double RadarPenWidth(double scale, double dpr);

// The label font's pixel height: 11 at scale 1, never below 9.
int RadarLabelPixels(double scale);

// centre + radius at an angle clockwise from up, truncated to pixels.
PixelPoint PolarPoint(PixelPoint centre, int radius, double angle);

// The arrow's length for a speed: the outer circle stands for outerRadVel
// m/s. Longer than the radius becomes radius + 10; a speed of 0 gives 0,
// and so does anything that is not a finite length. An outerRadVel of 0 or
// below (unreadable setting) makes every non-zero speed exceed the circle.
int ArrowLength(double speed, double outerRadVel, int r);

// The plot's rotation: minus the heading when heading-up (orientation 1),
// else 0.
double RadarRotation(int orientation, double heading);

struct RadarArrow {
  PixelPoint tail, tip, head1, head2;  // shaft tail-tip, head lines tip-head1, tip-head2
};
// The arrow of the given length pointing at angle (heading + rotation).
RadarArrow ArrowAt(const RadarGeometry& g, int length, double angle);

// Where the "N" is centred: half way between the outer circle and the edge
// of the square, at the rotation's angle, so that it sits clear of the
// circle and of the satellites on it.
PixelPoint NorthMark(const RadarGeometry& g, double rotation);

// A satellite at an elevation and azimuth (degrees) on a rotated plot:
// radius trunc((1 - el / 90) R), angle az in radians + rotation.
PixelPoint SatellitePoint(const RadarGeometry& g, double elevationDeg, double azimuthDeg,
                          double rotation);

// The satellite symbol at (x, y): a round body for a short label, a wider
// ellipse for three characters; two panel arms; brackets when the satellite
// has no lock (red), straight bars otherwise; the label's top-left corner.
// Every offset is multiplied by scale (the geometry's).
struct SatelliteSymbol {
  PixelRect body;
  PixelPoint armRight[2], armLeft[2];
  bool brackets = false;
  PixelPoint right[4], left[4];  // bracket polylines; bars use the first two points
  PixelPoint labelAt;
};
SatelliteSymbol SymbolAt(PixelPoint at, bool noLock, int labelLength, double scale = 1.0);

// The label of a satellite: "%2d".
std::string SatelliteLabel(int svid);

}  // namespace zelvo::views
