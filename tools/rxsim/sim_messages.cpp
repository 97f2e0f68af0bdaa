/*
 * Builds the payload bytes of the receiver's binary output messages, starting each with its
 * message ID, mostly from the state of one navigation Epoch. Fixed-format messages fill a zelvo
 * record and pass it through Export, which sizes the buffer from the wire layout and lets
 * zelvo::ExportLayout write the fields. The dead-reckoning, DGPS, error and text messages are
 * appended byte by byte, with Put16 and Put32 writing the most significant byte first.
 * Housekeeping figures come from Wobble over the epoch index or PRN, so they repeat for the same
 * inputs. The functions share no mutable state and may be called in any order.
 */
#include "sim_messages.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "messages/layout.h"

namespace zelvosim {
namespace {

// Subtracted from the ellipsoid altitude for the MSL field: an altitude of 100 m gives altMsl (100
// - 47.5) * 100 = 5250.
constexpr double kGeoidSeparation = 47.5;  // m, ellipsoid above mean sea level here
constexpr std::uint8_t kDatumWgs84 = 21;
// Converts the clock bias from nanoseconds to metres; the L1 wavelength below converts a drift in
// Hz to m/s.
constexpr double kLightMetresPerNs = 0.299792458;
constexpr double kL1WavelengthM = 0.190293673;
// VersionPayload cuts the text to this many bytes before appending its NUL.
constexpr std::size_t kVersionTextLimit = 254;  // the longest version text a reader keeps

template <typename T>
T Clamp(double v) {
  const double lo = static_cast<double>(std::numeric_limits<T>::min());
  const double hi = static_cast<double>(std::numeric_limits<T>::max());
  return static_cast<T>(std::lround(std::clamp(v, lo, hi)));
}

// Exports a record through its layout into a payload of exactly that size.
template <typename Record>
Bytes Export(std::string_view layout, const Record& r) {
  // The record must match the layout, because ExportLayout fills exactly LayoutSize(layout) bytes.
  Bytes out(zelvo::LayoutSize(layout));
  zelvo::ExportLayout(layout, &r, out.data());
  return out;
}

// Big-endian: 0x1234 is appended as 0x12 then 0x34.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v >> 16));
  Put16(b, static_cast<std::uint16_t>(v));
}

// A small, smooth, repeatable variation in [-1, 1] for housekeeping values.
double Wobble(int index, double period, double phase) {
  // Period is counted in index steps, so index = period / 4 with phase 0 gives 1.
  return std::sin(index * 6.283185307179586 / period + phase);
}

std::tm Utc(std::int64_t unixUtc) {
  std::tm tm{};
  const auto t = static_cast<std::time_t>(unixUtc);
  // gmtime_r gives UTC fields rather than local time, without gmtime's shared static buffer.
  gmtime_r(&t, &tm);
  return tm;
}

#pragma pack(push, 1)
// MID 30: navigation-library satellite state.
struct SvStateRecord {
  std::uint8_t mid;
  std::uint8_t svid;
  double gpsTime;     // s
  double x, y, z;     // m
  double vx, vy, vz;  // m/s
  double clockBias;   // m
  float clockDrift;   // m/s
  std::uint8_t ephemerisFlag;
  float ionoDelay;  // m
  float reserved1, reserved2;
};
#pragma pack(pop)
// One token per field in declaration order: the eight doubles run from gpsTime to clockBias, and
// the three floats are ionoDelay and the two reserved words.
constexpr char kSvStateLayout[] = "b b 8d f b 3f";
// With packing, 1 + 1 + 64 + 4 + 1 + 12 = 83 bytes, so struct and layout stay the same size.
static_assert(sizeof(SvStateRecord) == 83 && zelvo::LayoutSize(kSvStateLayout) == 83);

}  // namespace

zelvo::MeasTrackerRecord MakeTrackerRecord(const Epoch& e) {
  zelvo::MeasTrackerRecord r{};
  r.mid = 4;
  r.week = static_cast<std::uint16_t>(e.week);
  // Hundredths of a second, so the tenth-of-second digits are always zero because towSec is whole
  // seconds.
  r.tow = e.towSec * 100;
  r.chans = Sky::kChannels;
  for (int i = 0; i < Sky::kChannels; ++i) {
    const ChannelSat& c = e.channel[i];
    // Channels without a satellite stay all zero from r{}.
    if (c.prn == 0) continue;
    zelvo::TrackerChannel& ch = r.ch[i];
    ch.svid = c.prn;
    // Azimuth goes in 1.5-degree steps, floored and capped at 239, so 300 degrees gives 200 and
    // 359.9 gives 239. Elevation goes in half degrees, so 45.3 gives 91.
    ch.azimuth = static_cast<std::uint8_t>(std::min(239.0, std::floor(c.az / 1.5)));
    ch.elevation = static_cast<std::uint8_t>(std::lround(c.el * 2));
    ch.state = e.state[i];
    for (int k = 0; k < 10; ++k) ch.cno[k] = e.cno[i][k];
  }
  return r;
}

zelvo::GeodNavRecord MakeGeodNavRecord(const Epoch& e) {
  const std::tm utc = Utc(e.unixUtc);
  const VehicleState& v = e.vehicle;
  zelvo::GeodNavRecord r{};
  r.mid = 41;
  r.navValid = e.fix ? 0 : 0x0001;
  // With a fix this is 4, or 0x84 when DGPS is on; without one it is 0.
  r.navType = e.fix ? static_cast<std::uint16_t>(4 | (e.dgps ? 0x80 : 0)) : 0;
  r.week = static_cast<std::uint16_t>(e.week);
  r.tow = e.towSec * 1000;
  r.utcYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
  r.utcMonth = static_cast<std::uint8_t>(utc.tm_mon + 1);
  r.utcDay = static_cast<std::uint8_t>(utc.tm_mday);
  r.utcHour = static_cast<std::uint8_t>(utc.tm_hour);
  r.utcMinute = static_cast<std::uint8_t>(utc.tm_min);
  // Milliseconds, always a whole number of seconds because unixUtc carries no fraction.
  r.utcSecond = static_cast<std::uint16_t>(utc.tm_sec * 1000);
  r.svidList = e.svidMask;
  // Degrees times 1e7, which for ±180 degrees stays inside the int32 range.
  r.lat = Clamp<std::int32_t>(v.pos.lat * 1e7);
  r.lon = Clamp<std::int32_t>(v.pos.lon * 1e7);
  r.altEllipsoid = Clamp<std::int32_t>(v.pos.alt * 100);
  r.altMsl = Clamp<std::int32_t>((v.pos.alt - kGeoidSeparation) * 100);
  r.datum = kDatumWgs84;
  r.sog = Clamp<std::uint16_t>(v.speed * 100);
  // Rounded before the modulo, so a heading of 359.996 rounds to 36000 and wraps to 0.
  r.cog = static_cast<std::uint16_t>(std::lround(v.heading * 100) % 36000);
  r.magVar = 0;
  r.climbRate = Clamp<std::int16_t>(v.velUp * 100);
  r.headingRate = Clamp<std::int16_t>(v.headingRate * 100);
  // The error estimates are fixed multiples of hdop: hdop 1.2 gives ehpe 360 and, below, an hdop
  // field of 6.
  r.ehpe = Clamp<std::uint32_t>(e.hdop * 300);
  r.evpe = Clamp<std::uint32_t>(e.hdop * 450);
  r.ete = Clamp<std::uint32_t>(e.hdop * 120);
  r.ehve = Clamp<std::uint16_t>(e.hdop * 8);
  // A bias of 1000 ns is 299.79 m, which is sent as 29979.
  r.clockBias = Clamp<std::int32_t>(e.clockBiasNs * kLightMetresPerNs * 100);
  r.clockBiasErr = Clamp<std::uint32_t>(e.hdop * 250);
  // A drift of 100 Hz is 19.03 m/s, which is sent as 1903.
  r.clockDrift = Clamp<std::int32_t>(e.clockDriftHz * kL1WavelengthM * 100);
  r.clockDriftErr = Clamp<std::uint32_t>(e.hdop * 12);
  r.distance = Clamp<std::uint32_t>(v.distance);
  // Grows with the distance travelled as well as with hdop.
  r.distanceErr = Clamp<std::uint16_t>(e.hdop * 2 + v.distance * 0.001);
  r.headingErr = Clamp<std::uint16_t>(e.hdop * 150);
  r.svsInFix = static_cast<std::uint8_t>(e.usedCount);
  r.hdop = Clamp<std::uint8_t>(e.hdop * 5);
  r.addModeInfo = 0;
  return r;
}

Bytes MeasTrackerPayload(const Epoch& e) {
  const zelvo::MeasTrackerRecord r = MakeTrackerRecord(e);
  // The head is written at the start, and each channel entry at a fixed stride after byte 8,
  // including empty channels, which export as zeros.
  Bytes out(zelvo::kMeasTrackerWireSize);
  zelvo::ExportLayout(zelvo::kMeasTrackerHeadLayout, &r, out.data());
  for (int i = 0; i < Sky::kChannels; ++i)
    zelvo::ExportLayout(zelvo::kTrackerChannelWireLayout, &r.ch[i],
                        out.data() + 8 + i * zelvo::kTrackerChannelWireSize);
  return out;
}

Bytes MeasNavPayload(const Epoch& e) {
  zelvo::MeasNavRecord r{};
  r.mid = 2;
  // ECEF metres, rounded. Velocities are in eighths of a m/s, so 12.3 m/s gives 98.
  r.x = Clamp<std::int32_t>(e.position.x);
  r.y = Clamp<std::int32_t>(e.position.y);
  r.z = Clamp<std::int32_t>(e.position.z);
  r.vx = Clamp<std::int16_t>(e.velocity.x * 8);
  r.vy = Clamp<std::int16_t>(e.velocity.y * 8);
  r.vz = Clamp<std::int16_t>(e.velocity.z * 8);
  r.mode1 = e.fix ? static_cast<std::uint8_t>(0x04 | (e.dgps ? 0x80 : 0)) : 0;
  r.hdop = Clamp<std::uint8_t>(e.hdop * 5);
  r.mode2 = e.fix ? 0x02 : 0;  // validated
  r.week = static_cast<std::uint16_t>(e.week);
  r.tow = e.towSec * 100;
  r.svsInFix = static_cast<std::uint8_t>(e.usedCount);
  // Used PRNs are packed to the front in channel order; the remaining slots stay 0 from r{}.
  int n = 0;
  for (int i = 0; i < Sky::kChannels; ++i)
    if (e.used[i]) r.prn[n++] = e.channel[i].prn;
  return Export(zelvo::kMeasNavLayout, r);
}

Bytes GeodNavPayload(const Epoch& e) {
  return Export(zelvo::kGeodNavLayout, MakeGeodNavRecord(e));
}

Bytes PpsTimePayload(const Epoch& e) {
  const std::tm utc = Utc(e.unixUtc);
  zelvo::PpsTimeRecord r{};
  r.mid = 52;
  r.hour = static_cast<std::uint8_t>(utc.tm_hour);
  r.minute = static_cast<std::uint8_t>(utc.tm_min);
  r.second = static_cast<std::uint8_t>(utc.tm_sec);
  r.day = static_cast<std::uint8_t>(utc.tm_mday);
  r.month = static_cast<std::uint8_t>(utc.tm_mon + 1);
  r.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
  r.utcOffsetInt = static_cast<std::int16_t>(e.leapSeconds);
  r.utcOffsetFrac = 0;
  // Without a fix the status is 0, even though the clock fields above are still filled.
  r.status = e.fix ? 0x07 : 0x00;  // time valid, UTC time, UTC offset valid
  return Export(zelvo::kPpsTimeLayout, r);
}

Bytes ClockStatusPayload(const Epoch& e) {
  zelvo::ClockStatusRecord r{};
  r.mid = 7;
  r.week = static_cast<std::uint16_t>(e.week);
  r.tow = e.towSec * 100;
  r.svs = static_cast<std::uint8_t>(e.usedCount);
  // Raw Hz and ns, clamped to unsigned, so a negative drift or bias is sent as 0.
  r.drift = Clamp<std::uint32_t>(e.clockDriftHz);
  r.bias = Clamp<std::uint32_t>(e.clockBiasNs);
  r.estGpsTime = e.towSec * 1000;
  return Export(zelvo::kClockStatusLayout, r);
}

Bytes ThroughputPayload(const Epoch& e) {
  zelvo::ThroughputRecord r{};
  r.mid = 9;
  // Each figure has its own period, so the four do not rise and fall together.
  r.segStatMax = Clamp<std::uint16_t>(1100 + 150 * Wobble(e.index, 17, 0.3));
  r.latency = Clamp<std::uint16_t>(300 + 60 * Wobble(e.index, 23, 1.1));
  r.aveTrkTime = Clamp<std::uint16_t>(250 + 30 * Wobble(e.index, 29, 2.0));
  r.navComplete = Clamp<std::uint16_t>(180 + 40 * Wobble(e.index, 31, 0.7));
  return Export(zelvo::kThroughputLayout, r);
}

Bytes VisibleListPayload(const Epoch& e) {
  // Byte 1 counts the entries: it starts at 0 and goes up once per appended entry, so an empty sky
  // gives just {13, 0}.
  Bytes out{13, 0};
  for (const ChannelSat& c : e.channel) {
    if (c.prn == 0) continue;
    // Azimuth and elevation are rounded to whole degrees.
    zelvo::VisEntry v{c.prn, Clamp<std::int16_t>(c.az), Clamp<std::int16_t>(c.el)};
    const std::size_t at = out.size();
    out.resize(at + zelvo::LayoutSize(zelvo::kVisEntryLayout));
    zelvo::ExportLayout(zelvo::kVisEntryLayout, &v, out.data() + at);
    ++out[1];
  }
  return out;
}

Bytes DgpsStatusPayload(const Epoch& e, std::uint8_t source) {
  // Message ID and source come first. Each channel then has an age byte, which cycles through 3 to
  // 8 with the epoch and channel and is 0 unless the channel is used with DGPS.
  Bytes out{27, source};
  // Correction ages per channel, then two reserved bytes.
  for (int i = 0; i < Sky::kChannels; ++i)
    out.push_back(e.used[i] && e.dgps ? static_cast<std::uint8_t>(3 + (e.index + i) % 6) : 0);
  Put16(out, 0);
  for (int i = 0; i < Sky::kChannels; ++i) {
    const std::uint8_t prn = e.used[i] && e.dgps ? e.channel[i].prn : 0;
    out.push_back(prn);
    // A ±250 correction whose phase depends on the PRN. The int16 is cast to uint16 so Put16
    // writes its two's-complement bits.
    Put16(out, prn ? static_cast<std::uint16_t>(
                         Clamp<std::int16_t>(250 * Wobble(e.index, 400, prn * 0.7)))
                   : 0);
  }
  return out;
}

Bytes SvStatePayload(const Epoch& e, int channel, std::uint8_t ephemerisFlag) {
  const ChannelSat& c = e.channel[channel];
  // The velocity direction is the difference between two positions a small step apart on the sky.
  const Ecef p0 = SatellitePosition(e.vehicle.pos, c.az, c.el);
  // The sky turns slowly; a one-second difference gives a plausible velocity
  // direction, scaled to an orbital speed.
  const Ecef p1 = SatellitePosition(e.vehicle.pos, c.az + 0.01, c.el + 0.004);
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
  // The floor of 1 keeps the division finite if both positions coincide.
  const double norm = std::max(1.0, std::sqrt(dx * dx + dy * dy + dz * dz));
  constexpr double kOrbitalSpeed = 3874.0;  // m/s
  SvStateRecord r{};
  r.mid = 30;
  r.svid = c.prn;
  r.gpsTime = e.towSec;
  r.x = p0.x;
  r.y = p0.y;
  r.z = p0.z;
  r.vx = dx / norm * kOrbitalSpeed;
  r.vy = dy / norm * kOrbitalSpeed;
  r.vz = dz / norm * kOrbitalSpeed;
  r.clockBias = 1.0e4 * Wobble(c.prn, 7, 0.2);
  r.clockDrift = static_cast<float>(0.01 * Wobble(c.prn, 5, 1.3));
  r.ephemerisFlag = ephemerisFlag;
  // Ranges from 2 m at the zenith to 8 m at the horizon: an elevation of 30 degrees gives 2 + 6 *
  // 0.5 = 5 m.
  r.ionoDelay = static_cast<float>(2.0 + 6.0 * (1.0 - std::sin(c.el * 3.14159265 / 180.0)));
  return Export(kSvStateLayout, r);
}

Bytes SbasStatusPayload(std::uint8_t prn, std::uint8_t mode, std::uint8_t timeout,
                        std::uint8_t flags) {
  zelvo::SbasStatusRecord r{50, {prn, mode, timeout, flags}};
  return Export(zelvo::kSbasStatusLayout, r);
}

// Dead reckoning. The vehicle turns clockwise at a steady rate: the gyro
// sees the heading rate, the accelerometers gravity and the centripetal
// acceleration to the right, the right wheels run slower than the left.
namespace {

constexpr double kGravity = 9.81;        // m/s2
constexpr double kAccelPerMs2 = 1668.0;  // accelerometer counts per m/s2
constexpr double kTrackWidth = 1.6;      // m between left and right wheels
constexpr double kOdoScale = 0.92;       // the odometer before calibration

// Sample k (0..9) of the epoch: the time tag in milliseconds and a little
// sensor noise.
std::uint32_t SampleTime(const Epoch& e, int k) {
  // Epoch 5, sample 3 gives 5300 ms: 1000 ms per epoch plus 100 ms per sample.
  return static_cast<std::uint32_t>(e.index) * 1000u + static_cast<std::uint32_t>(k) * 100u;
}
double Noise(const Epoch& e, int k, double phase) {
  // The mean of two Wobbles, so it stays in [-1, 1].
  return Wobble(e.index * 10 + k, 37, phase) * 0.5 + Wobble(e.index * 10 + k, 7.3, phase) * 0.5;
}
double Lateral(const Epoch& e) {
  // Speed times yaw rate converted from deg/s to rad/s: 10 m/s at 6 deg/s gives about 1.047 m/s2.
  return e.vehicle.speed * e.vehicle.headingRate * 0.017453292519943295;
}

}  // namespace

Bytes DrNavStatusPayload(const Epoch& e) {
  // Calibrating for the first half minute, then valid with the odd GPS
  // update refused.
  const bool calibrating = e.index < 30;
  Bytes out{48, 1};
  out.push_back(calibrating ? 0x01 : 0x00);        // DR nav
  Put16(out, calibrating ? 0x0002 : 0x0000);       // DR data
  out.push_back(calibrating ? 0x35 : 0x00);        // DR cal, gyro bias cal
  out.push_back(calibrating ? 0x91 : 0x00);        // gyro and odo SF cal
  out.push_back(0x00);                             // across reset, position
  out.push_back(calibrating ? 0x04 : 0x00);        // heading
  out.push_back(0x00);                             // subsystems
  out.push_back(calibrating ? 0x41 : 0x00);        // integrity, 0-speed bias
  out.push_back(calibrating ? 0x05 : 0x00);        // calibration updates
  // Only on epochs where index % 17 == 5 (and index % 23 == 9 for heading) is an update flagged.
  out.push_back(e.index % 17 == 5 ? 0x02 : 0x00);  // GPS position update
  out.push_back(e.index % 23 == 9 ? 0x08 : 0x00);  // GPS heading update
  out.push_back(e.fix ? 0x00 : 0x11);              // GPS for DR
  out.push_back(calibrating ? 0x01 : 0x00);        // DWS heading rate SF cal
  out.push_back(0x00);                             // DWS heading rate SF update
  Put16(out, calibrating ? 0x1111 : 0x0000);       // DWS speed SF cal
  out.push_back(0x00);                             // DWS speed SF update
  return out;
}

Bytes DrNavStatePayload(const Epoch& e) {
  const VehicleState& v = e.vehicle;
  Bytes out{48, 2};
  Put16(out, Clamp<std::uint16_t>(v.speed * 100));
  Put16(out, 12);  // speed error
  // The correction that undoes kOdoScale: 10000 / 0.92 - 10000 = 869.6, which is sent as 870.
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(10000 / kOdoScale - 10000)));
  Put16(out, 40);
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(v.headingRate * 100)));
  Put16(out, 5);
  // A gyro bias that drifts slowly around -35, between -38 and -32, over 600 epochs.
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(-35 + 3 * Wobble(e.index, 600, 0))));
  Put16(out, 4);  // gyro bias error
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(10040)));
  Put16(out, 25);
  Put32(out, Clamp<std::uint32_t>(250 + 40 * Wobble(e.index, 90, 1)));  // position error
  Put16(out, 150);                                                      // heading error
  out.push_back(0);
  out.push_back(0);  // forward
  Put16(out, Clamp<std::uint16_t>(v.heading * 100));
  out.push_back(1);  // wheel speed and odometer
  // The speed as the uncalibrated odometer sees it: 10 m/s is reported as 920.
  Put16(out, Clamp<std::uint16_t>(v.speed * kOdoScale * 100));
  for (int w = 0; w < 5; ++w) {  // odometer and wheel SFs
    Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(10000 + 20 * w)));
    Put16(out, static_cast<std::uint16_t>(30 + w));
  }
  // Speed times track width over Vehicle::kRadius, sent negated as the first word of each axle.
  const double delta = v.speed * kTrackWidth / Vehicle::kRadius;
  const std::uint16_t rear[5] = {
      static_cast<std::uint16_t>(Clamp<std::int16_t>(-delta * 100)),
      Clamp<std::uint16_t>(v.speed * 100), 8,
      static_cast<std::uint16_t>(Clamp<std::int16_t>(v.headingRate * 100)), 6};
  for (std::uint16_t x : rear) Put16(out, x);
  // The same five words are written a second time, so the message carries ten.
  for (std::uint16_t x : rear) Put16(out, x);  // the front axle agrees
  return out;
}

Bytes NavSubsysPayload(const Epoch& e) {
  const VehicleState& v = e.vehicle;
  Bytes out{48, 3};
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(v.headingRate * 100)));
  Put16(out, 20);
  Put16(out, Clamp<std::uint16_t>(v.heading * 100));
  Put16(out, 80);
  Put16(out, Clamp<std::uint16_t>(v.speed * 100));
  Put16(out, 15);
  Put32(out, Clamp<std::uint32_t>(e.hdop * 350));
  Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(v.headingRate * 100 + 2)));
  Put16(out, 6);
  Put16(out, Clamp<std::uint16_t>(v.heading * 100));
  Put16(out, 120);
  Put16(out, Clamp<std::uint16_t>(v.speed * 100));
  Put16(out, 10);
  Put32(out, 260);
  out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes DrDataBlockPayload(const Epoch& e) {
  const VehicleState& v = e.vehicle;
  // The ID and SID, then a zero byte and the sample count of 10, which the loop below must match.
  Bytes out{48, 8, 0, 10};
  Put16(out, 0);  // no sample reversing
  for (int k = 0; k < 10; ++k) {
    Put32(out, SampleTime(e, k));
    Put16(out, Clamp<std::uint16_t>((v.speed + 0.05 * Noise(e, k, 0.3)) * 100));
    Put16(out, static_cast<std::uint16_t>(
                   Clamp<std::int16_t>((v.headingRate + 0.2 * Noise(e, k, 1.1)) * 100)));
  }
  return out;
}

Bytes WheelTickPayload(const Epoch& e) {
  const VehicleState& v = e.vehicle;
  Bytes out{172, 9, 3, 10};
  Put16(out, 0);
  // Turning right: the right wheels on the inner circle.
  const double half = kTrackWidth / 2 / Vehicle::kRadius;
  for (int k = 0; k < 10; ++k) {
    const double speed = v.speed * kOdoScale + 0.3 * Noise(e, k, 0.7);
    // Now and then the right front wheel's sensor drops out for a sample.
    const bool dropout = (e.index * 10 + k) % 97 < 3;
    out.push_back(dropout ? 0x3B : 0x3F);
    Put32(out, SampleTime(e, k));
    Put16(out, Clamp<std::uint16_t>(speed * 100));
    const double front = 0.6 * Noise(e, k, 2.0), rear = 0.6 * Noise(e, k, 2.9);
    // The same noise is added to the right wheel and taken from the left, so the axle's mean speed
    // is unchanged.
    Put16(out, Clamp<std::uint16_t>(speed * (1 - half) * 100 + front));  // RF
    Put16(out, Clamp<std::uint16_t>(speed * (1 + half) * 100 - front));  // LF
    Put16(out, Clamp<std::uint16_t>(speed * (1 - half) * 100 + rear));   // RR
    Put16(out, Clamp<std::uint16_t>(speed * (1 + half) * 100 - rear));   // LR
    out.push_back(0);
  }
  return out;
}

Bytes SensorDataPayload(const Epoch& e) {
  const VehicleState& v = e.vehicle;
  Bytes out{172, 14, 12, 10, 0};
  for (int k = 0; k < 10; ++k) {
    Put16(out, 0x001F);
    Put32(out, SampleTime(e, k));
    // Gravity alone is 9.81 * 1668, about 16363 counts, which is within the int16 range Clamp
    // saturates to. The rates are in hundredths of a deg/s.
    const double values[5] = {
        (v.headingRate + 0.3 * Noise(e, k, 0.1)) * 100,         // yaw rate
        (kGravity + 0.05 * Noise(e, k, 0.5)) * kAccelPerMs2,    // down
        (0.15 * Noise(e, k, 1.7)) * kAccelPerMs2,               // longitudinal
        (Lateral(e) + 0.08 * Noise(e, k, 2.3)) * kAccelPerMs2,  // lateral
        (0.4 * Noise(e, k, 3.1)) * 100,                         // pitch rate
    };
    for (double x : values) Put16(out, static_cast<std::uint16_t>(Clamp<std::int16_t>(x)));
    out.push_back(0);
  }
  return out;
}

Bytes VersionPayload(std::string_view text) {
  // The version text and a terminating NUL, which the reader drops.
  text = text.substr(0, kVersionTextLimit);
  Bytes out{6};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes TextPayload(std::string_view text) {
  // Unlike the version message, the text has no terminator.
  Bytes out{255};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Bytes ErrorPayload(std::uint16_t errorId, std::initializer_list<std::uint32_t> params) {
  Bytes out{10};
  Put16(out, errorId);
  // The parameter count is sent ahead of the parameters, each a big-endian 32-bit word.
  Put16(out, static_cast<std::uint16_t>(params.size()));
  for (std::uint32_t p : params) Put32(out, p);
  return out;
}

Bytes AckPayload(std::uint8_t mid, std::uint8_t ackMid, std::uint8_t ackSid) {
  return Export(zelvo::kAckLayout, zelvo::AckRecord{mid, ackMid, ackSid});
}

Bytes OkToSendPayload(bool ok) {
  return Export(zelvo::kOkToSendLayout, zelvo::OkToSendRecord{18, static_cast<std::uint8_t>(ok)});
}

Bytes AlmanacPayload(std::uint8_t svid, const std::array<std::int16_t, 14>& words) {
  zelvo::AlmanacRecord r{};
  r.mid = 14;
  r.svid = svid;
  // The cast keeps the signed word's bit pattern.
  for (int i = 0; i < 14; ++i) r.word[i] = static_cast<std::uint16_t>(words[i]);
  return Export(zelvo::kAlmanacLayout, r);
}

Bytes EphemerisPayload(std::uint8_t svid, const std::array<std::uint16_t, 45>& words) {
  zelvo::EphemerisRecord r{};
  r.mid = 15;
  r.svid = svid;
  for (int i = 0; i < 45; ++i) r.word[i] = words[i];
  return Export(zelvo::kEphemerisLayout, r);
}

Bytes RxMgrParamsPayload(const zelvo::RxMgrParamsRecord& r) {
  return Export(zelvo::kRxMgrParamsLayout, r);
}

}  // namespace zelvosim
