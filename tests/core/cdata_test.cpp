/*
 * Feeds hand-built binary payloads to CData::Decode and checks the decoded fields; the first
 * payload byte is the MID and multi-byte fields are appended with the Put helpers from frames.h.
 * Beyond field placement it pins down the defensive rules: counts are clamped to array sizes,
 * missing payload bytes read as zeros, MIDs without a decoder become hex text, and text or NMEA
 * lines land in one text buffer as MID 255. Several tests reuse one CData across decodes, so what
 * a decode leaves untouched is part of what is checked.
 */
#include "messages/cdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frames.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Put16;
using zelvo::test::Put32;
using zelvo::test::Put8;

// ASSERT inside a helper returns from the helper only; the calling test then goes on to its EXPECT
// lines.
void Decode(CData& d, const Bytes& payload) {
  ASSERT_EQ(d.Decode(payload.data(), static_cast<int>(payload.size())), 1);
}

// Layout: x, y, z as 32-bit, vx, vy, vz as 16-bit, three mode and HDOP bytes, week, TOW, the count
// of SVs in the fix, then 12 PRNs; vz written as 0xFFFF reads back as -1, so velocities are
// signed.
TEST(CDataDecode, MeasuredNavigationFieldsInWireOrder) {
  Bytes p;
  Put8(p, 2);
  Put32(p, static_cast<std::uint32_t>(-2700000));
  Put32(p, 4300000);
  Put32(p, 3860000);
  Put16(p, static_cast<std::uint16_t>(-12));
  Put16(p, 8);
  Put16(p, 0xFFFF);
  Put8(p, 0x04);
  Put8(p, 7);
  Put8(p, 0x10);
  Put16(p, 1513);
  Put32(p, 38880000);
  Put8(p, 9);
  for (int i = 1; i <= 12; ++i) Put8(p, i);
  CData d;
  Decode(d, p);
  EXPECT_EQ(d.mid, 2);
  // Unary plus promotes narrow fields to int, so gtest prints numbers instead of characters.
  EXPECT_EQ(+d.measNav.x, -2700000);
  EXPECT_EQ(+d.measNav.z, 3860000);
  EXPECT_EQ(+d.measNav.vx, -12);
  EXPECT_EQ(+d.measNav.vz, -1);
  EXPECT_EQ(+d.measNav.hdop, 7);
  EXPECT_EQ(+d.measNav.week, 1513);
  EXPECT_EQ(+d.measNav.tow, 38880000u);
  EXPECT_EQ(+d.measNav.svsInFix, 9);
  EXPECT_EQ(+d.measNav.prn[11], 12);
}

// Each channel is svid, azimuth, elevation, 16-bit state and ten C/N0 samples: 8 + 12 × 15 = 188
// bytes. Zero samples are skipped, the minimum starts at 60 and the mean truncates, so (41 + 42) /
// 2 gives 41.
TEST(CDataDecode, TrackerChannelsGainCnoStatistics) {
  struct Case {
    std::vector<std::uint8_t> cno;
    int avg, min, max, count;
  };
  const Case cases[] = {
      {{0, 0, 30, 40, 0, 0, 0, 0, 0, 50}, 40, 30, 50, 3},
      {{70, 70, 70, 70, 70, 70, 70, 70, 70, 70}, 70, 60, 70, 10},  // minimum starts at 60
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 60, 0, 0},
      {{41, 42, 0, 0, 0, 0, 0, 0, 0, 0}, 41, 41, 42, 2},  // integer mean
  };
  for (const Case& c : cases) {
    Bytes p;
    Put8(p, 4);
    Put16(p, 1600);
    Put32(p, 123456);
    Put8(p, 12);
    for (int ch = 0; ch < 12; ++ch) {
      Put8(p, ch + 1);
      Put8(p, 3);
      Put8(p, 5);
      Put16(p, 0xBF);
      for (std::uint8_t v : c.cno) Put8(p, v);
    }
    ASSERT_EQ(p.size(), 188u);
    CData d;
    Decode(d, p);
    const zelvo::TrackerChannel& last = d.measTracker.ch[11];
    EXPECT_EQ(+last.svid, 12);
    EXPECT_EQ(+last.state, 0xBF);
    EXPECT_EQ(+last.avgCno, c.avg);
    EXPECT_EQ(+last.minCno, c.min);
    EXPECT_EQ(+last.maxCno, c.max);
    EXPECT_EQ(+last.cnoCount, c.count);
  }
}

TEST(CDataDecode, CountsAreClampedNeverTrusted) {
  CData d;
  Bytes vis = {13, 40};
  for (int i = 0; i < 40; ++i) {
    Put8(vis, i + 1);
    Put16(vis, static_cast<std::uint16_t>(-i));
    Put16(vis, 45);
  }
  Decode(d, vis);
  // The count byte says 40 but only 33 entries are kept.
  EXPECT_EQ(+d.visList.count, 33);
  EXPECT_EQ(+d.visList.entry[32].svid, 33);
  EXPECT_EQ(+d.visList.entry[32].azimuth, -32);

  Bytes err;
  Put8(err, 10);
  Put16(err, 0x1004);
  Put16(err, 100);
  for (int i = 0; i < 100; ++i) Put32(err, 1000u + i);
  Decode(d, err);
  EXPECT_EQ(+d.error.errorId, 0x1004);
  // A parameter count of 100 is clamped to 60; the 60th parameter is 1000 + 59.
  EXPECT_EQ(+d.error.count, 60);
  EXPECT_EQ(+d.error.param[59], 1059u);

  Bytes sw = {6};
  for (int i = 0; i < 300; ++i) Put8(sw, 'a' + i % 26);
  Decode(d, sw);
  // 300 text bytes are cut to 254 characters.
  EXPECT_EQ(std::strlen(d.swVersion), 254u);

  // A count larger than what the payload holds reads zeros, never past it.
  Decode(d, {13, 33, 5, 0, 10, 0, 20});
  EXPECT_EQ(+d.visList.count, 33);
  EXPECT_EQ(+d.visList.entry[0].elevation, 20);
  EXPECT_EQ(+d.visList.entry[1].svid, 0);
}

TEST(CDataDecode, SoftwareVersionDropsItsLastByte) {
  CData d;
  // Built from a const char*, the string stops at the first NUL, so v holds 13 characters; the one
  // byte pushed after it is what the decoder drops.
  const std::string v = "ZLV3.1.0-GSD3\0";
  Bytes p = {6};
  p.insert(p.end(), v.begin(), v.end());
  p.push_back(0);
  Decode(d, p);
  EXPECT_STREQ(d.swVersion, "ZLV3.1.0-GSD3");
}

// The count is the two bytes after the MID, high byte first; a zero count or one with the top bit
// set leaves the previous hex text in place.
TEST(CDataDecode, RawDgpsKeepsHexTextAndIgnoresEmptyOrFlaggedCounts) {
  CData d;
  Decode(d, {17, 0x00, 0x03, 0x0A, 0xBC, 0xFF});
  EXPECT_STREQ(d.rawDgps.hex, "0ABCFF");
  Decode(d, {17, 0x00, 0x00});
  EXPECT_STREQ(d.rawDgps.hex, "0ABCFF");
  Decode(d, {17, 0x80, 0x01, 0x11});
  EXPECT_STREQ(d.rawDgps.hex, "0ABCFF");
  Decode(d, {17, 0x00, 0x09, 0x12});  // count beyond the payload: only the bytes present
  EXPECT_STREQ(d.rawDgps.hex, "12");
}

// Bytes 57-64 fill both the receiver-parameter record and the APM record; numFixes and
// timeBetweenFixes are read high byte first, and this decode sets apmValid.
TEST(CDataDecode, NavigationParametersFillTheApmRecord) {
  Bytes p(65, 0);
  p[0] = 19;
  p[1] = 1;
  p[20] = 0x00;
  p[21] = 0x4B;  // elevation mask 7.5 degrees
  p[57] = 0x80 | 10;
  p[58] = 0x01;
  p[59] = 0x02;
  p[60] = 0x00;
  p[61] = 0x3C;
  p[62] = 0x27;
  p[63] = 30;
  p[64] = 0x06;
  CData d;
  EXPECT_FALSE(d.apmValid);
  Decode(d, p);
  EXPECT_EQ(+d.rxMgrParams.subId, 1);
  EXPECT_EQ(+d.rxMgrParams.elevMask, 75);
  EXPECT_EQ(+d.rxMgrParams.apmEnableDuty, 0x8A);
  EXPECT_TRUE(d.apmValid);
  EXPECT_EQ(+d.apm.enableDuty, 0x8A);
  EXPECT_EQ(+d.apm.numFixes, 0x0102);
  EXPECT_EQ(+d.apm.timeBetweenFixes, 60);
  EXPECT_EQ(+d.apm.errMax, 0x27);
  EXPECT_EQ(+d.apm.respTimeMax, 30);
  EXPECT_EQ(+d.apm.priorities, 0x06);
}

// Source 2 carries twelve ages at offset 2, then from offset 16 triples of svid and a 16-bit
// correction, so 0xFF 0xF0 reads as -16; source 3 carries the beacon fields at offset 2. Each
// source updates only its own block.
TEST(CDataDecode, DgpsStatusIsRegroupedAndKeepsTheOtherBlock) {
  Bytes ages(52, 0);
  ages[0] = 27;
  ages[1] = 2;
  for (int i = 0; i < 12; ++i) ages[2 + i] = static_cast<std::uint8_t>(10 + i);
  for (int i = 0; i < 12; ++i) {
    ages[16 + 3 * i] = static_cast<std::uint8_t>(i + 1);
    ages[17 + 3 * i] = 0xFF;
    ages[18 + 3 * i] = static_cast<std::uint8_t>(0xF0 + i);
  }
  CData d;
  Decode(d, ages);
  EXPECT_EQ(+d.dgpsStatus.source, 2);
  EXPECT_EQ(+d.dgpsStatus.age[11], 21);
  EXPECT_EQ(+d.dgpsStatus.svid[0], 1);
  EXPECT_EQ(+d.dgpsStatus.correction[0], -16);

  Bytes beacon(52, 0);
  beacon[0] = 27;
  beacon[1] = 3;
  Bytes fields;
  Put32(fields, 305000);
  Put8(fields, 200);
  Put8(fields, 1);
  Put32(fields, static_cast<std::uint32_t>(-5));
  Put16(fields, static_cast<std::uint16_t>(-7));
  Put16(fields, 12);
  std::copy(fields.begin(), fields.end(), beacon.begin() + 2);
  Decode(d, beacon);
  EXPECT_EQ(+d.dgpsStatus.beaconFreq, 305000u);
  EXPECT_EQ(+d.dgpsStatus.beaconMagnitude, -5);
  EXPECT_EQ(+d.dgpsStatus.beaconStrength, -7);
  EXPECT_EQ(+d.dgpsStatus.beaconSnr, 12);
  EXPECT_EQ(+d.dgpsStatus.age[11], 21);  // ages left as they were
  Decode(d, ages);
  EXPECT_EQ(+d.dgpsStatus.beaconFreq, 305000u);  // and the beacon block too
}

// Latitude sits at offset 23 and is read as a signed 32-bit value, high byte first.
TEST(CDataDecode, GeodeticNavigationSignedFields) {
  Bytes p(91, 0);
  p[0] = 41;
  const Bytes lat = {0xE6, 0x7D, 0x0F, 0x00};  // negative latitude
  std::copy(lat.begin(), lat.end(), p.begin() + 23);
  p[88] = 8;
  p[89] = 4;
  p[90] = 0x55;
  CData d;
  Decode(d, p);
  EXPECT_EQ(+d.geodNav.lat, static_cast<std::int32_t>(0xE67D0F00u));
  EXPECT_EQ(+d.geodNav.svsInFix, 8);
  EXPECT_EQ(+d.geodNav.addModeInfo, 0x55);
}

// A line end is stripped and the text is stored as MID 255; a binary payload starting with '$' is
// treated as an NMEA line, and a MID 255 payload keeps the text after the MID byte.
TEST(CDataDecode, TextMessagesAndNmeaInBinary) {
  CData d;
  const std::string line = "$GPGSA,A,3*00\r\n";
  d.DecodeText(line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(d.mid, 255);
  EXPECT_STREQ(d.text, "$GPGSA,A,3*00");
  EXPECT_EQ(d.textLen, 13);

  Bytes p = {'$', 'G', 'P', 'X', '\r', '\n'};  // MID 36 is '$'
  Decode(d, p);
  EXPECT_EQ(d.mid, 255);
  EXPECT_STREQ(d.text, "$GPX");

  Decode(d, {255, 'h', 'i'});
  EXPECT_EQ(d.mid, 255);
  EXPECT_STREQ(d.text, "hi");

  // Shorter than a line end: the stored text length becomes 0.
  d.DecodeText("\n", 1);  // shorter than a line end
  EXPECT_EQ(d.textLen, 0);
}

// The text source is stored as 16 bits in errorId, so -2 reads back as 0xFFFE and 0xFFFF reads as
// -1.
TEST(CDataDecode, TextSourceSharesTheErrorIdStorage) {
  CData d;
  d.SetTextSource(-2);
  EXPECT_EQ(+d.error.errorId, 0xFFFE);
  d.error.errorId = 0xFFFF;
  EXPECT_EQ(d.TextSource(), -1);
}

// The unknown text is "Unk: " and the hex of the whole payload, MID byte included; a null payload
// returns 0.
TEST(CDataDecode, MessagesWithoutDecoderBecomeUnkText) {
  CData d;
  Decode(d, {200, 0x01, 0xAB});
  EXPECT_EQ(d.mid, 200);
  EXPECT_TRUE(d.lastWasUnknown);
  EXPECT_STREQ(d.unknownText, "Unk: C801AB");
  Decode(d, {11, 0x86, 0x00});
  EXPECT_FALSE(d.lastWasUnknown);
  EXPECT_STREQ(d.unknownText, "Unk: C801AB");  // kept until the next unknown message
  EXPECT_EQ(d.Decode(nullptr, 3), 0);
}

TEST(CDataDecode, OneBytePayloadOfEveryMidIsSafe) {
  // The framing hands over whatever length the receiver announced; a short
  // payload must never be read past its end.
  CData d;
  // Each MID from 0 to 255 as a payload holding only its MID byte.
  for (int mid = 0; mid < 256; ++mid) {
    const std::uint8_t payload[1] = {static_cast<std::uint8_t>(mid)};
    EXPECT_EQ(d.Decode(payload, 1), 1);
  }
}

// Only an exact, case-sensitive "$ROVA150" followed by the end or a comma matches, and a match
// sets mid 18. In these cases a field starting with '0' gives ok 0, while any other field, or
// none, gives 1; a sentence that does not match leaves ok at its preset 7.
TEST(CDataDecode, OkToSendSentence) {
  struct Case {
    const char* text;
    bool matches;
    int ok;
  };
  const Case cases[] = {
      {"$ROVA150", true, 1},      {"$ROVA150,1*3F", true, 1}, {"$ROVA150,0*3E", true, 0},
      {"$ROVA150,07,x", true, 0}, {"$ROVA150,x", true, 1},    {"$ROVA1500,0", false, 0},
      {"$rova150,0", false, 0},   {"$ROVA15", false, 0},      {"$GPGGA,0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CData d;
    d.okToSend.ok = 7;
    EXPECT_EQ(zelvo::ParseOkToSendSentence(d, c.text, static_cast<int>(std::strlen(c.text))),
              c.matches);
    if (c.matches) {
      EXPECT_EQ(+d.okToSend.mid, 18);
      EXPECT_EQ(+d.okToSend.ok, c.ok);
    } else {
      EXPECT_EQ(+d.okToSend.ok, 7);
    }
  }
}

}  // namespace
