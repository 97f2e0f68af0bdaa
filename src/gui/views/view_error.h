// CViewError: "Error View", the receiver's error messages in the three Error
// ID ranges and the program's own warnings. Its context menu opens "Errors
// To Display", which chooses the ranges shown.
#pragma once

#include "views/text_lines.h"
#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewError : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewError(QWidget* parent = nullptr);
  void OnUpdate(int hint, CData* store) override;

  const ErrorShowFlags& ShowFlags() const { return m_Show; }
  // Opens "Errors To Display"; OK takes the choice. Returns whether OK was
  // pressed.
  bool ChooseErrorsToDisplay();

 private:
  void ShowContextMenu(const QPoint& at);

  ErrorShowFlags m_Show{true, true, true};
};

}  // namespace zelvo::gui
