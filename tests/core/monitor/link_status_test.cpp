// The data age of a source and the status bar's link line: which messages
// count as navigation, ages on a stepped clock as a measured-data source
// dispatches them, the line and the stale mark for every state of the link,
// and the empty cycles a strip chart leaves for missing seconds.
#include "monitor/link_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fakes.h"
#include "frames.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/link_inputs.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

namespace {

using zelvo::FormLinkStatus;
using zelvo::LinkState;
using zelvo::LinkStatus;
using zelvo::LinkStatusInputs;
using zelvo::test::Bytes;
using zelvo::test::Frame;
using zelvo::test::Text;
using Source = LinkStatusInputs::Source;

// Binary messages pass their MID and an empty text. MID 255 carries an NMEA line, and a text
// source of -1 or -2 marks text that did not come from the receiver's data.
TEST(NavigationMessage, BinaryMidsAndNmeaSentenceTypes) {
  struct Case {
    int mid;
    const char* text;
    int textSource;
    bool nav;
  };
  // The sentence type is the three letters after a two-letter talker, so GPGGA and GNRMC both
  // count; ROVA150 and ZDA carry no fix.
  const Case cases[] = {
      {2, "", 0, true},    // measured navigation
      {4, "", 0, true},    // measured tracker
      {41, "", 0, true},   // geodetic navigation
      {1, "", 0, true},    // true navigation
      {11, "", 0, false},  // an acknowledgement
      {6, "", 0, false},   // software version
      {255, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", 0, true},
      {255, "$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 0, true},
      {255, "$GPGSV,3,1,11,03,03,111,00*74", 0, true},
      {255, "$GPGSA*00", 0, true},
      {255, "$ROVA150,1*3F", 0, false},  // OkToSend, not a fix
      {255, "$GPZDA,201530.00,04,07,2002*6E", 0, false},
      {255, "$GPGGA,1", -1, false},  // the program's own error text
      {255, "$GPGGA,1", -2, false},  // auxiliary-port data
      {255, "$GPGGAX,1", 0, false},  // not a sentence type of three letters
      {255, "GPGGA,1,2", 0, false},  // no '$'
      {255, "$GPGG", 0, false},      // too short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelvo::IsNavigationMessage(c.mid, c.text, static_cast<int>(std::strlen(c.text)),
                                         c.textSource),
              c.nav)
        << c.mid << " " << c.text << " source " << c.textSource;
  }
  // A null text must give false, even with a length that claims seven bytes.
  EXPECT_FALSE(zelvo::IsNavigationMessage(255, nullptr, 7, 0));
}

// Ages are times since an event, and they are -1 before any opening.
TEST(DataAge, CountsFromTheOpeningUntilDataComesAndNeverGoesNegative) {
  zelvo::CDataAge age;
  EXPECT_EQ(age.SinceByteMs(5000), -1) << "never opened";
  EXPECT_EQ(age.SinceNavMs(5000), -1);
  // Until bytes come, both ages count from the opening: 14500 minus 10000 gives 4500.
  age.Opened(10'000);
  EXPECT_FALSE(age.AnyBytes());
  EXPECT_EQ(age.SinceByteMs(14'500), 4'500);
  EXPECT_EQ(age.SinceNavMs(14'500), 4'500);
  age.OnBytes(15'000);
  EXPECT_EQ(age.SinceByteMs(15'200), 200);
  EXPECT_EQ(age.SinceNavMs(15'200), 5'200) << "bytes alone are no navigation";
  age.OnNavMessage(16'000);
  EXPECT_EQ(age.SinceNavMs(23'000), 7'000);
  // 15000 lies before the navigation message at 16000; the age stops at 0 rather than going
  // negative.
  EXPECT_EQ(age.SinceNavMs(15'000), 0) << "a clock that went back";
  // Reopening forgets the earlier bytes and message and counts from the new opening.
  age.Opened(30'000);  // opened again: the old data says nothing any more
  EXPECT_FALSE(age.AnyNavMessage());
  EXPECT_EQ(age.SinceNavMs(31'000), 1'000);
}

TEST(LinkStatus, TextAndStaleMarkForEachStateOfTheLink) {
  struct Case {
    const char* name;
    LinkStatusInputs in;
    LinkState state;
    const char* text;
    bool stale;
    int staleSeconds;
    bool lost;
  };
  // Here bytes have arrived, and the two ages decide between Receiving, NoData and NoNavigation.
  auto live = [](std::int64_t byteMs, std::int64_t navMs) {
    LinkStatusInputs in;
    in.source = Source::Live;
    in.anyBytes = true;
    in.sinceByteMs = byteMs;
    in.sinceNavMs = navMs;
    return in;
  };
  auto playback = [](int percent, bool paused = false) {
    LinkStatusInputs in;
    in.source = Source::Playback;
    in.playbackPercent = percent;
    in.paused = paused;
    return in;
  };
  auto other = [](Source source) {
    LinkStatusInputs in;
    in.source = source;
    return in;
  };
  // Copies the inputs, applies one change and returns the copy, so each case starts from a named
  // base.
  auto with = [](LinkStatusInputs in, auto change) {
    change(in);
    return in;
  };
  // Stale seconds are the age cut to whole seconds: 7400 ms shows as 7 s, and live(200, 5000)
  // shows 5 s from the navigation age. A link that is down is stale at once with 0 s. A paused
  // display is never stale, even when the link is lost.
  const Case cases[] = {
      {"nothing open", other(Source::None), LinkState::Closed, "Not connected", false, 0, false},
      {"fresh data", live(100, 400), LinkState::Receiving, "Receiving", false, 0, false},
      {"navigation just under the limit", live(100, 2'999), LinkState::Receiving, "Receiving",
       false, 0, false},
      {"silent for 7 s", live(7'400, 7'900), LinkState::NoData, "No data for 7 s", true, 7, false},
      {"bytes but no navigation", live(200, 5'000), LinkState::NoNavigation,
       "No navigation message for 5 s", true, 5, false},
      {"just opened, nothing yet", with(live(1'000, 1'000), [](auto& i) { i.anyBytes = false; }),
       LinkState::Waiting, "Waiting for data", false, 0, false},
      {"opened, nothing for 4 s", with(live(4'000, 4'000), [](auto& i) { i.anyBytes = false; }),
       LinkState::NoData, "No data for 4 s", true, 4, false},
      {"reconnecting", with(live(9'000, 9'000), [](auto& i) { i.reconnectAttempt = 3; }),
       LinkState::LinkLost, "Link lost - reconnecting (attempt 3)", true, 9, true},
      // The loss is known at once: the views stop looking live at once.
      {"port gone a moment ago", with(live(600, 900), [](auto& i) { i.linkDown = true; }),
       LinkState::LinkLost, "Link lost", true, 0, true},
      {"paused display", with(live(100, 100), [](auto& i) { i.paused = true; }), LinkState::Paused,
       "Paused", false, 0, false},
      // Pausing hides the data on purpose; a lost link still shows.
      {"paused while silent", with(live(8'000, 8'000), [](auto& i) { i.paused = true; }),
       LinkState::Paused, "Paused", false, 0, false},
      {"paused and lost",
       with(live(8'000, 8'000),
            [](auto& i) {
              i.paused = true;
              i.linkDown = true;
            }),
       LinkState::LinkLost, "Link lost", false, 0, true},
      {"a warning about the data",
       with(live(100, 6'000), [](auto& i) { i.warning = "Bytes arrive but no valid message"; }),
       LinkState::Warning, "Bytes arrive but no valid message", true, 6, false},
      {"playback", playback(42), LinkState::Playback, "Playback 42 %", false, 0, false},
      {"playback past its end", playback(130), LinkState::Playback, "Playback 100 %", false, 0,
       false},
      {"playback paused", playback(42, true), LinkState::Paused, "Paused", false, 0, false},
      {"playback finished", with(other(Source::None), [](auto& i) { i.playbackFinished = true; }),
       LinkState::PlaybackFinished, "Playback finished", false, 0, false},
      // A playback's data is as old as the file: never stale.
      {"playback of old data", with(playback(10), [](auto& i) { i.sinceNavMs = 60'000; }),
       LinkState::Playback, "Playback 10 %", false, 0, false},
      {"random data", other(Source::Random), LinkState::Receiving, "Receiving", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkStatus s = FormLinkStatus(c.in);
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.stale, c.stale);
    // The band text is only checked where a stale mark shows.
    if (c.stale) {
      EXPECT_EQ(s.staleSeconds, c.staleSeconds);
      EXPECT_EQ(zelvo::StaleBandText(s.staleSeconds),
                "No data for " + std::to_string(c.staleSeconds) + " s");
    }
    EXPECT_EQ(s.lost, c.lost);
  }
}

TEST(MissedCycles, OnlyWholeMissingSecondsAndNeverMoreThanTheChartHolds) {
  // The elapsed time is rounded to whole seconds, less the one cycle expected. 1499 rounds to 1
  // and leaves 0; 1500 rounds to 2 and leaves 1; 4600 rounds to 5 and leaves 4. 60000 would leave
  // 59 and is cut to the chart's 5, and a negative time leaves nothing.
  const std::pair<std::int64_t, int> cases[] = {
      {-5'000, 0}, {0, 0},     {950, 0},   {1'100, 0}, {1'499, 0},
      {1'500, 1},  {2'000, 1}, {3'100, 2}, {4'600, 4}, {60'000, 5},
  };
  for (const auto& [elapsed, missed] : cases)
    EXPECT_EQ(zelvo::MissedCycles(elapsed, 5), missed) << elapsed << " ms";
  // A chart that holds no cycles gets none.
  EXPECT_EQ(zelvo::MissedCycles(60'000, 0), 0);
}

// The time moves only when a test moves it, so ages read exactly.
class StepClock : public IClock {
 public:
  std::int64_t now = 1'700'000'000'000;
  std::int64_t NowMs() const override { return now; }
};

// A live source that feeds its bytes through the real framing, as the serial
// family does, on a stepped clock.
class LiveSource : public CSrcData, public IRxFramerHost {
 public:
  // The stepped clock is given to the source so that the ages it keeps are read on that clock.
  LiveSource(CSrcMeas* owner, const IClock* clock) : CSrcData(owner, "live") { SetClock(clock); }
  bool IsSerialFamily() const override { return true; }
  bool IsReceiverLink() const override { return true; }
  bool LinkDown() const override { return down; }
  int ReconnectAttempt() const override { return attempt; }
  void Receive(const Bytes& bytes) {
    // The bytes are noted before framing, so the byte age is fresh even when nothing in them
    // frames.
    NoteBytes();
    framer.ProcessReceivedData(bytes.data(), static_cast<long>(bytes.size()));
  }
  // Framed messages go to the owner; this is the path by which the test's messages reach the log
  // and the navigation age.
  void OnMessage(CData& store, const std::uint8_t* frame, int n) override {
    m_Owner->OnMessage(&store, frame, n);
  }
  bool down = false;
  int attempt = 0;
  // This is declared inside the class, so the base and its m_Data already exist when the framer
  // takes them; *this is the host that gets the framer's messages.
  CRxFramer framer{m_Data, *this};
};

// A recording as the status bar sees it: how far it has played.
class FileSource : public CSrcData {
 public:
  // The name matches the file that PlayFiles puts into the settings.
  explicit FileSource(CSrcMeas* owner) : CSrcData(owner, "run.gpx") {}
  bool IsFileFamily() const override { return true; }
  int PlaybackPercent() const override { return percent; }
  int percent = 0;
};

class LinkInputsTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test runs in separate processes off each other's settings
  // file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zelvo_link_status_" + std::to_string(::getpid()) + ".ini"))
                         .string();
  CIniFile ini{path};
  zelvo::test::RecordingDocument doc;
  zelvo::test::RecordingLog log;
  zelvo::test::RecordingPrompt prompt;
  StepClock clock;
  CSrcMeas meas{SourceServices{&ini, &doc, &log, &prompt}};

  void SetUp() override {
    // A file left by an earlier run would carry old settings. The factory then makes each opened
    // source a LiveSource on the stepped clock, and the saved settings pick source 0 on COM1.
    std::remove(path.c_str());
    meas.SetFactory([this](const SourceSpec&, CSrcMeas* owner) {
      return std::unique_ptr<CSrcData>(new LiveSource(owner, &clock));
    });
    zelvo::CDataSrcSettings ds;
    ds.src = 0;
    ds.serPort = "COM1";
    ASSERT_TRUE(ds.Save(ini));
  }
  void TearDown() override { std::remove(path.c_str()); }
  // Valid only while a source opened through the live factory is open.
  LiveSource& Main() { return *static_cast<LiveSource*>(meas.MainSource()); }
  // Must run before Open: it swaps the factory and saves source 1 with the file name.
  void PlayFiles() {
    meas.SetFactory([](const SourceSpec&, CSrcMeas* owner) {
      return std::unique_ptr<CSrcData>(new FileSource(owner));
    });
    zelvo::CDataSrcSettings ds;
    ds.src = 1;
    ds.fileName = "run.gpx";
    ASSERT_TRUE(ds.Save(ini));
  }
  // The line is formed from the same inputs that the status bar gets from meas.
  std::string Line() { return FormLinkStatus(zelvo::LinkInputsOf(&meas)).text; }
};

TEST_F(LinkInputsTest, AgesFollowWhatTheSourceDispatchesOnItsClock) {
  EXPECT_EQ(Line(), "Not connected");
  ASSERT_EQ(meas.Open(), 1);
  EXPECT_EQ(Line(), "Waiting for data");
  // The source is open but no bytes have come: after 3.2 s the line reports 3 s.
  clock.now += 3'200;
  EXPECT_EQ(Line(), "No data for 3 s");

  // A navigation message: fresh.
  Bytes nav(41, 0);
  nav[0] = 2;
  Main().Receive(Frame(nav));
  // The frame went through the framing and reached the log as one message.
  ASSERT_EQ(log.messageMids.size(), 1u);
  EXPECT_EQ(Line(), "Receiving");
  EXPECT_EQ(zelvo::LinkInputsOf(&meas).sinceNavMs, 0);

  // Acknowledgements keep the bytes fresh but not the navigation data.
  for (int i = 0; i < 4; ++i) {
    clock.now += 1'000;
    Main().Receive(Frame({11, 0x86}));
  }
  EXPECT_EQ(Line(), "No navigation message for 4 s");
  EXPECT_TRUE(FormLinkStatus(zelvo::LinkInputsOf(&meas)).stale);

  // An NMEA fix is navigation as well.
  Main().Receive(Text("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"));
  EXPECT_EQ(Line(), "Receiving");

  // Silence, then the receiver's link goes and the source reconnects.
  clock.now += 7'900;
  EXPECT_EQ(Line(), "No data for 7 s");
  Main().attempt = 2;
  EXPECT_EQ(Line(), "Link lost - reconnecting (attempt 2)");
  // A reconnect attempt outranks the pause; once the attempt is back at 0, the pause shows.
  meas.SetPause(true);
  EXPECT_EQ(Line(), "Link lost - reconnecting (attempt 2)") << "a lost link shows while paused";
  Main().attempt = 0;
  EXPECT_EQ(Line(), "Paused");
  meas.SetPause(false);

  // Closed: nothing is known any more.
  meas.Close();
  EXPECT_EQ(Line(), "Not connected");
}

TEST_F(LinkInputsTest, APlaybackShowsItsProgressAndItsEndAfterItClosedItself) {
  PlayFiles();
  ASSERT_EQ(meas.Open(), 1);
  // The factory set by PlayFiles made the main source a FileSource.
  auto& file = *static_cast<FileSource*>(meas.MainSource());
  file.percent = 42;
  EXPECT_EQ(Line(), "Playback 42 %");
  clock.now += 60'000;  // a recording is never stale
  EXPECT_FALSE(FormLinkStatus(zelvo::LinkInputsOf(&meas)).stale);
  meas.SetPause(true);
  EXPECT_EQ(Line(), "Paused");
  meas.SetPause(false);

  // The main source is gone afterwards, yet the line tells that the playback finished rather than
  // Not connected.
  meas.OnMessage(nullptr, nullptr, 0);  // the end of the file closes the source
  EXPECT_EQ(meas.MainSource(), nullptr);
  EXPECT_EQ(Line(), "Playback finished");
  // Reopening makes a new FileSource whose percent starts at 0, and the finished mark gives way to
  // the progress.
  ASSERT_EQ(meas.Open(), 1);  // played again
  EXPECT_EQ(Line(), "Playback 0 %");
}

}  // namespace
