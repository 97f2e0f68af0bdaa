// CViewPending: stands in the slot of a view kind that this version does not
// draw yet. It has the slot's title, settings section and placement, so that
// the slot opens, closes and is remembered like any other.
#pragma once

#include "views/view.h"

namespace zelvo::gui {

class CViewPending : public CView {
  Q_OBJECT
 public:
  explicit CViewPending(int slot, QWidget* parent = nullptr);
  void OnUpdate(int, CData*) override {}
};

}  // namespace zelvo::gui
