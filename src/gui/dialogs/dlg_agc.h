// The AGC Settings dialogs: IF BW Mode (CDlgIFBWModeGain), RF Power Mode
// (CDlgRFPowerMode), IF Test Point Access Mode (CDlgIFTestPointAccessMode),
// each one choice from a list, and Set External/Internal AGC
// (CDlgExternalInternalAGC), a value typed in hexadecimal.
#pragma once

#include "commands/misc_commands.h"
#include "dialogs/dlg_command.h"

class QComboBox;
class QLineEdit;

namespace zelvo::gui {

// One labelled choice from a list; the index is the value sent.
class CDlgAgcChoice : public CDlgCommand {
  Q_OBJECT
 public:
  int Choice() const { return m_Choice; }

 protected:
  CDlgAgcChoice(IPrompt& prompt, const QString& title, const char* objectName, const QString& label,
                const QStringList& items, int initial, QWidget* parent);
  std::string Check() override;
  // The command's own check of the chosen index.
  virtual std::string CheckChoice(int index) = 0;

 private:
  QComboBox* m_Combo;
  int m_Choice;
};

class CDlgIFBWModeGain : public CDlgAgcChoice {
  Q_OBJECT
 public:
  explicit CDlgIFBWModeGain(IPrompt& prompt, QWidget* parent = nullptr);
  IfBwParams Params() const { return IfBwParams{Choice()}; }

 protected:
  std::string CheckChoice(int index) override { return CheckIfBw(IfBwParams{index}); }
};

class CDlgRFPowerMode : public CDlgAgcChoice {
  Q_OBJECT
 public:
  explicit CDlgRFPowerMode(IPrompt& prompt, QWidget* parent = nullptr);
  RfPowerParams Params() const { return RfPowerParams{Choice()}; }

 protected:
  std::string CheckChoice(int index) override { return CheckRfPower(RfPowerParams{index}); }
};

class CDlgIFTestPointAccessMode : public CDlgAgcChoice {
  Q_OBJECT
 public:
  explicit CDlgIFTestPointAccessMode(IPrompt& prompt, QWidget* parent = nullptr);
  IfTestPointParams Params() const { return IfTestPointParams{Choice()}; }

 protected:
  std::string CheckChoice(int index) override { return CheckIfTestPoint(IfTestPointParams{index}); }
};

class CDlgExternalInternalAGC : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgExternalInternalAGC(IPrompt& prompt, QWidget* parent = nullptr);
  const AgcParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  AgcParams m_Params;
  QLineEdit* m_Value;
};

}  // namespace zelvo::gui
