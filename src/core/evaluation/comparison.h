// Receivers compared on the same antenna: per receiver the accuracy
// statistics, and over the GPS times common to all of them the mean C/No of
// every satellite, the satellites tracked and used per epoch, and the
// horizontal distance between each receiver's fix and the first one's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "evaluation/accuracy.h"
#include "evaluation/geodetic.h"

class CData;

namespace zelvo::eval {

// What one receiver reported at one GPS time.
struct EpochRecord {
  bool hasNav = false;  // a MID 2 came for this time
  bool fix3d = false;
  Ecef pos;
  int used = 0;      // satellites in the solution (MID 2)
  int tracked = -1;  // channels with a satellite and a C/No (MID 4); -1 when no MID 4 came
  std::map<std::uint8_t, double> cno;  // satellite -> mean C/No of its channel [dBHz]
};

// One receiver's epochs, keyed by GPS time in tenths of a second since the
// start of week 0 (MID 2 and MID 4 of one epoch share the key).
class CReceiverLog {
 public:
  void OnMessage(const CData& store);
  const std::map<std::int64_t, EpochRecord>& Epochs() const { return m_Epochs; }
  const CAccuracyCollector& Accuracy() const { return m_Accuracy; }

  static std::int64_t TimeKey(std::uint16_t week, std::uint32_t towCentiseconds);

 private:
  std::map<std::int64_t, EpochRecord> m_Epochs;
  CAccuracyCollector m_Accuracy;
};

struct SatelliteCno {
  std::uint8_t svid = 0;
  // Per receiver the mean C/No over the common times it tracked the satellite;
  // empty when it never did.
  std::vector<std::optional<double>> meanCno;
  // Per receiver the mean minus the first receiver's (empty for the first, or
  // when either never tracked the satellite).
  std::vector<std::optional<double>> diffToFirst;
};

struct PairDistance {
  std::size_t receiver = 0;  // compared with receiver 0
  std::size_t epochs = 0;    // common times with a 3-D fix from both
  double median = 0.0;       // nearest-rank [m], NaN without such epochs
  double p95 = 0.0;
};

struct Comparison {
  std::vector<AccuracyStats> accuracy;   // per receiver
  std::size_t commonEpochs = 0;          // GPS times with a MID 2 from every receiver
  std::vector<SatelliteCno> satellites;  // ascending satellite number
  std::vector<double> meanTracked;       // per receiver, NaN when it sent no tracker data
  std::vector<double> meanUsed;          // per receiver
  std::vector<PairDistance> distances;   // receivers 1.. against receiver 0
};

Comparison Compare(const std::vector<const CReceiverLog*>& receivers,
                   const std::optional<Lla>& ref);

}  // namespace zelvo::eval
