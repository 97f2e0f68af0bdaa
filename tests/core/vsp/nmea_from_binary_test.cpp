// The sentences that the virtual port carries for a binary receiver: exact
// texts, the fix-quality table, the satellite lists and the GSV set every
// fifth epoch, checked with a checksum and field count of the test's own.
#include "vsp/nmea_from_binary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "vsp/nmea_check.h"

namespace zelvo::test {
namespace {

// Appends "*" and the two-digit upper-case hex XOR of every character after the leading '$'. This
// lets the expected sentences be written as bare bodies.
std::string WithChecksum(const std::string& body) {
  unsigned x = 0;
  for (std::size_t i = 1; i < body.size(); ++i) x ^= static_cast<unsigned char>(body[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", x);
  return body + tail;
}

// Builds one epoch straight from BuildEpoch and splits it; any trailing piece without CR LF fails
// the test.
std::vector<std::string> Epoch(CNmeaFromBinary& nmea) {
  std::string incomplete;
  const std::string_view text = nmea.BuildEpoch();
  std::vector<std::string> s = SplitSentences(text, &incomplete);
  EXPECT_EQ(incomplete, "") << "every sentence ends in CR LF";
  return s;
}

// Field 0 of each sentence is its name, '$' included.
std::vector<std::string> Names(const std::vector<std::string>& sentences) {
  std::vector<std::string> names;
  for (const std::string& s : sentences) names.push_back(Fields(s)[0]);
  return names;
}

GeodNavRecord SydneyRecord() {
  GeodNavRecord g{};
  g.mid = 41;
  g.navType = 0x0084;  // 3-D fix with DGPS
  // tow 123456789 appears in PQZVGEO as 123456.8, thousandths rounded to one decimal.
  g.tow = 123456789;
  g.utcYear = 2024;
  g.utcMonth = 12;
  g.utcDay = 5;
  g.utcHour = 23;
  g.utcMinute = 59;
  g.utcSecond = 59250;
  // Bit n stands for PRN n + 1, so bits 0, 4, 9 and 31 list 01, 05, 10 and 32 in GSA.
  g.svidList = (1u << 0) | (1u << 4) | (1u << 9) | (1u << 31);
  g.lat = -338568000;
  g.lon = 1512153000;
  g.altEllipsoid = 14560;
  g.altMsl = 12340;
  g.sog = 1000;
  g.cog = 4550;
  g.headingRate = -150;
  g.ehpe = 250;
  g.ehve = 30;
  g.headingErr = 120;
  g.svsInFix = 7;
  g.hdop = 6;
  return g;
}

// With no snapshot every field is zero and there is no fix: quality 0, RMC status V with date
// 000000, and GSA fix type 1 with an empty list.
TEST(NmeaFromBinary, EpochBeforeAnyNavigationMessageIsAllZeros) {
  CNmeaFromBinary nmea;
  EXPECT_EQ(Epoch(nmea), (std::vector<std::string>{
                             WithChecksum("$PQZVGGA,000000.000,0000.0000,N,00000.0000,E,0,00,0.0,"
                                          "0.0,M,0.0,M,,"),
                             WithChecksum("$PQZVGEO,000000.000,0000.0000,N,00000.0000,E,N,00,0.0,"
                                          "0.0,0.0,0.0,0.0,0.0,0.0,0.0,D,D"),
                             WithChecksum("$GPGGA,000000.000,0000.0000,N,00000.0000,E,0,00,0.0,0.0,"
                                          "M,0.0,M,,"),
                             WithChecksum("$GPGSA,A,1,,,,,,,,,,,,,,0.0,"),
                             WithChecksum("$GPRMC,000000.000,V,0000.0000,N,00000.0000,E,0.00,0.00,"
                                          "000000,,"),
                         }));
}

TEST(NmeaFromBinary, EpochFromSnapshotsGivesExactSentences) {
  CNmeaFromBinary nmea;
  nmea.SetGeodNav(SydneyRecord());
  MeasTrackerRecord trk{};
  // Channel 12's number 135 enters GSA as 48, that is 135 - 87, after the four bitmap PRNs. The
  // DGPS bit of navType 0x0084 is what allows it.
  trk.ch[11].svid = 135;  // an SBAS satellite on the twelfth channel
  nmea.SetTracker(trk);
  EXPECT_EQ(
      Epoch(nmea),
      (std::vector<std::string>{
          WithChecksum("$PQZVGGA,235959.250,3351.4080,S,15112.9180,E,1,07,1.2,123.4,M,22.2,"
                       "M,,"),
          WithChecksum("$PQZVGEO,235959.250,3351.4080,S,15112.9180,E,D,07,1.2,2.5,45.5,1.2,"
                       "10.0,0.3,-1.5,123456.8,D,D"),
          WithChecksum("$GPGGA,235959.250,3351.4080,S,15112.9180,E,2,07,1.2,123.4,M,22.2,M,,"),
          WithChecksum("$GPGSA,A,3,01,05,10,32,48,,,,,,,,,1.2,"),
          WithChecksum("$GPRMC,235959.250,A,3351.4080,S,15112.9180,E,19.44,45.50,051224,,"),
      }));
}

// The hemisphere letter carries the sign, and minutes that round up to 60
// make a whole degree more.
TEST(NmeaFromBinary, LatitudeAndLongitudeFields) {
  // -5000000 is half a degree, so it reads 30 minutes with the degrees padded to two and three
  // digits. 473769000 gives 0.3769 x 60 = 22.614 minutes.
  struct Case {
    std::int32_t lat, lon;
    const char* latText;
    const char* lonText;
  } cases[] = {
      {-338568000, -1512153000, "3351.4080,S", "15112.9180,W"},
      {-5000000, -5000000, "0030.0000,S", "00030.0000,W"},     // under one degree
      {479999999, 1799999999, "4800.0000,N", "18000.0000,E"},  // 59.99999 minutes round up
      {473769000, 85417000, "4722.6140,N", "00832.5020,E"},
  };
  for (const Case& c : cases) {
    CNmeaFromBinary nmea;
    GeodNavRecord g{};
    g.lat = c.lat;
    g.lon = c.lon;
    nmea.SetGeodNav(g);
    // Index 2 of an epoch is GPGGA, whose fields 2 to 5 hold the position.
    const std::vector<std::string> f = Fields(Epoch(nmea)[2]);  // GPGGA
    EXPECT_EQ(f[2] + "," + f[3], c.latText) << c.lat;
    EXPECT_EQ(f[4] + "," + f[5], c.lonText) << c.lon;
  }
}

// The low three bits choose the fix type: 2 and 5 give 2-D, 4 and 6 give 3-D, and 0 gives none.
// Bit 7 adds DGPS, which shows as 2 only in GPGGA and as D in PQZVGEO. Bit 8 gives 9/C with a fix
// and 6/E without. Selection turns M when bits 4 and 5 are both set, or bit 13 is. RMC reads V
// only with neither a fix nor bit 8.
TEST(NmeaFromBinary, NavigationTypeGivesQualityModeStatusAndFixType) {
  struct Case {
    std::uint16_t navType;
    const char* quality;  // PQZVGGA
    const char* gga;      // GPGGA: 2 for a DGPS fix, read by other programs
    const char* mode;     // PQZVGEO
    const char* status;   // RMC
    const char* fixType;  // GSA
    const char* selection;
  } cases[] = {
      {0x0000, "0", "0", "N", "V", "1", "A"},  // no fix
      {0x0100, "6", "6", "E", "A", "1", "A"},  // dead reckoning without a fix
      {0x0002, "1", "1", "A", "A", "2", "A"},  // 2-D
      {0x0004, "1", "1", "A", "A", "3", "A"},  // 3-D
      {0x0084, "1", "2", "D", "A", "3", "A"},  // 3-D with DGPS
      {0x0104, "9", "9", "C", "A", "3", "A"},  // bit 8 with a fix
      {0x0005, "1", "1", "A", "A", "2", "A"}, {0x0006, "1", "1", "A", "A", "3", "A"},
      {0x0034, "1", "1", "A", "A", "3", "M"},  // bits 4 and 5
      {0x0014, "1", "1", "A", "A", "3", "A"},  // bit 4 alone
      {0x2004, "1", "1", "A", "A", "3", "M"},  // bit 13
      {0x0082, "1", "2", "D", "A", "2", "A"},  // 2-D with DGPS
      {0x0184, "9", "9", "C", "A", "3", "A"},  // bit 8 wins over DGPS
      {0x0180, "6", "6", "E", "A", "1", "A"},  // no fix: DGPS bit alone says nothing
  };
  for (const Case& c : cases) {
    CNmeaFromBinary nmea;
    GeodNavRecord g{};
    g.navType = c.navType;
    nmea.SetGeodNav(g);
    const std::vector<std::string> s = Epoch(nmea);
    ASSERT_EQ(s.size(), 5u);
    SCOPED_TRACE(c.navType);
    // Indexes follow epoch order: 0 PQZVGGA, 1 PQZVGEO, 2 GPGGA, 3 GPGSA, 4 GPRMC.
    EXPECT_EQ(Fields(s[0])[6], c.quality);
    EXPECT_EQ(Fields(s[2])[6], c.gga);
    EXPECT_EQ(Fields(s[1])[6], c.mode);
    EXPECT_EQ(Fields(s[4])[2], c.status);
    EXPECT_EQ(Fields(s[3])[1], c.selection);
    EXPECT_EQ(Fields(s[3])[2], c.fixType);
  }
}

TEST(NmeaFromBinary, FixTypeSevenKeepsThePreviousFixType) {
  CNmeaFromBinary nmea;
  GeodNavRecord g{};
  std::vector<std::string> seen;
  // Type 7 repeats the last GSA fix type and gives "0" before any other type; type 1 gives "2" and
  // type 0 gives "1".
  for (std::uint16_t type : {7, 4, 7, 1, 7, 0, 7}) {
    g.navType = type;
    nmea.SetGeodNav(g);
    seen.push_back(Fields(Epoch(nmea)[3])[2]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "3", "3", "2", "2", "1", "1"}));
}

// GSA has twelve PRN slots, fields 3 to 14. The channel-12 number is added only when navType has
// DGPS, the number lies in 120..151 (120 maps to 33, 151 to 64) and a slot is free. Thirteen
// bitmap PRNs fill all twelve slots and crowd it out, while eleven leave room.
TEST(NmeaFromBinary, SatelliteListHoldsTwelveAndSbasOnlyWithRoom) {
  struct Case {
    std::uint32_t bitmap;
    std::uint16_t navType;
    std::uint8_t channel12;
    const char* list;  // fields 3..14 of GSA joined with ','
  } cases[] = {
      {0x00000003, 0x0084, 135, "01,02,48,,,,,,,,,"},
      {0x00000003, 0x0004, 135, "01,02,,,,,,,,,,"},  // no DGPS: no SBAS
      {0x00000003, 0x0084, 119, "01,02,,,,,,,,,,"},  // not an SBAS number
      {0x00000003, 0x0084, 152, "01,02,,,,,,,,,,"},
      {0x00000003, 0x0084, 120, "01,02,33,,,,,,,,,"},
      {0x00001FFF, 0x0084, 151, "01,02,03,04,05,06,07,08,09,10,11,12"},  // 13 used, list full
      {0x000007FF, 0x0084, 151, "01,02,03,04,05,06,07,08,09,10,11,64"},
  };
  for (const Case& c : cases) {
    CNmeaFromBinary nmea;
    GeodNavRecord g{};
    g.svidList = c.bitmap;
    g.navType = c.navType;
    nmea.SetGeodNav(g);
    MeasTrackerRecord trk{};
    trk.ch[11].svid = c.channel12;
    nmea.SetTracker(trk);
    const std::string gsa = Epoch(nmea)[3];
    const std::vector<std::string> f = Fields(gsa);
    ASSERT_EQ(f.size(), 18u) << gsa;
    std::string list = f[3];
    for (int i = 4; i <= 14; ++i) list += "," + f[static_cast<std::size_t>(i)];
    EXPECT_EQ(list, c.list) << gsa;
  }
}

TEST(NmeaFromBinary, GsvSetEveryFifthEpochWithNineSatellites) {
  auto store = std::make_unique<CData>();
  CNmeaFromBinary nmea;
  store->mid = 4;
  MeasTrackerRecord& trk = store->measTracker;
  // Nine satellites on channels 0..9 with one empty channel among them.
  const int svids[12] = {3, 7, 0, 11, 14, 17, 19, 22, 25, 28, 0, 0};
  for (int i = 0; i < 12; ++i) {
    trk.ch[i].svid = static_cast<std::uint8_t>(svids[i]);
    trk.ch[i].elevation = static_cast<std::uint8_t>(2 * i + 1);  // half degrees: x.5 truncated
    trk.ch[i].azimuth = static_cast<std::uint8_t>(3 * i + 1);    // 1.5 degrees: x.5 truncated
    trk.ch[i].avgCno = static_cast<std::uint8_t>(30 + i);
  }
  // Feed with MID 4 only takes the tracker snapshot and returns nothing; each later MID 2 builds
  // one epoch.
  EXPECT_TRUE(nmea.Feed(*store).empty());
  store->mid = 2;
  std::vector<std::vector<std::string>> epochs;
  for (int e = 0; e < 10; ++e) {
    std::string incomplete;
    epochs.push_back(SplitSentences(nmea.Feed(*store), &incomplete));
    EXPECT_EQ(incomplete, "");
  }
  for (int e = 0; e < 10; ++e) {
    // Epochs 5 and 10 (indices 4 and 9) carry three GSV sentences after the usual five.
    const bool gsv = e == 4 || e == 9;
    EXPECT_EQ(epochs[static_cast<std::size_t>(e)].size(), gsv ? 8u : 5u) << "epoch " << e + 1;
    EXPECT_EQ(FirstBadSentence(epochs[static_cast<std::size_t>(e)]), "");
  }
  const std::vector<std::string>& fifth = epochs[4];
  EXPECT_EQ(Names(fifth), (std::vector<std::string>{"$PQZVGGA", "$PQZVGEO", "$GPGGA", "$GPGSA",
                                                    "$GPRMC", "$GPGSV", "$GPGSV", "$GPGSV"}));
  // Channels with svid 0 are skipped, leaving nine satellites packed four per sentence as 4 + 4 +
  // 1. Each sentence gives the count 3, its own index and the total 09. Channel 3 shows elevation
  // 03 from raw 7 and azimuth 015 from raw 10.
  EXPECT_EQ(fifth[5], WithChecksum("$GPGSV,3,1,09,03,00,001,30,07,01,006,31,11,03,015,33,14,04,"
                                   "019,34"));
  EXPECT_EQ(fifth[6], WithChecksum("$GPGSV,3,2,09,17,05,024,35,19,06,028,36,22,07,033,37,25,08,"
                                   "037,38"));
  EXPECT_EQ(fifth[7], WithChecksum("$GPGSV,3,3,09,28,09,042,39"));
}

// MIDs other than 2 build nothing, 41 included. With no tracked satellites the fifth epoch still
// has only five sentences, and EpochCounter reads 0 afterwards.
TEST(NmeaFromBinary, NoGsvWithoutSatellitesAndOtherMessagesBuildNothing) {
  auto store = std::make_unique<CData>();
  CNmeaFromBinary nmea;
  for (int mid : {1, 3, 7, 41, 255}) {
    store->mid = static_cast<std::uint8_t>(mid);
    EXPECT_TRUE(nmea.Feed(*store).empty()) << mid;
  }
  store->mid = 2;
  for (int e = 0; e < 5; ++e)
    EXPECT_EQ(SplitSentences(nmea.Feed(*store)).size(), 5u) << "epoch " << e + 1;
  EXPECT_EQ(nmea.EpochCounter(), 0);
}

// The snapshots follow the store: the latest MID 41 and MID 4 are used.
TEST(NmeaFromBinary, FeedKeepsTheLatestSnapshots) {
  auto store = std::make_unique<CData>();
  CNmeaFromBinary nmea;
  store->mid = 41;
  store->geodNav = SydneyRecord();
  nmea.Feed(*store);
  // Feed copies the record when MID 41 arrives, so the changed hour shows in GPGGA's time field
  // only after MID 41 is fed again.
  store->geodNav.utcHour = 7;  // changed in the store, not fed again
  store->mid = 2;
  EXPECT_EQ(Fields(SplitSentences(nmea.Feed(*store))[2])[1], "235959.250");
  store->mid = 41;
  nmea.Feed(*store);
  store->mid = 2;
  EXPECT_EQ(Fields(SplitSentences(nmea.Feed(*store))[2])[1], "075959.250");
}

}  // namespace
}  // namespace zelvo::test
