// CViewConnection: the hidden view that exists while a data source is open.
#pragma once

#include "views/view.h"

namespace zelvo::gui {

class CViewConnection : public CView {
  Q_OBJECT
 public:
  explicit CViewConnection(QWidget* parent = nullptr);
  void OnInitialUpdate() override {}
  void OnUpdate(int, CData*) override {}
};

}  // namespace zelvo::gui
