/*
 * Builds the serial port dialog on CDlgCommand, with combos preselected from the initial
 * parameters and data bits limited to 8 unless it is the DGPS port. Check reads the combos into a
 * copy of the stored parameters, requires an integer baud and then runs CheckSerialPort. m_Params
 * is replaced only when both pass; an empty return means the entries were taken.
 */
#include "dialogs/dlg_sport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace zelvo::gui {

CDlgsport::CDlgsport(IPrompt& prompt, bool dgps, const SerialPortParams& initial, QWidget* parent)
    : CDlgCommand(prompt,
                  dgps ? QStringLiteral("Set DGPS Serial Port Parameters")
                       : QStringLiteral("Set Serial Port Parameters"),
                  "SerialPort", parent),
      m_Params(initial) {
  m_Baud = MakeCombo(this,
                     {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400",
                      "460800", "921600"},
                     "baud", true);
  // The main port carries the binary protocol, which needs 8 data bits.
  m_DataBits = MakeCombo(this, dgps ? QStringList{"7", "8"} : QStringList{"8"}, "dataBits");
  m_Parity = MakeCombo(this, {"NONE", "ODD", "EVEN"}, "parity");
  m_StopBits = MakeCombo(this, {"1", "2"}, "stopBits");
  SelectText(m_Baud, QString::number(initial.baud));
  SelectText(m_DataBits, QString::number(initial.dataBits));
  SelectText(m_Parity, QString::fromStdString(initial.parity));
  SelectText(m_StopBits, QString::number(initial.stopBits));

  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Baud rate:"), m_Baud);
  AddRow(grid, QStringLiteral("&Data bits:"), m_DataBits);
  AddRow(grid, QStringLiteral("&Parity:"), m_Parity);
  AddRow(grid, QStringLiteral("&Stop bits:"), m_StopBits);
  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgsport::Check() {
  // Starting from the stored copy keeps any fields the dialog does not show.
  SerialPortParams p = m_Params;
  long long baud = 0;
  // A non-integer baud moves focus to the baud combo and leaves m_Params unchanged.
  if (!ReadInt(m_Baud->currentText(), baud)) {
    m_Baud->setFocus();
    return "Please enter an integer.";
  }
  p.baud = baud;
  p.dataBits = m_DataBits->currentText().toInt();
  p.parity = m_Parity->currentText().toStdString();
  p.stopBits = m_StopBits->currentText().toInt();
  const std::string message = CheckSerialPort(p);
  if (!message.empty()) return message;
  // Reached only when CheckSerialPort returns no message.
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
