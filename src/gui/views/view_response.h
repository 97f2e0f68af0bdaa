// CViewResponse: "Response View", the receiver's answers to polls and
// commands in readable form.
#pragma once

#include "views/text_lines.h"
#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewResponse : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewResponse(QWidget* parent = nullptr) : CTextListView(kSlotResponse, parent) {}
  void OnUpdate(int hint, CData* store) override;

 private:
  ResponseState m_State;
};

}  // namespace zelvo::gui
