// CViewOutput: "Receiver Output View", one label line per received message.
#pragma once

#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewOutput : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewOutput(QWidget* parent = nullptr) : CTextListView(kSlotOutput, parent) {}
  void OnUpdate(int hint, CData* store) override;
};

}  // namespace zelvo::gui
