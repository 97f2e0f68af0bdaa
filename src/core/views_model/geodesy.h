// Earth-centred coordinates on the WGS-84 ellipsoid: position to latitude,
// longitude and height, and velocity to its horizontal north and east parts.
#pragma once

namespace zelvo::views {

inline constexpr double kWgs84A = 6378137.0;               // semi-major axis [m]
inline constexpr double kWgs84E2 = 0.0066943799901413165;  // first eccentricity squared

struct Geodetic {
  double lat;     // [rad], north positive
  double lon;     // [rad], east positive
  double height;  // above the ellipsoid [m]
};

// Exact to well below a millimetre for any point near the earth's surface.
// On the polar axis (x = y = 0) the longitude is 0 and the latitude +-90
// degrees (+90 for z = 0 as well).
Geodetic EcefToGeodetic(double x, double y, double z);

struct GroundVelocity {
  double north, east;  // in the unit of the input velocity
  double heading;      // atan2(east, north) [rad], clockwise from north, -pi..pi
  double speed;        // horizontal speed, in the unit of the input velocity
};

// The horizontal part of an earth-centred velocity at a place.
GroundVelocity ToGroundVelocity(const Geodetic& at, double vx, double vy, double vz);

double RadToDeg(double rad);

}  // namespace zelvo::views
