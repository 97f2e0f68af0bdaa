// The Navigation menu's dialogs: Navigation Moding (CDlgNM), DOP Mask
// (CDlgDop), DGPS Mode (CDlgDgpsMode), Elevation Mask (CDlgElevMask), Power
// Mask (CDlgPwrMask), Static Navigation (CDlgSN), DGPS Source (CDlgDgpsSrc) and
// SBAS (CDlgSbas). Each opens on the receiver's current parameters or on the
// defaults (": Current" or ": Default" in the title) and on Send holds the
// checked parameters of its command.
#pragma once

#include "commands/nav_commands.h"
#include "dialogs/dlg_command.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zelvo::gui {

// The title of a navigation dialog: its own title, then ": Current" or
// ": Default".
QString NavTitle(const char* title, bool current);

// Navigation Moding: degraded mode and its timeout, dead reckoning and its timeout, altitude hold
// mode and source with a fixed altitude, and track smoothing, held together in one ModeMaskParams.
class CDlgNM : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgNM(IPrompt& prompt, const ModeMaskParams& initial, bool current, QWidget* parent = nullptr);
  const ModeMaskParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  // Holds the initial parameters until Check succeeds and the accepted ones after that; Params()
  // returns it.
  ModeMaskParams m_Params;
  QButtonGroup* m_Degraded;
  QLineEdit* m_DegradedTimeout;
  // While checked, m_Dr enables the dead reckoning timeout edit.
  QCheckBox* m_Dr;
  QLineEdit* m_DrTimeout;
  QButtonGroup* m_HoldMode;
  QButtonGroup* m_HoldSource;
  QLineEdit* m_Altitude;
  QCheckBox* m_Smoothing;
};

// DOP Mask: one mode chooses which of the GDOP, PDOP and HDOP thresholds are edited and parsed.
class CDlgDop : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgDop(IPrompt& prompt, const DopMaskParams& initial, bool current, QWidget* parent = nullptr);
  const DopMaskParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  DopMaskParams m_Params;
  QButtonGroup* m_Mode;
  QLineEdit* m_Gdop;
  QLineEdit* m_Pdop;
  QLineEdit* m_Hdop;
};

// DGPS Mode: mode radios and a timeout that can be edited in every mode.
class CDlgDgpsMode : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgDgpsMode(IPrompt& prompt, const DgpsModeParams& initial, bool current,
               QWidget* parent = nullptr);
  const DgpsModeParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  DgpsModeParams m_Params;
  QButtonGroup* m_Mode;
  QLineEdit* m_Timeout;
};

// Elevation Mask: the tracking mask is shown read-only; only the navigation mask, a real number
// with one decimal, is edited.
class CDlgElevMask : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgElevMask(IPrompt& prompt, const ElevationMaskParams& initial, bool current,
               QWidget* parent = nullptr);
  const ElevationMaskParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  ElevationMaskParams m_Params;
  QLineEdit* m_Tracking;
  QLineEdit* m_Navigation;
};

// Power Mask: an integer navigation mask in dBHz is edited, and the tracking mask is shown
// read-only.
class CDlgPwrMask : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgPwrMask(IPrompt& prompt, const PowerMaskParams& initial, bool current,
              QWidget* parent = nullptr);
  const PowerMaskParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  PowerMaskParams m_Params;
  QLineEdit* m_Tracking;
  QLineEdit* m_Navigation;
};

// Static Navigation: one Disable or Enable choice, accepted without any check.
class CDlgSN : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgSN(IPrompt& prompt, const StaticNavParams& initial, bool current, QWidget* parent = nullptr);
  const StaticNavParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  StaticNavParams m_Params;
  QButtonGroup* m_Enable;
};

// DGPS Source: source radios plus the beacon receiver's frequency and bit rate, each replaced by
// auto scan while its check box is on.
class CDlgDgpsSrc : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgDgpsSrc(IPrompt& prompt, const DgpsSourceParams& initial, bool current,
              QWidget* parent = nullptr);
  const DgpsSourceParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  void UpdateEnabling();
  DgpsSourceParams m_Params;
  QButtonGroup* m_Source;
  QLineEdit* m_Frequency;
  QCheckBox* m_FrequencyAuto;
  QComboBox* m_BitRate;
  QCheckBox* m_BitRateAuto;
};

// SBAS: a PRN or auto scan, stored as PRN 0, plus the mode and the timeout source.
class CDlgSbas : public CDlgCommand {
  Q_OBJECT
 public:
  CDlgSbas(IPrompt& prompt, const SbasParams& initial, bool current, QWidget* parent = nullptr);
  const SbasParams& Params() const { return m_Params; }

 protected:
  std::string Check() override;

 private:
  SbasParams m_Params;
  // Disabled while m_AutoScan is checked, and left empty when the dialog opens in auto scan.
  QLineEdit* m_Prn;
  QCheckBox* m_AutoScan;
  QButtonGroup* m_Mode;
  QButtonGroup* m_TimeoutSource;
};

}  // namespace zelvo::gui
