/*
 * Checks the navigation and geodetic view models by feeding them receiver records and NMEA text,
 * then comparing the display strings they produce. The free formatting functions are checked
 * against tables of raw values and expected text. CNavModel is driven through a fixture that fills
 * one shared CData record and passes it to OnMessage along with a target number. That record keeps
 * every field set by earlier steps, so later messages in a test reuse those values unless they are
 * overwritten. GeodFieldsFrom is checked directly on a zeroed GeodNavRecord, which shows the unit
 * scaling of each field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "messages/cdata.h"
#include "views_model/geod_model.h"
#include "views_model/nav_model.h"

namespace {

using namespace zelvo::views;

// Held as a std::string so that each expected value can be written as a literal + kDeg.
const std::string kDeg = kDegreeSign;

TEST(NavMode, TextsOfModeOneAndTwo) {
  struct Case {
    unsigned m1, m2;
    const char* text;
  };
  // With 0x40 set, the mode name is replaced by Bad DOP, yet a dead-reckoning suffix still
  // follows, as 0x44 and 0x47 show. Likewise 0x94 is 0x80 | 0x10 | 0x04, which reads as 3d with
  // the altitude filter and Dgps.
  const Case cases[] = {
      {0x94, 0x00, "3d(AltFilter)+Dgps"},
      {0x44, 0x00, "Bad DOP"},
      {0x44, 0x01, "Bad DOP;SensDr"},
      {0x00, 0x00, "NoGps"},
      {0x01, 0x00, "1Sv"},
      {0x25, 0x00, "Ls2d(AltUsr)"},
      {0x36, 0x00, "Ls3d(AltForced)"},
      {0x0C, 0x00, "3d;Tp"},
      {0x07, 0x00, "Dr;VelDr"},
      {0x07, 0x01, "Dr;SensDr"},
      {0x04, 0x0C, "3d;DrTimeout;EditedByMI"},
      {0x47, 0x00, "Bad DOP;VelDr"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NavModeText(static_cast<std::uint8_t>(c.m1), static_cast<std::uint8_t>(c.m2)), c.text)
        << std::hex << c.m1 << "/" << c.m2;
}

TEST(NavAvailability, CountsPositionsWithASolution) {
  CNavAvailability a;
  EXPECT_EQ(a.AvailabilityPercent(), 0.0) << "no positions yet";
  a.AddPosition(0x01, 100);
  a.AddPosition(0x00, 101);
  a.AddPosition(0x02, 102);
  a.AddPosition(0x08, 103);  // only bits 0..2 count
  EXPECT_EQ(a.Positions(), 4);
  // Only 0x01 and 0x02 count as solutions, so 2 of 4 positions gives 50 percent. 0x00 and 0x08 are
  // no-nav positions, and the later one sets the last no-nav TOW to 103.
  EXPECT_EQ(a.ValidPositions(), 2);
  EXPECT_EQ(a.LastNoNavTow(), 103);
  EXPECT_EQ(a.FirstValidTow(), 100);
  EXPECT_EQ(a.LastValidTow(), 102);
  EXPECT_DOUBLE_EQ(a.AvailabilityPercent(), 50.0);
}

// Each test gets a fresh record and model, but within a test every helper call writes into the
// same record.
class NavModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CNavModel model;

  // Sends the record as MID 2 and expects OnMessage to return true for it. The target defaults to
  // 8.
  void Nav(std::uint8_t m1, std::uint8_t m2, std::uint32_t tow, int target = 8) {
    store->mid = 2;
    store->measNav.mode1 = m1;
    store->measNav.mode2 = m2;
    store->measNav.tow = tow;
    EXPECT_TRUE(model.OnMessage(*store, target));
  }
  // Sends a text line as MID 255 and passes back OnMessage's result, because some lines are taken
  // in without it returning true.
  bool Text(const char* text) {
    store->mid = 255;
    store->SetText(text, static_cast<int>(std::strlen(text)));
    return model.OnMessage(*store, 8);
  }
};

TEST_F(NavModelTest, AvailabilityTexts) {
  Nav(0x04, 1, 10000);
  Nav(0x04, 0, 10100);
  Nav(0x04, 2, 10200);
  // mode1 stays 0x04, and the record with mode2 0 is the only one not counted, giving 2 of 3 =
  // 66.7%. Its TOW of 10100 is in hundredths of a second and shows as 101.
  EXPECT_EQ(model.Fields().availability, "66.7% (2 positions with valid nav/3 positions)");
  EXPECT_EQ(model.Fields().lastNoNav, "TOW of last NoNav Position: 101");
}

TEST_F(NavModelTest, SolutionFields) {
  // 1 m/s west at the equator, longitude 0; height 100 m.
  store->measNav.x = 6378237;
  store->measNav.y = 0;
  store->measNav.z = 0;
  store->measNav.vx = 3;
  store->measNav.vy = -8;
  store->measNav.vz = -4;
  // hdop is scaled by one fifth (6 → 1.200), and velocities are in eighths of a metre per second
  // (3 → 0.375, -8 → -1.000).
  store->measNav.hdop = 6;
  store->measNav.week = 2347;
  store->measNav.svsInFix = 3;
  const std::uint8_t prns[12] = {5, 0, 12, 7};
  std::memcpy(store->measNav.prn, prns, sizeof prns);
  // TOW 12345678 in hundredths becomes 123456.78 s. x exceeds the 6378137 m equatorial radius by
  // 100 m, which gives the 100 m height.
  Nav(0x04, 0x02, 12345678);
  const NavFields& f = model.Fields();
  EXPECT_EQ(f.mode, "3d");
  EXPECT_EQ(f.dop, "1.200");
  EXPECT_EQ(f.fix, "Validated");
  EXPECT_EQ(f.week, "2347");
  EXPECT_EQ(f.time, "123456.78 s");
  EXPECT_EQ(f.timeCaption, "GPS TOW:");
  // Only the first svsInFix prn entries are read.
  EXPECT_EQ(f.svs, "3 SVs used in fix: 5 12") << "first three entries, zeros skipped";
  EXPECT_EQ(f.posX, "6378237");
  EXPECT_EQ(f.velX, "0.375");
  EXPECT_EQ(f.velY, "-1.000");
  EXPECT_EQ(f.velZ, "-0.500");
  EXPECT_EQ(f.lat, "0.0000000" + kDeg);
  EXPECT_EQ(f.lon, "0.0000000" + kDeg);
  EXPECT_EQ(f.alt, "100 m");
  EXPECT_EQ(f.altCaption, "Altitude (ellipsoidal):") << "the solution's height is ellipsoidal";
  EXPECT_EQ(f.heading, "243" + kDeg) << "west-south-west: atan2(-1, -0.5) + 360";

  // With the north velocity now zero, an east velocity of -1 m/s gives atan2(-1, 0) = -90 degrees.
  store->measNav.vz = 0;
  Nav(0x04, 0x02, 12345778);
  EXPECT_EQ(model.Fields().heading, "270" + kDeg) << "-90 degrees shown as 270";

  store->measNav.svsInFix = 200;  // more than the twelve entries
  Nav(0x04, 0x02, 12345878);
  EXPECT_EQ(model.Fields().svs, "200 SVs used in fix: 5 12 7");
}

TEST_F(NavModelTest, NoSolutionBlanksPositionAndTimeToFirstFix) {
  // The time to first fix comes from a self-test text line. The following record, with mode1 and
  // mode2 both 0, clears it again.
  Text("SpecCheck         a b c d e f 33.5");
  EXPECT_EQ(model.Fields().ttff, "33.5");
  Nav(0x00, 0x00, 500);
  const NavFields& f = model.Fields();
  for (const std::string* s :
       {&f.posX, &f.posY, &f.posZ, &f.velX, &f.velY, &f.velZ, &f.lat, &f.lon, &f.alt, &f.heading})
    EXPECT_EQ(*s, "n/a");
  EXPECT_EQ(f.ttff, "");
  EXPECT_EQ(f.fix, "Unvalidated");
  Nav(0x00, 0x01, 600);  // sensor DR still has a position
  EXPECT_NE(model.Fields().lat, "n/a");
}

TEST_F(NavModelTest, HeadingFromTheGeodeticMessageForDeadReckoningTargets) {
  store->measNav.x = 6378137;
  store->measNav.vy = 8;
  // Target 4 leaves the heading empty after a MID 2 record, even though vy gives a velocity.
  Nav(0x04, 0x02, 100, 4);
  EXPECT_EQ(model.Fields().heading, "") << "dead-reckoning targets take it from MID 41";

  store->mid = 41;
  store->geodNav.navType = 0x0004;
  store->geodNav.cog = 12345;
  EXPECT_FALSE(model.OnMessage(*store, 8)) << "other targets ignore MID 41";
  // Targets 7 and 10 accept MID 41. Here cog 12345 in hundredths of a degree shows as 123.
  EXPECT_TRUE(model.OnMessage(*store, 7));
  EXPECT_EQ(model.Fields().heading, "123" + kDeg);
  // navType 0x0100 has its low three bits at 0, and the heading becomes n/a.
  store->geodNav.navType = 0x0100;
  EXPECT_TRUE(model.OnMessage(*store, 10));
  EXPECT_EQ(model.Fields().heading, "n/a");

  // MID 225 with sid 6 carries the time to first fix in tenths of a second, so 325 → 32.5 sec.
  store->mid = 225;
  store->sid = 6;
  store->stats.value[0] = 325;
  EXPECT_TRUE(model.OnMessage(*store, 8));
  EXPECT_EQ(model.Fields().ttff, "32.5 sec");
}

TEST_F(NavModelTest, NmeaFieldsShownAtGsa) {
  // GGA and RMC are taken in without OnMessage returning true, and their values only reach the
  // fields once GSA arrives.
  EXPECT_FALSE(Text("$GPGGA,123519.25,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,*47"));
  EXPECT_FALSE(Text("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"));
  EXPECT_TRUE(Text("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39"));
  const NavFields& f = model.Fields();
  // Empty GSA satellite slots are skipped, which leaves five PRNs.
  EXPECT_EQ(f.svs, "5 SVs used in fix: 4 5 9 12 24");
  EXPECT_EQ(f.mode, "3d+Dgps");
  // NMEA ddmm.mmm is converted to degrees: 4807.038 → 48 + 7.038/60 = 48.1173, and 01131.000 → 11
  // + 31/60 = 11.5166667.
  EXPECT_EQ(f.lat, "48.1173000" + kDeg);
  EXPECT_EQ(f.lon, "11.5166667" + kDeg);
  // The height of 545.4 is shown whole. The DOP comes from GGA's 0.9, not GSA's 1.3, and the
  // heading 084.4 from RMC shows as 84.
  EXPECT_EQ(f.alt, "545 m");
  EXPECT_EQ(f.altCaption, "Altitude (MSL):") << "GGA gives the height above mean sea level";
  EXPECT_EQ(f.heading, "84" + kDeg);
  EXPECT_EQ(f.dop, "0.900");
  EXPECT_EQ(f.time, "12:35:19.25");
  EXPECT_EQ(f.timeCaption, "UTC:");
  EXPECT_EQ(f.fix, "n/a");
  EXPECT_EQ(f.week, "n/a");
  EXPECT_EQ(f.posX, "n/a");
  EXPECT_EQ(f.velZ, "n/a");

  Text("$GPGSA,A,1,,,,,,,,,,,,,,,*1E");
  EXPECT_EQ(model.Fields().mode, "NoGps+Dgps") << "GGA quality 2 still appended";
  Text("$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
  // After a GGA with quality 1, GSA fix type 2 gives plain 2d with no +Dgps.
  Text("$GPGSA,A,2,04,,,,,,,,,,,,2.5,1.3,2.1*39");
  EXPECT_EQ(model.Fields().mode, "2d");
}

// UTC seconds of the day as the navigation view shows them in NMEA mode.
TEST(NavTimeOfDay, HoursMinutesSecondsAndHundredths) {
  struct Case {
    double seconds;
    const char* text;
  };
  // 45319.25 s is 12 h (43200 s) plus 35 min (2100 s) plus 19.25 s.
  const Case cases[] = {
      {0, "00:00:00.00"},
      {45319.25, "12:35:19.25"},
      {3599.5, "00:59:59.50"},
      {86399.99, "23:59:59.99"},
      {86399.999, "23:59:59.99"},  // cut, never shown as 24:00:00.00
      {0.1, "00:00:00.10"},        // 0.1 * 100 is 10.000000000000002 or 9.999...
      {-1, "n/a"},
      {std::nan(""), "n/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeOfDayText(c.seconds), c.text) << c.seconds;
}

TEST(NavSelfTest, TimeToFirstFixIsTheSeventhWord) {
  struct Case {
    const char* line;
    const char* ttff;  // null: not a self-test line with a time
  };
  // The time is taken alone, without a trailing "sec" or checksum. Lines with too few words, or
  // without SpecCheck, give no value.
  const Case cases[] = {
      {"SpecCheck: results 1 2 3 4 5 6 41.2 more", "41.2"},
      {"EXEC: SpecCheck results. a b c d e f 12.0", "12.0"},
      {"$PQZVTXT,EXEC: SpecCheck results.  a  b c d e f 7.5 sec*3F", "7.5"},
      {"SpecCheck: results 1 2 3", nullptr},
      {"SpecCheck", nullptr},
      {"Nav: KF update with 8 SVs", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = SelfTestTtff(c.line);
    if (c.ttff == nullptr)
      EXPECT_FALSE(got.has_value()) << c.line;
    else
      EXPECT_EQ(got.value_or("<none>"), c.ttff) << c.line;
  }
}

TEST(GeodFields, ValidityLetters) {
  // The low byte is listed from bit 7 down to bit 0, with a capital letter marking a set bit. For
  // example, 0x05 sets bits 2 and 0, which are the sixth and eighth letters.
  EXPECT_EQ(GeodValidityText(0x0105), "Nav Validity: Invalid (h p g c d V h F)");
  EXPECT_EQ(GeodValidityText(0x0000), "Nav Validity: Valid");
  EXPECT_EQ(GeodValidityText(0xFF00), "Nav Validity: Valid") << "only the low byte counts";
  EXPECT_EQ(GeodValidityText(0x00FF), "Nav Validity: Invalid (H P G C D V H F)");
  EXPECT_EQ(GeodValidityText(0x0080), "Nav Validity: Invalid (H p g c d v h f)");
}

TEST(GeodFields, ModeCodes) {
  struct Case {
    unsigned type;
    const char* text;
  };
  // 0x002E is 0x20 | 0x08 | 0x06, which gives Ls3d;AltUsr;Tp. With mode 7, bit 0x0100 names SensDr
  // in place of VelDr.
  const Case cases[] = {
      {0x0004, "Nav Mode: 3d"},
      {0x0094, "Nav Mode: 3d;AltFil;Dgps"},
      {0x002E, "Nav Mode: Ls3d;AltUsr;Tp"},
      {0x0075, "Nav Mode: Ls2d;AltFrc;DopExd"},
      {0x0007, "Nav Mode: Dr;VelDr"},
      {0x0107, "Nav Mode: Dr;SensDr"},
      {0x0400, "Nav Mode: NoGps;VelDrTimeout"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GeodModeText(static_cast<std::uint16_t>(c.type)), c.text) << std::hex << c.type;
}

TEST(GeodFields, SatelliteList) {
  // Bit n stands for satellite n + 1, and each number is followed by a space, so bits 0, 2 and 31
  // give "1 3 32 ".
  EXPECT_EQ(GeodSatelliteList((1u << 0) | (1u << 2) | (1u << 31)), "1 3 32 ");
  EXPECT_EQ(GeodSatelliteList(0), "");
}

TEST(GeodFields, DeadReckoningAndMapMatchingByTarget) {
  struct Case {
    bool byTarget;
    int target;
    unsigned add;
    const char* dr;
    const char* input;
    const char* used;
  };
  // When chosen by target, target 8 shows none of the three fields, targets 4 and 7 show only the
  // DR direction from bit 0x80, and target 98 shows only map matching. Otherwise all three are
  // shown, and 0x01 alone sets the input to Enabled but leaves Used at False.
  const Case cases[] = {
      {true, 8, 0x87, "DR Direction: N/A", "Map Matching Feedback Input: N/A",
       "Map Matching Feedback Used in Solution: N/A"},
      {true, 4, 0x80, "DR Direction: Reverse", "Map Matching Feedback Input: N/A",
       "Map Matching Feedback Used in Solution: N/A"},
      {true, 7, 0x00, "DR Direction: Forward", "Map Matching Feedback Input: N/A",
       "Map Matching Feedback Used in Solution: N/A"},
      {true, 98, 0x85, "DR Direction: N/A", "Map Matching Feedback Input: Enabled",
       "Map Matching Feedback Used in Solution: True"},
      {false, 8, 0x80, "DR Direction: Reverse", "Map Matching Feedback Input: Disabled",
       "Map Matching Feedback Used in Solution: False"},
      {false, 8, 0x01, "DR Direction: Forward", "Map Matching Feedback Input: Enabled",
       "Map Matching Feedback Used in Solution: False"},
  };
  for (const Case& c : cases) {
    zelvo::GeodNavRecord nav{};
    nav.addModeInfo = static_cast<std::uint8_t>(c.add);
    const GeodFields f = GeodFieldsFrom(nav, c.byTarget, c.target);
    EXPECT_EQ(f.drDirection, c.dr) << c.target << " " << c.byTarget;
    EXPECT_EQ(f.mmInput, c.input) << c.target << " " << c.byTarget;
    EXPECT_EQ(f.mmUsed, c.used) << c.target << " " << c.byTarget;
  }
}

TEST(GeodFields, FieldsWithTheirUnits) {
  zelvo::GeodNavRecord nav{};
  nav.week = 2369;
  nav.tow = 43205250;
  nav.utcYear = 2025;
  nav.utcMonth = 6;
  nav.utcDay = 1;
  nav.utcHour = 12;
  nav.utcMinute = 0;
  nav.utcSecond = 5250;
  nav.lat = 473769000;
  nav.lon = -85417000;
  nav.altEllipsoid = 40812;
  nav.altMsl = -1234;
  nav.sog = 1234;
  nav.cog = 35999;
  nav.magVar = -150;
  nav.climbRate = -25;
  nav.clockBias = -12345678;
  // 4000000000 still fits the unsigned field and is printed whole.
  nav.distance = 4000000000u;
  nav.distanceErr = 12;
  nav.svsInFix = 7;
  nav.hdop = 6;
  // Scales traced from these values: tow and utcSecond are in milliseconds, and lat/lon are in
  // 1e-7 degrees (473769000 → 47.3769). Altitudes, speed, climb rate and clock bias are in
  // hundredths, as are cog and magVar in degrees. hdop is in fifths, shown to one decimal.
  const GeodFields f = GeodFieldsFrom(nav, true, 8);
  EXPECT_EQ(f.weekTow, "GPS Wk: 2369; TOW: 43205.250 (sec)");
  EXPECT_EQ(f.utc, "UTC: 2025.06.01 12:00:05.250");
  // The count is printed with two digits, so 7 → 07.
  EXPECT_EQ(f.svsInFix, "07 SVs in Fix: ");
  EXPECT_EQ(f.lat, "Lat: 47.3769000 (deg)");
  EXPECT_EQ(f.lon, "Lon: -8.5417000 (deg)");
  EXPECT_EQ(f.altEllipsoid, "Alt(ellip): 408.12 (m)");
  EXPECT_EQ(f.altMsl, "Alt(msl): -12.34 (m)");
  EXPECT_EQ(f.sog, "SOG: 12.34 (m/sec)");
  EXPECT_EQ(f.heading, "Hdg: 359.99 (deg)");
  EXPECT_EQ(f.magVar, "Mag Var: -1.50 (deg)");
  EXPECT_EQ(f.climbRate, "Clmb Rte: -0.25 (m/sec)");
  EXPECT_EQ(f.clockBias, "Clk Bias: -123456.78 (m)");
  EXPECT_EQ(f.distance, "Traveled: 4000000000 (m)");
  EXPECT_EQ(f.distanceErr, "Error: 12 (m)");
  EXPECT_EQ(f.hdop, "HDOP: 1.2");
  EXPECT_EQ(f.validity, "Nav Validity: Valid");

  // GeodInitialFields takes no record and gives placeholder texts with empty values.
  const GeodFields initial = GeodInitialFields();
  EXPECT_EQ(initial.weekTow, "GPS Wk: ; TOW:");
  EXPECT_EQ(initial.svsInFix, "00 of SVs in Fix:");
  EXPECT_EQ(initial.svList, "  ");
}

}  // namespace
