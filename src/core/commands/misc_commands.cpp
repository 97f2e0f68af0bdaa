// Polls and the small commands.
#include "commands/misc_commands.h"

#include <cmath>
#include <cstdio>

namespace zelvo {
namespace {

// Hexadecimal text as typed (digits of either case, no prefix) into a 32-bit
// value; false when empty, not hexadecimal or wider than 32 bits.
bool ParseHex32(const std::string& text, std::uint32_t& out) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v * 16 + static_cast<unsigned>(d);
    // Tested after every digit, so the 64-bit total stays small; leading zeros are allowed:
    // 000000001 passes, while 100000000 fails at its last digit.
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<std::uint32_t>(v);
  return true;
}

// Run before ParseHex32 so that a non-hex character and an overflow get different messages.
bool IsHexText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// Commands without parameters: each one maps to a constant, MID-first payload.
Payload BuildFixed(FixedCommand command) {
  switch (command) {
    case FixedCommand::kUser1Protocol:
      return {135, 4};
    case FixedCommand::kDisableBroadcastEph:
      return {232, 255, 1, 0, 0, 0};
    case FixedCommand::kPollSwVersion:
      return {132, 0};
    case FixedCommand::kPollClockStatus:
      return {144, 0};
    case FixedCommand::kPollNavParameters:
      return {152, 0};
    case FixedCommand::kPollAlmanac:
      return {146, 0};
    case FixedCommand::kPollEphemeris:
      return {147, 0, 0};
    case FixedCommand::kEphemerisState:
      return {232, 2, 0xFF, 0xFF, 0xFF, 0xFF};
    case FixedCommand::kBtAddress:
      return {201, 0, 0};
    case FixedCommand::kBtPairedCount:
      return {201, 0, 1};
    case FixedCommand::kBtDynamicConfig:
      return {201, 0, 3};
    case FixedCommand::kAgcIfBandwidthPoll:
      return {233, 10};
    case FixedCommand::kAgcRfPowerPoll:
      return {233, 11};
    case FixedCommand::kDrPollValidity:
      return {172, 5};
    case FixedCommand::kDrPollGyroCal:
      return {172, 6};
    case FixedCommand::kDrPollSensorParams:
      return {172, 7};
  }
  // Reached for a value that no case handles; the payload is then empty.
  return {};
}

CheckMessage CheckBtPaired(const BtPairedParams& p) {
  return CheckIntRange(p.index, 0, 255);
}

Payload BuildBtPaired(const BtPairedParams& p) {
  return {201, 0, 2, static_cast<std::uint8_t>(p.index)};
}

CheckMessage CheckIfBw(const IfBwParams& p) {
  // Only 0 and 1 pass, and the same value goes into both the binary byte and the ROVA113 text.
  if (p.mode != 0 && p.mode != 1) return "IF BW mode must be 0 (WIDE) or 1 (NARROW).";
  return {};
}

Payload BuildIfBw(const IfBwParams& p) {
  return {233, 1, static_cast<std::uint8_t>(p.mode)};
}

std::string BuildIfBwNmea(const IfBwParams& p) {
  char text[32];
  std::snprintf(text, sizeof text, "ROVA113,1,%d", p.mode);
  return text;
}

CheckMessage CheckRfPower(const RfPowerParams& p) {
  if (p.mode != 0 && p.mode != 1) return "RF power mode must be 0 (NORMAL) or 1 (LOW).";
  return {};
}

Payload BuildRfPower(const RfPowerParams& p) {
  return {233, 2, static_cast<std::uint8_t>(p.mode)};
}

std::string BuildRfPowerNmea(const RfPowerParams& p) {
  char text[32];
  std::snprintf(text, sizeof text, "ROVA113,2,%d", p.mode);
  return text;
}

CheckMessage CheckIfTestPoint(const IfTestPointParams& p) {
  if (p.index < 0 || p.index > 15) return "IF test point must be 0 to 15.";
  return {};
}

Payload BuildIfTestPoint(const IfTestPointParams& p) {
  return {233, 165, static_cast<std::uint8_t>(p.index)};
}

CheckMessage CheckAgc(const AgcParams& p) {
  // Emptiness gets its own message before the hex and width tests.
  if (p.value.empty()) return "Command String Is Empty";
  std::uint32_t v = 0;
  if (!IsHexText(p.value)) return "AGC value must be hexadecimal digits.";
  if (!ParseHex32(p.value, v)) return "AGC value is out of range (at most FFFFFFFF).";
  return {};
}

Payload BuildAgc(const AgcParams& p) {
  std::uint32_t v = 0;
  // The parse result is not tested, so the value stays 0 for text the parser rejects; CheckAgc
  // refuses such text first.
  ParseHex32(p.value, v);
  Payload out{233, 166};
  PutU32(out, v);
  return out;
}

CheckMessage CheckDrNavMode(const DrNavModeParams& p) {
  if (p.mode < 0 || p.mode > 3) return "Navigation mode must be 0 to 3.";
  return {};
}

Payload BuildDrNavMode(const DrNavModeParams& p) {
  // The mode becomes a one-hot byte: mode 2 sends 1 << 2 = 0x04; the mask keeps the shift below 4
  // even for unchecked input.
  return {172, 2, static_cast<std::uint8_t>(1u << (p.mode & 3)), 0};
}

CheckMessage CheckDrGyroCal(const DrGyroCalParams& p) {
  return CheckIntRange(p.choice, 0, 255);
}

Payload BuildDrGyroCal(const DrGyroCalParams& p) {
  return {172, 3, static_cast<std::uint8_t>(p.choice), 0};
}

CheckMessage CheckDrSensorParams(const DrSensorParams& p) {
  if (p.speedScale < 0 || p.speedScale > 255) return "Speed scale factor must be 0 to 255.";
  // The check rounds the same way as the builder, so the limits are those of the u16 fields: a
  // bias of 0.0123 becomes 123 and a scale of 1.5 becomes 1500.
  const double bias = std::round(p.gyroBias * 10000);
  if (!(bias >= 0 && bias <= 65535)) return "Gyro bias must be 0 to 6.5535.";
  const double scale = std::round(p.gyroScale * 1000);
  if (!(scale >= 0 && scale <= 65535)) return "Gyro scale factor must be 0 to 65.535.";
  return {};
}

Payload BuildDrSensorParams(const DrSensorParams& p) {
  // MID, SID, the speed-scale byte and two u16 fields: 7 bytes.
  Payload out{172, 4, static_cast<std::uint8_t>(p.speedScale)};
  PutU16(out, static_cast<unsigned>(std::lround(p.gyroBias * 10000)));
  PutU16(out, static_cast<unsigned>(std::lround(p.gyroScale * 1000)));
  return out;
}

CheckMessage CheckPeekPoke(const PeekPokeParams& p) {
  // Checks run in order: address, size, then for a poke the value and whether it fits the size,
  // then count and address range.
  if (p.address.empty()) return "Address is Empty";
  std::uint32_t address = 0;
  if (!IsHexText(p.address)) return "Address must be hexadecimal digits.";
  if (!ParseHex32(p.address, address)) return "Address is out of range (at most FFFFFFFF).";
  if (p.size != 1 && p.size != 2 && p.size != 4) return "Data size must be 8, 16 or 32 bits.";
  if (p.poke) {
    std::uint32_t value = 0;
    if (p.value.empty()) return "Value is Empty";
    if (!IsHexText(p.value)) return "Value must be hexadecimal digits.";
    if (!ParseHex32(p.value, value)) return "Value is out of range (at most FFFFFFFF).";
    // A poke value must fit the selected width, so 0x1FF with size 1 is refused.
    if ((p.size == 1 && value > 0xFF) || (p.size == 2 && value > 0xFFFF)) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%lX is out of range for selected data size",
                    static_cast<unsigned long>(value));
      return text;
    }
  }
  if (CheckMessage m = CheckIntRange(p.count, 1, 99999999); !m.empty()) return m;
  // The last message starts at base + (messages - 1) x size, added in 64 bits so a run past
  // FFFFFFFF shows instead of wrapping: count 10 and size 4 give 3 messages and an offset of 8, so
  // base FFFFFFF8 is refused.
  const std::int64_t lastOffset = (PeekPokeMessageCount(p) - 1) * p.size;
  if (address + lastOffset > 0xFFFFFFFFLL) return "Address range runs past FFFFFFFF.";
  return {};
}

std::int64_t PeekPokeMessageCount(const PeekPokeParams& p) {
  // Count is in bytes and rounds up by size, so 10 bytes of 4-byte words take 3 messages; a
  // non-positive count or size gives 0.
  if (p.count <= 0 || p.size <= 0) return 0;
  return (p.count + p.size - 1) / p.size;
}

// Builds message i of a run, for i from 0 to PeekPokeMessageCount - 1; each call parses the texts
// again, which CheckPeekPoke has validated.
Payload BuildPeekPoke(const PeekPokeParams& p, std::int64_t i) {
  std::uint32_t address = 0;
  std::uint32_t value = 0;
  ParseHex32(p.address, address);
  if (p.poke) ParseHex32(p.value, value);
  Payload out{224, static_cast<std::uint8_t>(p.poke ? 1 : 0), static_cast<std::uint8_t>(p.size)};
  PutU32(out, address + static_cast<std::uint32_t>(i * p.size));
  // Every message of a poke run carries the same value, and a peek sends 0.
  PutU32(out, value);
  return out;
}

}  // namespace zelvo
