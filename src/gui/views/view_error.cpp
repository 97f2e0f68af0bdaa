/*
 * Turns each delivery with MID 10 or 255 into a line of the error list: ErrorText formats it under
 * the current show flags, and a non-empty result is appended. The list's context menu changes
 * those flags or clears the list. The flags are read only when a message arrives, so a new choice
 * affects later messages, not lines already listed.
 */
#include "views/view_error.h"

#include <QMenu>

#include "dialogs/dlg_errors_display.h"
#include "messages/cdata.h"
#include "platform/host.h"

namespace zelvo::gui {

CViewError::CViewError(QWidget* parent) : CTextListView(kSlotError, parent) {
  List()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request gives a position in the list's viewport coordinates, and QMenu::exec needs global
  // ones, hence the mapping.
  connect(List(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowContextMenu(List()->viewport()->mapToGlobal(at)); });
}

void CViewError::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid != 10 && store->mid != 255) return;
  const std::string text = ErrorText(*store, m_Show);
  // An empty text adds no line.
  if (!text.empty()) AddText(text);
}

bool CViewError::ChooseErrorsToDisplay() {
  CDlgErrorsToDisplay dlg(m_Show, this);
  if (dlg.exec() != QDialog::Accepted) return false;
  m_Show = dlg.Result();
  return true;
}

void CViewError::ShowContextMenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("errorViewMenu"));
  QAction* choose = menu.addAction(QStringLiteral("&Errors To Display..."));
  QAction* clear = menu.addAction(QStringLiteral("&Clear"));
  QAction* picked = menu.exec(at);
  if (picked == choose) ChooseErrorsToDisplay();
  if (picked == clear) Clear();
}

}  // namespace zelvo::gui
