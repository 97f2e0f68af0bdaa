/*
 * Places the radar view's satellite labels and finds the satellites under a point.
 * PlaceRadarLabels makes two passes. First, each satellite whose centred label and body are clear
 * of the others keeps its label inside the body. Then each remaining satellite, in request order,
 * scores the 48 rectangles from Candidates by how much area they overlap every symbol and every
 * label placed so far, and takes the cheapest. RadarSatellitesAt is meant to receive the same
 * requests and scale together with the places PlaceRadarLabels returned. All rectangles are right
 * and bottom exclusive.
 */
#include "views_model/radar_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelvo::views {
namespace {

int Scaled(int v, double scale) {
  return static_cast<int>(std::lround(v * scale));
}

std::int64_t OverlapArea(const PixelRect& a, const PixelRect& b) {
  // Widths and heights are kept in 64 bits so the product cannot overflow. A zero or negative
  // extent means the rectangles are disjoint and gives 0.
  const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

bool Within(const PixelRect& r, const PixelRect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}

PixelRect Sized(int left, int top, int w, int h) {
  return {left, top, left + w, top + h};
}

// The places around a symbol's bounds b, nearest first: right, left, above,
// below, then the four corners; each ring a label's height further out.
std::vector<std::pair<PixelRect, int>> Candidates(const PixelRect& b, PixelPoint c, int w, int h,
                                                  int gap) {
  std::vector<std::pair<PixelRect, int>> out;
  // The step is at least 4 so the rings stay apart even for tiny labels. With gap 2 and height 12,
  // the rings sit 2, 14, 26, 38, 50 and 62 pixels out.
  const int step = std::max(h, 4);
  for (int ring = 0; ring < 6; ++ring) {
    const int d = gap + ring * step;
    const int midTop = c.y - h / 2, midLeft = c.x - w / 2;
    out.push_back({Sized(b.right + d, midTop, w, h), ring});
    out.push_back({Sized(b.left - d - w, midTop, w, h), ring});
    out.push_back({Sized(midLeft, b.top - d - h, w, h), ring});
    out.push_back({Sized(midLeft, b.bottom + d, w, h), ring});
    out.push_back({Sized(b.right + d, b.top - d - h, w, h), ring});
    out.push_back({Sized(b.right + d, b.bottom + d, w, h), ring});
    out.push_back({Sized(b.left - d - w, b.top - d - h, w, h), ring});
    out.push_back({Sized(b.left - d - w, b.bottom + d, w, h), ring});
  }
  return out;
}

PixelRect Body(PixelPoint at, int labelLength, double scale) {
  const int rx = Scaled(labelLength < 3 ? 8 : 10, scale);
  const int ry = Scaled(labelLength < 3 ? 8 : 7, scale);
  // The radii match SymbolAt's body. The +1 lets the exclusive right and bottom edges include the
  // pixel at centre + radius.
  return {at.x - rx, at.y - ry, at.x + rx + 1, at.y + ry + 1};
}

}  // namespace

bool Overlaps(const PixelRect& a, const PixelRect& b) {
  return OverlapArea(a, b) > 0;
}

PixelRect SymbolBounds(PixelPoint at, int labelLength, double scale) {
  (void)labelLength;  // the arms and bars reach further than either body
  const int rx = Scaled(14, scale), ry = Scaled(11, scale);
  // 14 is how far the arms and bars reach and 11 is the bracket height, so at scale 1 the bounds
  // are 29 by 23.
  return {at.x - rx, at.y - ry, at.x + rx + 1, at.y + ry + 1};
}

std::vector<RadarLabelPlace> PlaceRadarLabels(const std::vector<RadarLabelRequest>& sats,
                                              double scale, const PixelRect& bounds) {
  const std::size_t n = sats.size();
  std::vector<PixelRect> symbols(n), bodies(n);
  for (std::size_t i = 0; i < n; ++i) {
    symbols[i] = SymbolBounds(sats[i].at, sats[i].labelLength, scale);
    bodies[i] = Body(sats[i].at, sats[i].labelLength, scale);
  }
  std::vector<RadarLabelPlace> places(n);
  std::vector<bool> placed(n, false);

  // Alone: the label stays in the body, as long as no other symbol reaches
  // the label or the body.
  for (std::size_t i = 0; i < n; ++i) {
    const RadarLabelRequest& s = sats[i];
    // The label is centred on the symbol's centre. Integer halving puts a 15-wide label's left
    // edge 7 pixels to the left of the centre.
    const PixelRect inside = Sized(s.at.x - s.width / 2, s.at.y - s.height / 2, s.width, s.height);
    bool alone = true;
    for (std::size_t j = 0; j < n && alone; ++j)
      if (j != i && (Overlaps(symbols[j], inside) || Overlaps(bodies[j], bodies[i]))) alone = false;
    if (!alone) continue;
    places[i] = {inside, true, false};
    placed[i] = true;
  }

  // In a cluster: the first place around the symbol that stays in bounds
  // and covers neither a symbol nor a label placed before it.
  const int gap = std::max(1, Scaled(2, scale));
  for (std::size_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    const RadarLabelRequest& s = sats[i];
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    RadarLabelPlace best;
    for (const auto& [rect, ring] : Candidates(symbols[i], s.at, s.width, s.height, gap)) {
      std::int64_t cost = 0;
      for (std::size_t j = 0; j < n; ++j) {
        cost += OverlapArea(rect, symbols[j]);
        if (placed[j]) cost += OverlapArea(rect, places[j].rect);
      }
      // Out of bounds is worse than any overlap inside them.
      if (!Within(rect, bounds)) cost += std::int64_t{1} << 40;
      // The strict comparison keeps the earliest of equally costly candidates, so nearer rings and
      // then right, left, above and below win ties. A cost of 0 ends the search.
      if (cost < bestCost) {
        bestCost = cost;
        // A leader line is drawn only for rings beyond the first, which is the one next to the
        // symbol.
        best = {rect, false, ring > 0};
        if (cost == 0) break;
      }
    }
    places[i] = best;
    placed[i] = true;
  }
  return places;
}

std::vector<int> RadarSatellitesAt(const std::vector<RadarLabelRequest>& sats,
                                   const std::vector<RadarLabelPlace>& places, double scale,
                                   PixelPoint point) {
  const auto holds = [point](const PixelRect& r) {
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  };
  std::vector<std::pair<long, int>> hits;
  for (std::size_t i = 0; i < sats.size(); ++i) {
    const bool onSymbol = holds(SymbolBounds(sats[i].at, sats[i].labelLength, scale));
    // If places is shorter than sats, the satellites without a place are found only by their
    // symbol.
    const bool onLabel = i < places.size() && holds(places[i].rect);
    if (!onSymbol && !onLabel) continue;
    const long dx = point.x - sats[i].at.x, dy = point.y - sats[i].at.y;
    // A label counts as a hit right on its satellite.
    hits.push_back({onLabel ? 0 : dx * dx + dy * dy, static_cast<int>(i)});
  }
  // The stable sort keeps request order among equal keys, for example among several label hits.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> out;
  for (const auto& h : hits) out.push_back(h.second);
  return out;
}

}  // namespace zelvo::views
