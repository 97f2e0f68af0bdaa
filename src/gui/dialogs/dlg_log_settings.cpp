/*
 * Edits a CLogSettingsModel built from the ini file and the current clock, mirroring its fields in
 * widgets. ShowWindow pushes the model's start, end and duration into the pickers; OnPickerChanged
 * and OnDurationEdited push user edits back and redraw the other side, with signal blockers
 * stopping the echo. On OK, TakeControls copies the remaining widgets into the model, and the
 * model's Accept decides whether the dialog may close, naming a field to focus when it refuses.
 * ApplyEnableRules keeps the timer and KML controls enabled only while their checkbox is ticked.
 */
#include "dialogs/dlg_log_settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "settings/inifile.h"
#include "views/locale_date.h"

namespace zelvo::gui {

namespace {

// Builds a settings value and fills it from the ini so the model member can be constructed in the
// initializer list.
CLogSettings LoadLog(const CIniFile& ini) {
  CLogSettings s;
  s.Load(ini);
  return s;
}

QDate DateOf(const LocalDateTime& t) {
  return QDate(t.year, t.month, t.day);
}
QTime TimeOf(const LocalDateTime& t) {
  return QTime(t.hour, t.minute, t.second);
}

// Joins a date and a time into one LocalDateTime; callers pass a default-constructed half when
// they mean to fill only the other.
LocalDateTime Parts(const QDate& d, const QTime& t) {
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace

CDlgLogSettings::CDlgLogSettings(CIniFile& ini, IPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      m_Ini(ini),
      m_Prompt(prompt),
      m_Model(LoadLog(ini), IClock::System().NowSeconds()) {
  setWindowTitle(QStringLiteral("Log File Settings"));
  setObjectName(QStringLiteral("LogFileSettings"));

  m_FileName = new QLineEdit(QString::fromStdString(m_Model.fileName), this);
  m_FileName->setObjectName(QStringLiteral("fileName"));
  m_FileName->setMinimumWidth(300);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QStringLiteral("browse"));
  browse->setMaximumWidth(40);
  connect(browse, &QPushButton::clicked, this, [this] {
    Browse(m_FileName, "Specify a Name for the Log File",
           "GPS Files (*.gps);;Log Files (*.log);;All Files (*)");
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Log File:"), this));
  fileRow->addWidget(m_FileName, 1);
  fileRow->addWidget(browse);

  m_Messages = new QListWidget(this);
  m_Messages->setObjectName(QStringLiteral("messages"));
  m_Messages->setSelectionMode(QAbstractItemView::MultiSelection);
  // Rows and selected share an index: row i's item starts selected when selected[i] is set, and
  // TakeControls writes the list back by the same index.
  const auto& rows = m_Model.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(rows[i].text), m_Messages);
    item->setSelected(m_Model.selected[i]);
  }
  auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
  auto* selectNone = new QPushButton(QStringLiteral("Select None"), this);
  connect(selectAll, &QPushButton::clicked, m_Messages, &QListWidget::selectAll);
  connect(selectNone, &QPushButton::clicked, m_Messages, &QListWidget::clearSelection);
  auto* listBox = new QGroupBox(QStringLiteral("Messages Available for Logging:"), this);
  auto* listLayout = new QVBoxLayout(listBox);
  listLayout->addWidget(m_Messages);
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(selectAll);
  listButtons->addWidget(selectNone);
  listLayout->addLayout(listButtons);

  // The format boxes are not offered; GPX carries the stored hex-dump flag.
  m_Gpx = new QCheckBox(QStringLiteral("GPX"), this);
  // The hidden box is still read back in TakeControls, so its stored value returns to the model
  // unchanged.
  m_Gpx->setChecked(m_Model.gpx);
  m_Gpx->setVisible(false);

  auto* timerBox = new QGroupBox(QStringLiteral("Timer"), this);
  auto* tg = new QGridLayout(timerBox);
  m_Timer = new QCheckBox(QStringLiteral("Record Log File only During a Specified Time Interval"),
                          timerBox);
  m_Timer->setObjectName(QStringLiteral("timer"));
  m_StartDate = new QDateEdit(timerBox);
  m_StartTime = new QTimeEdit(timerBox);
  m_EndDate = new QDateEdit(timerBox);
  m_EndTime = new QTimeEdit(timerBox);
  m_StartDate->setObjectName(QStringLiteral("startDate"));
  m_StartTime->setObjectName(QStringLiteral("startTime"));
  m_EndDate->setObjectName(QStringLiteral("endDate"));
  m_EndTime->setObjectName(QStringLiteral("endTime"));
  for (QDateEdit* d : {m_StartDate, m_EndDate}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(LocaleDateFormat());
  }
  for (QTimeEdit* t : {m_StartTime, m_EndTime}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  m_Duration = new QLineEdit(timerBox);
  m_Duration->setObjectName(QStringLiteral("duration"));
  tg->addWidget(m_Timer, 0, 0, 1, 4);
  tg->addWidget(new QLabel(QStringLiteral("Start:"), timerBox), 1, 0);
  tg->addWidget(m_StartTime, 1, 1);
  tg->addWidget(m_StartDate, 1, 2);
  tg->addWidget(new QLabel(QStringLiteral("End:"), timerBox), 2, 0);
  tg->addWidget(m_EndTime, 2, 1);
  tg->addWidget(m_EndDate, 2, 2);
  tg->addWidget(new QLabel(QStringLiteral("Duration (sec):"), timerBox), 3, 0);
  tg->addWidget(m_Duration, 3, 1);

  auto* kmlBox = new QGroupBox(QStringLiteral("Additional Logging"), this);
  auto* kg = new QHBoxLayout(kmlBox);
  m_Kml = new QCheckBox(QStringLiteral("KML"), kmlBox);
  m_Kml->setObjectName(QStringLiteral("kml"));
  m_Kml->setChecked(m_Model.kml);
  m_KmlPath = new QLineEdit(QString::fromStdString(m_Model.kmlPath), kmlBox);
  m_KmlPath->setObjectName(QStringLiteral("kmlPath"));
  m_KmlBrowse = new QPushButton(QStringLiteral("..."), kmlBox);
  m_KmlBrowse->setMaximumWidth(40);
  connect(m_KmlBrowse, &QPushButton::clicked, this, [this] {
    Browse(m_KmlPath, "Specify a Name for the KML File", "KML Files (*.kml);;All Files (*)");
  });
  kg->addWidget(m_Kml);
  kg->addWidget(m_KmlPath, 1);
  kg->addWidget(m_KmlBrowse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLogSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLogSettings::reject);

  auto* right = new QVBoxLayout;
  right->addWidget(timerBox);
  right->addWidget(kmlBox);
  right->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(listBox, 1);
  middle->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileRow);
  layout->addLayout(middle, 1);
  layout->addWidget(buttons);

  // The controls are filled and enabled before any change signal is connected, so this initial
  // setup never runs the handlers or rewrites the model.
  ShowWindow();
  ApplyEnableRules();
  for (QDateEdit* d : {m_StartDate, m_EndDate})
    connect(d, &QDateEdit::dateChanged, this, [this] { OnPickerChanged(); });
  for (QTimeEdit* t : {m_StartTime, m_EndTime})
    connect(t, &QTimeEdit::timeChanged, this, [this] { OnPickerChanged(); });
  // textEdited fires only for user typing, not for setText, so the duration written by ShowWindow
  // and OnPickerChanged does not loop back into OnDurationEdited.
  connect(m_Duration, &QLineEdit::textEdited, this, &CDlgLogSettings::OnDurationEdited);
  connect(m_Timer, &QCheckBox::toggled, this, [this] { ApplyEnableRules(); });
  connect(m_Kml, &QCheckBox::toggled, this, [this] { ApplyEnableRules(); });
  resize(640, 460);
}

void CDlgLogSettings::ShowWindow() {
  const LocalDateTime start = CLogSettingsModel::Split(m_Model.Start());
  const LocalDateTime end = CLogSettingsModel::Split(m_Model.End());
  // Blocking the pickers keeps each set call from firing OnPickerChanged halfway, which would
  // store a start that mixes the new date with the old time.
  const QSignalBlocker b1(m_StartDate), b2(m_StartTime), b3(m_EndDate), b4(m_EndTime);
  m_StartDate->setDate(DateOf(start));
  m_StartTime->setTime(TimeOf(start));
  m_EndDate->setDate(DateOf(end));
  m_EndTime->setTime(TimeOf(end));
  m_Duration->setText(QString::fromStdString(m_Model.DurationText()));
}

// Any picker change rebuilds both start and end from all four pickers and then rewrites the
// duration from the model, so the end stays as typed and the duration follows it.
void CDlgLogSettings::OnPickerChanged() {
  // Parts with an empty QTime carries only the date and Parts with an empty QDate only the time;
  // Combine receives the two halves separately.
  m_Model.SetStart(
      CLogSettingsModel::Combine(Parts(m_StartDate->date(), {}), Parts({}, m_StartTime->time())));
  m_Model.SetEnd(
      CLogSettingsModel::Combine(Parts(m_EndDate->date(), {}), Parts({}, m_EndTime->time())));
  m_Duration->setText(QString::fromStdString(m_Model.DurationText()));
}

// Editing the duration works the other way: the model takes the text, and the end pickers are
// redrawn from the model's End while the start pickers are left alone.
void CDlgLogSettings::OnDurationEdited(const QString& text) {
  m_Model.SetDurationText(text.toStdString());
  const LocalDateTime end = CLogSettingsModel::Split(m_Model.End());
  // Blocked so that redrawing the end does not trigger OnPickerChanged, which would overwrite the
  // duration box while the user is typing in it.
  const QSignalBlocker b1(m_EndDate), b2(m_EndTime);
  m_EndDate->setDate(DateOf(end));
  m_EndTime->setTime(TimeOf(end));
}

// The five timer controls follow the timer checkbox, and the KML path and its browse button follow
// the KML checkbox; the two checkboxes themselves stay enabled.
void CDlgLogSettings::ApplyEnableRules() {
  const bool timer = m_Timer->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(m_StartDate), static_cast<QWidget*>(m_StartTime),
                     static_cast<QWidget*>(m_EndDate), static_cast<QWidget*>(m_EndTime),
                     static_cast<QWidget*>(m_Duration)})
    w->setEnabled(timer);
  m_KmlPath->setEnabled(m_Kml->isChecked());
  m_KmlBrowse->setEnabled(m_Kml->isChecked());
}

void CDlgLogSettings::Browse(QLineEdit* edit, const char* title, const char* filter) {
  // The file may not exist yet; OK asks about an existing one.
  const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8(title), edit->text(),
                                                    QString::fromUtf8(filter), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  // An empty path means the file dialog was cancelled, and the field keeps its previous text.
  if (!path.isEmpty()) edit->setText(path);
}

// Copies the widgets that are not already mirrored; the timer dates and duration are kept in step
// with the model by the change handlers instead.
void CDlgLogSettings::TakeControls() {
  m_Model.fileName = m_FileName->text().toStdString();
  // Uses the same index the constructor used when it made one item per model row.
  for (int i = 0; i < m_Messages->count(); ++i)
    m_Model.selected[static_cast<std::size_t>(i)] = m_Messages->item(i)->isSelected();
  m_Model.gpx = m_Gpx->isChecked();
  m_Model.timerEnabled = m_Timer->isChecked();
  m_Model.kml = m_Kml->isChecked();
  m_Model.kmlPath = m_KmlPath->text().toStdString();
}

void CDlgLogSettings::accept() {
  TakeControls();
  // Validation and any questions to the user belong to the model's Accept, which is given the
  // prompt and the ini; the dialog only moves focus or closes.
  const CLogSettingsModel::Outcome out = m_Model.Accept(m_Prompt, &m_Ini);
  // On refusal the dialog stays open, and focus moves to the file name or KML path when the
  // outcome names one; any other focus value moves nothing.
  if (!out.accepted) {
    if (out.focus == CLogSettingsModel::Control::FileName) m_FileName->setFocus();
    if (out.focus == CLogSettingsModel::Control::KmlPath) m_KmlPath->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace zelvo::gui
