// CDlgLowPwrAPM: "Low Power - Volan APM", the advanced power management
// settings (MID 53). While it is open the receiver is polled for its current
// settings; the status line follows the polling and the answer refills the
// dialog.
#pragma once

#include "commands/power_commands.h"
#include "dialogs/dlg_command.h"
#include "transport/src_meas.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zelvo::gui {

class CDlgLowPwrAPM : public CDlgCommand, public IReplyDialog {
  Q_OBJECT
 public:
  explicit CDlgLowPwrAPM(IPrompt& prompt, QWidget* parent = nullptr);
  const ApmParams& Params() const { return m_Params; }
  QString StatusText() const;

  // IReplyDialog: the receiver's navigation parameters (their APM block)
  // refill the entries; the status line shows the polling.
  void OnReply(const CData* reply) override;
  void ShowStatus(const char* text) override;

 protected:
  std::string Check() override;

 private:
  void Fill(const ApmParams& p);
  void UpdateEnabling();
  ApmParams m_Params;
  QCheckBox* m_Enabled;
  QLineEdit* m_Cycles;
  QLineEdit* m_TimeBetweenFixes;
  QComboBox* m_HorizError;
  QComboBox* m_VertError;
  QLineEdit* m_ResponseTime;
  QComboBox* m_Accuracy;
  QComboBox* m_DutyCycle;
  QComboBox* m_Timing;
  QLabel* m_Status;
};

}  // namespace zelvo::gui
