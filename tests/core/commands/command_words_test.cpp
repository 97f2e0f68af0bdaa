// Commands in words: every family's builder output read back to its name and
// parameters, and bytes the builders would not make left without parameters.
#include "commands/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/almanac_upload.h"
#include "commands/dr_commands.h"
#include "commands/init_commands.h"
#include "commands/misc_commands.h"
#include "commands/nav_commands.h"
#include "commands/power_commands.h"

namespace zelvo {
namespace {

// what names the case in failure output. label and parameters are the expected CommandWords fields
// for payload.
struct Row {
  const char* what;
  Payload payload;
  const char* label;
  const char* parameters;
};

// Every other field keeps its default. The expected strings show that default as 12 channels.
RcvrInitParams Init(int cfgBits) {
  RcvrInitParams p;
  p.cfgBits = cfgBits;
  return p;
}

// Default-constructs P and lets the lambda change it, so a one-field variation fits inline inside
// a braced row.
template <typename P, typename F>
P With(F set) {
  P p;
  set(p);
  return p;
}

TEST(CommandWords, EveryBinaryFamilyByItsBuilder) {
  // 0x03|0x20 is described as "warm start (init)" with "debug data". Only this row's description
  // includes position and week, which the hot and cold rows leave out.
  RcvrInitParams warm = Init(0x03 | 0x20);
  warm.x = -2700000;
  warm.y = -4300000;
  warm.z = 3850000;
  warm.week = 2345;
  warm.channels = 10;
  // Word 0 holds the satellite number, so the description reads "SV 12".
  EphemerisWords eph{};
  eph[0] = 12;
  eph[1] = 0x1234;
  // Slots 0 and 7 are the only ones with a nonzero word, and the description reads "2 satellites".
  AlmanacTable almanac{};
  almanac[0][0] = 1;
  almanac[7][3] = -5;
  LowPowerParams pulse;
  pulse.mode = 1;
  // The update rate and on-time are the dialog's list texts. They come back as "400 ms on every 2
  // s".
  pulse.updateRate = "2";
  pulse.onTime = "400";
  UartParams uart;
  // Only UART 1 is set. Its 8 data bits, 1 stop bit and NONE parity are shortened to "8N1".
  uart.uarts[1] = {true, "NMEA", "4800", "8", "1", "NONE"};
  PeekPokeParams poke;
  poke.poke = true;
  poke.size = 4;
  // The address and value are hex digits without a prefix, and the description adds "0x" to each.
  poke.address = "20001000";
  poke.value = "DEADBEEF";
  DrInitialUserInputParams drInput;
  drInput.latitude = 47.5;
  drInput.longitude = 8.25;
  drInput.altitude = 410;
  // The rows cover every binary builder family. Their defaults are what the {} rows show, for
  // example 9600 baud for NMEA and HDOP 7 when mode 2 is chosen in the DOP mask.
  const std::vector<Row> rows = {
      {"hot start", BuildHotStart({}), "Initialize Data Source", "hot start, 12 channels"},
      {"cold start", BuildColdStart({}), "Initialize Data Source", "cold start, 12 channels"},
      {"factory reset, system reset", BuildRcvrInit(Init(0x88), {}), "Initialize Data Source",
       "factory reset, 12 channels, system reset"},
      {"warm start with position", BuildRcvrInit(warm, {}), "Initialize Data Source",
       "warm start (init), 10 channels, debug data, position -2700000, -4300000, 3850000 m, "
       "week 2345"},
      {"ZelvoDR initialisation", BuildDrInit(With<DrInitParams>([](auto& p) { p.cfgBits = 0x40; })),
       "ZelvoDR Initialization", "hot start, 12 channels"},
      {"switch to NMEA", BuildNmeaMode({}), "Switch to NMEA Protocol",
       "GGA 1 s, GSA 1 s, GSV 5 s, RMC 1 s, 9600 baud"},
      {"main port", BuildSetSerialPort({38400, 8, 1, "ODD"}), "Set Main Serial Port",
       "38400 baud, 8 data bits, odd parity, 1 stop bit"},
      {"DGPS port", BuildSetDgpsSerialPort({9600, 7, 2, "EVEN"}), "Set DGPS Serial Port",
       "9600 baud, 7 data bits, even parity, 2 stop bits"},
      {"user1", BuildFixed(FixedCommand::kUser1Protocol), "Switch Protocol", "User1"},
      {"mode mask", BuildModeMask({}), "Mode Control",
       "degraded clock then direction hold, 30 s, dead reckoning 5 s, altitude hold automatic, "
       "track smoothing off"},
      {"mode mask, fixed altitude", BuildModeMask(With<ModeMaskParams>([](auto& p) {
         p.altHoldMode = 1;
         p.altitude = 250;
         p.drEnabled = false;
       })),
       "Mode Control",
       "degraded clock then direction hold, 30 s, no dead reckoning, altitude hold always at "
       "250 m, track smoothing off"},
      {"DOP mask", BuildDopMask({2, 10, 10, 7}), "DOP Mask Control", "HDOP 7"},
      {"DGPS mode", BuildDgpsMode({1, 99}), "DGPS Mode", "exclusive, timeout 99 s"},
      {"elevation mask", BuildElevationMask({5.0, 15.0}), "Elevation Mask",
       "elevation mask 15.0 deg"},
      {"negative elevation mask", BuildElevationMask({5.0, -2.5}), "Elevation Mask",
       "elevation mask -2.5 deg"},
      {"power mask", BuildPowerMask({28, 33}), "Power Mask", "power mask 33 dBHz"},
      {"static navigation", BuildStaticNav({true}), "Static Navigation", "enabled"},
      {"DGPS source SBAS", BuildDgpsSource({1, true, 0, true, 100}), "DGPS Source Control", "SBAS"},
      {"DGPS source beacon", BuildDgpsSource({3, false, 300000, false, 200}), "DGPS Source Control",
       "internal beacon, 300000 Hz, 200 bps"},
      {"SBAS", BuildSbas({129, 1, 0}), "Set SBAS Parameters",
       "PRN 129, integrity mode, default timeout"},
      {"message rate", BuildMsgRate({1, 5, false}), "Set Message Rate", "MID 2 every 5 s"},
      {"message rate off, now", BuildMsgRate({3, 0, true}), "Set Message Rate",
       "MID 4 off, send now"},
      {"debug data", BuildMsgRate({kMsgRateDebugIndex, 1, false}), "Set Message Rate",
       "debug data on"},
      {"poll command parameters", BuildPollCmdParams({139}), "Poll Command Parameters",
       "MID 139 (Elevation Mask)"},
      {"poll version", BuildFixed(FixedCommand::kPollSwVersion), "Poll Software Version", ""},
      {"poll navigation parameters", BuildFixed(FixedCommand::kPollNavParameters),
       "Poll Navigation Parameters", ""},
      {"poll ephemeris", BuildFixed(FixedCommand::kPollEphemeris), "Poll Ephemeris",
       "all satellites"},
      {"set ephemeris", BuildSetEphemeris(eph), "Set Ephemeris (upload)", "SV 12"},
      {"set almanac", BuildSetAlmanac(almanac), "Set Almanac (upload)", "2 satellites"},
      {"operating mode", BuildOpMode({3, 5, 20, false, false}), "Switch Operating Mode",
       "test 3, SV 5, 20 s"},
      {"operating mode normal", BuildOpMode({}), "Switch Operating Mode", "normal"},
      {"PulsePower", BuildLowPower(pulse)[0], "Set PulsePower Parameters",
       "PulsePower, 400 ms on every 2 s"},
      {"continuous power", BuildLowPower({})[0], "Set PulsePower Parameters", "continuous power"},
      {"low-power acquisition", BuildLowPower({})[1], "Low Power Acquisition Parameters",
       "max off 30000 ms, max search 120000 ms, Fix-On-Demand period 1800 s, adaptive off"},
      {"APM", BuildApm(With<ApmParams>([](auto& p) { p.enabled = true; })),
       "Advanced Power Management",
       "enabled, 20 s between fixes, horizontal error 20 Meters, duty cycle 50%"},
      {"APM off", BuildApm({}), "Advanced Power Management", "disabled"},
      {"UART", BuildUart(uart), "Set UART Configuration", "UART 1 NMEA 4800 baud 8N1"},
      {"KC2x", BuildKc2x({3, 57600}), "Switch KC2x SW Config", "config 3"},
      {"BT paired device", BuildBtPaired({4}), "Get Paired Device", "device 4"},
      {"BT address", BuildFixed(FixedCommand::kBtAddress), "Poll Bluetooth Address", ""},
      {"peek", BuildPeekPoke(With<PeekPokeParams>([](auto& p) { p.address = "1000"; }), 0),
       "Peek/Poke Memory", "peek 1 byte at 0x1000"},
      {"poke", BuildPeekPoke(poke, 0), "Peek/Poke Memory",
       "poke 4 bytes at 0x20001000 = 0xDEADBEEF"},
      {"ephemeris state", BuildFixed(FixedCommand::kEphemerisState), "Poll Ephemeris State",
       "all satellites"},
      {"disable broadcast ephemeris", BuildFixed(FixedCommand::kDisableBroadcastEph),
       "Disable Broadcast Ephemeris", ""},
      {"IF bandwidth", BuildIfBw({1}), "IF BW Mode", "narrow"},
      {"RF power", BuildRfPower({1}), "RF Power Mode", "low"},
      {"IF test point", BuildIfTestPoint({1}), "IF Test Point Access Mode", "V_TUNE"},
      {"AGC", BuildAgc({"1A2B"}), "External/Internal AGC", "value 0x1A2B"},
      {"AGC poll", BuildFixed(FixedCommand::kAgcIfBandwidthPoll), "Poll AGC IF Bandwidth Mode", ""},
      {"DR navigation mode", BuildDrNavMode({2}), "Navigation Mode Control",
       "DR navigation with current GPS calibration"},
      {"DR gyro calibration", BuildDrGyroCal({1}), "Gyro Factory Calibration",
       "start gyro scale factor calibration"},
      {"DR sensor parameters", BuildDrSensorParams({4, 2.5, 22.5}), "DR Sensor's Parameters",
       "speed scale 4, gyro bias 2.5000 V, gyro scale 22.500 mV/(deg/s)"},
      {"DR poll validity", BuildFixed(FixedCommand::kDrPollValidity), "Poll DR Validity", ""},
      {"DR initial input", BuildDrInitialUserInput(drInput), "Set DR Initial User Input",
       "position 47.5000000, 8.2500000 deg, 410.00 m"},
      {"DR generic sensor", BuildDrGenericSensorSet({}), "Set Generic Sensor Parameters",
       "kinds 0, 0, 0, 0, 0"},
      {"DR generic sensor poll", BuildDrGenericSensorPoll(), "Poll Generic Sensor Parameters", ""},
  };
  // Each row is described from its raw bytes alone, so the describer must work out the family from
  // the MID.
  for (const Row& r : rows) {
    const CommandWords w = DescribeBinaryCommand(r.payload.data(), r.payload.size());
    EXPECT_EQ(w.label, r.label) << r.what;
    EXPECT_EQ(w.parameters, r.parameters) << r.what;
  }
}

// Bytes that no builder makes (a message typed by hand, one cut short, an
// unknown MID) keep their name and show no parameters, and nothing reads
// past the end.
TEST(CommandWords, BytesNoBuilderMakesShowNoParameters) {
  // A malformed payload keeps its family label but gets empty parameters. An unknown MID takes its
  // label from a name per MID, and a MID with no name falls back to "MID n".
  const std::vector<Row> rows = {
      {"initialisation cut short", {128, 0, 0, 0, 1}, "Initialize Data Source", ""},
      {"elevation mask with a byte more", {139, 0, 50, 0, 150, 7}, "Elevation Mask", ""},
      {"mode mask with a reserved byte set",
       {136, 9, 1, 1, 0, 1, 0, 0, 0, 0, 0, 30, 5, 0},
       "Mode Control",
       ""},
      {"message rate for a MID it cannot set",
       {166, 0, 200, 1, 0, 0, 0, 0},
       "Set Message Rate",
       ""},
      {"operating mode word unknown", {150, 0x12, 0x34, 0, 1, 0, 10}, "Switch Operating Mode", ""},
      {"only the MID", {172}, "MID_DrIn", ""},
      {"unknown MID", {250, 1, 2}, "MID_BufferTerminated", ""},
      {"a MID without a label", {190, 1}, "MID 190", ""},
  };
  for (const Row& r : rows) {
    const CommandWords w = DescribeBinaryCommand(r.payload.data(), r.payload.size());
    EXPECT_EQ(w.label, r.label) << r.what;
    EXPECT_EQ(w.parameters, r.parameters) << r.what;
  }
  // A null pointer with zero length gives an empty label.
  EXPECT_EQ(DescribeBinaryCommand(nullptr, 0).label, "");
}

TEST(CommandWords, NmeaCommandsByTheirBuilders) {
  // A zeroed time is passed to the builders. None of these rows sets usePcTime.
  const UtcTime utc{};
  // 0x03 gives the form that carries position and week.
  RcvrInitParams full = Init(0x03);
  full.x = 1;
  full.y = 2;
  full.z = 3;
  full.week = 2100;
  struct NmeaRow {
    std::string sentence;
    const char* label;
    const char* parameters;
  };
  // Builder output is described both bare and framed with "$" and "*00\r\n". A sentence the
  // describer does not know keeps its name as the label, and empty or "$"-only input gives no
  // label.
  const std::vector<NmeaRow> rows = {
      {"$" + BuildRcvrInitNmea(Init(0x40), utc)[0] + "*00\r\n", "Initialize Data Source",
       "hot start, 12 channels"},
      {BuildRcvrInitNmea(Init(0x88), utc)[0], "Initialize Data Source",
       "factory reset, 12 channels"},
      {BuildRcvrInitNmea(full, utc)[0], "Initialize Data Source",
       "warm start (init), 12 channels, position 1, 2, 3 m, week 2100"},
      {BuildRcvrInitNmea(Init(0x20), utc)[1], "NMEA Debug Messages", "on"},
      {BuildSwitchToBinaryNmea("115200"), "Switch to Zelvo Protocol",
       "115200 baud, 8 data bits, no parity, 1 stop bit"},
      {"ROVA103,00,01,00,01", "NMEA Query/Rate Control", "query GGA"},
      {"$ROVA103,03,00,05,01*27\r\n", "NMEA Query/Rate Control", "GSV every 5 s"},
      {BuildIfBwNmea({0}), "IF BW Mode", "wide"},
      {BuildRfPowerNmea({1}), "RF Power Mode", "low"},
      {BuildKc2xNmea({7, 57600}), "Switch KC2x SW Config", "config 7"},
      {"$PSRF100,1,9600,8,1,0*0C\r\n", "PSRF100", ""},
      {"", "", ""},
      {"$", "", ""},
  };
  for (const NmeaRow& r : rows) {
    const CommandWords w = DescribeNmeaCommand(r.sentence);
    EXPECT_EQ(w.label, r.label) << r.sentence;
    EXPECT_EQ(w.parameters, r.parameters) << r.sentence;
  }
}

}  // namespace
}  // namespace zelvo
