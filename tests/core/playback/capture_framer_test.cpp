// The capture framer of raw captures: a table of byte sequences and what the
// framer hands out for each (frames, sentences and the log lines of faults).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frames.h"
#include "transport/src_data_binary_file.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Cat;
using zelvo::test::Text;

// Turns each callback into one string so a whole run can be compared as a list. A frame is shown
// by its first payload byte and its length, a sentence by its full text including CR LF, and a
// fault by its log line with that line's own newline.
class Recorder : public ICaptureFramerHost {
 public:
  std::vector<std::string> events;
  void OnCaptureFrame(const std::uint8_t* p, int n) override {
    events.push_back("frame " + std::to_string(p[0]) + " len " + std::to_string(n));
  }
  void OnCaptureSentence(const char* text, int n) override {
    events.push_back("nmea " + std::string(text, static_cast<std::size_t>(n)));
  }
  void OnCaptureFault(const char* line) override { events.push_back(std::string("log ") + line); }
};

// Uses a fresh framer for each byte sequence, fed one byte at a time, so no state carries from one
// case into the next.
std::vector<std::string> EventsOf(const Bytes& bytes) {
  Recorder host;
  CCaptureFramer framer(host);
  for (std::uint8_t b : bytes) framer.Feed(b);
  return host.events;
}

// The length counts the first byte, which holds the message id; the remaining bytes are 0x11.
Bytes Payload(std::uint8_t mid, std::size_t length) {
  Bytes p(length, 0x11);
  p[0] = mid;
  return p;
}

// Layout: A0 A2, a big-endian 2-byte payload length, the payload, a big-endian checksum, then B0
// B3. For Payload(4, 188) the sum is 4 + 187*0x11 = 3183 = 0x0C6F, giving a 196-byte frame.
Bytes Frame(const Bytes& payload) {
  Bytes f = {0xA0, 0xA2, static_cast<std::uint8_t>(payload.size() >> 8),
             static_cast<std::uint8_t>(payload.size())};
  unsigned sum = 0;
  for (std::uint8_t b : payload) {
    f.push_back(b);
    sum += b;
  }
  // The checksum keeps only 15 bits of the byte sum.
  sum &= 0x7FFF;
  for (unsigned b : {sum >> 8, sum & 0xFF, 0xB0u, 0xB3u}) f.push_back(static_cast<std::uint8_t>(b));
  return f;
}

// For example, Sentence(254) is '$', 251 'G's, then CR LF.
std::string Sentence(std::size_t total) {  // '$' to LF inclusive, total bytes
  return "$" + std::string(total - 3, 'G') + "\r\n";
}

TEST(CaptureFramer, ByteSequences) {
  const Bytes tracker = Frame(Payload(4, 188));
  const Bytes geodetic = Frame(Payload(41, 91));
  Bytes badSum = Frame(Payload(9, 9));
  // Index size-3 is the checksum's low byte, since the frame ends low byte, B0, B3.
  badSum[badSum.size() - 3] ^= 1;
  Bytes noEnd = Frame(Payload(7, 20));
  // Replacing B0 means the end sync is not found, which is logged with the MID. Replacing B3 in
  // wrongTail drops the frame without any log line.
  noEnd[noEnd.size() - 2] = 0x55;
  Bytes wrongTail = Frame(Payload(7, 20));
  wrongTail[wrongTail.size() - 1] = 0x55;

  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> events;
  };
  const std::string gga = "$GPGGA,1*00\r\n";
  const Case cases[] = {
      {"tracker and geodetic frames",
       Cat({tracker, geodetic}),
       {"frame 4 len 188", "frame 41 len 91"}},
      {"payload of 255 bytes", Frame(Payload(225, 255)), {"frame 225 len 255"}},
      {"payload of 256 bytes is never framed",
       Cat({Frame(Payload(225, 256)), tracker}),
       {"frame 4 len 188"}},
      {"payload length 0", Cat({Bytes{0xA0, 0xA2, 0, 0}, tracker}), {"frame 4 len 188"}},
      {"A0 A2 inside the length is a new start",
       Cat({Bytes{0xA0, 0xA2, 0xA0, 0xA2}, tracker}),
       {"frame 4 len 188"}},
      {"A0 repeated before A2", Cat({Bytes{0xA0, 0xA0, 0xA0}, tracker}), {"frame 4 len 188"}},
      {"A0 as the second length byte restarts",
       Cat({Bytes{0xA0, 0xA2, 0x05, 0xA0, 0xA2}, Bytes(tracker.begin() + 2, tracker.end())}),
       {"frame 4 len 188"}},
      {"checksum error", Cat({badSum, tracker}), {"log Comm: Checksum Error\n", "frame 4 len 188"}},
      {"end sync missing",
       Cat({noEnd, tracker}),
       {"log Comm: Warning - End Sync Not Found (MID=7)\n", "frame 4 len 188"}},
      {"end sync missing, the byte starts a sentence",
       Cat({Bytes(noEnd.begin(), noEnd.end() - 2), Text(gga)}),
       {"log Comm: Warning - End Sync Not Found (MID=7)\n", "nmea " + gga}},
      {"A0 in place of the end sync restarts",
       Cat({Bytes(noEnd.begin(), noEnd.end() - 2), tracker}),
       {"frame 4 len 188"}},
      {"wrong second end byte", Cat({wrongTail, tracker}), {"frame 4 len 188"}},
      {"sentences between frames",
       Cat({Text(gga), tracker, Text(gga)}),
       {"nmea " + gga, "frame 4 len 188", "nmea " + gga}},
      {"sentence of 254 bytes", Text(Sentence(254)), {"nmea " + Sentence(254)}},
      {"sentence of 255 bytes is dropped", Cat({Text(Sentence(255)), Text(gga)}), {"nmea " + gga}},
      {"control character drops the sentence",
       Text("$GPGGA,\x01"
            "1*00\r\n" +
            gga),
       {"nmea " + gga}},
      {"CR without LF drops the sentence", Text("$GPGGA,1*00\r$GPRMC\r\n"), {}},
      {"text without '$' is ignored", Text("GPGGA,1*00\r\n"), {}},
      {"frame inside a sentence",
       Cat({Text("$GPGGA,1"), tracker, Text("23*00\r\n")}),
       {"frame 4 len 188"}},
      // A frame takes the buffer that the sentence was using: the sentence is
      // lost, also when the frame fails, never handed out with the frame's
      // bytes in it.
      {"broken frame inside a sentence",
       Cat({Text("$GPGGA,1"), badSum, Text("23*00\r\n")}),
       {"log Comm: Checksum Error\n"}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the test output, since all cases share one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventsOf(c.bytes), c.events);
  }
}

TEST(CaptureFramer, StateCarriesOverAndResetStartsAfresh) {
  Recorder host;
  CCaptureFramer framer(host);
  const Bytes tracker = Frame(Payload(4, 188));
  // After 100 of the frame's 196 bytes, the framer is still inside the frame, and finishing it
  // through later Feed calls yields one whole frame.
  for (std::size_t i = 0; i < 100; ++i) framer.Feed(tracker[i]);
  EXPECT_EQ(framer.BinaryState(), 4);
  for (std::size_t i = 100; i < tracker.size(); ++i) framer.Feed(tracker[i]);
  EXPECT_EQ(host.events, std::vector<std::string>{"frame 4 len 188"});
  for (std::size_t i = 0; i < 50; ++i) framer.Feed(tracker[i]);
  // Reset drops the 50 bytes already fed, so a full frame fed afterwards yields exactly one more
  // event rather than a broken or joined one.
  framer.Reset();
  EXPECT_EQ(framer.BinaryState(), 0);
  for (std::uint8_t b : tracker) framer.Feed(b);
  EXPECT_EQ(host.events.size(), 2u);
}

}  // namespace
