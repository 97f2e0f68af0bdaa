/*
 * Builds the ZelvoDR command dialogs and the Set DR Initial User Input dialog. Each opens on the
 * given initial parameters. On Send, Check reads the controls into a fresh or copied parameter
 * block and runs the command's own check, keeping the block in m_Params only when every step
 * passes. The generic sensor dialog also polls: its Poll button calls the poll function it was
 * given and reports in a status line, and OnReply refills the table from a reply's sensor
 * parameters. A check returns the first failing entry's message and leaves the focus on that
 * entry.
 */
#include "dialogs/dlg_dr.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "messages/cdata.h"

namespace zelvo::gui {

namespace {

QString Fixed(double v, int decimals) {
  // Fixed-point with exactly the given number of decimals; for example 1.5 with 4 decimals is
  // "1.5000".
  return QString::number(v, 'f', decimals);
}

QLabel* Range(const char* text, QWidget* parent) {
  // Read as UTF-8 so that the range texts may hold non-ASCII characters.
  return new QLabel(QString::fromUtf8(text), parent);
}

}  // namespace

// ---------------------------------------------------------------------------
// Navigation Mode Control

CDlgDrNavModing::CDlgDrNavModing(IPrompt& prompt, const DrNavModeParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("ZelvoDR Navigation Mode Control"), "DrNavModing", parent),
      m_Params(initial) {
  // The radio ids 0 to 3 are the mode values, and initial.mode selects the button checked at
  // first.
  m_Mode = MakeRadios(this,
                      {QStringLiteral("GPS navigation only"),
                       QStringLiteral("DR navigation with stored or default calibration"),
                       QStringLiteral("DR navigation with current GPS calibration"),
                       QStringLiteral("DR navigation only")},
                      "mode", initial.mode);
  auto* col = FixedColumn(this);
  col->addWidget(RadioBox(this, QStringLiteral("Navigation mode"), m_Mode));
  col->addWidget(MakeButtons());
}

std::string CDlgDrNavModing::Check() {
  DrNavModeParams p;
  // With no button checked, checkedId returns −1, and CheckDrNavMode is left to judge it.
  p.mode = m_Mode->checkedId();
  if (std::string m = CheckDrNavMode(p); !m.empty()) return m;
  // Stored only after the check passes, so a rejected Send or a cancelled dialog keeps the initial
  // parameters.
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Gyro Factory Calibration

CDlgDrGyrFactCal::CDlgDrGyrFactCal(IPrompt& prompt, const DrGyroCalParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("ZelvoDR Gyro Factory Calibration Control"),
                  "DrGyrFactCal", parent),
      m_Params(initial) {
  // Id 0 starts bias calibration and id 1 starts scale factor calibration; initial.choice picks
  // the checked one.
  m_Choice = MakeRadios(this,
                        {QStringLiteral("Start gyro bias calibration"),
                         QStringLiteral("Start gyro scale factor calibration")},
                        "calibration", initial.choice);
  auto* note =
      new QLabel(QStringLiteral("Bias calibration needs the vehicle standing still; scale factor\n"
                                "calibration needs it turning. Poll Gyro Factory Calibration\n"
                                "tells when a calibration has completed."),
                 this);
  auto* col = FixedColumn(this);
  col->addWidget(RadioBox(this, QStringLiteral("Calibration"), m_Choice));
  col->addWidget(note);
  col->addWidget(MakeButtons());
}

std::string CDlgDrGyrFactCal::Check() {
  DrGyroCalParams p;
  // As in the navigation mode dialog, −1 reaches CheckDrGyroCal when no button is checked.
  p.choice = m_Choice->checkedId();
  if (std::string m = CheckDrGyroCal(p); !m.empty()) return m;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// DR Sensor's Parameters

CDlgDrSensParam::CDlgDrSensParam(IPrompt& prompt, const DrSensorParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("ZelvoDR DR Sensor's Parameters"), "DrSensParam", parent),
      m_Params(initial) {
  m_SpeedScale = MakeEdit(this, QString::number(initial.speedScale), "speedScale", 8);
  // The decimals match the step the ranges imply: 4 for the bias range up to 6.5535 V and 3 for
  // the scale factor range up to 65.535.
  m_GyroBias = MakeEdit(this, Fixed(initial.gyroBias, 4), "gyroBias", 8);
  m_GyroScale = MakeEdit(this, Fixed(initial.gyroScale, 3), "gyroScale", 8);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Speed scale factor (ticks/m):"), m_SpeedScale,
         Range("( 0 - 255 )", this));
  AddRow(grid, QStringLiteral("Gyro &bias (V):"), m_GyroBias, Range("( 0 - 6.5535 )", this));
  AddRow(grid, QStringLiteral("Gyro scale &factor (mV/(deg/s)):"), m_GyroScale,
         Range("( 0 - 65.535 )", this));
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgDrSensParam::Check() {
  DrSensorParams p;
  // Fields are read top to bottom; the first failure returns its message before
  // CheckDrSensorParams runs.
  if (std::string m = IntFromEdit(m_SpeedScale, p.speedScale); !m.empty()) return m;
  if (std::string m = RealFromEdit(m_GyroBias, p.gyroBias); !m.empty()) return m;
  if (std::string m = RealFromEdit(m_GyroScale, p.gyroScale); !m.empty()) return m;
  if (std::string m = CheckDrSensorParams(p); !m.empty()) return m;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Set DR Initial User Input

CDlgDrInitialUserInput::CDlgDrInitialUserInput(IPrompt& prompt,
                                               const DrInitialUserInputParams& initial,
                                               QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Set DR Initial User Input"), "DrInitialUserInput",
                  parent),
      m_Params(initial) {
  m_Position = new QGroupBox(QStringLiteral("&Position"), this);
  m_Position->setObjectName(QStringLiteral("position"));
  // A checkable group box disables its fields while unchecked; its check state is the valid flag
  // sent with the values.
  m_Position->setCheckable(true);
  m_Position->setChecked(initial.positionValid);
  m_Latitude = MakeEdit(m_Position, Fixed(initial.latitude, 7), "latitude", 13);
  m_Longitude = MakeEdit(m_Position, Fixed(initial.longitude, 7), "longitude", 13);
  m_Altitude = MakeEdit(m_Position, Fixed(initial.altitude, 2), "altitude", 13);
  m_PositionError = MakeEdit(m_Position, Fixed(initial.positionError, 2), "positionError", 13);
  auto* pos = new QGridLayout(m_Position);
  AddRow(pos, QStringLiteral("Latitude (deg):"), m_Latitude, Range("( -90 - 90 )", m_Position));
  AddRow(pos, QStringLiteral("Longitude (deg):"), m_Longitude, Range("( -180 - 180 )", m_Position));
  AddRow(pos, QStringLiteral("Altitude (m):"), m_Altitude, Range("( -1000 - 100000 )", m_Position));
  AddRow(pos, QStringLiteral("Uncertainty (m):"), m_PositionError,
         Range("( 0 - 10000 )", m_Position));

  m_Heading = new QGroupBox(QStringLiteral("&Heading"), this);
  m_Heading->setObjectName(QStringLiteral("heading"));
  m_Heading->setCheckable(true);
  m_Heading->setChecked(initial.headingValid);
  m_HeadingValue = MakeEdit(m_Heading, Fixed(initial.heading, 2), "headingValue", 13);
  m_HeadingError = MakeEdit(m_Heading, Fixed(initial.headingError, 2), "headingError", 13);
  auto* hdg = new QGridLayout(m_Heading);
  AddRow(hdg, QStringLiteral("Heading (deg):"), m_HeadingValue, Range("( 0 - 359.99 )", m_Heading));
  AddRow(hdg, QStringLiteral("Uncertainty (deg):"), m_HeadingError,
         Range("( 0 - 180 )", m_Heading));
  // The two boxes' columns line up.
  for (QGridLayout* g : {pos, hdg}) g->setColumnMinimumWidth(0, 130);
  for (QLineEdit* e :
       {m_Latitude, m_Longitude, m_Altitude, m_PositionError, m_HeadingValue, m_HeadingError})
    e->setFixedWidth(e->minimumWidth());

  auto* col = FixedColumn(this);
  col->addWidget(m_Position);
  col->addWidget(m_Heading);
  col->addWidget(MakeButtons());
}

std::string CDlgDrInitialUserInput::Check() {
  // Copied from m_Params so that the fields of an unchecked box keep their earlier values rather
  // than whatever text the hidden edits hold.
  DrInitialUserInputParams p = m_Params;
  p.positionValid = m_Position->isChecked();
  p.headingValid = m_Heading->isChecked();
  // Only a checked box's edits are read, so text in an unchecked box cannot fail the check.
  if (p.positionValid) {
    for (auto [edit, value] : {std::pair{m_Latitude, &p.latitude},
                               {m_Longitude, &p.longitude},
                               {m_Altitude, &p.altitude},
                               {m_PositionError, &p.positionError}})
      if (std::string m = RealFromEdit(edit, *value); !m.empty()) return m;
  }
  if (p.headingValid) {
    for (auto [edit, value] :
         {std::pair{m_HeadingValue, &p.heading}, {m_HeadingError, &p.headingError}})
      if (std::string m = RealFromEdit(edit, *value); !m.empty()) return m;
  }
  // The range check sees the whole block, including the valid flags, after every read edit has
  // parsed.
  if (std::string m = CheckDrInitialUserInput(p); !m.empty()) return m;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Set/Poll Generic Sensor Parameters

CDlgDrSensorParam::CDlgDrSensorParam(IPrompt& prompt, std::function<bool()> poll,
                                     const DrGenericSensorParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("ZelvoDR Set/Poll Generic Sensor Parameters"),
                  "DrSensorParam", parent),
      m_Params(initial),
      m_Poll(std::move(poll)) {
  auto* groups = new QGroupBox(QStringLiteral("Sensor parameter groups"), this);
  auto* grid = new QGridLayout(groups);
  const QString heads[] = {QString(), QStringLiteral("Kind"), QStringLiteral("Value 1"),
                           QStringLiteral("Value 2"), QStringLiteral("Value 3")};
  // Row 0 holds the column heads; the first head is empty above the group labels.
  for (int c = 0; c < 5; ++c) grid->addWidget(new QLabel(heads[c], groups), 0, c);
  // Five groups, one per grid row from 1 to 5, each with a kind and three values; object names run
  // from "kind0" and "value0_0" up to "kind4" and "value4_2".
  for (int g = 0; g < 5; ++g) {
    const std::string n = std::to_string(g);
    auto* label = new QLabel(QStringLiteral("Group %1:").arg(g + 1), groups);
    grid->addWidget(label, g + 1, 0);
    m_Kind[g] = MakeEdit(groups, QString(), ("kind" + n).c_str(), 4);
    // Capped at its minimum width so the narrow kind column does not grow into the value columns.
    m_Kind[g]->setMaximumWidth(m_Kind[g]->minimumWidth());
    // The group label is the kind edit's buddy, since each row has a single label.
    label->setBuddy(m_Kind[g]);
    grid->addWidget(m_Kind[g], g + 1, 1);
    for (int v = 0; v < 3; ++v) {
      m_Value[g][v] =
          MakeEdit(groups, QString(), ("value" + n + "_" + std::to_string(v)).c_str(), 11);
      grid->addWidget(m_Value[g][v], g + 1, 2 + v);
    }
  }
  // The range note sits in row 6, spanning the kind and the three value columns.
  grid->addWidget(Range("Kind 0 - 255; values 0 - 4294967295", groups), 6, 1, 1, 4);
  Fill(initial);

  m_Status = new QLabel(this);
  m_Status->setObjectName(QStringLiteral("status"));
  QDialogButtonBox* buttons = MakeButtons(QStringLiteral("Set"));
  QPushButton* pollButton =
      buttons->addButton(QStringLiteral("&Poll"), QDialogButtonBox::ActionRole);
  pollButton->setObjectName(QStringLiteral("poll"));
  connect(pollButton, &QPushButton::clicked, this, [this] { Poll(); });

  auto* col = FixedColumn(this);
  col->addWidget(groups);
  col->addWidget(m_Status);
  col->addWidget(buttons);
}

void CDlgDrSensorParam::Fill(const DrGenericSensorParams& p) {
  // Writes one row for each group in p, so p must not have more groups than the five rows.
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    m_Kind[g]->setText(QString::number(p.groups[g].kind));
    for (std::size_t v = 0; v < 3; ++v)
      m_Value[g][v]->setText(QString::number(p.groups[g].values[v]));
  }
}

void CDlgDrSensorParam::Poll() {
  // An empty poll function counts as not sent, and so does one that returns false.
  const bool sent = m_Poll && m_Poll();
  m_Status->setText(QString::fromUtf8(sent ? kPolling : kNotSent));
}

void CDlgDrSensorParam::OnReply(const CData* reply) {
  // A null reply changes nothing. Otherwise the table is refilled, but m_Params stays as it is
  // until the next accepted Send.
  if (reply == nullptr) return;
  Fill(DrGenericSensorFromReply(reply->drSensorParams));
  m_Status->setText(QString::fromUtf8(kReceived));
}

std::string CDlgDrSensorParam::Check() {
  DrGenericSensorParams p;
  // Starts from a default block, so every row must parse; it reads the rows in order, the kind and
  // then the three values, and stops at the first failure.
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    if (std::string m = IntFromEdit(m_Kind[g], p.groups[g].kind); !m.empty()) return m;
    for (std::size_t v = 0; v < 3; ++v)
      if (std::string m = IntFromEdit(m_Value[g][v], p.groups[g].values[v]); !m.empty()) return m;
  }
  // The range check runs only after every entry has been read as an integer.
  if (std::string m = CheckDrGenericSensor(p); !m.empty()) return m;
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
