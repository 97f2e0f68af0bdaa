// CPeekPoke: "Peek/Poke Memory", reads or writes receiver memory (one MID 224
// message per data item). The caller keeps the entries for the next opening.
#pragma once

#include "commands/misc_commands.h"
#include "dialogs/dlg_command.h"

class QButtonGroup;
class QLineEdit;

namespace zelvo::gui {

class CPeekPoke : public CDlgCommand {
  Q_OBJECT
 public:
  CPeekPoke(IPrompt& prompt, const PeekPokeParams& initial, QWidget* parent = nullptr);
  // The entries as checked on Send (a peek's value is cleared).
  const PeekPokeParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  PeekPokeParams m_Params;
  QButtonGroup* m_Action;
  QButtonGroup* m_Size;
  QLineEdit* m_Address;
  QLineEdit* m_Value;
  QLineEdit* m_Count;
};

}  // namespace zelvo::gui
