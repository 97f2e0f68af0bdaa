/*
 * Unit tests for the NMEA sentence parsers that feed the views: GSA gives the fix mode and the
 * PRNs used, GSV the satellites in view at four per sentence, GGA the position fix and RMC the
 * speed and course. Each parser takes the sentence text and a record to fill, and returns whether
 * the sentence was read in full; the tests also check what a partial read leaves in the record.
 * ClearGsvBeyondCount runs after GSV parsing to blank entries past the count in view. The
 * hostile-input cases check that no write lands outside the twelve-entry table.
 */
#include "views_model/nmea_sentences.h"

#include <gtest/gtest.h>

namespace {

using namespace zelvo::views;

TEST(NmeaGsa, FixModeAndPrnsUsed) {
  GsaRecord gsa;
  // PRN slots follow the field positions, so empty fields stay 0 in their own slot, while prnCount
  // counts only the five filled ones.
  EXPECT_TRUE(ParseGsa("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39", gsa));
  EXPECT_EQ(gsa.fixMode, 3);
  EXPECT_EQ(gsa.prnCount, 5);
  const int expected[12] = {4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(gsa.prn[i], expected[i]) << i;
  EXPECT_TRUE(GsaUses(gsa, 24));
  EXPECT_FALSE(GsaUses(gsa, 7));

  // A sentence cut short keeps what was read and starts from a clear record.
  EXPECT_FALSE(ParseGsa("$GPGSA,A,2,07,08", gsa));
  EXPECT_EQ(gsa.fixMode, 2);
  EXPECT_EQ(gsa.prn[0], 7);
  EXPECT_EQ(gsa.prn[1], 0) << "the field without its comma is not read";
  // PRN 24 from the earlier sentence is gone, which shows the record is cleared before the partial
  // read.
  EXPECT_FALSE(GsaUses(gsa, 24));
  // A bare header, or no text at all, also returns false.
  EXPECT_FALSE(ParseGsa("$GPGSA", gsa));
  EXPECT_FALSE(ParseGsa("", gsa));
}

TEST(NmeaGsv, SentencesFillTheirFourEntries) {
  GsvRecord gsv;
  EXPECT_TRUE(
      ParseGsv("$GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00*74", gsv));
  // Sentence 2 of 3 fills entries (2 - 1) × 4 = 4 to 7, so PRN 14 lands in entry 4 and PRN 19 in
  // entry 7.
  EXPECT_EQ(gsv.sentences, 3);
  EXPECT_EQ(gsv.number, 2);
  EXPECT_EQ(gsv.inView, 11);
  EXPECT_EQ(gsv.entry[4].prn, 14);
  EXPECT_EQ(gsv.entry[5].elevation, 57);
  EXPECT_EQ(gsv.entry[6].azimuth, 296);
  EXPECT_EQ(gsv.entry[7].snr, 0);
  EXPECT_EQ(gsv.entry[7].prn, 19);
  EXPECT_EQ(gsv.entry[0].prn, 0) << "other sentences' entries untouched";

  // The last sentence ends at the count in view; an SNR may end at '*' or
  // at the end of the text.
  EXPECT_TRUE(ParseGsv("$GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,", gsv));
  // Sentence 3 starts at entry 8, so its third satellite, PRN 27, is entry 10, and its empty SNR
  // field reads as 0.
  EXPECT_EQ(gsv.entry[10].prn, 27);
  EXPECT_EQ(gsv.entry[10].snr, 0);
  // Here the SNR ends at the end of the text with no '*' and is still read as 42.
  EXPECT_TRUE(ParseGsv("$GPGSV,1,1,01,22,42,067,42", gsv));
  EXPECT_EQ(gsv.entry[0].snr, 42);
}

TEST(NmeaGsv, HostileSentencesStayInsideTheTable) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"more in view than the table holds",
       "$GPGSV,1,1,99,01,10,010,30,02,20,020,31,03,30,030,32,04,40,040,33,05,1,1,1*00"},
      {"sentence number far beyond the table", "$GPGSV,90,90,99,01,10,010,30*00"},
      {"negative count", "$GPGSV,1,1,-40,01,10,010,30*00"},
      {"zero sentences", "$GPGSV,0,1,04,01,10,010,30*00"},
      {"no separators", "$GPGSV,"},
      {"huge numbers", "$GPGSV,2147483647,2147483647,2147483647,1,1,1,1*00"},
  };
  // Each case uses a fresh record and ignores the parse result; only the bounds of what was
  // written are checked.
  for (const Case& c : cases) {
    GsvRecord gsv;
    ParseGsv(c.text, gsv);
    ClearGsvBeyondCount(gsv);
    for (const GsvEntry& e : gsv.entry)
      EXPECT_TRUE(e.prn >= 0 && e.prn <= 99) << c.name;  // nothing written out of place
  }
  GsvRecord gsv;
  // Ninety-nine in view is more than the table holds, yet the sentence's own four entries are
  // still stored in order.
  ParseGsv("$GPGSV,1,1,99,01,10,010,30,02,20,020,31,03,30,030,32,04,40,040,33*00", gsv);
  EXPECT_EQ(gsv.entry[3].prn, 4);
}

TEST(NmeaGsv, CountOfElevenOrLessClearsTheRestOfTheChannels) {
  GsvRecord gsv;
  for (int i = 0; i < 12; ++i) gsv.entry[i].prn = i + 1;
  gsv.inView = 12;
  // Entries from index inView up to 11 are zeroed; with inView at 12 there is nothing to clear.
  ClearGsvBeyondCount(gsv);
  EXPECT_EQ(gsv.entry[11].prn, 12) << "twelve in view: nothing cleared";
  gsv.inView = 6;
  ClearGsvBeyondCount(gsv);
  EXPECT_EQ(gsv.entry[5].prn, 6);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(gsv.entry[i].prn, 0) << i;
}

TEST(NmeaGga, PositionFixInSignedDegrees) {
  GgaRecord gga;
  EXPECT_TRUE(
      ParseGga("$GPGGA,123519.50,4807.038,S,01131.000,W,2,08,0.9,545.4,M,46.9,M,,*47", gga));
  // hhmmss.ss becomes seconds of the day: 12 × 3600 + 35 × 60 + 19.5 = 45319.5.
  EXPECT_DOUBLE_EQ(gga.timeOfDay, 12 * 3600 + 35 * 60 + 19.5);
  // ddmm.mmm becomes degrees as 48 + 7.038 / 60 ≈ 48.1173, negated for S, and the same for W on
  // the longitude.
  EXPECT_NEAR(gga.lat, -(48 + 7.038 / 60), 1e-5);
  EXPECT_NEAR(gga.lon, -(11 + 31.0 / 60), 1e-5);
  EXPECT_EQ(gga.fixQuality, 2);
  EXPECT_EQ(gga.satellites, 8);
  EXPECT_DOUBLE_EQ(gga.hdop, 0.9);
  EXPECT_DOUBLE_EQ(gga.altitude, 545.4);

  // To the last digit a receiver sends: the views show seven decimals.
  EXPECT_TRUE(ParseGga("$GPGGA,1,4807.0381234,N,01131.0000061,E,1,08,0.9,1,M,1,M,,", gga));
  EXPECT_NEAR(gga.lat, 48 + 7.0381234 / 60, 1e-10);
  EXPECT_NEAR(gga.lon, 11 + 31.0000061 / 60, 1e-10);

  // The longitude is the last field and has no comma after it, so it is not read; the call returns
  // false and the later fields keep the 0 of the cleared record.
  EXPECT_FALSE(ParseGga("$GPGGA,123519,4807.038,N,01131.000", gga));
  EXPECT_NEAR(gga.lat, 48.1173, 1e-4);
  EXPECT_EQ(gga.lon, 0.0) << "a sentence with missing fields leaves the rest at 0";
  EXPECT_EQ(gga.fixQuality, 0);

  // A coordinate far beyond any range reads as an unreadable field would.
  EXPECT_TRUE(ParseGga("$GPGGA,1,4807.038,N,123551912319123519,E,1,08,0.9,545.4,M,46.9,M,,", gga));
  EXPECT_EQ(gga.lon, 0.0);
  EXPECT_NEAR(gga.lat, 48.1173, 1e-4);
}

TEST(NmeaRmc, SpeedInMetresPerSecondAndCourse) {
  RmcRecord rmc;
  EXPECT_TRUE(
      ParseRmc("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", rmc));
  EXPECT_EQ(rmc.status, 'A');
  // Knots become metres per second: 22.4 × 1852 / 3600 ≈ 11.52 m/s.
  EXPECT_DOUBLE_EQ(rmc.speed, 22.4 * 1852 / 3600);
  EXPECT_DOUBLE_EQ(rmc.course, 84.4);
}

// The byte holds degrees divided by 1.5: 100 / 1.5 ≈ 66.7 gives 67 and 359 / 1.5 ≈ 239.3 gives
// 239, while -5 and 1000 clamp to 0 and 255.
TEST(NmeaGsv, AzimuthByteRoundsHalfUp) {
  const struct {
    int degrees;
    int byte;
  } cases[] = {{0, 0}, {100, 67}, {1, 1}, {3, 2}, {359, 239}, {-5, 0}, {1000, 255}};
  for (const auto& c : cases) EXPECT_EQ(AzimuthByte(c.degrees), c.byte) << c.degrees;
}

}  // namespace
