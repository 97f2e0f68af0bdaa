// CViewAuxOutput: "Aux Output View", data from the auxiliary port and the
// wheel-tick report, whose lines also go to the log.
#pragma once

#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewAuxOutput : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewAuxOutput(QWidget* parent = nullptr) : CTextListView(kSlotAuxOutput, parent) {}
  void OnUpdate(int hint, CData* store) override;
};

}  // namespace zelvo::gui
