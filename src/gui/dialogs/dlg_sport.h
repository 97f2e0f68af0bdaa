// CDlgsport: "Set Serial Port Parameters" for the receiver's main port (MID
// 134) and "Set DGPS Serial Port Parameters" for its DGPS port (MID 145):
// baud rate, data bits, parity and stop bits.
#pragma once

#include "commands/init_commands.h"
#include "dialogs/dlg_command.h"

class QComboBox;

namespace zelvo::gui {

class CDlgsport : public CDlgCommand {
  Q_OBJECT
 public:
  // dgps: the DGPS port's dialog; initial: the entries it opens with.
  CDlgsport(IPrompt& prompt, bool dgps, const SerialPortParams& initial, QWidget* parent = nullptr);
  const SerialPortParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  SerialPortParams m_Params;
  QComboBox* m_Baud;
  QComboBox* m_DataBits;
  QComboBox* m_Parity;
  QComboBox* m_StopBits;
};

}  // namespace zelvo::gui
