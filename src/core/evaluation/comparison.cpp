/*
 * Compares receivers logged side by side. Each CReceiverLog files its MID 2 and MID 4 messages by
 * GPS time into epoch records and feeds its own accuracy collector. Compare keeps only the times
 * at which every receiver gave a MID 2. Over those times it averages used and tracked satellites
 * and per-satellite C/No, and measures how far each receiver's fix lies from the first receiver's.
 */
#include "evaluation/comparison.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>

#include "evaluation/fix_kind.h"
#include "evaluation/statistics.h"
#include "messages/cdata.h"

namespace zelvo::eval {

// The key is in tenths of a second, and a week is 6048000 tenths. Example: tows 12340 and 12344
// both give 1234, while 12345 rounds up to 1235.
std::int64_t CReceiverLog::TimeKey(std::uint16_t week, std::uint32_t towCentiseconds) {
  // Rounded to the tenth: receivers that stamp the same epoch a few
  // milliseconds apart still meet.
  return std::int64_t{week} * 6048000 + (std::int64_t{towCentiseconds} + 5) / 10;
}

void CReceiverLog::OnMessage(const CData& store) {
  if (store.lastWasUnknown) return;
  if (store.mid == 2) {
    const MeasNavRecord nav = store.measNav;
    m_Accuracy.AddEpoch(nav);
    // operator[] creates the record if MID 4 has not made one for this time, and the shared key
    // joins the two messages.
    EpochRecord& e = m_Epochs[TimeKey(nav.week, nav.tow)];
    e.hasNav = true;
    // The fix test matches CAccuracyCollector::AddEpoch, so a fix at the earth's centre is not a
    // 3-D fix here either.
    e.fix3d = Is3dFix(nav) && !(nav.x == 0 && nav.y == 0 && nav.z == 0);
    e.pos = {static_cast<double>(nav.x), static_cast<double>(nav.y), static_cast<double>(nav.z)};
    e.used = nav.svsInFix;
  } else if (store.mid == 4) {
    const MeasTrackerRecord& t = store.measTracker;
    EpochRecord& e = m_Epochs[TimeKey(t.week, t.tow)];
    // The record is reset first, so a repeated MID 4 for the same time replaces the channel data
    // rather than adding to it.
    e.tracked = 0;
    e.cno.clear();
    const int chans = std::min<int>(t.chans, 12);
    for (int i = 0; i < chans; ++i) {
      const TrackerChannel ch = t.ch[i];
      // The C/No values themselves tell: a text log read back leaves the
      // channel's derived counts empty.
      const bool hasCno =
          std::any_of(std::begin(ch.cno), std::end(ch.cno), [](std::uint8_t c) { return c != 0; });
      if (ch.svid == 0 || !hasCno) continue;
      ++e.tracked;
      // Example: C/No samples 40, 0 and 42 give 41, because zero samples are left out of the mean.
      e.cno[ch.svid] = [&ch] {
        double sum = 0;
        int n = 0;
        for (const std::uint8_t c : ch.cno)
          if (c != 0) {
            sum += c;
            ++n;
          }
        return n > 0 ? sum / n : 0.0;
      }();
    }
  }
}

Comparison Compare(const std::vector<const CReceiverLog*>& receivers,
                   const std::optional<Lla>& ref) {
  Comparison out;
  const std::size_t count = receivers.size();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every receiver is measured against the same ref; with none given, each is measured about its
  // own mean.
  for (const CReceiverLog* r : receivers) out.accuracy.push_back(r->Accuracy().Compute(ref));
  if (count == 0) return out;

  // GPS times at which every receiver sent a MID 2.
  std::vector<std::int64_t> common;
  for (const auto& [key, e] : receivers[0]->Epochs()) {
    if (!e.hasNav) continue;
    bool all = true;
    for (std::size_t i = 1; i < count && all; ++i) {
      const auto it = receivers[i]->Epochs().find(key);
      all = it != receivers[i]->Epochs().end() && it->second.hasNav;
    }
    if (all) common.push_back(key);
  }
  out.commonEpochs = common.size();

  // Satellites and their C/No; tracked and used counts.
  std::set<std::uint8_t> svids;
  std::vector<std::map<std::uint8_t, std::pair<double, std::size_t>>> cnoSums(count);
  std::vector<double> trackedSum(count, 0.0), usedSum(count, 0.0);
  std::vector<std::size_t> trackedN(count, 0);
  for (const std::int64_t key : common) {
    for (std::size_t i = 0; i < count; ++i) {
      const EpochRecord& e = receivers[i]->Epochs().at(key);
      usedSum[i] += e.used;
      // Only epochs with a non-negative tracked count enter the tracked mean; a MID 4 for the
      // epoch sets that count to 0 or more.
      if (e.tracked >= 0) {
        trackedSum[i] += e.tracked;
        ++trackedN[i];
      }
      for (const auto& [sv, cno] : e.cno) {
        svids.insert(sv);
        auto& s = cnoSums[i][sv];
        s.first += cno;
        ++s.second;
      }
    }
  }
  const double n = static_cast<double>(common.size());
  for (std::size_t i = 0; i < count; ++i) {
    out.meanUsed.push_back(common.empty() ? nan : usedSum[i] / n);
    out.meanTracked.push_back(trackedN[i] == 0 ? nan
                                               : trackedSum[i] / static_cast<double>(trackedN[i]));
  }
  for (const std::uint8_t sv : svids) {
    SatelliteCno s;
    s.svid = sv;
    for (std::size_t i = 0; i < count; ++i) {
      const auto it = cnoSums[i].find(sv);
      s.meanCno.push_back(
          it == cnoSums[i].end()
              ? std::nullopt
              : std::optional<double>(it->second.first / static_cast<double>(it->second.second)));
    }
    for (std::size_t i = 0; i < count; ++i) {
      // The first receiver's difference is always empty. Another receiver's is present only when
      // both it and the first saw the satellite. Example: 40 for the first and 43 for this one
      // give +3.
      if (i > 0 && s.meanCno[0] && s.meanCno[i])
        s.diffToFirst.push_back(*s.meanCno[i] - *s.meanCno[0]);
      else
        s.diffToFirst.push_back(std::nullopt);
    }
    out.satellites.push_back(std::move(s));
  }

  // Horizontal distance between fixes, in the frame at the first receiver's reference.
  const LocalFrame frame(out.accuracy[0].ref);
  for (std::size_t i = 1; i < count; ++i) {
    std::vector<double> d;
    for (const std::int64_t key : common) {
      const EpochRecord& a = receivers[0]->Epochs().at(key);
      const EpochRecord& b = receivers[i]->Epochs().at(key);
      if (!a.fix3d || !b.fix3d) continue;
      // The ECEF difference of the two fixes is expressed in the frame at the first receiver's
      // reference, and hypot keeps only its east and north parts.
      const Enu o = frame.RotateToEnu(b.pos.x - a.pos.x, b.pos.y - a.pos.y, b.pos.z - a.pos.z);
      d.push_back(std::hypot(o.e, o.n));
    }
    std::sort(d.begin(), d.end());
    PairDistance p;
    p.receiver = i;
    p.epochs = d.size();
    // The percentiles cover only epochs where both receivers had a 3-D fix, which may be fewer
    // than the common epochs.
    p.median = NearestRank(d, 0.5);
    p.p95 = NearestRank(d, 0.95);
    out.distances.push_back(p);
  }
  return out;
}

}  // namespace zelvo::eval
