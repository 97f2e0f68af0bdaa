// Navigation-parameter commands.
#include "commands/nav_commands.h"

#include <cmath>
#include <cstdio>

namespace zelvo {
namespace {

// True for 0..255, the values a payload byte can carry; CheckDopMask uses it for the thresholds
// that its per-mode range checks skip.
bool InByte(int v) {
  return v >= 0 && v <= 255;
}

}  // namespace

CheckMessage CheckPollCmdParams(const PollCmdParamsParams& p) {
  return CheckIntRange(p.mid, 0, 255);
}

Payload BuildPollCmdParams(const PollCmdParamsParams& p) {
  return {168, static_cast<std::uint8_t>(p.mid)};
}

// Maps a Message Rate combo index to the MID put in the payload. Indexes 0..8 give MIDs 1..9, 42
// gives 20 and the debug index 49 gives 255. The rest are shifted by four, so index 9 gives 13 and
// 48 gives 52. Negative or too large indexes give -1, which CheckMsgRate turns into its first
// message.
int MsgRateMid(int index) {
  if (index < 0 || index >= kMsgRateEntries) return -1;
  if (index <= 8) return index + 1;
  if (index == 42) return 20;
  if (index == kMsgRateDebugIndex) return 255;
  return index + 4;  // 9..41 and 43..48
}

CheckMessage CheckMsgRate(const MsgRateParams& p) {
  if (MsgRateMid(p.index) < 0) return "Message index must be 0 to 49.";
  // Debug data takes only 0 or 1 and cannot be sent at once; the ordinary 0..30 range below is not
  // applied to it.
  if (p.index == kMsgRateDebugIndex) {
    if (p.rate != 0 && p.rate != 1) return "Please enter 0 or 1.";
    if (p.sendNow) return "Please do not check Send Message Now for Debug Data.";
    return {};
  }
  return CheckIntRange(p.rate, 0, 30);
}

Payload BuildMsgRate(const MsgRateParams& p) {
  // Byte 1 is the send-now flag and byte 2 the mapped MID, so CheckMsgRate must pass first,
  // because MsgRateMid's -1 would be cast to a byte here. Bytes 4..7 are always zero.
  return {166,
          static_cast<std::uint8_t>(p.sendNow ? 1 : 0),
          static_cast<std::uint8_t>(MsgRateMid(p.index)),
          static_cast<std::uint8_t>(p.rate),
          0,
          0,
          0,
          0};
}

ModeMaskParams ModeMaskDefaults(int targetSoftware) {
  ModeMaskParams p;
  // Only these five target software numbers turn track smoothing on; every other field keeps the
  // struct's initialiser.
  p.trackSmoothing = targetSoftware == 1 || targetSoftware == 2 || targetSoftware == 4 ||
                     targetSoftware == 7 || targetSoftware == 10;
  return p;
}

// Reads the report by payload offsets: byte 3 is the degraded mode, 5 dead reckoning, 6..7 the
// big-endian altitude, and 8..13 the hold, timeout and smoothing fields. Bytes 0..2, 4 and 10 are
// not read. The int16 cast restores negative altitudes, so bytes FC 18 give -1000. On a null or
// short body, out is left untouched.
bool ModeMaskFromReport(const std::uint8_t* body, std::size_t length, ModeMaskParams& out) {
  if (body == nullptr || length < 14) return false;
  out.degradedMode = body[3];
  out.drEnabled = body[5] != 0;
  out.altitude = static_cast<std::int16_t>(body[6] << 8 | body[7]);
  out.altHoldMode = body[8];
  out.altSource = body[9];
  out.degradedTimeout = body[11];
  out.drTimeout = body[12];
  out.trackSmoothing = body[13] != 0;
  return true;
}

// The dead-reckoning timeout is checked only when dead reckoning is on, since BuildModeMask sends
// 0 for it otherwise.
CheckMessage CheckModeMask(const ModeMaskParams& p) {
  if (p.degradedMode < 0 || p.degradedMode > 4) return "Degraded mode must be 0 to 4.";
  if (p.altHoldMode < 0 || p.altHoldMode > 2) return "Altitude hold mode must be 0 to 2.";
  if (p.altSource < 0 || p.altSource > 1) return "Altitude hold source must be 0 or 1.";
  if (CheckMessage m = CheckIntRange(p.altitude, -1000, 10000); !m.empty()) return m;
  if (CheckMessage m = CheckIntRange(p.degradedTimeout, 0, 120); !m.empty()) return m;
  if (p.drEnabled) return CheckIntRange(p.drTimeout, 0, 120);
  return {};
}

Payload BuildModeMask(const ModeMaskParams& p) {
  // The altitude is sent as a 16-bit two's-complement value, high byte first: -1000 becomes
  // 0xFC18, sent as bytes 0xFC, 0x18.
  const unsigned altitude = static_cast<std::uint16_t>(p.altitude);
  const int source = p.altHoldMode == 1 ? 1 : p.altSource;  // "always" holds the fixed altitude
  return {136,
          0,
          1,
          static_cast<std::uint8_t>(p.degradedMode),
          0,
          static_cast<std::uint8_t>(p.drEnabled ? 1 : 0),
          static_cast<std::uint8_t>(altitude >> 8),
          static_cast<std::uint8_t>(altitude),
          static_cast<std::uint8_t>(p.altHoldMode),
          static_cast<std::uint8_t>(source),
          0,
          static_cast<std::uint8_t>(p.degradedTimeout),
          static_cast<std::uint8_t>(p.drEnabled ? p.drTimeout : 0),
          static_cast<std::uint8_t>(p.trackSmoothing ? 1 : 0)};
}

CheckMessage CheckDopMask(const DopMaskParams& p) {
  if (p.mode < 0 || p.mode > 4) return "DOP mode must be 0 to 4.";
  // Only the thresholds of the chosen mode are editable; those are checked.
  const bool usesGdop = p.mode == 3;
  const bool usesPdop = p.mode == 0 || p.mode == 1;
  const bool usesHdop = p.mode == 0 || p.mode == 2;
  if (usesGdop)
    if (CheckMessage m = CheckIntRange(p.gdop, 1, 50); !m.empty()) return m;
  if (usesPdop)
    if (CheckMessage m = CheckIntRange(p.pdop, 1, 50); !m.empty()) return m;
  if (usesHdop)
    if (CheckMessage m = CheckIntRange(p.hdop, 1, 50); !m.empty()) return m;
  // All three thresholds are still sent as bytes, so the ones the mode ignores must also fit
  // 0..255. For example, mode 2 with gdop 300 passes the HDOP check but fails here.
  if (!InByte(p.gdop) || !InByte(p.pdop) || !InByte(p.hdop))
    return "DOP thresholds must be 0 to 255.";
  return {};
}

Payload BuildDopMask(const DopMaskParams& p) {
  return {137, static_cast<std::uint8_t>(p.mode), static_cast<std::uint8_t>(p.gdop),
          static_cast<std::uint8_t>(p.pdop), static_cast<std::uint8_t>(p.hdop)};
}

CheckMessage CheckDgpsMode(const DgpsModeParams& p) {
  if (p.mode < 0 || p.mode > 2) return "DGPS mode must be 0 to 2.";
  return CheckIntRange(p.timeout, 1, 250);
}

Payload BuildDgpsMode(const DgpsModeParams& p) {
  return {138, static_cast<std::uint8_t>(p.mode), static_cast<std::uint8_t>(p.timeout)};
}

CheckMessage CheckElevationMask(const ElevationMaskParams& p) {
  // The negated test also rejects NaN, because both comparisons are false for it.
  for (double mask : {p.tracking, p.navigation})
    if (!(mask >= -20.0 && mask <= 90.0)) return "Please enter a number between -20 and 90.";
  return {};
}

Payload BuildElevationMask(const ElevationMaskParams& p) {
  Payload out{139};
  // Degrees go out as signed tenths, rounded: 7.5 gives 75, and -20 gives -200, sent as 0xFF38.
  PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(p.tracking * 10))));
  PutU16(out,
         static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(p.navigation * 10))));
  return out;
}

CheckMessage CheckPowerMask(const PowerMaskParams& p) {
  if (CheckMessage m = CheckIntRange(p.tracking, 0, 255); !m.empty()) return m;
  return CheckIntRange(p.navigation, 0, 255);
}

Payload BuildPowerMask(const PowerMaskParams& p) {
  return {140, static_cast<std::uint8_t>(p.tracking), static_cast<std::uint8_t>(p.navigation)};
}

StaticNavParams StaticNavDefaults(int targetSoftware) {
  // Static navigation starts enabled only for target software 4, 7 and 10.
  return {targetSoftware == 4 || targetSoftware == 7 || targetSoftware == 10};
}

Payload BuildStaticNav(const StaticNavParams& p) {
  return {143, static_cast<std::uint8_t>(p.enable ? 1 : 0)};
}

CheckMessage CheckDgpsSource(const DgpsSourceParams& p) {
  if (p.source < 0 || p.source > 3) return "DGPS source must be 0 to 3.";
  // Frequency and bit rate are checked only when their auto scan is off, because BuildDgpsSource
  // sends 0 for a scanning field.
  if (!p.frequencyAutoScan && (p.frequency < 0 || p.frequency > 0xFFFFFFFFLL))
    return "Beacon frequency must be 0 to 4294967295 Hz.";
  if (!p.bitRateAutoScan) {
    bool listed = false;
    for (int rate : kDgpsBitRates) listed = listed || rate == p.bitRate;
    if (!listed) return "Please select a bit rate of 25, 50, 100 or 200.";
  }
  return {};
}

Payload BuildDgpsSource(const DgpsSourceParams& p) {
  Payload out{133, static_cast<std::uint8_t>(p.source)};
  // Bytes 2..5 hold the frequency and byte 6 the bit rate; 0 in either stands for auto scan.
  PutU32(out, p.frequencyAutoScan ? 0 : static_cast<std::uint32_t>(p.frequency));
  PutU8(out, p.bitRateAutoScan ? 0 : static_cast<unsigned>(p.bitRate));
  return out;
}

CheckMessage CheckSbas(const SbasParams& p) {
  // PRN 0 means auto scan and skips the range check.
  if (p.prn != 0)
    if (CheckMessage m = CheckIntRange(p.prn, 120, 138); !m.empty()) return m;
  if (p.mode != 0 && p.mode != 1) return "SBAS mode must be 0 (testing) or 1 (integrity).";
  if (p.timeoutSource != 0 && p.timeoutSource != 1)
    return "SBAS timeout source must be 0 (default) or 1 (user-defined).";
  return {};
}

Payload BuildSbas(const SbasParams& p) {
  // Bit 0 carries the timeout source and bit 3 says that a PRN was given. PRN 125 with a
  // user-defined timeout gives 0x09, and auto scan with the default timeout gives 0.
  const unsigned flags = static_cast<unsigned>(p.timeoutSource & 1) | (p.prn != 0 ? 0x08 : 0);
  return {170,
          static_cast<std::uint8_t>(p.prn),
          static_cast<std::uint8_t>(p.mode),
          static_cast<std::uint8_t>(flags),
          0,
          0};
}

}  // namespace zelvo
