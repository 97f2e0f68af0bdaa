// Decoders of the test-mode, navigation-library, dead-reckoning and sub-id
// families: SID routing, layout versions by length, clamped counts, and that
// no payload is read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/alloc_counter.h"
#include "core/frames.h"
#include "messages/cdata.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Put16;
using zelvo::test::Put32;
using zelvo::test::Put8;

// ASSERT_EQ inside a void helper ends only this helper on failure, so the calling test carries on
// with its later checks. Every payload in this file, even an unknown SID, must make Decode return
// 1.
void Decode(CData& d, const Bytes& p) {
  ASSERT_EQ(d.Decode(p.data(), static_cast<int>(p.size())), 1);
}

// Copies the head bytes and pads the rest with fill up to length. For example, Filled({48, 1,
// 0x41, 0x01, 0x02}, 17, 7) gives five head bytes followed by twelve sevens. A head longer than
// length would be cut short by resize.
Bytes Filled(std::initializer_list<std::uint8_t> head, std::size_t length, std::uint8_t fill) {
  Bytes p(head);
  p.resize(length, fill);
  return p;
}

TEST(DecodeDrOut, NavStatusLayoutVersionGoesByLength) {
  CData d;
  // A 17-byte MID 48 SID 1 payload has 2 header bytes, then navStatus, then dataStatus read
  // big-endian (0x01, 0x02 gives 0x0102), then 12 status bytes. The twelfth of those, status[11],
  // is a fill byte 7.
  Decode(d, Filled({48, 1, 0x41, 0x01, 0x02}, 17, 7));
  EXPECT_FALSE(d.lastWasUnknown);
  EXPECT_EQ(d.sid, 1);
  EXPECT_EQ(+d.drNavStatus.layoutVersion, 1.0);
  EXPECT_EQ(+d.drNavStatus.dataStatus, 0x0102);
  EXPECT_EQ(+d.drNavStatus.status[11], 7);

  // The version-2 payload is 15 filled bytes plus 5 tail bytes, 20 in all. After the 5 head bytes
  // only 10 status bytes remain, so status[0..9] are rewritten and the tail supplies the three
  // calibration fields.
  Bytes v2 = Filled({48, 1, 0x42, 0x00, 0x03}, 15, 9);
  for (unsigned b : {0xA1u, 0xA2u, 0x12u, 0x34u, 0xA5u}) Put8(v2, b);
  Decode(d, v2);
  EXPECT_EQ(+d.drNavStatus.layoutVersion, 2.0);
  EXPECT_EQ(+d.drNavStatus.navStatus, 0x42);
  EXPECT_EQ(+d.drNavStatus.status[9], 9);
  EXPECT_EQ(+d.drNavStatus.status[10], 7);  // the version-1 area keeps its last two bytes
  EXPECT_EQ(+d.drNavStatus.status[11], 7);
  EXPECT_EQ(+d.drNavStatus.dwsHdgRateSfCal, 0xA1);
  EXPECT_EQ(+d.drNavStatus.dwsSpeedSfCal, 0x1234);
  EXPECT_EQ(+d.drNavStatus.dwsSpeedSfUpd, 0xA5);

  // Lengths 18 and 19 fit neither layout (17 or 20 bytes). They must be reported unknown and leave
  // every byte of the record as the version-2 decode left it.
  const zelvo::DrNavStatusRecord before = d.drNavStatus;
  for (std::size_t len : {18u, 19u}) {
    Decode(d, Filled({48, 1}, len, 0xEE));
    EXPECT_TRUE(d.lastWasUnknown) << len;
    EXPECT_EQ(std::memcmp(&before, &d.drNavStatus, sizeof before), 0) << len;
  }
}

TEST(DecodeDrOut, NavStateLayoutVersionGoesByLength) {
  CData d;
  // Navigation state also picks its layout by length: 32 bytes gives version 1 and 75 gives
  // version 2. With 0xFF fill, the unsigned odoSpeed reads 0xFFFF and the signed pair value reads
  // -1.
  Decode(d, Filled({48, 2, 0x01, 0x02}, 32, 0));
  EXPECT_EQ(+d.drNavState.layoutVersion, 1.0);
  EXPECT_EQ(+d.drNavState.speed, 0x0102);
  Decode(d, Filled({48, 2}, 75, 0xFF));
  EXPECT_EQ(+d.drNavState.layoutVersion, 2.0);
  EXPECT_EQ(+d.drNavState.odoSpeed, 0xFFFF);
  EXPECT_EQ(+d.drNavState.pair[9].value, -1);

  const zelvo::DrNavStateRecord before = d.drNavState;
  // 40 bytes matches neither layout, so the record must stay byte for byte as it was.
  Decode(d, Filled({48, 2}, 40, 0x11));
  EXPECT_TRUE(d.lastWasUnknown);
  EXPECT_EQ(std::memcmp(&before, &d.drNavState, sizeof before), 0);
}

TEST(DecodeDrOut, SidRouting) {
  struct Case {
    Bytes payload;
    bool unknown;
  };
  const Case cases[] = {
      {{48, 3}, false},  {{48, 4}, false},  {{48, 5}, false},  {{48, 8}, false},
      {{48, 13}, false}, {{48, 14}, false}, {{48, 80}, false}, {{48, 9}, true},
      {{48, 15}, true},  {{48, 0}, true},   {{48, 255}, true},
  };
  // A fresh store per case keeps lastWasUnknown from one payload leaking into the next. Each
  // payload is only MID and SID, so the accepted SIDs must decode without any body bytes.
  for (const Case& c : cases) {
    CData d;
    Decode(d, c.payload);
    EXPECT_EQ(d.mid, 48);
    EXPECT_EQ(d.sid, c.payload[1]);
    EXPECT_EQ(d.lastWasUnknown, c.unknown) << int(c.payload[1]);
  }
}

TEST(DecodeDrIn, CountsAreClampedToElevenAndSidsRouted) {
  // The count byte 15 is above the clamp. Each of the 15 entries is 16 bytes: a 1-byte index, a
  // 4-byte timeTag, five 16-bit values and a zero byte. Only the first eleven are kept.
  Bytes wheel = {172, 9, 2, 15};
  Put16(wheel, 0x8001);
  for (int i = 0; i < 15; ++i) {
    Put8(wheel, i);
    Put32(wheel, 100 + i);
    for (int k = 0; k < 5; ++k) Put16(wheel, 10 * i + k);
    Put8(wheel, 0);
  }
  CData d;
  Decode(d, wheel);
  EXPECT_EQ(+d.wheelTick.count, 11);
  EXPECT_EQ(+d.wheelTick.reverse, 0x8001);
  // entry[10] is the loop's i = 10, so its timeTag is 100 + 10 and its fifth 16-bit value is 10 *
  // 10 + 4 = 104.
  EXPECT_EQ(+d.wheelTick.entry[10].timeTag, 110u);
  EXPECT_EQ(+d.wheelTick.entry[10].wheel[3], 104);

  // The declared count is above eleven, but the payload ends after the first entry's first value.
  // The clamped count stays 11 while entries past the data come out zeroed.
  Bytes sensor = {172, 14, 12, 20, 0};
  Put16(sensor, 0x00FF);
  Put32(sensor, 5000);
  Put16(sensor, static_cast<std::uint16_t>(-250));  // yaw rate
  Decode(d, sensor);
  EXPECT_EQ(+d.sensorData.count, 11);
  EXPECT_EQ(+d.sensorData.entry[0].time, 5000u);
  EXPECT_EQ(+d.sensorData.entry[0].value[0], -250);
  EXPECT_EQ(+d.sensorData.entry[1].time, 0u);  // beyond the payload: zero

  struct Case {
    std::uint8_t sid;
    bool unknown;
  };
  // The same store is reused across SIDs, so each decode must set both sid and lastWasUnknown
  // afresh. The three trailing bytes give the known SIDs a short body.
  for (const Case c : {Case{16, false}, Case{17, false}, Case{18, false}, Case{80, false},
                       Case{1, true}, Case{10, true}}) {
    Decode(d, {172, c.sid, 1, 2, 3});
    EXPECT_EQ(d.sid, c.sid);
    EXPECT_EQ(d.lastWasUnknown, c.unknown) << int(c.sid);
  }
}

TEST(DecodeSubIds, BluetoothTakesItsSidFromTheThirdByte) {
  CData d;
  // For MID 59 the sub-id is payload byte 2, not byte 1. Here byte 1 is the unit (7) and byte 3 is
  // the paired count (3).
  Decode(d, {59, 7, 1, 3});
  EXPECT_EQ(d.sid, 1);
  EXPECT_EQ(+d.btNumPaired.unit, 7);
  EXPECT_EQ(+d.btNumPaired.count, 3);
  Decode(d, {59, 0, 9});
  EXPECT_EQ(d.sid, 9);
  EXPECT_TRUE(d.lastWasUnknown);
}

TEST(DecodeSubIds, CommandParameterReportsSetTheirReceivedFlag) {
  CData d;
  // A fresh store reports no command parameters received. Byte 1 of a MID 43 report names the
  // command whose parameters follow, and each command id has its own flag.
  EXPECT_FALSE(d.CmdParamReceived(139));
  Bytes elev = {43, 139};
  Put16(elev, 50);
  Put16(elev, static_cast<std::uint16_t>(-75));
  // The elevation report holds two 16-bit values, 50 and then -75. navigationMask is the second,
  // read as signed.
  Decode(d, elev);
  EXPECT_TRUE(d.CmdParamReceived(139));
  EXPECT_FALSE(d.CmdParamReceived(136));
  EXPECT_EQ(+d.paramElevMask.navigationMask, -75);

  Bytes mode = {43, 136, 1, 3, 0, 1};
  Put16(mode, static_cast<std::uint16_t>(-100));
  for (unsigned b : {2u, 1u, 0u, 30u, 5u, 1u}) Put8(mode, b);
  Decode(d, mode);
  EXPECT_TRUE(d.CmdParamReceived(136));
  EXPECT_EQ(+d.paramNavMode.degradedMode, 3);  // payload byte 3, as in the command
  EXPECT_EQ(+d.paramNavMode.altitude, -100);   // bytes 6-7
  EXPECT_EQ(+d.paramNavMode.drTimeout, 5);     // byte 12

  Decode(d, {43, 99, 1});  // a report of another command: ignored, not unknown
  EXPECT_FALSE(d.lastWasUnknown);
  EXPECT_EQ(d.sid, 99);
}

// For each family, one SID with no record must be unknown while another listed SID is accepted.
// MID 51 SID 2 and MID 68 SID 0 are accepted without an unknown mark.
TEST(DecodeSubIds, FamiliesWithoutARecordForTheSid) {
  struct Case {
    Bytes payload;
    bool unknown;
  };
  const Case cases[] = {
      {{51, 2}, false},  // other MID 51 SIDs are ignored
      {{56, 4}, true},  {{56, 255, 232, 255}, false},
      {{64, 4}, true},  {{64, 3}, false},
      {{225, 7}, true}, {{225, 0, 1, 2}, false},
      {{232, 3}, true}, {{232, 2, 255, 255, 255, 255}, false},
      {{233, 3}, true}, {{233, 166, 0, 0, 1, 0}, false},
      {{68, 0}, false},  // every measurement-engine SID is kept
  };
  for (const Case& c : cases) {
    CData d;
    Decode(d, c.payload);
    EXPECT_EQ(d.sid, c.payload[1]);
    EXPECT_EQ(d.lastWasUnknown, c.unknown) << int(c.payload[0]) << "/" << int(c.payload[1]);
  }
}

TEST(DecodeSubIds, PseudoRangeMeasurementsAreClamped) {
  // The layout is MID, SID, two 32-bit values, one 16-bit value, then a count byte of 200, then 14
  // measurements of 14 bytes each (svid i + 1 followed by 13 zeros). The count must be clamped,
  // and meas[11] is the twelfth measurement with svid 12.
  Bytes p = {51, 5};
  Put32(p, 1);
  Put32(p, 2);
  Put16(p, 3);
  Put8(p, 200);
  for (int i = 0; i < 14; ++i) {
    Put8(p, i + 1);
    for (int k = 0; k < 13; ++k) Put8(p, 0);
  }
  CData d;
  Decode(d, p);
  EXPECT_EQ(+d.pseudoRange.count, zelvo::kMaxPseudoRangeMeas);
  EXPECT_EQ(+d.pseudoRange.meas[11].svid, 12);
}

TEST(DecodeMeasEngine, TrackerTextAndBytes) {
  CData d;
  // After the SID the bytes follow the MID 4 tracker layout: week 1500, time 77, 12 channels, then
  // one channel with svid 9, azimuth 3, elevation 5, a 16-bit state and ten C/N0 bytes.
  Bytes tracker = {68, 4};
  Put16(tracker, 1500);
  Put32(tracker, 77);
  Put8(tracker, 12);
  Put8(tracker, 9);
  Put8(tracker, 3);
  Put8(tracker, 5);
  Put16(tracker, 0);
  for (unsigned c : {0u, 0u, 30u, 40u, 0u, 0u, 0u, 0u, 0u, 50u}) Put8(tracker, c);
  Decode(d, tracker);
  EXPECT_EQ(+d.meTracker.mid, 4);  // the SID byte begins the tracker message
  EXPECT_EQ(+d.meTracker.week, 1500);
  // The channel summary counts only the nonzero C/N0 values 30, 40 and 50. Their minimum is 30,
  // their count is 3 and their average is (30 + 40 + 50) / 3 = 40.
  EXPECT_EQ(+d.meTracker.ch[0].avgCno, 40);
  EXPECT_EQ(+d.meTracker.ch[0].minCno, 30);
  EXPECT_EQ(+d.meTracker.ch[0].cnoCount, 3);
  EXPECT_EQ(+d.measTracker.week, 0);  // the receiver's own tracker record is untouched

  // SID 255 carries text taken from the bytes after the SID. SID 225 carries raw bytes, here
  // three.
  Decode(d, {68, 255, 'o', 'k'});
  EXPECT_EQ(std::string(d.text, static_cast<std::size_t>(d.textLen)), "ok");
  EXPECT_EQ(d.mid, 68);
  Decode(d, {68, 225, 1, 2, 3});
  EXPECT_EQ(+d.meData.count, 3);
  EXPECT_EQ(+d.meData.data[2], 3);
}

TEST(DecodeTestMode, TestModeFourByBytesOneAndTwoElseByLength) {
  struct Case {
    Bytes payload;
    int testMode;
  };
  // When bytes 1 and 2 are 4 and 1, test mode 4 is chosen for both MID 20 at 41 bytes and MID 46
  // at 10 bytes. Otherwise the length decides: 17 gives 1, 29 gives 2, and 41 or 51 give 3. A lone
  // MID 46 byte gives 1.
  const Case cases[] = {
      {Filled({20, 4, 1}, 41, 0), 4}, {Filled({46, 4, 1}, 10, 0), 4},
      {Filled({16, 4, 2}, 41, 0), 3}, {Filled({16, 0, 1}, 17, 0), 1},
      {Filled({16, 0, 1}, 29, 0), 2}, {Filled({20, 0, 1}, 51, 0), 3},
      {Filled({46}, 1, 0), 1},
  };
  for (const Case& c : cases) {
    CData d;
    Decode(d, c.payload);
    EXPECT_EQ(d.testModeNumber, c.testMode) << int(c.payload[0]) << " " << c.payload.size();
  }
}

TEST(DecodeNavLib, DoublesArriveLowHalfFirstAndFloatsBigEndian) {
  // The layout is MID, SID, a 32-bit timeTag, one byte, two doubles and a float. The payload is
  // zero-padded to 56 bytes, the same length the allocation test uses for MID 28.
  Bytes p = {28, 3};
  Put32(p, 0x01020304);
  Put8(p, 17);
  Put32(p, 0x00000000);  // 1.5: low half, then high half
  Put32(p, 0x3FF80000);
  Put32(p, 0x00000000);  // -2.0
  Put32(p, 0xC0000000);
  Put32(p, 0x40490FDB);  // 3.1415927f
  p.resize(56, 0);
  CData d;
  Decode(d, p);
  EXPECT_EQ(+d.nlMeas.timeTag, 0x01020304u);
  EXPECT_EQ(+d.nlMeas.gpsSwTime, 1.5);
  EXPECT_EQ(+d.nlMeas.pseudorange, -2.0);
  EXPECT_FLOAT_EQ(+d.nlMeas.carrierFreq, 3.1415927f);
}

// Every MID, every short length: decoding and formatting read only the
// payload (the address sanitizer build turns an over-read into a failure) and
// the text stays within its capacity.
TEST(DecodeRobustness, ShortAndRandomPayloadsOfEveryMid) {
  // The buffer is static so the captureless lambda can use it. The ASSERTs inside the lambda end
  // only the lambda. A string shorter than the capacity proves the NUL landed inside the buffer.
  static char text[CData::kFormatTextCapacity];
  auto check = [](CData& d, const Bytes& p) {
    ASSERT_EQ(d.Decode(p.data(), static_cast<int>(p.size())), 1);
    if (d.FormatText(text, sizeof text) == 1) {
      ASSERT_LT(std::strlen(text), sizeof text);
    }
  };
  CData d;
  // 256 MIDs times 24 lengths times 2 fills, all on one store. Formatting may therefore meet
  // records left by an earlier, longer message.
  for (int mid = 0; mid < 256; ++mid) {
    for (std::size_t len = 1; len <= 24; ++len) {
      for (std::uint8_t fill : {0x00, 0xFF}) {
        Bytes p(len, fill);
        p[0] = static_cast<std::uint8_t>(mid);
        check(d, p);
      }
    }
  }
  // The fixed seed makes the random payloads repeatable. Every even trial is forced to MID 48 or
  // 172, whose SID sub-decoders and clamped counts get the most random coverage.
  std::mt19937 rng(12345);
  for (int i = 0; i < 4000; ++i) {
    Bytes p(1 + rng() % 600);
    for (auto& b : p) b = static_cast<std::uint8_t>(rng());
    if (i % 2 == 0) p[0] = static_cast<std::uint8_t>(rng() % 2 ? 48 : 172);
    check(d, p);
  }
}

TEST(DecodeRobustness, DecodingAndFormattingAllocateNothing) {
  Bytes wheel = {172, 9, 2, 3};
  wheel.resize(200, 1);
  // The messages are built before the count is read, and the store and text are static. Only
  // Decode and FormatText run between the two reads, and their return values are not needed here.
  const Bytes messages[] = {
      Filled({2}, 41, 1),         Filled({4}, 188, 2),       Filled({10, 0, 2, 0, 4}, 21, 3),
      Filled({19, 1}, 65, 4),     Filled({28}, 56, 5),       Filled({41}, 91, 6),
      Filled({48, 10}, 97, 7),    Filled({48, 2}, 75, 8),    wheel,
      Filled({59, 0, 3}, 347, 9), Filled({232, 1}, 500, 10), Filled({68, 225}, 300, 11),
      Filled({255}, 80, 'a'),     Filled({99}, 30, 12),
  };
  static CData d;
  static char text[CData::kFormatTextCapacity];
  const long before = zelvo::test::AllocationCount();
  for (int round = 0; round < 3; ++round) {
    for (const Bytes& p : messages) {
      d.Decode(p.data(), static_cast<int>(p.size()));
      d.FormatText(text, sizeof text);
    }
  }
  EXPECT_EQ(zelvo::test::AllocationCount(), before);
}

}  // namespace
