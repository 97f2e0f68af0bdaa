#include "transport/rxframer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "frames.h"
#include "messages/cdata.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Cat;
using zelvo::test::Frame;
using zelvo::test::Text;

// Records everything the framing asks of its host, as readable events.
class RecordingHost : public IRxFramerHost {
 public:
  std::vector<std::string> events;    // dispatch events, in order
  std::vector<std::string> reports;   // texts shown as error texts
  std::vector<std::string> logLines;  // lines written to the log
  std::vector<Bytes> frames;          // frame images handed to OnMessage
  int rawChunks = 0;
  long rawBytes = 0;
  int notifications = 0;
  bool checkReportState = true;

  void LogRawData(const std::uint8_t*, int length) override {
    ++rawChunks;
    rawBytes += length;
  }
  void NotifyDataArrived() override { ++notifications; }
  void ShowReport(CData& store) override {
    if (checkReportState) {
      EXPECT_EQ(store.mid, 255);
      EXPECT_EQ(store.TextSource(), -1);
    }
    reports.emplace_back(store.text);
  }
  void LogLine(const char* line) override { logLines.emplace_back(line); }
  void RelayBinary(bool fromAux, const std::uint8_t* payload, int length) override {
    events.push_back(std::string("relay ") + (fromAux ? "aux " : "main ") +
                     std::to_string(payload[0]) + "/" + std::to_string(length));
  }
  void UpdateVspSnapshots(CData& store) override {
    events.push_back("vsp " + std::to_string(store.mid));
  }
  void BinarySideEffects(CData& store) override {
    events.push_back("side " + std::to_string(store.mid));
  }
  void OnMessage(CData& store, const std::uint8_t* frame, int frameLength) override {
    events.push_back("msg " + std::to_string(store.mid) + " " + std::to_string(frameLength));
    frames.emplace_back(frame ? Bytes(frame, frame + frameLength) : Bytes());
  }
  void DetectTargetSoftware() override { events.push_back("detect"); }
  void WriteVsp(const std::uint8_t* sentence, int length) override {
    events.push_back("vspout " + std::string(reinterpret_cast<const char*>(sentence), length));
  }
  void RelayNmea(bool fromAux, const char* text, int length) override {
    events.push_back(std::string("relaytext ") + (fromAux ? "aux " : "main ") +
                     std::string(text, length));
  }
  void NmeaSideEffects(CData& store) override {
    events.push_back(std::string("nmeaside ") + store.text);
  }
  void EndTargetDetectionRequest() override { events.push_back("enddetect"); }
};

class RxFramerTest : public ::testing::Test {
 protected:
  CData store;
  RecordingHost host;
  CRxFramer framer{store, host};

  void Feed(const Bytes& bytes) {
    framer.ProcessReceivedData(bytes.data(), static_cast<long>(bytes.size()));
  }
  void FeedBytewise(const Bytes& bytes) {
    for (std::uint8_t b : bytes) framer.ProcessReceivedData(&b, 1);
  }
  // Synchronises the machine with one good message, then forgets the events.
  void Sync() {
    Feed(Frame({0x0B, 0x86}));
    ASSERT_EQ(framer.m_Synced, 1);
    host.events.clear();
    host.reports.clear();
    host.logLines.clear();
    host.frames.clear();
  }
};

const Bytes kAckFrame = {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x91, 0xB0, 0xB3};
const std::vector<std::string> kAckDispatch = {"relay main 11/2", "vsp 11", "side 11", "msg 11 10",
                                               "detect"};

TEST_F(RxFramerTest, GoodFrameIsDispatchedOnceInOrderWholeAndBytewise) {
  EXPECT_EQ(Frame({0x0B, 0x86}), kAckFrame);
  for (bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "bytewise" : "whole");
    CData s;
    RecordingHost h;
    CRxFramer f(s, h);
    if (bytewise) {
      for (std::uint8_t b : kAckFrame) f.ProcessReceivedData(&b, 1);
    } else {
      f.ProcessReceivedData(kAckFrame.data(), static_cast<long>(kAckFrame.size()));
    }
    EXPECT_EQ(h.events, kAckDispatch);
    ASSERT_EQ(h.frames.size(), 1u);
    EXPECT_EQ(h.frames[0], kAckFrame);
    EXPECT_TRUE(h.reports.empty());
    EXPECT_EQ(h.rawBytes, 10);
    EXPECT_EQ(h.rawChunks, bytewise ? 10 : 1);
    EXPECT_EQ(h.notifications, h.rawChunks);
    EXPECT_EQ(s.mid, 11);
    EXPECT_EQ(+s.ack.ackMid, 0x86);
    EXPECT_EQ(f.m_RxState, CRxFramer::RxHunt);
  }
}

TEST_F(RxFramerTest, EmptyOrNullChunkDoesNothing) {
  framer.ProcessReceivedData(nullptr, 5);
  framer.ProcessReceivedData(kAckFrame.data(), 0);
  framer.ProcessReceivedData(kAckFrame.data(), -3);
  EXPECT_EQ(host.rawChunks, 0);
  EXPECT_EQ(host.notifications, 0);
}

struct FaultCase {
  const char* name;
  Bytes input;
  std::vector<std::string> reports;
  bool containsGoodMessage = false;  // synchronises the machine by itself
};

TEST_F(RxFramerTest, FramingFaultsAreReportedOnceSyncedAndLogged) {
  const std::vector<FaultCase> cases = {
      {"stray byte while hunting", {0x55}, {"Comm: Unknown char: 55"}},
      {"A0 without A2", {0xA0, 0x41}, {"Comm: Unknown chars: A0 41"}},
      {"A0 then A0 is not a restart",
       {0xA0, 0xA0, 0xA2},
       {"Comm: Unknown chars: A0 A0", "Comm: Unknown char: A2"}},
      {"length above the limit", {0xA0, 0xA2, 0x3F, 0x01}, {"Comm: Msg len > 3F00: 3F 01"}},
      {"bad checksum",
       {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x92},
       {"Comm: Msg 0x0B bad chksum: 00 92"}},
      {"checksum with bit 15 set",
       {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x80, 0x91},
       {"Comm: Msg 0x0B bad chksum: 80 91"}},
      {"first tail byte wrong",
       {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x91, 0x41},
       {"Comm: Msg 0x0B bad tail sync: 41"},
       true},
      {"second tail byte wrong",
       {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x91, 0xB0, 0x41},
       {"Comm: Msg 0x0B bad tail sync: B0 41"},
       true},
      {"control character in a sentence", Text("$GP\x01"), {"Comm: Unknown chars: 24 47 50 01"}},
      {"byte above 7E in a sentence", Text("$G\xC3"), {"Comm: Unknown chars: 24 47 C3"}},
      {"CR not followed by LF", Text("$GP\rX"), {"Comm: NMEA bad tail sync: 24 47 50 0D 58"}},
      {"stray byte after a sentence", Text("$GPX*00\r\nQ"), {"Comm: NMEA unknown char: 51"}, true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    CData s;
    RecordingHost h;
    CRxFramer f(s, h);
    // Unsynced: every fault is silent.
    f.ProcessReceivedData(c.input.data(), static_cast<long>(c.input.size()));
    f.ProcessReceivedData(c.input.data(), static_cast<long>(c.input.size()));
    f.Reset();
    if (!c.containsGoodMessage) {
      EXPECT_TRUE(h.reports.empty());
    }
    h.reports.clear();
    h.logLines.clear();
    f.ProcessReceivedData(kAckFrame.data(), static_cast<long>(kAckFrame.size()));
    f.ProcessReceivedData(c.input.data(), static_cast<long>(c.input.size()));
    EXPECT_EQ(h.reports, c.reports);
    ASSERT_EQ(h.logLines.size(), c.reports.size());
    for (std::size_t i = 0; i < c.reports.size(); ++i)
      EXPECT_EQ(h.logLines[i], c.reports[i] + "\n");
    // Hunting resumes: the next good message is decoded.
    h.events.clear();
    const Bytes next = Frame({0x12, 0x01});
    f.ProcessReceivedData(next.data(), static_cast<long>(next.size()));
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events[3], "msg 18 10");
  }
}

// A live source limits the reports: a flood of stray bytes (a receiver that
// moved to another speed) shows the first few each second and then one
// summary line with the count, in the views and in the log alike.
TEST_F(RxFramerTest, LimitedReportsSummariseTheRestOncePerSecond) {
  framer.LimitReports(true);
  Sync();
  const Bytes stray(300, 0x55);
  Feed(stray);
  ASSERT_EQ(host.reports.size(), static_cast<std::size_t>(CRxFramer::kReportsPerSecond));
  EXPECT_EQ(host.reports.front(), "Comm: Unknown char: 55");
  framer.EndSecond();
  EXPECT_EQ(host.reports.back(), "Comm: 295 more unknown chars in the last second");
  EXPECT_EQ(host.logLines.back(), "Comm: 295 more unknown chars in the last second\n");
  EXPECT_EQ(host.reports.size(), host.logLines.size());

  // A quiet second says nothing; the next one shows its first few again, and
  // faults of other kinds (one each, however many lines their dump takes)
  // are counted apart from the stray bytes.
  host.reports.clear();
  framer.EndSecond();
  EXPECT_TRUE(host.reports.empty());
  const Bytes badSum = {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x92};
  for (int i = 0; i < 5; ++i) Feed(badSum);
  Feed(Bytes(20, 0x55));
  for (int i = 0; i < 3; ++i) Feed(badSum);
  // Too long: one fault, and its last four characters are hunted over.
  Feed(Text("$" + std::string(CRxFramer::kSerialLimit + 5, 'A')));
  ASSERT_EQ(host.reports.size(), 5u);
  EXPECT_EQ(host.reports[4], "Comm: Msg 0x0B bad chksum: 00 92");
  framer.EndSecond();
  EXPECT_EQ(host.reports.back(),
            "Comm: 24 more unknown chars and 4 more framing faults in the last second");

  // A good message in the middle changes nothing of the count.
  host.reports.clear();
  Feed(Cat({Bytes(6, 0x55), kAckFrame, Bytes(2, 0x55)}));
  framer.EndSecond();
  EXPECT_EQ(host.reports.size(), 6u);
  EXPECT_EQ(host.reports.back(), "Comm: 3 more unknown chars in the last second");
}

TEST_F(RxFramerTest, ReportLeavesTheStoreAsItWas) {
  Sync();
  store.mid = 41;
  store.SetTextSource(7);
  Feed({0x55});
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(store.mid, 41);
  EXPECT_EQ(store.TextSource(), 7);
}

TEST_F(RxFramerTest, ZeroLengthMid52IsReadAsNineteenBytes) {
  Bytes payload = {0x34};
  for (int i = 1; i < 19; ++i) payload.push_back(static_cast<std::uint8_t>(i));
  Bytes frame = Frame(payload);
  frame[2] = 0;
  frame[3] = 0;  // the receiver sends length 0
  Feed(frame);
  EXPECT_EQ(host.events, (std::vector<std::string>{"relay main 52/19", "vsp 52", "side 52",
                                                   "msg 52 27", "detect"}));
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(+store.ppsTime.hour, 1);
  EXPECT_EQ(+store.ppsTime.year, 0x0607);
}

TEST_F(RxFramerTest, ZeroLengthFrameTakesOneByteAsItsPayload) {
  Sync();
  // Length 0, one payload byte, checksum 0 over no bytes.
  Feed({0xA0, 0xA2, 0x00, 0x00, 0x0B, 0x00, 0x00, 0xB0, 0xB3});
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(framer.m_RxState, CRxFramer::RxHunt);
}

TEST_F(RxFramerTest, SentenceFollowedDirectlyByFrame) {
  const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  Feed(Cat({Text(gga + "\r\n"), kAckFrame}));
  EXPECT_TRUE(host.reports.empty());
  std::vector<std::string> expected = {"vspout " + gga + "\r\n", "relaytext main " + gga,
                                       "nmeaside " + gga, "msg 255 0", "enddetect"};
  expected.insert(expected.end(), kAckDispatch.begin(), kAckDispatch.end());
  EXPECT_EQ(host.events, expected);
}

TEST_F(RxFramerTest, SecondDollarDropsTheSentenceAndTheNextOne) {
  Sync();
  Feed(Text("$GPA,1$GPB,2\r\n"));
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports[0], "Comm: Unknown chars: 24 47 50 41 2C 31 24");
  EXPECT_TRUE(host.events.empty());  // neither sentence reaches the store
}

TEST_F(RxFramerTest, OverlongSentenceIsDumpedInPiecesOfJustOver100Characters) {
  Sync();
  Bytes sentence = {'$'};
  sentence.insert(sentence.end(), 0x3F01, 'A');
  Feed(sentence);
  ASSERT_GT(host.reports.size(), 2u);
  const std::string header = "Comm: NMEA msg len > 3F00:";
  EXPECT_EQ(host.reports[0].rfind(header, 0), 0u);
  std::string dump = host.reports[0].substr(header.size());
  for (std::size_t i = 0; i < host.reports.size(); ++i) {
    const std::size_t len = host.reports[i].size();
    if (i + 1 < host.reports.size()) {
      EXPECT_GT(len, 100u);
      EXPECT_LE(len, 103u);
    }
    if (i > 0) dump += host.reports[i];
  }
  // Every collected byte, '$' through the character past the limit, once.
  EXPECT_EQ(dump.size(), 3u * (0x3F01 + 1));
  EXPECT_EQ(dump.substr(0, 9), " 24 41 41");
  EXPECT_TRUE(host.events.empty());
  // A sentence of exactly the limit is accepted.
  host.reports.clear();
  Bytes atLimit = {'$'};
  atLimit.insert(atLimit.end(), 0x3F00 - 1, 'B');
  atLimit.push_back('\r');
  atLimit.push_back('\n');
  Feed(atLimit);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(store.textLen, 0x3F00);
}

TEST_F(RxFramerTest, LargestFrameAtTheLimitIsDecoded) {
  Sync();
  Bytes payload(0x3F00, 0xFF);
  payload[0] = 200;  // a MID without a decoder
  Feed(Frame(payload));
  EXPECT_TRUE(host.reports.empty());
  ASSERT_EQ(host.frames.size(), 1u);
  EXPECT_EQ(host.frames[0].size(), 0x3F00u + 8);
  EXPECT_TRUE(store.lastWasUnknown);
  EXPECT_EQ(std::strlen(store.unknownText), 5u + 2 * 0x3F00);
}

// A stream with every kind of content; its dispatch must not depend on how
// the transport happens to cut it into chunks.
Bytes MixedStream() {
  Bytes payload4(188, 0);
  payload4[0] = 4;
  payload4[7] = 12;
  return Cat({Text("$GPGSA,A,3*00\r\n"),
              kAckFrame,
              {0x13, 0x37},
              Frame(payload4),
              Text("$GP\x02junk"),
              Frame({0x12, 0x00}),
              {0xA0, 0xA2, 0x3F, 0xFF},
              Text("$GPRMC,1*00\r\n"),
              Frame({0x34}),
              Frame({0x0A, 0x00, 0x02})});
}

TEST_F(RxFramerTest, AnyChunkingGivesTheSameDispatchAndReports) {
  const Bytes stream = MixedStream();
  RecordingHost whole;
  {
    CData s;
    CRxFramer f(s, whole);
    f.ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));
  }
  ASSERT_FALSE(whole.events.empty());
  ASSERT_FALSE(whole.reports.empty());
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 200; ++trial) {
    CData s;
    RecordingHost h;
    CRxFramer f(s, h);
    std::size_t pos = 0;
    while (pos < stream.size()) {
      std::size_t n = trial < 20 ? static_cast<std::size_t>(trial + 1) : 1 + rng() % 40;
      n = std::min(n, stream.size() - pos);
      f.ProcessReceivedData(stream.data() + pos, static_cast<long>(n));
      pos += n;
    }
    ASSERT_EQ(h.events, whole.events) << "trial " << trial;
    ASSERT_EQ(h.reports, whole.reports) << "trial " << trial;
  }
}

TEST_F(RxFramerTest, RandomBytesNeverBreakTheMachine) {
  std::mt19937 rng(42);
  host.checkReportState = false;
  Bytes noise(1 << 20);
  for (auto& b : noise) {
    // Bias towards the bytes the machine reacts to.
    const unsigned r = rng() % 16;
    b = r == 0 ? 0xA0 : r == 1 ? 0xA2 : r == 2 ? '$' : r == 3 ? '\r' : r == 4 ? '\n' : rng() & 0xFF;
  }
  std::size_t pos = 0;
  while (pos < noise.size()) {
    std::size_t n = std::min<std::size_t>(1 + rng() % 5000, noise.size() - pos);
    Feed(Bytes(noise.begin() + static_cast<long>(pos), noise.begin() + static_cast<long>(pos + n)));
    pos += n;
  }
  // Whatever state the noise left, a good frame is decoded once hunting resumes.
  framer.Reset();
  host.events.clear();
  Feed(kAckFrame);
  EXPECT_EQ(host.events, kAckDispatch);
}

TEST(RxFramerAllocation, ReceivingAllocatesNothing) {
  const Bytes stream = MixedStream();
  CData store;
  IRxFramerHost quiet;  // does nothing with what it is given
  CRxFramer framer(store, quiet);
  framer.ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));  // warm up
  const long before = zelvo::test::AllocationCount();
  for (int i = 0; i < 100; ++i) {
    for (std::uint8_t b : stream) framer.ProcessReceivedData(&b, 1);
    framer.ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));
  }
  EXPECT_EQ(zelvo::test::AllocationCount(), before);
}

TEST_F(RxFramerTest, AuxiliarySourceRelaysTheOtherWay) {
  framer.Reset(true);
  Feed(Cat({kAckFrame, Text("$GPX*00\r\n")}));
  ASSERT_GE(host.events.size(), 7u);
  EXPECT_EQ(host.events[0], "relay aux 11/2");
  EXPECT_EQ(host.events[6], "relaytext aux $GPX*00");
}

// The frame goes with a TCP message too, so that a hex-dump log records it.
TEST(RxFramerTcp, DispatchOrderWithTheFrameAndAuxOnlyRelays) {
  CData store;
  RecordingHost host;
  CRxFramer framer(store, host, CRxFramer::Variant::Tcp);
  const Bytes stream = Cat({kAckFrame, Text("$GPX*00\r\n")});
  framer.ProcessReceivedData(stream.data(), static_cast<long>(stream.size()));
  EXPECT_EQ(host.events, (std::vector<std::string>{"relay main 11/2", "vsp 11", "msg 11 10",
                                                   "side 11", "detect", "vspout $GPX*00\r\n",
                                                   "nmeaside $GPX*00", "msg 255 0", "enddetect"}));
  ASSERT_FALSE(host.frames.empty());
  EXPECT_EQ(host.frames[0], kAckFrame);
  host.events.clear();
  framer.Reset(true);
  framer.ProcessReceivedData(kAckFrame.data(), static_cast<long>(kAckFrame.size()));
  EXPECT_EQ(host.events, (std::vector<std::string>{"relay aux 11/2", "detect"}));
}

TEST(RxFramerTcp, SentenceLimitIsOneHundredThousand) {
  CData store;
  RecordingHost host;
  CRxFramer framer(store, host, CRxFramer::Variant::Tcp);
  framer.ProcessReceivedData(kAckFrame.data(), static_cast<long>(kAckFrame.size()));
  Bytes sentence = {'$'};
  sentence.insert(sentence.end(), 100001, 'C');
  framer.ProcessReceivedData(sentence.data(), static_cast<long>(sentence.size()));
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports[0].rfind("Comm: NMEA msg len > 100000: 24 43", 0), 0u);
}

// Payloads, sentences and noise are taken in bulk, not byte by byte: whatever
// the chunks, every dispatch, report, frame image and counter must be what
// one-byte chunks give. The stream is built to put the ends of runs
// everywhere relative to the 16-byte steps of the scans: noise before the
// first message and between messages, frames of every short length with
// bytes above 0x7F (summed as unsigned), sentences broken by each kind of
// byte that has no place in them, sentences at and over the limit.
Bytes BulkStream(std::mt19937& rng, int limit) {
  auto noise = [&](int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
      std::uint8_t c = static_cast<std::uint8_t>(rng());
      if (c == 0xA0 || c == '$') c = 0x7F;
      b.push_back(c);
    }
    return b;
  };
  auto sentence = [&](int n) {
    std::string s = "$";
    for (int i = 0; i < n; ++i) s += static_cast<char>(0x25 + rng() % (0x7E - 0x25 + 1));
    return s;
  };
  Bytes out = noise(45);
  for (int i = 0; i < 120; ++i) {
    Bytes payload(1 + rng() % 40);
    for (auto& b : payload) b = static_cast<std::uint8_t>(0x80 | rng());
    payload[0] = static_cast<std::uint8_t>(200 + rng() % 50);  // no decoder: just the bytes
    switch (rng() % 8) {
      case 0:
        out = Cat({out, noise(1 + static_cast<int>(rng() % 40))});
        break;
      case 1: {
        Bytes bad = Frame(payload);
        bad[bad.size() - 3] ^= 0x01;  // checksum
        out = Cat({out, bad});
        break;
      }
      case 2: {
        // A sentence broken by a control character, DEL, a byte above 0x7E,
        // a second '$' or a LF without its CR.
        static constexpr char kBreakers[] = {'\x01', '\x7F', '\x80', '\xFF', '$', '\n'};
        out = Cat({out, Text(sentence(static_cast<int>(rng() % 50))),
                   Bytes{static_cast<std::uint8_t>(kBreakers[rng() % 6])}});
        break;
      }
      case 3:
        out = Cat({out, Text(sentence(static_cast<int>(rng() % 70)) + "\r\n")});
        break;
      default:
        out = Cat({out, Frame(payload)});
        break;
    }
  }
  // A sentence of exactly the limit, then one just over it, then a large frame.
  out = Cat({out, Text(sentence(limit - 1) + "\r\n"), Text(sentence(limit + 1)), kAckFrame});
  Bytes big(3000);
  for (auto& b : big) b = static_cast<std::uint8_t>(rng());
  big[0] = 201;
  return Cat({out, Frame(big), Frame({0x34}), kAckFrame});
}

TEST(RxFramerBulk, AnyChunkingMatchesOneByteChunks) {
  for (const auto variant : {CRxFramer::Variant::Serial, CRxFramer::Variant::Tcp}) {
    std::mt19937 rng(variant == CRxFramer::Variant::Serial ? 7 : 8);
    const int limit =
        variant == CRxFramer::Variant::Serial ? CRxFramer::kSerialLimit : CRxFramer::kTcpLimit;
    const Bytes stream = BulkStream(rng, limit);
    struct Run {
      RecordingHost host;
      zelvo::LinkTotals totals;
      std::uint64_t perMid[256];
    };
    auto feed = [&](std::size_t chunkMax, Run& run) {
      CData store;
      run.host.checkReportState = false;
      CRxFramer framer(store, run.host, variant);
      std::mt19937 cut(99);
      for (std::size_t pos = 0; pos < stream.size();) {
        const std::size_t n =
            std::min<std::size_t>(chunkMax == 1 ? 1 : 1 + cut() % chunkMax, stream.size() - pos);
        framer.ProcessReceivedData(stream.data() + pos, static_cast<long>(n));
        pos += n;
      }
      run.totals = framer.Counters().Totals();
      for (int m = 0; m < 256; ++m) run.perMid[m] = framer.Counters().MidCount(m);
    };
    auto reference = std::make_unique<Run>();
    feed(1, *reference);
    ASSERT_GT(reference->host.frames.size(), 50u);
    ASSERT_GT(reference->host.reports.size(), 50u);
    ASSERT_GT(reference->totals.skipped, 45u);
    for (std::size_t chunkMax :
         {std::size_t{3}, std::size_t{17}, std::size_t{600}, stream.size()}) {
      SCOPED_TRACE(chunkMax);
      auto run = std::make_unique<Run>();
      feed(chunkMax, *run);
      EXPECT_EQ(run->host.events, reference->host.events);
      EXPECT_EQ(run->host.reports, reference->host.reports);
      EXPECT_EQ(run->host.logLines, reference->host.logLines);
      EXPECT_EQ(run->host.frames, reference->host.frames);
      const zelvo::LinkTotals& a = run->totals;
      const zelvo::LinkTotals& b = reference->totals;
      EXPECT_EQ(a.bytes, stream.size());
      EXPECT_EQ(
          std::vector<std::uint64_t>({a.bytes, a.frames, a.nmea, a.badChecksums, a.lengthFaults,
                                      a.tailFaults, a.brokenNmea, a.lfOnlyNmea, a.skipped}),
          std::vector<std::uint64_t>({b.bytes, b.frames, b.nmea, b.badChecksums, b.lengthFaults,
                                      b.tailFaults, b.brokenNmea, b.lfOnlyNmea, b.skipped}));
      EXPECT_TRUE(std::equal(std::begin(run->perMid), std::end(run->perMid),
                             std::begin(reference->perMid)));
    }
  }
}

}  // namespace
