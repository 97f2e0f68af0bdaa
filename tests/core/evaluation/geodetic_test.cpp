/*
 * Checks the WGS-84 conversions between latitude, longitude, height and earth-centred coordinates,
 * and the local frame that turns earth-centred offsets into east, north and up around a reference.
 * It also checks how the navigation type byte of a MID 2 record maps to no fix, a 2-D fix or a 3-D
 * fix.
 */
#include "evaluation/geodetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "evaluation/fix_kind.h"

namespace {

using namespace zelvo::eval;

constexpr double kDeg = std::numbers::pi / 180.0;

// At latitude 0 and longitude 0 the point lies on the x axis at the semi-major axis; at longitude
// 90 it lies on y, and a height of 100 m adds directly to it.
TEST(Geodetic, KnownEcefPoints) {
  const Ecef equator = LlaToEcef({0, 0, 0});
  EXPECT_NEAR(equator.x, 6378137.0, 1e-6);
  EXPECT_NEAR(equator.y, 0.0, 1e-6);
  EXPECT_NEAR(equator.z, 0.0, 1e-6);
  // The semi-minor axis b = a (1 - f).
  const Ecef pole = LlaToEcef({90, 0, 0});
  EXPECT_NEAR(pole.z, 6356752.314245, 1e-5);
  EXPECT_NEAR(std::hypot(pole.x, pole.y), 0.0, 1e-6);
  const Ecef east = LlaToEcef({0, 90, 100});
  EXPECT_NEAR(east.y, 6378237.0, 1e-6);
  EXPECT_NEAR(east.x, 0.0, 1e-6);
}

TEST(Geodetic, RoundTripThroughEcef) {
  // The points cover the southern hemisphere, longitude close to -180, a negative height, a point
  // near the pole and a large height.
  const Lla points[] = {{48.1173, 11.5167, 520.0}, {-33.8688, 151.2093, 58.0},
                        {0.0, -179.9999, -30.0},   {89.5, 45.0, 3000.0},
                        {-62.0, -58.4, 12.345678}, {35.0, 139.0, 8848.0}};
  for (const Lla& p : points) {
    const Lla q = EcefToLla(LlaToEcef(p));
    EXPECT_NEAR(q.latDeg, p.latDeg, 1e-9) << p.latDeg << "," << p.lonDeg;
    EXPECT_NEAR(q.lonDeg, p.lonDeg, 1e-9) << p.latDeg << "," << p.lonDeg;
    EXPECT_NEAR(q.h, p.h, 1e-4) << p.latDeg << "," << p.lonDeg;
  }
}

// ECEF unit offsets rotated into east-north-up at references away from the poles.
TEST(LocalFrame, RotationAtReferences) {
  struct Case {
    double lat, lon;
    double dx, dy, dz;
    double e, n, u;
  };
  const double h = std::sqrt(0.5);
  const double c30 = std::sqrt(3.0) / 2;
  // Each row holds the reference, an earth-centred unit offset and its expected east, north and up
  // parts. At 0,0, x is up, y east and z north; at latitude 45, x splits into -h north and h up.
  const Case cases[] = {
      {0, 0, 1, 0, 0, 0, 0, 1},          {0, 0, 0, 1, 0, 1, 0, 0},
      {0, 0, 0, 0, 1, 0, 1, 0},          {0, 90, 0, 1, 0, 0, 0, 1},
      {0, 90, -1, 0, 0, 1, 0, 0},        {0, 180, -1, 0, 0, 0, 0, 1},
      {0, 180, 0, -1, 0, 1, 0, 0},       {45, 0, 1, 0, 0, 0, -h, h},
      {45, 0, 0, 0, 1, 0, h, h},         {-30, -60, 1, 0, 0, c30, 0.25, c30 / 2},
      {-30, -60, 0, 0, 1, 0, c30, -0.5},
  };
  for (const Case& c : cases) {
    const LocalFrame f(Lla{c.lat, c.lon, 0});
    const Enu o = f.RotateToEnu(c.dx, c.dy, c.dz);
    EXPECT_NEAR(o.e, c.e, 1e-12) << c.lat << "," << c.lon;
    EXPECT_NEAR(o.n, c.n, 1e-12) << c.lat << "," << c.lon;
    EXPECT_NEAR(o.u, c.u, 1e-12) << c.lat << "," << c.lon;
  }
}

// A small step in latitude is M dphi north, one in longitude N cos(phi) dlambda east, with
// the meridian radius M and the prime-vertical radius N of the ellipsoid.
TEST(LocalFrame, SmallStepsMatchTheEllipsoidRadii) {
  const double refs[][2] = {{0, 0}, {52.52, 13.405}, {-45, 170}, {70, -150}};
  const double step = 1e-6;  // [rad], about 6 m
  for (const auto& r : refs) {
    const Lla ref{r[0], r[1], 100};
    const LocalFrame f(ref);
    const double sl = std::sin(ref.latDeg * kDeg);
    // w is sqrt(1 - e² sin²φ), giving M = a(1 - e²) / w³ and N = a / w. The height is added to
    // both because the steps are taken at height h, not on the ellipsoid.
    const double w = std::sqrt(1.0 - kWgs84E2 * sl * sl);
    const double m = kWgs84SemiMajor * (1.0 - kWgs84E2) / (w * w * w) + ref.h;
    const double n = kWgs84SemiMajor / w + ref.h;
    const Enu north = f.ToEnu(LlaToEcef({ref.latDeg + step / kDeg, ref.lonDeg, ref.h}));
    EXPECT_NEAR(north.n, m * step, 1e-4) << r[0];
    EXPECT_NEAR(north.e, 0.0, 1e-6) << r[0];
    // The east step also raises the height by 2 m, so the same point checks that the up axis is
    // right.
    const Enu east = f.ToEnu(LlaToEcef({ref.latDeg, ref.lonDeg + step / kDeg, ref.h + 2.0}));
    EXPECT_NEAR(east.e, n * std::cos(ref.latDeg * kDeg) * step, 1e-4) << r[0];
    EXPECT_NEAR(east.u, 2.0, 1e-4) << r[0];
    // Frames built from the ECEF form of the reference agree with the geodetic one.
    const LocalFrame g(LlaToEcef(ref));
    const Enu again = g.ToEnu(LlaToEcef({ref.latDeg + step / kDeg, ref.lonDeg, ref.h}));
    EXPECT_NEAR(again.n, north.n, 1e-6) << r[0];
  }
}

TEST(FixKind, NavigationTypeBits) {
  struct Case {
    unsigned mode1;
    FixKind kind;
  };
  // Only the low three bits of mode1 count: 0 and 7 give no fix, 4 and 6 give 3-D, and 1, 2, 3 and
  // 5 give 2-D. Higher bits are ignored, so 0x94 gives 3-D (low bits 4) and 0xF8 gives no fix (low
  // bits 0).
  const Case cases[] = {
      {0x00, FixKind::None},   {0x01, FixKind::TwoD}, {0x02, FixKind::TwoD},
      {0x03, FixKind::TwoD},   {0x05, FixKind::TwoD}, {0x04, FixKind::ThreeD},
      {0x06, FixKind::ThreeD}, {0x07, FixKind::None}, {0x94, FixKind::ThreeD},
      {0x36, FixKind::ThreeD}, {0x25, FixKind::TwoD}, {0xF8, FixKind::None},
  };
  for (const Case& c : cases) {
    zelvo::MeasNavRecord nav{};
    nav.mode1 = static_cast<std::uint8_t>(c.mode1);
    EXPECT_EQ(FixKindOf(nav), c.kind) << std::hex << c.mode1;
    EXPECT_EQ(Is3dFix(nav), c.kind == FixKind::ThreeD) << std::hex << c.mode1;
    EXPECT_EQ(Is2dOrBetterFix(nav), c.kind != FixKind::None) << std::hex << c.mode1;
  }
}

}  // namespace
