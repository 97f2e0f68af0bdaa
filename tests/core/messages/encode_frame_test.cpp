// Binary frame copies: record -> EncodeFrame -> Decode gives the same record,
// and the frame envelope is exact.
#include <gtest/gtest.h>

#include <cstring>

#include "core/frames.h"
#include "messages/cdata.h"

namespace {

using zelvo::test::Bytes;

// payloadLength is read back from the frame's length field and stays 0 when encoding failed.
struct Frame {
  Bytes bytes;
  std::size_t payloadLength = 0;
};

// Encodes the store's current message and checks the envelope.
Frame Encode(const CData& d, std::size_t expectedPayload) {
  // The buffer starts as 300 bytes of 0xCC. The envelope is A0 A2, a big-endian length, the
  // payload, a checksum and B0 B3, 8 bytes beyond the payload. The checksum is the payload byte
  // sum masked to 15 bits, high byte then low; for example, a sum of 0x8123 gives 01 23.
  Frame f;
  f.bytes.assign(300, 0xCC);
  const int n = d.EncodeFrame(f.bytes.data(), static_cast<int>(f.bytes.size()));
  EXPECT_EQ(n, static_cast<int>(expectedPayload + 8));
  if (n <= 0) return f;
  f.bytes.resize(static_cast<std::size_t>(n));
  f.payloadLength = static_cast<std::size_t>(f.bytes[2] << 8 | f.bytes[3]);
  EXPECT_EQ(f.bytes[0], 0xA0);
  EXPECT_EQ(f.bytes[1], 0xA2);
  EXPECT_EQ(f.payloadLength, expectedPayload);
  unsigned sum = 0;
  for (std::size_t i = 0; i < f.payloadLength; ++i) sum += f.bytes[4 + i];
  EXPECT_EQ(f.bytes[4 + f.payloadLength], (sum & 0x7FFF) >> 8);
  EXPECT_EQ(f.bytes[5 + f.payloadLength], sum & 0xFF);
  EXPECT_EQ(f.bytes[6 + f.payloadLength], 0xB0);
  EXPECT_EQ(f.bytes[7 + f.payloadLength], 0xB3);
  return f;
}

CData DecodeFrame(const Frame& f) {
  CData back;
  // Only the payload is decoded, starting past the 4 envelope bytes, into a fresh store. The
  // result must be a known message.
  EXPECT_EQ(back.Decode(f.bytes.data() + 4, static_cast<int>(f.payloadLength)), 1);
  EXPECT_FALSE(back.lastWasUnknown);
  return back;
}

// memcmp compares every byte, padding included, so the original record and the decoded one must
// match in all bytes.
template <typename Record>
bool SameRecord(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

TEST(EncodeFrame, MeasuredNavigationRoundTrip) {
  CData d;
  d.mid = 2;
  d.measNav = {
      2, -2700000, 4300000, 3860000, -12,         8, -1,
      4, 7,        0x10,    1513,    0xF0000001u, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  const Frame f = Encode(d, 41);
  EXPECT_TRUE(SameRecord(d.measNav, DecodeFrame(f).measNav));
}

TEST(EncodeFrame, TrackerRoundTripKeepsTheDerivedCnoBytes) {
  // The payload is an 8-byte head plus 12 channels of 15 bytes, 188 in all. Each channel's last
  // C/N0 is 50 + ch, so channel 11 ends at 61.
  Bytes p = {4, 0x05, 0xDC, 0, 0x05, 0x7E, 0x40, 12};
  for (int ch = 0; ch < 12; ++ch) {
    const std::uint8_t cno[10] = {0, 0, 30, 40, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(50 + ch)};
    zelvo::test::Put8(p, ch + 1);
    zelvo::test::Put8(p, 200);
    zelvo::test::Put8(p, 90);
    zelvo::test::Put16(p, 0xBF);
    for (std::uint8_t c : cno) zelvo::test::Put8(p, c);
  }
  CData d;
  ASSERT_EQ(d.Decode(p.data(), static_cast<int>(p.size())), 1);
  const Frame f = Encode(d, 188);
  // The frame's payload equals the original wire bytes, and the decoded maxCno of channel 11 is
  // 61. The derived C/N0 summary is rebuilt by Decode, not sent.
  EXPECT_TRUE(std::equal(p.begin(), p.end(), f.bytes.begin() + 4));
  const CData back = DecodeFrame(f);
  EXPECT_TRUE(SameRecord(d.measTracker, back.measTracker));
  EXPECT_EQ(+back.measTracker.ch[11].maxCno, 61);
}

TEST(EncodeFrame, DrDataBlockRoundTrip) {
  CData d;
  d.mid = 48;
  d.sid = 8;
  d.drDataBlk.mid = 48;
  d.drDataBlk.sid = 8;
  d.drDataBlk.sensorPackage = 1;
  d.drDataBlk.validCount = 10;
  d.drDataBlk.reverse = 0x0201;
  for (int i = 0; i < 10; ++i) {
    d.drDataBlk.sample[i].timeTag = 0xFFFFFF00u + static_cast<std::uint32_t>(i);
    d.drDataBlk.sample[i].odoSpeed = static_cast<std::int16_t>(100 * i);
    d.drDataBlk.sample[i].gyroRate = static_cast<std::int16_t>(-7 * i);
  }
  // The payload is MID, SID, sensorPackage, validCount, reverse, and ten samples, 86 bytes in all.
  // Time tags near 0xFFFFFFFF check that their high bytes survive.
  const Frame f = Encode(d, 86);
  const CData back = DecodeFrame(f);
  EXPECT_EQ(back.sid, 8);
  EXPECT_TRUE(SameRecord(d.drDataBlk, back.drDataBlk));
}

TEST(EncodeFrame, NothingForOtherMessagesOrASmallBuffer) {
  CData d;
  std::uint8_t buf[200];
  std::memset(buf, 0xCC, sizeof buf);
  // SID 9 is set for every MID, including 48, and none of these give a frame.
  for (std::uint8_t mid : {1, 3, 41, 48, 255}) {
    d.mid = mid;
    d.sid = 9;
    EXPECT_EQ(d.EncodeFrame(buf, sizeof buf), 0) << int(mid);
  }
  d.mid = 4;
  // A MID 4 frame needs 188 + 8 = 196 bytes. A buffer one short, or a null one, must give 0 and
  // leave the 0xCC bytes as they were.
  EXPECT_EQ(d.EncodeFrame(buf, 195), 0);  // 196 needed
  EXPECT_EQ(d.EncodeFrame(nullptr, 1000), 0);
  for (std::uint8_t b : buf) ASSERT_EQ(b, 0xCC);
  EXPECT_EQ(d.EncodeFrame(buf, 196), 196);
}

}  // namespace
