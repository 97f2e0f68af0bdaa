/*
 * Lets the user tick which of three error classes to show; the constructor seeds the three
 * checkboxes from the caller's flags, and Result reads their states back in the same order.
 */
#include "dialogs/dlg_errors_display.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace zelvo::gui {

CDlgErrorsToDisplay::CDlgErrorsToDisplay(const std::array<bool, 3>& show, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Errors To Display"));
  setObjectName(QStringLiteral("CDlgErrorsToDisplay"));
  auto* layout = new QVBoxLayout(this);
  static const char* const kTexts[] = {"&Notification (least severe)", "&Warnings",
                                       "&Alert (most severe)"};
  // Index i ties show[i], kTexts[i] and the object name together, e.g. i = 2 is the alert box
  // named "show2".
  for (std::size_t i = 0; i < m_Boxes.size(); ++i) {
    m_Boxes[i] = new QCheckBox(QString::fromLatin1(kTexts[i]), this);
    m_Boxes[i]->setObjectName(QStringLiteral("show%1").arg(i));
    m_Boxes[i]->setChecked(show[i]);
    layout->addWidget(m_Boxes[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Reads the boxes live, so calling it after Cancel returns whatever the user last ticked, not the
// flags passed in.
std::array<bool, 3> CDlgErrorsToDisplay::Result() const {
  return {m_Boxes[0]->isChecked(), m_Boxes[1]->isChecked(), m_Boxes[2]->isChecked()};
}

}  // namespace zelvo::gui
