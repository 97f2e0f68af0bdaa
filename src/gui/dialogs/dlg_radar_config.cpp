/*
 * Builds the tracking-view settings dialog from a Values copy, shows a legend for the plot's
 * colours and circles, and on OK reads the orientation and outer-circle velocity back into that
 * copy, which Result() returns. The velocity is checked before anything changes; a refusal shows
 * kVelocityRangeText through Message and keeps the dialog open. The outer-circle position is built
 * disabled and passes through unchanged.
 */
#include "dialogs/dlg_radar_config.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <charconv>
#include <string>

#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {
namespace {

// Fixed notation with two decimals and no locale, so 4.0 shows as "4.00" whatever the user's
// regional settings.
QString FormatVelocity(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

// A real number and nothing else (blanks around it allowed), '.' as the
// decimal point whatever the locale.
bool ParseReal(const QString& text, double& value) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const char* begin = s.data();
  // from_chars takes no leading '+', so it is stepped over here; "+3.5" reads as 3.5.
  if (*begin == '+') ++begin;
  const auto r = std::from_chars(begin, s.data() + s.size(), value);
  // Only a parse that reaches the end of the text is accepted: "12.5" passes, while "12,5" stops
  // at the comma and fails.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

QLabel* Text(const char* text, QWidget* parent, bool wrap = false) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setWordWrap(wrap);
  return l;
}

}  // namespace

CDlgRadarConfig::CDlgRadarConfig(const Values& values, IPrompt* prompt, QWidget* parent)
    : QDialog(parent), m_Values(values), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Tracking View Configuration"));
  setObjectName(QStringLiteral("CDlgRadarConfig"));

  auto* legend = new QGroupBox(this);
  auto* grid = new QGridLayout(legend);
  const char* const rows[][2] = {
      {"Green:", "Satellite with lock, used in calculation"},
      {"Blue:", "Satellite with lock, not used"},
      {"Red:", "Satellite without lock, not used"},
  };
  // Three rows, one per entry of rows; the two lines about the circles then span both columns
  // below them.
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(Text(rows[i][0], legend), i, 0);
    grid->addWidget(Text(rows[i][1], legend), i, 1);
  }
  grid->addWidget(Text("Outer circle represents the horizon (Elevation=0)", legend), 3, 0, 1, 2);
  grid->addWidget(Text("Center point is directly overhead (Elevation=90)", legend), 4, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* orientation = new QGroupBox(this);
  auto* orientationRow = new QHBoxLayout(orientation);
  m_NorthUp = new QRadioButton(QStringLiteral("&North Up"), orientation);
  m_HeadingUp = new QRadioButton(QStringLiteral("&Heading Up"), orientation);
  orientationRow->addWidget(m_NorthUp);
  orientationRow->addWidget(m_HeadingUp);
  // Any orientation other than 1 checks North Up, so the pair always starts with one button set.
  orientationRow->addStretch(1);
  (values.orientation == 1 ? m_HeadingUp : m_NorthUp)->setChecked(true);

  auto* arrow = Text(
      "Arrowhead represents true direction of travel and velocity, where the outer circle "
      "represents the velocity entered below, and the inner circle is half that.",
      this, true);
  m_Velocity = new QLineEdit(FormatVelocity(values.outerRadVel), this);
  m_Velocity->setObjectName(QStringLiteral("OuterRadVel"));
  auto* velocityRow = new QHBoxLayout;
  velocityRow->addWidget(Text("Outer circle velocity:", this));
  velocityRow->addWidget(m_Velocity);
  velocityRow->addWidget(Text("m/s", this));
  velocityRow->addStretch(1);

  auto* position = Text(
      "X represents the measured direction of travel and position, where the outer circle "
      "represents the distance entered below, and the inner circle is half that.",
      this, true);
  // The description, label, edit and unit for the position are all disabled: the value is shown
  // but cannot be changed, and accept leaves outerRadPos as passed in.
  position->setEnabled(false);
  m_Position = new QLineEdit(QString::number(values.outerRadPos), this);
  m_Position->setObjectName(QStringLiteral("OuterRadPos"));
  m_Position->setEnabled(false);
  auto* positionRow = new QHBoxLayout;
  auto* positionLabel = Text("Outer circle position:", this);
  positionLabel->setEnabled(false);
  auto* positionUnit = Text("m", this);
  positionUnit->setEnabled(false);
  positionRow->addWidget(positionLabel);
  positionRow->addWidget(m_Position);
  positionRow->addWidget(positionUnit);
  positionRow->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgRadarConfig::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgRadarConfig::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(legend);
  layout->addWidget(orientation);
  layout->addWidget(arrow);
  layout->addLayout(velocityRow);
  layout->addWidget(position);
  layout->addLayout(positionRow);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

// Uses the IPrompt when one was given, otherwise a Qt warning box, both captioned kAppCaption.
void CDlgRadarConfig::Message(const char* text) {
  if (m_Prompt != nullptr)
    m_Prompt->MessageBox(text, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
  else
    QMessageBox::warning(this, QString::fromUtf8(kAppCaption), QString::fromUtf8(text));
}

void CDlgRadarConfig::accept() {
  double velocity = 0;
  // The range is inclusive, 0.01 to 2000; a parse failure and an out-of-range value share one
  // message, and the focus returns to the edit with its text selected for retyping.
  if (!ParseReal(m_Velocity->text(), velocity) || velocity < 0.01 || velocity > 2000) {
    Message(kVelocityRangeText);
    m_Velocity->setFocus();
    m_Velocity->selectAll();
    return;
  }
  // The position field cannot be edited: its stored value passes through.
  m_Values.orientation = m_HeadingUp->isChecked() ? 1 : 0;
  // Only orientation and velocity change in m_Values; the caller reads them through Result().
  m_Values.outerRadVel = velocity;
  QDialog::accept();
}

}  // namespace zelvo::gui
