#include "evaluation/accuracy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/comparison.h"
#include "messages/cdata.h"

namespace {

using namespace zelvo::eval;

constexpr std::int32_t kA = 6378137;  // ECEF x of latitude 0, longitude 0, height 0

// A MID 2 at latitude 0, longitude 0, where east is +y, north +z and up +x.
zelvo::MeasNavRecord Nav(std::uint8_t mode1, double e, double n, double u, std::uint32_t tow = 0) {
  zelvo::MeasNavRecord r{};
  r.mid = 2;
  r.mode1 = mode1;
  r.x = kA + static_cast<std::int32_t>(u);
  r.y = static_cast<std::int32_t>(e);
  r.z = static_cast<std::int32_t>(n);
  r.week = 2000;
  r.tow = tow;
  r.svsInFix = 7;
  return r;
}

TEST(Accuracy, StatisticsAgainstAGivenReference) {
  CAccuracyCollector c;
  c.AddEpoch(Nav(4, 3, 4, 1));      // horizontal 5
  c.AddEpoch(Nav(0x84, 0, 1, -2));  // DGPS 3-D: horizontal 1
  c.AddEpoch(Nav(3, 50, 50, 50));   // 2-D: an epoch, not a fix
  c.AddEpoch(Nav(6, -6, 8, 0));     // horizontal 10
  c.AddEpoch(Nav(4, 1, 0, 3));      // horizontal 1
  const AccuracyStats s = c.Compute(Lla{0, 0, 0});
  EXPECT_EQ(s.epochs, 5u);
  EXPECT_EQ(s.fix3d, 4u);
  EXPECT_DOUBLE_EQ(s.availabilityPct, 80.0);
  // Horizontal 1, 1, 5, 10 and vertical 0, 1, 2, 3, sorted.
  EXPECT_NEAR(s.cep50, 1.0, 1e-6);
  EXPECT_NEAR(s.cep95, 10.0, 1e-6);
  EXPECT_NEAR(s.drms2, 2 * std::sqrt(127.0 / 4), 1e-6);
  EXPECT_NEAR(s.v50, 1.0, 1e-6);
  EXPECT_NEAR(s.v95, 3.0, 1e-6);
  EXPECT_NEAR(s.meanE, -0.5, 1e-6);
  EXPECT_NEAR(s.meanN, 3.25, 1e-6);
  EXPECT_NEAR(s.meanU, 0.5, 1e-6);
  EXPECT_TRUE(s.refGiven);
  ASSERT_EQ(s.offsets.size(), 4u);
  EXPECT_NEAR(s.offsets[3].u, 3.0, 1e-6);
}

TEST(Accuracy, WithoutReferenceTheMeanIsTheCentre) {
  CAccuracyCollector c;
  // A square of side 20 m round (e 100, n -40, u 10) above latitude 0, longitude 0.
  c.AddEpoch(Nav(4, 90, -50, 10));
  c.AddEpoch(Nav(4, 110, -50, 10));
  c.AddEpoch(Nav(4, 110, -30, 10));
  c.AddEpoch(Nav(4, 90, -30, 10));
  const AccuracyStats s = c.Compute(std::nullopt);
  EXPECT_FALSE(s.refGiven);
  EXPECT_NEAR(s.meanE, 0, 1e-6);
  EXPECT_NEAR(s.meanN, 0, 1e-6);
  EXPECT_NEAR(s.cep50, std::sqrt(200.0), 1e-4);
  EXPECT_NEAR(s.v95, 0, 1e-3);  // the frame at the centre is tilted a little
  const Lla centre = EcefToLla({kA + 10.0, 100.0, -40.0});
  EXPECT_NEAR(s.ref.latDeg, centre.latDeg, 1e-9);
  EXPECT_NEAR(s.ref.lonDeg, centre.lonDeg, 1e-9);
  EXPECT_NEAR(s.ref.h, centre.h, 1e-4);
}

TEST(Accuracy, NoFixOrNoEpochGivesNoFigures) {
  CAccuracyCollector c;
  AccuracyStats s = c.Compute(std::nullopt);
  EXPECT_EQ(s.epochs, 0u);
  EXPECT_EQ(s.availabilityPct, 0.0);
  EXPECT_TRUE(std::isnan(s.cep50));
  c.AddEpoch(Nav(0, 0, 0, 0));
  zelvo::MeasNavRecord atCentre{};
  atCentre.mode1 = 4;  // a 3-D type with no position is not a fix
  c.AddEpoch(atCentre);
  s = c.Compute(Lla{47, 8, 400});
  EXPECT_EQ(s.epochs, 2u);
  EXPECT_EQ(s.fix3d, 0u);
  EXPECT_TRUE(std::isnan(s.drms2));
  EXPECT_TRUE(std::isnan(s.meanU));
}

TEST(Accuracy, CollectsOnlyDecodedMid2FromTheStore) {
  CData store;
  CAccuracyCollector c;
  store.mid = 2;
  store.measNav = Nav(4, 1, 1, 1);
  c.OnMessage(store);
  store.mid = 41;
  c.OnMessage(store);
  store.mid = 2;
  store.lastWasUnknown = true;
  c.OnMessage(store);
  EXPECT_EQ(c.Epochs(), 1u);
  c.Clear();
  EXPECT_EQ(c.Epochs(), 0u);
  EXPECT_TRUE(c.Fixes().empty());
}

// Two receivers on one antenna: B stamps its epochs 10 ms late, starts a second later and
// sits 3 m east and 4 m north of A.
TEST(Comparison, CommonTimesCnoAndDistance) {
  CData store;
  CReceiverLog a, b;
  const auto feedNav = [&store](CReceiverLog& log, const zelvo::MeasNavRecord& nav) {
    store.mid = 2;
    store.lastWasUnknown = false;
    store.measNav = nav;
    log.OnMessage(store);
  };
  const auto feedTracker = [&store](CReceiverLog& log, std::uint32_t tow,
                                    std::initializer_list<std::pair<int, int>> sats) {
    store.mid = 4;
    store.measTracker = {};
    store.measTracker.week = 2000;
    store.measTracker.tow = tow;
    store.measTracker.chans = 12;
    int i = 0;
    for (const auto& [sv, cno] : sats) {
      zelvo::TrackerChannel& ch = store.measTracker.ch[i++];
      ch.svid = static_cast<std::uint8_t>(sv);
      for (auto& c : ch.cno) c = static_cast<std::uint8_t>(cno);
      ch.cnoCount = cno > 0 ? 10 : 0;
    }
    log.OnMessage(store);
  };
  for (std::uint32_t t = 100; t <= 103; ++t) {
    if (t <= 102) {
      feedNav(a, Nav(4, 0, 0, 0, t * 100));
      feedTracker(a, t * 100, {{5, 40}, {7, 30}, {9, 0}});
    }
    if (t >= 101) {
      zelvo::MeasNavRecord nb = Nav(t == 102 ? 3 : 4, 3, 4, 0, t * 100 + 1);
      nb.svsInFix = 5;
      feedNav(b, nb);
      feedTracker(b, t * 100 + 1, {{5, 43}, {12, 35}});
    }
  }
  const Comparison c = Compare({&a, &b}, std::nullopt);
  EXPECT_EQ(c.commonEpochs, 2u);  // 101 and 102
  ASSERT_EQ(c.satellites.size(), 3u);
  EXPECT_EQ(c.satellites[0].svid, 5);
  EXPECT_DOUBLE_EQ(c.satellites[0].meanCno[0].value(), 40.0);
  EXPECT_DOUBLE_EQ(c.satellites[0].meanCno[1].value(), 43.0);
  EXPECT_DOUBLE_EQ(c.satellites[0].diffToFirst[1].value(), 3.0);
  EXPECT_FALSE(c.satellites[0].diffToFirst[0].has_value());
  EXPECT_EQ(c.satellites[1].svid, 7);
  EXPECT_FALSE(c.satellites[1].meanCno[1].has_value());
  EXPECT_FALSE(c.satellites[1].diffToFirst[1].has_value());
  EXPECT_EQ(c.satellites[2].svid, 12);
  EXPECT_DOUBLE_EQ(c.meanTracked[0], 2.0);  // satellite 9 has no C/No
  EXPECT_DOUBLE_EQ(c.meanTracked[1], 2.0);
  EXPECT_DOUBLE_EQ(c.meanUsed[0], 7.0);
  EXPECT_DOUBLE_EQ(c.meanUsed[1], 5.0);
  ASSERT_EQ(c.distances.size(), 1u);
  EXPECT_EQ(c.distances[0].epochs, 1u);  // at 102 B has only a 2-D fix
  EXPECT_NEAR(c.distances[0].median, 5.0, 1e-6);
  EXPECT_NEAR(c.distances[0].p95, 5.0, 1e-6);
  // Each receiver's own statistics cover all its epochs.
  EXPECT_EQ(c.accuracy[0].epochs, 3u);
  EXPECT_EQ(c.accuracy[1].epochs, 3u);
  EXPECT_EQ(c.accuracy[1].fix3d, 2u);
}

}  // namespace
