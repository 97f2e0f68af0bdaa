/*
 * Checks the dead-reckoning view models against exact strings, so both scaling and decimal places
 * are fixed. DrNavStatusLines, DrNavStateRows and NavSubsysRows turn decoded records into label
 * texts. CDrSensorModel takes whole CData messages through OnMessage and shows the latest texts
 * through Texts. The wheel-tick and sense-graph helpers turn records into chart geometry, colours
 * and means. Records are value-initialised, so every field a test does not set is zero. A burst
 * test checks that reading Texts once after many messages gives what reading after each message
 * gives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "messages/cdata.h"
#include "views_model/dr_graphs.h"
#include "views_model/dr_sensor_model.h"
#include "views_model/dr_status_model.h"

namespace {

using namespace zelvo::views;

// An all-zero status record with header 48/1, so only the field a case sets can make a line
// Invalid.
zelvo::DrNavStatusRecord NavStatus(double version) {
  zelvo::DrNavStatusRecord r{};
  r.mid = 48;
  r.sid = 1;
  r.layoutVersion = version;
  return r;
}

TEST(DrStatus, ValidityLettersUpperCaseWhereTheBitIsSet) {
  struct Case {
    const char* name;
    void (*set)(zelvo::DrNavStatusRecord&);
    int line;
    const char* text;
  };
  // Each case sets one field and checks one line. Letters are upper case where their bit is set.
  // 0x80 on the nav word lies outside its letters and still reads Valid. status[0] feeds two
  // lines: 0x02 makes lines[2] Invalid but leaves lines[3] Valid. lines[15] reads Invalid for bit
  // 7 alone, with no letter list.
  const Case cases[] = {
      {"nav 0x41", [](zelvo::DrNavStatusRecord& r) { r.navStatus = 0x41; }, 0,
       "DR Nav: Invalid (C d c h p s G)"},
      {"nav bit 7 is not read", [](zelvo::DrNavStatusRecord& r) { r.navStatus = 0x80; }, 0,
       "DR Nav: Valid"},
      {"data word bits 10 and 0", [](zelvo::DrNavStatusRecord& r) { r.dataStatus = 0x0401; }, 1,
       "DR Data: Invalid (T m i w b t d c m s G)"},
      {"one byte, two lines: low half", [](zelvo::DrNavStatusRecord& r) { r.status[0] = 0x02; }, 2,
       "DR Cal: Invalid (g s G g)"},
      {"one byte, two lines: high half", [](zelvo::DrNavStatusRecord& r) { r.status[0] = 0x02; }, 3,
       "Gyro Bias Cal: Valid"},
      {"gyro bias bits 6..4", [](zelvo::DrNavStatusRecord& r) { r.status[0] = 0x50; }, 3,
       "Gyro Bias Cal: Invalid (H c D)"},
      {"across reset", [](zelvo::DrNavStatusRecord& r) { r.status[2] = 0x01; }, 6,
       "DR Nav across Reset: Invalid (s N)"},
      {"bit 7 alone", [](zelvo::DrNavStatusRecord& r) { r.status[6] = 0x80; }, 15,
       "DR Nav State Upd: Invalid"},
      {"ampersands kept for the form", [](zelvo::DrNavStatusRecord& r) { r.status[6] = 0x08; }, 13,
       "Gyro Bias && SF Cal Upd: Invalid (H v p d)"},
      {"capital GPS when invalid", [](zelvo::DrNavStatusRecord& r) { r.status[9] = 0x04; }, 18,
       "GPS Pos for DR: Invalid (P e f)"},
      {"Gps when valid", [](zelvo::DrNavStatusRecord& r) { r.status[9] = 0x08; }, 18,
       "Gps Pos for DR: Valid"},
      {"velocity for DR", [](zelvo::DrNavStatusRecord& r) { r.status[9] = 0x90; }, 19,
       "GPS Vel for DR: Invalid (H s e F)"},
  };
  // A fresh record per case, so no bit from an earlier case carries over.
  for (const Case& c : cases) {
    zelvo::DrNavStatusRecord r = NavStatus(1.0);
    c.set(r);
    EXPECT_EQ(DrNavStatusLines(r)[static_cast<std::size_t>(c.line)], c.text) << c.name;
  }
}

TEST(DrStatus, DwsLinesOnlyForLayoutVersionTwo) {
  const auto v1 = DrNavStatusLines(NavStatus(1.0));
  // Lines from index 20 up to kDrStatusLines stay empty unless layoutVersion is 2.0.
  for (int i = 20; i < kDrStatusLines; ++i) EXPECT_EQ(v1[static_cast<std::size_t>(i)], "");
  const auto v2 = DrNavStatusLines(NavStatus(2.0));
  EXPECT_EQ(v2[20], "DWS Hdg Rate SF Cal: Valid");
  EXPECT_EQ(v2[21], "DWS Hdg Rate SF Upd: Valid");
  EXPECT_EQ(v2[22], "DWS Speed SF Cal: Valid");
  EXPECT_EQ(v2[23], "DWS Speed SF Upd: Valid");

  zelvo::DrNavStatusRecord r = NavStatus(2.0);
  r.dwsHdgRateSfCal = 0x80;  // no letter for bit 7, but non-zero
  r.dwsHdgRateSfUpd = 0x41;
  r.dwsSpeedSfCal = 0x1010;
  r.dwsSpeedSfUpd = 0x21;
  // Any non-zero DWS word reads Invalid, even when it has no upper-case letter: 0x80 on lines[20]
  // lists only a lower-case letter.
  const auto lines = DrNavStatusLines(r);
  EXPECT_EQ(lines[20], "DWS Hdg Rate SF Cal: Invalid (s)");
  EXPECT_EQ(lines[21], "DWS Hdg Rate SF Upd: Invalid (G p r l h l V)");
  EXPECT_EQ(lines[22], "DWS Speed SF Cal: Invalid (L r L r)");
  EXPECT_EQ(lines[23], "DWS Speed SF Upd: Invalid (D a e a h S)");
}

TEST(DrStatus, NavStateValuesScaledWithTheirErrors) {
  zelvo::DrNavStateRecord r{};
  r.mid = 48;
  r.sid = 2;
  r.speed = 1234;
  r.speedErr = 56;
  r.speedSf = -123;
  r.speedSfErr = 45;
  r.hdgRate = -250;
  r.hdgRateErr = 10;
  r.gyroBias = -75;
  r.gyroBiasErr = 3;
  r.hdgRateSf = 10050;
  r.hdgRateSfErr = 7;
  r.posErr = 123456;
  r.hdgErr = 99;
  r.reverse = 1;
  r.heading = 35999;
  r.layoutVersion = 1.0;
  // Fixed point: speed 1234 reads 12.34 and posErr 123456 reads 1234.56 (hundredths). speedSf -123
  // reads -0.0123 and hdgRateSf 10050 reads 1.0050 (ten-thousandths). Heading 35999 reads 359.99,
  // and reverse 1 reads as R.
  auto rows = DrNavStateRows(r);
  const DrValueRow v1[] = {
      {"DR Spd: 12.34", "Error: 0.56"},
      {"DR Spd SF: -0.0123", "Error: 0.0045"},
      {"DR Hdg Rte: -2.50", "Error: 0.10"},
      {"DR Hdg Rte SF: 1.0050", "Error: 0.0007"},
      {"Total DR Pos Error: 1234.56", ""},
      {"Total DR Hdg Error: 0.99", ""},
      {"Dir: R", ""},
      {"DR Hdg: 359.99", ""},
  };
  for (std::size_t i = 0; i < std::size(v1); ++i) EXPECT_EQ(rows[i], v1[i]) << i;
  EXPECT_EQ(rows[8], DrValueRow{}) << "version 1 has no package line";

  r.layoutVersion = 2.0;
  r.reverse = 0;
  r.sensorPackage = 1;
  r.odoSpeed = 1500;
  r.pair[0] = {10100, 20};                             // Odo Spd SF
  r.pair[4] = {-9900, 30};                             // RR Wheel Spd SF
  r.pair[5] = {static_cast<std::int16_t>(-42), 1600};  // R-Axle Spd Delta 55, Avg Spd 57
  r.pair[6] = {12, static_cast<std::uint16_t>(-300)};  // R-Axle Avg Spd error 59, Hdg Rte 61
  r.pair[7] = {5, 0};                                  // its error 63
  // Version 2 adds rows from index 8 on. The pairs are read across their boundaries. pair[5]'s
  // second word, 1600, is the axle speed 16.00, and its error 12 (0.12) is pair[6]'s first word.
  // pair[6]'s second word holds -300 stored unsigned and is read signed as -3.00. Its error 5
  // comes from pair[7].
  rows = DrNavStateRows(r);
  EXPECT_EQ(rows[6].value, "Dir: F");
  EXPECT_EQ(rows[8].value, "Sensor Package: Wheel Speed && Odo");
  EXPECT_EQ(rows[9].value, "Odo Speed: 15.00");
  // Scale factor 10100 reads 1.01 and its error 20 reads 0.00: these rows keep two decimals of
  // ten-thousandths, so 0.002 rounds away.
  EXPECT_EQ(rows[10], (DrValueRow{"Odo Spd SF: 1.01", "Error: 0.00"}));
  EXPECT_EQ(rows[14], (DrValueRow{"RR Wheel Spd SF: -0.99", "Error: 0.00"}));
  EXPECT_EQ(rows[15], (DrValueRow{"R-Axle Spd Delta: -0.42", ""}));
  EXPECT_EQ(rows[16], (DrValueRow{"R-Axle Avg Spd: 16.00", "Error: 0.12"}));
  EXPECT_EQ(rows[17], (DrValueRow{"R-Axle Hdg Rte: -3.00", "Error: 0.05"}));
  EXPECT_EQ(rows[18], (DrValueRow{"Gyro Bias: -0.75", "Error: 0.03"}));

  struct Package {
    int value;
    const char* text;
  };
  // Packages 0 and 1 have names; any other value, such as 7, reads Unknown.
  for (const Package& p :
       {Package{0, "Sensor Package: Gyro && Odo"}, Package{1, "Sensor Package: Wheel Speed && Odo"},
        Package{7, "Sensor Package: Unknown"}}) {
    r.sensorPackage = static_cast<std::uint8_t>(p.value);
    EXPECT_EQ(DrNavStateRows(r)[8].value, p.text);
  }
}

TEST(DrStatus, NavSubsystemValues) {
  zelvo::NavSubsysRecord r{};
  r.mid = 48;
  r.sid = 3;
  r.gpsHdgRate = -1234;
  r.w1[0] = 5;
  r.w1[1] = 9000;
  r.w1[2] = 12;
  r.w1[3] = 2750;
  r.w1[4] = 30;
  r.gpsPosErr = 4321;
  r.w2[0] = static_cast<std::uint16_t>(-10);
  r.w2[5] = 7;
  r.drPosErr = 100;
  // w1 holds error, heading, error, speed and error in turn: 5 gives 0.05, 9000 gives 90.00 and
  // 2750 gives 27.50. gpsHdgRate -1234 shows four decimals, -12.3400. w2[0] holds -10 stored
  // unsigned and is read signed as -0.1000.
  const auto rows = NavSubsysRows(r);
  EXPECT_EQ(rows[0], (DrValueRow{"Gps Hdg Rte: -12.3400", "Error: 0.05"}));
  EXPECT_EQ(rows[1], (DrValueRow{"Gps Hdg (T): 90.00", "Error: 0.12"}));
  EXPECT_EQ(rows[2], (DrValueRow{"Gps Spd: 27.50", "Error: 0.30"}));
  EXPECT_EQ(rows[3], (DrValueRow{"Gps Pos Error: 43.21", ""}));
  EXPECT_EQ(rows[4], (DrValueRow{"DR Hdg Rte: -0.1000", "Error: 0.00"}));
  EXPECT_EQ(rows[6], (DrValueRow{"DR Spd: 0.00", "Error: 0.07"}));
  EXPECT_EQ(rows[7], (DrValueRow{"DR Pos Error: 1.00", ""}));
}

TEST(DrStatus, InitialLabelsAreTheBareNames) {
  // Before any message each label is its bare name with nothing after the colon; rows that have no
  // error keep an empty error text.
  const DrStatusTexts t = DrStatusInitialTexts();
  EXPECT_EQ(t.status[0], "DR Nav:");
  EXPECT_EQ(t.status[23], "DWS Speed SF Upd:");
  EXPECT_EQ(t.state[0], (DrValueRow{"DR Spd:", "Error:"}));
  EXPECT_EQ(t.state[9].value, "Odo Speed:");
  EXPECT_EQ(t.subsys[3], (DrValueRow{"Gps Pos Error:", ""}));
}

// Each test owns one heap CData and one model; WheelTick refills the store's wheel-tick record,
// feeds it and returns the model's texts.
class DrSensorTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CDrSensorModel model;

  const DrSensorTexts& WheelTick(int type) {
    store->mid = 172;
    store->sid = 9;
    zelvo::WheelTickRecord& r = store->wheelTick;
    // Reset first, so no field from an earlier call remains.
    r = {};
    r.sensorType = static_cast<std::uint8_t>(type);
    r.count = 3;
    r.reverse = 0x0403;  // data sets 0, 1 and 10
    // Every entry up to kMaxDrInEntries is filled although count is 3, so the test can show rows
    // past the count.
    for (int i = 0; i < zelvo::kMaxDrInEntries; ++i) {
      r.entry[i].validity = 0x3E;
      r.entry[i].timeTag = 1000u + static_cast<std::uint32_t>(i);
      r.entry[i].odoSpeed = 1250;
      r.entry[i].wheel[0] = static_cast<std::uint16_t>(-200);
      r.entry[i].wheel[1] = 300;
      r.entry[i].wheel[2] = 1668;
      r.entry[i].wheel[3] = 40;
    }
    // OnMessage reports whether the texts were updated; every sensor type used here must update
    // them.
    EXPECT_TRUE(model.OnMessage(*store));
    return model.Texts();
  }
};

TEST_F(DrSensorTest, WheelTickColumnsBySensorType) {
  struct Case {
    int type;
    const char* dataType;
    std::array<const char*, 5> row;
  };
  // wheel[0] holds -200 stored unsigned. Gyro types read it signed as -2.00 deg/s. Pulse and speed
  // types read it unsigned, as 65336 pulses or 653.36 in hundredths. Type 9 shows 300 as 15.00 deg
  // and 1668 as 1.67. Type 10 uses three or four decimals, putting 300 at 0.180, 1668 at 1.000 and
  // 40 at 0.024 m/s².
  const Case cases[] = {
      {1,
       "Sensor Data Type: Gyro, Speed Data, and Reverse",
       {"Odo Spd: 12.50 m/s", "Gyro: -2.00 deg/s", "n/a:", "n/a:", "n/a:"}},
      {5,
       "Sensor Data Type: Gyro, Speed Data, NO Reverse",
       {"Odo Spd: 12.50 m/s", "Gyro: -2.00 deg/s", "n/a:", "n/a:", "n/a:"}},
      {2,
       "Sensor Data Type: 4 Wheel Pulses, and Reverse",
       {"Odo Spd: 12.50 m/s", "RF: 65336.00 pulses", "LF: 300.00 pulses", "RR: 1668.00 pulses",
        "LR: 40.00 pulses"}},
      {7,
       "Sensor Data Type: 4 Wheel Speed, NO Reverse",
       {"Odo Spd: 12.50 m/s", "RF: 653.36 m/s", "LF: 3.00 m/s", "RR: 16.68 m/s", "LR: 0.40 m/s"}},
      {4,
       "Sensor Data Type: 4 Wheel Angular Speed, and Reverse",
       {"Odo Spd: 12.50 m/s", "RF: 653.36 rad/s", "LF: 3.00 rad/s", "RR: 16.68 rad/s",
        "LR: 0.40 rad/s"}},
      {9,
       "Sensor Data Type: Gyro, Speed Data, Reverse, Steering Wheel Angle, Longitudinal "
       "Acceleration, Lateral Acceleration",
       {"Odo Spd: 12.50 m/s", "Gyro: -2.00 deg/s", "Steering Wheel: 15.00 deg",
        "Long Acc: 1.67 m/s²", "Lat Acc: 0.04 m/s²"}},
      {10,
       "Sensor Data Type: Yaw Rate Gyro, Down Accel(Z), Long Accel(X), Lat Accel(Y)",
       {"Odo Spd: 12.5000 m/s", "Gyro: -2.000 deg/s", "Down Acc: 0.180 m/s²",
        "Long Acc: 1.000 m/s²", "Lat Acc: 0.024 m/s²"}},
  };
  for (const Case& c : cases) {
    const DrSensorTexts& t = WheelTick(c.type);
    EXPECT_EQ(t.dataType, c.dataType) << c.type;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(t.values[0][k], c.row[k]) << c.type << " column " << k;
      EXPECT_EQ(t.values[10][k], c.row[k]) << "all eleven rows, whatever the count";
    }
    // Only type 10 names a package of its own; every other type here shows the same package.
    EXPECT_EQ(t.package, c.type == 10 ? "Sensor Package: Dashboard DR II"
                                      : "Sensor Package: Wheel Speed && Odo");
  }
  // Type 3 checks the shared texts. Count 3 gives the valid count. Reverse 0x0403 shows eleven
  // digits with bit 0 first. Entry 2's timeTag is 1002, and validity 0x3E prints as eight binary
  // digits.
  const DrSensorTexts& t = WheelTick(3);
  EXPECT_EQ(t.valid, "# of Valid: 3");
  EXPECT_EQ(t.reverse, "Reverse: 1 1 0 0 0 0 0 0 0 0 1") << "bit 0 first";
  EXPECT_EQ(t.time[2], "Time: 1002");
  EXPECT_EQ(t.validity[2], "Validity: 00111110");
}

TEST_F(DrSensorTest, DrDataBlock) {
  store->mid = 48;
  store->sid = 8;
  zelvo::DrDataBlkRecord& r = store->drDataBlk;
  r = {};
  r.sensorPackage = 2;
  r.validCount = 10;
  r.reverse = 0x0201;  // samples 9 and 0
  r.sample[0] = {4000000000u, 2000, -150};
  ASSERT_TRUE(model.OnMessage(*store));
  const DrSensorTexts& t = model.Texts();
  EXPECT_EQ(t.package, "Sensor Package: Odo && Cmp");
  EXPECT_EQ(t.valid, "# of Valid: 10");
  // A data block shows ten reverse digits, not eleven, starting from bit 9.
  EXPECT_EQ(t.reverse, "Reverse: 1 0 0 0 0 0 0 0 0 1") << "bit 9 first";
  // 4000000000 is printed unsigned, beyond the range of a signed 32-bit int.
  EXPECT_EQ(t.time[0], "Time: 4000000000");
  // Odo 2000 gives 20.00 m/s and -150 gives -1.50 deg/s, both in hundredths.
  EXPECT_EQ(t.values[0][0], "Odo Spd: 20.00 m/s");
  EXPECT_EQ(t.values[0][1], "Gyro Hdg Rte: -1.50 deg/s");
  // Rows past the ten samples of a data block stay empty.
  EXPECT_EQ(t.time[10], "");
  // Package 9 has no name, so the package text keeps its earlier value.
  r.sensorPackage = 9;
  model.OnMessage(*store);
  EXPECT_EQ(model.Texts().package, "Sensor Package: Odo && Cmp") << "an unknown package leaves it";
}

TEST_F(DrSensorTest, SensorDataOfTypeTwelveOnly) {
  store->mid = 172;
  store->sid = 14;
  zelvo::SensorDataRecord& r = store->sensorData;
  r = {};
  r.sensorType = 11;
  // Sensor data is taken only for sensorType 12; type 11 is refused.
  EXPECT_FALSE(model.OnMessage(*store));
  r.sensorType = 12;
  r.count = 1;
  // Entry: validity, time tag, five values, then 0. The columns are reordered: value[4] 50 is
  // Gyro2 0.500 and value[0] -1234 is Gyro -12.340. The counts 16358, -1668 and 834 read 9.807,
  // -1.000 and 0.500 m/s² as down, long and lat.
  r.entry[0] = {0x01FF, 777, {-1234, 16358, -1668, 834, 50}, 0};
  ASSERT_TRUE(model.OnMessage(*store));
  const DrSensorTexts& t = model.Texts();
  EXPECT_EQ(t.package, "Sensor Package: Gyroscopes && Accelerometers");
  EXPECT_EQ(t.values[0][0], "Gyro2: 0.500 deg/s");
  EXPECT_EQ(t.values[0][1], "Gyro: -12.340 deg/s");
  EXPECT_EQ(t.values[0][2], "Down Acc: 9.807 m/s²");
  EXPECT_EQ(t.values[0][3], "Long Acc: -1.000 m/s²");
  EXPECT_EQ(t.values[0][4], "Lat Acc: 0.500 m/s²");
  EXPECT_EQ(t.time[0], "Time: 777");
  EXPECT_EQ(t.validity[0], "Validity: 11111111") << "low eight bits";
  EXPECT_EQ(t.valid, "# of Valid: 1");
}

// A model read once after a burst of messages shows what one read after
// every message shows: the three kinds mixed, with unknown packages and
// wheel-tick types (which leave some texts as they were), sensor data of
// another type (not shown), and bursts longer than the records it keeps.
TEST(DrSensorBursts, ReadOnceShowsWhatEachMessageShows) {
  // Fixed seed, so every run feeds the same messages and a failing burst repeats.
  std::mt19937 rng(11);
  auto byte = [&rng] { return static_cast<std::uint8_t>(rng() & 0xFF); };
  auto fill = [&byte](void* p, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = byte();
  };
  auto store = std::make_unique<CData>();
  CDrSensorModel eachMessage, onceABurst;
  for (int burst = 0; burst < 300; ++burst) {
    // Bursts of 1 to 90 messages, some longer than the rows a model keeps.
    const int length = 1 + static_cast<int>(rng() % 90);
    for (int k = 0; k < length; ++k) {
      switch (rng() % 3) {
        case 0:
          store->mid = 48;
          store->sid = 8;
          // Random bytes fill the whole record, then the selector is forced: package 0 to 2, or
          // the unnamed 9 one time in four.
          fill(&store->drDataBlk, sizeof store->drDataBlk);
          store->drDataBlk.sensorPackage =
              static_cast<std::uint8_t>(rng() % 4 == 3 ? 9 : rng() % 3);
          break;
        case 1:
          store->mid = 172;
          store->sid = 9;
          fill(&store->wheelTick, sizeof store->wheelTick);
          store->wheelTick.sensorType = static_cast<std::uint8_t>(rng() % 12);  // 0, 11 unknown
          break;
        default:
          store->mid = 172;
          store->sid = 14;
          fill(&store->sensorData, sizeof store->sensorData);
          // One sensor-data message in five has type 11 and is refused.
          store->sensorData.sensorType = rng() % 5 == 0 ? 11 : 12;
          break;
      }
      // Both models must accept or refuse each message alike.
      EXPECT_EQ(eachMessage.OnMessage(*store), onceABurst.OnMessage(*store));
      (void)eachMessage.Texts();
    }
    // The model read once per burst must show what the model read after every message shows.
    ASSERT_EQ(onceABurst.Texts(), eachMessage.Texts()) << "burst " << burst;
  }
}

TEST(WheeltickGraph, LayoutOfThreeRows) {
  // Height 330 gives three rows at a pitch of 100, starting at 30, 130 and 230, the last ending at
  // 325. Width 300 has room for a chart; 289 does not.
  const WheeltickLayout l = LayoutWheeltickView(300, 330);
  EXPECT_EQ(l.pitch, 100);
  EXPECT_EQ(l.rows[0].top, 30);
  EXPECT_EQ(l.rows[2].top, 230);
  EXPECT_EQ(l.rows[2].bottom, 325);
  EXPECT_EQ(l.rows[0].s, 1);
  EXPECT_EQ(l.rows[0].wg, 52);
  EXPECT_EQ(l.scaleFontHeight, 15);
  EXPECT_EQ(LayoutWheeltickView(289, 330).rows[0].s, 0) << "too narrow for a chart";
  EXPECT_FALSE(LayoutWheeltickView(289, 330).rows[0].HasChart());
}

TEST(WheeltickGraph, ValuesOnTheRowScale) {
  SignalRowGeometry row;
  row.h = 84;  // plotting height h - 4 = 80
  struct Case {
    int low, high, value, y;
  };
  // SampleY maps low..high onto h - 4 pixels, raised 3 from the bottom. For -100..1000, value 0
  // lies 100/1100 of the way up 80 pixels, 7.27, which becomes 7, so y = 84 - 10 = 74.
  const Case cases[] = {
      {-200, 200, 0, 84 - (40 + 3)},    // the zero line at mid-height
      {-200, 200, -200, 84 - 3},        // the bottom of the plotting area
      {-200, 200, 200, 84 - (80 + 3)},  // the top
      {-100, 1000, 0, 84 - (7 + 3)},
      {5, 5, 5, 84 - 3},  // a range of no width does not divide by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ((WheeltickScale{c.low, c.high}.SampleY(row, c.value)), c.y)
        << c.low << ".." << c.high << " value " << c.value;
  zelvo::CSigViewSettings s;
  // Default settings give the first row -100..1000 and the third -200..200.
  const auto scales = WheeltickScales(s);
  EXPECT_EQ(scales[0].low, -100);
  EXPECT_EQ(scales[0].high, 1000);
  EXPECT_EQ(scales[2].low, -200);
  EXPECT_EQ(scales[2].high, 200);
}

TEST(WheeltickGraph, SampleColoursFollowValidityAndSign) {
  zelvo::WheelTickRecord r{};
  struct Case {
    int validity, w1, w2, w3, w4;
    SatColour odo, front, rear;
  };
  using C = SatColour;
  // Columns: validity, four wheel words, then the expected odo, front and rear colours. A missing
  // validity bit makes its sample red: bit 1 odo, bits 2 and 3 front, bit 4 rear. Otherwise front
  // and rear are green when their wheel difference is zero or more and blue when it is negative.
  const Case cases[] = {
      {0x3E, 10, 4, 4, 10, C::kGreen, C::kGreen, C::kBlue},
      {0x3C, 10, 4, 4, 4, C::kRed, C::kGreen, C::kGreen},
      {0x3A, 10, 4, 4, 10, C::kGreen, C::kRed, C::kBlue},  // bit 2 missing: front red
      {0x36, 10, 4, 4, 10, C::kGreen, C::kRed, C::kBlue},  // bit 3 missing
      {0x2E, 4, 10, 4, 10, C::kGreen, C::kBlue, C::kRed},  // bit 4 missing: rear red
      {0x00, 4, 10, 4, 10, C::kRed, C::kRed, C::kRed},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Entry i: validity, time tag 0, odo 500, the four wheel words, then 0.
    r.entry[i] = {static_cast<std::uint8_t>(c.validity),
                  0,
                  500,
                  {static_cast<std::uint16_t>(c.w1), static_cast<std::uint16_t>(c.w2),
                   static_cast<std::uint16_t>(c.w3), static_cast<std::uint16_t>(c.w4)},
                  0};
  }
  const WheeltickSamples s = WheeltickSamplesOf(r);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Row 0 is the odo value; rows 1 and 2 are the differences of the first and second wheel
    // pairs.
    EXPECT_EQ(s[0][i], (TickSample{500, c.odo})) << i;
    EXPECT_EQ(s[1][i], (TickSample{c.w1 - c.w2, c.front})) << i;
    EXPECT_EQ(s[2][i], (TickSample{c.w3 - c.w4, c.rear})) << i;
  }
}

TEST(SenseGraph, MeansOverTheEntries) {
  zelvo::SensorDataRecord r{};
  r.sensorType = 12;
  // With count 0 no entry is read and the mean is 0 rather than undefined.
  EXPECT_EQ(SenseMeansOf(r).yawRate, 0.0) << "no entries";
  r.count = 2;
  r.entry[0].value[0] = 100;  // g1
  r.entry[1].value[0] = 300;
  r.entry[0].value[1] = 16358;  // a1: 9.807 m/s2
  r.entry[1].value[1] = 16358;
  r.entry[0].value[4] = -500;  // g2
  r.entry[2].value[0] = 9999;  // beyond the count
  const SenseMeans m = SenseMeansOf(r);
  // Means over count entries in hundredths: (100 + 300) / 2 = 200 gives 2.0, and (-500 + 0) / 2
  // gives -2.5.
  EXPECT_DOUBLE_EQ(m.yawRate, 2.0);
  EXPECT_DOUBLE_EQ(m.gyro2Rate, -2.5);
  EXPECT_NEAR(m.down, 9.807, 1e-3);
  r.count = 200;  // more than a message holds
  // Only checks that a count beyond the entries held does not fail fatally.
  EXPECT_NO_FATAL_FAILURE(SenseMeansOf(r));
}

TEST(SenseGraph, AxesVectorsAndArcsInTheSquare) {
  SenseMeans m;
  m.down = 9.81;
  m.longitudinal = 19.62;
  m.lateral = -9.81;
  m.yawRate = 30;
  m.gyro2Rate = -15;
  // In 420 x 220 the square takes the smaller side. Axes run 100 pixels from the centre (110,
  // 110): straight up to (110, 10), or at 45 degrees 70.7 pixels each way, giving (180, 39).
  const SenseGraphGeometry g = LayoutSenseGraph(420, 220, m);  // the square is 220
  EXPECT_EQ(g.size, 220);
  EXPECT_EQ(g.e, 110);
  EXPECT_EQ(g.axes[0].end, (PointI{110, 10}));
  EXPECT_EQ(g.axes[0].mid, (PointI{110, 60}));
  EXPECT_EQ(g.axes[1].end, (PointI{210, 110}));
  EXPECT_EQ(g.axes[2].end, (PointI{180, 39}));
  EXPECT_EQ(g.axes[3].end, (PointI{110, 210}));
  EXPECT_EQ(g.axes[4].end, (PointI{10, 110}));
  EXPECT_EQ(g.axes[5].end, (PointI{39, 180}));
  EXPECT_TRUE(g.axes[0].bright);
  EXPECT_FALSE(g.axes[3].bright);
  // 9.81 m/s2 reaches the "1" mark, 19.62 the end of the axis.
  EXPECT_EQ(g.downEnd, (PointI{110, 160}));
  EXPECT_EQ(g.longEnd, (PointI{39, 180}));
  EXPECT_EQ(g.latEnd, (PointI{60, 110}));
  // The rate arcs are centred 75 pixels out on their axes. Each sweep is its rate with the sign
  // reversed: 30 gives -30 and -15 gives 15.
  EXPECT_EQ(g.yawCentre, (PointI{110, 35}));
  EXPECT_EQ(g.gyro2Centre, (PointI{185, 110}));
  EXPECT_DOUBLE_EQ(g.yawSweep, -30);
  EXPECT_DOUBLE_EQ(g.gyro2Sweep, 15);
}

}  // namespace
