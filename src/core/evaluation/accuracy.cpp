/*
 * Computes a static receiver's accuracy. CAccuracyCollector counts every MID 2 epoch and keeps its
 * 3-D fixes. ComputeAccuracy turns those fixes into east-north-up offsets about a reference, and
 * from them into percentiles, 2DRMS and mean offsets. Availability is the share of counted epochs
 * that hold a fix.
 */
#include "evaluation/accuracy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "evaluation/fix_kind.h"
#include "evaluation/statistics.h"
#include "messages/cdata.h"

namespace zelvo::eval {

AccuracyStats ComputeAccuracy(std::size_t epochs, const std::vector<FixSample>& fixes,
                              const std::optional<Lla>& ref) {
  AccuracyStats s;
  s.epochs = epochs;
  s.fix3d = fixes.size();
  // Example: 50 fixes among 200 epochs give 25%; with no epochs the result is 0 rather than a
  // division by zero.
  s.availabilityPct =
      epochs > 0 ? 100.0 * static_cast<double>(fixes.size()) / static_cast<double>(epochs) : 0.0;
  Ecef refEcef;
  if (ref) {
    refEcef = LlaToEcef(*ref);
    s.refGiven = true;
  } else if (!fixes.empty()) {
    // Summed about the first fix: the offsets are small, so no precision is lost to
    // adding millions of metres many times over.
    const Ecef& o = fixes.front().pos;
    double dx = 0, dy = 0, dz = 0;
    for (const FixSample& f : fixes) {
      dx += f.pos.x - o.x;
      dy += f.pos.y - o.y;
      dz += f.pos.z - o.z;
    }
    const double n = static_cast<double>(fixes.size());
    refEcef = {o.x + dx / n, o.y + dy / n, o.z + dz / n};
  }
  // The frame is built from the given LLA when there is one, else from the fixes' mean ECEF; its
  // RefLla is what gets reported as the reference.
  const LocalFrame frame = ref ? LocalFrame(*ref) : LocalFrame(refEcef);
  s.ref = frame.RefLla();
  if (!ref && fixes.empty()) s.ref = Lla{};

  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (fixes.empty()) {
    s.cep50 = s.cep95 = s.drms2 = s.v50 = s.v95 = s.meanE = s.meanN = s.meanU = nan;
    return s;
  }
  s.offsets.reserve(fixes.size());
  std::vector<double> horizontal, vertical;
  horizontal.reserve(fixes.size());
  vertical.reserve(fixes.size());
  double sumE = 0, sumN = 0, sumU = 0, sumH2 = 0;
  for (const FixSample& f : fixes) {
    const Enu o = frame.ToEnu(f.pos);
    s.offsets.push_back(o);
    sumE += o.e;
    sumN += o.n;
    sumU += o.u;
    const double h2 = o.e * o.e + o.n * o.n;
    sumH2 += h2;
    horizontal.push_back(std::sqrt(h2));
    vertical.push_back(std::fabs(o.u));
  }
  // Both error lists are sorted ascending before the nearest-rank percentiles are taken from them.
  std::sort(horizontal.begin(), horizontal.end());
  std::sort(vertical.begin(), vertical.end());
  const double n = static_cast<double>(fixes.size());
  s.cep50 = NearestRank(horizontal, 0.5);
  s.cep95 = NearestRank(horizontal, 0.95);
  // Example: horizontal errors of 3 m and 4 m give sqrt((9 + 16) / 2) ≈ 3.54, so drms2 ≈ 7.07 m.
  s.drms2 = 2.0 * std::sqrt(sumH2 / n);
  s.v50 = NearestRank(vertical, 0.5);
  s.v95 = NearestRank(vertical, 0.95);
  s.meanE = sumE / n;
  s.meanN = sumN / n;
  s.meanU = sumU / n;
  return s;
}

void CAccuracyCollector::OnMessage(const CData& store) {
  if (store.mid == 2 && !store.lastWasUnknown) AddEpoch(store.measNav);
}

void CAccuracyCollector::AddEpoch(const MeasNavRecord& nav) {
  // Every MID 2 is counted before the fix test, so epochs without a fix lower the availability.
  ++m_Epochs;
  // A solution at the earth's centre carries no position, whatever its type says.
  if (!Is3dFix(nav) || (nav.x == 0 && nav.y == 0 && nav.z == 0)) return;
  FixSample f;
  f.week = nav.week;
  f.tow = nav.tow;
  f.pos = {static_cast<double>(nav.x), static_cast<double>(nav.y), static_cast<double>(nav.z)};
  f.svsInFix = nav.svsInFix;
  f.hdop = nav.hdop;
  m_Fixes.push_back(f);
}

void CAccuracyCollector::Clear() {
  m_Epochs = 0;
  m_Fixes.clear();
}

}  // namespace zelvo::eval
