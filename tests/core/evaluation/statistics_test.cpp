/*
 * Checks nearest-rank percentiles, which pick the element at 1-based rank ceil(p · n) of a sorted
 * set (p = 0 gives the smallest), and a summary that sorts its input itself. Both give NaN for an
 * empty set.
 */
#include "evaluation/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using zelvo::eval::NearestRank;
using zelvo::eval::Summarise;

// Holds 1 to n, so every element equals its rank and the expected value is the rank itself.
std::vector<double> OneTo(int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 1.0);
  return v;
}

TEST(NearestRank, HandComputedSets) {
  struct Case {
    const char* name;
    std::vector<double> sorted;
    double p;
    double expected;
  };
  // With five values, p = 0.30 gives 1.5, which rounds up to rank 2 (20). p = 0.40 is exactly rank
  // 2, so it gives 20 and not 35.
  const Case cases[] = {
      {"five values, 5th", {15, 20, 35, 40, 50}, 0.05, 15},
      {"five values, 30th", {15, 20, 35, 40, 50}, 0.30, 20},
      {"five values, 40th: rank 2 exactly", {15, 20, 35, 40, 50}, 0.40, 20},
      {"five values, 50th", {15, 20, 35, 40, 50}, 0.50, 35},
      {"five values, 100th", {15, 20, 35, 40, 50}, 1.00, 50},
      {"p = 0 is the smallest", {15, 20, 35, 40, 50}, 0.0, 15},
      {"one value", {7.5}, 0.95, 7.5},
      {"even count, median is the lower middle", {1, 2, 3, 4}, 0.5, 2},
      // 0.95 * 20 is 19 in exact arithmetic: element 19 (index 18), not the maximum.
      {"twenty values, 95th", OneTo(20), 0.95, 19},
      {"hundred values, 95th", OneTo(100), 0.95, 95},
      {"hundred values, 50th", OneTo(100), 0.50, 50},
      {"two hundred values, 95th", OneTo(200), 0.95, 190},
      // 0.07 * 100 comes out as 7.000000000000001 in binary: still element 7.
      {"hundred values, 7th", OneTo(100), 0.07, 7},
      {"nineteen values, 95th rounds up to the last", OneTo(19), 0.95, 19},
      {"twenty-one values, 95th", OneTo(21), 0.95, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestRank(c.sorted, c.p), c.expected) << c.name;
}

TEST(NearestRank, EmptySetIsNotANumber) {
  EXPECT_TRUE(std::isnan(NearestRank({}, 0.5)));
}

// Mean (3 + 1 + 10 + 2) / 4 = 4. The median is rank ceil(0.5 · 4) = 2 of 1 2 3 10, which is 2. p95
// is rank ceil(3.8) = 4, which is 10.
TEST(Summary, UnsortedInputAndEmptySet) {
  const std::vector<double> values{3, 1, 10, 2};
  const auto s = Summarise(values);
  EXPECT_EQ(s.n, 4u);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.mean, 4);
  EXPECT_EQ(s.median, 2);
  EXPECT_EQ(s.p95, 10);
  EXPECT_EQ(s.max, 10);

  const auto e = Summarise({});
  EXPECT_EQ(e.n, 0u);
  EXPECT_TRUE(std::isnan(e.mean));
  EXPECT_TRUE(std::isnan(e.p95));
}

}  // namespace
