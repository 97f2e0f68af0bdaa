// CPollBTPairedDev: "Poll BT Paired Device", the index of the paired
// Bluetooth device whose address and link key the receiver is asked for.
#pragma once

#include "commands/misc_commands.h"
#include "dialogs/dlg_command.h"

namespace zelvo::gui {

class CPollBTPairedDev : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CPollBTPairedDev(IPrompt& prompt, const BtPairedParams& initial = {},
                            QWidget* parent = nullptr);
  const BtPairedParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  BtPairedParams m_Params;
  QLineEdit* m_Rank;
};

}  // namespace zelvo::gui
