// CDlgRadarConfig: "Tracking View Configuration", the radar view's settings:
// north-up or heading-up, and the speed that the outer circle stands for.
// It also explains the plot's colours and circles. The outer-circle position
// is shown but cannot be edited (nothing draws it).
#pragma once

#include <QDialog>

class IPrompt;
class QLineEdit;
class QRadioButton;

namespace zelvo::gui {

class CDlgRadarConfig : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    int orientation = 0;       // 0 north up, 1 heading up
    double outerRadVel = 4.0;  // [m/s]
    int outerRadPos = 20;      // [m]
  };

  // prompt shows the validation messages (may be null: a QMessageBox).
  CDlgRadarConfig(const Values& values, IPrompt* prompt, QWidget* parent = nullptr);

  // The values after OK.
  const Values& Result() const { return m_Values; }

  QLineEdit* VelocityEdit() const { return m_Velocity; }
  QLineEdit* PositionEdit() const { return m_Position; }
  QRadioButton* NorthUp() const { return m_NorthUp; }
  QRadioButton* HeadingUp() const { return m_HeadingUp; }

  static constexpr char kVelocityRangeText[] = "Please enter a number between 0.01 and 2000.";

 public slots:
  void accept() override;

 private:
  void Message(const char* text);

  Values m_Values;
  IPrompt* m_Prompt;
  QRadioButton* m_NorthUp;
  QRadioButton* m_HeadingUp;
  QLineEdit* m_Velocity;
  QLineEdit* m_Position;
};

}  // namespace zelvo::gui
