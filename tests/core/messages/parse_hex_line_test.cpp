// Reading hex-dump capture lines back: lines written by the protocol
// library's recorder decode into the same records, transmitted frames give
// their "Tx" lines, text lines their text, and malformed lines a clear result
// without touching the store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/frames.h"
#include "messages/cdata.h"
#include "messages/frame.h"
#include "parse_test_util.h"
#include "protolib/proto_lib_mgr.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::FillByLayout;
using zelvo::test::ScopedTimeZone;
using zelvo::test::Wire;

// 31 December 2007 10:20:30.045 in the test's time zone (UTC).
constexpr std::int64_t kStamp = 1199096430;
ZelvoProtocolLib::ProtoTime FixedClock() {
  ZelvoProtocolLib::ProtoTime t;
  t.year = 2007;
  t.month = 12;
  t.day = 31;
  t.hour = 10;
  t.minute = 20;
  t.second = 30;
  t.millisecond = 45;
  t.epochSeconds = kStamp + 0.045;
  return t;
}

class StringSink : public ZelvoProtocolLib::IProtoSink {
 public:
  std::string text;
  bool Put(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
    return true;
  }
};

// The lines a hex-dump recording writes for these messages (the banner first).
std::vector<std::string> Record(const std::vector<std::pair<Bytes, int>>& items) {
  StringSink sink;
  ZelvoProtocolLib::CProtoLibMgr mgr;
  mgr.SetClock(FixedClock);
  EXPECT_TRUE(mgr.Open(sink, ZelvoProtocolLib::kModeHexDump));
  for (const auto& [bytes, type] : items)
    EXPECT_TRUE(mgr.Write(bytes.data(), static_cast<int>(bytes.size()), type, 0));
  mgr.Close();
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t end; (end = sink.text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(sink.text.substr(pos, end - pos));
  return lines;
}

// A complete frame around a payload.
Bytes Frame(const Bytes& payload) {
  Bytes frame(payload.size() + zelvo::kFrameOverhead);
  frame.resize(zelvo::BuildFrame(payload.data(), payload.size(), frame.data(), frame.size()));
  return frame;
}

std::string LineOf(const Bytes& bytes, int type) {
  return Record({{bytes, type}}).back();
}

// Parses a line given as exactly its bytes on the heap.
int Parse(CData& d, const std::string& line) {
  std::unique_ptr<char[]> exact(new char[line.size() + 1]);
  std::memcpy(exact.get(), line.data(), line.size());
  return d.ParseHexLine(exact.get(), static_cast<int>(line.size()));
}

Bytes Payload(const char* layout, const void* record) {
  return Wire(layout, record);
}

class ParseHexLine : public ::testing::Test {
 protected:
  ScopedTimeZone tz{"UTC0"};
  std::unique_ptr<CData> d = std::make_unique<CData>();
};

TEST_F(ParseHexLine, ReceivedFramesDecodeIntoTheSameRecords) {
  struct Case {
    const char* layout;
    void* (*record)(CData& d);
    std::uint8_t mid;
  };
  const Case cases[] = {
      {zelvo::kMeasNavLayout, [](CData& s) -> void* { return &s.measNav; }, 2},
      {zelvo::kGeodNavLayout, [](CData& s) -> void* { return &s.geodNav; }, 41},
      {zelvo::kClockStatusLayout, [](CData& s) -> void* { return &s.clockStatus; }, 7},
      {zelvo::kNlMeasLayout, [](CData& s) -> void* { return &s.nlMeas; }, 28},
  };
  auto sent = std::make_unique<CData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mid));
    void* record = c.record(*sent);
    FillByLayout(c.layout, record, c.mid);
    static_cast<std::uint8_t*>(record)[0] = c.mid;
    const std::string line = LineOf(Frame(Payload(c.layout, record)), 0);
    ASSERT_EQ(Parse(*d, line), 0) << line;
    EXPECT_EQ(d->mid, c.mid);
    EXPECT_EQ(d->lineDecoded, 1);
    EXPECT_EQ(Wire(c.layout, c.record(*d)), Wire(c.layout, record));
    EXPECT_TRUE(d->pcTimeValid);
    EXPECT_EQ(d->pcTime, kStamp);
    EXPECT_EQ(d->pcTimeMs, 45);
  }
}

TEST_F(ParseHexLine, TransmittedFrameIsDecodedAndGivesItsTxLines) {
  const Bytes frame = Frame({128, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0,    0,  0,   0,
                             0,   0, 0, 0, 0, 0,    0,    0,    0x05, 0xE9, 12, 0x88});
  ASSERT_EQ(Parse(*d, LineOf(frame, 1)), 1);
  EXPECT_EQ(d->mid, 128);
  EXPECT_EQ(d->lineDecoded, 1);
  EXPECT_EQ(+d->navInit.x, 1);
  EXPECT_EQ(+d->navInit.y, -2);
  EXPECT_EQ(+d->navInit.week, 1513);
  std::string hex;
  for (std::uint8_t b : frame) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  EXPECT_EQ(std::string(d->txText), "Tx PC Time=1199096430.045\nTx: 0x" + hex + "\n");
}

TEST_F(ParseHexLine, TextLineKeepsItsTextAndTheTime) {
  const std::vector<std::string> lines = Record({});
  ASSERT_EQ(lines.size(), 1u);  // the banner
  d->mid = 41;
  ASSERT_EQ(Parse(*d, lines[0]), 255);
  EXPECT_STREQ(d->userText, "Zelvo Protocol Library v1.009 Feb 27, 2007");
  EXPECT_EQ(d->lineDecoded, 0);
  EXPECT_EQ(d->mid, 41);
  EXPECT_EQ(d->pcTime, kStamp);
  // Any text, also one that starts like bytes, and one without the closing
  // parenthesis of the usual form.
  const std::string text = "A0 B0 B3 Log file begin collecting data";
  ASSERT_EQ(Parse(*d, LineOf(Bytes(text.begin(), text.end()), 255)), 255);
  EXPECT_EQ(std::string(d->userText), text);
}

TEST_F(ParseHexLine, EngineeringAndPrefixedFramesAreRemapped) {
  // 0xBB with SID 6: the statistics of MID 225.
  Bytes stats(40, 0);
  stats[0] = 0xBB;
  stats[1] = 6;
  stats[2] = 0x12;
  stats[3] = 0x34;
  ASSERT_EQ(Parse(*d, LineOf(Frame(stats), 0)), 0);
  EXPECT_EQ(d->mid, 225);
  EXPECT_EQ(d->sid, 6);
  EXPECT_EQ(+d->stats.value[0], 0x1234);
  // 0xEE: one extra byte before the payload.
  Bytes prefixed = {0xEE, 11, 0x86, 0};
  ASSERT_EQ(Parse(*d, LineOf(Frame(prefixed), 0)), 0);
  EXPECT_EQ(d->mid, 11);
  EXPECT_EQ(+d->ack.ackMid, 0x86);
}

TEST_F(ParseHexLine, MalformedLinesGiveAClearResultAndLeaveTheStoreAlone) {
  struct Case {
    std::string line;
    int result;
  };
  const std::string frame = "A0 A2 00 02 0B 86 00 91 B0 B3 ";
  const Case cases[] = {
      {"", -1},
      {"garbage", -1},
      {"12/31/2007 10:20:30.045 (0)", -1},  // no bytes
      {"12/31/2007 10:20:30.045 (0)\tA0 A2 00 02", -1},
      {"12/31/2007 10:20:30 (0)\t" + frame, -1},  // no milliseconds
      {"2007-12-31 10:20:30.045 (0)\t" + frame, -1},
      {"12/31/2007 10:20:30.045 (0)\tA0 A2 00 02 0B 86 00 91 B0", -2},
      {"12/31/2007 10:20:30.045 (1)\tA0 A2 00 02 0B 86 00 91", -2},
  };
  d->pcTime = 77;
  d->pcTimeMs = 5;
  d->mid = 9;
  auto before = std::make_unique<CData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    *before = *d;
    EXPECT_EQ(Parse(*d, c.line), c.result);
    EXPECT_EQ(std::memcmp(before.get(), d.get(), sizeof(CData)), 0);
  }
}

TEST_F(ParseHexLine, ShortOrBrokenFramesNeverReadPastTheirBytes) {
  const char* const lines[] = {
      // The length says more than the line holds.
      "12/31/2007 10:20:30.045 (0)\tA0 A2 00 29 02 01 B0 B3 ",
      // An envelope without a payload.
      "12/31/2007 10:20:30.045 (0)\tA0 A2 00 00 00 00 B0 B3 ",
      "12/31/2007 10:20:30.045 (1)\tA0 A2 00 00 B0 B3 ",
      // Junk after the bytes, odd digits.
      "12/31/2007 10:20:30.045 (0)\tA0 A2 00 02 0B 86 00 91 B0 B3 zz 7",
      "12/31/2007 10:20:30.045 (0)\tA0 A2 00 01 B B0 B3",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const int r = Parse(*d, line);
    EXPECT_TRUE(r == 0 || r == 1);
  }
  // Every prefix of a real line.
  const std::string line = LineOf(Frame(Bytes(41, 2)), 1);
  for (std::size_t n = 0; n <= line.size(); ++n) Parse(*d, line.substr(0, n));
  // The ten thousand bytes that a line may hold, and more.
  std::string big = "12/31/2007 10:20:30.045 (0)\tA0 A2 27 10 ";
  for (int i = 0; i < 12000; ++i) big += "05 ";
  big += "B0 B3 ";
  EXPECT_EQ(Parse(*d, big), 0);
}

}  // namespace
