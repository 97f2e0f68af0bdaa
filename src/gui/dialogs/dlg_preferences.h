// CDlgPreferences: "Preferences", the signal graph type, the radar's
// orientation, the map scale and (for recorded binary files) the playback
// timer, the TCP server that offers the NMEA stream to other programs, the
// receiver's periodic re-initialisation and whether the signal simulator's
// remote control is on the Setup menu. Save writes the sections and the
// caller tells the views.
#pragma once

#include <QDialog>

#include "settings/settings.h"

class CIniFile;
class IPrompt;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zelvo::gui {

class CDlgPreferences : public QDialog {
  Q_OBJECT
 public:
  CDlgPreferences(CIniFile& ini, IPrompt& prompt, QWidget* parent = nullptr);

  bool TimerDelayShown() const;
  void accept() override;

 private:
  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  CSigViewSettings m_Sig;
  CRadarViewSettings m_Rad;
  CMapViewSettings m_Map;
  CRandSettings m_Rand;
  CNmeaServerSettings m_Nmea;
  CPreferencesSettings m_Prefs;
  bool m_ShowTimer = false;

  QButtonGroup* m_GraphType;
  QButtonGroup* m_Orientation;
  QLineEdit* m_Scale;
  QLabel* m_TimerLabel;
  QLineEdit* m_TimerDelay;
  QCheckBox* m_NmeaEnabled;
  QLineEdit* m_NmeaAddress;
  QLineEdit* m_NmeaPort;
  QSpinBox* m_ReinitInterval;
  QCheckBox* m_ShowSimRemote;
};

}  // namespace zelvo::gui
