/*
 * Derives the signal view's pixel geometry from the client size and maps points back onto it.
 * ChartPixelsPerSample and ChartRow size each row's chart and text columns, and SignalLabels
 * places the heading band from the first row. HitSignalView reuses the same constants and rows to
 * tell what lies under a point, so both sides must change together. SignalRowTexts formats one
 * channel's five columns.
 */
#include "views_model/signal_layout.h"

#include <algorithm>
#include <cstdio>

namespace zelvo::views {

// C/No 50 maps to 1 and C/No 15 maps to h - 3, so with h 14 the chart spans y 1 to 11, higher
// values lying higher.
int SignalRowGeometry::SampleY(int cno) const {
  const double scaled = static_cast<double>(cno - kCnoScaleMin) / (kCnoScaleMax - kCnoScaleMin);
  return h - (static_cast<int>(scaled * (h - 4)) + 3);
}

int ChartPixelsPerSample(int width) {
  // At the minimum width 390 this gives (390 - 240) / 50 = 3; the remainder of the division is
  // left unused.
  return (width - kSignalTextLeft - kSignalTextRight - 25) / 50;
}

SignalRowGeometry ChartRow(int i, int pitch, int s) {
  SignalRowGeometry r;
  r.top = kSignalTopMargin + i * pitch;
  // Leaves five pixels between rows: pitch 18 from top 30 gives bottom 43 and h 14.
  r.bottom = r.top + pitch - 5;
  r.s = s;
  // With s 3 this gives wg 152, wc 31 and w4 121; neighbouring boxes share a border pixel, so BoxX
  // steps by 30 and box 4 ends at 151, inside wg.
  r.wg = 50 * s + 2;
  r.wc = 10 * s + 1;
  r.w4 = 40 * s + 1;
  r.h = r.bottom - r.top + 1;
  r.graphRight = kSignalTextRight + r.wg;
  const int span = kSignalTextRight - kSignalTextLeft;
  // Five columns 41 pixels apart, at x 5, 46, 87, 128 and 169.
  for (int k = 0; k < 5; ++k) r.textX[static_cast<std::size_t>(k)] = kSignalTextLeft + span * k / 5;
  r.textY = r.top;
  return r;
}

SignalLayout LayoutSignalView(int width, int height) {
  return LayoutChartRows<kSignalRows>(width, height);
}

std::vector<SignalLabel> SignalLabels(const SignalRowGeometry& r) {
  std::vector<SignalLabel> labels;
  if (r.h <= 0) return labels;
  const int y = r.top - 20;
  const int column = (kSignalTextRight - kSignalTextLeft) / 5;
  static const char* const kColumns[] = {"SV", "St", "Az", "El"};
  for (int k = 0; k < 4; ++k)
    labels.push_back({r.textX[static_cast<std::size_t>(k)], y, column, 20, kColumns[k], false});
  // With a column of 41, the C/No label starts 10 pixels earlier and is 51 wide.
  labels.push_back({r.textX[4] - column / 4, y, column + column / 4, 20, "C/No", false});
  if (!r.HasChart()) return labels;
  for (int k = 0; k < kSignalCycles; ++k) {
    char text[16];
    if (k == 0)
      std::snprintf(text, sizeof text, "%d cycle", k - kSignalCycles);
    else
      std::snprintf(text, sizeof text, "%d", k - kSignalCycles);
    labels.push_back({kSignalTextRight + r.BoxX(k), y, r.wc / 3, 20, text, false});
  }
  const int box4 = kSignalTextRight + r.BoxX(4);
  labels.push_back({box4 + r.wc / 3, y, r.wc - r.wc / 3, 20, "0", true});
  return labels;
}

SignalHit HitSignalView(const SignalLayout& l, int legendTop, int x, int y) {
  if (x < 0 || y < 0 || x >= l.width) return {};
  // The legend is tested before the rows, so it wins over any row.
  if (y >= legendTop) return {SignalSpot::kLegend, -1, -1};
  const SignalRowGeometry& r0 = l.rows[0];
  if (l.pitch <= 0 || r0.h <= 0) return {};
  const int column = (kSignalTextRight - kSignalTextLeft) / 5;
  const auto textColumn = [&](int px) {
    if (px < kSignalTextLeft || px >= kSignalTextRight) return -1;
    return std::min(4, (px - kSignalTextLeft) / column);
  };
  if (y < r0.top) {
    if (y < r0.top - 20) return {};
    const int k = textColumn(x);
    if (k >= 0) return {SignalSpot::kHeading, -1, k};
    if (r0.HasChart() && x >= kSignalTextRight && x < r0.graphRight)
      return {SignalSpot::kHeading, -1, 5};
    return {};
  }
  // The five-pixel gap below a row counts as that row: with pitch 18, y 44 to 47 still gives row
  // 0.
  const int row = (y - kSignalTopMargin) / l.pitch;
  if (row >= kSignalRows) return {};
  const SignalRowGeometry& r = l.rows[static_cast<std::size_t>(row)];
  const int k = textColumn(x);
  if (k >= 0) return {SignalSpot::kRowText, row, k};
  if (!r.HasChart()) return {};
  if (x >= kSignalTextRight && x < r.graphRight) return {SignalSpot::kRowChart, row, -1};
  // Anything right of the chart counts as the scale, however wide the view is.
  if (x >= r.graphRight) return {SignalSpot::kScale, row, -1};
  return {};
}

std::array<std::string, 5> SignalRowTexts(const zelvo::TrackerChannel& ch) {
  const int svid = ch.svid;
  const unsigned state = ch.state;
  // A raw azimuth of 100 reads 150, and a raw elevation of 90 reads 45 degrees.
  const int azimuth = static_cast<int>(ch.azimuth * 1.5);
  const int elevation = static_cast<int>(ch.elevation * 0.5);
  const int cno = ch.avgCno;
  char buf[5][32];
  std::snprintf(buf[0], sizeof buf[0], "%3d       ", svid);
  std::snprintf(buf[1], sizeof buf[1], "%02X       ", state);
  std::snprintf(buf[2], sizeof buf[2], "%-9d ", azimuth);
  std::snprintf(buf[3], sizeof buf[3], "%-9d ", elevation);
  std::snprintf(buf[4], sizeof buf[4], "%02d ", cno);
  return {buf[0], buf[1], buf[2], buf[3], buf[4]};
}

}  // namespace zelvo::views
