// The ZelvoDR menu's dialogs: Navigation Mode Control (CDlgDrNavModing),
// Gyro Factory Calibration (CDlgDrGyrFactCal), DR Sensor's Parameters
// (CDlgDrSensParam), Set DR Initial User Input (CDlgDrInitialUserInput) and
// Set/Poll Generic Sensor Parameters (CDlgDrSensorParam). Each holds the
// checked parameters of its command after Send.
#pragma once

#include <array>
#include <functional>

#include "commands/dr_commands.h"
#include "commands/misc_commands.h"
#include "dialogs/dlg_command.h"
#include "transport/src_meas.h"

class QGroupBox;
class QLabel;

namespace zelvo::gui {

class CDlgDrNavModing : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgDrNavModing(IPrompt& prompt, const DrNavModeParams& initial = {},
                           QWidget* parent = nullptr);
  const DrNavModeParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  DrNavModeParams m_Params;
  QButtonGroup* m_Mode;
};

class CDlgDrGyrFactCal : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgDrGyrFactCal(IPrompt& prompt, const DrGyroCalParams& initial = {},
                            QWidget* parent = nullptr);
  const DrGyroCalParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  DrGyroCalParams m_Params;
  QButtonGroup* m_Choice;
};

class CDlgDrSensParam : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgDrSensParam(IPrompt& prompt, const DrSensorParams& initial = {},
                           QWidget* parent = nullptr);
  const DrSensorParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  DrSensorParams m_Params;
  QLineEdit* m_SpeedScale;
  QLineEdit* m_GyroBias;
  QLineEdit* m_GyroScale;
};

class CDlgDrInitialUserInput : public CDlgCommand {
  Q_OBJECT
 public:
  explicit CDlgDrInitialUserInput(IPrompt& prompt, const DrInitialUserInputParams& initial = {},
                                  QWidget* parent = nullptr);
  const DrInitialUserInputParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  DrInitialUserInputParams m_Params;
  QGroupBox* m_Position;
  QLineEdit* m_Latitude;
  QLineEdit* m_Longitude;
  QLineEdit* m_Altitude;
  QLineEdit* m_PositionError;
  QGroupBox* m_Heading;
  QLineEdit* m_HeadingValue;
  QLineEdit* m_HeadingError;
};

// Set sends the five groups; Poll asks the receiver for its own, which
// refill the dialog when they arrive (the receiver's MID 48 SID 14 reaches
// OnReply while the dialog is registered with the data source).
class CDlgDrSensorParam : public CDlgCommand, public IReplyDialog {
  Q_OBJECT
 public:
  // poll sends the poll; false when it could not be sent.
  CDlgDrSensorParam(IPrompt& prompt, std::function<bool()> poll,
                    const DrGenericSensorParams& initial = {}, QWidget* parent = nullptr);
  const DrGenericSensorParams& Params() const { return m_Params; }

  // IReplyDialog
  void OnReply(const CData* reply) override;

  static constexpr char kPolling[] = "Polled the receiver; waiting for its answer.";
  static constexpr char kNotSent[] = "The poll could not be sent.";
  static constexpr char kReceived[] = "Filled in from the receiver's answer.";

 protected:
  std::string Check() override;

 private:
  void Fill(const DrGenericSensorParams& p);
  void Poll();

  DrGenericSensorParams m_Params;
  std::function<bool()> m_Poll;
  std::array<QLineEdit*, 5> m_Kind{};
  std::array<std::array<QLineEdit*, 3>, 5> m_Value{};
  QLabel* m_Status;
};

}  // namespace zelvo::gui
