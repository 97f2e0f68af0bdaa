// The simulated receiver's answers to the host: binary commands and polls,
// NMEA sentences, and the parameters the host set.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages/frame.h"
#include "messages/layout.h"
#include "sim_receiver.h"

namespace zelvosim {
namespace {

using zelvo::GetU16;
using zelvo::GetU32;
using zelvo::GetU8;

// Commands whose parameters the receiver keeps and reports with MID 43 (the
// command's MID is the report's SID), with their payload lengths.
struct ParameterCommand {
  std::uint8_t mid;
  std::uint8_t length;
};
constexpr ParameterCommand kReported[] = {
    {133, 7}, {136, 14}, {137, 5}, {138, 3}, {139, 5}, {140, 3}, {143, 2}, {151, 9}, {170, 6},
};
// Kept too (for MID 19) but not reported with MID 43.
constexpr ParameterCommand kKept[] = {{53, 12}, {167, 15}};

// Configuration commands that are only acknowledged.
constexpr std::uint8_t kAcknowledged[] = {131, 135, 142, 145, 148, 150, 153, 154, 155, 156, 157,
                                          158, 159, 161, 163, 164, 165, 169, 173, 174, 180, 224};

template <std::size_t N>
const ParameterCommand* Find(const ParameterCommand (&table)[N], std::uint8_t mid) {
  for (const ParameterCommand& c : table)
    if (c.mid == mid) return &c;
  return nullptr;
}

// A repeatable hash for the almanac and ephemeris words of a satellite.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::vector<std::string_view> SplitFields(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    fields.push_back(s.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

long ToLong(std::string_view s) {
  const std::string text(s);
  return std::strtol(text.c_str(), nullptr, 10);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binary commands

void SimReceiver::OnBinary(const std::uint8_t* p, int n, Bytes& out) {
  // A receiver in NMEA mode does not read binary messages.
  if (p == nullptr || n <= 0 || nmea_) return;
  const std::uint8_t mid = p[0];
  switch (mid) {
    case 128:
      Initialise(p, n, out);
      return;
    case 129:
      SwitchToNmea(p, n, out);
      return;
    case 130:
      SetAlmanac(p, n, out);
      return;
    case 132:
      Send(VersionPayload(opt_.versionText), out);
      return;
    case 134:
      SetSerialPort(p, n, out);
      return;
    case 165:
      SetUarts(p, n, out);
      return;
    case 144:
      Send(ClockStatusPayload(last_), out);
      return;
    case 146:
      for (int prn = 1; prn <= 32; ++prn)
        Send(
            AlmanacPayload(static_cast<std::uint8_t>(prn), Almanac(static_cast<std::uint8_t>(prn))),
            out);
      return;
    case 147:
      PollEphemeris(p, n, out);
      return;
    case 149:
      SetEphemeris(p, n, out);
      return;
    case 152:
      Send(RxMgrParamsPayload(NavigationParameters()), out);
      return;
    case 166:
      SetMessageRate(p, n, out);
      return;
    case 168:
      PollCommandParameters(p, n, out);
      return;
    case 232:
      Aiding(p, n, out);
      return;
    case 172:
      DeadReckoning(p, n, out);
      return;
    case 201:  // no Bluetooth module
      Nak(mid, GetU8(p, n, 2), out);
      return;
    case 233: {  // AGC: settings are taken, the mode polls report the modes set last
      const std::uint8_t sid = GetU8(p, n, 1);
      switch (sid) {
        case 1:
        case 2:
          if (n != 3 || p[2] > 1) {
            Nak(mid, sid, out);
          } else {
            (sid == 1 ? ifBandwidthMode_ : rfPowerMode_) = p[2];
            Ack(mid, sid, out);
          }
          return;
        case 10:  // IF bandwidth mode poll
          Send(Bytes{233, 255, ifBandwidthMode_}, out);
          return;
        case 11:  // RF power mode poll
          Send(Bytes{233, 254, rfPowerMode_}, out);
          return;
        case 165:
        case 166:
          Ack(mid, sid, out);
          return;
        default:
          Nak(mid, sid, out);
          return;
      }
    }
    default:
      break;
  }
  const ParameterCommand* c = Find(kReported, mid);
  if (c == nullptr) c = Find(kKept, mid);
  if (c != nullptr) {
    if (n != c->length) {
      Nak(mid, 0, out);
      return;
    }
    params_[mid].assign(p, p + n);
    Ack(mid, 0, out);
    return;
  }
  if (std::find(std::begin(kAcknowledged), std::end(kAcknowledged), mid) !=
      std::end(kAcknowledged)) {
    Ack(mid, 0, out);
    return;
  }
  Nak(mid, 0, out);
}

void SimReceiver::Initialise(const std::uint8_t* p, int n, Bytes& out) {
  if (n != 25) {
    Nak(128, 0, out);
    return;
  }
  const std::uint8_t cfg = p[24];
  Ack(128, 0, out);
  debug_ = (cfg & 0x20) != 0;
  // After a factory reset the receiver comes back at its factory speed.
  if (cfg & 0x08) RequestBaud(opt_.factoryBaud);
  std::optional<Ecef> position;
  Reset kind = Reset::Warm;
  if (cfg & 0x40) {
    kind = Reset::Hot;
  } else if ((cfg & 0x03) == 0x03) {
    kind = Reset::Full;
    position = Ecef{static_cast<double>(static_cast<std::int32_t>(GetU32(p, n, 1))),
                    static_cast<double>(static_cast<std::int32_t>(GetU32(p, n, 5))),
                    static_cast<double>(static_cast<std::int32_t>(GetU32(p, n, 9)))};
  } else if (cfg & 0x02) {
    kind = Reset::WarmInit;
  } else if (cfg & 0x04) {
    kind = Reset::Cold;
  } else if (cfg & 0x08) {
    kind = Reset::Factory;
  }
  Restart(kind, position);
}

void SimReceiver::Restart(Reset kind, std::optional<Ecef> position) {
  double seconds = opt_.ttff.warm;
  switch (kind) {
    case Reset::Hot:
      seconds = opt_.ttff.hot;
      break;
    case Reset::Cold:
      seconds = opt_.ttff.cold;
      break;
    case Reset::Factory:
      seconds = opt_.ttff.factory;
      break;
    case Reset::Full:
    case Reset::WarmInit:
    case Reset::Warm:
      break;
  }
  // Each restart takes a little more or less, uniformly within the spread.
  if (opt_.ttffJitter > 0) seconds *= 1.0 + opt_.ttffJitter * (2.0 * unit_(ttffRng_) - 1.0);
  seconds = std::max(seconds, 0.0);
  restartAt_ = now_;
  fixFrom_ = now_ + seconds;
  if (kind == Reset::Cold || kind == Reset::Factory) aided_ = 0;
  if (kind == Reset::Factory) {
    SetDefaultParameters();
    almanacUpload_ = {};
    ephemerisUpload_ = {};
    rate_.fill(-1);
    broadcastEphDisabled_ = false;
    drNavMode_ = 1;
    gyroCalStatus_ = 0;
    drSensorParams_ = DrSensorParamsDefault();
    genericSensorParams_.assign(genericSensorParams_.size(), 0);
  }
  if (position) {
    // A position given with the initialisation moves the receiver there
    // when it lies on the earth's surface.
    const double r = std::sqrt(position->x * position->x + position->y * position->y +
                               position->z * position->z);
    if (r > 6.30e6 && r < 6.40e6) {
      const Geodetic g = EcefToGeodetic(*position);
      vehicle_.SetOrigin(g.lat, g.lon);
    }
  }
}

void SimReceiver::SwitchToNmea(const std::uint8_t* p, int n, Bytes& out) {
  // Mode, ten rates each followed by its checksum flag, the baud rate.
  if (n < 24) {
    Nak(129, 0, out);
    return;
  }
  Ack(129, 0, out);
  for (int s = 0; s < 10; ++s) {
    nmeaRate_[s] = p[2 + 2 * s];
    nmeaChecksum_[s] = p[3 + 2 * s] != 0;
  }
  nmea_ = true;
  RequestBaud(GetU16(p, n, 22));
}

void SimReceiver::SetSerialPort(const std::uint8_t* p, int n, Bytes& out) {
  // Baud rate, data bits, stop bits, parity, a reserved byte; only the
  // speed matters on this line.
  const auto baud = static_cast<long>(GetU32(p, n, 1));
  if (n != 9 || !KnownBaud(baud)) {
    Nak(134, 0, out);
    return;
  }
  Ack(134, 0, out);
  RequestBaud(baud);
}

void SimReceiver::SetUarts(const std::uint8_t* p, int n, Bytes& out) {
  // Four records of 12 bytes: UART number (255: left as it is), input and
  // output protocol, baud rate, data bits, stop bits, parity, two reserved
  // bytes. The host is on UART 0: a record for it with a speed moves the
  // line once the acknowledgement is out.
  Ack(165, 0, out);
  for (int i = 0; i < 4 && 1 + 12 * (i + 1) <= n; ++i) {
    const int at = 1 + 12 * i;
    if (p[at] != 0) continue;
    const auto baud = static_cast<long>(GetU32(p, n, at + 3));
    if (KnownBaud(baud)) RequestBaud(baud);
  }
}

void SimReceiver::SetAlmanac(const std::uint8_t* p, int n, Bytes& out) {
  // 32 satellites of 14 words.
  if (n != 1 + 32 * 14 * 2) {
    Nak(130, 0, out);
    return;
  }
  for (int s = 0; s < 32; ++s) {
    std::array<std::int16_t, 14> words{};
    for (int w = 0; w < 14; ++w)
      words[w] = static_cast<std::int16_t>(GetU16(p, n, 1 + 2 * (14 * s + w)));
    almanacUpload_[s] = words;
  }
  Ack(130, 0, out);
}

void SimReceiver::SetEphemeris(const std::uint8_t* p, int n, Bytes& out) {
  // 45 words, the first of which is the satellite number.
  const std::uint16_t prn = GetU16(p, n, 1);
  if (n != 1 + 45 * 2 || prn < 1 || prn > 32) {
    Nak(149, 0, out);
    return;
  }
  std::array<std::uint16_t, 45> words{};
  for (int w = 0; w < 45; ++w) words[w] = GetU16(p, n, 1 + 2 * w);
  ephemerisUpload_[prn - 1] = words;
  Ack(149, 0, out);
}

void SimReceiver::PollEphemeris(const std::uint8_t* p, int n, Bytes& out) {
  const std::uint8_t prn = GetU8(p, n, 1);
  if (prn > 32) {
    Nak(147, 0, out);
    return;
  }
  if (prn != 0) {
    // One satellite: an empty record when the receiver has none for it.
    const bool has = ephemerisUpload_[prn - 1] || Tracked(prn);
    Send(EphemerisPayload(prn, has ? Ephemeris(prn) : std::array<std::uint16_t, 45>{}), out);
    return;
  }
  for (std::uint8_t s = 1; s <= 32; ++s)
    if (ephemerisUpload_[s - 1] || Tracked(s)) Send(EphemerisPayload(s, Ephemeris(s)), out);
}

void SimReceiver::SetMessageRate(const std::uint8_t* p, int n, Bytes& out) {
  // Send now, MID, rate (seconds, 0 = off), four reserved bytes.
  if (n < 4) {
    Nak(166, 0, out);
    return;
  }
  const std::uint8_t mid = p[2];
  rate_[mid] = p[3];
  Ack(166, 0, out);
  if (p[1] != 0) {
    const Bytes now = MessageNow(mid);
    if (!now.empty()) Send(now, out);
  }
}

void SimReceiver::PollCommandParameters(const std::uint8_t* p, int n, Bytes& out) {
  const std::uint8_t mid = GetU8(p, n, 1);
  if (n < 2 || Find(kReported, mid) == nullptr) {
    Nak(168, 0, out);
    return;
  }
  // MID 43 followed by the command as the receiver holds it: the SID is the
  // command's MID and every parameter keeps its offset in the command. The
  // mode mask's report keeps the command's own layout instead, with the SID
  // in place of the command's byte 1.
  const Bytes& held = params_.at(mid);
  Bytes report(held.size() + 1);
  report[0] = 43;
  std::copy(held.begin(), held.end(), report.begin() + 1);
  if (mid == 136) report.erase(report.begin() + 2);
  Send(report, out);
}

void SimReceiver::Aiding(const std::uint8_t* p, int n, Bytes& out) {
  const std::uint8_t sid = GetU8(p, n, 1);
  switch (sid) {
    case 0:  // receiver configuration
      Ack(232, 0, out);
      return;
    case 1: {  // ephemeris response: week, eight entries of 61 bytes, trailer
      if (n != 500) {
        Nak(232, 1, out);
        return;
      }
      for (int k = 0; k < 8; ++k) {
        const std::uint8_t prn = p[4 + 61 * k];
        if (prn >= 1 && prn <= 32) aided_ |= 1u << (prn - 1);
      }
      Send(Bytes{56, 255, 232, 1}, out);
      return;
    }
    case 2: {  // ephemeris state of the satellites in the mask
      const std::uint32_t mask = GetU32(p, n, 2);
      Bytes r{56, 3};
      r.resize(2 + 32 * 8);
      for (int i = 0; i < 32; ++i) {
        if (!((mask >> i) & 1)) continue;
        const auto prn = static_cast<std::uint8_t>(i + 1);
        const bool extended = (aided_ >> i) & 1;
        const bool broadcast = !broadcastEphDisabled_ && (Tracked(prn) || ephemerisUpload_[i]);
        std::uint8_t* entry = &r[2 + 8 * i];
        entry[0] = prn;
        entry[1] = extended ? 0x02 : broadcast ? 0x01 : 0x00;
        if (entry[1] != 0) {
          zelvo::PutU16(entry + 2, static_cast<std::uint16_t>(last_.week));
          zelvo::PutU16(entry + 4, static_cast<std::uint16_t>(last_.towSec / 7200 * 7200 / 16));
          entry[6] = extended ? 0x01 : 0x00;
          entry[7] = 0;
        }
      }
      Send(r, out);
      return;
    }
    case 255:  // stop using broadcast ephemeris
      broadcastEphDisabled_ = true;
      Send(Bytes{56, 255, 232, 255}, out);
      return;
    default:
      Nak(232, sid, out);
      return;
  }
}

// ---------------------------------------------------------------------------
// NMEA input

void SimReceiver::OnSentence(std::string_view s, Bytes& out) {
  // A receiver in binary mode does not read NMEA.
  if (!nmea_ || s.size() < 2 || s[0] != '$') return;
  std::string_view body = s.substr(1);
  const std::size_t star = body.find('*');
  if (star != std::string_view::npos) {
    // A sentence whose checksum is wrong is dropped.
    const int hi = star + 2 < body.size() ? HexDigit(body[star + 1]) : -1;
    const int lo = star + 2 < body.size() ? HexDigit(body[star + 2]) : -1;
    if (hi < 0 || lo < 0 || zelvo::NmeaChecksum(body.data(), star) != hi * 16 + lo) return;
    body = body.substr(0, star);
  }
  const std::vector<std::string_view> f = SplitFields(body);
  const std::string_view name = f[0];
  if (name == "ROVA100") {
    // Protocol (0 binary, 1 NMEA), baud, data bits, stop bits, parity; only
    // the protocol and the speed matter on this line.
    if (f.size() > 1 && ToLong(f[1]) == 0) nmea_ = false;
    if (f.size() > 2) RequestBaud(ToLong(f[2]));
  } else if (name == "ROVA101") {
    // X, Y, Z, clock offset, time of week, week, channels, reset type.
    const long type = f.size() > 8 ? ToLong(f[8]) : 0;
    std::optional<Ecef> position;
    Reset kind = Reset::Warm;
    switch (type) {
      case 1:
        kind = Reset::Hot;
        break;
      case 2:
        kind = Reset::WarmInit;
        break;
      case 3:
        kind = Reset::Full;
        position = Ecef{static_cast<double>(ToLong(f[1])), static_cast<double>(ToLong(f[2])),
                        static_cast<double>(ToLong(f[3]))};
        break;
      case 4:
        kind = Reset::Cold;
        break;
      case 8:
        kind = Reset::Factory;
        break;
      default:
        break;
    }
    Restart(kind, position);
  } else if (name == "ROVA105") {
    nmeaDebug_ = f.size() > 1 && ToLong(f[1]) != 0;
  } else if (name == "ROVA107" || name == "ROVA108") {
    // Extended ephemeris: week, then up to two entries of 26 values with the
    // PRN first. Acknowledged by the sentence's number.
    for (std::size_t at : {std::size_t{2}, std::size_t{28}}) {
      const long prn = f.size() > at ? ToLong(f[at]) : 0;
      if (name == "ROVA107" && prn >= 1 && prn <= 32) aided_ |= 1u << (prn - 1);
    }
    SendSentence(name == "ROVA107" ? "ROVA154,107" : "ROVA154,108", out);
  }
}

// ---------------------------------------------------------------------------
// Parameters and stored data

void SimReceiver::SetDefaultParameters() {
  params_.clear();
  // DGPS source: SBAS; beacon frequency and bit rate on automatic.
  params_[133] = {133, 1, 0, 0, 0, 0, 0};
  // Mode mask: degraded mode 1, dead reckoning on with 5 s, altitude hold
  // automatic from the last computed altitude, degraded timeout 30 s.
  params_[136] = {136, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 30, 5, 0};
  params_[137] = {137, 0, 10, 10, 10};                    // DOP mask automatic
  params_[138] = {138, 0, 30};                            // DGPS automatic, 30 s timeout
  params_[139] = {139, 0, 50, 0, 75};                     // tracking 5.0, navigation 7.5 degrees
  params_[140] = {140, 28, 28};                           // power masks, dBHz
  params_[143] = {143, 0};                                // static navigation off
  params_[151] = {151, 0, 0, 0x03, 0xE8, 0, 0, 0, 200};   // continuous, on-time 200 ms
  params_[170] = {170, 0, 1, 0, 0, 0};                    // SBAS automatic, integrity mode
  params_[53] = {53, 0, 0, 20, 0, 3, 7, 0, 0, 10, 1, 0};  // APM off
  params_[167] = {167, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 0, 0, 0x07, 0x08, 0, 0};
}

zelvo::RxMgrParamsRecord SimReceiver::NavigationParameters() const {
  const Bytes& mode = params_.at(136);
  const Bytes& lp = params_.at(151);
  const Bytes& lpAcq = params_.at(167);
  const Bytes& apm = params_.at(53);
  zelvo::RxMgrParamsRecord r{};
  r.mid = 19;
  r.subId = 1;  // the APM block is valid
  r.altHoldMode = mode[8];
  r.altHoldSource = mode[9];
  r.altitude = static_cast<std::int16_t>(GetU16(mode.data(), mode.size(), 6));
  r.degradedMode = mode[3];
  r.degradedTimeout = mode[11];
  r.drTimeout = mode[12];
  r.trackSmoothing = mode[13];
  r.staticNav = params_.at(143)[1];
  r.threeSvLsq = 1;
  r.dopMaskMode = params_.at(137)[1];
  const Bytes& elev = params_.at(139);
  r.elevMask = static_cast<std::int16_t>(GetU16(elev.data(), elev.size(), 3));
  r.powerMask = params_.at(140)[2];
  r.dgpsSource = params_.at(133)[1];
  r.dgpsMode = params_.at(138)[1];
  r.dgpsTimeout = params_.at(138)[2];
  const std::uint16_t fixOnDemand = GetU16(lp.data(), lp.size(), 1);
  const std::uint16_t duty = GetU16(lp.data(), lp.size(), 3);
  const std::uint32_t onTime = GetU32(lp.data(), lp.size(), 5);
  r.fixOnDemand = fixOnDemand != 0;
  r.lpOnTime = onTime;
  r.lpInterval = duty > 0 ? onTime * 1000u / duty : 0;
  r.lpMode = duty >= 1000 ? 0 : (GetU16(lpAcq.data(), lpAcq.size(), 13) ? 2 : 1);
  r.maxOffTime = GetU32(lpAcq.data(), lpAcq.size(), 1);
  r.maxAcqTime = GetU32(lpAcq.data(), lpAcq.size(), 5);
  // APM block from the last APM command: enable bit and duty-cycle code,
  // fixes, time between fixes, error maxima, response time, priorities.
  r.apmEnableDuty = static_cast<std::uint8_t>((apm[1] ? 0x80 : 0) | (apm[9] & 0x7F));
  r.apmNumFixes = apm[2];
  r.apmTimeBetweenFixes = apm[3];
  r.apmErrMax = static_cast<std::uint8_t>(((apm[5] & 0x0F) << 4) | (apm[6] & 0x07));
  r.apmRespTimeMax = apm[7];
  r.apmPriorities = static_cast<std::uint8_t>(((apm[8] & 0x03) << 2) | (apm[10] & 0x03));
  return r;
}

bool SimReceiver::DgpsInUse() const {
  // SBAS corrections, unless the host said never to use DGPS.
  return params_.at(133)[1] == 1 && params_.at(138)[1] != 2;
}

bool SimReceiver::Tracked(std::uint8_t prn) const {
  for (int c = 0; c < Sky::kChannels; ++c)
    if (last_.channel[c].prn == prn && last_.state[c] == kStateLocked) return true;
  return false;
}

std::array<std::uint16_t, 45> SimReceiver::Ephemeris(std::uint8_t prn) const {
  if (ephemerisUpload_[prn - 1]) return *ephemerisUpload_[prn - 1];
  std::array<std::uint16_t, 45> w{};
  w[0] = prn;
  for (int k = 1; k < 45; ++k)
    w[k] = static_cast<std::uint16_t>(Mix((std::uint64_t{prn} << 32) ^ (last_.week << 8) ^ k));
  return w;
}

std::array<std::int16_t, 14> SimReceiver::Almanac(std::uint8_t prn) const {
  if (almanacUpload_[prn - 1]) return *almanacUpload_[prn - 1];
  std::array<std::int16_t, 14> w{};
  w[0] = static_cast<std::int16_t>(prn << 8);
  for (int k = 1; k < 14; ++k)
    w[k] = static_cast<std::int16_t>(Mix((std::uint64_t{prn} << 40) ^ 0xA1A1 ^ k));
  return w;
}

Bytes SimReceiver::MessageNow(std::uint8_t mid) const {
  switch (mid) {
    case 2:
      return MeasNavPayload(last_);
    case 4:
      return MeasTrackerPayload(last_);
    case 7:
      return ClockStatusPayload(last_);
    case 9:
      return ThroughputPayload(last_);
    case 13:
      return VisibleListPayload(last_);
    case 27:
      return DgpsStatusPayload(last_, params_.at(133)[1]);
    case 41:
      return GeodNavPayload(last_);
    case 50: {
      // SBAS satellite (the one set, else the one found), mode, timeout, flags.
      const Bytes& sbas = params_.at(170);
      const std::uint8_t prn = (sbas[3] & 0x08) && sbas[1] ? sbas[1] : 124;
      return SbasStatusPayload(prn, sbas[2], 18, sbas[3]);
    }
    case 52:
      return PpsTimePayload(last_);
    default:
      return {};
  }
}

}  // namespace zelvosim
