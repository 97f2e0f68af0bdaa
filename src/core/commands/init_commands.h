// Receiver initialisation, protocol switching and port commands: the
// parameters of each dialog (member initialisers are the dialog's defaults),
// its check and the payload or NMEA texts it sends. NMEA texts are returned
// without "$", "*" and checksum: SendNMEAData frames them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_types.h"

namespace zelvo {

struct CRcvrInitSettings;
struct CRcvrInitDrSettings;

// A UTC calendar time as the PC clock gives it.
struct UtcTime {
  int year = 1980;      // e.g. 2009
  int month = 1;        // 1..12
  int day = 6;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59
  int millisecond = 0;  // 0..999
};

// The UTC calendar time of a number of milliseconds since 1970.
UtcTime UtcFromUnixMs(std::int64_t unixMs);

// GPS week and time of week taken from the PC clock.
struct PcWeekTow {
  int week = 0;
  std::uint32_t tow = 0;  // hundredths of a second
  std::string logLine;    // the "UTC offset > 59" log line (with "\n") when the offset was replaced
};

// Week and time of week from the PC's UTC time and a GPS-UTC offset in
// seconds; an offset of 60 or more is replaced by 14.
PcWeekTow WeekTowFromPcClock(const UtcTime& utc, int utcOffset);

// Receiver Initialization dialog (MID 128) and the hot/cold start commands.
struct RcvrInitParams {
  std::int32_t x = 0;            // ECEF X [m]
  std::int32_t y = 0;            // ECEF Y [m]
  std::int32_t z = 0;            // ECEF Z [m]
  std::int32_t clockOffset = 0;  // [Hz]
  bool usePcTime = false;        // week and time of week from the PC clock
  int utcOffset = 18;            // GPS-UTC [s], used with the PC clock, 0..
  int week = 0;                  // extended GPS week, 0..65535
  std::int64_t tow = 0;          // time of week as typed, sent unchanged, 0..4294967295
  int channels = 12;             // 1..12
  int cfgBits = 0x40;            // reset configuration bits, 0..255 (a hot start)
};

// The stored RcvrInit keys read as integers (text that is no number reads as 0).
RcvrInitParams RcvrInitFromSettings(const CRcvrInitSettings& settings);

// "Number of channels is out of range." and the field-fit messages.
CheckMessage CheckRcvrInit(const RcvrInitParams& p);
// The 25-byte MID 128 payload; pcUtc is used only with usePcTime. A non-null
// log receives the "UTC offset > 59" line when the offset was replaced.
Payload BuildRcvrInit(const RcvrInitParams& p, const UtcTime& pcUtc, std::string* log = nullptr);
// MID 128 with the stored week and time of week and reset byte 0x40 / 0x04.
Payload BuildHotStart(const RcvrInitParams& p);
Payload BuildColdStart(const RcvrInitParams& p);

// NMEA reset type from the reset configuration bits: 1, 3 (full
// initialisation with position and time), 2, 4, 8 or 0.
int NmeaResetType(int cfgBits);
// The NMEA form of the initialisation: "ROVA101,..." then "ROVA105,0" or
// "ROVA105,1" (0x20 in cfgBits enables the receiver's debug messages).
std::vector<std::string> BuildRcvrInitNmea(const RcvrInitParams& p, const UtcTime& pcUtc,
                                           std::string* log = nullptr);

// ZelvoDR initialisation (MID 172 SID 1, 28 bytes), from the stored DR keys.
struct DrInitParams {
  std::int32_t lat = 0;
  std::int32_t lon = 0;
  std::int32_t alt = 0;
  int heading = 0;  // 16 bits, -32768..65535
  std::int32_t clockOffset = 0;
  std::int64_t tow = 0;  // 0..4294967295
  int week = 0;          // 0..65535
  int channels = 12;     // 1..12
  int cfgBits = 0x40;    // 0..255 (a hot start)
};
DrInitParams DrInitFromSettings(const CRcvrInitDrSettings& settings);
CheckMessage CheckDrInit(const DrInitParams& p);
Payload BuildDrInit(const DrInitParams& p);

// NMEA Setup dialog: MID 129 switch to NMEA (24 bytes).
struct NmeaModeParams {
  // Update rates (1/n s, 0..255) of GGA, GLL, GSA, GSV, RMC, VTG, MSS, User 8, User 9, User 10.
  std::array<int, 10> rates = {1, 0, 1, 5, 1, 0, 0, 0, 0, 0};
  bool checksums = true;
  int baud = 9600;         // 1..65535 (a 16-bit field)
  bool debugData = false;  // ask for the receiver's NMEA debug messages afterwards
};
constexpr std::array<const char*, 10> kNmeaRateNames = {
    "GGA", "GLL", "GSA", "GSV", "RMC", "VTG", "MSS", "User 8", "User 9", "User 10"};
CheckMessage CheckNmeaMode(const NmeaModeParams& p);  // "Update Rate must be 0 to 255"
Payload BuildNmeaMode(const NmeaModeParams& p);
// The sentence that enables the debug messages after the switch: "ROVA105,01".
constexpr const char* kNmeaDebugEnableText = "ROVA105,01";

// Switch back to binary: "ROVA100,0,%s,8,1,0" with the switch-back baud
// ("57600" when it has fewer than 2 characters).
CheckMessage CheckSwitchToBinary(std::string_view switchBackBaud);  // digits only
std::string BuildSwitchToBinaryNmea(std::string_view switchBackBaud);

// Set Main / DGPS Serial Port dialog: MID 134 / MID 145 (9 bytes).
struct SerialPortParams {
  std::int64_t baud = 9600;     // 1..4294967295
  int dataBits = 8;             // 7 or 8
  int stopBits = 1;             // 1 or 2
  std::string parity = "NONE";  // "NONE", "ODD", "EVEN"
};
// 1 for "ODD", 2 for "EVEN", 0 for anything else.
int ParityCode(std::string_view parity);
CheckMessage CheckSerialPort(const SerialPortParams& p);
Payload BuildSetSerialPort(const SerialPortParams& p);      // MID 134, the main port
Payload BuildSetDgpsSerialPort(const SerialPortParams& p);  // MID 145, the DGPS port

// Switch KC2x Software Config dialog: MID 180 or "ROVA200,%d", then the
// program's port moves to the baud rate.
struct Kc2xParams {
  int config = 0;    // 0..255
  int baud = 57600;  // the program's port follows to this rate
};
CheckMessage CheckKc2x(const Kc2xParams& p);
Payload BuildKc2x(const Kc2xParams& p);
std::string BuildKc2xNmea(const Kc2xParams& p);

}  // namespace zelvo
