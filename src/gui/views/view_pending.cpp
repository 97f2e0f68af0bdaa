/*
 * Shows a greyed, centred, word-wrapped label with the slot's title over a note that the view is
 * not available, and ignores every update.
 */
#include "views/view_pending.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zelvo::gui {

CViewPending::CViewPending(int slot, QWidget* parent) : CView(slot, parent) {
  auto* label = new QLabel(
      QStringLiteral("%1\n\nThis view is not available yet.").arg(QString::fromUtf8(Info().title)),
      this);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  setAutoFillBackground(true);
}

}  // namespace zelvo::gui
