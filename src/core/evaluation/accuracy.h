// Position accuracy of a static receiver: its MID 2 epochs are collected, and
// the 3-D fixes are measured against a reference point (given, or the fixes'
// own mean) in the local east-north-up frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "evaluation/geodetic.h"
#include "messages/records.h"

class CData;

namespace zelvo::eval {

// One 3-D fix epoch.
struct FixSample {
  std::uint16_t week = 0;
  std::uint32_t tow = 0;  // [1/100 s]
  Ecef pos;
  std::uint8_t svsInFix = 0;
  std::uint8_t hdop = 0;  // [1/5]
};

// The statistics of a set of fixes against a reference. Metres throughout;
// the error figures are NaN when there is no 3-D fix.
struct AccuracyStats {
  std::size_t epochs = 0;  // MID 2 messages
  std::size_t fix3d = 0;   // of them 3-D fixes
  double availabilityPct = 0.0;
  double cep50 = 0.0, cep95 = 0.0;  // nearest-rank percentiles of the horizontal error
  double drms2 = 0.0;               // 2 * sqrt(mean(dE^2 + dN^2))
  double v50 = 0.0, v95 = 0.0;      // of the vertical error |dU|
  double meanE = 0.0, meanN = 0.0, meanU = 0.0;
  Lla ref;                   // the reference used
  bool refGiven = false;     // false: the mean of the fixes
  std::vector<Enu> offsets;  // per fix, in the order of the fixes
};

// Statistics of fixes out of `epochs` epochs; without a reference the mean
// ECEF of the fixes is the reference (none at all without fixes: 0, 0, 0).
AccuracyStats ComputeAccuracy(std::size_t epochs, const std::vector<FixSample>& fixes,
                              const std::optional<Lla>& ref);

// Collects the epochs of one receiver from the decoded-message store.
class CAccuracyCollector {
 public:
  // After each decoded message: a MID 2 is an epoch, kept when a 3-D fix.
  void OnMessage(const CData& store);
  void AddEpoch(const MeasNavRecord& nav);
  void Clear();

  std::size_t Epochs() const { return m_Epochs; }
  const std::vector<FixSample>& Fixes() const { return m_Fixes; }
  AccuracyStats Compute(const std::optional<Lla>& ref) const {
    return ComputeAccuracy(m_Epochs, m_Fixes, ref);
  }

 private:
  std::size_t m_Epochs = 0;
  std::vector<FixSample> m_Fixes;
};

}  // namespace zelvo::eval
