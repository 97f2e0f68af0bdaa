// CDlgLoPwr: "Low Power", the receiver's power mode (MID 151, then the
// acquisition limits of MID 167), with the "Cmd Buffering" button that opens
// CDlgCmdBuf, "Command Buffering Info": the OK-to-send flag and held commands
// of the main serial source and how the OK-to-send flag is obeyed.
#pragma once

#include <functional>

#include "commands/power_commands.h"
#include "dialogs/dlg_command.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zelvo::gui {

class CDlgLoPwr : public CDlgCommand {
  Q_OBJECT
 public:
  // openCmdBuffering runs when "Cmd Buffering" is pressed.
  CDlgLoPwr(IPrompt& prompt, int targetSoftware, std::function<void(QWidget*)> openCmdBuffering,
            QWidget* parent = nullptr);
  const LowPowerParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  LowPowerParams m_Params;
  int m_Target;
  QButtonGroup* m_Mode;
  QComboBox* m_UpdateRate;
  QComboBox* m_OnTime;
  QLineEdit* m_MaxOff;
  QLineEdit* m_MaxSearch;
  QLineEdit* m_FodPeriod;
  QCheckBox* m_Adaptive;
};

// The send buffering of the main serial source as the dialog sees it.
class ICommandBuffer {
 public:
  virtual ~ICommandBuffer() = default;
  virtual bool OkToSend() const = 0;
  virtual int BufferedSize() const = 0;
  // 0 obey the flag, 1 received data implies OK, 2 always send at once.
  virtual int Mode() const = 0;
  virtual void SetMode(int mode) = 0;
  // Sets the flag, which writes out the held commands.
  virtual void SendNow() = 0;
};

class CDlgCmdBuf : public QDialog {
  Q_OBJECT
 public:
  // buffer may be null (no serial source): the flag reads FALSE and the
  // buttons change nothing.
  explicit CDlgCmdBuf(ICommandBuffer* buffer, QWidget* parent = nullptr);
  void accept() override;
  void Refresh();
  QString FlagText() const;
  QString SizeText() const;

 private:
  ICommandBuffer* m_Buffer;
  QLabel* m_Flag;
  QLabel* m_Size;
  QButtonGroup* m_Mode;
};

}  // namespace zelvo::gui
