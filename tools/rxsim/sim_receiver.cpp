// The simulated receiver's own output: its epochs in binary and in NMEA
// mode, the OkToSend gaps, and the damage done to frames on request.
#include "sim_receiver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "aiding/gps_time.h"
#include "messages/frame.h"
#include "messages/layout.h"
#include "messages/nmea.h"

namespace zelvosim {
namespace {

// A gap time that never comes: with gaps off, the min in NextEventTime and AdvanceTo always picks
// the epoch.
constexpr double kNever = std::numeric_limits<double>::infinity();

// OkToSend gaps: the first starts shortly after power-on, each lasts a few
// seconds, one every so often.
constexpr double kGapFirst = 5.5;
// With these values the first gap runs from 5.5 s to 8.5 s, the next from 25.5 s to 28.5 s, and so
// on.
constexpr double kGapLength = 3.0;
constexpr double kGapPeriod = 20.0;

constexpr int kEeRequestPeriod = 30;  // epochs between ephemeris requests
constexpr int kSvStatesPerEpoch = 3;  // MID 30 messages per epoch

// Re-acquisition after a restart: the first channel locks after this
// fraction of the time to first fix, the last one after kLastLock; a channel
// that has just locked is kCnoShort dB below its level and reaches it within
// kCnoRise seconds.
constexpr double kFirstLock = 0.4;
constexpr double kLastLock = 0.9;
constexpr double kCnoShort = 12.0;
constexpr double kCnoRise = 4.0;

}  // namespace

// Members are built in declaration order, so rng_ is drawn from in a fixed sequence: first the
// seed of faultRng_, then the Sky's shuffle and tracks, then the vehicle's start angle. With a
// seed, the world therefore repeats. Damage draws only from faultRng_, so turning it on does not
// shift the world's draws. ttffRng_ takes the seed, or 0 without one.
SimReceiver::SimReceiver(const SimOptions& options)
    : opt_(options),
      rng_(options.seed.value_or(std::random_device{}())),
      faultRng_(rng_() ^ 0x5A17C0DEull),
      ttffRng_(options.seed.value_or(0) ^ 0x77FF0F1Dull),
      sky_(rng_),
      vehicle_(options.originLat, options.originLon, 6.283185307179586 * unit_(rng_)) {
  vehicle_.SetStationary(opt_.stationary);
  if (opt_.seed) {
    startUnix_ = kSeededStartUnix;
  } else {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    startUnix_ = ts.tv_sec;
  }
  // -1 in every slot makes Due fall back to the receiver's own schedule for each MID until the
  // host sets a rate.
  rate_.fill(-1);
  SetDefaultParameters();
  gapStart_ = opt_.okToSendGaps ? kGapFirst : kNever;
  // A speed not in the table counts as none set (0), so the receiver understands the host at any
  // speed.
  baud_ = KnownBaud(opt_.baud) ? opt_.baud : 0;
  if (opt_.nmea) {
    // As the NMEA Setup dialog would have set it: GGA, GSA and RMC every
    // second, GSV every fifth, with checksums.
    nmea_ = true;
    // Slots follow the order GGA, GLL, GSA, GSV, RMC, VTG: GGA, GSA and RMC every epoch, GSV every
    // fifth, and GLL, VTG and the rest off.
    nmeaRate_ = {1, 0, 1, 5, 1, 0, 0, 0, 0, 0};
    nmeaChecksum_.fill(true);
  }
}

bool SimReceiver::KnownBaud(long baud) {
  static constexpr long kRates[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                    57600, 115200, 230400, 460800, 921600};
  for (long r : kRates)
    if (r == baud) return true;
  return false;
}

void SimReceiver::RequestBaud(long baud) {
  // An unknown speed is dropped and any pending one is kept. A known speed waits in nextBaud_
  // until CommitLineSpeed, so the answer to the command still goes out at the old speed.
  if (KnownBaud(baud)) nextBaud_ = baud;
}

void SimReceiver::CommitLineSpeed() {
  // Clearing nextBaud_ after taking it makes a second call do nothing.
  if (nextBaud_ == 0) return;
  baud_ = nextBaud_;
  nextBaud_ = 0;
}

// ---------------------------------------------------------------------------
// Time

double SimReceiver::NextEventTime() const {
  // Epochs fall on whole seconds. Of the gap times, only the next one counts: the gap's end while
  // a gap is open, otherwise the next start.
  return std::min(static_cast<double>(nextEpoch_), inGap_ ? gapEnd_ : gapStart_);
}

// Runs every event at or before t in time order; when a gap change and an epoch fall together, the
// epoch goes first. With gaps on and t = 6, this runs epochs 0 to 5, the gap start at 5.5, then
// epoch 6, because 6 is not above t.
void SimReceiver::AdvanceTo(double t, Bytes& out) {
  for (;;) {
    const double epoch = nextEpoch_;
    const double gap = inGap_ ? gapEnd_ : gapStart_;
    if (std::min(epoch, gap) > t) break;
    if (gap < epoch) {
      now_ = gap;
      if (inGap_)
        EndGap(out);
      else
        StartGap(out);
    } else {
      now_ = epoch;
      RunEpoch(out);
    }
  }
  // now_ ends at t even when the last event came earlier, and it never moves back for a t in the
  // past.
  now_ = std::max(now_, t);
}

void SimReceiver::StartGap(Bytes& out) {
  inGap_ = true;
  gapEnd_ = gapStart_ + kGapLength;
  if (nmea_)
    SendSentence("ROVA150,0", out);
  else
    Send(OkToSendPayload(false), out);
}

void SimReceiver::EndGap(Bytes& out) {
  inGap_ = false;
  // The next start counts from the previous start, which keeps gaps on a steady 20 s period.
  gapStart_ += kGapPeriod;
  if (nmea_)
    SendSentence("ROVA150,1", out);
  else
    Send(OkToSendPayload(true), out);
}

// ---------------------------------------------------------------------------
// Epochs

Epoch SimReceiver::MakeEpoch(int index) {
  const double t = index;
  Epoch e;
  e.index = index;
  e.unixUtc = startUnix_ + index;
  const std::int64_t gps = zelvo::UnixUtcToGpsSeconds(e.unixUtc);
  e.leapSeconds = zelvo::GpsUtcOffsetAtUtc(e.unixUtc);
  e.week = static_cast<int>(gps / zelvo::kSecondsPerWeek);
  e.towSec = static_cast<std::uint32_t>(gps % zelvo::kSecondsPerWeek);

  // fixFrom_ stays 0 until a restart moves it, so before any restart there is a fix from epoch 0.
  e.fix = t >= fixFrom_;

  // The solution: the true vehicle plus a little noise, drawn every epoch in
  // the same order so that a seeded run repeats.
  VehicleState v = vehicle_.At(t);
  // All six draws happen every epoch, with or without a fix, so each epoch takes the same number
  // of values from rng_ and a seeded run repeats.
  const double noiseNorth = 0.8 * gauss_(rng_), noiseEast = 0.8 * gauss_(rng_);
  const double noiseVe = 0.05 * gauss_(rng_), noiseVn = 0.05 * gauss_(rng_);
  const double noiseVu = 0.03 * gauss_(rng_), noiseAlt = 1.2 * gauss_(rng_);
  // Metres become degrees at about 111320 m per degree of latitude, with longitude scaled by
  // cos(lat); at 47.38° north, 0.8 m east is about 1.06e-5 degrees.
  v.pos.lat += noiseNorth / 111320.0;
  v.pos.lon += noiseEast / (111320.0 * std::cos(v.pos.lat * 3.14159265358979 / 180.0));
  v.pos.alt += noiseAlt;
  v.velEast += noiseVe;
  v.velNorth += noiseVn;
  // The vertical velocity is noise alone; speed and heading are then recomputed from the noisy
  // horizontal velocity.
  v.velUp = noiseVu;
  v.speed = std::hypot(v.velEast, v.velNorth);
  v.heading =
      std::fmod(std::atan2(v.velEast, v.velNorth) * 180.0 / 3.14159265358979 + 360.0, 360.0);
  if (e.fix) {
    lastFix_ = v;
  } else {
    // Without a fix the receiver repeats its last solution, standing still.
    v = lastFix_;
    v.velEast = v.velNorth = v.velUp = v.speed = v.headingRate = 0;
  }
  e.vehicle = v;
  e.position = GeodeticToEcef(v.pos);
  e.velocity = EnuToEcef(v.pos.lat, v.pos.lon, v.velEast, v.velNorth, v.velUp);

  const zelvo::RxMgrParamsRecord params = NavigationParameters();
  // elevMask is divided by ten to give degrees, so 50 gives 5.0°, which is then compared with each
  // channel's elevation.
  const double elevationMask = params.elevMask / 10.0;
  const double powerMask = params.powerMask;
  e.channel = sky_.At(t);
  const double sinceRestart = t - restartAt_;
  for (int i = 0; i < Sky::kChannels; ++i) {
    ChannelSat& c = e.channel[i];
    // After a restart a channel searches until it locks, then its C/No
    // rises to the satellite's level.
    const double lockedFor = sinceRestart - AcquiredAfter(i);
    const bool searching = lockedFor < 0;
    // The shortfall falls linearly from 12 dB at lock to 0 after 4 s; one second after locking, a
    // channel is 9 dB short.
    const double shortBy = searching ? 0.0 : kCnoShort * std::max(0.0, 1.0 - lockedFor / kCnoRise);
    int sum = 0;
    // Empty and searching channels report zeros but still make their ten draws, which keeps the
    // draw count fixed.
    for (int k = 0; k < 10; ++k) {
      const double sample = c.cno - shortBy + 1.2 * gauss_(rng_);
      e.cno[i][k] = c.prn && !searching
                        ? static_cast<std::uint8_t>(std::lround(std::clamp(sample, 20.0, 55.0)))
                        : 0;
      sum += e.cno[i][k];
    }
    if (c.prn == 0) continue;
    e.state[i] = searching ? kStateSearching : kStateLocked;
    // A channel is used only with a fix, an elevation at or above the mask and a mean C/No at or
    // above the power mask; bit prn-1 of svidMask marks it.
    e.used[i] = e.fix && c.el >= elevationMask && sum / 10.0 >= powerMask;
    if (e.used[i]) {
      ++e.usedCount;
      e.svidMask |= 1u << (c.prn - 1);
    }
  }
  const double hdopNoise = 0.05 * gauss_(rng_);
  // With 8 satellites used this gives about 0.7 + 0.5 = 1.2, never below 0.6; with none it is 0.
  e.hdop = e.usedCount > 0 ? std::max(0.6, 0.7 + 4.0 / e.usedCount + hdopNoise) : 0.0;
  e.dgps = e.fix && DgpsInUse();
  // Both are slow sinusoids: the drift moves ±40 Hz over about 5650 s, the bias ±800 ns over about
  // 1885 s.
  e.clockDriftHz = 96250.0 + 40.0 * std::sin(t / 900.0);
  e.clockBiasNs = 96000.0 + 800.0 * std::sin(t / 300.0);
  return e;
}

void SimReceiver::RunEpoch(Bytes& out) {
  last_ = MakeEpoch(nextEpoch_);
  ++nextEpoch_;
  if (nmea_)
    SendNmeaEpoch(last_, out);
  else
    SendBinaryEpoch(last_, out);
}

double SimReceiver::AcquiredAfter(int channel) const {
  // Channel 0 locks at 0.4 of the time to first fix and channel 11 at 0.9, with the others spread
  // linearly between; with 30 s, that is 12 s, about 18.8 s for channel 5, and 27 s.
  const double ttff = fixFrom_ - restartAt_;
  return ttff * (kFirstLock + (kLastLock - kFirstLock) * channel / (Sky::kChannels - 1));
}

bool SimReceiver::Due(std::uint8_t mid, int index, bool bySchedule) const {
  // -1 follows the schedule, 0 means never, and n means every epoch whose index is a multiple of
  // n: 5 sends at epochs 0, 5, 10.
  const int rate = rate_[mid];
  if (rate < 0) return bySchedule;
  return rate > 0 && index % rate == 0;
}

void SimReceiver::SendBinaryEpoch(const Epoch& e, Bytes& out) {
  const int i = e.index;
  // The tracker leads the epoch.
  if (Due(4, i, true)) Send(MeasTrackerPayload(e), out);

  if (Due(30, i, true) && e.usedCount > 0) {
    std::vector<int> used;
    for (int c = 0; c < Sky::kChannels; ++c)
      if (e.used[c]) used.push_back(c);
    for (int k = 0; k < kSvStatesPerEpoch && k < static_cast<int>(used.size()); ++k) {
      // Rotates through the used channels: with 5 used, epoch 2 takes list positions 6, 7 and 8
      // mod 5, that is 1, 2 and 3.
      const int c = used[(i * kSvStatesPerEpoch + k) % used.size()];
      const std::uint8_t prn = e.channel[c].prn;
      const bool extended = (aided_ >> (prn - 1)) & 1;
      Send(SvStatePayload(e, c, extended ? 0x11 : 0x01), out);
    }
  }
  // Scheduled at different phases of a ten-epoch cycle (3, 5, 6), and the visible list once a
  // minute, at epoch 1 of every 60.
  if (Due(9, i, i % 10 == 3)) Send(ThroughputPayload(e), out);
  if (Due(27, i, i % 10 == 5)) Send(DgpsStatusPayload(e, params_.at(133)[1]), out);
  if (Due(50, i, i % 10 == 6)) Send(MessageNow(50), out);
  if (Due(13, i, i % 60 == 1)) Send(VisibleListPayload(e), out);

  // Drawn every epoch even when nothing is sent, so rng_ advances the same way whatever the rate
  // table says.
  const bool debugNow = unit_(rng_) < 1.0 / 6;
  if (Due(255, i, debug_ && debugNow)) {
    char text[120];
    int tracked = 0, cnoSum = 0, cnoCount = 0;
    for (int c = 0; c < Sky::kChannels; ++c) {
      if (e.channel[c].prn == 0) continue;
      ++tracked;
      for (std::uint8_t s : e.cno[c])
        if (s) cnoSum += s, ++cnoCount;
    }
    switch (i % 4) {
      case 0:
        std::snprintf(text, sizeof text, "Trk: %d SVs tracked, mean C/No %d dBHz", tracked,
                      cnoCount ? cnoSum / cnoCount : 0);
        break;
      case 1:
        std::snprintf(text, sizeof text, "Nav: KF update with %d SVs, HDOP %.1f", e.usedCount,
                      e.hdop);
        break;
      case 2:
        std::snprintf(text, sizeof text, "Clk: drift %.0f Hz, bias %.0f ns", e.clockDriftHz,
                      e.clockBiasNs);
        break;
      default:
        std::snprintf(text, sizeof text, "Veh: %.1f m/s heading %.0f deg, %.0f m travelled",
                      e.vehicle.speed, e.vehicle.heading, e.vehicle.distance);
        break;
    }
    Send(TextPayload(text), out);
  }

  const bool errorNow = unit_(rng_) < 1.0 / 150;
  if (Due(10, i, errorNow)) {
    int c = 0;
    while (c < Sky::kChannels - 1 && e.channel[c].prn == 0) ++c;
    // c is the first channel with a satellite, or the last channel if all before it are empty.
    if (i % 2 == 0)
      Send(ErrorPayload(0x0002, {e.channel[c].prn, static_cast<std::uint32_t>(1 + i % 5)}), out);
    else
      Send(ErrorPayload(0x1004, {e.towSec, static_cast<std::uint32_t>(c), 187}), out);
  }

  if (Due(52, i, true)) Send(PpsTimePayload(e), out);
  // DR messages need the option on, even when the host has set a rate for MID 48 or 172.
  if (opt_.deadReckoning) {
    if (Due(48, i, true)) {
      Send(DrNavStatusPayload(e), out);
      Send(DrNavStatePayload(e), out);
      Send(NavSubsysPayload(e), out);
      Send(DrDataBlockPayload(e), out);
    }
    if (Due(172, i, true)) {
      Send(WheelTickPayload(e), out);
      Send(SensorDataPayload(e), out);
    }
  }
  // Due plays no part here: only the option and the epoch counter decide.
  if (opt_.eeRequests && i >= nextEeRequest_) SendEphemerisRequest(e, out);
  if (Due(41, i, true)) Send(GeodNavPayload(e), out);
  // The navigation solution closes the epoch.
  if (Due(2, i, true)) Send(MeasNavPayload(e), out);
}

void SimReceiver::SendNmeaEpoch(const Epoch& e, Bytes& out) {
  // The core's NMEA writers give GGA, RMC, GLL, GSA, VTG and GSV; the
  // receiver sends each at its own rate, in the order of its rate table.
  static constexpr const char* kOrder[] = {"GGA", "GLL", "GSA", "GSV", "RMC", "VTG"};
  char text[4096];
  const zelvo::GeodNavRecord nav = MakeGeodNavRecord(e);
  const zelvo::MeasTrackerRecord trk = MakeTrackerRecord(e);
  // Both writers fill one buffer, with the GSV sentences appended after the length already used;
  // each line is then picked out by its type.
  std::size_t used = ZelvoProtocolLib::AppendGeodNavSentences(nav, text, sizeof text, 0);
  ZelvoProtocolLib::AppendGsvSentences(trk, text, sizeof text, used);

  const std::string_view all(text);
  // Only the first six rate slots have a sentence type here.
  for (int s = 0; s < 6; ++s) {
    const int rate = nmeaRate_[s];
    if (rate == 0 || e.index % rate != 0) continue;
    std::size_t start = 0;
    while (start < all.size()) {
      const std::size_t end = all.find('\n', start);
      // Each line keeps its '\n'; its type sits at characters 3 to 5, after '$' and the two-letter
      // talker.
      const std::string_view line = all.substr(start, end - start + 1);
      start = end + 1;
      if (line.substr(3, 3) != kOrder[s]) continue;
      if (nmeaChecksum_[s]) {
        SendLine(line, out);
      } else {
        // Without a checksum, the line is cut before '*' and given a fresh CR LF.
        std::string bare(line.substr(0, line.find('*')));
        bare += "\r\n";
        SendLine(bare, out);
      }
    }
  }
  const bool debugNow = unit_(rng_) < 1.0 / 5;
  if (nmeaDebug_ && debugNow) {
    char body[120];
    std::snprintf(body, sizeof body, "PQZVTXT,Nav: KF update with %d SVs, HDOP %.1f", e.usedCount,
                  e.hdop);
    SendSentence(body, out);
  }
  if (opt_.eeRequests && e.index >= nextEeRequest_) SendEphemerisRequest(e, out);
}

void SimReceiver::SendEphemerisRequest(const Epoch& e, Bytes& out) {
  // Set before the check below, so the next try comes 30 epochs later even when nothing is asked
  // for.
  nextEeRequest_ = e.index + kEeRequestPeriod;
  std::uint32_t mask = 0;
  for (const ChannelSat& c : e.channel)
    if (c.prn) mask |= 1u << (c.prn - 1);
  mask &= ~aided_;
  if (mask == 0) return;  // everything in view is aided already
  // Time-valid flags (both low bits), week, time of week in units of 10 s.
  const std::uint32_t tow = e.towSec / 10;
  if (nmea_) {
    char body[80];
    std::snprintf(body, sizeof body, "ROVA151,3,%d,%u,0x%08X", e.week, tow, mask);
    SendSentence(body, out);
    return;
  }
  // Layout: MID 56, SID 1, flags, then the week in bytes 3-4, the time of week in 5-8 and the mask
  // in 9-12, 13 bytes in all.
  Bytes p{56, 1, 3};
  p.resize(13);
  zelvo::PutU16(&p[3], static_cast<std::uint16_t>(e.week));
  zelvo::PutU32(&p[5], tow);
  zelvo::PutU32(&p[9], mask);
  Send(p, out);
}

// ---------------------------------------------------------------------------
// Output

void SimReceiver::Send(const Bytes& payload, Bytes& out) {
  const std::size_t at = out.size();
  out.resize(at + payload.size() + zelvo::kFrameOverhead);
  zelvo::BuildFrame(payload.data(), payload.size(), out.data() + at,
                    payload.size() + zelvo::kFrameOverhead);
  // The uniform draw is made only when damage is on, so with corrupt at 0 faultRng_ is never
  // advanced.
  if (opt_.corrupt <= 0 || std::uniform_real_distribution<double>(0, 1)(faultRng_) >= opt_.corrupt)
    return;
  const std::size_t end = out.size();
  switch (faultRng_() % 3) {
    case 0:  // a bad checksum
      out[end - 3] ^= 0x01;
      break;
    case 1:  // a bad tail
      out[end - 1] = 0x41;
      break;
    default: {  // stray bytes before the frame
      // One to three bytes, each from 0x01 to 0x1F, all inserted at the frame's old start.
      const int count = 1 + static_cast<int>(faultRng_() % 3);
      for (int k = 0; k < count; ++k)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                   static_cast<std::uint8_t>(0x01 + faultRng_() % 0x1F));
      break;
    }
  }
}

void SimReceiver::SendSentence(std::string_view body, Bytes& out) {
  char tail[8];
  // The checksum covers the body alone, written as two upper-case hex digits.
  std::snprintf(tail, sizeof tail, "*%02X\r\n", zelvo::NmeaChecksum(body.data(), body.size()));
  std::string line = "$";
  line += body;
  line += tail;
  SendLine(line, out);
}

void SimReceiver::SendLine(std::string_view line, Bytes& out) {
  const std::size_t at = out.size();
  out.insert(out.end(), line.begin(), line.end());
  if (opt_.corrupt <= 0 || std::uniform_real_distribution<double>(0, 1)(faultRng_) >= opt_.corrupt)
    return;
  switch (faultRng_() % 3) {
    case 0:  // a broken line end
      out.back() = 'x';
      break;
    case 1:  // a control character inside the sentence
      out[at + line.size() / 2] = 0x07;
      break;
    default:  // a stray byte before the sentence
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), 0x07);
      break;
  }
}

void SimReceiver::Ack(std::uint8_t mid, std::uint8_t sid, Bytes& out) {
  Send(AckPayload(11, mid, sid), out);
}

void SimReceiver::Nak(std::uint8_t mid, std::uint8_t sid, Bytes& out) {
  Send(AckPayload(12, mid, sid), out);
}

}  // namespace zelvosim
