// The random test source: four messages per one-second tick with the exact
// texts, values in their ranges over many ticks, the tick counter and time of
// week across restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback_fixture.h"
#include "transport/src_data_random.h"

namespace {

using zelvo::test::PlaybackTest;

// Records every message the views are given, by value.
class RandomSource : public PlaybackTest {
 protected:
  // Copies, since the store is overwritten by the next message.
  std::vector<std::unique_ptr<CData>> seen;
  void SetUp() override {
    PlaybackTest::SetUp();
    doc.onNotify = [this](int code) {
      if (code == kNotifyMessage) seen.push_back(std::make_unique<CData>(meas->Store()));
    };
  }
  // Only valid after ConfigureRandom and Open, when the main source is the random one.
  CSrcDataRandom& Source() { return *static_cast<CSrcDataRandom*>(meas->MainSource()); }
};

TEST_F(RandomSource, EveryTickGivesTrackerNavigationTextAndRawTrackInRange) {
  ConfigureRandom();
  ASSERT_EQ(Open(), 1);
  // The 1000 ms delay saved by the fixture's SetUp.
  EXPECT_EQ(RunningPeriod(), 1000);
  EXPECT_TRUE(seen.empty());
  constexpr int kTicks = 200;
  // One call steps 200 seconds; the manual timers deliver each of the 200 due ticks, each giving
  // four messages in the order tracker, navigation, debug text, raw track.
  Advance(1000L * kTicks);
  ASSERT_EQ(seen.size(), 4u * kTicks);
  EXPECT_EQ(Count(kNotifyDataArrived), 4 * kTicks);
  int visible = 0, silent = 0;
  for (int tick = 1; tick <= kTicks; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    const std::string n = std::to_string(tick);
    // Time of week grows 50 per tick from 10: tick 3 gives 160.
    const std::uint32_t tow = 10 + 50 * static_cast<std::uint32_t>(tick);
    const CData& trk = *seen[static_cast<std::size_t>(4 * (tick - 1))];
    const CData& nav = *seen[static_cast<std::size_t>(4 * (tick - 1) + 1)];
    const CData& dbg = *seen[static_cast<std::size_t>(4 * (tick - 1) + 2)];
    const CData& raw = *seen[static_cast<std::size_t>(4 * (tick - 1) + 3)];

    ASSERT_EQ(trk.mid, 4);
    const zelvo::MeasTrackerRecord& t = trk.measTracker;
    EXPECT_EQ(+t.week, 1);
    EXPECT_EQ(+t.tow, tow);
    // The channel count drops by one every five ticks, from 12 down to 8: tick 7 has 11, tick 21
    // and later 8.
    const int chans = tick > 20 ? 8 : tick > 15 ? 9 : tick > 10 ? 10 : tick > 5 ? 11 : 12;
    EXPECT_EQ(+t.chans, chans);
    EXPECT_STREQ(trk.text,
                 ("Data packet for randomly generated tracking data (" + n + ").").c_str());
    for (int i = 0; i < 12; ++i) {
      const zelvo::TrackerChannel& ch = t.ch[i];
      // Channels past the count are left with satellite 0.
      if (i >= chans) {
        EXPECT_EQ(+ch.svid, 0);
        continue;
      }
      EXPECT_LE(+ch.svid, 32);
      EXPECT_GE(+ch.azimuth, 1);
      EXPECT_LE(+ch.azimuth, 240);
      EXPECT_GE(+ch.elevation, 1);
      EXPECT_LE(+ch.elevation, 240);
      // A channel with state 0 has no signal: all ten samples and their average are 0.
      if (ch.state == 0) {
        ++silent;
        for (std::uint8_t c : ch.cno) EXPECT_EQ(+c, 0);
        EXPECT_EQ(+ch.avgCno, 0);
        continue;
      }
      ++visible;
      EXPECT_NE(+ch.svid, 0);
      EXPECT_LE(+ch.state, 255);
      unsigned sum = 0;
      for (std::uint8_t c : ch.cno) {
        EXPECT_GE(+c, 1);
        EXPECT_LE(+c, 60);
        sum += c;
      }
      // The average is the integer mean of the ten samples: a sum of 305 gives 30.
      EXPECT_EQ(+ch.avgCno, sum / 10);
    }

    ASSERT_EQ(nav.mid, 2);
    const zelvo::MeasNavRecord& v = nav.measNav;
    EXPECT_GE(+v.x, -2689284);
    EXPECT_LE(+v.x, -2689284 + 199);
    EXPECT_GE(+v.y, -4304117);
    EXPECT_LE(+v.y, -4304117 + 199);
    EXPECT_GE(+v.z, 3850150);
    EXPECT_LE(+v.z, 3850150 + 199);
    for (int vel : {+v.vx, +v.vy, +v.vz}) {
      EXPECT_GE(vel, -32);
      EXPECT_LE(vel, 31);
    }
    EXPECT_LE(+v.mode1, 5);
    EXPECT_GE(+v.hdop, 1);
    EXPECT_LE(+v.hdop, 50);
    EXPECT_EQ(+v.week, 1);
    EXPECT_EQ(+v.tow, tow);
    EXPECT_STREQ(nav.text,
                 ("Data packet for randomly generated navigation data (" + n + ").").c_str());

    ASSERT_EQ(dbg.mid, 255);
    EXPECT_STREQ(dbg.text, ("Data packet for randomly generated debug data (" + n +
                            ").\nNewline1 (" + n + ")\nNewline2 (" + n + ")")
                               .c_str());

    ASSERT_EQ(raw.mid, 5);
    const zelvo::RawTrkRecord& r = raw.rawTrk;
    EXPECT_EQ(+r.mid, 5);
    // These raw track fields are constants 1 to 15 on every tick; only the first ten f9 samples
    // vary.
    EXPECT_EQ((std::vector<long>{+r.f1, +r.f2, +r.f3, +r.f4, +r.f5, +r.f6, +r.f7[0], +r.f7[1],
                                 +r.f7[2], +r.f7[3], +r.f8, +r.f9[10], +r.f9[11], +r.f10, +r.f11}),
              (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    for (int i = 0; i < 10; ++i) {
      EXPECT_GE(+r.f9[i], 1);
      EXPECT_LE(+r.f9[i], 60);
    }
  }
  // About three channels in four with a satellite get signal values.
  EXPECT_GT(visible, silent);
}

TEST_F(RandomSource, RestartKeepsCountingAndStartDoesNotStartASecondTimer) {
  ConfigureRandom();
  ASSERT_EQ(Open(), 1);
  Source().Start(false);
  EXPECT_EQ(timers.running.size(), 1u);
  Advance(3000);
  // Three ticks of 1000 ms after Open.
  EXPECT_EQ(Source().Counter(), 3);
  meas->Restart();
  EXPECT_EQ(timers.running.size(), 1u);
  Advance(1000);
  // Restart continues the counter at 4 instead of starting again from 1.
  EXPECT_EQ(Source().Counter(), 4);
  // The fourth tick of the source, restarted or not.
  EXPECT_EQ(+seen.back()->measNav.tow, 10u + 50 * 4);
  meas->SetPause(true);  // not consulted by the random source
  Advance(1000);
  EXPECT_EQ(Source().Counter(), 5);
  meas->Close();
  // Closing the source stops its only timer.
  EXPECT_TRUE(timers.running.empty());
}

}  // namespace
