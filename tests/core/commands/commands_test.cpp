// Receiver commands: every builder against the exact bytes or texts the
// receiver expects, and every check against the dialog's exact message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "commands/dr_answers.h"
#include "commands/init_commands.h"
#include "commands/misc_commands.h"
#include "commands/nav_commands.h"
#include "commands/power_commands.h"
#include "settings/settings.h"

namespace zelvo {
namespace {

// "80 00 0A" -> {0x80, 0x00, 0x0A}
Payload Hex(const char* text) {
  // sscanf skips blanks and reads at most two hex digits, and %n records how far it got, so text
  // advances. For example, "80 0001C200" yields 80 00 01 C2 00. The loop ends at the first place
  // with no hex digit.
  Payload out;
  unsigned v = 0;
  int n = 0;
  while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
    out.push_back(static_cast<std::uint8_t>(v));
    text += n;
  }
  return out;
}

std::string ToHex(const Payload& p) {
  std::string s;
  // Four bytes fit a space, two digits and the NUL.
  char b[4];
  for (std::uint8_t v : p) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

// Several messages, in sending order, as "80 00 | 81 01".
std::string ToHex(const std::vector<Payload>& messages) {
  std::string s;
  for (const Payload& p : messages) s += (s.empty() ? "" : " | ") + ToHex(p);
  return s;
}

// Splits at '|' and prints each part again through Hex and ToHex. Expected texts can then group
// bytes freely, such as "0001C200" or "00 01 C2 00", and still equal the builder output exactly.
std::string Canonical(const char* hex) {
  std::vector<Payload> messages;
  std::string part;
  for (const char* c = hex;; ++c) {
    if (*c == '|' || *c == '\0') {
      messages.push_back(Hex(part.c_str()));
      part.clear();
      if (*c == '\0') break;
    } else {
      part += *c;
    }
  }
  return ToHex(messages);
}

// Thursday noon is GPS week 1513, time of week 38880000 hundredths (4.5 days). The KnownDates case
// checks this.
const UtcTime kThu2009{2009, 1, 8, 12, 0, 0, 0};

// Clock offset, week and time of week are fixed to the Thursday-noon values, so only position and
// reset bits vary from case to case.
RcvrInitParams InitAt(std::int32_t x, std::int32_t y, std::int32_t z, int cfgBits) {
  RcvrInitParams p;
  p.x = x;
  p.y = y;
  p.z = z;
  // 96250 goes out as 000177FA in the binary layouts.
  p.clockOffset = 96250;
  p.week = 1513;
  p.tow = 38880000;
  p.cfgBits = cfgBits;
  return p;
}

struct BuildCase {
  const char* name;
  std::vector<Payload> messages;  // in sending order
  const char* hex;                // messages separated by "|"
};

UartSetting Uart(const char* protocol, const char* baud) {
  return {true, protocol, baud, "8", "1", "NONE"};
}

template <typename P, typename F>
P With(F change) {
  P p;
  change(p);
  return p;
}

// Builds message indices 0 to PeekPokeMessageCount(p)-1 in order.
std::vector<Payload> PeekPokeSeries(const PeekPokeParams& p) {
  std::vector<Payload> out;
  for (std::int64_t i = 0; i < PeekPokeMessageCount(p); ++i) out.push_back(BuildPeekPoke(p, i));
  return out;
}

TEST(CommandBytes, EachBuilderSendsTheReceiversLayout) {
  // The expected time of week is 02514841, which is 38881345. That is 38880000 plus 13 s of offset
  // times 100, plus 45 hundredths from 456 ms. The week comes out as 05E9, which is 1513.
  RcvrInitParams pcTime;
  pcTime.usePcTime = true;
  pcTime.week = 7;  // ignored: the clock gives week and time of week
  pcTime.tow = 99;
  pcTime.utcOffset = 13;
  pcTime.cfgBits = 0x88;
  // The expected bytes keep the stored 02514300 (38880000), so this start ignores usePcTime.
  RcvrInitParams hot = InitAt(1, 2, 3, 0x88);
  hot.usePcTime = true;  // hot and cold starts never take the clock
  // These values check signed 32-bit fields. Latitude 374000000 is 164AC980, the negative
  // longitude is B7484700, and altitude -12 is FFFFFFF4. Heading 359 fits the 16-bit 0167.
  const DrInitParams dr = With<DrInitParams>([](DrInitParams& p) {
    p.lat = 374000000;
    p.lon = -1220000000;
    p.alt = -12;
    p.heading = 359;
    p.clockOffset = 96250;
    p.tow = 38880000;
    p.week = 1513;
    p.cfgBits = 0x88;
  });
  const NmeaModeParams nmea = With<NmeaModeParams>([](NmeaModeParams& p) {
    // Each rate goes out followed by a checksum flag byte, so with checksums off the pairs read
    // 0100 0200 and so on. The baud of 38400 is 9600 in hex.
    p.rates = {1, 2, 3, 4, 5, 6, 7, 8, 9, 255};
    p.checksums = false;
    p.baud = 38400;
  });
  const ModeMaskParams modeMask = With<ModeMaskParams>([](ModeMaskParams& p) {
    p.degradedMode = 4;
    p.drEnabled = false;  // its timeout goes out as 0
    p.drTimeout = 7;
    // Altitude -1000 goes out as FC18. With dead reckoning off, the 7 s timeout goes out as 00.
    p.altitude = -1000;
    p.altHoldMode = 1;  // "always" forces the fixed altitude
    p.altSource = 0;
    p.trackSmoothing = true;
  });
  const ApmParams apm = With<ApmParams>([](ApmParams& p) {
    p.enabled = true;
    p.cycles = 3;
    p.timeBetweenFixes = 60;
    p.horizError = "160 Meters";
    p.vertError = "1 Meter";
    p.responseTime = 30;
    p.accuracy = "Horiz Error Max";
    p.dutyCycle = "95%";
    p.timing = "Power Duty Cycle";
  });
  UartParams uart;
  // Slot 2 stays unset and slot 3 is No I/O. The expected record shows both with a zero baud and
  // zeroed fields.
  uart.uarts[0] = Uart("Zelvo Binary", "115200");
  uart.uarts[1] = Uart("NMEA", "4800");
  uart.uarts[1].parity = "EVEN";
  uart.uarts[1].stopBits = "2";
  uart.uarts[3] = Uart("No I/O", "9600");

  // The tenths fields are easy to check: elevations 5.0, 7.5 and -20.0 go out as 0032, 004B and
  // FF38. Beacon frequency 300000 is 000493E0. For message rates, index 8 sends MID 9, 9 sends 13,
  // 16 and 42 both send 20, 48 sends 52, and 49 sends FF. A peek of 10 bytes as 32-bit words needs
  // three messages.
  const BuildCase cases[] = {
      {"init defaults: a hot start",
       {BuildRcvrInit({}, kThu2009)},
       "80 00000000 00000000 00000000 00000000 00000000 0000 0C 40"},
      {"init signed position and clock",
       {BuildRcvrInit(InitAt(-2682000, -4306000, 3851000, 0x03), kThu2009)},
       "80 FFD71370 FFBE4BB0 003AC2F8 000177FA 02514300 05E9 0C 03"},
      {"init with the PC clock",
       {BuildRcvrInit(pcTime, UtcTime{2009, 1, 8, 12, 0, 0, 456})},
       "80 00000000 00000000 00000000 00000000 02514841 05E9 0C 88"},
      {"hot start keeps the stored time, reset 0x40",
       {BuildHotStart(hot)},
       "80 00000001 00000002 00000003 000177FA 02514300 05E9 0C 40"},
      {"cold start, reset 0x04",
       {BuildColdStart(hot)},
       "80 00000001 00000002 00000003 000177FA 02514300 05E9 0C 04"},
      {"ZelvoDR initialisation",
       {BuildDrInit(dr)},
       "AC 01 164AC980 B7484700 FFFFFFF4 0167 000177FA 02514300 05E9 0C 88"},
      {"switch to NMEA defaults",
       {BuildNmeaMode({})},
       "81 02 0101 0001 0101 0501 0101 0001 0001 0001 0001 0001 2580"},
      {"switch to NMEA without checksums at 38400",
       {BuildNmeaMode(nmea)},
       "81 02 0100 0200 0300 0400 0500 0600 0700 0800 0900 FF00 9600"},
      {"main serial port", {BuildSetSerialPort({115200, 8, 1, "NONE"})}, "86 0001C200 08 01 00 00"},
      {"main serial port, odd parity",
       {BuildSetSerialPort({4800, 7, 2, "ODD"})},
       "86 000012C0 07 02 01 00"},
      {"DGPS serial port, even parity",
       {BuildSetDgpsSerialPort({9600, 8, 1, "EVEN"})},
       "91 00002580 08 01 02 00"},
      {"KC2x configuration", {BuildKc2x({3, 115200})}, "B4 03"},
      {"user 1 protocol", {BuildFixed(FixedCommand::kUser1Protocol)}, "87 04"},
      {"disable broadcast ephemeris",
       {BuildFixed(FixedCommand::kDisableBroadcastEph)},
       "E8 FF 01 00 00 00"},
      {"polls",
       {BuildFixed(FixedCommand::kPollSwVersion), BuildFixed(FixedCommand::kPollClockStatus),
        BuildFixed(FixedCommand::kPollNavParameters), BuildFixed(FixedCommand::kPollAlmanac),
        BuildFixed(FixedCommand::kPollEphemeris)},
       "84 00 | 90 00 | 98 00 | 92 00 | 93 00 00"},
      {"ephemeris state asks for every satellite",
       {BuildFixed(FixedCommand::kEphemerisState)},
       "E8 02 FF FF FF FF"},
      {"Bluetooth polls",
       {BuildFixed(FixedCommand::kBtAddress), BuildFixed(FixedCommand::kBtPairedCount),
        BuildBtPaired({7}), BuildFixed(FixedCommand::kBtDynamicConfig)},
       "C9 00 00 | C9 00 01 | C9 00 02 07 | C9 00 03"},
      {"AGC polls",
       {BuildFixed(FixedCommand::kAgcIfBandwidthPoll), BuildFixed(FixedCommand::kAgcRfPowerPoll)},
       "E9 0A | E9 0B"},
      {"ZelvoDR polls",
       {BuildFixed(FixedCommand::kDrPollValidity), BuildFixed(FixedCommand::kDrPollGyroCal),
        BuildFixed(FixedCommand::kDrPollSensorParams)},
       "AC 05 | AC 06 | AC 07"},
      {"poll command parameters", {BuildPollCmdParams({136})}, "A8 88"},
      {"message rate, first entry", {BuildMsgRate({0, 1, false})}, "A6 00 01 01 00 00 00 00"},
      {"message rate, send now", {BuildMsgRate({16, 5, true})}, "A6 01 14 05 00 00 00 00"},
      {"message rate, index 42 sends MID 20",
       {BuildMsgRate({42, 30, false})},
       "A6 00 14 1E 00 00 00 00"},
      {"message rate, the index rule's edges",
       {BuildMsgRate({8, 1, false}), BuildMsgRate({9, 1, false}), BuildMsgRate({41, 1, false}),
        BuildMsgRate({43, 1, false}), BuildMsgRate({48, 1, false})},
       "A6 00 09 01 00000000 | A6 00 0D 01 00000000 | A6 00 2D 01 00000000 | "
       "A6 00 2F 01 00000000 | A6 00 34 01 00000000"},
      {"message rate, debug data", {BuildMsgRate({49, 1, false})}, "A6 00 FF 01 00 00 00 00"},
      {"mode mask defaults",
       {BuildModeMask(ModeMaskDefaults(8))},
       "88 00 01 01 00 01 0000 00 00 00 1E 05 00"},
      {"mode mask smoothing for target 7",
       {BuildModeMask(ModeMaskDefaults(7))},
       "88 00 01 01 00 01 0000 00 00 00 1E 05 01"},
      {"mode mask, hold always without dead reckoning",
       {BuildModeMask(modeMask)},
       "88 00 01 04 00 00 FC18 01 01 00 1E 00 01"},
      {"DOP mask defaults", {BuildDopMask({})}, "89 04 0A 0A 0A"},
      {"DOP mask, HDOP only", {BuildDopMask({2, 10, 10, 4})}, "89 02 0A 0A 04"},
      {"DGPS mode defaults", {BuildDgpsMode({})}, "8A 00 1E"},
      {"DGPS mode never, 250 s", {BuildDgpsMode({2, 250})}, "8A 02 FA"},
      {"elevation mask in tenths", {BuildElevationMask({})}, "8B 0032 004B"},
      {"elevation mask below the horizon", {BuildElevationMask({5.0, -20.0})}, "8B 0032 FF38"},
      {"power mask", {BuildPowerMask({28, 33})}, "8C 1C 21"},
      {"static navigation",
       {BuildStaticNav(StaticNavDefaults(8)), BuildStaticNav(StaticNavDefaults(4))},
       "8F 00 | 8F 01"},
      {"DGPS source defaults scan both", {BuildDgpsSource({})}, "85 02 00000000 00"},
      {"DGPS source, beacon at 300 kHz, 100 bps",
       {BuildDgpsSource({3, false, 300000, false, 100})},
       "85 03 000493E0 64"},
      {"SBAS auto scan", {BuildSbas({})}, "AA 00 00 00 00 00"},
      {"SBAS PRN 122, integrity, user timeout", {BuildSbas({122, 1, 1})}, "AA 7A 01 09 00 00"},
      {"operating mode defaults", {BuildOpMode({})}, "96 0000 0001 000A"},
      {"operating mode test 5 with stage 2",
       {BuildOpMode({5, 32, 60000, true, true})},
       "96 1E55 0020 EA60 01"},
      {"operating mode test 1", {BuildOpMode({1, 7, 10, false, true})}, "96 1E51 0007 000A"},
      {"low power defaults, continuous", BuildLowPower({}),
       "97 0000 03E8 000000C8 | A7 00007530 0001D4C0 00000708 0000"},
      {"PulsePower 2 s, 400 ms", BuildLowPower({1, "2", "400", 1000, 2000, 1800, true}),
       "97 0000 00C8 00000190 | A7 000003E8 000007D0 00000708 0001"},
      {"Fix-On-Demand", BuildLowPower({2, "1", "200", 30000, 120000, 7200, false}),
       "97 0001 000A 000000C8 | A7 00007530 0001D4C0 00001C20 0000"},
      {"APM disabled sends fixed values",
       {BuildApm(ApmParams{})},
       "35 00 00 0A 00 00 00 00 00 14 02 00"},
      {"APM enabled, 95% duty cycle", {BuildApm(apm)}, "35 01 03 3C 00 06 00 1E 02 13 02 00"},
      {"UART records, unset and No I/O",
       {BuildUart(uart)},
       "A5 00 00 00 0001C200 08 01 00 0000 01 01 01 000012C0 08 02 02 0000 "
       "FF 05 05 00000000 00 00 00 0000 03 05 05 00000000 00 00 00 0000"},
      {"IF bandwidth, narrow by default", {BuildIfBw({})}, "E9 01 01"},
      {"RF power, normal by default", {BuildRfPower({})}, "E9 02 00"},
      {"IF test point", {BuildIfTestPoint({15})}, "E9 A5 0F"},
      {"AGC value typed in hexadecimal",
       {BuildAgc({"1F"}), BuildAgc({"deadBEEF"})},
       "E9 A6 0000001F | E9 A6 DEADBEEF"},
      {"ZelvoDR navigation mode codes",
       {BuildDrNavMode({0}), BuildDrNavMode({1}), BuildDrNavMode({2}), BuildDrNavMode({3})},
       "AC 02 01 00 | AC 02 02 00 | AC 02 04 00 | AC 02 08 00"},
      {"ZelvoDR gyro calibration", {BuildDrGyroCal({2})}, "AC 03 02 00"},
      {"ZelvoDR sensor parameters", {BuildDrSensorParams({5, 0.5, 1.25})}, "AC 04 05 1388 04E2"},
      {"peek 10 bytes as 32-bit words", PeekPokeSeries({false, 4, "80001000", "FF", 10}),
       "E0 00 04 80001000 00000000 | E0 00 04 80001004 00000000 | E0 00 04 80001008 00000000"},
      {"poke two 16-bit words", PeekPokeSeries({true, 2, "2000", "beef", 4}),
       "E0 01 02 00002000 0000BEEF | E0 01 02 00002002 0000BEEF"},
      {"map-matching feedback answered field for field",
       {BuildMmfFeedbackAnswer(
           {48, 80, 0x01020304, 0x0506, {7, 8, 9, 0xFFFFFFFF}, 0x0A0B, {11, 12, 13, 14}})},
       "AC 50 01020304 0506 00000007 00000008 00000009 FFFFFFFF 0A0B "
       "0000000B 0000000C 0000000D 0000000E"},
  };
  // Both sides are printed through ToHex, so a failure shows readable bytes and the case name.
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHex(c.messages), Canonical(c.hex));
  }
}

// An empty expected message means the check accepts the values.
struct CheckCase {
  const char* name;
  CheckMessage message;
  const char* expected;
};

TEST(CommandChecks, BadValuesGetTheDialogsMessage) {
  // Each check case changes one field of the defaults, so the reported message belongs to that
  // field.
  const auto init = [](auto change) { return CheckRcvrInit(With<RcvrInitParams>(change)); };
  // target is passed to CheckLowPower. The cases show that the same rate and on-time can pass on
  // one target and fail on another.
  const auto lowPower = [](int mode, const char* rate, const char* onTime, int target) {
    LowPowerParams p;
    p.mode = mode;
    p.updateRate = rate;
    p.onTime = onTime;
    return CheckLowPower(p, target);
  };
  const auto apmDuty = [](const char* duty) {
    ApmParams p;
    p.dutyCycle = duty;
    return CheckApm(p);
  };
  UartParams twoNmea;
  twoNmea.uarts[0] = Uart("NMEA", "4800");
  twoNmea.uarts[2] = Uart("NMEA", "9600");
  // UART 1 is set to NMEA with no baud, so it is the one Invalid. UART 2 is No I/O without a baud
  // and still counts as Valid.
  UartParams incomplete;
  incomplete.uarts[0] = Uart("Zelvo Binary", "57600");
  incomplete.uarts[1] = Uart("NMEA", "");
  incomplete.uarts[2] = Uart("No I/O", "");
  incomplete.uarts[3].protocol = "ASCII";  // not set: never checked
  // A UART that is set but has no protocol is Invalid, even with a baud.
  UartParams noProtocol;
  noProtocol.uarts[3] = Uart("", "9600");
  // This is the base for the count edge cases, which change only count.
  const PeekPokeParams peek{false, 1, "1000", "", 1};

  // Ranges are checked before bytes are built. Peek addresses must not run past FFFFFFFF: from
  // FFFFFFFE, two bytes end exactly at FFFFFFFF, and a third would wrap. A poke value must fit its
  // data size.
  const CheckCase cases[] = {
      {"init defaults pass", init([](RcvrInitParams&) {}), ""},
      {"no channels", init([](RcvrInitParams& p) { p.channels = 0; }),
       "Number of channels is out of range."},
      {"13 channels", init([](RcvrInitParams& p) { p.channels = 13; }),
       "Number of channels is out of range."},
      {"week past 16 bits", init([](RcvrInitParams& p) { p.week = 65536; }),
       "Week number is out of range (0 to 65535)."},
      {"week ignored with the PC clock", init([](RcvrInitParams& p) {
         p.week = -1;
         p.usePcTime = true;
       }),
       ""},
      {"negative time of week", init([](RcvrInitParams& p) { p.tow = -1; }),
       "Time of week is out of range (0 to 4294967295)."},
      {"reset bits past a byte", init([](RcvrInitParams& p) { p.cfgBits = 256; }),
       "Reset configuration bits are out of range (0 to 255)."},
      {"negative UTC offset", init([](RcvrInitParams& p) {
         p.usePcTime = true;
         p.utcOffset = -1;
       }),
       "UTC offset must not be negative."},
      {"DR heading past 16 bits",
       CheckDrInit(With<DrInitParams>([](DrInitParams& p) { p.heading = 65536; })),
       "Heading is out of range for its 16-bit field (-32768 to 65535)."},
      {"DR channels", CheckDrInit(With<DrInitParams>([](DrInitParams& p) { p.channels = 99; })),
       "Number of channels is out of range."},
      {"NMEA rate above 255",
       CheckNmeaMode(With<NmeaModeParams>([](NmeaModeParams& p) { p.rates[9] = 256; })),
       "Update Rate must be 0 to 255"},
      {"NMEA rate negative",
       CheckNmeaMode(With<NmeaModeParams>([](NmeaModeParams& p) { p.rates[0] = -1; })),
       "Update Rate must be 0 to 255"},
      {"NMEA baud past its 16-bit field",
       CheckNmeaMode(With<NmeaModeParams>([](NmeaModeParams& p) { p.baud = 115200; })),
       "Baud rate must be 1 to 65535."},
      {"switch-back baud with a comma", CheckSwitchToBinary("96,00"),
       "Baud rate must be a number."},
      {"serial parity", CheckSerialPort({9600, 8, 1, "MARK"}), "Parity must be NONE, ODD or EVEN."},
      {"serial data bits", CheckSerialPort({9600, 6, 1, "NONE"}), "Data bits must be 7 or 8."},
      {"serial stop bits", CheckSerialPort({9600, 8, 3, "NONE"}), "Stop bits must be 1 or 2."},
      {"serial baud zero", CheckSerialPort({0, 8, 1, "NONE"}),
       "Baud rate must be 1 to 4294967295."},
      {"KC2x configuration past a byte", CheckKc2x({256, 57600}),
       "Please enter an integer between 0 and 255."},
      {"message rate above 30", CheckMsgRate({3, 31, false}),
       "Please enter an integer between 0 and 30."},
      {"debug data rate", CheckMsgRate({49, 2, false}), "Please enter 0 or 1."},
      {"debug data sent now", CheckMsgRate({49, 1, true}),
       "Please do not check Send Message Now for Debug Data."},
      {"message index past the list", CheckMsgRate({50, 1, false}),
       "Message index must be 0 to 49."},
      {"fixed altitude too high",
       CheckModeMask(With<ModeMaskParams>([](ModeMaskParams& p) { p.altitude = 10001; })),
       "Please enter an integer between -1000 and 10000."},
      {"degraded timeout",
       CheckModeMask(With<ModeMaskParams>([](ModeMaskParams& p) { p.degradedTimeout = 121; })),
       "Please enter an integer between 0 and 120."},
      {"DR timeout unchecked while dead reckoning is off",
       CheckModeMask(With<ModeMaskParams>([](ModeMaskParams& p) {
         p.drEnabled = false;
         p.drTimeout = 500;
       })),
       ""},
      {"PDOP threshold of PDOP-only mode", CheckDopMask({1, 10, 51, 10}),
       "Please enter an integer between 1 and 50."},
      {"unused thresholds only need to fit", CheckDopMask({3, 50, 0, 0}), ""},
      {"unused threshold past a byte", CheckDopMask({3, 50, 300, 0}),
       "DOP thresholds must be 0 to 255."},
      {"DGPS timeout 0", CheckDgpsMode({0, 0}), "Please enter an integer between 1 and 250."},
      {"DGPS timeout 251", CheckDgpsMode({1, 251}), "Please enter an integer between 1 and 250."},
      {"elevation above 90", CheckElevationMask({5.0, 90.5}),
       "Please enter a number between -20 and 90."},
      {"elevation not a number", CheckElevationMask({5.0, std::nan("")}),
       "Please enter a number between -20 and 90."},
      {"power mask past a byte", CheckPowerMask({28, 256}),
       "Please enter an integer between 0 and 255."},
      {"DGPS bit rate off the list", CheckDgpsSource({2, true, 0, false, 75}),
       "Please select a bit rate of 25, 50, 100 or 200."},
      {"negative beacon frequency", CheckDgpsSource({2, false, -1, true, 100}),
       "Beacon frequency must be 0 to 4294967295 Hz."},
      {"SBAS PRN below 120", CheckSbas({119, 0, 0}),
       "Please enter an integer between 120 and 138."},
      {"SBAS PRN above 138", CheckSbas({139, 0, 0}),
       "Please enter an integer between 120 and 138."},
      {"operating mode period", CheckOpMode({1, 1, 0, false, false}),
       "Please enter an integer between 1 and 60000."},
      {"operating mode satellite", CheckOpMode({1, 33, 10, false, false}),
       "Please enter an integer between 1 and 32."},
      {"PulsePower update rate off the list", lowPower(1, "11", "200", 1),
       "Select update rate from list"},
      {"PulsePower on-time off the list", lowPower(1, "1", "250", 1), "Select on-time from list"},
      {"Fix-On-Demand period",
       CheckLowPower(With<LowPowerParams>([](LowPowerParams& p) { p.fodPeriod = 9; }), 1),
       "Fix-On-Demand off time is out of range (10 to 7200-s)."},
      {"1 s with 400 ms on target 8", lowPower(1, "1", "400", 8),
       "PulserPower on-time is invalid with update rate."},
      {"2 s with 400 ms on target 8", lowPower(1, "2", "400", 8), ""},
      {"3 s on target 13", lowPower(1, "3", "400", 13),
       "PulserPower on-time is invalid with update rate."},
      {"1 s with 700 ms on target 1", lowPower(1, "1", "700", 1),
       "PulserPower on-time is invalid with update rate."},
      {"3 s with 900 ms on target 1", lowPower(1, "3", "900", 1), ""},
      {"continuous mode ignores the lists", lowPower(0, "11", "250", 8), ""},
      {"APM duty cycle 97%", apmDuty("97%"),
       "Invalid value for Power Duty Cycle.\nPlease enter a value from 5-95% in 5% increments."},
      {"APM duty cycle 100%", apmDuty("100%"),
       "Invalid value for Power Duty Cycle.\nPlease enter a value from 5-95% in 5% increments."},
      {"APM duty cycle without %", apmDuty("50"),
       "Invalid value for Power Duty Cycle.\nPlease enter a value from 5-95% in 5% increments."},
      {"APM time between fixes",
       CheckApm(With<ApmParams>([](ApmParams& p) { p.timeBetweenFixes = 9; })),
       "Please enter an integer between 10 and 180."},
      {"APM error text", CheckApm(With<ApmParams>([](ApmParams& p) { p.vertError = "2 Meters"; })),
       "Please select a maximum vertical error from the list."},
      {"no UART set", CheckUart({}),
       "At least one command must be enabled to 'Set' for the command to be sent.\n"},
      {"two UARTs speak NMEA", CheckUart(twoNmea),
       "Identical protocols can not be used concurrently on multiple UARTs."},
      {"a set UART without a baud rate", CheckUart(incomplete),
       "Protocol, Baud, Data Bits, Stop Bits, and Parity must be Selected for\neach UART command "
       "that is 'Set' and Protocol selection is Not 'No I/O'.\n\nUart 0:  Valid\nUart 1:  "
       "Invalid\nUart 2:  Valid\nUart 3:  Valid\n"},
      {"a set UART without a protocol", CheckUart(noProtocol),
       "Protocol, Baud, Data Bits, Stop Bits, and Parity must be Selected for\neach UART command "
       "that is 'Set' and Protocol selection is Not 'No I/O'.\n\nUart 0:  Valid\nUart 1:  "
       "Valid\nUart 2:  Valid\nUart 3:  Invalid\n"},
      {"Bluetooth rank past a byte", CheckBtPaired({256}),
       "Please enter an integer between 0 and 255."},
      {"IF test point 16", CheckIfTestPoint({16}), "IF test point must be 0 to 15."},
      {"empty AGC value", CheckAgc({""}), "Command String Is Empty"},
      {"AGC value not hexadecimal", CheckAgc({"0x1F"}), "AGC value must be hexadecimal digits."},
      {"AGC value past 32 bits", CheckAgc({"100000000"}),
       "AGC value is out of range (at most FFFFFFFF)."},
      {"ZelvoDR navigation mode 4", CheckDrNavMode({4}), "Navigation mode must be 0 to 3."},
      {"gyro bias past 16 bits", CheckDrSensorParams({0, 6.6, 1}),
       "Gyro bias must be 0 to 6.5535."},
      {"negative gyro scale", CheckDrSensorParams({0, 0, -1}),
       "Gyro scale factor must be 0 to 65.535."},
      {"empty address", CheckPeekPoke({false, 1, "", "", 1}), "Address is Empty"},
      {"peek ignores the value", CheckPeekPoke({false, 1, "1000", "12345", 1}), ""},
      {"poke a byte of 0x100", CheckPeekPoke({true, 1, "1000", "100", 1}),
       "0x100 is out of range for selected data size"},
      {"poke a word of 0x10000", CheckPeekPoke({true, 2, "1000", "10000", 1}),
       "0x10000 is out of range for selected data size"},
      {"poke a long of 0xFFFFFFFF", CheckPeekPoke({true, 4, "1000", "FFFFFFFF", 1}), ""},
      {"poke without a value", CheckPeekPoke({true, 4, "1000", "", 1}), "Value is Empty"},
      {"no bytes", CheckPeekPoke(With<PeekPokeParams>([&](PeekPokeParams& p) {
         p = peek;
         p.count = 0;
       })),
       "Please enter an integer between 1 and 99999999."},
      {"too many bytes", CheckPeekPoke(With<PeekPokeParams>([&](PeekPokeParams& p) {
         p = peek;
         p.count = 100000000;
       })),
       "Please enter an integer between 1 and 99999999."},
      {"data size 3", CheckPeekPoke({false, 3, "1000", "", 1}),
       "Data size must be 8, 16 or 32 bits."},
      {"addresses past 32 bits", CheckPeekPoke({false, 2, "FFFFFFFE", "", 3}),
       "Address range runs past FFFFFFFF."},
      {"the last address fits", CheckPeekPoke({false, 2, "FFFFFFFE", "", 2}), ""},
  };
  // Messages are compared as exact texts, including newlines and doubled spaces.
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, c.expected);
  }
}

// A long peek series is counted, not built at once.
TEST(CommandBytes, PeekSeriesIsBuiltOneMessageAtATime) {
  // Each one-byte peek is its own message. Message 99999998 addresses 05F5E0FE, which is 99999998,
  // without the earlier messages being built.
  const PeekPokeParams p{false, 1, "0", "", 99999999};
  ASSERT_EQ(PeekPokeMessageCount(p), 99999999);
  EXPECT_EQ(ToHex(BuildPeekPoke(p, 99999998)), "E0 00 01 05 F5 E0 FE 00 00 00 00");
  // Nine bytes read as 32-bit words round up to three messages, starting at offsets 0, 4 and 8.
  EXPECT_EQ(PeekPokeMessageCount({false, 4, "0", "", 9}), 3);  // offsets 0, 4, 8
}

// The dialogs' current values read back from the receiver's reports.
TEST(CommandReports, ModeMaskAndApmRecordsRefillTheDialogs) {
  // Parsing the 14-byte report and building again must give the same bytes, so every field
  // survives the round trip.
  const Payload report = Hex("88 00 01 03 00 01 FC18 02 01 00 3C 0A 01");
  ModeMaskParams m;
  ASSERT_TRUE(ModeMaskFromReport(report.data(), report.size(), m));
  EXPECT_EQ(ToHex(BuildModeMask(m)), ToHex(report));
  // 13 bytes is one short of a full report, so parsing is refused.
  EXPECT_FALSE(ModeMaskFromReport(report.data(), 13, m));

  // record[2] is 5, and the rebuilt bytes raise it to 0A. The other values go back out unchanged:
  // 06 07 09 01 13 02.
  const std::uint8_t record[10] = {1, 4, 5, 0, 6, 7, 9, 1, 19, 2};
  const ApmParams a = ApmFromRecord(record);
  EXPECT_EQ(a.timeBetweenFixes, 10);  // below 10 shows as 10
  EXPECT_EQ(a.horizError, "160 Meters");
  EXPECT_EQ(a.vertError, "No Maximum");
  EXPECT_EQ(a.accuracy, "Response Time Max");
  EXPECT_EQ(a.dutyCycle, "95%");
  EXPECT_EQ(a.timing, "Power Duty Cycle");
  EXPECT_EQ(ToHex(BuildApm(a)), "35 01 04 0A 00 06 07 09 01 13 02 00");
}

// The UART the PC is on moves the program's port when it carries a rate.
TEST(CommandReports, UartPcBaud) {
  // The PC's UART must be set and carry a protocol other than No I/O. Otherwise the result is 0
  // and the program's port is left alone.
  UartParams p;
  p.uarts[1] = Uart("Zelvo Binary", "115200");
  p.pcUart = 1;
  EXPECT_EQ(UartPcBaud(p), 115200);
  p.pcUart = 0;
  EXPECT_EQ(UartPcBaud(p), 0);
  p.uarts[0] = Uart("No I/O", "4800");
  EXPECT_EQ(UartPcBaud(p), 0);
}

// The PC clock's week and time of week against GPS time computed from the
// Unix time (the PC clock knows no leap seconds; the UTC offset adds them).
TEST(PcClockWeekTow, MatchesGpsTimeAcrossYearsAndLeapDays) {
  // 60480000 is the number of hundredths in a week. The loop steps by an uneven 7919 hours plus
  // 1234 s from 1981 to 2099, so days, months and leap years are all hit.
  constexpr std::int64_t kGpsEpochUnix = 315964800;  // 6 January 1980
  const std::int64_t first = 347155200;              // 1 January 1981
  const std::int64_t last = 4102444799;              // 31 December 2099
  for (std::int64_t t = first; t <= last; t += 7919 * 3600 + 1234) {
    for (int offset : {0, 18, 59}) {
      const std::int64_t ms = t * 1000 + 987;
      const PcWeekTow wt = WeekTowFromPcClock(UtcFromUnixMs(ms), offset);
      // The 987 ms become 98 hundredths, so the conversion truncates rather than rounds.
      const std::int64_t gpsCs = (t - kGpsEpochUnix + offset) * 100 + 98;
      ASSERT_EQ(static_cast<std::int64_t>(wt.week) * 60480000 + wt.tow, gpsCs)
          << "unix " << t << " offset " << offset;
      ASSERT_LT(wt.tow, 60480000u);
      ASSERT_TRUE(wt.logLine.empty());
    }
  }
}

TEST(PcClockWeekTow, KnownDatesAndTheWeekRollOver) {
  struct Case {
    UtcTime utc;
    int offset;
    int week;
    std::uint32_t tow;
  } cases[] = {
      {{2009, 1, 8, 12, 0, 0, 0}, 0, 1513, 38880000},    // Thursday noon
      {{2008, 3, 1, 0, 0, 0, 0}, 0, 1468, 51840000},     // after February of a leap year
      {{2000, 3, 1, 0, 0, 0, 0}, 13, 1051, 25921300},    // 2000 is a leap year
      {{2009, 1, 10, 23, 59, 59, 999}, 13, 1514, 1299},  // Saturday night rolls into the next week
      {{2009, 1, 10, 23, 59, 46, 990}, 13, 1513, 60479999},  // the last hundredth of the week
  };
  for (const Case& c : cases) {
    const PcWeekTow wt = WeekTowFromPcClock(c.utc, c.offset);
    EXPECT_EQ(wt.week, c.week) << c.utc.year << "-" << c.utc.month << "-" << c.utc.day;
    EXPECT_EQ(wt.tow, c.tow) << c.utc.year << "-" << c.utc.month << "-" << c.utc.day;
  }
}

TEST(PcClockWeekTow, AnOffsetAbove59IsReplacedBy14AndLogged) {
  // 75 is replaced by 14, so the time of week gains 1400 hundredths and not 7500.
  const PcWeekTow wt = WeekTowFromPcClock(kThu2009, 75);
  EXPECT_EQ(wt.tow, 38880000u + 1400u);
  EXPECT_EQ(wt.logLine,
            "ZelvoDemo: UTC offset > 59 seconds.  UTC offset = 75, using UTC offset = 14 "
            "instead.\n");
  EXPECT_TRUE(WeekTowFromPcClock(kThu2009, 59).logLine.empty());

  // The initialisation hands the line to its caller.
  RcvrInitParams p;
  p.usePcTime = true;
  p.utcOffset = 60;
  std::string log;
  // The line goes into the caller's string. Bytes 17 to 22 follow the MID and four 32-bit fields.
  // There the time of week 02514878 is 38880000 plus 1400, and the week is 05E9.
  const Payload bytes = BuildRcvrInit(p, kThu2009, &log);
  EXPECT_NE(log.find("UTC offset = 60, using UTC offset = 14"), std::string::npos);
  EXPECT_EQ(ToHex(Payload(bytes.begin() + 17, bytes.begin() + 23)), "02 51 48 78 05 E9");
}

// The reset type at the end of the ROVA101 text comes from the bits. 0x88 gives 8, 0x43 gives 1
// and 0x0A gives 2. Only 0x0B, which gives 3, carries position, clock and time. 0x20 turns the
// ROVA105 debug flag on.
TEST(NmeaInit, ResetTypeFollowsTheConfigurationBits) {
  struct Case {
    int cfgBits;
    const char* init;
    const char* debug;
  } cases[] = {
      {0x88, "ROVA101,0,0,0,0,0,0,12,8", "ROVA105,0"},
      {0x00, "ROVA101,0,0,0,0,0,0,12,0", "ROVA105,0"},
      {0x43, "ROVA101,0,0,0,0,0,0,12,1", "ROVA105,0"},  // hot start wins over full
      {0x0B, "ROVA101,-2682000,-4306000,3851000,96250,38880000,1513,12,3", "ROVA105,0"},
      {0x0A, "ROVA101,0,0,0,0,0,0,12,2", "ROVA105,0"},
      {0x24, "ROVA101,0,0,0,0,0,0,12,4", "ROVA105,1"},
  };
  for (const Case& c : cases) {
    RcvrInitParams p = InitAt(-2682000, -4306000, 3851000, c.cfgBits);
    p.channels = 8;  // the NMEA form always says 12
    const std::vector<std::string> texts = BuildRcvrInitNmea(p, kThu2009);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], c.init);
    EXPECT_EQ(texts[1], c.debug);
  }
}

TEST(NmeaInit, FullFormTakesThePcClock) {
  RcvrInitParams p = InitAt(1, 2, 3, 0x03);
  p.usePcTime = true;
  p.utcOffset = 13;
  // The PC clock adds 13 s to Thursday noon, giving 38881300, while the stored week stays 1513.
  EXPECT_EQ(BuildRcvrInitNmea(p, kThu2009)[0], "ROVA101,1,2,3,96250,38881300,1513,12,3");
}

TEST(ProtocolTexts, SwitchBackAndKc2x) {
  EXPECT_EQ(BuildSwitchToBinaryNmea("115200"), "ROVA100,0,115200,8,1,0");
  // A baud of "9" or an empty baud both go out as 57600.
  EXPECT_EQ(BuildSwitchToBinaryNmea("9"), "ROVA100,0,57600,8,1,0");
  EXPECT_EQ(BuildSwitchToBinaryNmea(""), "ROVA100,0,57600,8,1,0");
  EXPECT_EQ(BuildKc2xNmea({2, 57600}), "ROVA200,2");
}

// The settings texts are read as leading integers: " 12abc" gives 12 after the space, and "junk"
// gives 0.
TEST(StoredInit, SettingsTextsReadAsIntegers) {
  CRcvrInitSettings s;
  s.posX = "-2682000";
  s.posY = " 12abc";
  s.posZ = "junk";
  s.clkOffset = "96250";
  s.tow = "38880000";
  s.wk = 1513;
  s.chnlCnt = 12;
  s.cfgBits = 0x88;
  const RcvrInitParams p = RcvrInitFromSettings(s);
  EXPECT_EQ(p.x, -2682000);
  EXPECT_EQ(p.y, 12);
  EXPECT_EQ(p.z, 0);
  EXPECT_EQ(p.clockOffset, 96250);
  EXPECT_EQ(p.tow, 38880000);
  EXPECT_EQ(p.week, 1513);

  CRcvrInitDrSettings d;
  d.drHdg = "-5";
  d.tow = "-1";  // refused by the check, never sent wrapped
  const DrInitParams dr = DrInitFromSettings(d);
  EXPECT_EQ(dr.heading, -5);
  // The check refuses the negative time of week before any bytes are built.
  EXPECT_FALSE(CheckDrInit(dr).empty());
}

}  // namespace
}  // namespace zelvo
