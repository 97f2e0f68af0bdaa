// CDlgRI: "Receiver Initialization", the position, clock, time and reset
// mode of the receiver's initialisation, stored back to RcvrInit on Send.
// CDlgDrNavInit: its ZelvoDR variant (target software 4, 7 and 10) with the
// initial latitude, longitude, altitude and heading.
#pragma once

#include <QDialog>
#include <optional>

#include "commands/receiver_reports.h"
#include "settings/settings.h"

class CIniFile;
class IPrompt;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;

namespace zelvo::gui {

// The reset-mode radios, the two data checks, the clear-user-data choice and
// "Disable Broadcast Eph": the reset configuration bits and SEABits.
class CResetModeBox : public QObject {
  Q_OBJECT
 public:
  // Reset modes in radio order and their configuration bits.
  static constexpr int kModeBits[] = {0x00, 0x40, 0x02, 0x03, 0x04, 0x08};
  static constexpr int kNavLibBit = 0x10;
  static constexpr int kDebugBit = 0x20;
  static constexpr int kSystemResetBit = 0x80;

  CResetModeBox(QWidget* parent, QGridLayout* grid, int row, int cfgBits, int seaBits);
  int CfgBits() const;
  int SeaBits() const;
  ResetChoice Choice() const { return {CfgBits(), SeaBits()}; }
  // A reset that clears what the receiver stored goes out only when the user
  // confirms it; false when the user keeps the dialog open.
  static bool Confirmed(IPrompt& prompt, int cfgBits);
  // The radio a set of configuration bits selects.
  static int ModeOf(int cfgBits);

 private:
  QButtonGroup* m_Mode;
  QCheckBox* m_NavLib;
  QCheckBox* m_Debug;
  QButtonGroup* m_Clear;
  QCheckBox* m_DisableEph;
};

// What the initialisation dialogs open on beyond the stored values.
struct InitDialogState {
  std::optional<ResetChoice> choice;     // the last choice made in this run
  std::optional<ReceiverFix> fix;        // the receiver's current fix
  std::optional<int> receiverUtcOffset;  // the GPS-UTC offset the receiver reported
  std::optional<int> sessionUtcOffset;   // the UTC offset typed last in this run
};

// Opens on a hot start (or the choice made earlier in this run), the
// receiver's fix and UTC offset where it reported them, and the stored
// values for the rest.
class CDlgRI : public QDialog {
  Q_OBJECT
 public:
  CDlgRI(CIniFile& ini, IPrompt& prompt, QWidget* parent = nullptr,
         const InitDialogState& state = {});

  // Load...: X, Y and Z from the first three numbers of a position file.
  bool LoadPositionFile(const QString& path);
  void accept() override;
  const CRcvrInitSettings& Settings() const { return m_Settings; }
  ResetChoice Choice() const { return m_Reset->Choice(); }

 private:
  void UpdatePcTime();

  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  CRcvrInitSettings m_Settings;
  QLineEdit* m_X;
  QLineEdit* m_Y;
  QLineEdit* m_Z;
  QLineEdit* m_Clock;
  QCheckBox* m_UsePcTime;
  QLineEdit* m_UtcOffset;
  QLineEdit* m_Week;
  QLineEdit* m_Tow;
  QLineEdit* m_Channels;
  CResetModeBox* m_Reset;
};

class CDlgDrNavInit : public QDialog {
  Q_OBJECT
 public:
  CDlgDrNavInit(CIniFile& ini, IPrompt& prompt, QWidget* parent = nullptr,
                const std::optional<ResetChoice>& choice = std::nullopt);
  void accept() override;
  const CRcvrInitDrSettings& Settings() const { return m_Settings; }
  ResetChoice Choice() const { return m_Reset->Choice(); }

 private:
  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  CRcvrInitDrSettings m_Settings;
  QLineEdit* m_Lat;
  QLineEdit* m_Long;
  QLineEdit* m_Alt;
  QLineEdit* m_Heading;
  QLineEdit* m_Clock;
  QLineEdit* m_Week;
  QLineEdit* m_Tow;
  QLineEdit* m_Channels;
  CResetModeBox* m_Reset;
};

}  // namespace zelvo::gui
