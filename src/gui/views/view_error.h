// CViewError: "Error View", the receiver's error messages in the three Error
// ID ranges and the program's own warnings.
#pragma once

#include "views/text_lines.h"
#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewError : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewError(QWidget* parent = nullptr) : CTextListView(kSlotError, parent) {}
  void OnUpdate(int hint, CData* store) override;

 private:
  ErrorShowFlags m_Show{true, true, true};
};

}  // namespace zelvo::gui
