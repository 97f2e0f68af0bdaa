// Operating mode, low-power, advanced power management and UART commands.
// Member initialisers are the dialogs' defaults; a check returns the dialog's
// message or "".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_types.h"

namespace zelvo {

// Operating Mode dialog (MID 150, 7 bytes, 8 with the stage-2 byte).
struct OpModeParams {
  int mode = 0;             // 0 normal, 1..5 test 1..5 (mode word 0x1E51..0x1E55)
  int satellite = 1;        // 1..32
  int period = 10;          // [s] 1..60000
  bool icdAbove23 = false;  // "SSB ICD > 2.3": adds the stage-2 byte
  bool test5Stage2 = false;
};
CheckMessage CheckOpMode(const OpModeParams& p);
Payload BuildOpMode(const OpModeParams& p);

// Low Power dialog: MID 151 then MID 167.
constexpr std::array<const char*, 10> kLowPowerUpdateRates = {"1", "2", "3", "4", "5",
                                                              "6", "7", "8", "9", "10"};
constexpr std::array<const char*, 8> kLowPowerOnTimes = {"200", "300", "400", "500",
                                                         "600", "700", "800", "900"};
struct LowPowerParams {
  int mode = 0;                         // 0 continuous, 1 PulsePower, 2 Fix-On-Demand
  std::string updateRate = "1";         // [s] combo text, an entry of kLowPowerUpdateRates
  std::string onTime = "200";           // [ms] combo text, an entry of kLowPowerOnTimes
  std::int64_t maxOffTime = 30000;      // [ms] 0..4294967295
  std::int64_t maxSearchTime = 120000;  // [ms] 0..4294967295
  int fodPeriod = 1800;                 // [s] 10..7200
  bool adaptive = false;
};
// targetSoftware picks the allowed update-rate/on-time pairs.
CheckMessage CheckLowPower(const LowPowerParams& p, int targetSoftware);
// {MID 151 (9 bytes), MID 167 (15 bytes)}.
std::vector<Payload> BuildLowPower(const LowPowerParams& p);
// An update rate above 4 s turns target-software auto-detection off.
bool LowPowerStopsAutoDetect(const LowPowerParams& p);

// Low Power - Volan APM dialog (MID 53, 12 bytes).
constexpr std::array<const char*, 8> kApmErrorTexts = {"1 Meter",    "5 Meters",  "10 Meters",
                                                       "20 Meters",  "40 Meters", "80 Meters",
                                                       "160 Meters", "No Maximum"};  // codes 0..7
constexpr std::array<const char*, 3> kApmAccuracyTexts = {"No Preference", "Response Time Max",
                                                          "Horiz Error Max"};  // codes 0..2
constexpr std::array<const char*, 2> kApmTimingTexts = {"Time Between Fixes",
                                                        "Power Duty Cycle"};  // codes 1, 2
struct ApmParams {
  bool enabled = false;
  int cycles = 0;             // APM cycles before sleep, 0..255 (0 = unlimited)
  int timeBetweenFixes = 20;  // [s] 10..180
  std::string horizError = "20 Meters";
  std::string vertError = "No Maximum";
  int responseTime = 0;  // [s] 0..255
  std::string accuracy = "No Preference";
  std::string dutyCycle = "50%";  // "5%".."95%" in steps of 5
  std::string timing = "Time Between Fixes";
};
// Code of an error text (0..7), -1 when it is none of kApmErrorTexts.
int ApmErrorCode(std::string_view text);
// Duty cycle code = percent / 5 for "5%".."95%", -1 otherwise.
int ApmDutyCycleCode(std::string_view text);
// The dialog's values from a parameter record laid out as bytes 1..10 of the
// payload; a time between fixes below 10 shows as 10.
ApmParams ApmFromRecord(const std::uint8_t record[10]);
CheckMessage CheckApm(const ApmParams& p);
Payload BuildApm(const ApmParams& p);

// UART Configuration dialog (MID 165, 49 bytes).
constexpr std::array<const char*, 9> kUartProtocols = {
    "Zelvo Binary", "NMEA",   "ASCII",  "RTCM-DGPS", "User 1",
    "No I/O",       "User 2", "User 3", "User 4"};  // codes 0..8
extern const char* const kUartWarning;              // shown before the dialog opens
struct UartSetting {
  bool set = false;
  // Combo selections as texts; empty = nothing selected.
  std::string protocol;  // an entry of kUartProtocols
  std::string baud;      // e.g. "115200"
  std::string dataBits;  // "7", "8"
  std::string stopBits;  // "1", "2"
  std::string parity;    // "NONE", "ODD", "EVEN"
};
struct UartParams {
  std::array<UartSetting, 4> uarts;
  int pcUart = 0;  // the UART the PC is connected to, 0..3
};
// Code of a protocol text (0..8), -1 when it is none of kUartProtocols.
int UartProtocolCode(std::string_view text);
CheckMessage CheckUart(const UartParams& p);
Payload BuildUart(const UartParams& p);
// The baud rate of the PC's UART when it is set with one (the program's port
// follows it when it differs from SerBaud), else 0.
std::int64_t UartPcBaud(const UartParams& p);

}  // namespace zelvo
