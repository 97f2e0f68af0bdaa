/*
 * Converts between geodetic, earth-centred and local east/north/up coordinates on the WGS-84
 * ellipsoid, and gives the vehicle and the sky as functions of simulated time. Vehicle::At turns
 * the start angle and t into a point on a 150 m circle with its velocity. Sky draws twelve
 * satellite tracks once from the caller's generator, and Sky::At evaluates them, emptying channels
 * whose satellite is below the horizon. SatellitePosition places a satellite in earth-centred axes
 * from its azimuth and elevation as seen from the receiver.
 */
#include "sim_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelvosim {
namespace {

constexpr double kA = 6378137.0;            // WGS-84 semi-major axis
constexpr double kF = 1.0 / 298.257223563;  // flattening
constexpr double kE2 = kF * (2 - kF);       // first eccentricity squared
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kEarthRadius = 6371000.0;
constexpr double kOrbitRadius = 26560000.0;

}  // namespace

Ecef GeodeticToEcef(const Geodetic& g) {
  const double lat = g.lat * kDeg, lon = g.lon * kDeg;
  // n is the radius of curvature in the prime vertical at this latitude.
  const double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
  return {(n + g.alt) * std::cos(lat) * std::cos(lon), (n + g.alt) * std::cos(lat) * std::sin(lon),
          (n * (1 - kE2) + g.alt) * std::sin(lat)};
}

Geodetic EcefToGeodetic(const Ecef& e) {
  const double p = std::hypot(e.x, e.y);
  const double lon = std::atan2(e.y, e.x);
  // Starts from the latitude for zero height, then refines height and latitude a fixed six times,
  // with no convergence test.
  double lat = std::atan2(e.z, p * (1 - kE2));
  double alt = 0;
  for (int i = 0; i < 6; ++i) {
    const double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
    alt = p / std::cos(lat) - n;
    lat = std::atan2(e.z, p * (1 - kE2 * n / (n + alt)));
  }
  return {lat / kDeg, lon / kDeg, alt};
}

Ecef EnuToEcef(double latDeg, double lonDeg, double east, double north, double up) {
  const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
  const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
  return {-so * east - sl * co * north + cl * co * up, co * east - sl * so * north + cl * so * up,
          cl * north + sl * up};
}

Vehicle::Vehicle(double originLat, double originLon, double startAngle)
    : lat0_(originLat), lon0_(originLon), angle0_(startAngle) {}

void Vehicle::SetOrigin(double lat, double lon) {
  lat0_ = lat;
  lon0_ = lon;
}

VehicleState Vehicle::At(double t) const {
  // Clockwise: the position angle (counted from east towards north) falls.
  const double omega = kSpeed / kRadius;  // rad/s
  // omega = 10 / 150 ≈ 0.0667 rad/s, so one lap takes about 94 s; the falling angle makes the
  // motion clockwise.
  const double a = angle0_ - omega * t;
  const double radius = stationary_ ? 0.0 : kRadius;
  const double east = radius * std::cos(a), north = radius * std::sin(a);
  const double lat0 = lat0_ * kDeg;
  // m and n are the meridian and prime-vertical radii, both taken at the origin only, and they
  // turn metres north and east into degrees.
  const double m = kA * (1 - kE2) / std::pow(1 - kE2 * std::sin(lat0) * std::sin(lat0), 1.5);
  const double n = kA / std::sqrt(1 - kE2 * std::sin(lat0) * std::sin(lat0));

  VehicleState s;
  s.pos.lat = lat0_ + north / m / kDeg;
  s.pos.lon = lon0_ + east / (n * std::cos(lat0)) / kDeg;
  s.pos.alt = kAltitude;
  const double speed = stationary_ ? 0.0 : kSpeed;
  // Velocity is the time derivative of the position: at a = 0 the vehicle is east of the origin,
  // moving at (0, -10) m/s, heading 180°.
  s.velEast = speed * std::sin(a);
  s.velNorth = -speed * std::cos(a);
  s.speed = speed;
  s.heading =
      stationary_ ? 0.0 : std::fmod(std::atan2(s.velEast, s.velNorth) / kDeg + 360.0, 360.0);
  s.headingRate = stationary_ ? 0.0 : omega / kDeg;
  s.distance = speed * t;
  return s;
}

Sky::Sky(std::mt19937_64& rng) {
  std::array<std::uint8_t, 32> prns{};
  for (int i = 0; i < 32; ++i) prns[i] = static_cast<std::uint8_t>(i + 1);
  // Shuffling 1..32 and keeping the first twelve gives every channel a different PRN.
  std::shuffle(prns.begin(), prns.end(), rng);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < kChannels; ++i) {
    Track& tr = track_[i];
    tr.prn = prns[i];
    tr.az0 = 360.0 * u(rng);
    // Azimuth drifts between 0.004 and 0.010 degrees per second, in either direction.
    tr.azRate = (u(rng) < 0.5 ? -1 : 1) * (0.004 + 0.006 * u(rng));
    if (i < kSteady) {
      // Between 15 and 85 degrees: never sets.
      tr.elMid = 50.0;
      tr.elAmp = 10.0 + 25.0 * u(rng);
    } else {
      // Up a little more than half of the time.
      tr.elMid = 12.0;
      tr.elAmp = 30.0 + 10.0 * u(rng);
    }
    tr.period = 3000.0 + 4000.0 * u(rng);
    tr.phase = 2 * std::numbers::pi * u(rng);
    tr.cnoOffset = -2.0 + 4.0 * u(rng);
  }
}

std::array<ChannelSat, Sky::kChannels> Sky::At(double t) const {
  std::array<ChannelSat, kChannels> out{};
  for (int i = 0; i < kChannels; ++i) {
    const Track& tr = track_[i];
    const double el =
        tr.elMid + tr.elAmp * std::sin(2 * std::numbers::pi * t / tr.period + tr.phase);
    // Below 5° the channel keeps its default ChannelSat, with prn 0.
    if (el < kHorizon) continue;
    ChannelSat& c = out[i];
    c.prn = tr.prn;
    c.el = std::min(el, 89.0);
    // The inner fmod keeps the sign, so a negative angle needs the added 360 and a second fmod:
    // -30 becomes 330.
    c.az = std::fmod(std::fmod(tr.az0 + tr.azRate * t, 360.0) + 360.0, 360.0);
    c.cno = BaseCno(c.el, tr.cnoOffset);
  }
  return out;
}

double BaseCno(double elDeg, double offset) {
  // 33 dBHz at the horizon and 46 at the zenith, plus the satellite's offset; 30° gives 39.5.
  return 33.0 + 13.0 * std::sin(elDeg * kDeg) + offset;
}

Ecef SatellitePosition(const Geodetic& rx, double azDeg, double elDeg) {
  // Range along the line of sight to a sphere of the orbit radius.
  const double s = std::sin(elDeg * kDeg);
  // Solves |R·up + range·u| = orbit radius on a spherical earth; at the zenith this gives 26560 -
  // 6371 = 20189 km.
  const double range =
      -kEarthRadius * s + std::sqrt(kEarthRadius * kEarthRadius * s * s +
                                    kOrbitRadius * kOrbitRadius - kEarthRadius * kEarthRadius);
  const double ce = std::cos(elDeg * kDeg);
  const Ecef los = EnuToEcef(rx.lat, rx.lon, range * ce * std::sin(azDeg * kDeg),
                             range * ce * std::cos(azDeg * kDeg), range * s);
  const Ecef p = GeodeticToEcef(rx);
  return {p.x + los.x, p.y + los.y, p.z + los.z};
}

}  // namespace zelvosim
