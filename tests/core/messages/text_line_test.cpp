// Text lines of the store's messages: the exact formats, scales and
// truncations, the multi-line blocks, and the bounded output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/frames.h"
#include "messages/cdata.h"
#include "messages/text_out.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Put16;
using zelvo::test::Put32;
using zelvo::test::Put8;

// The text line of the store's current message; fails the test when the
// message has none.
std::string Line(const CData& d) {
  // The buffer is static so its large capacity is not on the stack. Every call overwrites it, and
  // the returned std::string copies the text out first.
  static char buf[CData::kFormatTextCapacity];
  // FormatText gives 1 when the message has a line. On any other result the buffer keeps what an
  // earlier call left, so the MID in the failure message names the case.
  EXPECT_EQ(d.FormatText(buf, sizeof buf), 1) << "MID " << int(d.mid);
  return buf;
}

// An ASSERT inside a helper only leaves the helper, so the calling test keeps running after a
// rejected packet. Decode gives 1 when it accepts one.
void Decode(CData& d, const Bytes& p) {
  ASSERT_EQ(d.Decode(p.data(), static_cast<int>(p.size())), 1);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ------------------------------------------------------------ printf engine

struct PrintCase {
  const char* format;
  // The cases build this from an integer, a floating value, a string or a plain 0, so one table
  // can mix argument types.
  zelvo::FmtArg arg;
  const char* expected;
};

// long conversions work on 32 bits, and narrow values go through C promotion first. An int16 of -1
// becomes int -1 and so prints 4294967295 under %u, while a uint16 of 65535 stays 65535 under %d.
TEST(TextOut, IntegerConversionsUse32BitLongAndCPromotion) {
  const PrintCase cases[] = {
      {"%ld", std::uint32_t{0xFFFFFFFF}, "-1"},
      {"%d", std::uint32_t{0x80000000}, "-2147483648"},
      {"%lu", std::int32_t{-1}, "4294967295"},
      {"%u", std::int16_t{-1}, "4294967295"},  // promoted to int, then unsigned
      {"%d", std::uint16_t{65535}, "65535"},
      {"%d", std::int8_t{-5}, "-5"},
      {"%lx", std::uint32_t{0xFFFFFFFF}, "ffffffff"},
      {"%lX", std::uint32_t{0xDEADBEEF}, "DEADBEEF"},
      {"%02x", std::uint8_t{5}, "05"},
      {"%02ld", std::uint32_t{7}, "07"},
      {"%-08lx|", std::uint32_t{0x1A}, "1a      |"},
      {"%03d", std::int16_t{-7}, "-07"},
      {"%.3f", -12 / 8.0, "-1.500"},
      {"%.10e", 1.5f, "1.5000000000e+00"},
      {"%5s|", "ab", "   ab|"},
      {"100%%", 0, "100%"},
  };
  // Each case gets a fresh buffer and TextOut, so no earlier output can leak into a comparison.
  for (const PrintCase& c : cases) {
    char buf[64];
    zelvo::TextOut out(buf, sizeof buf);
    out.Print(c.format, c.arg);
    EXPECT_STREQ(buf, c.expected) << c.format;
  }
}

TEST(TextOut, MissingArgumentsPrintZeroAndTextStaysInItsField) {
  char buf[64];
  zelvo::TextOut out(buf, sizeof buf);
  // One argument feeds four conversions. The three unmatched ones print 0 for numbers and nothing
  // for %s.
  out.Print("%d,%lu,%s,%d", 7);
  EXPECT_STREQ(buf, "7,0,,0");

  const char field[4] = {'a', 'b', 'c', 'd'};  // no NUL
  zelvo::TextOut text(buf, sizeof buf);
  // FmtArg::Text bounds the read to three characters, so the missing NUL and the fourth byte never
  // reach the output.
  text.Print("[%s]", zelvo::FmtArg::Text(field, 3));
  EXPECT_STREQ(buf, "[abc]");
}

TEST(TextOut, StopsAtTheBufferEndAndNeverWritesThroughN) {
  char buf[12];
  std::memset(buf, 'Z', sizeof buf);
  // TextOut is told six bytes of a twelve-byte buffer filled with 'Z', so any write past its limit
  // would show as a changed byte.
  zelvo::TextOut out(buf, 6);
  // 12345678 fills the five usable places plus the NUL, giving 12345. %n is passed the integer 0,
  // and nothing after the cut, including the tail string, is written.
  out.Print("%d%n%s", 12345678, 0, "tail");
  EXPECT_STREQ(buf, "12345");
  for (int i = 6; i < 12; ++i) EXPECT_EQ(buf[i], 'Z');

  zelvo::TextOut wide(buf, 6);
  // The twenty-wide left-aligned field is cut by the same limit: 3.14159 rounds to 3.142, and the
  // padding and bar are dropped.
  wide.Print("%-20.3f|", 3.14159);
  EXPECT_STREQ(buf, "3.142");
}

// ------------------------------------------------------------ scaled fields

TEST(FormatText, MeasuredNavigationScalesVelocitiesAndHdop) {
  // The MID 2 packet holds three 32-bit positions, three signed 16-bit velocities, then byte and
  // word fields. Velocities print divided by 8, so -12 gives -1.500 and 1 gives 0.125. The byte 7
  // in the fifth place after the velocities prints as 1.4.
  Bytes p;
  Put8(p, 2);
  Put32(p, static_cast<std::uint32_t>(-1234));
  Put32(p, 5678);
  Put32(p, 91011);
  Put16(p, static_cast<std::uint16_t>(-12));
  Put16(p, 0);
  Put16(p, 1);
  Put8(p, 4);
  Put8(p, 7);
  Put8(p, 0);
  Put16(p, 1400);
  Put32(p, 123456);
  Put8(p, 7);
  Put8(p, 3);
  Put8(p, 5);
  for (int i = 0; i < 10; ++i) Put8(p, 0);
  CData d;
  Decode(d, p);
  EXPECT_EQ(Line(d),
            "2,-1234,5678,91011,-1.500,0.000,0.125,4,1.4,0,1400,123456,7,3,5,0,0,0,0,0,0,0,0,0,0");
  // With both the store MID and the record MID set to 1, the line opens with 1 instead of 2.
  d.measNav.mid = 1;
  d.mid = 1;
  EXPECT_EQ(Line(d).substr(0, 8), "1,-1234,");
}

// Azimuth prints as the stored value times 1.5 and elevation as times 0.5, truncated: 3 gives 4, 5
// gives 2, 255 gives 382 and 181 gives 90. The state byte 0xBF prints in decimal as 191.
TEST(FormatText, TrackerAzimuthAndElevationAreTruncated) {
  CData d;
  d.mid = 4;
  d.measTracker.mid = 4;
  d.measTracker.week = 1500;
  d.measTracker.tow = 360000;
  d.measTracker.chans = 12;
  d.measTracker.ch[0].svid = 7;
  d.measTracker.ch[0].azimuth = 3;    // 4.5 degrees
  d.measTracker.ch[0].elevation = 5;  // 2.5 degrees
  d.measTracker.ch[0].state = 0xBF;
  for (int i = 0; i < 10; ++i) d.measTracker.ch[0].cno[i] = static_cast<std::uint8_t>(40 + i);
  d.measTracker.ch[1].svid = 9;
  d.measTracker.ch[1].azimuth = 255;    // 382.5
  d.measTracker.ch[1].elevation = 181;  // 90.5
  d.measTracker.ch[1].avgCno = 99;      // derived bytes are not printed
  // Twelve channel groups of fourteen fields (SV, azimuth, elevation, state and ten C/No values)
  // follow the header. Channel 1's unset fields and the ten later channels print zeros.
  EXPECT_EQ(Line(d), "4,1500,360000,12,7,4,2,191,40,41,42,43,44,45,46,47,48,49,9,382,90,0" +
                         Repeat(",0", 10) + Repeat(Repeat(",0", 14), 10));
}

// Each fixed-point field has its own scale: time 123456 prints as 123.456, lat -1234567 as
// -0.1234567, alt 12345 as 123.45 and h[0] -150 as -1.50. An all-ones word is 4294.967295 in the
// unsigned x1e-6 slot, while -1 is -0.000001 in the signed one.
TEST(FormatText, DrNavigationFixedPointFieldsAreScaledBySignedness) {
  CData d;
  d.mid = 48;
  d.sid = 10;
  zelvo::DrNav10Record& r = d.drNav10;
  r.mid = 48;
  r.sid = 10;
  r.time = 123456;
  r.lat = -1234567;
  r.alt = 12345;
  r.u1[0] = 0xFFFFFFFF;  // unsigned x 1e-6
  r.s1[0] = -1;          // signed x 1e-6
  r.h[0] = -150;
  r.b = 7;
  r.l[0] = 0xFFFFFFFF;  // "%lu"
  r.l[1] = 0xFFFFFFFF;  // "%ld"
  EXPECT_EQ(Line(d),
            "48,10,123.456,-0.1234567,0.0000000,123.45,4294.967295,0.000000,-0.000001,"
            "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,-1.50" +
                Repeat(",0.00", 8) + ",7,4294967295,-1,0,0,0");
}

// ------------------------------------------------------------ fixed-width words

TEST(FormatText, FiftyBpsWordsAreLeftAlignedAndSvidZeroGivesAnEmptyLine) {
  CData d;
  d.mid = 8;
  // The ten words print as left-aligned lower-case hex in eight places plus a blank, so 0x1A
  // becomes "1a" followed by seven blanks.
  d.bps50 = {8, 3, 5, {0x1A, 0xFFFFFFFF, 0, 0x12345678, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(Line(d), ": 03 05 1a       ffffffff 0        12345678 " + Repeat("0        ", 6));
  // With svid 0 the call still returns 1 (Line expects it) but writes an empty string.
  d.bps50.svid = 0;
  EXPECT_EQ(Line(d), "");
}

TEST(FormatText, BluetoothAddressesPrintAsHexWordsAndTextFieldsStayInTheirWidth) {
  CData d;
  // The six address bytes print as twelve hex digits with no separators.
  Decode(d, {59, 1, 0, 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13});
  EXPECT_EQ(Line(d), "59,1,0,001a7dda7113");

  // With 2 in the third byte, the packet carries an extra byte (3) before the address and sixteen
  // more bytes after it, printed as 32 hex digits.
  Bytes paired = {59, 1, 2, 3, 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13};
  for (int i = 0; i < 16; ++i) Put8(paired, i);
  Decode(d, paired);
  EXPECT_EQ(Line(d), "59,1,2,3,001a7dda7113,000102030405060708090a0b0c0d0e0f");

  Bytes dyn = {59, 1, 3};
  Put32(dyn, 0x12345678);
  for (char c : std::string("ABCDEFGHIJKL")) Put8(dyn, c);  // twelve characters, no NUL
  for (char c : std::string("1.2")) Put8(dyn, c);
  // Zero padding to 343 bytes puts the final word at the end of a 347-byte packet. The zero bytes
  // in between print as twenty zeros, four empty text fields and thirty-five zeros.
  dyn.resize(347 - 4, 0);
  Put32(dyn, 0xFFFFFFFF);  // the last 32-bit parameter, printed "%d"
  Decode(d, dyn);
  EXPECT_EQ(Line(d), "59,1,3,305419896,ABCDEFGHIJKL,1.2" + Repeat(",0", 20) + ",,,," +
                         Repeat(",0", 35) + ",-1");
}

TEST(FormatText, AlmanacWordsAreSignedAndEphemerisWordsUnsigned) {
  CData d;
  d.mid = 14;
  d.almanac.svid = 3;
  d.almanac.word[0] = 0xFFFF;
  d.almanac.word[13] = 0x7FFF;
  // Almanac words print as signed 16-bit values (0xFFFF as -1), each of the fourteen followed by
  // ", ". The forty-five ephemeris words below print unsigned, so 0xFFFF stays 65535.
  EXPECT_EQ(Line(d), "ALMANAC SVID:03  -1, " + Repeat("0, ", 12) + "32767, ");
  d.mid = 15;
  d.ephemeris.svid = 12;
  d.ephemeris.word[0] = 0xFFFF;
  EXPECT_EQ(Line(d), "EPHEMERIS SVID:12  65535, " + Repeat("0, ", 44));
}

// ------------------------------------------------------------ error texts

TEST(FormatText, ErrorIdTextsTakeOnlyTheKeptParameters) {
  struct Case {
    std::uint16_t id;
    std::vector<std::uint32_t> params;
    const char* expected;
  };
  // Each text uses only its own parameters. Id 2 shows two of its four, id 8 prints its first
  // signed (-1) while 4097 prints it unsigned, id 3 fills six hex places from two values, and 4104
  // uses none.
  const Case cases[] = {
      {2, {7, 3, 99, 99}, "Bad parity from SV 07, subframe 3"},
      {8, {0xFFFFFFFF, 5}, "KFDBG @-1: Bad altitude = 5"},
      {4097, {0xFFFFFFFF}, "VCO lock lost in 4294967295 msec"},
      {3, {0xFFFFFFFF, 0x1A}, "Unknown format: ffffffff 1a 0 0 0 0"},
      {4104, {1, 2}, "SRAM control flags contain bad checksum"},
  };
  for (const Case& c : cases) {
    CData d;
    // A previous message left more parameters behind; they must not show.
    Bytes stale = {10, 0, 3, 0, 6};
    // The stale packet is error id 3 with six parameters of 0x99. Had any survived, the "Unknown
    // format" case would print 99 in place of its trailing zeros.
    for (int i = 0; i < 6; ++i) Put32(stale, 0x99);
    Decode(d, stale);
    // An error packet is MID 10, a 16-bit id, a 16-bit parameter count, then the 32-bit
    // parameters.
    Bytes p = {10};
    Put16(p, c.id);
    Put16(p, static_cast<unsigned>(c.params.size()));
    for (std::uint32_t v : c.params) Put32(p, v);
    Decode(d, p);
    EXPECT_EQ(Line(d), c.expected) << c.id;
  }
}

TEST(FormatText, ErrorWithTheLongestTextPrintsMissingParametersAsZero) {
  CData d;
  Bytes p = {10};
  Put16(p, 4103);
  Put16(p, 100);  // kept as 60
  // Parameter i holds i, so each number in the text shows which parameter filled that place; the
  // text takes the first eighteen.
  for (int i = 1; i <= 100; ++i) Put32(p, static_cast<std::uint32_t>(i));
  Decode(d, p);
  EXPECT_EQ(Line(d),
            "Krause solution poor:\nPOS = 1 2 3 PR = 4 5 6\nSAT1= 7 8 9\nSAT2= 10 11 12\n"
            "SAT3= 13 14 15\nSAT4= 16 17 18");
  // With the count lowered, every parameter past the fourth prints as 0 though its value stays in
  // the record. The count, not the array, bounds what is printed.
  d.error.count = 4;
  EXPECT_EQ(Line(d),
            "Krause solution poor:\nPOS = 1 2 3 PR = 4 0 0\nSAT1= 0 0 0\nSAT2= 0 0 0\n"
            "SAT3= 0 0 0\nSAT4= 0 0 0");
}

// ------------------------------------------------------------ blocks

TEST(FormatText, VisibleListWithoutEntriesIsTheTitleOnly) {
  CData d;
  // A zero entry count prints the title line alone.
  Decode(d, {13, 0});
  EXPECT_EQ(Line(d), "Visible List\n");
  // Each entry is an SV byte, a 16-bit azimuth and a 16-bit elevation. The three-wide zero-padded
  // elevation prints -3 as -03 because the sign takes a place.
  Bytes p = {13, 2, 5};
  Put16(p, 270);
  Put16(p, static_cast<std::uint16_t>(-3));
  Put8(p, 17);
  Put16(p, 45);
  Put16(p, 60);
  Decode(d, p);
  EXPECT_EQ(Line(d), "Visible List\nSVID:05  Az:270  El:-03\nSVID:17  Az:045  El:060\n");
}

TEST(FormatText, NavigationParameterBlockWithPowerAndApmTexts) {
  CData d;
  d.mid = 19;
  zelvo::RxMgrParamsRecord& r = d.rxMgrParams;
  r.subId = 1;
  r.altHoldMode = 1;
  r.altHoldSource = 2;
  r.altitude = -20;
  r.degradedMode = 4;
  r.degradedTimeout = 30;
  r.drTimeout = 15;
  r.trackSmoothing = 1;
  r.staticNav = 0;
  r.threeSvLsq = 7;  // beyond the table: empty
  r.dopMaskMode = 2;
  // elevMask prints in tenths, so 75 appears as 7.5 deg.
  r.elevMask = 75;
  r.powerMask = 28;
  r.dgpsSource = 1;
  r.dgpsMode = 3;
  r.dgpsTimeout = 30;
  r.lpMode = 1;
  // An on time of 200 ms in a 1000 ms interval prints as a 20.000000% duty cycle.
  r.lpOnTime = 200;
  r.lpInterval = 1000;
  r.userTasksEnabled = 1;
  r.userTaskInterval = 5;
  // maxAcqTime prints signed, so 0xFFFFFFFF appears as -1 ms.
  r.maxAcqTime = 0xFFFFFFFF;
  r.maxOffTime = 30000;
  // The top bit is the enabled flag, and the low bits count duty in steps of 5 %, so 10 gives 50
  // %.
  r.apmEnableDuty = 0x80 | 10;
  r.apmTimeBetweenFixes = 20;
  // High nibble 3 picks the horizontal text (20 Meters), and low nibble 7 picks the vertical one
  // (No Max).
  r.apmErrMax = 0x37;
  // Bits 2-3 pick the time accuracy priority text (1 gives RESP_TIME_MAX) and bits 0-1 the time
  // duty text. The value 3 in either prints as an unknown flag.
  r.apmPriorities = 0x07;
  const std::string head =
      "Polling Navigation Parameters\nAltMode: always\nAltSource: dynamic\nAltitude: -20\n"
      "DegradedMode: Disabled\nDegradedTimeout: 30 s\nDRTimeout: 15 s\nTrkSmoothMode: enabled\n"
      "StaticNav: disabled\n3SV LSQ: \nDOPMaskMode: HDOP\nElevMask:7.5 deg\nPwrMask: 28 dBHz\n"
      "DGPSSrc: WAAS\nDGPSMode: mixed\nDGPSTimeout: 30 s\n";
  EXPECT_EQ(Line(d), head +
                         "PulsePower enabled with 200 ms on, 20.000000% duty cycle\n"
                         "User tasks enabled, period = 5\n"
                         "MaxAcqTime = -1 ms; MaxOffTime = 30000 ms\n"
                         "APM Enabled Flag = Enabled\n"
                         "APM Power Duty Cycle = 50 %\n"
                         "APM Num Fixes = 0\n"
                         "APM Time Between Fixes (sec) = 20\n"
                         "APM Horz Err Max = 20 Meters\n"
                         "APM Vert Err Max = No Max\n"
                         "APM Response Time Max (sec) = 0\n"
                         "APM Time Accuracy Priority = RESP_TIME_MAX has higher priority\n"
                         "APM Time Duty Cycle = Unknown Flag(3)\n");

  // Fix-on-demand replaces the pulse power line, and with user tasks off their line is left out.
  r.fixOnDemand = 1;
  r.userTasksEnabled = 0;
  r.apmEnableDuty = 1;
  r.apmErrMax = 0x9F;  // horizontal index 9, vertical index with bit 3 set
  r.apmPriorities = 0x0C;
  EXPECT_EQ(Line(d), head +
                         "Fix-On-Demand enabled\n"
                         "MaxAcqTime = -1 ms; MaxOffTime = 30000 ms\n"
                         "APM Enabled Flag = Disabled\n"
                         "APM Power Duty Cycle = 5 %\n"
                         "APM Num Fixes = 0\n"
                         "APM Time Between Fixes (sec) = 20\n"
                         "APM Horz Err Max = Unknown index(9)\n"
                         "APM Vert Err Max = Unknown index(15)\n"
                         "APM Response Time Max (sec) = 0\n"
                         "APM Time Accuracy Priority = Unknown Flag(3)\n"
                         "APM Time Duty Cycle = 0x00\n");

  // Sub-id 0 drops the whole APM block, and an lpMode without a text prints as "Power Mode=n".
  r.subId = 0;  // no APM block
  r.fixOnDemand = 0;
  r.lpMode = 9;
  EXPECT_EQ(Line(d), head + "Power Mode=9\nMaxAcqTime = -1 ms; MaxOffTime = 30000 ms\n");
}

TEST(FormatText, TestModeBlocksFollowTheTestMode) {
  CData d;
  Bytes tm4 = {46, 4, 1};
  // This is a test mode 4 packet under MID 46. Its line opens with 20 rather than 46, and the last
  // 32-bit value prints unsigned.
  for (unsigned v : {17u, 10u, 5u, static_cast<unsigned>(-3) & 0xFFFF, 2u, 1u}) Put16(tm4, v);
  Put32(tm4, static_cast<std::uint32_t>(-100000));
  Put16(tm4, 3);
  Put32(tm4, 70000);
  Put32(tm4, static_cast<std::uint32_t>(-70000));
  Put32(tm4, 1);
  Put32(tm4, 2);
  Put32(tm4, 0xFFFFFFFF);
  Decode(d, tm4);
  EXPECT_EQ(Line(d),
            "-----Test Mode 4 Results-----\n20,4,1,17,10,5,-3,2,1,-100000,3,70000,-70000,1,2,"
            "4294967295");

  const std::string common =
      "-----Test Mode Results-----\nSVid: 12\nPeriod(secs): 10\nTime to Bitsync  : 3\n"
      "Bit Count  : 500\nPoor Status Count : 1\nGood Status Count : 2\n"
      "Parity Error Count: 0\nLost VCO Count: 4\n";
  Bytes tm1 = {16};
  for (unsigned v : {12u, 10u, 3u, 500u, 1u, 2u, 0u, 4u}) Put16(tm1, v);
  Decode(d, tm1);
  EXPECT_EQ(Line(d), common);

  // The same packet under MID 20, extended to 51 bytes, adds the detailed lines after the common
  // ones.
  Bytes tm3 = tm1;
  tm3[0] = 20;
  Put16(tm3, 8);    // time to frame sync
  // These fields print in tenths: 425 as 42.5, 15 as 1.5, -7 as -0.7, -123 as -12.3 and 380 as
  // 38.0.
  Put16(tm3, 425);  // C/No mean
  Put16(tm3, 15);
  Put16(tm3, static_cast<std::uint16_t>(-7));
  Put32(tm3, static_cast<std::uint32_t>(-123));
  Put16(tm3, 2);  // bad bits
  Put32(tm3, 100);
  Put32(tm3, static_cast<std::uint32_t>(-100));
  Put16(tm3, 380);
  Put16(tm3, 950);    // phase lock x 0.001
  Put16(tm3, 32768);  // RTC frequency
  Put16(tm3, 65535);  // ECLK ratio x 3 / 65535
  // The top bit prints as TimerSynch 1, and the low seven bits print as AGC 37.
  Put8(tm3, 0x80 | 37);
  Put8(tm3, 1);
  Put8(tm3, 2);
  Put8(tm3, 3);
  ASSERT_EQ(tm3.size(), 51u);
  Decode(d, tm3);
  EXPECT_EQ(Line(d), common +
                         "Time to Framesync: 8\nCNO Mean: 42.5\nCNO Sigma:1.5\nClock Drift: -0.7\n"
                         "Clock Offset:-12.3\nBad Bit Count(per 10 secs * 1000 bps):2\n"
                         "Phase Noise I 20ms sum:100\nPhase Noise Q 1ms sum:-100\n"
                         "CNo Effective:38.0\nPhase Lock Indicator: 0.950\nRTC Frequency: 32768\n"
                         "ECLK Ratio: 3.000\nTimerSynch: 1\nAGC: 37\nrsvd 1: 1\nrsvd 2: 2\n"
                         "rsvd 3: 3\n");
}

// ------------------------------------------------------------ by SID

TEST(FormatText, DrOutputLinesFollowSidAndLayoutVersion) {
  CData d;
  // In the SID 1 layout, a byte (0x41, 65) comes first, then a big-endian 16-bit value (0x0102,
  // 258), then only ten of the twelve bytes.
  Bytes v1 = {48, 1, 0x41, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Decode(d, v1);
  EXPECT_EQ(Line(d), "48,1,65,258,1,2,3,4,5,6,7,8,9,10");  // ten of the twelve bytes

  // With the same head but three bytes more, the packet is read in a second layout: twelve bytes,
  // a 16-bit value (0x0304, 772) and a last byte.
  Bytes v2 = {48, 1, 0x41, 0x01, 0x02, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 3, 4, 35};
  Decode(d, v2);
  EXPECT_EQ(Line(d), "48,1,65,258,21,22,23,24,25,26,27,28,29,30,31,32,772,35");

  Bytes state = {48, 2};
  for (int i = 0; i < 10; ++i) Put16(state, static_cast<unsigned>(i == 2 ? -5 : i) & 0xFFFF);
  Put32(state, 0xFFFFFFFF);
  Put16(state, 1);
  Put8(state, 0);
  Put8(state, 1);
  Put16(state, 9000);
  Decode(d, state);
  const std::string stateHead = "48,2,0,1,-5,3,4,5,6,7,8,9,4294967295,1,0,1,9000";
  EXPECT_EQ(Line(d), stateHead);
  // A flag byte and 21 words lengthen the line, and the words are read alternately unsigned and
  // signed.
  Put8(state, 1);
  for (int i = 0; i < 21; ++i) Put16(state, 0xFFFF);  // unsigned and signed by turns
  Decode(d, state);
  std::string alternating;
  for (int i = 0; i < 21; ++i) alternating += i % 2 == 0 ? ",65535" : ",-1";
  EXPECT_EQ(Line(d), stateHead + ",1" + alternating);

  // SID 9 prints only MID and SID whatever follows, while an empty SID 80 still prints eleven
  // zeros.
  Decode(d, {48, 9, 1, 2});
  EXPECT_EQ(Line(d), "48,9");
  Decode(d, {48, 80});
  EXPECT_EQ(Line(d), "48,80,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(FormatText, RawDrLinePrintsTheLastAdcOdometerRecord) {
  // The raw DR message's own samples are not printed: the line carries the last MID 45
  // record (its MID byte, then 4, then the ten groups each ending with a comma).
  CData d;
  Bytes raw = {48, 4};
  for (int i = 0; i < 10; ++i)
    Put32(raw, 77), Put16(raw, 7), Put16(raw, 7), Put16(raw, 7), Put8(raw, 7);
  Decode(d, raw);
  // Before any MID 45 record, the line shows 0 as MID and zeros, not the 77 and 7 values of the
  // raw packet.
  EXPECT_EQ(Line(d), "0,4," + Repeat("0,0,0,0,0,", 10));  // no ADC/odometer message yet

  Bytes adc = {45};
  Put32(adc, 0xFFFFFFFF);
  Put16(adc, static_cast<std::uint16_t>(-2));
  Put16(adc, 3);
  Put16(adc, 4);
  Put8(adc, 5);
  for (int i = 1; i < 10; ++i)
    Put32(adc, i), Put16(adc, 0), Put16(adc, 0), Put16(adc, 0), Put8(adc, 0);
  // The next raw DR line prints this record: its 32-bit value unsigned and its first 16-bit value
  // signed (-2).
  Decode(d, adc);
  Decode(d, raw);
  std::string groups = "4294967295,-2,3,4,5,";
  for (int i = 1; i < 10; ++i) groups += std::to_string(i) + ",0,0,0,0,";
  EXPECT_EQ(Line(d), "45,4," + groups);
}

TEST(FormatText, MeasurementEngineLinesBySid) {
  CData d;
  // SID 7 prints a fixed ellipsis in place of its bytes, and SID 225 prints its bytes as two-digit
  // upper-case hex.
  Decode(d, {68, 7, 1, 2, 3});
  EXPECT_EQ(Line(d), "68,7,...");
  Decode(d, {68, 225, 0x0A, 0xFF, 0x00});
  EXPECT_EQ(Line(d), "68,225,0A,FF,00");
  const Bytes text = zelvo::test::Cat({{68, 255}, zelvo::test::Text("ME says hi")});
  Decode(d, text);
  EXPECT_EQ(Line(d), "68,255,ME says hi");

  // A tracker packet under MID 68 gets the MID 4 scaling (azimuth 3 gives 4, elevation 5 gives 2)
  // and all twelve channel groups.
  Bytes tracker = {68, 4};
  Put16(tracker, 1500);
  Put32(tracker, 77);
  Put8(tracker, 12);
  Put8(tracker, 9);  // channel 1: SV 9, azimuth 3, elevation 5
  Put8(tracker, 3);
  Put8(tracker, 5);
  Decode(d, tracker);
  EXPECT_EQ(Line(d), "68,4,1500,77,12,9,4,2,0" + Repeat(",0", 10) + Repeat(Repeat(",0", 14), 11));
}

TEST(FormatText, WheelTickLinePrintsTheClampedEntries) {
  // The packet claims 15 entries, but the line prints 11 as the count and only eleven entries.
  Bytes p = {172, 9, 2, 15};
  Put16(p, 5);
  for (int i = 0; i < 15; ++i) {
    Put8(p, 0x3F);
    Put32(p, 1000 + i);
    Put16(p, 100 + i);
    for (unsigned w : {1u, 2u, 3u, 0xFFFFu}) Put16(p, w);
    Put8(p, 0);
  }
  CData d;
  Decode(d, p);
  std::string expected = "172,9,2,11,5";
  for (int i = 0; i < 11; ++i)
    expected +=
        ",63," + std::to_string(1000 + i) + "," + std::to_string(100 + i) + ",1,2,3,65535,0";
  EXPECT_EQ(Line(d), expected);
}

TEST(FormatText, DgpsStatusBeaconOrAges) {
  CData d;
  Bytes beacon = {27, 3};
  Put32(beacon, 300000);
  Put8(beacon, 100);
  Put8(beacon, 1);
  Put32(beacon, static_cast<std::uint32_t>(-5));
  Put16(beacon, 10);
  Put16(beacon, static_cast<std::uint16_t>(-2));
  Put8(beacon, 4);
  Put16(beacon, static_cast<std::uint16_t>(-300));
  Decode(d, beacon);
  // The first six fields are separated by ", " and the rest by ",". The values -5, -2 and -300
  // print signed, followed by eleven zero pairs.
  EXPECT_EQ(Line(d), "27,3,300000, 100, 1, -5, 10, -2,4,-300" + Repeat(",0,0", 11));
  Bytes ages = {27, 1, 9};
  Decode(d, ages);
  // SID 1 prints its byte, eleven zeros and twelve zero pairs even though the packet ends after
  // that byte.
  EXPECT_EQ(Line(d), "27,1,9" + Repeat(",0", 11) + Repeat(",0,0", 12));
}

TEST(FormatText, OrderedAndPaddedReports) {
  CData d;
  // The fields are read as week, TOW, SV count, drift, bias and estimated time, but printed in
  // another order, with drift unsigned.
  Bytes clock = {7};
  Put16(clock, 1400);
  Put32(clock, 123);
  Put8(clock, 8);
  Put32(clock, 0xFFFFFFFF);
  Put32(clock, 99);
  Put32(clock, 456);
  Decode(d, clock);
  EXPECT_EQ(Line(d),
            "Week:1400  TOW:123  EstGPSTime:456 ms  SVCnt:8  Clock Drift:4294967295 Hz  Clock "
            "Bias:99 ns");
  Bytes thr = {9};
  for (unsigned v : {1u, 2u, 3u, 4u}) Put16(thr, v);
  Decode(d, thr);
  // The first word prints as SegStatMax and the second as Latency, both padded to three digits;
  // Nav Complete is padded to four.
  EXPECT_EQ(Line(d),
            "ThrPut(186=1ms): Latency:002 SegStatMax:001 AveTrkTime:003 Nav Complete:0004 ms");
  // A 16-bit length of 2 followed by two bytes prints those bytes as joined upper-case hex.
  Decode(d, {17, 0, 2, 0x0A, 0x0B});
  EXPECT_EQ(Line(d), "17,0A0B");
  Decode(d, {18, 0});
  EXPECT_EQ(Line(d), "OkToSend: FALSE");
  Decode(d, {11, 166, 0});
  EXPECT_EQ(Line(d), "Ack: MID_SetMsgRate");
  // The bytes 00 00 12 34 form the address, printed as 0x1234, and the value prints as eight
  // upper-case hex digits.
  Decode(d, {96, 0, 0, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE});
  EXPECT_EQ(Line(d), "Peek/Poke: Address:0x1234  = 0xFFFFFFFE");
  Decode(d, {55, 1});
  EXPECT_EQ(Line(d).substr(0, 5), "55,1,");
  Decode(d, {233, 254, 1});
  EXPECT_EQ(Line(d), "233,254,1");
}

TEST(FormatText, AsciiTextTurnsLineEndsIntoBlanks) {
  CData d;
  const std::string nmea = "$GPGGA,1*00\r\n";
  d.mid = 255;
  d.SetText(nmea.data(), static_cast<int>(nmea.size()));
  // CR and LF each become one blank, so the line ends in two spaces.
  EXPECT_EQ(Line(d), "$GPGGA,1*00  ");
}

TEST(FormatText, MessagesWithoutALineWriteNothing) {
  CData d;
  const Bytes noLine[] = {
      {21, 1, 2}, {43, 139, 0, 75, 0, 50}, {128}, {172, 16}, {56, 7}, {225, 0, 1}, {51, 2},
      {233, 1, 1}};
  for (const Bytes& p : noLine) {
    Decode(d, p);
    // The buffer is preloaded so that a zero result can be shown to leave it untouched.
    char buf[8] = "keep";
    EXPECT_EQ(d.FormatText(buf, sizeof buf), 0) << int(p[0]);
    EXPECT_STREQ(buf, "keep") << int(p[0]);
  }
  d.mid = 2;
  // A null buffer gives 0 even for MID 2, which has a line.
  EXPECT_EQ(d.FormatText(nullptr, 100), 0);
}

TEST(FormatText, ALongBlockIsCutAtTheCallersBufferSize) {
  CData d;
  d.mid = 19;
  char buf[16];
  std::memset(buf, 'Z', sizeof buf);
  // The call still returns 1 but writes only nine characters and the NUL. The bytes past the given
  // size keep their 'Z'.
  EXPECT_EQ(d.FormatText(buf, 10), 1);
  EXPECT_STREQ(buf, "Polling N");
  for (int i = 10; i < 16; ++i) EXPECT_EQ(buf[i], 'Z');
}

}  // namespace
