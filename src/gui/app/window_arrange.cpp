#include "app/window_arrange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace zelvo::gui {
namespace {

// Sizes of at least their minimum that share total out as evenly as the
// minimums allow; when the minimums alone exceed total, the minimums.
std::vector<int> Share(int total, const std::vector<int>& minimums) {
  const std::size_t n = minimums.size();
  std::vector<int> sizes(minimums);
  std::vector<bool> fixed(n, false);
  // Water filling: a part whose minimum is above the even share keeps its
  // minimum; the others share what is left.
  for (;;) {
    int left = total;
    int open = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i])
        left -= minimums[i];
      else
        ++open;
    }
    if (open == 0 || left <= 0) return minimums;
    const int even = left / open;
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fixed[i] && minimums[i] > even) {
        fixed[i] = true;
        changed = true;
      }
    }
    if (changed) continue;
    int rest = left - even * open;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i]) {
        sizes[i] = minimums[i];
      } else {
        sizes[i] = even + (rest > 0 ? 1 : 0);
        if (rest > 0) --rest;
      }
    }
    return sizes;
  }
}

}  // namespace

QRect ClampRect(const QRect& r, const QRect& area, const QSize& minimum) {
  QSize size = r.size().boundedTo(area.size()).expandedTo(minimum);
  QPoint at = r.topLeft();
  at.setX(std::max(area.left(), std::min(at.x(), area.left() + area.width() - size.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.top() + area.height() - size.height())));
  return QRect(at, size);
}

std::vector<QRect> CascadeLayout(const std::vector<QSize>& minimums, const QSize& workspace,
                                 int step, int minStep) {
  std::vector<QRect> rects;
  const int n = static_cast<int>(minimums.size());
  if (n == 0) return rects;
  minStep = std::max(minStep, 1);
  step = std::max(step, minStep);
  QSize largest(0, 0);
  for (const QSize& m : minimums) largest = largest.expandedTo(m);
  if (n > 1) {
    // A closer step that still fits every window into one run.
    const int fit = std::min((workspace.width() - largest.width()) / (n - 1),
                             (workspace.height() - largest.height()) / (n - 1));
    step = std::max(minStep, std::min(step, fit));
  }
  // Windows per run: as many as leave room for the largest minimum.
  int run = n;
  run = std::min(run, (workspace.width() - largest.width()) / step + 1);
  run = std::min(run, (workspace.height() - largest.height()) / step + 1);
  run = std::max(run, 1);
  const QSize common(workspace.width() - (run - 1) * step, workspace.height() - (run - 1) * step);
  const QRect area(QPoint(0, 0), workspace);
  for (int i = 0; i < n; ++i) {
    const int k = i % run;
    const int shift = (i / run) * step * 2;
    const QRect r(QPoint(k * step + shift, k * step),
                  common.expandedTo(minimums[static_cast<std::size_t>(i)]));
    rects.push_back(ClampRect(r, area, minimums[static_cast<std::size_t>(i)]));
  }
  return rects;
}

namespace {

// Windows (indices into the minimums) grouped into columns, top to bottom.
using Columns = std::vector<std::vector<int>>;

struct TilePlan {
  Columns columns;
  long overflow = std::numeric_limits<long>::max();  // pixels beyond the workspace
  double aspectError = std::numeric_limits<double>::max();
};

// How far the columns reach beyond the workspace, and how far their cells
// are from the aspect (width / height) wanted.
TilePlan Rate(Columns columns, const std::vector<QSize>& minimums, const QSize& workspace,
              double aspect) {
  long widths = 0;
  long overflowH = 0;
  std::size_t rows = 1;
  for (std::vector<int>& col : columns) {
    std::sort(col.begin(), col.end());  // within a column the windows keep their order
    int w = 0;
    long h = 0;
    for (int i : col) {
      w = std::max(w, minimums[static_cast<std::size_t>(i)].width());
      h += minimums[static_cast<std::size_t>(i)].height();
    }
    widths += w;
    overflowH = std::max(overflowH, h - workspace.height());
    rows = std::max(rows, col.size());
  }
  TilePlan plan;
  plan.overflow = std::max(0L, widths - workspace.width()) + std::max(0L, overflowH);
  const double cellW = static_cast<double>(workspace.width()) / static_cast<double>(columns.size());
  const double cellH = static_cast<double>(workspace.height()) / static_cast<double>(rows);
  plan.aspectError = cellH > 0 && cellW > 0 ? std::fabs(std::log(cellW / cellH / aspect)) : 1e9;
  plan.columns = std::move(columns);
  return plan;
}

// The best grouping into columns. The windows that need the most width
// share columns, so that few columns have to be wide. Tried: at most so many
// windows per column, a column ending before a window whose minimum height
// would take it past the workspace; and, for a crowded workspace, each
// window (widest first) put into the first column that still has the
// height for it.
TilePlan PlanColumns(const std::vector<QSize>& minimums, const QSize& workspace, double aspect) {
  const int n = static_cast<int>(minimums.size());
  const int H = workspace.height();
  const auto minOf = [&minimums](int i) { return minimums[static_cast<std::size_t>(i)]; };
  std::vector<int> byWidth(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) byWidth[static_cast<std::size_t>(i)] = i;
  std::stable_sort(byWidth.begin(), byWidth.end(),
                   [&](int a, int b) { return minOf(a).width() > minOf(b).width(); });

  TilePlan best;
  const auto consider = [&](Columns columns) {
    TilePlan plan = Rate(std::move(columns), minimums, workspace, aspect);
    if (plan.overflow < best.overflow ||
        (plan.overflow == best.overflow && plan.aspectError < best.aspectError))
      best = std::move(plan);
  };
  for (int rows = 1; rows <= n; ++rows) {
    Columns cols;
    long height = 0;
    for (int i : byWidth) {
      if (cols.empty() || static_cast<int>(cols.back().size()) >= rows ||
          (!cols.back().empty() && height + minOf(i).height() > H)) {
        cols.emplace_back();
        height = 0;
      }
      cols.back().push_back(i);
      height += minOf(i).height();
    }
    consider(std::move(cols));
  }
  Columns firstFit;
  std::vector<long> heights;
  for (int i : byWidth) {
    std::size_t c = 0;
    while (c < firstFit.size() && heights[c] + minOf(i).height() > H) ++c;
    if (c == firstFit.size()) {
      firstFit.emplace_back();
      heights.push_back(0);
    }
    firstFit[c].push_back(i);
    heights[c] += minOf(i).height();
  }
  consider(std::move(firstFit));
  return best;
}

// The columns laid out: each as wide as the workspace allows and its
// widest minimum needs, its windows sharing its height likewise.
std::vector<QRect> PlaceColumns(const Columns& cols, const std::vector<QSize>& minimums,
                                const QSize& workspace) {
  std::vector<int> colMin;
  for (const std::vector<int>& col : cols) {
    int w = 0;
    for (int i : col) w = std::max(w, minimums[static_cast<std::size_t>(i)].width());
    colMin.push_back(w);
  }
  const std::vector<int> colWidth = Share(workspace.width(), colMin);
  std::vector<QRect> rects(minimums.size());
  int x = 0;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    std::vector<int> rowMin;
    for (int i : cols[c]) rowMin.push_back(minimums[static_cast<std::size_t>(i)].height());
    const std::vector<int> heights = Share(workspace.height(), rowMin);
    int y = 0;
    for (std::size_t k = 0; k < cols[c].size(); ++k) {
      rects[static_cast<std::size_t>(cols[c][k])] = QRect(x, y, colWidth[c], heights[k]);
      y += heights[k];
    }
    x += colWidth[c];
  }
  return rects;
}

// Bands across the workspace, each of stacks side by side, each stack of
// windows one above the other: a band is as tall as its tallest stack
// needs, so short windows stacked two or three high fill the height a tall
// neighbour leaves them.
struct Stack {
  std::vector<int> windows;
  int width = 0;   // the widest minimum
  int height = 0;  // the minimums' sum
};
struct Band {
  std::vector<Stack> stacks;
  int height = 0;  // set by its first (tallest) window
  int width = 0;   // the stacks' widths' sum
};
struct BandPlan {
  std::vector<Band> bands;
  long overflow = std::numeric_limits<long>::max();
};

// The windows placed in the order given, each where it adds least width:
// on a stack of a band with the height left for it, else as a new stack in
// a band with the width left for it, else in a new band below.
BandPlan PackBands(const std::vector<QSize>& minimums, const std::vector<int>& order,
                   const QSize& workspace) {
  BandPlan plan;
  for (int i : order) {
    const QSize m = minimums[static_cast<std::size_t>(i)];
    int bestBand = -1;
    int bestStack = -1;
    long bestGrowth = std::numeric_limits<long>::max();
    long bestLeft = std::numeric_limits<long>::max();
    const auto consider = [&](int band, int stack, long growth, long left) {
      if (growth < bestGrowth || (growth == bestGrowth && left < bestLeft)) {
        bestBand = band;
        bestStack = stack;
        bestGrowth = growth;
        bestLeft = left;
      }
    };
    for (std::size_t b = 0; b < plan.bands.size(); ++b) {
      const Band& band = plan.bands[b];
      for (std::size_t k = 0; k < band.stacks.size(); ++k) {
        const Stack& stack = band.stacks[k];
        const int growth = std::max(0, m.width() - stack.width);
        if (stack.height + m.height() <= band.height && band.width + growth <= workspace.width())
          consider(static_cast<int>(b), static_cast<int>(k), growth,
                   band.height - stack.height - m.height());
      }
      if (m.height() <= band.height && band.width + m.width() <= workspace.width())
        consider(static_cast<int>(b), -1, m.width(), band.height - m.height());
    }
    if (bestBand < 0) {
      plan.bands.emplace_back();
      plan.bands.back().height = m.height();
      bestBand = static_cast<int>(plan.bands.size()) - 1;
    }
    Band& band = plan.bands[static_cast<std::size_t>(bestBand)];
    if (bestStack < 0) {
      band.stacks.emplace_back();
      bestStack = static_cast<int>(band.stacks.size()) - 1;
    }
    Stack& stack = band.stacks[static_cast<std::size_t>(bestStack)];
    band.width += std::max(0, m.width() - stack.width);
    stack.width = std::max(stack.width, m.width());
    stack.height += m.height();
    stack.windows.push_back(i);
  }
  long height = 0;
  long wider = 0;
  for (const Band& band : plan.bands) {
    height += band.height;
    wider = std::max(wider, static_cast<long>(band.width) - workspace.width());
  }
  plan.overflow = std::max(0L, height - workspace.height()) + wider;
  return plan;
}

// The best banding found: the windows tallest first, then the same order
// with a few windows exchanged, try after try (the same tries every time),
// until one fits.
BandPlan PlanBands(const std::vector<QSize>& minimums, const QSize& workspace) {
  std::vector<int> tallestFirst(minimums.size());
  std::iota(tallestFirst.begin(), tallestFirst.end(), 0);
  std::stable_sort(tallestFirst.begin(), tallestFirst.end(), [&minimums](int a, int b) {
    return minimums[static_cast<std::size_t>(a)].height() >
           minimums[static_cast<std::size_t>(b)].height();
  });
  constexpr int kTries = 3000;
  std::mt19937 shuffle(1);
  BandPlan best;
  for (int t = 0; t < kTries && best.overflow > 0; ++t) {
    std::vector<int> order = tallestFirst;
    for (int swaps = t == 0 ? 0 : 1 + t % 6; swaps > 0 && order.size() > 1; --swaps)
      std::swap(order[shuffle() % order.size()], order[shuffle() % order.size()]);
    BandPlan plan = PackBands(minimums, order, workspace);
    if (plan.overflow < best.overflow) best = std::move(plan);
  }
  // In reading order: the stacks of a band and the windows of a stack as
  // the windows come.
  for (Band& band : best.bands) {
    for (Stack& stack : band.stacks) std::sort(stack.windows.begin(), stack.windows.end());
    std::sort(band.stacks.begin(), band.stacks.end(),
              [](const Stack& a, const Stack& b) { return a.windows.front() < b.windows.front(); });
  }
  return best;
}

// The bands laid out: each as tall as the workspace allows and its minimum
// needs, its stacks sharing the width and each stack's windows the band's
// height likewise.
std::vector<QRect> PlaceBands(const BandPlan& plan, const std::vector<QSize>& minimums,
                              const QSize& workspace) {
  std::vector<int> bandMin;
  for (const Band& band : plan.bands) bandMin.push_back(band.height);
  const std::vector<int> bandHeight = Share(workspace.height(), bandMin);
  std::vector<QRect> rects(minimums.size());
  int y = 0;
  for (std::size_t b = 0; b < plan.bands.size(); ++b) {
    const Band& band = plan.bands[b];
    std::vector<int> stackMin;
    for (const Stack& stack : band.stacks) stackMin.push_back(stack.width);
    const std::vector<int> widths = Share(workspace.width(), stackMin);
    int x = 0;
    for (std::size_t k = 0; k < band.stacks.size(); ++k) {
      std::vector<int> rowMin;
      for (int i : band.stacks[k].windows)
        rowMin.push_back(minimums[static_cast<std::size_t>(i)].height());
      const std::vector<int> heights = Share(bandHeight[b], rowMin);
      int top = y;
      for (std::size_t r = 0; r < band.stacks[k].windows.size(); ++r) {
        rects[static_cast<std::size_t>(band.stacks[k].windows[r])] =
            QRect(x, top, widths[k], heights[r]);
        top += heights[r];
      }
      x += widths[k];
    }
    y += bandHeight[b];
  }
  return rects;
}

std::vector<QRect> Transposed(std::vector<QRect> rects) {
  for (QRect& r : rects) r = QRect(r.y(), r.x(), r.height(), r.width());
  return rects;
}

}  // namespace

std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, const QSize& workspace) {
  if (minimums.empty()) return {};
  const TilePlan columns = PlanColumns(minimums, workspace, 4.0 / 3.0);
  if (columns.overflow == 0) return PlaceColumns(columns.columns, minimums, workspace);
  // A crowded workspace may hold the windows in rows where columns fail:
  // the same planning with width and height exchanged.
  std::vector<QSize> transposed;
  for (const QSize& m : minimums) transposed.push_back(m.transposed());
  const TilePlan rows = PlanColumns(transposed, workspace.transposed(), 3.0 / 4.0);
  if (rows.overflow == 0)
    return Transposed(PlaceColumns(rows.columns, transposed, workspace.transposed()));
  // Fuller still: bands of stacked windows across the workspace, or down it.
  const BandPlan across = PlanBands(minimums, workspace);
  if (across.overflow == 0) return PlaceBands(across, minimums, workspace);
  const BandPlan down = PlanBands(transposed, workspace.transposed());
  if (down.overflow == 0) return Transposed(PlaceBands(down, transposed, workspace.transposed()));
  // Nothing holds every minimum: what overflows least.
  const long least = std::min({columns.overflow, rows.overflow, across.overflow, down.overflow});
  if (columns.overflow == least) return PlaceColumns(columns.columns, minimums, workspace);
  if (rows.overflow == least)
    return Transposed(PlaceColumns(rows.columns, transposed, workspace.transposed()));
  if (across.overflow == least) return PlaceBands(across, minimums, workspace);
  return Transposed(PlaceBands(down, transposed, workspace.transposed()));
}

}  // namespace zelvo::gui
