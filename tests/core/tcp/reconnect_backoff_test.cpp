// The pauses between reconnection attempts on a stepped clock.
#include "transport/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zelvo::CReconnectBackoff;

// The times of the attempts made over a span when every attempt fails:
// the loop a source runs, with the clock stepped by 10 ms.
std::vector<std::int64_t> Attempts(CReconnectBackoff& b, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> at;
  b.OnDown(from);
  for (std::int64_t now = from; now <= to; now += 10) {
    if (!b.Due(now)) continue;
    at.push_back(now);
    b.OnDown(now);  // the attempt gave nothing valid
  }
  return at;
}

TEST(ReconnectBackoff, PausesDoubleFromOneSecondToTheCap) {
  CReconnectBackoff b;
  const std::vector<std::int64_t> expected = {1000, 3000, 7000, 15000, 25000, 35000, 45000, 55000};
  EXPECT_EQ(Attempts(b, 0, 60000), expected);
  EXPECT_EQ(b.Pause(), 10000);
  EXPECT_EQ(b.Attempt(), 9);
}

TEST(ReconnectBackoff, AValidMessageStartsTheSeriesAgain) {
  CReconnectBackoff b;
  Attempts(b, 0, 30000);
  ASSERT_EQ(b.Pause(), 10000);
  b.OnValidMessage();
  EXPECT_EQ(b.Attempt(), 0);
  b.OnDown(100000);
  EXPECT_FALSE(b.Due(100999));
  EXPECT_TRUE(b.Due(101000));
  EXPECT_EQ(b.Attempt(), 1);
  b.OnDown(101000);
  EXPECT_EQ(b.DueMs(), 103000);
}

// Against a peer that accepts and closes at once, every attempt "connects"
// and yields nothing: over a minute that is a handful of attempts, not
// thousands.
TEST(ReconnectBackoff, APeerThatAcceptsAndClosesCostsFewAttemptsAMinute) {
  CReconnectBackoff b;
  EXPECT_LE(Attempts(b, 0, 60000).size(), 9u);
  CReconnectBackoff shortened(200, 1000);
  const std::vector<std::int64_t> expected = {200, 600, 1400, 2400, 3400};
  EXPECT_EQ(Attempts(shortened, 0, 4000), expected);
}

}  // namespace
