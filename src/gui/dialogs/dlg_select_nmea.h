// CDlgSelectNMEA: "NMEA Setup", the update rate of each NMEA sentence, the
// baud rate and checksums of the receiver's switch to NMEA.
#pragma once

#include <QDialog>
#include <array>

#include "commands/init_commands.h"

class IPrompt;
class QCheckBox;
class QComboBox;

namespace zelvo::gui {

class CDlgSelectNMEA : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgSelectNMEA(IPrompt& prompt, QWidget* parent = nullptr);

  // Set Defaults: the rates, "9600" and checksums on.
  void SetDefaults();
  void accept() override;
  // The choice, once accepted.
  const NmeaModeParams& Params() const { return m_Params; }

 private:
  IPrompt& m_Prompt;
  NmeaModeParams m_Params;
  std::array<QComboBox*, 10> m_Rates{};
  QComboBox* m_Baud;
  QCheckBox* m_Checksums;
  QCheckBox* m_Debug;
};

}  // namespace zelvo::gui
