/*
 * Checks how aiding messages are decoded from binary payloads and NMEA sentences, and how the
 * responder answers requests with entries from a loaded store. A fixture loads a data image into a
 * CEeStore, gives the responder a clock that returns its tick field, and records every response in
 * a sender that fails the test if the store's lock is held during a send. Tests feed the responder
 * through OnBinaryMessage and OnNmeaSentence, move tick forward to trigger repeats, and
 * acknowledge responses one at a time to walk through a batch. The last tests use the global
 * service: a successful load installs the responder as the decoder's message tap, and a rejected
 * load or a shutdown removes it.
 */
#include "aiding/aiding_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aiding/aiding_service.h"
#include "aiding/ee_store.h"
#include "core/alloc_counter.h"
#include "ee_test_util.h"
#include "messages/cdata.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the 13-byte request payload: MID 56, SID 1, the flags byte, then week, time of week and
// satellite mask, each big-endian. The time is in tenths of the seconds used in SelectionWindows,
// so 2000 here means 20000 s, the reference time of entry 0.
Bytes Request(std::uint8_t flags, std::uint16_t week, std::uint32_t tow, std::uint32_t mask) {
  return {56,
          1,
          flags,
          static_cast<std::uint8_t>(week >> 8),
          static_cast<std::uint8_t>(week),
          static_cast<std::uint8_t>(tow >> 24),
          static_cast<std::uint8_t>(tow >> 16),
          static_cast<std::uint8_t>(tow >> 8),
          static_cast<std::uint8_t>(tow),
          static_cast<std::uint8_t>(mask >> 24),
          static_cast<std::uint8_t>(mask >> 16),
          static_cast<std::uint8_t>(mask >> 8),
          static_cast<std::uint8_t>(mask)};
}

// An acknowledgement payload naming the MID and SID it acknowledges; Ack(232, 1) acknowledges a
// binary response, whose payload begins 232, 1.
Bytes Ack(std::uint8_t mid, std::uint8_t sid) {
  return {56, 255, mid, sid};
}

// The 14-byte status payload: MID 56, SID 2, three big-endian 32-bit masks. In SatelliteSelection,
// bit n-1 of any mask drops PRN n: 0x1 drops PRN 1, 0x100 drops PRN 9, and 0x80000000 drops PRN
// 32.
Bytes Status(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  Bytes p = {56, 2};
  for (std::uint32_t m : {a, b, c})
    for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<std::uint8_t>(m >> shift));
  return p;
}

// The clock payload is always 86 bytes: MID 56, SID 4 and twelve 7-byte items (PRN, 16-bit
// sequence, 32-bit correction, big-endian). Items that are not given stay all zero, so they decode
// with PRN 0.
Bytes Clock(std::initializer_list<AidingClockItem> items) {
  Bytes p = {56, 4};
  p.resize(2 + 7 * 12, 0);
  std::size_t at = 2;
  for (const AidingClockItem& item : items) {
    // Converting to unsigned gives the two's-complement bytes of a negative correction; -100
    // becomes 0xFFFFFF9C.
    const auto c = static_cast<std::uint32_t>(item.correction);
    const std::uint8_t bytes[7] = {item.prn,
                                   static_cast<std::uint8_t>(item.sequence >> 8),
                                   static_cast<std::uint8_t>(item.sequence),
                                   static_cast<std::uint8_t>(c >> 24),
                                   static_cast<std::uint8_t>(c >> 16),
                                   static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)};
    std::memcpy(p.data() + at, bytes, 7);
    at += 7;
  }
  return p;
}

// PRNs of the entries in a binary response.
std::vector<int> Prns(const Bytes& response) {
  std::vector<int> prns;
  // Each response has 8 entry slots, 61 bytes apart after a 4-byte head. 4 + 8 x 61 = 492 is where
  // the trailer starts. A zero PRN byte marks an empty slot and is skipped.
  for (int i = 0; i < 8; ++i)
    if (response[4 + 61 * i] != 0) prns.push_back(response[4 + 61 * i]);
  return prns;
}

// Consecutive PRNs from first to last inclusive, the expected contents of a full or partial
// response.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int p = first; p <= last; ++p) v.push_back(p);
  return v;
}

// Members are built in declaration order, so data and store exist before the responder is given
// the store. The responder's clock is the lambda returning tick, so a test moves time by changing
// tick.
class Responder : public testing::Test {
 protected:
  // Keeps every payload sent, binary and NMEA in separate lists, so tests can count, order and
  // compare responses.
  struct Sender : IAidingSender {
    explicit Sender(CEeStore& s) : store(s) {}
    bool SendData(const std::uint8_t* payload, int length) override {
      CheckUnlocked();
      binary.emplace_back(payload, payload + length);
      return true;
    }
    bool SendNMEAData(const char* text, int length) override {
      CheckUnlocked();
      // The text must end in a NUL exactly at length.
      EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(length));
      nmea.emplace_back(text, static_cast<std::size_t>(length));
      return true;
    }
    // A try_lock that succeeds shows that nobody holds the store's mutex at the moment of sending.
    // It is released at once so the responder can take it again.
    void CheckUnlocked() {
      if (store.Mutex().try_lock())
        store.Mutex().unlock();
      else
        ADD_FAILURE() << "sent while holding the EE lock";
    }
    std::size_t Count() const { return binary.size() + nmea.size(); }
    CEeStore& store;
    std::vector<Bytes> binary;
    std::vector<std::string> nmea;
  };

  // Block 2 is PRN 3 (mask 0x4 selects it). Its first entry gets distinct values so
  // BinaryResponseBytes and NmeaResponses can find each field in the output.
  void SetUp() override {
    // Two days from week 2300, every entry 4 h apart from 05:33:20 (r = 20000 s).
    for (EeSatBlock& b : data->blocks) b.firstRefTime = 1250;
    EeEntry& e = data->blocks[2].entries[0];
    e = EeEntry{0x85, -2, 3,  -4,  5,  -6,  7,   8,  -9,  10, 11,
                -12,  13, 14, -15, 16, -17, 200, 19, -20, 21};
    data->blocks[2].status = 0x42;
    // The image is loaded before the sender is set, so nothing can be sent before the test begins.
    Reload();
    responder.SetSender(&sender);
  }

  // Load must return 1 for a good image. After data changes, the store sees the change only
  // through this reload. An ASSERT failure here ends only this helper, not the calling test.
  void Reload() { ASSERT_EQ(test::Load(store, test::Image(*data, EeBlockForm::Compressed)), 1); }
  void Binary(const Bytes& payload) {
    responder.OnBinaryMessage(payload.data(), static_cast<int>(payload.size()));
  }
  void Nmea(const std::string& sentence) {
    // Adds a fixed *00 checksum and the CR LF ending. The tests that expect answers to these
    // sentences rely on that checksum being accepted.
    const std::string line = sentence + "*00\r\n";
    responder.OnNmeaSentence(line.data(), static_cast<int>(line.size()));
  }
  // Sends a binary request and acknowledges every response; returns the
  // PRNs of each response in order.
  std::vector<std::vector<int>> RunBinaryBatch(const Bytes& request) {
    std::vector<std::vector<int>> responses;
    const std::size_t first = sender.binary.size();
    Binary(request);
    // Any payload beyond first plus the responses already seen is a new response. Each one is
    // acknowledged with Ack(232, 1). The loop stops when an acknowledgement brings nothing more,
    // or after 20 responses, so a batch that never ends cannot hang the test.
    while (sender.binary.size() > first + responses.size() && responses.size() < 20) {
      responses.push_back(Prns(sender.binary.back()));
      Binary(Ack(232, 1));
    }
    return responses;
  }

  std::unique_ptr<EeFileData> data = test::MakeData(2300, 0, 2);
  CEeStore store;
  // Milliseconds; only differences between values matter, including across the 32-bit wrap.
  std::uint32_t tick = 1000;
  CAidingResponder responder{store, [this] { return tick; }};
  Sender sender{store};
};

// Each binary payload and the NMEA sentence at the same index must decode to the same fields. NMEA
// numbers are decimal except the 0x-prefixed masks, and a sentence may carry a checksum or none,
// as the status sentence shows.
TEST(AidingDecode, RecognisedMessagesInBothForms) {
  const Bytes request = Request(3, 2300, 123456, 0x80000001);
  const AidingMessage fromBinary[] = {
      DecodeAidingBinary(request.data(), 13),
      DecodeAidingBinary(Status(1, 2, 0xFFFFFFFF).data(), 14),
      DecodeAidingBinary(Clock({{5, 7, -100}, {6, 8, 200}}).data(), 86),
      DecodeAidingBinary(Ack(232, 1).data(), 4),
  };
  const char* sentences[] = {
      "$ROVA151,3,2300,123456,0x80000001*5A\r\n",
      "$ROVA152,0x00000001,0x2,0xFFFFFFFF\r\n",
      "$ROVA155,4,1,5,7,-100,6,8,200,0,0,0*11\r\n",
      "$ROVA154,107*22\r\n",
  };
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "binary" : "NMEA");
    AidingMessage m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = form == 0
                 ? fromBinary[i]
                 : DecodeAidingNmea(sentences[i], static_cast<int>(std::strlen(sentences[i])));
    EXPECT_EQ(m[0].kind, kAidingRequest);
    EXPECT_EQ(m[0].flags, 3);
    EXPECT_EQ(m[0].week, 2300);
    EXPECT_EQ(m[0].timeOfWeek, 123456u);
    EXPECT_EQ(m[0].satMask, 0x80000001u);
    EXPECT_EQ(m[1].kind, kAidingStatus);
    EXPECT_EQ(m[1].statusMasks[0], 1u);
    EXPECT_EQ(m[1].statusMasks[1], 2u);
    EXPECT_EQ(m[1].statusMasks[2], 0xFFFFFFFFu);
    EXPECT_EQ(m[2].kind, kAidingClock);
    EXPECT_EQ(m[2].clock[0].prn, 5);
    EXPECT_EQ(m[2].clock[0].sequence, 7);
    EXPECT_EQ(m[2].clock[0].correction, -100);
    EXPECT_EQ(m[2].clock[1].prn, 6);
    EXPECT_EQ(m[2].clock[1].correction, 200);
    EXPECT_EQ(m[2].clock[2].prn, 0);
    // $ROVA154,107 decodes as ackMid 232, ackSid 1, so acknowledging a ROVA107 sentence counts the
    // same as acknowledging a binary response.
    EXPECT_EQ(m[3].kind, kAidingAck);
    EXPECT_EQ(m[3].ackMid, 232);
    EXPECT_EQ(m[3].ackSid, 1);
  }

  // Clock sentence n fills items 3(n-1) .. 3(n-1)+2.
  const char fourth[] = "$ROVA155,4,4,30,1,2,31,3,4,32,5,6\r\n";
  // Sentence 4 fills items 3 x 3 = 9 to 11, leaving item 8 untouched at PRN 0.
  const AidingMessage clock = DecodeAidingNmea(fourth, sizeof fourth - 1);
  EXPECT_EQ(clock.kind, kAidingClock);
  EXPECT_EQ(clock.clock[8].prn, 0);
  EXPECT_EQ(clock.clock[9].prn, 30);
  EXPECT_EQ(clock.clock[11].prn, 32);
  EXPECT_EQ(clock.clock[11].correction, 6);
  // Acknowledgements of other sentences are acknowledgements, but not of a
  // response.
  const AidingMessage other = DecodeAidingNmea("$ROVA154,105\r\n", 14);
  // The SID differs from 1, so the responder does not advance a batch on it;
  // TwentySatellitesMakeThreeBinaryResponses relies on this.
  EXPECT_EQ(other.kind, kAidingAck);
  EXPECT_NE(other.ackSid, 1);
}

TEST(AidingDecode, AnythingElseIsNotAnAidingMessage) {
  const Bytes binaries[] = {
      Bytes{56},                                        // no SID
      Bytes{56, 3, 0},                                  // SID without a decoder
      Bytes{57, 1, 3, 8, 252, 0, 0, 0, 1, 0, 0, 0, 1},  // other MID
      Bytes{56, 1, 3, 8, 252, 0, 0, 0, 1, 0, 0, 0},     // short request
      Bytes{56, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},    // short status
      Bytes{56, 255, 232},                              // short ack
  };
  // The short payloads are each one byte below the length their kind needs: a request of 12 of 13
  // bytes, a status of 13 of 14, an ack of 3 of 4.
  for (const Bytes& b : binaries)
    EXPECT_EQ(DecodeAidingBinary(b.data(), static_cast<int>(b.size())).kind, kAidingNone);
  Bytes shortClock = Clock({});
  // 85 bytes, one short of the fixed 86.
  EXPECT_EQ(DecodeAidingBinary(shortClock.data(), 85).kind, kAidingNone);

  const char* sentences[] = {
      "$ROVA151,3,2300,123456\r\n",                 // fields missing
      "$ROVA151,3,2300,123456,80000001\r\n",        // "0x" missing
      "$ROVA151,3,2300,x,0x1\r\n",                  // not a number
      "$ROVA152,0x1,0x2\r\n",                       //
      "$ROVA155,4,5,1,1,1,2,2,2,3,3,3\r\n",         // sentence number beyond 4
      "$ROVA155,4,0,1,1,1,2,2,2,3,3,3\r\n",         //
      "$ROVA155,3,1,1,1,1,2,2,2,3,3,3\r\n",         // not the 4 of the pattern
      "$ROVA154,\r\n",                              //
      "$ROVA0151,3,2300,123456,0x1\r\n",            // number matches, pattern does not
      "$rova151,3,2300,123456,0x1\r\n",             //
      "$ROVA150,1\r\n",                             // OkToSend, not aiding
      "$GPGGA,120000.00,,,,,0,00,,,M,,M,,*66\r\n",  //
      "$ROVA",                                      //
      "",                                           //
  };
  for (const char* s : sentences)
    EXPECT_EQ(DecodeAidingNmea(s, static_cast<int>(std::strlen(s))).kind, kAidingNone) << s;
  // The length bounds the sentence, not a NUL.
  const char cut[] = "$ROVA154,107";
  // Length 9 covers only "$ROVA154,", so the digits after the comma lie outside the sentence.
  EXPECT_EQ(DecodeAidingNmea(cut, 9).kind, kAidingNone);
}

// Entry k covers [r - 8100, r + 6300) of its week, r = first reference time x
// 16 + 14400 k; an entry of the next week serves requests from r + 596700 on.
TEST_F(Responder, SelectionWindows) {
  struct Case {
    const char* name;
    int startWeek;
    int firstRef;  // units of 16 s
    std::uint16_t requestWeek;
    std::uint32_t seconds;  // requested time; time of week = seconds / 10
    int expected;           // entry index, -1 none
  };
  // With firstRef 1250, r = 1250 x 16 = 20000 s. Entry 0 accepts 11900 s (20000 - 8100) but not
  // 11890; 10 s is the smallest step a request can express. For "next week's entry", r = 0 of week
  // 2301, and its window opens at 604800 - 8100 = 596700 s of week 2300. For the wrap cases, 36900
  // x 16 = 590400 s, so entry 1 lands at 604800 s, which is time 0 of the next week.
  const Case cases[] = {
      {"lower bound of entry 0", 2300, 1250, 2300, 20000 - 8100, 0},
      {"just before entry 0", 2300, 1250, 2300, 20000 - 8110, -1},
      {"last moment of entry 0", 2300, 1250, 2300, 20000 + 6290, 0},
      {"upper bound is entry 1", 2300, 1250, 2300, 20000 + 6300, 1},
      {"last entry", 2300, 1250, 2300, 20000 + 11 * 14400 + 6290, 11},
      {"after the last entry", 2300, 1250, 2300, 20000 + 11 * 14400 + 6300, -1},
      {"week 300 means 1324", 1324, 1250, 300, 20000, 0},
      {"week 1324 itself", 1324, 1250, 1324, 20000, 0},
      {"other week", 2300, 1250, 2301, 20000, -1},
      {"next week's entry from r + 596700", 2301, 0, 2300, 596700, 0},
      {"next week's entry not before", 2301, 0, 2300, 596690, -1},
      {"entry that wraps into the next week", 2300, 36900, 2300, 596700, 1},
      {"wrapped entry in its own week", 2300, 36900, 2301, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data->startWeek = static_cast<std::uint16_t>(c.startWeek);
    for (EeSatBlock& b : data->blocks) b.firstRefTime = static_cast<std::uint16_t>(c.firstRef);
    // Each case rewrites the start week and every block's reference time, then reloads so the
    // store sees them.
    Reload();
    sender.binary.clear();
    // Mask 0x1 asks only for PRN 1, so a hit gives exactly one entry.
    Binary(Request(3, c.requestWeek, c.seconds / 10, 0x1));
    ASSERT_EQ(sender.binary.size(), 1u);
    const Bytes& r = sender.binary[0];
    // A week below 1024 is read as 1024 later (300 becomes 1324), and the response carries the
    // full week.
    const int week = c.requestWeek < 1024 ? c.requestWeek + 1024 : c.requestWeek;
    EXPECT_EQ(r[2] << 8 | r[3], week);
    if (c.expected < 0) {
      EXPECT_TRUE(Prns(r).empty());
      continue;
    }
    ASSERT_EQ(Prns(r), std::vector<int>{1});
    // The 16-bit reference time at entry offset 24 is in 16 s units. 900 units = 14400 s between
    // entries, and it wraps at 37800 units = 604800 s, one week. For the wrap case, (36900 + 900)
    // % 37800 = 0.
    EXPECT_EQ(r[4 + 24] << 8 | r[4 + 25], (c.firstRef + 900 * c.expected) % 37800);
    // Six 4-hour entries per day, so entry 11 gives 11 / 6 + 1 = 2 in byte 60.
    EXPECT_EQ(r[4 + 60], c.expected / 6 + 1);
    // Comparing against 700000 + k confirms which entry was sent.
    EXPECT_EQ(r[4 + 56] << 24 | r[4 + 57] << 16 | r[4 + 58] << 8 | r[4 + 59], 700000 + c.expected);
  }
}

// Which satellites get an entry: the request's mask (0: all), the
// receiver's status masks, and the entry's valid bit.
TEST_F(Responder, SatelliteSelection) {
  std::vector<int> all = Range(1, 32);
  auto flatten = [](const std::vector<std::vector<int>>& responses) {
    std::vector<int> prns;
    for (const auto& r : responses) prns.insert(prns.end(), r.begin(), r.end());
    return prns;
  };
  // Mask 0 means all 32 satellites. Mask 0x80000005 sets bits 0, 2 and 31, giving PRNs 1, 3 and
  // 32.
  EXPECT_EQ(flatten(RunBinaryBatch(Request(3, 2300, 2000, 0))), all);
  EXPECT_EQ(flatten(RunBinaryBatch(Request(3, 2300, 2000, 0x80000005))),
            (std::vector<int>{1, 3, 32}));

  // Status masks stay in force for later requests until a reload.
  Binary(Status(0x1, 0x100, 0x80000000));
  std::vector<int> expected = Range(2, 8);
  for (int p = 10; p <= 31; ++p) expected.push_back(p);
  EXPECT_EQ(flatten(RunBinaryBatch(Request(3, 2300, 2000, 0))), expected);
  Reload();  // a new file: every satellite is a candidate again
  EXPECT_EQ(flatten(RunBinaryBatch(Request(3, 2300, 2000, 0))), all);

  // Block 1 is PRN 2. A field1 of 0x7F, unlike SetUp's 0x85 for PRN 3, leaves the entry out.
  data->blocks[1].entries[0].field1 = 0x7F;  // PRN 2, not valid
  Reload();
  all.erase(all.begin() + 1);
  EXPECT_EQ(flatten(RunBinaryBatch(Request(3, 2300, 2000, 0))), all);
}

TEST_F(Responder, TwentySatellitesMakeThreeBinaryResponses) {
  // Mask 0x000FFFFF selects PRNs 1 to 20: responses of 8, 8 and 4 entries.
  Binary(Request(3, 2300, 2000, 0x000FFFFF));
  ASSERT_EQ(sender.binary.size(), 1u);
  EXPECT_EQ(Prns(sender.binary[0]), Range(1, 8));
  // Neither an acknowledgement of SID 255 nor an NMEA acknowledgement of 105 advances the batch.
  Binary(Ack(232, 255));  // an acknowledgement of something else
  Nmea("$ROVA154,105");
  EXPECT_EQ(sender.binary.size(), 1u);
  Binary(Ack(232, 1));
  ASSERT_EQ(sender.binary.size(), 2u);
  EXPECT_EQ(Prns(sender.binary[1]), Range(9, 16));
  Binary(Ack(232, 1));
  ASSERT_EQ(sender.binary.size(), 3u);
  EXPECT_EQ(Prns(sender.binary[2]), Range(17, 20));
  // After the last response is acknowledged, extra acknowledgements, a 60 s wait and another
  // message bring no repeat and no new response.
  Binary(Ack(232, 1));
  Binary(Ack(232, 1));
  tick += 60000;
  Binary(Ack(232, 1));
  Binary(Bytes{4, 0});
  EXPECT_EQ(sender.Count(), 3u);
  for (const Bytes& r : sender.binary) {
    // Every binary response has the full 500 bytes: 4-byte head, 8 x 61 entry bytes and the 8-byte
    // trailer, whatever the number of entries.
    EXPECT_EQ(r.size(), 500u);
    EXPECT_EQ(r[0], 232);
    EXPECT_EQ(r[1], 1);
  }
}

// The wire image of a response: week and multi-byte fields big-endian, the
// file's trailer at the end.
TEST_F(Responder, BinaryResponseBytes) {
  // Mask 0x4 asks for PRN 3 alone, the entry SetUp filled. The expected payload is the head, that
  // entry in slot 0, seven zeroed slots and the file's trailer at 492.
  Binary(Request(3, 2300, 2000, 0x4));
  ASSERT_EQ(sender.binary.size(), 1u);
  Bytes expected(500, 0);
  const Bytes head = {0xE8, 0x01, 0x08, 0xFC};
  const Bytes entry = {0x03, 0x02, 0x05, 0x42, 0xFF, 0xFE, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFC, 0x00,
                       0x05, 0xFF, 0xFF, 0xFF, 0xFA, 0x00, 0x07, 0x00, 0x00, 0x00, 0x08, 0x04, 0xE2,
                       0xFF, 0xF7, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0B, 0xFF, 0xFF, 0xFF, 0xF4, 0x00,
                       0x0D, 0x00, 0x00, 0x00, 0x0E, 0xFF, 0xFF, 0xFF, 0xF1, 0x00, 0x10, 0xFF, 0xEF,
                       0xC8, 0x13, 0xFF, 0xEC, 0x00, 0x00, 0x00, 0x15, 0x01};
  ASSERT_EQ(entry.size(), 61u);
  std::copy(head.begin(), head.end(), expected.begin());
  std::copy(entry.begin(), entry.end(), expected.begin() + 4);
  std::copy(data->trailer, data->trailer + 8, expected.begin() + 492);
  EXPECT_EQ(sender.binary[0], expected);
}

// NMEA responses carry two entries each; a lone entry is followed by 26
// zeros, an empty response is $ROVA108 with the trailer bytes.
TEST_F(Responder, NmeaResponses) {
  // Mask 7 selects PRNs 1 to 3, so two entries go in the first sentence and one in the second. The
  // sender receives the sentence without its '$' and without a checksum.
  Nmea("$ROVA151,3,2300,2000,0x00000007");
  ASSERT_EQ(sender.nmea.size(), 1u);
  const std::string& first = sender.nmea[0];
  EXPECT_EQ(first.rfind("ROVA107,2300,1,2,0,0,1,1002,-1003,100000,1005,4294867296,", 0), 0u)
      << first;
  EXPECT_NE(first.find(",2,2,0,0,1,2002,-2003,200000,"), std::string::npos) << first;
  Nmea("$ROVA154,107");
  ASSERT_EQ(sender.nmea.size(), 2u);
  EXPECT_EQ(sender.nmea[1],
            "ROVA107,2300,3,2,5,66,1,-2,3,-4,5,4294967290,7,8,1250,-9,10,11,-12,13,14,-15,16,"
            "4294967279,200,19,-20,21,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  // The batch has already ended, so acknowledging 108 sends nothing.
  Nmea("$ROVA154,108");
  EXPECT_EQ(sender.nmea.size(), 2u);

  const std::uint8_t trailer[8] = {1, 2, 3, 250, 0, 128, 255, 7};
  std::memcpy(data->trailer, trailer, 8);
  Reload();
  // 59000 means 590000 s, far past the end of entry 11 at 20000 + 11 x 14400 + 6300 = 184700 s.
  Nmea("$ROVA151,3,2300,59000,0x00000001");  // no entry covers that time
  ASSERT_EQ(sender.nmea.size(), 3u);
  // The trailer bytes appear in decimal.
  EXPECT_EQ(sender.nmea[2], "ROVA108,1,2,3,250,0,128,255,7");
  // An NMEA request is answered only in NMEA.
  EXPECT_TRUE(sender.binary.empty());
}

// A correction is added once per sequence number, stays across file loads,
// and applies to every entry sent for its satellite.
TEST_F(Responder, ClockCorrections) {
  // Each call sends a fresh request for PRN 3 and reads bytes 60 to 63 of the response, which are
  // entry bytes 56 to 59. The top byte is widened to unsigned before it is shifted into bit 31,
  // and the result is read back as signed so negative values survive.
  auto field21 = [&] {
    Binary(Request(3, 2300, 2000, 0x4));
    const Bytes& r = sender.binary.back();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(r[60]) << 24 | r[61] << 16 |
                                     r[62] << 8 | r[63]);
  };
  struct Step {
    const char* name;
    std::function<void()> message;
    std::int32_t expected;
  };
  // Starting from SetUp's 21: 21 + 100 = 121; sequence 7 again leaves it at 121; sequence 8 with
  // -50 gives 71. PRN 4 does not change PRN 3, PRNs 0, 33 and 255 are ignored, and a reload keeps
  // 71.
  const Step steps[] = {
      {"binary item",
       [&] {
         Binary(Clock({{3, 7, 100}}));
       },
       121},
      {"same sequence again",
       [&] {
         Binary(Clock({{3, 7, 100}}));
       },
       121},
      {"NMEA item, new sequence", [&] { Nmea("$ROVA155,4,1,3,8,-50,0,0,0,0,0,0"); }, 71},
      {"NMEA item, same sequence", [&] { Nmea("$ROVA155,4,1,3,8,-50,0,0,0,0,0,0"); }, 71},
      {"other satellites and PRNs out of range",
       [&] {
         Binary(Clock({{4, 9, 1000}, {0, 9, 1000}, {33, 9, 1000}, {255, 9, 1000}}));
       },
       71},
      {"a new file keeps corrections", [&] { Reload(); }, 71},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.message();
    EXPECT_EQ(field21(), step.expected);
  }
}

// Time-valid flags need both low bits; without them no batch is built and a
// pending response is sent again at once.
TEST_F(Responder, RequestWithoutValidTimeKeepsTheBatch) {
  // Flags 1 and 2 each set only one of the two low bits, so neither request is answered.
  Binary(Request(1, 2300, 2000, 0x1));
  Nmea("$ROVA151,2,2300,2000,0x00000001");
  EXPECT_EQ(sender.Count(), 0u);

  // Mask 0 starts a 32-satellite batch; the first response holds PRNs 1 to 8.
  Binary(Request(3, 2300, 2000, 0));
  ASSERT_EQ(sender.binary.size(), 1u);
  // Invalid flags (1, and 0x82 whose low bits are 10) resend the pending response unchanged, even
  // though the second names week 2400.
  Binary(Request(1, 2300, 2000, 0x1));
  Binary(Request(0x82, 2400, 2000, 0x1));
  ASSERT_EQ(sender.binary.size(), 3u);
  EXPECT_EQ(sender.binary[1], sender.binary[0]);
  EXPECT_EQ(sender.binary[2], sender.binary[0]);
  Binary(Ack(232, 1));
  EXPECT_EQ(Prns(sender.binary.back()), Range(9, 16));
  // A new valid request replaces the batch in progress.
  Binary(Request(0xFF, 2300, 2000, 0x1));
  EXPECT_EQ(Prns(sender.binary.back()), std::vector<int>{1});
  // The single-entry batch ends with this acknowledgement, so 5 payloads are sent in all.
  Binary(Ack(232, 1));
  EXPECT_EQ(sender.binary.size(), 5u);
}

// An unacknowledged response goes out again when a message arrives more than
// 6 s after the last send, in the form of its request.
TEST_F(Responder, RepeatAfterSixSecondsWhenAMessageArrives) {
  Binary(Request(3, 2300, 2000, 0x1));
  ASSERT_EQ(sender.binary.size(), 1u);
  // Exactly 6000 ms is not enough for a repeat; 6001 ms is.
  tick += 6000;
  Binary(Bytes{4, 0});
  EXPECT_EQ(sender.binary.size(), 1u);
  tick += 1;
  Binary(Bytes{4, 0});
  ASSERT_EQ(sender.binary.size(), 2u);
  EXPECT_EQ(sender.binary[1], sender.binary[0]);
  // 1 ms after the repeat nothing happens. 6001 ms later an NMEA sentence triggers a binary
  // repeat, because the request was binary.
  tick += 1;
  Binary(Bytes{4, 0});
  tick += 6000;
  Nmea("$GPGGA,120000.00,,,,,0,00,,,M,,M,,");
  ASSERT_EQ(sender.binary.size(), 3u);
  EXPECT_TRUE(sender.nmea.empty());

  // Across the wrap of the millisecond counter.
  tick = 0xFFFFF000u;
  Binary(Request(3, 2300, 2000, 0x1));
  tick = 0x00000F00u;
  Binary(Bytes{4, 0});
  EXPECT_EQ(sender.binary.size(), 5u);

  // Nothing after the batch is acknowledged.
  Binary(Ack(232, 1));
  tick += 100000;
  Binary(Bytes{4, 0});
  EXPECT_EQ(sender.binary.size(), 5u);
}

// Answering the receiver allocates nothing: decoding, batch building,
// formatting and sending all work in fixed buffers.
TEST_F(Responder, AllocatesNothingPerMessage) {
  // This sender keeps nothing, so any allocation counted comes from the responder; it only counts
  // sends.
  struct Counting : IAidingSender {
    bool SendData(const std::uint8_t*, int) override { return ++sent, true; }
    bool SendNMEAData(const char*, int) override { return ++sent, true; }
    int sent = 0;
  } counting;
  responder.SetSender(&counting);
  const Bytes request = Request(3, 2300, 2000, 0), ack = Ack(232, 1), other = {4, 0};
  const Bytes clock = Clock({{3, 9, 5}}), status = Status(0, 0, 0);
  const char nmeaRequest[] = "$ROVA151,3,2300,2000,0x00000000*00\r\n";
  const char nmeaAck[] = "$ROVA154,107*00\r\n";
  const char nmeaClock[] = "$ROVA155,4,1,3,10,-5,0,0,0,0,0,0*00\r\n";

  // All payloads and sentences are built before the count starts.
  const long before = test::AllocationCount();
  Binary(clock);
  Binary(status);
  Binary(request);  // 1
  Binary(ack);      // 2
  tick += 7000;
  Binary(other);  // 3, repeated
  responder.OnNmeaSentence(nmeaClock, sizeof nmeaClock - 1);
  responder.OnNmeaSentence(nmeaRequest, sizeof nmeaRequest - 1);  // 4
  responder.OnNmeaSentence(nmeaAck, sizeof nmeaAck - 1);          // 5
  // The five sends are: the binary response, the next after the ack, the repeat after 7000 ms, the
  // NMEA response, and the next after ack 107.
  const long allocations = test::AllocationCount() - before;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(counting.sent, 5);
}

// While a file is loaded the decoder hands every message to the responder;
// a rejected load takes it away again.
TEST(AidingService, DecoderFeedsTheResponderWhileLoaded) {
  // Binary lengths are stored positive and NMEA lengths negated, so one list keeps both the order
  // and the form of each send.
  struct Sender : IAidingSender {
    bool SendData(const std::uint8_t*, int length) override {
      lengths.push_back(length);
      return true;
    }
    bool SendNMEAData(const char*, int length) override {
      lengths.push_back(-length);
      return true;
    }
    std::vector<int> lengths;
  } sender;
  const test::TempFile good(test::Image(*test::MakeData(2300, 0, 1), EeBlockForm::Enciphered));
  // 5000 zero bytes make an image that LoadEeFile rejects.
  const test::TempFile bad(Bytes(5000, 0));
  auto decoder = std::make_unique<CData>();
  const Bytes request = Request(3, 2300, 1000, 0x1);
  const char sentence[] = "$ROVA151,3,2300,1000,0x00000001*00\r\n";

  // The global service's sender is set before loading, so the first decoded request can be
  // answered.
  SetAidingSender(&sender);
  ASSERT_EQ(LoadEeFile(good.Path()), 1);
  EXPECT_EQ(CData::MessageTap(), &TheAidingResponder());
  decoder->Decode(request.data(), static_cast<int>(request.size()));
  decoder->DecodeText(sentence, static_cast<int>(sizeof sentence - 1));
  ASSERT_EQ(sender.lengths.size(), 2u);
  // The binary request gets a full 500-byte response; the sentence gets an NMEA one.
  EXPECT_EQ(sender.lengths[0], 500);
  EXPECT_LT(sender.lengths[1], 0);

  // After a rejected load the tap is removed, so the same request reaches no responder and nothing
  // is sent.
  EXPECT_EQ(LoadEeFile(bad.Path()), 0);
  EXPECT_EQ(CData::MessageTap(), nullptr);
  decoder->Decode(request.data(), static_cast<int>(request.size()));
  EXPECT_EQ(sender.lengths.size(), 2u);

  ASSERT_EQ(LoadEeFile(good.Path()), 1);
  // Shutdown also removes the tap.
  ShutdownEeService();
  EXPECT_EQ(CData::MessageTap(), nullptr);
  decoder->Decode(request.data(), static_cast<int>(request.size()));
  EXPECT_EQ(sender.lengths.size(), 2u);
}

}  // namespace
}  // namespace zelvo

namespace {

class CountingTap : public IMessageTap {
 public:
  int binary = 0;
  int nmea = 0;
  void OnBinaryMessage(const std::uint8_t*, int) override { ++binary; }
  void OnNmeaSentence(const char*, int) override { ++nmea; }
};

TEST(AidingService, OnlyReceiverOutputReachesTheTap) {
  CountingTap tap;
  // The global tap is saved and restored, so later tests see it unchanged.
  IMessageTap* before = CData::MessageTap();
  CData::SetMessageTap(&tap);
  const std::uint8_t request[] = {56, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The sentence is too short to be a request, yet the tap still receives it.
  const char sentence[] = "$ROVA151,0*00\r\n";
  CData receiver;
  receiver.Decode(request, sizeof request);
  receiver.DecodeText(sentence, sizeof sentence - 1);
  CData commands;  // a simulated receiver decoding what the host sends
  commands.SetTapEnabled(false);
  commands.Decode(request, sizeof request);
  commands.DecodeText(sentence, sizeof sentence - 1);
  CData::SetMessageTap(before);
  // One of each, from the receiver decoder only; the decoder with its tap disabled forwards
  // nothing.
  EXPECT_EQ(tap.binary, 1);
  EXPECT_EQ(tap.nmea, 1);
}

TEST(AidingService, ANewSenderDoesNotInheritAnUnfinishedBatch) {
  // WithLock runs the lambda under the store's lock and returns its result. Here it fakes a batch
  // of 3 responses with the next at index 1.
  zelvo::TheEeStore().WithLock([](zelvo::EeShared& shared) {
    shared.batch.size = 3;
    shared.batch.next = 1;
    return 0;
  });
  // Setting a sender, even a null one, must clear the pending batch to size 0.
  zelvo::SetAidingSender(nullptr);
  EXPECT_EQ(zelvo::TheEeStore().WithLock([](zelvo::EeShared& shared) { return shared.batch.size; }),
            0);
}

}  // namespace
