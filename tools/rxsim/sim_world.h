// The simulated world: WGS-84 geometry, the vehicle that drives a circle
// around an origin and the satellites that the receiver's twelve channels
// track. Pure functions of the simulated time; no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <random>

namespace zelvosim {

struct Geodetic {
  double lat = 0;  // degrees, north positive
  double lon = 0;  // degrees, east positive
  double alt = 0;  // metres above the ellipsoid
};

struct Ecef {
  double x = 0, y = 0, z = 0;  // metres
};

Ecef GeodeticToEcef(const Geodetic& g);
Geodetic EcefToGeodetic(const Ecef& e);
// A local east/north/up vector at (lat, lon) in earth-centred axes.
Ecef EnuToEcef(double latDeg, double lonDeg, double east, double north, double up);

// Where the vehicle is and how it moves at one instant.
struct VehicleState {
  Geodetic pos;
  double velEast = 0, velNorth = 0, velUp = 0;  // m/s
  double speed = 0;                             // m/s over ground
  double heading = 0;                           // degrees from north, 0..360
  double headingRate = 0;                       // degrees per second
  double distance = 0;                          // metres travelled since power-on
};

// Drives clockwise around a circle at constant speed.
class Vehicle {
 public:
  static constexpr double kRadius = 150.0;    // m
  static constexpr double kSpeed = 10.0;      // m/s
  static constexpr double kAltitude = 430.0;  // m above the ellipsoid

  Vehicle(double originLat, double originLon, double startAngle);
  void SetOrigin(double lat, double lon);
  // Standing still at the origin instead of driving round it.
  void SetStationary(bool on) { stationary_ = on; }
  VehicleState At(double t) const;

 private:
  double lat0_, lon0_;
  double angle0_;  // radians, position angle on the circle at t = 0
  bool stationary_ = false;
};

// One channel's satellite at one instant; prn 0 when the channel is empty.
struct ChannelSat {
  std::uint8_t prn = 0;
  double az = 0;   // degrees
  double el = 0;   // degrees
  double cno = 0;  // dBHz, before noise
};

// Twelve channels: eight satellites that stay up and four slots whose
// satellites rise and set, so that 8 to 12 are tracked at any time.
class Sky {
 public:
  static constexpr int kChannels = 12;
  static constexpr int kSteady = 8;
  static constexpr double kHorizon = 5.0;  // degrees; lower satellites are not tracked

  explicit Sky(std::mt19937_64& rng);
  std::array<ChannelSat, kChannels> At(double t) const;
  // The PRNs of the pool, channel order.
  std::uint8_t Prn(int channel) const { return track_[channel].prn; }

 private:
  struct Track {
    std::uint8_t prn;
    double az0, azRate;                  // degrees, degrees per second
    double elMid, elAmp, period, phase;  // elevation = mid + amp sin(2 pi t / period + phase)
    double cnoOffset;                    // dB, per satellite
  };
  std::array<Track, kChannels> track_{};
};

// Elevation-dependent signal level before noise.
double BaseCno(double elDeg, double offset);

// Position of a satellite seen at (az, el) from a receiver position, on a
// sphere of the GPS orbit radius.
Ecef SatellitePosition(const Geodetic& rx, double azDeg, double elDeg);

}  // namespace zelvosim
