/*
 * Lets the user pick the receiver's software family from kTargetSwRows, as radio buttons whose ids
 * are the row numbers, plus an auto-detection check box. The constructor reads the choice after
 * reloading it from the ini file. accept writes the checked id and the check box back to
 * CTargetSoftware and stores them in the same file. When no family was chosen before (Number()
 * below 1), Cancel is disabled, and keyPressEvent and closeEvent go by that button's state to
 * refuse Escape and the window's close.
 */
#include "dialogs/dlg_target_sw.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/target_software.h"

namespace zelvo::gui {

CDlgTargetSw::CDlgTargetSw(CTargetSoftware& target, CIniFile& ini, QWidget* parent)
    : QDialog(parent), m_Target(target), m_Ini(ini) {
  setWindowTitle(QStringLiteral("Select Target Software"));
  setObjectName(QStringLiteral("SelectTargetSoftware"));
  // Reloaded first, so the number and auto-detect flag read below come from m_Ini as it is now.
  m_Target.Reload(m_Ini);

  auto* group = new QGroupBox(QStringLiteral("Target"), this);
  auto* rows = new QVBoxLayout(group);
  m_Rows = new QButtonGroup(this);
  // The family the receiver was detected as is marked, and shown even when
  // its row is otherwise hidden.
  const int detected = m_Target.AutoDetect() ? m_Target.DetectedNumber() : 0;
  for (const TargetSwRow& r : kTargetSwRows) {
    // A '&' of the label is text, not a mnemonic mark.
    QString label = QString::fromUtf8(r.label).replace("&", "&&");
    if (r.number == detected) label += QStringLiteral(" (detected)");
    auto* b = new QRadioButton(label, group);
    b->setObjectName(QStringLiteral("target%1").arg(r.number));
    const bool shown = r.shown || r.number == detected;
    b->setVisible(shown);
    m_Rows->addButton(b, r.number);
    if (shown) rows->addWidget(b);
  }
  m_AutoDetect = new QCheckBox(QStringLiteral("&Auto-detection"), this);
  m_AutoDetect->setObjectName(QStringLiteral("autoDetect"));
  m_AutoDetect->setChecked(m_Target.AutoDetect());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_Cancel = buttons->button(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgTargetSw::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgTargetSw::reject);

  // With no family chosen yet a choice must be made.
  const int t = m_Target.Number();
  // An out-of-range number falls back to the default, so 0 or 15 both check the kDefaultNumber
  // row. button(row) finds that row even when it is hidden, since every row joins m_Rows.
  const int row = t >= 1 && t <= 14 ? t : CTargetSoftware::kDefaultNumber;
  m_Rows->button(row)->setChecked(true);
  m_Cancel->setEnabled(t >= 1);
  // Only the title hint is kept, so the title bar has no close button.
  if (t < 1) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(m_AutoDetect);
  layout->addWidget(buttons);
}

int CDlgTargetSw::SelectedNumber() const {
  return m_Rows->checkedId();
}
bool CDlgTargetSw::CancelEnabled() const {
  return m_Cancel->isEnabled();
}

void CDlgTargetSw::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !m_Cancel->isEnabled()) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDlgTargetSw::closeEvent(QCloseEvent* event) {
  // The window manager's close (Alt+F4 included) would leave without a choice.
  if (!m_Cancel->isEnabled()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CDlgTargetSw::accept() {
  m_Target.SetNumber(SelectedNumber());
  m_Target.SetAutoDetect(m_AutoDetect->isChecked());
  m_Target.Store(m_Ini);
  QDialog::accept();
}

}  // namespace zelvo::gui
