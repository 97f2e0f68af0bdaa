// Order statistics of a set of measurements: nearest-rank percentiles and a
// summary (count, minimum, mean, median, 95th percentile, maximum).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zelvo::eval {

// The nearest-rank percentile of values sorted ascending: element
// ceil(p * n) - 1, p in [0, 1] (p = 0 gives the smallest). An empty set gives
// NaN. The rank is formed so that p * n landing on a whole number in exact
// arithmetic (0.95 * 20) picks that element, not the next one.
double NearestRank(std::span<const double> sorted, double p);

// Index into a sorted set of n values (n > 0) of the nearest-rank percentile p.
std::size_t NearestRankIndex(std::size_t n, double p);

struct Summary {
  std::size_t n = 0;
  double min = 0.0;
  double mean = 0.0;
  double median = 0.0;  // nearest-rank 50th percentile
  double p95 = 0.0;     // nearest-rank 95th percentile
  double max = 0.0;
};

// Summary of values in any order; all fields but n are NaN for an empty set.
Summary Summarise(std::span<const double> values);

// The same, for values already sorted ascending (no copy).
Summary SummariseSorted(std::span<const double> sorted);

}  // namespace zelvo::eval
