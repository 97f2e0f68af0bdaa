// Reading text-log lines back: every kind that the log writes and reads back
// comes back as the same record (record -> text line -> parser -> record),
// the user-text and PC-time forms carry the recording's time, and malformed
// lines never crash, never read past their end and change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "parse_test_util.h"

namespace {

using zelvo::test::FillByLayout;
using zelvo::test::LayoutLine;
using zelvo::test::ScopedTimeZone;
using zelvo::test::Wire;
using Image = std::vector<std::uint8_t>;

std::string Line(const CData& d) {
  static char buf[CData::kFormatTextCapacity];
  EXPECT_EQ(d.FormatText(buf, sizeof buf), 1) << "MID " << int(d.mid);
  return buf;
}

// Parses a line given as exactly its bytes on the heap, without a NUL, so
// that a read past its end is caught by the sanitizer build.
int Parse(CData& d, const std::string& line) {
  std::unique_ptr<char[]> exact(new char[line.size() + 1]);
  std::memcpy(exact.get(), line.data(), line.size());
  return d.ParseLogLine(exact.get(), static_cast<int>(line.size()));
}

Image Append(Image a, const Image& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ------------------------------------------------------------ kinds

// A kind of message read back: the record the line fills (described by its
// layout), or a fill and an image of its own for the kinds with scaled or
// text fields.
struct Kind {
  const char* name;
  int mid;
  int sid;  // -1: the kind has no SID
  const char* layout;
  void* (*record)(CData& d);
  void (*fill)(CData& d, unsigned seed) = nullptr;
  Image (*image)(const CData& d) = nullptr;
};

void FillKind(const Kind& k, CData& d, unsigned seed) {
  if (k.fill != nullptr) return k.fill(d, seed);
  auto* bytes = static_cast<std::uint8_t*>(k.record(d));
  FillByLayout(k.layout, bytes, seed);
  bytes[0] = static_cast<std::uint8_t>(k.mid);
  if (k.sid >= 0) {
    bytes[1] = static_cast<std::uint8_t>(k.sid);
    d.sid = static_cast<std::uint8_t>(k.sid);
  }
  d.mid = static_cast<std::uint8_t>(k.mid);
}

Image KindImage(const Kind& k, const CData& d) {
  if (k.image != nullptr) return k.image(d);
  return Wire(k.layout, k.record(const_cast<CData&>(d)));
}

void FillTracker(CData& d, unsigned seed) {
  zelvo::MeasTrackerRecord& r = d.measTracker;
  FillByLayout(zelvo::kMeasTrackerHeadLayout, &r, seed);
  r.mid = 4;
  for (int i = 0; i < 12; ++i) {
    zelvo::TrackerChannel& ch = r.ch[i];
    FillByLayout(zelvo::kTrackerChannelWireLayout, &ch, seed * 13 + static_cast<unsigned>(i));
    // The text prints azimuth x 1.5 and elevation / 2 cut to integers: every
    // azimuth comes back whole, only even elevations do.
    ch.elevation &= 0xFE;
    if (i % 3 == 0) std::memset(ch.cno, 0, 4);  // some zero C/No values
    if (i == 5) std::memset(ch.cno, 0, 10);
    unsigned sum = 0, n = 0;
    for (std::uint8_t c : ch.cno) {
      sum += c;
      n += c != 0;
    }
    ch.avgCno = static_cast<std::uint8_t>(n ? sum / n : 0);
  }
  d.mid = 4;
}

Image TrackerImage(const CData& d) {
  Image out = Wire(zelvo::kMeasTrackerHeadLayout, &d.measTracker);
  for (const zelvo::TrackerChannel& ch : d.measTracker.ch) {
    out = Append(out, Wire(zelvo::kTrackerChannelWireLayout, &ch));
    out.push_back(ch.avgCno);
  }
  return out;
}

void FillSwVersion(CData& d, unsigned seed) {
  std::snprintf(d.swVersion, sizeof d.swVersion, "GSW3.5.0_%u.00-SDK003P1.%02u", seed, seed % 100);
  d.mid = 6;
}

Image SwVersionImage(const CData& d) {
  return Image(d.swVersion, d.swVersion + sizeof d.swVersion);
}

// Kinds that the log prints with their own text line.
const Kind kPrintedKinds[] = {
    {"MID 2 navigation", 2, -1, zelvo::kMeasNavLayout,
     [](CData& d) -> void* { return &d.measNav; }},
    {"MID 4 tracker", 4, -1, nullptr, nullptr, FillTracker, TrackerImage},
    {"MID 6 version", 6, -1, nullptr, nullptr, FillSwVersion, SwVersionImage},
    {"MID 28 nav-lib measurement", 28, -1, zelvo::kNlMeasLayout,
     [](CData& d) -> void* { return &d.nlMeas; }},
    {"MID 41 geodetic", 41, -1, zelvo::kGeodNavLayout,
     [](CData& d) -> void* { return &d.geodNav; }},
    {"MID 48 SID 8 DR data block", 48, 8, zelvo::kDrDataBlkLayout.c_str(),
     [](CData& d) -> void* { return &d.drDataBlk; }},
    {"MID 225 SID 6 statistics", 225, 6, zelvo::kStatsLayout,
     [](CData& d) -> void* { return &d.stats; }},
};

// Kinds without a text line of their own (a navigation-parameter reply
// written as one line of all its fields, logged commands): a line of all the
// fields of their layout.
const Kind kFieldLineKinds[] = {
    {"MID 19 navigation parameters", 19, -1, zelvo::kRxMgrParamsLayout,
     [](CData& d) -> void* { return &d.rxMgrParams; }},
    {"MID 128 initialisation", 128, -1, zelvo::kNavInitLayout,
     [](CData& d) -> void* { return &d.navInit; }},
    {"MID 172 SID 1 DR initialisation", 172, 1, zelvo::kDrNavInitLayout,
     [](CData& d) -> void* { return &d.drNavInit; }},
};

TEST(ParseLogLine, EveryPrintedKindComesBackAsTheSameRecord) {
  auto sent = std::make_unique<CData>();
  auto back = std::make_unique<CData>();
  for (const Kind& k : kPrintedKinds) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(std::string(k.name) + " seed " + std::to_string(seed));
      FillKind(k, *sent, seed);
      FillKind(k, *back, seed + 1000);  // different values that the line must replace
      back->mid = 0;
      back->sid = 0;
      back->lastWasUnknown = true;
      const std::string line = Line(*sent);
      ASSERT_EQ(Parse(*back, line), 0) << line;
      EXPECT_EQ(back->mid, k.mid);
      if (k.sid >= 0) {
        EXPECT_EQ(back->sid, k.sid);
      }
      EXPECT_EQ(back->lineDecoded, 1);
      EXPECT_FALSE(back->lastWasUnknown);
      EXPECT_EQ(KindImage(k, *back), KindImage(k, *sent)) << line;
      // The record read back prints the line it was read from.
      EXPECT_EQ(Line(*back), line);
    }
  }
}

TEST(ParseLogLine, KindsWithoutATextLineReadAllFieldsOfTheirLayout) {
  auto sent = std::make_unique<CData>();
  auto back = std::make_unique<CData>();
  auto decoded = std::make_unique<CData>();
  for (const Kind& k : kFieldLineKinds) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(std::string(k.name) + " seed " + std::to_string(seed));
      FillKind(k, *sent, seed);
      FillKind(k, *back, seed + 1000);
      const std::string line = LayoutLine(k.layout, k.record(*sent));
      ASSERT_EQ(Parse(*back, line), 0) << line;
      EXPECT_EQ(back->mid, k.mid);
      if (k.sid >= 0) {
        EXPECT_EQ(back->sid, k.sid);
      }
      EXPECT_EQ(KindImage(k, *back), KindImage(k, *sent)) << line;
      if (k.mid == 19) {
        // The low-power block follows from the record as it does on decoding.
        const Image wire = KindImage(k, *sent);
        decoded->Decode(wire.data(), static_cast<int>(wire.size()));
        EXPECT_EQ(Wire(zelvo::kApmLayout, &back->apm), Wire(zelvo::kApmLayout, &decoded->apm));
        EXPECT_TRUE(back->apmValid);
      }
    }
  }
}

TEST(ParseLogLine, TypedMessageLineGivesTheRecordOfItsBinaryForm) {
  // 0x0101: three U32, one U16, seven U8, two U16, two U8, one U16, one U8.
  const std::uint8_t binary[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                 0x01, 0x00, 0x00, 0x12, 0x34, 1,    2,    3,    4,    5,    6,
                                 7,    0xAB, 0xCD, 0x00, 0x02, 9,    10,   0x80, 0x00, 200};
  ZelvoProtocolLib::TypedRecord expected;
  ZelvoProtocolLib::DecodeTyped(binary, sizeof binary, expected, false);
  ASSERT_EQ(expected.classId, 0x0101);

  auto d = std::make_unique<CData>();
  ASSERT_EQ(Parse(*d, "177,1,1,1,4294967295,65536,4660,1,2,3,4,5,6,7,43981,2,9,10,32768,200"), 0);
  EXPECT_EQ(d->mid, 177);
  EXPECT_TRUE(d->typed == expected);
}

// ------------------------------------------------------------ special forms

TEST(ParseLogLine, NavigationVelocitiesAndHdopAreScaledAndCut) {
  auto d = std::make_unique<CData>();
  ASSERT_EQ(Parse(*d,
                  "2,-1234,5678,91011,-1.500,0.000,0.125,4,1.4,0,1400,123456,7,3,5,0,0,0,0,0,0,0,"
                  "0,0,0"),
            0);
  const zelvo::MeasNavRecord& r = d->measNav;
  EXPECT_EQ(+r.x, -1234);
  EXPECT_EQ(+r.z, 91011);
  EXPECT_EQ(+r.vx, -12);
  EXPECT_EQ(+r.vy, 0);
  EXPECT_EQ(+r.vz, 1);
  EXPECT_EQ(+r.hdop, 7);
  EXPECT_EQ(+r.week, 1400);
  EXPECT_EQ(+r.tow, 123456u);
  EXPECT_EQ(+r.prn[0], 3);
  EXPECT_EQ(+r.prn[1], 5);
  // A decimal that is not a multiple of 1/8 is cut towards zero.
  ASSERT_EQ(Parse(*d, "2,0,0,0,-0.2,0.2,1.99"), 0);
  EXPECT_EQ(+r.vx, -1);
  EXPECT_EQ(+r.vy, 1);
  EXPECT_EQ(+r.vz, 15);
}

TEST(ParseLogLine, TrackerAnglesAreReadBackAndAverageCnoDerivedAgain) {
  auto d = std::make_unique<CData>();
  d->measTracker.ch[0].minCno = 33;
  std::string line = "4,1513,388800,12,5,4,2,191,40,41,0,0,0,0,0,0,0,0";
  for (int ch = 1; ch < 12; ++ch) line += ",0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  ASSERT_EQ(Parse(*d, line), 0);
  const zelvo::TrackerChannel& ch = d->measTracker.ch[0];
  EXPECT_EQ(+ch.svid, 5);
  EXPECT_EQ(+ch.azimuth, 3);    // 4 / 1.5 = 2.67: 3, which prints as 4
  EXPECT_EQ(+ch.elevation, 4);  // 2 x 2
  EXPECT_EQ(+ch.state, 191);
  EXPECT_EQ(+ch.avgCno, 40);  // (40 + 41) / 2
  EXPECT_EQ(+ch.minCno, 33);  // not derived again
  EXPECT_EQ(+d->measTracker.chans, 12);
}

TEST(ParseLogLine, VersionLineKeepsTheTextWithoutTrailingBlanks) {
  struct Case {
    std::string line;
    const char* version;
  };
  const Case cases[] = {
      {"SW Version: GSW3.2.4_3.1.00.12-SDK003P1.00a   ", "GSW3.2.4_3.1.00.12-SDK003P1.00a"},
      {"SW Version: X\t\r\n", "X"},
      {"SW Version: ", ""},      // 12 characters: the cleared record
      {"sw version: GSW3", ""},  // counts as MID 6, but the text needs the exact prefix
      {"SW Version: " + std::string(400, 'v'), nullptr},
  };
  auto d = std::make_unique<CData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::strcpy(d->swVersion, "previous");
    ASSERT_EQ(Parse(*d, c.line), 0);
    EXPECT_EQ(d->mid, 6);
    if (c.version != nullptr)
      EXPECT_STREQ(d->swVersion, c.version);
    else
      EXPECT_EQ(std::string(d->swVersion), std::string(CData::kSwVersionCapacity, 'v'));
  }
}

TEST(ParseLogLine, UserTextSetsThePcTimeInTheLocalTimeZone) {
  struct Case {
    const char* tz;
    const char* line;
    std::int64_t pcTime;
  };
  // 31 December 2007 10:20:30 UTC is 1199096430.
  const Case cases[] = {
      {"UTC0", "User Text: 10:20:30 12/31/2007", 1199096430},
      {"EST5EDT,M3.2.0,M11.1.0", "User Text: 10:20:30 12/31/2007", 1199096430 + 5 * 3600},
      // Summer time in that zone: four hours behind UTC.
      {"EST5EDT,M3.2.0,M11.1.0", "User Text: 10:20:30 7/1/2007", 1183285230 + 4 * 3600},
      // As the log writes it: blanks around the time and the typed text after it.
      {"UTC0", "User Text:  10:20:30 12/31/2007  engine started", 1199096430},
      {"UTC0", "user text: 10:20:30 12/31/2007", 1199096430},
      {"UTC0", "SLD User Text: 10:20:30 12/31/2007 SLD", 1199096430},
      // Missing values keep 01:00:00 on 1 January 2000.
      {"UTC0", "User Text: no time", 946688400},
      {"UTC0", "User Text: 7:15", 946710900},
  };
  auto d = std::make_unique<CData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.line);
    ScopedTimeZone tz(c.tz);
    d->pcTimeValid = false;
    d->pcTimeMs = 999;
    d->mid = 41;
    EXPECT_EQ(Parse(*d, c.line), 255);
    EXPECT_TRUE(d->pcTimeValid);
    EXPECT_EQ(d->pcTime, c.pcTime);
    EXPECT_EQ(d->pcTimeMs, 0);
    EXPECT_STREQ(d->userText, c.line);
    EXPECT_EQ(d->lineDecoded, 0);
    EXPECT_EQ(d->mid, 41);  // no message
  }
}

TEST(ParseLogLine, PcTimeLineIsKeptAsTextWithoutChangingTheTime) {
  auto d = std::make_unique<CData>();
  d->pcTime = 5;
  d->pcTimeValid = true;
  EXPECT_EQ(Parse(*d, "VuzAdi PC Time=1199096430 12/31/2007 10:20:30"), 255);
  EXPECT_STREQ(d->userText, "VuzAdi PC Time=1199096430 12/31/2007 10:20:30");
  EXPECT_EQ(d->pcTime, 5);
}

TEST(ParseLogLine, SubIdFamiliesWithoutARecordSetOnlyMidAndSid) {
  auto d = std::make_unique<CData>();
  d->wheelTick.sensorType = 77;
  EXPECT_EQ(Parse(*d, "172,9,1,2,3"), 0);
  EXPECT_EQ(d->mid, 172);
  EXPECT_EQ(d->sid, 9);
  EXPECT_EQ(+d->wheelTick.sensorType, 77);
  EXPECT_EQ(Parse(*d, "225,3,1,2"), 0);
  EXPECT_EQ(d->mid, 225);
  EXPECT_EQ(d->sid, 3);
  // MID 48 is read for SID 8 only.
  d->mid = 2;
  EXPECT_EQ(Parse(*d, "48,7,1,2,3,4"), -1);
  EXPECT_EQ(d->mid, 2);
}

// ------------------------------------------------------------ malformed lines

TEST(ParseLogLine, LinesOfNoKnownFormChangeNothing) {
  const char* const lines[] = {
      "",
      "   ",
      "garbage",
      "41",  // one number only
      "41;1,2",
      "99,1,2,3",
      "-41,0",
      "Week:1513  TOW:388800  EstGPSTime:5 ms  SVCnt:9  Clock Drift:94 Hz  Clock Bias:1 ns",
      "Tx PC Time=1199096430.123",
      "Tx: 0xA0A20002840000840B0B3",
      "$GPGGA,120000.00,3723.166,N,12205.034,W,1,09,1.4,25.0,M,-30.0,M,,*5C",
      "Visible List",
  };
  auto d = std::make_unique<CData>();
  auto before = std::make_unique<CData>();
  FillKind(kPrintedKinds[0], *d, 3);
  d->mid = 9;
  d->lineDecoded = 1;
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    *before = *d;
    EXPECT_EQ(Parse(*d, line), -1);
    EXPECT_EQ(d->lineDecoded, 0);
    d->lineDecoded = 1;
    EXPECT_EQ(std::memcmp(before.get(), d.get(), sizeof(CData)), 0);
  }
}

TEST(ParseLogLine, ShortAndJunkFieldsReadAsZeroAndHugeValuesAreCut) {
  auto d = std::make_unique<CData>();
  FillKind(kPrintedKinds[4], *d, 9);
  ASSERT_EQ(Parse(*d, "41,7,x,,-3"), 0);
  EXPECT_EQ(+d->geodNav.navValid, 7);
  EXPECT_EQ(+d->geodNav.navType, 0);
  EXPECT_EQ(+d->geodNav.week, 0);
  EXPECT_EQ(+d->geodNav.tow, 0xFFFFFFFDu);
  EXPECT_EQ(+d->geodNav.hdop, 0);  // every field after the last comma
  ASSERT_EQ(Parse(*d, "41,99999999999999999999999999,4294967297,-65537"), 0);
  EXPECT_EQ(+d->geodNav.navValid, 0xFFFF);  // saturated, then cut to 16 bits
  EXPECT_EQ(+d->geodNav.navType, 1);
  EXPECT_EQ(+d->geodNav.week, 0xFFFF);
  ASSERT_EQ(Parse(*d, "28,1,2,3,1e999,-1e999,nan,1e-999"), 0);
  const double swTime = d->nlMeas.gpsSwTime, pseudorange = d->nlMeas.pseudorange;
  const float carrier = d->nlMeas.carrierFreq;
  EXPECT_TRUE(std::isinf(swTime) && swTime > 0);
  EXPECT_TRUE(std::isinf(pseudorange) && pseudorange < 0);
  EXPECT_TRUE(std::isnan(carrier));
  EXPECT_EQ(+d->nlMeas.carrierPhase, 0.0);
  ASSERT_EQ(Parse(*d, "2,1,2,3,1e300,nan,-inf,7,1e300"), 0);  // scaled values out of range
}

TEST(ParseLogLine, NeverReadsPastTheGivenLength) {
  auto d = std::make_unique<CData>();
  const char text[] = "2,100,200";
  ASSERT_EQ(d->ParseLogLine(text, 3), 0);  // "2,1"
  EXPECT_EQ(+d->measNav.x, 1);
  EXPECT_EQ(+d->measNav.y, 0);
  // A NUL inside the length ends the line.
  ASSERT_EQ(d->ParseLogLine("2,5\0,7", 6), 0);
  EXPECT_EQ(+d->measNav.x, 5);
  EXPECT_EQ(+d->measNav.y, 0);
  EXPECT_EQ(d->ParseLogLine(nullptr, 10), -1);
  EXPECT_EQ(d->ParseLogLine(text, 0), -1);
  EXPECT_EQ(d->ParseLogLine(text, -5), -1);
  // Every prefix of real lines, each exactly its own length on the heap.
  auto sample = std::make_unique<CData>();
  FillTracker(*sample, 4);
  const std::string lines[] = {Line(*sample), "User Text: 10:20:30 12/31/2007",
                               "177,1,1,1,2,3,4,5,6,7,8,9", "SW Version: 1.0  "};
  for (const std::string& line : lines)
    for (std::size_t n = 0; n <= line.size(); ++n) Parse(*d, line.substr(0, n));
}

TEST(ParseLine, SelectorChoosesTheParser) {
  auto d = std::make_unique<CData>();
  EXPECT_EQ(d->ParseLine(1, "41,0", 4), 0);
  EXPECT_EQ(d->ParseLine(0, "41,0", 4), -1);
  EXPECT_EQ(d->ParseLine(2, "41,0", 4), -1);
  EXPECT_EQ(d->ParseLine(-1, "41,0", 4), -1);
}

}  // namespace
