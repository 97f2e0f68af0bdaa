// CDlgLogSettings: "Log File Settings". The controls of the log settings
// model: file name, the messages to log, the timed window with its date and
// time pickers and duration, and the KML track.
#pragma once

#include <QDialog>

#include "output/log_settings_model.h"

class CIniFile;
class IPrompt;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;

namespace zelvo::gui {

using zelvo::CLogSettingsModel;

class CDlgLogSettings : public QDialog {
  Q_OBJECT
 public:
  CDlgLogSettings(CIniFile& ini, IPrompt& prompt, QWidget* parent = nullptr);

  const CLogSettingsModel& Model() const { return m_Model; }
  void accept() override;

 private:
  void TakeControls();
  void ShowWindow();
  void ApplyEnableRules();
  void OnPickerChanged();
  void OnDurationEdited(const QString& text);
  void Browse(QLineEdit* edit, const char* title, const char* filter);

  CIniFile& m_Ini;
  IPrompt& m_Prompt;
  CLogSettingsModel m_Model;

  QLineEdit* m_FileName;
  QListWidget* m_Messages;
  QCheckBox* m_Gpx;
  QCheckBox* m_Timer;
  QDateEdit* m_StartDate;
  QTimeEdit* m_StartTime;
  QDateEdit* m_EndDate;
  QTimeEdit* m_EndTime;
  QLineEdit* m_Duration;
  QCheckBox* m_Kml;
  QLineEdit* m_KmlPath;
  QPushButton* m_KmlBrowse;
};

}  // namespace zelvo::gui
