/*
 * Shows a grid of four UART rows, each with a Set check box, five combos that start with nothing
 * selected, and a radio button for the PC's UART. Toggling Set enables or disables that row's
 * combos through UpdateEnabling. Check copies every row into a UartParams and passes it to
 * CheckUart. It stores the result in m_Params only when CheckUart returns no message, and
 * otherwise hands that message back.
 */
#include "dialogs/dlg_uart_cfg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvo::gui {

namespace {
// Index -1 is how these combos show no choice; such a field reports an empty string rather than
// any text left in the combo.
std::string Selected(const QComboBox* c) {
  return c->currentIndex() >= 0 ? c->currentText().toStdString() : std::string();
}
QComboBox* Unselected(QWidget* parent, const QStringList& items, const QString& name) {
  QComboBox* c = MakeCombo(parent, items, name.toLatin1().constData());
  c->setCurrentIndex(-1);
  return c;
}
}  // namespace

CDlgUARTcfg::CDlgUARTcfg(IPrompt& prompt, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("UART Configuration"), "UartConfiguration", parent) {
  QStringList protocols;
  for (const char* p : kUartProtocols) protocols << QString::fromLatin1(p);
  const QStringList bauds = {"1200",  "2400",  "4800",   "9600",   "19200",
                             "38400", "57600", "115200", "230400", "460800"};

  auto* grid = new QGridLayout;
  const char* const headings[] = {"UART",      "Set",    "Protocol",  "Baud Rate",
                                  "Data Bits", "Parity", "Stop Bits", "PC"};
  // Eight columns, matching the eight cells of each row below.
  for (int c = 0; c < 8; ++c) {
    auto* h = new QLabel(QString::fromLatin1(headings[c]), this);
    h->setAlignment(Qt::AlignCenter);
    grid->addWidget(h, 0, c);
  }
  m_Pc = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    Row& r = m_Rows[static_cast<std::size_t>(i)];
    const QString n = QString::number(i);
    auto* label = new QLabel(QStringLiteral("Uart %1").arg(i), this);
    r.set = MakeCheck(this, QString(), ("set" + n).toLatin1().constData(), false);
    r.protocol = Unselected(this, protocols, "protocol" + n);
    r.baud = Unselected(this, bauds, "baud" + n);
    r.dataBits = Unselected(this, {"7", "8"}, "dataBits" + n);
    r.parity = Unselected(this, {"NONE", "ODD", "EVEN"}, "parity" + n);
    r.stopBits = Unselected(this, {"1", "2"}, "stopBits" + n);
    auto* pc = new QRadioButton(this);
    pc->setObjectName("pc" + n);
    m_Pc->addButton(pc, i);
    label->setBuddy(r.set);
    QWidget* cells[] = {label, r.set, r.protocol, r.baud, r.dataBits, r.parity, r.stopBits, pc};
    for (int c = 0; c < 8; ++c)
      grid->addWidget(cells[c], i + 1, c, c == 1 || c == 7 ? Qt::AlignCenter : Qt::Alignment());
    connect(r.set, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  }
  // The ids given above are 0 to 3, so m_Params.pcUart must be one of them for button() to find a
  // row.
  m_Pc->button(m_Params.pcUart)->setChecked(true);
  auto* note = new QLabel(QStringLiteral("PC: the UART this program is connected to."), this);

  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(grid);
  col->addWidget(note);
  col->addWidget(MakeButtons());
  // Needed once here because toggled fires only on a change: every Set box starts unchecked, so
  // every combo starts disabled.
  UpdateEnabling();
}

void CDlgUARTcfg::UpdateEnabling() {
  for (Row& r : m_Rows)
    for (QComboBox* c : {r.protocol, r.baud, r.dataBits, r.parity, r.stopBits})
      c->setEnabled(r.set->isChecked());
}

std::string CDlgUARTcfg::Check() {
  UartParams p;
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    const Row& r = m_Rows[i];
    UartSetting& s = p.uarts[i];
    s.set = r.set->isChecked();
    s.protocol = Selected(r.protocol);
    s.baud = Selected(r.baud);
    s.dataBits = Selected(r.dataBits);
    s.parity = Selected(r.parity);
    s.stopBits = Selected(r.stopBits);
  }
  // This is -1 when no radio button is checked.
  p.pcUart = m_Pc->checkedId();
  const std::string message = CheckUart(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
