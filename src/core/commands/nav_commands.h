// Navigation-parameter commands: message rate, mode mask, DOP/DGPS/elevation/
// power masks, static navigation, DGPS source and SBAS. Member initialisers
// are the dialogs' defaults; a check returns the dialog's message or "".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "commands/command_types.h"

namespace zelvo {

// Poll Command Parameters {168, MID}: asks for the current parameters of a command.
struct PollCmdParamsParams {
  int mid = 0;  // 0..255
};
CheckMessage CheckPollCmdParams(const PollCmdParamsParams& p);
Payload BuildPollCmdParams(const PollCmdParamsParams& p);

// Message Rate dialog (MID 166, 8 bytes).
constexpr int kMsgRateEntries = 50;     // combo indexes 0..49
constexpr int kMsgRateDebugIndex = 49;  // debug data: rate 0/1, never "send now"
// The MID that a combo index stands for (-1 outside 0..49).
int MsgRateMid(int index);
struct MsgRateParams {
  int index = 0;         // 0..49
  int rate = 0;          // 0..30; 0 or 1 for debug data
  bool sendNow = false;  // "Send Message Now"
};
CheckMessage CheckMsgRate(const MsgRateParams& p);
Payload BuildMsgRate(const MsgRateParams& p);

// Navigation Moding dialog (Mode Mask, MID 136, 14 bytes).
struct ModeMaskParams {
  int degradedMode = 1;         // 0 direction then clock hold .. 3 clock hold only, 4 disabled
  bool drEnabled = true;        // velocity dead reckoning
  int altitude = 0;             // fixed altitude [m], -1000..10000
  int altHoldMode = 0;          // 0 automatic, 1 always (forces fixed altitude), 2 disabled
  int altSource = 0;            // 0 last computed altitude, 1 fixed altitude
  int degradedTimeout = 30;     // [s] 0..120
  int drTimeout = 5;            // [s] 0..120, sent as 0 without dead reckoning
  bool trackSmoothing = false;  // see ModeMaskDefaults
};
// The defaults for a target software: track smoothing on for 1, 2, 4, 7 and 10.
ModeMaskParams ModeMaskDefaults(int targetSoftware);
// The current values from the receiver's report (same layout as the payload,
// at least 14 bytes); false when it is too short.
bool ModeMaskFromReport(const std::uint8_t* body, std::size_t length, ModeMaskParams& out);
CheckMessage CheckModeMask(const ModeMaskParams& p);
Payload BuildModeMask(const ModeMaskParams& p);

// DOP Mask dialog (MID 137, 5 bytes).
struct DopMaskParams {
  int mode = 4;   // 0 auto PDOP/HDOP, 1 PDOP only, 2 HDOP only, 3 GDOP only, 4 do not use
  int gdop = 10;  // 1..50, checked when the mode uses it
  int pdop = 10;
  int hdop = 10;
};
CheckMessage CheckDopMask(const DopMaskParams& p);
Payload BuildDopMask(const DopMaskParams& p);

// DGPS Mode dialog (MID 138, 3 bytes).
struct DgpsModeParams {
  int mode = 0;      // 0 automatic, 1 exclusive, 2 never use
  int timeout = 30;  // [s] 1..250
};
CheckMessage CheckDgpsMode(
    const DgpsModeParams& p);  // "Please enter an integer between 1 and 250."
Payload BuildDgpsMode(const DgpsModeParams& p);

// Elevation Mask dialog (MID 139, 5 bytes), sent in tenths of a degree.
struct ElevationMaskParams {
  double tracking = 5.0;    // [deg], fixed
  double navigation = 7.5;  // [deg] -20..90
};
CheckMessage CheckElevationMask(const ElevationMaskParams& p);
Payload BuildElevationMask(const ElevationMaskParams& p);

// Power Mask dialog (MID 140, 3 bytes).
struct PowerMaskParams {
  int tracking = 28;    // [dBHz], fixed
  int navigation = 28;  // [dBHz] 0..255
};
CheckMessage CheckPowerMask(const PowerMaskParams& p);
Payload BuildPowerMask(const PowerMaskParams& p);

// Static Navigation dialog {143, 0/1}.
struct StaticNavParams {
  bool enable = false;  // see StaticNavDefaults
};
// Enabled by default for target software 4, 7 and 10.
StaticNavParams StaticNavDefaults(int targetSoftware);
Payload BuildStaticNav(const StaticNavParams& p);

// DGPS Source dialog (MID 133, 7 bytes).
constexpr std::array<int, 4> kDgpsBitRates = {25, 50, 100, 200};  // the "Bit rate" combo [bps]
struct DgpsSourceParams {
  int source = 2;  // 0 none, 1 SBAS channel, 2 external RTCM (port B), 3 internal beacon
  bool frequencyAutoScan = true;
  std::int64_t frequency = 300000;  // [Hz], 0..4294967295, sent when not scanning
  bool bitRateAutoScan = true;
  int bitRate = 100;  // [bps], one of kDgpsBitRates, sent when not scanning
};
CheckMessage CheckDgpsSource(const DgpsSourceParams& p);
Payload BuildDgpsSource(const DgpsSourceParams& p);

// SBAS dialog (MID 170, 6 bytes).
struct SbasParams {
  int prn = 0;            // 0 = "Auto Scan", else 120..138
  int mode = 0;           // 0 testing, 1 integrity
  int timeoutSource = 0;  // 0 default, 1 user-defined
};
CheckMessage CheckSbas(const SbasParams& p);  // "Please enter an integer between 120 and 138."
Payload BuildSbas(const SbasParams& p);

}  // namespace zelvo
