/*
 * Picks nearest-rank percentiles from ascending values and builds a summary from them. Summarise
 * copies and sorts its input, then hands the sorted copy to SummariseSorted, which sums once for
 * the mean and indexes for the minimum, median, 95th percentile and maximum.
 */
#include "evaluation/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvo::eval {

std::size_t NearestRankIndex(std::size_t n, double p) {
  if (n == 0) return 0;
  if (!(p > 0.0)) return 0;  // also NaN
  if (p >= 1.0) return n - 1;
  // 0.95 and 0.5 are not exact in binary: 0.95 * 20 may come out a hair above
  // 19, which would otherwise round up to the 20th element.
  const double rank = std::ceil(p * static_cast<double>(n) - 1e-9);
  // When p * n falls below the tolerance the rank ceils to 0; raising it to 1 keeps the index at 0
  // instead of wrapping round.
  const auto r = static_cast<std::size_t>(std::max(rank, 1.0));
  return std::min(r, n) - 1;
}

double NearestRank(std::span<const double> sorted, double p) {
  if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
  return sorted[NearestRankIndex(sorted.size(), p)];
}

Summary SummariseSorted(std::span<const double> sorted) {
  Summary s;
  s.n = sorted.size();
  if (sorted.empty()) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.min = s.mean = s.median = s.p95 = s.max = nan;
    return s;
  }
  double sum = 0.0;
  for (const double v : sorted) sum += v;
  s.min = sorted.front();
  s.max = sorted.back();
  s.mean = sum / static_cast<double>(sorted.size());
  s.median = NearestRank(sorted, 0.5);
  s.p95 = NearestRank(sorted, 0.95);
  return s;
}

Summary Summarise(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  return SummariseSorted(sorted);
}

}  // namespace zelvo::eval
