// ZelvoDR commands whose layouts are this program's own: Set DR Initial User
// Input (MID 172 SID 16) and Set/Poll Generic Sensor Parameters (MID 172
// SIDs 17 and 18; the receiver answers the poll with MID 48 SID 14, which has
// the same five groups). Member initialisers are the dialogs' defaults; a
// check returns the dialog's message or "".
#pragma once

#include <array>
#include <cstdint>

#include "commands/command_types.h"
#include "messages/records_dr.h"

namespace zelvo {

// Set DR Initial User Input {172, 16, ...}, 63 bytes:
//   2  u8   flags: bit 0 the position is given, bit 1 the heading is given
//   3  i32  latitude [deg x 1e7]
//   7  i32  longitude [deg x 1e7]
//  11  i32  altitude [m x 100]
//  15  u32  horizontal position uncertainty [m x 100]
//  19  u16  heading [deg x 100], 0..35999
//  21  u16  heading uncertainty [deg x 100]
//  23  40 reserved bytes, 0
// Fields of a part that is not given are sent as 0.
struct DrInitialUserInputParams {
  bool positionValid = true;
  double latitude = 0.0;        // [deg] -90..90
  double longitude = 0.0;       // [deg] -180..180
  double altitude = 0.0;        // [m] -1000..100000
  double positionError = 50.0;  // [m] 0..10000
  bool headingValid = false;
  double heading = 0.0;        // [deg] 0 up to 360 (not included)
  double headingError = 10.0;  // [deg] 0..180
};
inline constexpr std::size_t kDrInitialUserInputBytes = 63;
CheckMessage CheckDrInitialUserInput(const DrInitialUserInputParams& p);
Payload BuildDrInitialUserInput(const DrInitialUserInputParams& p);

// Set/Poll Generic Sensor Parameters: five groups of a sensor parameter kind
// and three values.
struct DrGenericSensorGroup {
  int kind = 0;                          // 0..255
  std::array<std::int64_t, 3> values{};  // each 0..4294967295
};
struct DrGenericSensorParams {
  std::array<DrGenericSensorGroup, 5> groups{};
};
inline constexpr std::size_t kDrGenericSensorBytes = 67;
CheckMessage CheckDrGenericSensor(const DrGenericSensorParams& p);
// {172, 17, then per group the kind (u8) and the three values (u32)}: 67 bytes.
Payload BuildDrGenericSensorSet(const DrGenericSensorParams& p);
// {172, 18}: asks for the receiver's generic sensor parameters.
Payload BuildDrGenericSensorPoll();
// The groups of the receiver's answer (MID 48 SID 14, decoded).
DrGenericSensorParams DrGenericSensorFromReply(const DrSensorParams14Record& reply);

}  // namespace zelvo
