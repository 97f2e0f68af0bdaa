/*
 * Converts between WGS-84 latitude, longitude and height and ECEF, and expresses points as
 * east-north-up offsets from a reference. A LocalFrame keeps its reference in both forms and
 * caches the sines and cosines of its latitude and longitude once, so each later ToEnu is a
 * subtraction followed by a rotation.
 */
#include "evaluation/geodetic.h"

#include <cmath>
#include <numbers>

namespace zelvo::eval {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

}  // namespace

Ecef LlaToEcef(const Lla& p) {
  const double lat = p.latDeg * kDeg;
  const double lon = p.lonDeg * kDeg;
  const double sl = std::sin(lat);
  const double cl = std::cos(lat);
  // n is the prime-vertical radius of curvature; the z term uses n(1 - e^2) because the ellipsoid
  // is flattened towards the poles.
  const double n = kWgs84SemiMajor / std::sqrt(1.0 - kWgs84E2 * sl * sl);
  return {(n + p.h) * cl * std::cos(lon), (n + p.h) * cl * std::sin(lon),
          (n * (1.0 - kWgs84E2) + p.h) * sl};
}

Lla EcefToLla(const Ecef& p) {
  constexpr double a = kWgs84SemiMajor;
  constexpr double e2 = kWgs84E2;
  const double b = a * (1.0 - kWgs84Flattening);
  const double ep2 = (a * a - b * b) / (b * b);
  const double r = std::hypot(p.x, p.y);
  // On the polar axis atan2 has no longitude to give and the iteration is not needed: the height
  // is the distance along z beyond the polar radius b.
  if (r == 0.0) return {p.z < 0.0 ? -90.0 : 90.0, 0.0, std::fabs(p.z) - b};
  // Bowring's parametric start and three refinements; the height from a form
  // that holds at every latitude.
  double beta = std::atan2(p.z * a, r * b);
  double lat = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double sb = std::sin(beta);
    const double cb = std::cos(beta);
    lat = std::atan2(p.z + ep2 * b * sb * sb * sb, r - e2 * a * cb * cb * cb);
    beta = std::atan2(b / a * std::sin(lat), std::cos(lat));
  }
  const double sl = std::sin(lat);
  const double n = a / std::sqrt(1.0 - e2 * sl * sl);
  // Unlike r / cos(lat) - n, this form never divides by cos(lat), so it stays finite close to the
  // poles.
  const double h = r * std::cos(lat) + p.z * sl - a * a / n;
  return {lat / kDeg, std::atan2(p.y, p.x) / kDeg, h};
}

LocalFrame::LocalFrame(const Ecef& ref) : m_Ref(ref), m_RefLla(EcefToLla(ref)) {
  SetUp();
}

LocalFrame::LocalFrame(const Lla& ref) : m_Ref(LlaToEcef(ref)), m_RefLla(ref) {
  SetUp();
}

// Both constructors call this after m_RefLla is set, since it turns that latitude and longitude
// into the cached terms.
void LocalFrame::SetUp() {
  m_SinLat = std::sin(m_RefLla.latDeg * kDeg);
  m_CosLat = std::cos(m_RefLla.latDeg * kDeg);
  m_SinLon = std::sin(m_RefLla.lonDeg * kDeg);
  m_CosLon = std::cos(m_RefLla.lonDeg * kDeg);
}

Enu LocalFrame::RotateToEnu(double dx, double dy, double dz) const {
  Enu o;
  o.e = -m_SinLon * dx + m_CosLon * dy;
  o.n = -m_SinLat * m_CosLon * dx - m_SinLat * m_SinLon * dy + m_CosLat * dz;
  o.u = m_CosLat * m_CosLon * dx + m_CosLat * m_SinLon * dy + m_SinLat * dz;
  return o;
}

Enu LocalFrame::ToEnu(const Ecef& p) const {
  return RotateToEnu(p.x - m_Ref.x, p.y - m_Ref.y, p.z - m_Ref.z);
}

}  // namespace zelvo::eval
