#include "app/window_arrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, const QSize& workspace) {
  const int n = static_cast<int>(minimums.size());
  if (n == 0) return {};
  const int W = workspace.width();
  const int H = workspace.height();
  const auto minOf = [&minimums](int i) { return minimums[static_cast<std::size_t>(i)]; };

  // The windows that need the most width share columns, so that few columns
  // have to be wide; within a column the windows keep their order.
  std::vector<int> byWidth(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) byWidth[static_cast<std::size_t>(i)] = i;
  std::stable_sort(byWidth.begin(), byWidth.end(),
                   [&](int a, int b) { return minOf(a).width() > minOf(b).width(); });
  // At most rows windows per column; a column also ends before a window
  // whose minimum height would take it past the workspace.
  const auto columns = [&](int rows) {
    std::vector<std::vector<int>> cols;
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
    for (std::vector<int>& col : cols) std::sort(col.begin(), col.end());
    return cols;
  };

  struct Choice {
    int rows = 1;
    long overflow = std::numeric_limits<long>::max();
    double aspectError = std::numeric_limits<double>::max();
  } best;
  for (int rows = 1; rows <= n; ++rows) {
    const std::vector<std::vector<int>> grid = columns(rows);
    const int cols = static_cast<int>(grid.size());
    long widths = 0;
    long overflowH = 0;
    for (const std::vector<int>& col : grid) {
      int w = 0;
      long h = 0;
      for (int i : col) {
        w = std::max(w, minOf(i).width());
        h += minOf(i).height();
      }
      widths += w;
      overflowH = std::max(overflowH, h - H);
    }
    const long overflow = std::max(0L, widths - W) + std::max(0L, overflowH);
    const double cellW = static_cast<double>(W) / cols;
    const double cellH = static_cast<double>(H) / rows;
    const double aspectError =
        cellH > 0 && cellW > 0 ? std::fabs(std::log(cellW / cellH / (4.0 / 3.0))) : 1e9;
    if (overflow < best.overflow || (overflow == best.overflow && aspectError < best.aspectError))
      best = {rows, overflow, aspectError};
  }

  const std::vector<std::vector<int>> cols = columns(best.rows);
  std::vector<int> colMin;
  for (const std::vector<int>& col : cols) {
    int w = 0;
    for (int i : col) w = std::max(w, minOf(i).width());
    colMin.push_back(w);
  }
  const std::vector<int> colWidth = Share(W, colMin);
  std::vector<QRect> rects(static_cast<std::size_t>(n));
  int x = 0;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    std::vector<int> rowMin;
    for (int i : cols[c]) rowMin.push_back(minOf(i).height());
    const std::vector<int> heights = Share(H, rowMin);
    int y = 0;
    for (std::size_t k = 0; k < cols[c].size(); ++k) {
      rects[static_cast<std::size_t>(cols[c][k])] = QRect(x, y, colWidth[c], heights[k]);
      y += heights[k];
    }
    x += colWidth[c];
  }
  return rects;
}

}  // namespace zelvo::gui
