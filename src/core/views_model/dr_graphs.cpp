/*
 * Turns dead-reckoning messages into what the wheel-tick and sensor graphs draw: per-row scales
 * and coloured samples from a wheel-tick record, and mean rates and accelerations plus plot
 * geometry from a sensor-data record. LayoutSenseGraph takes its means from SenseMeansOf, so each
 * sensor message yields one set of vectors and rate arcs.
 */
#include "views_model/dr_graphs.h"

#include <algorithm>
#include <cmath>

namespace zelvo::views {

WheeltickLayout LayoutWheeltickView(int width, int height) {
  return LayoutChartRows<kWheeltickRows>(width, height);
}

int WheeltickScale::SampleY(const SignalRowGeometry& row, int value) const {
  // A range of no width would divide by zero: it is taken as one unit wide.
  const double span = high > low ? high - low : 1;
  // Four pixels of the row height are kept as margin: with low 0, high 100 and h 44, value 50
  // scales to 20 and gives y 21; low lands at h - 3, high at 1.
  const double scaled = (value - low) / span * (row.h - 4);
  const double y = row.h - (std::trunc(scaled) + 3);
  // Clamping before the cast keeps far out-of-range values inside int.
  return static_cast<int>(std::clamp(y, -1e6, 1e6));
}

std::array<WheeltickScale, kWheeltickRows> WheeltickScales(const zelvo::CSigViewSettings& s) {
  return {{{s.wheeltickOdoLow, s.wheeltickOdoHigh},
           {s.wheeltickDeltaLow, s.wheeltickDeltaHigh},
           {s.wheeltickDeltaLow, s.wheeltickDeltaHigh}}};
}

WheeltickSamples WheeltickSamplesOf(const zelvo::WheelTickRecord& r) {
  WheeltickSamples out{};
  for (int n = 0; n < kWheeltickSamples; ++n) {
    const zelvo::WheelTickEntry& e = r.entry[n];
    const unsigned v = e.validity;
    const std::uint16_t odo = e.odoSpeed;
    const int w1 = e.wheel[0], w2 = e.wheel[1], w3 = e.wheel[2], w4 = e.wheel[3];
    const auto n_ = static_cast<std::size_t>(n);
    out[0][n_] = {odo, (v & 0x02) != 0 ? SatColour::kGreen : SatColour::kRed};
    // A wheel difference counts only when both validity bits of its pair are set: with v 0x0E, w1
    // 5 and w2 7, row 1 gets -2 in blue.
    auto delta = [v](int value, unsigned bits) {
      if ((v & bits) != bits) return TickSample{value, SatColour::kRed};
      return TickSample{value, value >= 0 ? SatColour::kGreen : SatColour::kBlue};
    };
    out[1][n_] = delta(w1 - w2, 0x0C);
    out[2][n_] = delta(w3 - w4, 0x30);
  }
  return out;
}

SenseMeans SenseMeansOf(const zelvo::SensorDataRecord& r) {
  SenseMeans m;
  // The count is clamped to the entry array; zero or less returns the all-zero means and avoids
  // dividing by zero.
  const int count = std::min<int>(r.count, zelvo::kMaxDrInEntries);
  if (count <= 0) return m;
  for (int i = 0; i < count; ++i) {
    const zelvo::SensorDataEntry& e = r.entry[i];
    const std::int16_t g1 = e.value[0], a1 = e.value[1], a2 = e.value[2], a3 = e.value[3],
                       g2 = e.value[4];
    m.yawRate += g1 * 0.01;
    m.gyro2Rate += g2 * 0.01;
    m.down += a1 / 1668.0;
    m.longitudinal += a2 / 1668.0;
    m.lateral += a3 / 1668.0;
  }
  m.yawRate /= count;
  m.gyro2Rate /= count;
  m.down /= count;
  m.longitudinal /= count;
  m.lateral /= count;
  return m;
}

SenseGraphGeometry LayoutSenseGraph(int width, int height, const SenseMeans& means) {
  SenseGraphGeometry g;
  g.size = std::max(0, std::min(width, height));
  const int e = g.size / 2;
  g.e = e;
  // The 0.707 factor puts the diagonal axis ends about e - 10 from the centre, the same reach as
  // the straight axes.
  const double d = (e - 10) * 0.707;
  auto at = [](double x, double y) { return PointI{static_cast<int>(x), static_cast<int>(y)}; };
  auto axis = [&](double x, double y, bool bright) {
    return SenseAxis{at(x, y), at((e + x) / 2, (e + y) / 2), bright};
  };
  g.axes = {axis(e, 10, true),           axis(2 * e - 10, e, true), axis(e + d, e - d, true),
            axis(e, g.size - 10, false), axis(10, e, false),        axis(e - d, e + d, false)};
  // k maps 19.62 m/s² onto e - 10 pixels: with size 200, e is 100 and k about 4.59. Screen y grows
  // downward, so positive down acceleration puts downEnd below the centre.
  const double k = (e - 10) / 19.62;
  g.pixelsPerMs2 = k;
  g.downEnd = at(e, e + k * means.down);
  // Positive longitudinal acceleration points along the down-left diagonal.
  g.longEnd = at(e - k * means.longitudinal * 0.707, e + k * means.longitudinal * 0.707);
  g.latEnd = at(e + k * means.lateral, e);
  g.yawCentre = {e, 35};
  g.gyro2Centre = {2 * e - 35, e};
  // The sweep in degrees equals the rate, negated so that positive rates run clockwise from the
  // arc's start.
  g.yawSweep = -means.yawRate;
  g.gyro2Sweep = -means.gyro2Rate;
  return g;
}

}  // namespace zelvo::views
