// Where the MDI windows go: a placement brought back into the area that can
// show it, and the Cascade and Tile arrangements, which never make a window
// smaller than its minimum and keep every window inside the workspace when
// the workspace can hold them.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace zelvo::gui {

// r moved (and, when it is larger than area, shrunk, though never below
// minimum) so that it lies inside area. A rectangle that cannot fit even at
// its minimum keeps its top-left corner at the area's.
QRect ClampRect(const QRect& r, const QRect& area, const QSize& minimum = QSize(0, 0));

// Cascade: windows stepped down and to the right, each as large as the
// remaining space allows and at least its minimum. The step is step, or less
// (never below minStep, which keeps a title bar readable) when that lets
// every window into one run; otherwise a run that would leave the workspace
// starts again at the top, shifted to the right. One rectangle per minimum,
// in the same order (the last one ends on top).
std::vector<QRect> CascadeLayout(const std::vector<QSize>& minimums, const QSize& workspace,
                                 int step, int minStep);

// Tile: the windows in columns filled top to bottom, the column count chosen
// so that every window gets at least its minimum and the cells are as near to
// 4:3 as possible; the space left over is shared out. A workspace too crowded
// for columns gets rows filled left to right, where they hold every minimum,
// and one more crowded still gets bands across (or down) it, in which short
// windows are stacked beside tall ones. When nothing holds all minimums, the
// arrangement that overflows least is used.
std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, const QSize& workspace);

}  // namespace zelvo::gui
