// Where the radar view writes the SV ids of its satellites. A satellite that
// stands alone keeps its label inside its body; in a cluster the labels move
// beside their symbols, each to the first free place around its own symbol,
// so that no two labels overlap and no label covers a symbol. Labels that
// had to move further than next to their symbol get a leader line.
#pragma once

#include <vector>

#include "views_model/radar_geometry.h"

namespace zelvo::views {

// A satellite to label: its symbol's centre, its label's length in
// characters (which chooses the symbol's body) and the label's size in
// logical pixels.
struct RadarLabelRequest {
  PixelPoint at;
  int labelLength = 2;
  int width = 0;
  int height = 0;
};

struct RadarLabelPlace {
  PixelRect rect;       // where the text goes
  bool inside = false;  // in the symbol's body (the text is on the body's colour)
  bool leader = false;  // apart from its symbol: joined to it by a line
};

// The whole symbol at a scale: body, panel arms and the bars or brackets.
PixelRect SymbolBounds(PixelPoint at, int labelLength, double scale);

// Whether two rectangles (right and bottom exclusive) share a pixel.
bool Overlaps(const PixelRect& a, const PixelRect& b);

// One place per request, in the same order. Labels stay inside bounds where
// any free place does; when none is free (a crowd larger than the plot can
// hold) the place that covers least is taken.
std::vector<RadarLabelPlace> PlaceRadarLabels(const std::vector<RadarLabelRequest>& sats,
                                              double scale, const PixelRect& bounds);

// The satellites whose symbol or label holds the point, nearest centre
// first (several when symbols lie on top of each other).
std::vector<int> RadarSatellitesAt(const std::vector<RadarLabelRequest>& sats,
                                   const std::vector<RadarLabelPlace>& places, double scale,
                                   PixelPoint point);

}  // namespace zelvo::views
