/*
 * Builds a dialog with a configuration edit and an editable baud-rate combo, both filled from the
 * current Kc2xParams. On Send it parses both as integers, checks them with CheckKc2x, and only
 * then stores them in m_Params and closes. A failed parse or check shows a warning through IPrompt
 * and keeps the dialog open. Callers read Params() after exec() returns Accepted.
 */
#include "dialogs/dlg_sw_cfg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {

CDlgSWCfg::CDlgSWCfg(IPrompt& prompt, QWidget* parent) : QDialog(parent), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Switch KC2x Software Config"));
  setObjectName(QStringLiteral("SwitchKc2xSoftwareConfig"));
  m_Config = new QLineEdit(QString::number(m_Params.config), this);
  m_Config->setObjectName(QStringLiteral("config"));
  m_Config->setMinimumWidth(m_Config->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);
  m_Baud = new QComboBox(this);
  m_Baud->setObjectName(QStringLiteral("baud"));
  m_Baud->setEditable(true);
  m_Baud->addItems({QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                    QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
  // The combo is editable, so a rate outside the list can be typed, and the current rate is shown
  // even when it is none of the six items.
  m_Baud->setCurrentText(QString::number(m_Params.baud));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Configuration (0 to 255):"), m_Config);
  form->addRow(QStringLiteral("&Baud rate afterwards:"), m_Baud);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSWCfg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSWCfg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CDlgSWCfg::accept() {
  Kc2xParams p;
  bool configOk = false, baudOk = false;
  p.config = m_Config->text().trimmed().toInt(&configOk);
  p.baud = m_Baud->currentText().trimmed().toInt(&baudOk);
  CheckMessage message;
  if (!configOk || !baudOk)
    message = "Please enter an integer.";
  else
    message = CheckKc2x(p);
  if (!message.empty()) {
    m_Prompt.MessageBox(message.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    (configOk ? static_cast<QWidget*>(m_Baud) : m_Config)->setFocus();
    return;
  }
  // m_Params changes only here, so a cancelled or refused dialog leaves Params() at its earlier
  // value.
  m_Params = p;
  QDialog::accept();
}

}  // namespace zelvo::gui
