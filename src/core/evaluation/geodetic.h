// WGS-84 geodetic coordinates, earth-centred earth-fixed (ECEF) coordinates,
// and offsets in the local east-north-up frame at a reference point.
#pragma once

namespace zelvo::eval {

inline constexpr double kWgs84SemiMajor = 6378137.0;                             // a [m]
inline constexpr double kWgs84Flattening = 1.0 / 298.257223563;                  // f
inline constexpr double kWgs84E2 = kWgs84Flattening * (2.0 - kWgs84Flattening);  // e^2

struct Ecef {
  double x = 0.0, y = 0.0, z = 0.0;  // [m]
};

struct Lla {
  double latDeg = 0.0;  // north positive [deg]
  double lonDeg = 0.0;  // east positive [deg]
  double h = 0.0;       // above the ellipsoid [m]
};

struct Enu {
  double e = 0.0, n = 0.0, u = 0.0;  // [m]
};

Ecef LlaToEcef(const Lla& p);

// Exact to well below a millimetre near the earth's surface. On the polar
// axis the longitude is 0 and the latitude +-90 degrees.
Lla EcefToLla(const Ecef& p);

// The east-north-up frame at a reference point: offsets of other points from
// the reference rotated into the reference's local horizon.
class LocalFrame {
 public:
  explicit LocalFrame(const Ecef& ref);
  explicit LocalFrame(const Lla& ref);

  const Ecef& RefEcef() const { return m_Ref; }
  const Lla& RefLla() const { return m_RefLla; }

  // The point minus the reference, in east, north, up.
  Enu ToEnu(const Ecef& p) const;
  // An ECEF difference vector in east, north, up.
  Enu RotateToEnu(double dx, double dy, double dz) const;

 private:
  void SetUp();

  Ecef m_Ref;
  Lla m_RefLla;
  double m_SinLat = 0.0, m_CosLat = 1.0, m_SinLon = 0.0, m_CosLon = 1.0;
};

}  // namespace zelvo::eval
