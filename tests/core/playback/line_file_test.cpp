// Playback of text logs (.gps) and hex-dump captures (.gpx): one navigation
// epoch per tick, the pace from the settings, pause, the relay of NMEA text to
// the auxiliary port, the end of data, and files that are empty, missing,
// malformed, or change while they play.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/messages/parse_test_util.h"
#include "messages/cdata.h"
#include "messages/frame.h"
#include "playback_fixture.h"
#include "protolib/proto_lib_mgr.h"
#include "transport/src_data_file.h"

namespace {

using zelvo::test::PlaybackTest;
using zelvo::test::ScopedTimeZone;
using Bytes = std::vector<std::uint8_t>;

std::string Text(const CData& d) {
  static char buf[CData::kFormatTextCapacity];
  EXPECT_EQ(d.FormatText(buf, sizeof buf), 1);
  return buf;
}

// The text lines of one epoch: tracker, geodetic and navigation data, each
// with time of week t.
std::string Epoch(int t) {
  auto d = std::make_unique<CData>();
  d->mid = 4;
  d->measTracker.mid = 4;
  d->measTracker.week = 1513;
  d->measTracker.tow = static_cast<std::uint32_t>(t);
  d->measTracker.chans = 12;
  d->measTracker.ch[0] = {5, 40, 60, 0xBF, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49}, 0, 0, 0, 0};
  d->measTracker.ch[1] = {9, 100, 20, 0xBF, {30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 0, 0, 0, 0};
  std::string lines = Text(*d) + "\n";
  d->mid = 41;
  d->geodNav.mid = 41;
  d->geodNav.navType = 4;
  d->geodNav.tow = static_cast<std::uint32_t>(t);
  d->geodNav.utcYear = 2009;
  d->geodNav.utcMonth = 1;
  d->geodNav.utcDay = 8;
  d->geodNav.lat = 373861000;
  d->geodNav.lon = -1220839000;
  d->geodNav.svsInFix = 2;
  lines += Text(*d) + "\n";
  d->mid = 2;
  d->measNav.mid = 2;
  d->measNav.tow = static_cast<std::uint32_t>(t);
  lines += Text(*d) + "\n";
  return lines;
}

std::string Epochs(int first, int count) {
  std::string s;
  for (int t = first; t < first + count; ++t) s += Epoch(t);
  return s;
}

// The time of week of the message in a text line.
std::uint32_t Tow(const std::string& text) {
  auto d = std::make_unique<CData>();
  d->ParseLogLine(text.data(), static_cast<int>(text.size()));
  switch (d->mid) {
    case 2:
      return d->measNav.tow;
    case 4:
      return d->measTracker.tow;
    case 41:
      return d->geodNav.tow;
    default:
      return 0xFFFFFFFF;
  }
}

class LineFilePlayback : public PlaybackTest {
 protected:
  std::vector<std::uint32_t> Tows() const {
    std::vector<std::uint32_t> tows;
    for (const std::string& t : log.texts) tows.push_back(Tow(t));
    return tows;
  }
  std::vector<std::uint32_t> Expected(int first, int last) const {
    std::vector<std::uint32_t> tows;
    for (int t = first; t <= last; ++t)
      for (int i = 0; i < 3; ++i) tows.push_back(static_cast<std::uint32_t>(t));
    return tows;
  }
};

TEST_F(LineFilePlayback, PlaysOneEpochPerTickAndEndsTheMeasuredSource) {
  ScopedTimeZone utc("UTC0");
  const std::string content = "User Text:  12:00:00 01/08/2009  drive\n" + Epochs(1, 4);
  ConfigureFile(WriteFile("drive.gps", content));
  ASSERT_EQ(Open(), 1);
  // Starting plays the first epoch and at once the second, then arms the timer.
  EXPECT_EQ(Tows(), Expected(1, 2));
  EXPECT_EQ(RunningPeriod(), 1000);
  EXPECT_EQ(log.messageMids, (std::vector<int>{4, 41, 2, 4, 41, 2}));
  EXPECT_EQ(doc.messageMids, log.messageMids);
  Advance(999);
  EXPECT_EQ(log.texts.size(), 6u);
  Advance(1);
  EXPECT_EQ(Tows(), Expected(1, 3));
  Advance(1000);
  EXPECT_EQ(Tows(), Expected(1, 4));
  EXPECT_EQ(Count(kNotifyEndOfData), 0);
  // The tick that finds the end closes the measured source from inside
  // itself; the source is destroyed safely afterwards.
  Advance(1000);
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_TRUE(timers.running.empty());
  EXPECT_TRUE(prompt.texts.empty());
  // Every line was counted and notified; the messages carry the time of the
  // user text.
  const std::string size = std::to_string(content.size());
  EXPECT_EQ(doc.status, "File progress: 100% (" + size + "/" + size + ")");
  EXPECT_EQ(Count(kNotifyDataArrived), 13);
  EXPECT_TRUE(meas->Store().pcTimeValid);
  EXPECT_EQ(meas->Store().pcTime, 1231416000);
  Advance(5000);
  EXPECT_EQ(log.texts.size(), 12u);
}

TEST_F(LineFilePlayback, TimerDelayChangeTakesEffectOnTheNextTick) {
  ConfigureFile(WriteFile("drive.gps", Epochs(1, 6)));
  ASSERT_EQ(Open(), 1);
  SetTimerDelay(250);
  EXPECT_EQ(RunningPeriod(), 1000);  // the current period runs out first
  Advance(1000);
  EXPECT_EQ(Tows(), Expected(1, 3));
  EXPECT_EQ(RunningPeriod(), 250);
  Advance(250);
  EXPECT_EQ(Tows(), Expected(1, 4));
  SetTimerDelay(0);  // no pace at all is taken as the shortest one
  Advance(250);
  EXPECT_EQ(RunningPeriod(), 1);
  Advance(1);
  EXPECT_EQ(Tows(), Expected(1, 6));
}

TEST_F(LineFilePlayback, PauseHoldsPlaybackAndResumeContinuesWithTheNextEpoch) {
  const std::string content = Epochs(1, 5);
  ConfigureFile(WriteFile("drive.gps", content));
  ASSERT_EQ(Open(), 1);
  meas->SetPause(true);
  EXPECT_EQ(doc.status.rfind("File progress: ", 0), 0u);
  Advance(10000);
  EXPECT_EQ(Tows(), Expected(1, 2));
  meas->SetPause(false);
  Advance(1000);
  EXPECT_EQ(Tows(), Expected(1, 3));
}

TEST_F(LineFilePlayback, FileWithoutNavigationMessagePlaysInOneGo) {
  std::string content;
  for (int t = 1; t <= 3; ++t) {
    const std::string e = Epoch(t);
    content += e.substr(0, e.find("\n2,") + 1);  // tracker and geodetic lines only
  }
  ConfigureFile(WriteFile("nonav.gps", content));
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(log.messageMids, (std::vector<int>{4, 41, 4, 41, 4, 41}));
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_TRUE(timers.running.empty());
}

TEST_F(LineFilePlayback, FilesThatCannotBePlayedSayWhy) {
  // Missing, or a folder: the source does not open.
  for (const std::string& path : {Path("missing.gps"), Path("folder.gps")}) {
    SCOPED_TRACE(path);
    std::filesystem::create_directories(Path("folder.gps"));
    prompt.texts.clear();
    ConfigureFile(path);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(prompt.texts, std::vector<std::string>{"Source file could not be opened: " + path});
    EXPECT_EQ(meas->MainSource(), nullptr);
  }
  // Nothing in it that is a message: the source closes at once.
  for (const char* content : {"", "garbage\nmore garbage\r\nUser Text: 10:00:00 1/1/2009\n"}) {
    SCOPED_TRACE(content);
    prompt.texts.clear();
    ConfigureFile(WriteFile("empty.gps", content));
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(prompt.texts, std::vector<std::string>{"Error: Could not read from file."});
    EXPECT_TRUE(timers.running.empty());
    Advance(5000);
    EXPECT_TRUE(log.texts.empty());
  }
}

TEST_F(LineFilePlayback, LongLinesAreSkippedWithAMessageAndCrLfLinesRead) {
  std::string crlf;
  for (char c : Epochs(1, 3)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string longest(2047, 'x');  // the longest line that is read
  const std::string content = crlf.substr(0, crlf.find("\r\n") + 2) + longest + "\r\n" +
                              std::string(5000, '2') + "\r\n" + std::string(2048, 'y') + "\n" +
                              crlf.substr(crlf.find("\r\n") + 2);
  const std::string path = WriteFile("long.gps", content);
  ConfigureFile(path);
  ASSERT_EQ(Open(), 1);
  Advance(10000);
  EXPECT_EQ(Tows(), Expected(1, 3));
  // The two long lines are the file's framing faults.
  EXPECT_EQ(doc.viewTexts,
            (std::vector<std::string>{
                "Error: line 3 of the source file is longer than 2047 characters and was skipped.",
                "Error: line 4 of the source file is longer than 2047 characters and was skipped.",
                "Playback finished: " + path + " (9 messages, 2 framing faults)"}));
  EXPECT_EQ(log.lines.size(), 2u);
  const std::string size = std::to_string(content.size());
  EXPECT_EQ(doc.status, "File progress: 100% (" + size + "/" + size + ")");
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
}

TEST_F(LineFilePlayback, FileThatVanishesOrShrinksWhilePlayingEndsCleanly) {
  // Removed: the open file still plays to its end.
  const std::string path = WriteFile("gone.gps", Epochs(1, 4));
  ConfigureFile(path);
  ASSERT_EQ(Open(), 1);
  std::filesystem::remove(path);
  Advance(10000);
  EXPECT_EQ(Tows(), Expected(1, 4));
  EXPECT_EQ(Count(kNotifyEndOfData), 1);

  // Cut short behind the part already read: playback ends where the file
  // now ends, possibly in the middle of a line.
  log.texts.clear();
  const std::string big = Epochs(1, 300);
  ASSERT_GT(big.size(), 100000u);
  ConfigureFile(WriteFile("short.gps", big));
  ASSERT_EQ(Open(), 1);
  std::filesystem::resize_file(Path("short.gps"), 1000);
  Advance(1000 * 300);
  EXPECT_EQ(Count(kNotifyEndOfData), 2);
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_GT(log.texts.size(), 6u);
  EXPECT_LT(log.texts.size(), 3u * 300);
}

TEST_F(LineFilePlayback, ClosingFromAViewWhileAMessageIsDispatchedIsSafe) {
  ConfigureFile(WriteFile("drive.gps", Epochs(1, 5)));
  int messages = 0;
  doc.onNotify = [&](int code) {
    if (code == kNotifyMessage && ++messages == 8) meas->Close();  // epoch 3, geodetic
  };
  ASSERT_EQ(Open(), 1);
  Advance(1000);
  EXPECT_EQ(log.messageMids, (std::vector<int>{4, 41, 2, 4, 41, 2, 4, 41}));
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_TRUE(timers.running.empty());
  Advance(5000);
  EXPECT_EQ(log.messageMids.size(), 8u);

  // The same while the source starts, and a document that closes the source
  // itself when told that the data ended.
  messages = 0;
  log.messageMids.clear();
  doc.onNotify = [&](int code) {
    if (code == kNotifyMessage && ++messages == 2) meas->Close();
  };
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(log.messageMids, (std::vector<int>{4, 41}));
  EXPECT_EQ(meas->MainSource(), nullptr);
  doc.onNotify = [&](int code) {
    if (code == kNotifyEndOfData) meas->Close();
  };
  ASSERT_EQ(Open(), 1);
  Advance(10000);
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
}

TEST_F(LineFilePlayback, NmeaTextOfTrackerAndGeodeticDataGoesToTheAuxiliaryPort) {
  ConfigureFile(WriteFile("drive.gps", Epochs(1, 3)), true);
  ASSERT_EQ(Open(), 1);
  ASSERT_NE(aux, nullptr);
  // The auxiliary port opens after the main source has started (and played
  // its first two epochs); the next epoch is relayed: GSV from the tracker
  // data, GGA .. VTG from the geodetic data, nothing from the navigation data.
  EXPECT_TRUE(aux->sentText.empty());
  Advance(1000);
  ASSERT_EQ(aux->sentText.size(), 2u);
  EXPECT_EQ(aux->sentText[0], "$GPGSV,1,1,02,05,30,060,44,09,10,150,30*74\r\n");
  EXPECT_EQ(aux->sentText[1].rfind("$GPGGA,", 0), 0u);
  for (const char* s : {"$GPRMC,", "$GPGLL,", "$GPGSA,", "$GPVTG,"})
    EXPECT_NE(aux->sentText[1].find(s), std::string::npos) << s;
}

// ------------------------------------------------------------ hex dumps

// One hex-dump line as the recorder writes it, at 12:00:second.ms.
std::string HexLine(int second, int ms, int type, const Bytes& bytes) {
  ZelvoProtocolLib::ProtoTime t;
  t.year = 2009;
  t.month = 1;
  t.day = 8;
  t.hour = 12;
  t.second = second;
  t.millisecond = ms;
  char prefix[64];
  ZelvoProtocolLib::FormatHexLinePrefix(prefix, sizeof prefix, t, type);
  std::string line = prefix;
  if (type == 255) return line + std::string(bytes.begin(), bytes.end()) + "\r\n";
  char two[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    line += two;
  }
  return line + "\r\n";
}

Bytes FrameOf(const Bytes& payload) {
  Bytes frame(payload.size() + zelvo::kFrameOverhead);
  frame.resize(zelvo::BuildFrame(payload.data(), payload.size(), frame.data(), frame.size()));
  return frame;
}

Bytes Navigation(std::uint32_t tow) {
  Bytes p(41, 0);
  p[0] = 2;
  zelvo::PutU32(&p[24], tow);
  return p;
}

class HexFilePlayback : public PlaybackTest {};

TEST_F(HexFilePlayback, FramesPlayByEpochWithSideEffectsAndTextAndTxLinesGoToTheLog) {
  ScopedTimeZone utc("UTC0");
  const std::string banner = "Zelvo Protocol Library v1.009 Feb 27, 2007";
  Bytes tracker(188, 0);
  tracker[0] = 4;
  Bytes geodetic(91, 0);
  geodetic[0] = 41;
  const Bytes command = {128, 0, 0, 0, 1, 0, 0, 0, 2, 0,    0,  0, 3,
                         0,   0, 0, 0, 0, 0, 0, 0, 5, 0xE9, 12, 0};
  const std::string content =
      HexLine(0, 0, 255, Bytes(banner.begin(), banner.end())) +
      HexLine(0, 10, 0, FrameOf({18, 1})) + HexLine(0, 20, 0, FrameOf(tracker)) +
      "12/31/2007 10:20:30.045 (0)\tA0 A2 00 02 0B 86 00 91\r\n" +  // no frame end
      "not a hex-dump line\r\n" + HexLine(0, 30, 0, FrameOf(Navigation(100))) +
      HexLine(1, 0, 1, FrameOf(command)) + HexLine(1, 5, 255, Bytes{'n', 'o', 't', 'e'}) +
      HexLine(1, 10, 0, FrameOf(geodetic)) + HexLine(1, 20, 0, FrameOf(Navigation(200)));
  ConfigureFile(WriteFile("run.gpx", content));
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(log.messageMids, (std::vector<int>{18, 4, 2, 128, 41, 2}));
  Advance(1000);
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], banner + "\n");
  EXPECT_EQ(log.lines[1], "OkToSend: TRUE\n");  // run as for a recorded message
  std::string hex;
  for (std::uint8_t b : FrameOf(command)) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  EXPECT_EQ(log.lines[2], "Tx PC Time=1231416001.000\nTx: 0x" + hex + "\n");
  EXPECT_EQ(log.lines[3], "note\n");
  EXPECT_EQ(meas->Store().pcTime, 1231416001);
}

}  // namespace
