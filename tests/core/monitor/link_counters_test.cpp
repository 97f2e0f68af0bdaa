// The link-health counters as the framing keeps them: byte streams with
// known faults give known counts, whole or cut into one-byte chunks; the
// one-second ticks give the recent window, rates and the byte history.
#include "monitor/link_counters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames.h"
#include "messages/cdata.h"
#include "transport/rxframer.h"

namespace {

using zelvo::LinkTotals;
using zelvo::test::Bytes;
using zelvo::test::Cat;
using zelvo::test::Frame;
using zelvo::test::Put32;
using zelvo::test::Text;

// Each fault case puts this good frame after the fault, so a frame counted there shows that the
// framing found its way back.
const Bytes kAck = Frame({11, 0x86});  // a good MID 11 frame

// A MID 2 frame with the given time of week in 1/100 s.
Bytes Nav(std::uint32_t tow) {
  // The time of week goes into payload bytes 24 to 27 in 1/100 s, so Nav(100) and Nav(200) are one
  // second apart; the rest of the 41-byte payload stays zero.
  Bytes p(41, 0);
  p[0] = 2;
  Bytes t;
  Put32(t, tow);
  std::copy(t.begin(), t.end(), p.begin() + 24);
  return Frame(p);
}

// A frame ends in two checksum bytes and then B0 B3, so size minus 3 is the checksum's low byte;
// flipping its bit 0 leaves every other byte intact.
Bytes BadChecksum() {
  Bytes f = kAck;
  f[f.size() - 3] ^= 0x01;  // low byte of the checksum
  return f;
}

// The bytes cycle from 0x30 to 0x57, so none is A0 or '$', and every one of them must be counted
// as skipped.
Bytes Junk(int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(0x30 + i % 40));
  return b;
}

// A new store, host and framer on each call keep counts from carrying over between cases. One-byte
// chunks check that the framing's state survives any split of the stream.
LinkTotals Feed(const Bytes& bytes, bool oneByteChunks, zelvo::CLinkCounters* out = nullptr) {
  auto store = std::make_unique<CData>();
  IRxFramerHost host;
  CRxFramer framer(*store, host);
  if (oneByteChunks) {
    for (std::uint8_t b : bytes) framer.ProcessReceivedData(&b, 1);
  } else {
    framer.ProcessReceivedData(bytes.data(), static_cast<long>(bytes.size()));
  }
  // The framer is gone when this returns, so its counters are copied out for callers that need
  // more than the totals.
  if (out != nullptr) *out = framer.Counters();
  return framer.Counters().Totals();
}

struct Case {
  const char* name;
  Bytes bytes;
  LinkTotals expected;
};

// The arguments follow the order of the fields below. The byte count is left out because every
// case expects the whole stream length.
LinkTotals Expect(std::uint64_t frames, std::uint64_t nmea, std::uint64_t badChecksums,
                  std::uint64_t lengthFaults, std::uint64_t tailFaults, std::uint64_t broken,
                  std::uint64_t lfOnly, std::uint64_t skipped, std::uint64_t gaps,
                  std::uint64_t missed) {
  LinkTotals t;
  t.frames = frames;
  t.nmea = nmea;
  t.badChecksums = badChecksums;
  t.lengthFaults = lengthFaults;
  t.tailFaults = tailFaults;
  t.brokenNmea = broken;
  t.lfOnlyNmea = lfOnly;
  t.skipped = skipped;
  t.epochGaps = gaps;
  t.missedEpochs = missed;
  return t;
}

TEST(LinkCounters, StreamsWithKnownFaults) {
  // In the bit-15 case the payload 0B 86 sums to 0x91, so 0x8091 differs only in bit 15 and still
  // counts as bad. A0 A2 3F 01 announces a length of 0x3F01: a length fault that skips no bytes.
  // The gap case jumps from 200 to 500, which is three seconds, so it gives one gap and two missed
  // epochs (300 and 400). 60479900 plus 100 is a full week of 604800 s, so Nav(0) follows on
  // without a gap.
  const Case cases[] = {
      {"clean binary and NMEA", Cat({kAck, Text("$GPGSA,A,3*00\r\n"), kAck}),
       Expect(2, 1, 0, 0, 0, 0, 0, 0, 0, 0)},
      // The refused frame's B0 B3 are hunted over.
      {"bad checksum", Cat({kAck, BadChecksum(), kAck}), Expect(2, 0, 1, 0, 0, 0, 0, 2, 0, 0)},
      {"checksum with bit 15 set",
       Cat({Bytes{0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x80, 0x91, 0xB0, 0xB3}, kAck}),
       Expect(1, 0, 1, 0, 0, 0, 0, 2, 0, 0)},
      {"length fault", Cat({kAck, Bytes{0xA0, 0xA2, 0x3F, 0x01}, kAck}),
       Expect(2, 0, 0, 1, 0, 0, 0, 0, 0, 0)},
      {"37 junk bytes before a frame", Cat({Junk(37), kAck}),
       Expect(1, 0, 0, 0, 0, 0, 0, 37, 0, 0)},
      {"A0 without A2", Cat({Bytes{0xA0, 0x41}, kAck}), Expect(1, 0, 0, 0, 0, 0, 0, 2, 0, 0)},
      {"bad tail after a good frame", Cat({Bytes(kAck.begin(), kAck.end() - 1), Bytes{0x41}, kAck}),
       Expect(2, 0, 0, 0, 1, 0, 0, 0, 0, 0)},
      {"NMEA lines ending with LF only", Text("$GPGGA,1*00\n$GPRMC,2*00\n"),
       // Each line is dropped at its LF; the next one starts afresh.
       Expect(0, 0, 0, 0, 0, 2, 2, 0, 0, 0)},
      {"CR followed by something else", Cat({Text("$GPGGA,1*00\rX"), kAck}),
       Expect(1, 0, 0, 0, 1, 0, 0, 0, 0, 0)},
      {"navigation epochs every second", Cat({Nav(100), Nav(200), Nav(300), Nav(400)}),
       Expect(4, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"an epoch gap of three seconds", Cat({Nav(100), Nav(200), Nav(500), Nav(600)}),
       Expect(4, 0, 0, 0, 0, 0, 0, 0, 1, 2)},
      {"the same epoch twice is no gap", Cat({Nav(100), Nav(200), Nav(200), Nav(300)}),
       Expect(4, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"the week wraps", Cat({Nav(60479800), Nav(60479900), Nav(0), Nav(100)}),
       Expect(4, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"a receiver restart is no gap", Cat({Nav(100), Nav(200), Nav(9000000), Nav(9000100)}),
       Expect(4, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (oneByte ? ", one-byte chunks" : ""));
      const LinkTotals t = Feed(c.bytes, oneByte);
      // Every byte is counted whatever became of it, so the byte count always equals the input
      // size.
      EXPECT_EQ(t.bytes, c.bytes.size());
      EXPECT_EQ(t.frames, c.expected.frames);
      EXPECT_EQ(t.nmea, c.expected.nmea);
      EXPECT_EQ(t.badChecksums, c.expected.badChecksums);
      EXPECT_EQ(t.lengthFaults, c.expected.lengthFaults);
      EXPECT_EQ(t.tailFaults, c.expected.tailFaults);
      EXPECT_EQ(t.brokenNmea, c.expected.brokenNmea);
      EXPECT_EQ(t.lfOnlyNmea, c.expected.lfOnlyNmea);
      EXPECT_EQ(t.skipped, c.expected.skipped);
      EXPECT_EQ(t.epochGaps, c.expected.epochGaps);
      EXPECT_EQ(t.missedEpochs, c.expected.missedEpochs);
    }
  }
}

TEST(LinkCounters, CountsPerMid) {
  zelvo::CLinkCounters c;
  // MID 41 never came, so it counts zero.
  Feed(Cat({kAck, Nav(100), kAck, Frame({4, 1, 2})}), false, &c);
  EXPECT_EQ(c.MidCount(11), 2u);
  EXPECT_EQ(c.MidCount(2), 1u);
  EXPECT_EQ(c.MidCount(4), 1u);
  EXPECT_EQ(c.MidCount(41), 0u);
}

// Ticks once a second, five MID 4 messages and 100 bytes per second.
TEST(LinkCounters, RecentWindowRatesAndHistory) {
  zelvo::CLinkCounters c;
  const std::uint8_t mid4[20] = {4};
  std::int64_t now = 1'000'000;
  int seconds = -1;
  // Before any tick the window is empty and no rate is known; an age of -1 means that no message
  // has come yet.
  c.Recent(&seconds);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(c.MidRate(4), 0.0);
  EXPECT_EQ(c.LastMessageAgeMs(now), -1);

  for (int s = 1; s <= 15; ++s) {
    c.AddBytes(100 * s);  // a rising rate: the window must follow it
    for (int i = 0; i < 5; ++i) c.AddFrame(mid4, 20);
    now += 1000;
    c.Tick(now);
  }
  LinkTotals recent = c.Recent(&seconds);
  // After 15 ticks the window holds the last ten. 5 frames times 10 seconds is 50, against 75 in
  // the totals, and 50 frames over 10 s give the rate of 5.0.
  EXPECT_EQ(seconds, 10);
  EXPECT_EQ(recent.frames, 50u);
  EXPECT_EQ(recent.bytes, 100u * (6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15));
  EXPECT_EQ(c.Totals().frames, 75u);
  EXPECT_DOUBLE_EQ(c.MidRate(4), 5.0);
  EXPECT_DOUBLE_EQ(c.MidRate(2), 0.0);

  std::uint32_t history[zelvo::CLinkCounters::kHistorySeconds] = {};
  // Fifteen ticks give fifteen seconds, oldest first: 100 bytes for the first second and 1500 for
  // the fifteenth.
  ASSERT_EQ(c.BytesPerSecond(history, 60), 15);
  EXPECT_EQ(history[0], 100u);
  EXPECT_EQ(history[14], 1500u);

  // Silence: the age grows from the last tick that saw a message, the
  // window empties.
  for (int s = 0; s < 12; ++s) c.Tick(now += 1000);
  // Twelve silent ticks of 1000 ms after the last tick that saw a message give 12000.
  EXPECT_EQ(c.LastMessageAgeMs(now), 12000);
  EXPECT_EQ(c.Recent().frames, 0u);
  EXPECT_DOUBLE_EQ(c.MidRate(4), 0.0);
  // The history is bounded and keeps the newest seconds.
  for (int s = 0; s < 100; ++s) {
    c.AddBytes(7);
    c.Tick(now += 1000);
  }
  // By now 127 ticks are recorded, yet only 60 come back, and both ends hold the 7-byte seconds of
  // the last 100, so the oldest seconds went.
  ASSERT_EQ(c.BytesPerSecond(history, 60), 60);
  EXPECT_EQ(history[0], 7u);
  EXPECT_EQ(history[59], 7u);

  // Reset clears the totals, the window, the history and the message age alike.
  c.Reset(now);
  EXPECT_EQ(c.Totals().bytes, 0u);
  EXPECT_EQ(c.Recent(&seconds).bytes, 0u);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(c.BytesPerSecond(history, 60), 0);
  EXPECT_EQ(c.LastMessageAgeMs(now), -1);
}

}  // namespace
