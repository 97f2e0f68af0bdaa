// What a played-back file's counters hold (messages and framing faults), and
// how the end of a playback is announced and shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/link_counters.h"
#include "playback_fixture.h"
#include "playback_scenario.h"

namespace {

namespace pb = zelvo::test::playback;
using zelvo::test::PlaybackTest;

std::string Str(const pb::Bytes& b) {
  return std::string(b.begin(), b.end());
}

const pb::Bytes kVersion = {6, 'G', 'S', 'W', '3', '.', '5'};
const pb::Bytes kClock = {7, 1, 2, 3, 4, 5, 6, 7, 8};

// Flips the lowest bit of the checksum's low byte, third from the end, so length and tail stay
// intact and only the checksum fails.
std::string BadChecksum(const pb::Bytes& payload) {
  pb::Bytes f = pb::Frame(payload);
  f[f.size() - 3] ^= 0x01;
  return Str(f);
}

// Zeroes the first tail byte, after the checksum, so the frame ends with a bad tail.
std::string BadTail(const pb::Bytes& payload) {
  pb::Bytes f = pb::Frame(payload);
  f[f.size() - 2] = 0x00;
  return Str(f);
}

// "01/08/2009 12:00:00.000 (0)\t" and the bytes, as the recorder writes them.
std::string HexLine(const std::string& frame, int type = 0) {
  // The number in parentheses is the line type (0 received, 1 in the last hex case, 255 on the
  // banner); each byte becomes two uppercase hex digits and a space.
  std::string s = "01/08/2009 12:00:00.000 (" + std::to_string(type) + ")\t";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : frame) {
    s += kHex[c >> 4];
    s += kHex[c & 15];
    s += ' ';
  }
  return s + "\r\n";
}

class PlaybackEnd : public PlaybackTest {
 protected:
  zelvo::LinkTotals totals;

  // Plays the file to its end, keeping the counters as they were before the
  // end closed a line file.
  void Play(const std::string& name, const std::string& content) {
    ConfigureFile(WriteFile(name, content));
    // The counters are read at every data or message notification while the main source exists, so
    // a source closed by the end still leaves its last totals.
    doc.onNotify = [this](int code) {
      if ((code == kNotifyDataArrived || code == kNotifyMessage) && meas &&
          meas->MainSource() != nullptr)
        totals = meas->MainSource()->LinkCounters()->Totals();
    };
    ASSERT_EQ(Open(), 1);
    // Stops when no timer runs, or after 100 one-second ticks.
    for (int i = 0; i < 100 && !timers.running.empty(); ++i) Advance(1000);
    if (meas->MainSource() != nullptr) totals = meas->MainSource()->LinkCounters()->Totals();
  }
};

TEST_F(PlaybackEnd, FramingFaultsOfEachFileKindAreCounted) {
  const std::string sentence = "$GPGGA,1*4B\r\n";
  // Each file mixes good frames with one fault of each kind its reader can see; text that is not a
  // line in the hex dump and the leading junk of the raw file add no count.
  const struct {
    const char* name;
    std::string content;
    zelvo::LinkTotals expected;
  } cases[] = {
      {"raw.bin",
       "xyz" + Str(pb::Frame(kVersion)) + BadChecksum(kClock) + sentence + BadTail(kClock) +
           "$GP\x01" + Str(pb::Frame(kClock)),
       [] {
         zelvo::LinkTotals t;
         t.frames = 2, t.nmea = 1, t.badChecksums = 1, t.tailFaults = 1, t.brokenNmea = 1;
         return t;
       }()},
      {"dump.gpx",
       "01/08/2009 12:00:00.000 (255)\tZelvo Protocol Library v1.009 Feb 27, 2007\r\n" +
           HexLine(Str(pb::Frame(kVersion))) + HexLine(BadChecksum(kClock)) +
           "01/08/2009 12:00:00.000 (0)\tA0 A2 00 02 07 01\r\n" + "not a line\r\n" +
           HexLine(Str(pb::Frame(kVersion)), 1),
       [] {
         zelvo::LinkTotals t;
         t.frames = 2, t.badChecksums = 1, t.tailFaults = 1;
         return t;
       }()},
      {"log.gps", "SW Version: GSW3.5\n" + std::string(3000, 'z') + "\n$GPGGA,1*4B\n",
       [] {
         zelvo::LinkTotals t;
         t.frames = 1, t.nmea = 1, t.lengthFaults = 1;
         return t;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.name, c.content);
    // Every byte of the file is counted, banner and junk included.
    EXPECT_EQ(totals.bytes, c.content.size());
    EXPECT_EQ(totals.frames, c.expected.frames);
    EXPECT_EQ(totals.nmea, c.expected.nmea);
    EXPECT_EQ(totals.badChecksums, c.expected.badChecksums);
    EXPECT_EQ(totals.tailFaults, c.expected.tailFaults);
    EXPECT_EQ(totals.lengthFaults, c.expected.lengthFaults);
    EXPECT_EQ(totals.brokenNmea, c.expected.brokenNmea);
    // The announcement says what the file held.
    ASSERT_FALSE(doc.viewTexts.empty());
    EXPECT_EQ(doc.viewTexts.back(), "Playback finished: " + Path(c.name) + " (" +
                                        std::to_string(c.expected.Messages()) + " messages, " +
                                        std::to_string(c.expected.Faults()) + " framing faults)");
    EXPECT_TRUE(meas->PlaybackFinished());
    EXPECT_EQ(meas->PlaybackPercent(), 100);
    // A fresh source per case; clearing the texts makes back() this case's announcement.
    meas.reset();
    doc.viewTexts.clear();
  }
}

TEST_F(PlaybackEnd, EndIsAnnouncedOnceAndShownUntilTheNextOpen) {
  // A raw capture of three blocks: its percent grows, the end is said once
  // in the views and the status bar, and the file stays open.
  std::string raw;
  while (raw.size() < 2500) raw += Str(pb::Frame(kClock));
  ConfigureFile(WriteFile("three_blocks.bin", raw));
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(meas->PlaybackPercent(), 0);
  EXPECT_FALSE(meas->PlaybackFinished());
  Advance(1000);
  // Integer percent of bytes read: a 2516-byte file reads 39 after the first tick.
  EXPECT_EQ(meas->PlaybackPercent(), static_cast<int>(1000 * 100 / raw.size()));
  EXPECT_FALSE(meas->PlaybackFinished());
  for (int i = 0; i < 10; ++i) Advance(1000);
  EXPECT_TRUE(meas->PlaybackFinished());
  EXPECT_EQ(meas->PlaybackPercent(), 100);
  ASSERT_NE(meas->MainSource(), nullptr);
  // The file is whole frames, so its size over one frame's size counts the messages.
  const std::string said = "Playback finished: " + Path("three_blocks.bin") + " (" +
                           std::to_string(raw.size() / pb::Frame(kClock).size()) +
                           " messages, 0 framing faults)";
  // Ten more ticks pass after the end, yet the text appears once.
  EXPECT_EQ(doc.viewTexts, std::vector<std::string>{said});
  EXPECT_EQ(doc.statusMessages, std::vector<std::string>{said});

  // A capture without any message says why.
  doc.viewTexts.clear();
  // 500 bytes with neither a frame start nor '$', so nothing is ever counted.
  ConfigureFile(WriteFile("noise.bin", std::string(500, 'q')));
  ASSERT_EQ(Open(), 1);
  EXPECT_FALSE(meas->PlaybackFinished());
  for (int i = 0; i < 5; ++i) Advance(1000);
  EXPECT_EQ(doc.viewTexts,
            std::vector<std::string>{"Playback finished: " + Path("noise.bin") +
                                     ", no message: no frame start (A0 A2) or '$' in 500 bytes; "
                                     "is this a raw receiver capture?"});

  // A live-like source is not a playback.
  ConfigureRandom();
  ASSERT_EQ(Open(), 1);
  // Percent is -1 when the main source does not read a file.
  EXPECT_EQ(meas->PlaybackPercent(), -1);
  EXPECT_FALSE(meas->PlaybackFinished());
}

}  // namespace
