/*
 * Converts earth-centred WGS-84 positions to latitude, longitude and height, and projects an
 * earth-centred velocity onto the local north and east directions. Points on the polar axis take
 * their own branch, and all others go through a fixed three-pass refinement of the latitude.
 * ToGroundVelocity needs the geodetic position of the place and keeps the unit of its input.
 */
#include "views_model/geodesy.h"

#include <cmath>
#include <numbers>

namespace zelvo::views {

Geodetic EcefToGeodetic(double x, double y, double z) {
  constexpr double a = kWgs84A;
  constexpr double e2 = kWgs84E2;
  // b is the semi-minor axis, about 6356752.3 m.
  const double b = a * std::sqrt(1.0 - e2);
  const double ep2 = (a * a - b * b) / (b * b);  // second eccentricity squared
  const double p = std::hypot(x, y);
  if (p == 0.0) {
    const double lat = z < 0.0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    // On the axis the height is the distance past the pole, so z = 6356852.3 gives about 100 m.
    return {lat, 0.0, std::fabs(z) - b};
  }
  // Bowring's parametric start, then two refinements of the latitude; the
  // height follows from a form that holds at every latitude.
  double beta = std::atan2(z * a, p * b);
  double lat = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double sb = std::sin(beta);
    const double cb = std::cos(beta);
    lat = std::atan2(z + ep2 * b * sb * sb * sb, p - e2 * a * cb * cb * cb);
    beta = std::atan2(b / a * std::sin(lat), std::cos(lat));
  }
  const double sl = std::sin(lat);
  const double n = a / std::sqrt(1.0 - e2 * sl * sl);
  const double height = p * std::cos(lat) + z * sl - a * a / n;
  return {lat, std::atan2(y, x), height};
}

GroundVelocity ToGroundVelocity(const Geodetic& at, double vx, double vy, double vz) {
  const double sl = std::sin(at.lat), cl = std::cos(at.lat);
  const double so = std::sin(at.lon), co = std::cos(at.lon);
  GroundVelocity g{};
  // North and east are dot products with the local north vector (-sin lat cos lon, -sin lat sin
  // lon, cos lat) and the east vector (-sin lon, cos lon, 0); the vertical part is dropped.
  g.north = -sl * co * vx - sl * so * vy + cl * vz;
  g.east = -so * vx + co * vy;
  g.heading = std::atan2(g.east, g.north);
  g.speed = std::hypot(g.east, g.north);
  return g;
}

double RadToDeg(double rad) {
  return rad * 180.0 / std::numbers::pi;
}

}  // namespace zelvo::views
