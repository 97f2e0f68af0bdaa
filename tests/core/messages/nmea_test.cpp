/*
 * Checks the NMEA text MakeNmea builds from a store filled by hand: MID 41 geodetic navigation
 * gives GGA, RMC, GLL, GSA and VTG, and MID 4 tracker data gives GSV. Output is compared as exact
 * text, as per-sentence framing with an independently computed XOR checksum, and as fields split
 * on commas. Other checks cover how the navigation type and channel count choose values and how a
 * small buffer truncates output. The angle helpers SplitNmeaAngle and FormatNmeaMinutes are also
 * checked on their own.
 */
#include "messages/nmea.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"

namespace {

using ZelvoProtocolLib::FormatNmeaMinutes;
using ZelvoProtocolLib::SplitNmeaAngle;

// Checksum computed here, independently of the library.
std::string Xor(const std::string& body) {
  // The XOR of every body byte is below 256, so %02X always fits two upper-case digits plus the
  // NUL in hex[3].
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return hex;
}

// Splits the text into sentences and checks the frame of each: '$', body,
// '*', the XOR of the body in two upper-case hex digits, CR LF.
std::vector<std::string> Sentences(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Each sentence must end in CR LF. Stopping at a missing terminator also keeps the loop from
    // running forever.
    std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "unterminated: " << text.substr(pos);
    if (end == std::string::npos) break;
    std::string line = text.substr(pos, end - pos);
    EXPECT_EQ(line[0], '$') << line;
    std::size_t star = line.rfind('*');
    EXPECT_EQ(star, line.size() - 3) << line;
    if (star != std::string::npos && star == line.size() - 3) {
      // The checksum covers only what lies between '$' and '*', so the body starts at index 1 and
      // is star - 1 characters long.
      EXPECT_EQ(line.substr(star + 1), Xor(line.substr(1, star - 1))) << line;
    }
    out.push_back(line);
    pos = end + 2;
  }
  return out;
}

std::vector<std::string> Fields(const std::string& sentence) {
  std::string body = sentence.substr(0, sentence.rfind('*'));
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t comma = body.find(',', pos);
    // When no comma is left, comma is npos and substr takes the rest. Empty fields stay in place,
    // so "A,,B" gives "A", "" and "B", and field 0 is the "$GPxxx" tag.
    out.push_back(body.substr(pos, comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

std::unique_ptr<CData> GeodStore() {
  auto d = std::make_unique<CData>();
  // Units can be traced from the expected text. utcSecond 56789 prints as 56.789. lat 374000000 is
  // 37.4 degrees, shown as 3724.0000. altMsl 1234 prints as 12.3, cog 4567 as 45.7, and hdop 7 as
  // 1.4. sog 1000 prints as 19.4 knots and 36.0 km/h. Bit n of svidList is PRN n + 1.
  d->mid = 41;
  zelvo::GeodNavRecord& n = d->geodNav;
  n.mid = 41;
  n.navType = 4;
  n.utcYear = 2024;
  n.utcMonth = 3;
  n.utcDay = 15;
  n.utcHour = 12;
  n.utcMinute = 34;
  n.utcSecond = 56789;
  n.svidList = (1u << 2) | (1u << 6) | (1u << 11) | (1u << 18) | (1u << 27);  // PRN 3 7 12 19 28
  n.lat = 374000000;
  n.lon = -1220000000;
  n.altMsl = 1234;
  n.sog = 1000;
  n.cog = 4567;
  n.svsInFix = 5;
  n.hdop = 7;
  return d;
}

std::string MakeNmea(const CData& d, std::size_t size = 4096) {
  std::vector<char> buffer(size, '#');
  // The buffer is prefilled with '#', so the count can equal strlen only if MakeNmea wrote a NUL
  // right after its text. The count excludes that NUL.
  int n = d.MakeNmea(buffer.data(), buffer.size());
  EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer.data()));
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

TEST(NmeaMinutes, SplitsDegreesAndTruncatedMinutes) {
  struct Case {
    std::int32_t value;
    std::int32_t degrees;
    const char* minutes;
  } cases[] = {
      {374000000, 37, "24.0000"},     // exact in integers, 23.9999 in floating point
      {-1220000000, 122, "00.0000"},  // sign dropped, hemisphere carries it
      {379999999, 37, "59.9999"},     // just below the next degree: never 60
      {-379999999, 37, "59.9999"},
      {-5000000, 0, "30.0000"},      // below one degree south
      {17, 0, "00.0001"},            // 1.02e-4 minutes
      {1234567890, 123, "27.4073"},  // 27.40734 truncated
      {0, 0, "00.0000"},
      {INT32_MIN, 214, "44.9018"},  // no overflow taking the magnitude
  };
  for (const Case& c : cases) {
    // The angle is in units of 1e-7 degree, and the minutes are truncated to four decimals. For
    // example, 1234567890 is 123.456789 degrees, and 0.456789 * 60 = 27.40734 becomes "27.4073".
    auto a = SplitNmeaAngle(c.value);
    // "59.9999" plus its NUL exactly fills eight characters.
    char text[8];
    FormatNmeaMinutes(a.minutesE4, text);
    EXPECT_EQ(a.degrees, c.degrees) << c.value;
    EXPECT_STREQ(text, c.minutes) << c.value;
  }
}

TEST(MakeNmea, Mid41GivesFiveExactSentencesInOrder) {
  auto d = GeodStore();
  // Sentences come in the fixed order GGA, RMC, GLL, GSA, VTG. The satellite count is zero-padded
  // to two digits, and GGA ends in empty fields.
  const std::string text = MakeNmea(*d);
  EXPECT_EQ(text,
            "$GPGGA,123456.789,3724.0000,N,12200.0000,W,1,05,1.4,12.3,M,,,,*2F\r\n"
            "$GPRMC,123456.789,A,3724.0000,N,12200.0000,W,19.4,45.7,150324,,,A*75\r\n"
            "$GPGLL,3724.0000,N,12200.0000,W,123456.789,A,A*49\r\n"
            "$GPGSA,A,3,03,07,12,19,28,,,,,,,,,1.4,*32\r\n"
            "$GPVTG,45.7,T,,M,19.4,N,36.0,K,A*32\r\n");
  EXPECT_EQ(Sentences(text).size(), 5u);
}

TEST(MakeNmea, SouthernEasternHemispheresAndNoFix) {
  auto d = GeodStore();
  zelvo::GeodNavRecord& n = d->geodNav;
  n.navType = 0;
  n.lat = -5000000;  // 0.5 degrees south
  n.lon = 0;
  n.svidList = 0;
  n.svsInFix = 0;
  n.utcSecond = 5;  // 0.005 s
  n.utcYear = 2007;
  // A 5 ms time prints as .005 and the year 2007 as 07. Half a degree south is 00 degrees 30
  // minutes with hemisphere S. A zero longitude takes E.
  auto s = Sentences(MakeNmea(*d));
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].substr(0, s[0].find('*')),
            "$GPGGA,123400.005,0030.0000,S,00000.0000,E,0,00,1.4,12.3,M,,,,");
  EXPECT_EQ(s[1].substr(0, s[1].find('*')),
            "$GPRMC,123400.005,V,0030.0000,S,00000.0000,E,19.4,45.7,150307,,,N");
  EXPECT_EQ(s[3].substr(0, s[3].find('*')), "$GPGSA,A,1,,,,,,,,,,,,,,1.4,");
}

TEST(MakeNmea, NavigationTypeSelectsQualityStatusModeAndFixType) {
  struct Case {
    std::uint16_t navType;
    const char* quality;  // GGA field 6
    const char* status;   // RMC field 2, GLL field 6
    const char* mode;     // RMC field 12, GLL field 7, VTG field 9
    const char* fixType;  // GSA field 2
  } cases[] = {
      {0x0000, "0", "V", "N", "1"}, {0x0080, "0", "V", "N", "1"},  // no fix wins over DGPS
      {0x0001, "1", "A", "A", "2"}, {0x0003, "1", "A", "A", "2"},
      {0x0004, "1", "A", "A", "3"}, {0x0006, "1", "A", "A", "3"},
      {0x0007, "6", "A", "E", "2"}, {0x0087, "6", "A", "E", "2"},  // dead reckoning wins
      {0x0084, "2", "A", "D", "3"}, {0x0082, "2", "A", "D", "2"},
      {0xFF7C, "1", "A", "A", "3"},  // other bits ignored
  };
  for (const Case& c : cases) {
    auto d = GeodStore();
    d->geodNav.navType = c.navType;
    auto s = Sentences(MakeNmea(*d));
    ASSERT_EQ(s.size(), 5u);
    auto gga = Fields(s[0]), rmc = Fields(s[1]), gll = Fields(s[2]), gsa = Fields(s[3]),
         vtg = Fields(s[4]);
    SCOPED_TRACE(c.navType);
    EXPECT_EQ(gga[6], c.quality);
    EXPECT_EQ(rmc[2], c.status);
    EXPECT_EQ(gll[6], c.status);
    EXPECT_EQ(rmc[12], c.mode);
    EXPECT_EQ(gll[7], c.mode);
    EXPECT_EQ(vtg[9], c.mode);
    EXPECT_EQ(gsa[2], c.fixType);
  }
}

TEST(MakeNmea, GsaListsEverySatelliteBitAscending) {
  auto d = GeodStore();
  d->geodNav.svidList = 0x80000001u;  // PRN 1 and 32
  d->geodNav.svsInFix = 2;
  auto s = Sentences(MakeNmea(*d));
  ASSERT_EQ(s.size(), 5u);
  auto f = Fields(s[3]);
  // GSA always has 12 satellite slots, filled in ascending PRN order. Its PDOP and VDOP fields
  // stay empty and only HDOP is printed.
  ASSERT_EQ(f.size(), 18u);  // talker, A, fix, 12 satellites, PDOP, HDOP, VDOP
  EXPECT_EQ(f[3], "01");
  EXPECT_EQ(f[4], "32");
  for (int i = 5; i < 15; ++i) EXPECT_EQ(f[static_cast<std::size_t>(i)], "");
  EXPECT_EQ(f[15], "");
  EXPECT_EQ(f[16], "1.4");
  EXPECT_EQ(f[17], "");
}

// One tracker channel.
zelvo::TrackerChannel Channel(std::uint8_t svid, std::uint8_t az, std::uint8_t el,
                              std::vector<std::uint8_t> cno) {
  // Value-initialized, so C/N0 entries not given stay zero, and more than ten values are dropped.
  zelvo::TrackerChannel ch{};
  ch.svid = svid;
  ch.azimuth = az;
  ch.elevation = el;
  for (std::size_t i = 0; i < cno.size() && i < 10; ++i) ch.cno[i] = cno[i];
  return ch;
}

std::unique_ptr<CData> TrackerStore() {
  auto d = std::make_unique<CData>();
  d->mid = 4;
  zelvo::MeasTrackerRecord& t = d->measTracker;
  t.mid = 4;
  t.chans = 12;
  std::vector<std::uint8_t> all20(10, 20), all45(10, 45), all25(10, 25);
  // From the expected text: azimuth prints as the byte times 1.5 truncated (201 gives 301).
  // Elevation prints as the byte halved (91 gives 45). SNR is the sum of all ten C/N0 values over
  // ten: 120 / 10 gives 12, and a lone 10 gives 01. svid 122 and 255 print as 35 and 168, both 87
  // less.
  t.ch[0] = Channel(5, 201, 91, {0, 0, 30, 40, 0, 0, 0, 0, 0, 50});
  t.ch[2] = Channel(122, 60, 20, all20);  // SBAS id 122 is PRN 35
  t.ch[3] = Channel(8, 0, 0, {});
  t.ch[5] = Channel(17, 239, 179, all45);
  t.ch[6] = Channel(1, 1, 3, {10});
  t.ch[8] = Channel(32, 120, 88, all25);
  t.ch[9] = Channel(255, 255, 127, all25);
  return d;
}

TEST(MakeNmea, Mid4SevenSatellitesGiveTwoGsvSentences) {
  auto d = TrackerStore();
  // Seven channels have a nonzero svid. The first sentence lists four satellites and the second
  // three, with no empty slots after them.
  const std::string text = MakeNmea(*d);
  EXPECT_EQ(text,
            "$GPGSV,2,1,07,05,45,301,12,35,10,090,20,08,00,000,00,17,89,358,45*74\r\n"
            "$GPGSV,2,2,07,01,01,001,01,32,44,180,25,168,63,382,25*75\r\n");
  EXPECT_EQ(Sentences(text).size(), 2u);
}

TEST(MakeNmea, GsvCountsOnlyTheReportedChannels) {
  struct Case {
    int chans;
    std::vector<std::string> heads;  // "$GPGSV,total,number,inview" of each sentence
  } cases[] = {
      {0, {}},
      {1, {"$GPGSV,1,1,01,05"}},
      {4, {"$GPGSV,1,1,03,05"}},
      {9, {"$GPGSV,2,1,06,05", "$GPGSV,2,2,06,01"}},
      {200, {"$GPGSV,2,1,07,05", "$GPGSV,2,2,07,01"}},  // more than the record holds
  };
  // chans limits which channels count. With chans 4, indices 0 to 3 hold svids 5, 122 and 8,
  // giving 03. With chans 9 the count is six. Each sentence has 4 head fields plus 4 per
  // satellite: min(4, inView - 4 * i).
  for (const Case& c : cases) {
    auto d = TrackerStore();
    d->measTracker.chans = static_cast<std::uint8_t>(c.chans);
    auto s = Sentences(MakeNmea(*d));
    SCOPED_TRACE(c.chans);
    ASSERT_EQ(s.size(), c.heads.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].substr(0, c.heads[i].size()), c.heads[i]);
      // Satellites listed = the sentence's share of those in view.
      auto f = Fields(s[i]);
      int inView = std::stoi(f[3]);
      int expected = std::min(4, inView - 4 * static_cast<int>(i));
      EXPECT_EQ(static_cast<int>(f.size()), 4 + 4 * expected);
    }
  }
}

TEST(MakeNmea, GsvNothingWithoutSatellites) {
  auto d = TrackerStore();
  // With no channel holding a svid, MakeNmea writes no GSV sentence at all, not even an empty one.
  for (auto& ch : d->measTracker.ch) ch.svid = 0;
  EXPECT_EQ(MakeNmea(*d), "");
}

TEST(MakeNmea, OtherMessagesGiveNothing) {
  for (std::uint8_t mid : {0, 2, 3, 28, 255}) {
    auto d = GeodStore();
    d->measTracker = TrackerStore()->measTracker;
    // Both records are filled, so empty output here depends on mid alone.
    d->mid = mid;
    EXPECT_EQ(MakeNmea(*d), "") << int(mid);
  }
}

TEST(MakeNmea, SmallBufferKeepsWholeSentencesOnly) {
  auto d = GeodStore();
  const std::string all = MakeNmea(*d);
  const std::size_t twoSentences = all.find("$GPGLL");
  // Room for exactly two sentences and the NUL; one character less fits one,
  // and the shorter sentences after the one that did not fit are not taken.
  EXPECT_EQ(MakeNmea(*d, twoSentences + 1), all.substr(0, twoSentences));
  EXPECT_EQ(MakeNmea(*d, twoSentences), all.substr(0, all.find("$GPRMC")));
  EXPECT_EQ(MakeNmea(*d, 1), "");
  char untouched = 'x';
  // With a size of 0, not even the NUL is written.
  EXPECT_EQ(d->MakeNmea(&untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
