/*
 * Builds the advanced power management dialog. The constructor shows the default ApmParams through
 * Fill. OnReply refills the controls when a reply carries an APM parameter record, and ShowStatus
 * shows the polling texts in the framed status line. The enable check box switches all eight
 * settings on or off through UpdateEnabling. On Send, Check reads the controls into a copy of the
 * accepted parameters, runs CheckApm on it, and keeps the copy only when no message comes back.
 */
#include "dialogs/dlg_apm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/param_reports.h"

namespace zelvo::gui {

namespace {

// Nineteen entries: 5%, 10%, and so on up to 95%.
QStringList DutyCycles() {
  QStringList l;
  for (int percent = 5; percent <= 95; percent += 5) l << QStringLiteral("%1%").arg(percent);
  return l;
}

}  // namespace

CDlgLowPwrAPM::CDlgLowPwrAPM(IPrompt& prompt, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Low Power - Volan APM"), "LowPowerApm", parent) {
  m_Enabled = MakeCheck(this, QStringLiteral("&Enable APM"), "enabled", false);
  auto* box = new QGroupBox(QStringLiteral("APM settings"), this);
  m_Cycles = MakeEdit(box, QString(), "cycles", 5);
  m_TimeBetweenFixes = MakeEdit(box, QString(), "timeBetweenFixes", 5);
  m_HorizError = MakeCombo(box, TextList(kApmErrorTexts), "horizError");
  m_VertError = MakeCombo(box, TextList(kApmErrorTexts), "vertError");
  m_ResponseTime = MakeEdit(box, QString(), "responseTime", 5);
  m_Accuracy = MakeCombo(box, TextList(kApmAccuracyTexts), "accuracy");
  // Editable, so a duty cycle not in the list can be typed; SelectText also shows a received value
  // that is not listed.
  m_DutyCycle = MakeCombo(box, DutyCycles(), "dutyCycle", true);
  m_Timing = MakeCombo(box, TextList(kApmTimingTexts), "timing");
  auto* grid = new QGridLayout(box);
  AddRow(grid, QStringLiteral("Number of APM &cycles before sleep:"), m_Cycles,
         new QLabel(QStringLiteral("( 0 - 255; 0 = unlimited )"), box));
  AddRow(grid, QStringLiteral("&Time between fixes (s):"), m_TimeBetweenFixes,
         new QLabel(QStringLiteral("( 10 - 180 )"), box));
  AddRow(grid, QStringLiteral("Maximum &horizontal error:"), m_HorizError);
  AddRow(grid, QStringLiteral("Maximum &vertical error:"), m_VertError);
  AddRow(grid, QStringLiteral("Maximum &response time (s):"), m_ResponseTime,
         new QLabel(QStringLiteral("( 0 - 255 )"), box));
  AddRow(grid, QStringLiteral("&Accuracy priority:"), m_Accuracy);
  AddRow(grid, QStringLiteral("Power &duty cycle:"), m_DutyCycle);
  AddRow(grid, QStringLiteral("Timin&g priority:"), m_Timing);

  m_Status = new QLabel(this);
  m_Status->setObjectName(QStringLiteral("status"));
  m_Status->setFrameShape(QFrame::StyledPanel);
  // Wide enough for the longest status text plus a 12 pixel margin, so that the fixed-size dialog
  // does not change width as the status changes.
  m_Status->setMinimumWidth(
      m_Status->fontMetrics().horizontalAdvance(
          QStringLiteral("Status: Waiting for receiver to respond before requesting APM data.")) +
      12);

  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addWidget(m_Enabled);
  col->addWidget(box);
  col->addWidget(m_Status);
  col->addWidget(MakeButtons());
  // Connected before Fill so that a later toggle of the check box updates the enabling.
  connect(m_Enabled, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  Fill(m_Params);
}

void CDlgLowPwrAPM::Fill(const ApmParams& p) {
  m_Enabled->setChecked(p.enabled);
  m_Cycles->setText(QString::number(p.cycles));
  m_TimeBetweenFixes->setText(QString::number(p.timeBetweenFixes));
  SelectText(m_HorizError, QString::fromStdString(p.horizError));
  SelectText(m_VertError, QString::fromStdString(p.vertError));
  m_ResponseTime->setText(QString::number(p.responseTime));
  SelectText(m_Accuracy, QString::fromStdString(p.accuracy));
  SelectText(m_DutyCycle, QString::fromStdString(p.dutyCycle));
  SelectText(m_Timing, QString::fromStdString(p.timing));
  // Called directly because setChecked emits no toggled signal when the state does not change,
  // such as when false is filled into an unchecked box.
  UpdateEnabling();
}

void CDlgLowPwrAPM::UpdateEnabling() {
  const bool on = m_Enabled->isChecked();
  // The enable check box itself is not in the list, so it always stays usable.
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_Cycles, m_TimeBetweenFixes, m_HorizError, m_VertError,
                                       m_ResponseTime, m_Accuracy, m_DutyCycle, m_Timing})
    w->setEnabled(on);
}

QString CDlgLowPwrAPM::StatusText() const {
  return m_Status->text();
}

void CDlgLowPwrAPM::ShowStatus(const char* text) {
  m_Status->setText(QString::fromLatin1(text != nullptr ? text : ""));
}

void CDlgLowPwrAPM::OnReply(const CData* reply) {
  // The record is filled only by ApmParameterRecord; a null reply, or one that has no record,
  // leaves the controls as they are.
  std::uint8_t record[10];
  if (reply != nullptr && ApmParameterRecord(*reply, record)) Fill(ApmFromRecord(record));
}

std::string CDlgLowPwrAPM::Check() {
  // Starts from the accepted parameters: with APM off, the settings keep their last accepted (or
  // default) values, not the values the controls show.
  ApmParams p = m_Params;
  p.enabled = m_Enabled->isChecked();
  std::string message;
  if (p.enabled) {
    // Each read runs only while the earlier ones passed, so the message is the first failing
    // edit's and the focus is left on that edit.
    message = IntFromEdit(m_Cycles, p.cycles);
    if (message.empty()) message = IntFromEdit(m_TimeBetweenFixes, p.timeBetweenFixes);
    if (message.empty()) message = IntFromEdit(m_ResponseTime, p.responseTime);
    p.horizError = m_HorizError->currentText().toStdString();
    p.vertError = m_VertError->currentText().toStdString();
    p.accuracy = m_Accuracy->currentText().toStdString();
    // Trimmed because the duty cycle combo is editable and may hold typed spaces.
    p.dutyCycle = m_DutyCycle->currentText().trimmed().toStdString();
    p.timing = m_Timing->currentText().toStdString();
  }
  // CheckApm runs only after the text fields have been read as integers.
  if (message.empty()) message = CheckApm(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
