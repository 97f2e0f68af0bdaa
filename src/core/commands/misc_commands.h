// Polls and the small commands: fixed messages, Bluetooth, AGC and IF modes,
// ZelvoDR controls and memory peek/poke. Member initialisers are the dialogs'
// defaults; a check returns the dialog's message or "".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "commands/command_types.h"

namespace zelvo {

// Commands without a dialog.
enum class FixedCommand {
  kUser1Protocol,        // {135, 4}
  kDisableBroadcastEph,  // {232, 255, 1, 0, 0, 0}
  kPollSwVersion,        // {132, 0}
  kPollClockStatus,      // {144, 0}
  kPollNavParameters,    // {152, 0}
  kPollAlmanac,          // {146, 0}
  kPollEphemeris,        // {147, 0, 0}: all satellites
  kEphemerisState,       // {232, 2, FF, FF, FF, FF}: all satellites
  kBtAddress,            // {201, 0, 0}
  kBtPairedCount,        // {201, 0, 1}
  kBtDynamicConfig,      // {201, 0, 3}
  kAgcIfBandwidthPoll,   // {233, 10}
  kAgcRfPowerPoll,       // {233, 11}
  kDrPollValidity,       // {172, 5}
  kDrPollGyroCal,        // {172, 6}
  kDrPollSensorParams,   // {172, 7}
};
Payload BuildFixed(FixedCommand command);
// Logged after Disable Broadcast Ephemeris is sent.
constexpr const char* kDisableBroadcastEphLog =
    "ZelvoDemo: Sent DisableBroadcastEph ZelvoBinary Message: 0xE8, SubID: 0xFF\n";

// Poll BT Paired Device dialog {201, 0, 2, index}.
struct BtPairedParams {
  int index = 0;  // "Poll Rank Num:" 0..255
};
CheckMessage CheckBtPaired(const BtPairedParams& p);
Payload BuildBtPaired(const BtPairedParams& p);

// IF BW Mode dialog {233, 1, mode} or "ROVA113,1,%d" in NMEA mode.
struct IfBwParams {
  int mode = 1;  // 0 "WIDE", 1 "NARROW"
};
CheckMessage CheckIfBw(const IfBwParams& p);
Payload BuildIfBw(const IfBwParams& p);
std::string BuildIfBwNmea(const IfBwParams& p);
constexpr const char* kIfBwNmeaLog = "ZelvoDemo:: Set IF BW Mode - NMEA\n";

// RF Power Mode dialog {233, 2, mode} or "ROVA113,2,%d" in NMEA mode.
struct RfPowerParams {
  int mode = 0;  // 0 "NORMAL", 1 "LOW"
};
CheckMessage CheckRfPower(const RfPowerParams& p);
Payload BuildRfPower(const RfPowerParams& p);
std::string BuildRfPowerNmea(const RfPowerParams& p);
constexpr const char* kRfPowerNmeaLog = "ZelvoDemo:: Set RF Power Mode - NMEA\n";

// IF Test Point Access Mode dialog {233, 165, index}.
constexpr std::array<const char*, 16> kIfTestPoints = {"OFF",
                                                       "V_TUNE",
                                                       "IF FLTR INPUT",
                                                       "IF FLTR OUTPUT",
                                                       "BANDGAP REF",
                                                       "NC",
                                                       "NC",
                                                       "SIGN BIT",
                                                       "NC",
                                                       "NC",
                                                       "NC",
                                                       "NC",
                                                       "NC",
                                                       "NC",
                                                       "NC",
                                                       "MAG BIT"};
struct IfTestPointParams {
  int index = 0;  // 0..15
};
CheckMessage CheckIfTestPoint(const IfTestPointParams& p);
Payload BuildIfTestPoint(const IfTestPointParams& p);

// Set External/Internal AGC dialog {233, 166, value u32}.
struct AgcParams {
  std::string value;  // hexadecimal text as typed, without 0x
};
CheckMessage CheckAgc(const AgcParams& p);  // "Command String Is Empty", ...
Payload BuildAgc(const AgcParams& p);

// ZelvoDR Navigation Mode Control {172, 2, code, 0}: choices 0..3 send 1, 2, 4, 8.
struct DrNavModeParams {
  int mode = 0;  // 0..3
};
CheckMessage CheckDrNavMode(const DrNavModeParams& p);
Payload BuildDrNavMode(const DrNavModeParams& p);

// ZelvoDR Gyro Factory Calibration Control {172, 3, choice, 0}.
struct DrGyroCalParams {
  int choice = 0;  // 0..255
};
CheckMessage CheckDrGyroCal(const DrGyroCalParams& p);
Payload BuildDrGyroCal(const DrGyroCalParams& p);

// ZelvoDR DR Sensor's Parameters {172, 4, speed scale, bias x 10000 u16, scale x 1000 u16}.
struct DrSensorParams {
  int speedScale = 0;      // 0..255
  double gyroBias = 0.0;   // 0..6.5535, sent x 10000
  double gyroScale = 0.0;  // 0..65.535, sent x 1000
};
CheckMessage CheckDrSensorParams(const DrSensorParams& p);
Payload BuildDrSensorParams(const DrSensorParams& p);

// Peek/Poke Memory dialog: one MID 224 message (11 bytes) per data item.
struct PeekPokeParams {
  bool poke = false;
  int size = 1;            // data size in bytes: 1, 2 or 4
  std::string address;     // hexadecimal text, without 0x
  std::string value;       // hexadecimal text, poke only
  std::int64_t count = 1;  // "Num Bytes" 1..99999999
};
CheckMessage CheckPeekPoke(const PeekPokeParams& p);  // "Address is Empty", ...
// Number of messages (offsets 0, size, 2 x size, ... below count).
std::int64_t PeekPokeMessageCount(const PeekPokeParams& p);
// Message i of the series (0-based); build them one at a time, a series
// can be long.
Payload BuildPeekPoke(const PeekPokeParams& p, std::int64_t i);

}  // namespace zelvo
