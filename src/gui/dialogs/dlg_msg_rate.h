// CDlgMsgRate: "Message Rate", how often the receiver outputs one kind of
// message (MID 166), and whether it sends one at once.
#pragma once

#include "commands/nav_commands.h"
#include "dialogs/dlg_command.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zelvo::gui {

class CDlgMsgRate : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgMsgRate(IPrompt& prompt, QWidget* parent = nullptr);
  const MsgRateParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  MsgRateParams m_Params;
  QComboBox* m_Message;
  QLineEdit* m_Rate;
  QLabel* m_Range;
  QCheckBox* m_SendNow;
};

}  // namespace zelvo::gui
