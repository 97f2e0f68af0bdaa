// The dead-reckoning receiver's output: every epoch the DR status, state and
// subsystem messages, the DR data block, the wheel ticks and the sensor
// data, decoded by the core into values that fit the vehicle's circle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "messages/cdata.h"
#include "sim_client.h"
#include "sim_receiver.h"
#include "views_model/dr_graphs.h"

namespace zelvosim::test {
namespace {

// Runs 40.5 s of simulated time with the same seed, once without dead reckoning and once with it.
// Only MIDs 48 and 172 are tallied, keyed by MID and sub-ID from payload[1].
TEST(SimReceiverDrTest, SendsEveryDrMessageEachEpochOnlyWhenAsked) {
  for (bool dr : {false, true}) {
    SimOptions o;
    o.seed = 7;
    o.deadReckoning = dr;
    SimReceiver rx(o);
    StreamReader reader;
    Bytes out;
    rx.AdvanceTo(40.5, out);
    reader.Feed(out);
    std::map<std::pair<int, int>, int> count;
    std::map<std::pair<int, int>, std::size_t> length;
    for (const Msg& m : reader.msgs) {
      // NMEA messages are skipped before Mid() is read.
      if (m.nmea || (m.Mid() != 48 && m.Mid() != 172)) continue;
      const std::pair<int, int> key{m.Mid(), m.payload[1]};
      ++count[key];
      // Only the size of the last message for each key is kept, so the length check looks at that
      // one.
      length[key] = m.payload.size();
    }
    if (!dr) {
      EXPECT_TRUE(count.empty());
      continue;
    }
    const struct {
      int mid, sid;
      std::size_t length;
    } expected[] = {{48, 1, 20}, {48, 2, 75},   {48, 3, 36},
                    {48, 8, 86}, {172, 9, 166}, {172, 14, 175}};
    for (const auto& e : expected) {
      // 41 per key over 40.5 s means one of each message per epoch.
      EXPECT_EQ(count[std::make_pair(e.mid, e.sid)], 41) << e.mid << "/" << e.sid;
      EXPECT_EQ(length[std::make_pair(e.mid, e.sid)], e.length) << e.mid << "/" << e.sid;
    }
  }
}

TEST(SimReceiverDrTest, DecodedValuesFitAVehicleTurningRight) {
  SimOptions o;
  o.seed = 3;
  o.deadReckoning = true;
  SimReceiver rx(o);
  StreamReader reader;
  Bytes out;
  rx.AdvanceTo(45.5, out);
  reader.Feed(out);
  // Decode fills the fields of this one CData message by message. Later messages of a kind
  // overwrite earlier ones, so the checks see the final epoch's values.
  auto store = std::make_unique<CData>();
  for (const Msg& m : reader.msgs)
    if (!m.nmea && (m.Mid() == 48 || m.Mid() == 172))
      store->Decode(m.payload.data(), static_cast<int>(m.payload.size()));

  EXPECT_EQ(double{store->drNavStatus.layoutVersion}, 2.0);
  // Unary + promotes a byte-sized field to int, so gtest prints a failure as a number.
  EXPECT_EQ(+store->drNavStatus.navStatus, 0) << "calibrated after half a minute";
  EXPECT_EQ(double{store->drNavState.layoutVersion}, 2.0);
  EXPECT_NEAR(store->drNavState.speed / 100.0, 10.0, 1.0);

  const zelvo::views::SenseMeans m = zelvo::views::SenseMeansOf(store->sensorData);
  EXPECT_EQ(+store->sensorData.sensorType, 12);
  EXPECT_NEAR(m.down, 9.81, 0.2);
  // This is v²/r with the speed of about 10 m/s checked above and a 150 m circle: 100 / 150 ≈ 0.67
  // m/s².
  EXPECT_NEAR(m.lateral, 10.0 * 10.0 / 150.0, 0.2) << "centripetal, to the right";
  EXPECT_GT(m.yawRate, 2.0);

  const zelvo::views::WheeltickSamples ticks = zelvo::views::WheeltickSamplesOf(store->wheelTick);
  int negative = 0;
  // Counts the negative samples of the wheel at index 1. A bool adds as 0 or 1.
  for (const zelvo::views::TickSample& s : ticks[1]) negative += s.value < 0;
  EXPECT_GE(negative, 8) << "the right front wheel runs on the inner circle";
  for (const zelvo::views::TickSample& s : ticks[0]) {
    EXPECT_GT(s.value, 700);
    EXPECT_LT(s.value, 1000) << "within the graph's default odometer scale";
  }
}

}  // namespace
}  // namespace zelvosim::test
