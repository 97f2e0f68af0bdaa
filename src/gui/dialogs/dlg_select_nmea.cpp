/*
 * Builds the NMEA Setup dialog: an editable combo for each sentence rate laid out in two columns,
 * an editable baud combo, a checksums check and a hidden debug check, all filled by SetDefaults at
 * the end of construction and again by the Set Defaults button. accept reads every field into a
 * fresh NmeaModeParams, turning text that does not parse into -1 for a rate or 0 for the baud, and
 * passes it to CheckNmeaMode. A message from the check is shown as a warning and keeps the dialog
 * open; only a clean result is stored in m_Params and closes it, so Params() reflects a choice
 * only after a successful Send.
 */
#include "dialogs/dlg_select_nmea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {

CDlgSelectNMEA::CDlgSelectNMEA(IPrompt& prompt, QWidget* parent)
    : QDialog(parent), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("NMEA Setup"));
  setObjectName(QStringLiteral("NmeaSetup"));

  auto* ratesBox = new QGroupBox(QStringLiteral("Update rate (1/n-sec; 0 to 255)"), this);
  auto* rates = new QGridLayout(ratesBox);
  const QStringList choices = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("5"), QStringLiteral("10")};
  for (std::size_t i = 0; i < m_Rates.size(); ++i) {
    auto* combo = new QComboBox(ratesBox);
    combo->setEditable(true);
    combo->addItems(choices);
    // The space removal runs on the whole formatted name, so a sentence name such as "A B" gives
    // the object name "rate_AB".
    combo->setObjectName(
        QStringLiteral("rate_%1").arg(QLatin1String(kNmeaRateNames[i])).remove(' '));
    combo->setMinimumContentsLength(4);
    auto* label = new QLabel(QStringLiteral("%1:").arg(QLatin1String(kNmeaRateNames[i])), ratesBox);
    label->setBuddy(combo);
    // Two columns of five sentences.
    const int row = static_cast<int>(i % 5), col = static_cast<int>(i / 5) * 2;
    rates->addWidget(label, row, col);
    rates->addWidget(combo, row, col + 1);
    m_Rates[i] = combo;
  }
  rates->setColumnMinimumWidth(2, 0);
  rates->setHorizontalSpacing(12);

  m_Baud = new QComboBox(this);
  m_Baud->setEditable(true);
  m_Baud->setObjectName(QStringLiteral("baud"));
  m_Baud->addItems({QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                    QStringLiteral("38400"), QStringLiteral("57600")});
  // Six characters fit a hand-typed six-digit rate such as 115200, which is not in the list.
  m_Baud->lineEdit()->setMaxLength(6);
  m_Baud->setMinimumContentsLength(7);
  auto* baudLabel = new QLabel(QStringLiteral("&Baud rate:"), this);
  baudLabel->setBuddy(m_Baud);
  m_Checksums = new QCheckBox(QStringLiteral("&Use checksums"), this);
  m_Checksums->setObjectName(QStringLiteral("checksums"));
  m_Debug = new QCheckBox(QStringLiteral("&Enable debug data"), this);
  m_Debug->setObjectName(QStringLiteral("debugData"));
  m_Debug->setVisible(false);  // not offered; always off
  auto* defaults = new QPushButton(QStringLiteral("Set &Defaults"), this);
  defaults->setObjectName(QStringLiteral("defaults"));
  // Not auto-default, so pressing Enter while it has focus does not reset every field.
  defaults->setAutoDefault(false);
  connect(defaults, &QPushButton::clicked, this, &CDlgSelectNMEA::SetDefaults);

  auto* portRow = new QHBoxLayout;
  portRow->addWidget(baudLabel);
  portRow->addWidget(m_Baud);
  portRow->addSpacing(16);
  portRow->addWidget(m_Checksums);
  portRow->addStretch();
  portRow->addWidget(defaults);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("send"));
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSelectNMEA::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSelectNMEA::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ratesBox);
  layout->addLayout(portRow);
  layout->addWidget(m_Debug);
  layout->addWidget(buttons);
  // Runs last because it writes into every combo and check created above.
  SetDefaults();
}

void CDlgSelectNMEA::SetDefaults() {
  // The dialog's defaults are whatever a default-constructed NmeaModeParams holds, so changing its
  // initialisers changes both the opening values and this button.
  const NmeaModeParams defaults;
  for (std::size_t i = 0; i < m_Rates.size(); ++i)
    m_Rates[i]->setCurrentText(QString::number(defaults.rates[i]));
  m_Baud->setCurrentText(QString::number(defaults.baud));
  m_Checksums->setChecked(defaults.checksums);
  m_Debug->setChecked(false);
}

void CDlgSelectNMEA::accept() {
  NmeaModeParams p;
  for (std::size_t i = 0; i < m_Rates.size(); ++i) {
    bool ok = false;
    // Example: " 5 " gives 5; "5.0" or an empty field fails toInt and becomes -1.
    const int rate = m_Rates[i]->currentText().trimmed().toInt(&ok);
    p.rates[i] = ok ? rate : -1;  // not a number: refused like an out-of-range rate
  }
  bool ok = false;
  p.baud = m_Baud->currentText().trimmed().toInt(&ok);
  if (!ok) p.baud = 0;
  p.checksums = m_Checksums->isChecked();
  p.debugData = m_Debug->isChecked();
  CheckMessage message = CheckNmeaMode(p);
  // ok here is the baud's parse result only; CheckNmeaMode's own message takes priority, and the
  // integer message is added only when it found nothing but the baud text did not parse.
  if (message.empty() && !ok) message = "Please enter an integer.";
  if (!message.empty()) {
    m_Prompt.MessageBox(message.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return;
  }
  // Reached only with no message, so Cancel or a refused Send leaves the previous m_Params
  // untouched.
  m_Params = p;
  QDialog::accept();
}

}  // namespace zelvo::gui
