/*
 * A dialog with one multi-line editor and OK/Cancel buttons; it records the system clock's seconds
 * when it is constructed, and callers read the typed text back with Text once it closes.
 */
#include "dialogs/dlg_enter_text.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/clock.h"

namespace zelvo::gui {

CDlgEnterText::CDlgEnterText(QWidget* parent)
    : QDialog(parent), m_Edit(new QPlainTextEdit(this)), m_OpenedAt(IClock::System().NowSeconds()) {
  setWindowTitle(QStringLiteral("Enter Text Message To Insert Into Logfile"));
  setObjectName(QStringLiteral("EnterTextMessage"));
  m_Edit->setObjectName(QStringLiteral("text"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Edit);
  layout->addWidget(buttons);
  resize(420, 200);
}

QString CDlgEnterText::Text() const {
  return m_Edit->toPlainText();
}
void CDlgEnterText::SetText(const QString& text) {
  m_Edit->setPlainText(text);
}

}  // namespace zelvo::gui
