// Geometry of the signal view: twelve channel rows laid out from the client
// size, each with five text columns and a strip chart of five one-second
// cycles of ten C/No samples, and the labels above the first row. All values
// are logical pixels.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "messages/records.h"

namespace zelvo::views {

inline constexpr int kSignalRows = 12;
inline constexpr int kSignalTextLeft = 5;
inline constexpr int kSignalTextRight = 210;  // also the chart's left edge
inline constexpr int kSignalTopMargin = 30;
inline constexpr int kSignalCycles = 5;
inline constexpr int kSamplesPerCycle = 10;
inline constexpr int kCnoScaleMin = 15;  // [dBHz]
inline constexpr int kCnoScaleMax = 50;
// The smallest client size that keeps every row readable: the texts, a
// chart of three pixels per sample (so that the cycle labels above it can be
// read) with room for its "50"/"15" figures at the right, and rows 18 pixels
// apart.
inline constexpr int kSignalMinimumWidth = kSignalTextLeft + kSignalTextRight + 25 + 3 * 50;
// A strip at the bottom of the view tells what the colours mean.
inline constexpr int kSignalLegendHeight = 18;
inline constexpr int kSignalMinimumHeight =
    kSignalTopMargin + kSignalRows * 18 + kSignalLegendHeight;

struct SignalRowGeometry {
  int top = 0;     // row top y
  int bottom = 0;  // row bottom y
  int s = 0;       // pixels per sample
  int wg = 0;      // chart width, 50 s + 2
  int wc = 0;      // one cycle box, 10 s + 1
  int w4 = 0;      // four cycles, 40 s + 1
  int h = 0;       // chart height, bottom - top + 1
  int graphRight = 0;
  std::array<int, 5> textX{};  // text columns: SV, state, azimuth, elevation, C/No
  int textY = 0;

  // Whether the row has a chart to draw into.
  bool HasChart() const { return wg > 0 && h > 2 && wc > 1; }
  // Chart x of sample n (0..9) of the newest cycle.
  int SampleX(int n) const { return w4 + s / 2 + n * s; }
  // Chart y of a C/No value; values outside 15..50 fall outside the chart.
  int SampleY(int cno) const;
  // Left edge of cycle box k (0..4) in chart coordinates; each box is wc wide.
  int BoxX(int k) const { return k * (wc - 1); }
};

// Strip-chart rows under a 30-pixel label band, laid out from the client
// size: the signal view's twelve channel rows and the wheel-tick graph's
// three rows.
template <std::size_t Rows>
struct ChartRowsLayout {
  int width = 0;
  int height = 0;
  int pitch = 0;  // row pitch, (height - 30) / Rows
  std::array<SignalRowGeometry, Rows> rows{};
  int scaleFontHeight = 0;  // the "50"/"15" figures, min(h / 3, 15), not below 0
  int minTrackWidth = 0;    // narrowest frame that keeps the texts, 210
};

// Row i of rows that lie pitch apart, with s pixels per sample.
SignalRowGeometry ChartRow(int i, int pitch, int s);
// Pixels per sample of a chart in a client width.
int ChartPixelsPerSample(int width);

template <std::size_t Rows>
ChartRowsLayout<Rows> LayoutChartRows(int width, int height) {
  ChartRowsLayout<Rows> l;
  l.width = width;
  l.height = height;
  l.pitch = (height - kSignalTopMargin) / static_cast<int>(Rows);
  const int s = ChartPixelsPerSample(width);
  for (std::size_t i = 0; i < Rows; ++i) l.rows[i] = ChartRow(static_cast<int>(i), l.pitch, s);
  const SignalRowGeometry& r0 = l.rows[0];
  l.scaleFontHeight = std::clamp(r0.h / 3, 0, 15);
  l.minTrackWidth = 2 * r0.textX[4] - r0.textX[3];
  return l;
}

using SignalLayout = ChartRowsLayout<kSignalRows>;

SignalLayout LayoutSignalView(int width, int height);

// A label above the first row.
struct SignalLabel {
  int x, y, w, h;
  std::string text;
  bool alignRight;
};
// "SV", "St", "Az", "El", "C/No" over the text columns; "-5 cycle", "-4" ..
// "-1" over the left third of cycle boxes 0..4 and "0" at the right end of
// box 4. Empty when the view is too short for a row.
std::vector<SignalLabel> SignalLabels(const SignalRowGeometry& firstRow);
inline std::vector<SignalLabel> SignalLabels(const SignalLayout& layout) {
  return SignalLabels(layout.rows[0]);
}

// The top of the legend strip in a client area of this height; the rows are
// laid out above it.
inline int SignalLegendTop(int height) {
  return std::max(0, height - kSignalLegendHeight);
}

// What lies under a point of the signal view.
enum class SignalSpot {
  kNone,
  kHeading,   // a label above the first row; column 0..4 the text columns, 5 the chart
  kRowText,   // a row's texts; column 0..4
  kRowChart,  // a row's strip chart
  kScale,     // the "50"/"15" figures right of a chart
  kLegend,    // the legend strip
};
struct SignalHit {
  SignalSpot spot = SignalSpot::kNone;
  int row = -1;
  int column = -1;
  bool operator==(const SignalHit&) const = default;
};
SignalHit HitSignalView(const SignalLayout& layout, int legendTop, int x, int y);

// The five texts of a channel row, each padded with blanks so that it
// covers a longer text drawn before it: SV id, state (hex), azimuth and
// elevation in whole degrees, average C/No.
std::array<std::string, 5> SignalRowTexts(const zelvo::TrackerChannel& ch);

}  // namespace zelvo::views
