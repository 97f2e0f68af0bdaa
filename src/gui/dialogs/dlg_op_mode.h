// CDlgOpMode: "Operating Mode", the receiver's normal or test modes (MID 150)
// with the test satellite and period.
#pragma once

#include "commands/power_commands.h"
#include "dialogs/dlg_command.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace zelvo::gui {

class CDlgOpMode : public CDlgCommand {
  Q_OBJECT
 public:
  // Test 4 is offered only to the target software that has it.
  CDlgOpMode(IPrompt& prompt, int targetSoftware, QWidget* parent = nullptr);
  const OpModeParams& Params() const { return m_Params; }
  // Target software that offers Test 4.
  static bool HasTest4(int targetSoftware);

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  OpModeParams m_Params;
  QButtonGroup* m_Mode;
  QLineEdit* m_Satellite;
  QLineEdit* m_Period;
  QCheckBox* m_Icd;
  QCheckBox* m_Stage2;
};

}  // namespace zelvo::gui
