// CDlgSWCfg: "Switch KC2x Software Config", the software configuration the
// receiver switches to and the baud rate it then talks at.
#pragma once

#include <QDialog>

#include "commands/init_commands.h"

class IPrompt;
class QComboBox;
class QLineEdit;

namespace zelvo::gui {

class CDlgSWCfg : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgSWCfg(IPrompt& prompt, QWidget* parent = nullptr);
  void accept() override;
  const Kc2xParams& Params() const { return m_Params; }

 private:
  IPrompt& m_Prompt;
  Kc2xParams m_Params;
  QLineEdit* m_Config;
  QComboBox* m_Baud;
};

}  // namespace zelvo::gui
