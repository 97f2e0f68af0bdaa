#include "views_model/signal_layout.h"

#include <algorithm>
#include <cstdio>

namespace zelvo::views {

int SignalRowGeometry::SampleY(int cno) const {
  const double scaled = static_cast<double>(cno - kCnoScaleMin) / (kCnoScaleMax - kCnoScaleMin);
  return h - (static_cast<int>(scaled * (h - 4)) + 3);
}

int ChartPixelsPerSample(int width) {
  return (width - kSignalTextLeft - kSignalTextRight - 25) / 50;
}

SignalRowGeometry ChartRow(int i, int pitch, int s) {
  SignalRowGeometry r;
  r.top = kSignalTopMargin + i * pitch;
  r.bottom = r.top + pitch - 5;
  r.s = s;
  r.wg = 50 * s + 2;
  r.wc = 10 * s + 1;
  r.w4 = 40 * s + 1;
  r.h = r.bottom - r.top + 1;
  r.graphRight = kSignalTextRight + r.wg;
  const int span = kSignalTextRight - kSignalTextLeft;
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

std::array<std::string, 5> SignalRowTexts(const zelvo::TrackerChannel& ch) {
  const int svid = ch.svid;
  const unsigned state = ch.state;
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
