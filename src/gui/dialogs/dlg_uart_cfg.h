// CDlgUARTcfg: "UART Configuration", the protocol and line settings of the
// receiver's four UARTs (MID 165) and which of them the PC is connected to.
#pragma once

#include <array>

#include "commands/power_commands.h"
#include "dialogs/dlg_command.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace zelvo::gui {

class CDlgUARTcfg : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgUARTcfg(IPrompt& prompt, QWidget* parent = nullptr);
  const UartParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  struct Row {
    QCheckBox* set;
    QComboBox* protocol;
    QComboBox* baud;
    QComboBox* dataBits;
    QComboBox* parity;
    QComboBox* stopBits;
  };
  void UpdateEnabling();
  UartParams m_Params;
  std::array<Row, 4> m_Rows{};
  QButtonGroup* m_Pc;
};

}  // namespace zelvo::gui
