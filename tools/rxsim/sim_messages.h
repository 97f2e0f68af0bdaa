// The receiver's binary output messages, built from the state of one
// navigation epoch with the core's records and wire layouts.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "messages/records.h"
#include "sim_world.h"

namespace zelvosim {

using Bytes = std::vector<std::uint8_t>;

// Everything the receiver knows at one navigation epoch.
struct Epoch {
  int index = 0;             // epochs since power-on
  std::int64_t unixUtc = 0;  // UTC, whole seconds
  int leapSeconds = 0;       // GPS - UTC
  int week = 0;              // full GPS week
  std::uint32_t towSec = 0;  // GPS seconds of week
  VehicleState vehicle;      // the solution (with its noise)
  Ecef position, velocity;   // earth-centred solution
  std::array<ChannelSat, Sky::kChannels> channel{};
  std::array<std::array<std::uint8_t, 10>, Sky::kChannels> cno{};  // ten 100-ms samples
  std::array<std::uint16_t, Sky::kChannels> state{};               // tracking state word
  std::array<bool, Sky::kChannels> used{};                         // in the solution
  int usedCount = 0;
  std::uint32_t svidMask = 0;  // bit prn-1 per satellite used
  bool fix = false;
  bool dgps = false;
  double hdop = 1.0;
  double clockBiasNs = 0;
  double clockDriftHz = 0;
};

// Tracking state word of a locked channel and of one that is searching.
constexpr std::uint16_t kStateLocked = 0x00BF;
constexpr std::uint16_t kStateSearching = 0x0001;

zelvo::MeasTrackerRecord MakeTrackerRecord(const Epoch& e);
zelvo::GeodNavRecord MakeGeodNavRecord(const Epoch& e);

Bytes MeasTrackerPayload(const Epoch& e);                                       // MID 4
Bytes MeasNavPayload(const Epoch& e);                                           // MID 2
Bytes GeodNavPayload(const Epoch& e);                                           // MID 41
Bytes PpsTimePayload(const Epoch& e);                                           // MID 52
Bytes ClockStatusPayload(const Epoch& e);                                       // MID 7
Bytes ThroughputPayload(const Epoch& e);                                        // MID 9
Bytes VisibleListPayload(const Epoch& e);                                       // MID 13
Bytes DgpsStatusPayload(const Epoch& e, std::uint8_t source);                   // MID 27
Bytes SvStatePayload(const Epoch& e, int channel, std::uint8_t ephemerisFlag);  // MID 30
Bytes SbasStatusPayload(std::uint8_t prn, std::uint8_t mode, std::uint8_t timeout,
                        std::uint8_t flags);  // MID 50

// The dead-reckoning variant's output (ten sensor samples per epoch).
Bytes DrNavStatusPayload(const Epoch& e);  // MID 48 SID 1, layout version 2
Bytes DrNavStatePayload(const Epoch& e);   // MID 48 SID 2, layout version 2
Bytes NavSubsysPayload(const Epoch& e);    // MID 48 SID 3
Bytes DrDataBlockPayload(const Epoch& e);  // MID 48 SID 8
Bytes WheelTickPayload(const Epoch& e);    // MID 172 SID 9, four wheel speeds
Bytes SensorDataPayload(const Epoch& e);   // MID 172 SID 14, gyroscopes and accelerometers

Bytes VersionPayload(std::string_view text);                                             // MID 6
Bytes TextPayload(std::string_view text);                                                // MID 255
Bytes ErrorPayload(std::uint16_t errorId, std::initializer_list<std::uint32_t> params);  // MID 10
Bytes AckPayload(std::uint8_t mid, std::uint8_t ackMid, std::uint8_t ackSid);        // MID 11 or 12
Bytes OkToSendPayload(bool ok);                                                      // MID 18
Bytes AlmanacPayload(std::uint8_t svid, const std::array<std::int16_t, 14>& words);  // MID 14
Bytes EphemerisPayload(std::uint8_t svid, const std::array<std::uint16_t, 45>& words);  // MID 15
Bytes RxMgrParamsPayload(const zelvo::RxMgrParamsRecord& r);                            // MID 19

}  // namespace zelvosim
