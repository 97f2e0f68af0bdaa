/*
 * Builds the Navigation menu's dialogs, each a CDlgCommand that lays out radio groups, edits and
 * check boxes from an initial parameter struct and titles itself with NavTitle. Every Check copies
 * m_Params, overwrites fields from the widgets and parses the numeric edits, skipping those it
 * tests as disabled. It then runs the matching Check function and stores the copy in m_Params only
 * when each step gave an empty message. Where a dialog has UpdateEnabling, the constructor calls
 * it once at the end and connects it to the widgets whose state it follows, so enabled edits track
 * the current choices.
 */
#include "dialogs/dlg_nav.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace zelvo::gui {

namespace {

// The edit's text as an integer into out; false (with the message) when it
// is none.
template <typename T>
bool Integer(QLineEdit* edit, T& out, std::string& message) {
  // IntFromEdit returns an empty string on success, so emptiness doubles as the success flag; the
  // template lets one helper fill each field in its own type.
  message = IntFromEdit(edit, out);
  return message.empty();
}

// The message of a failed check, with the focus on the field it is about.
std::string Failed(const std::string& message, QWidget* field) {
  // Focus moves only for a non-empty message and a non-null field; with an empty message the call
  // just returns it.
  if (!message.empty() && field != nullptr) field->setFocus();
  return message;
}

}  // namespace

QString NavTitle(const char* title, bool current) {
  // Example: ("DOP Mask", true) gives "DOP Mask: Current", and false gives "DOP Mask: Default".
  return QString::fromUtf8(title) +
         (current ? QStringLiteral(": Current") : QStringLiteral(": Default"));
}

// ---------------------------------------------------------------------------
// Navigation Moding

CDlgNM::CDlgNM(IPrompt& prompt, const ModeMaskParams& initial, bool current, QWidget* parent)
    : CDlgCommand(prompt, NavTitle("Navigation Moding", current), "NavigationModing", parent),
      m_Params(initial) {
  // UpdateEnabling and Check use the checked id of this group: ids 0 to 3 are the hold choices
  // that need a timeout, and the last entry needs none.
  m_Degraded = MakeRadios(
      this,
      {QStringLiteral("Use direction then clock hold"),
       QStringLiteral("Use clock then direction hold"),
       QStringLiteral("Direction (curb) hold only"), QStringLiteral("Clock (time) hold only"),
       QStringLiteral("Disable degraded mode")},
      "degraded", initial.degradedMode);
  auto* degradedBox = RadioBox(this, QStringLiteral("Degraded mode"), m_Degraded);
  m_DegradedTimeout =
      MakeEdit(degradedBox, QString::number(initial.degradedTimeout), "degradedTimeout", 5);
  auto* degradedGrid = new QGridLayout;
  AddRow(degradedGrid, QStringLiteral("Degraded mode timeout (s):"), m_DegradedTimeout,
         new QLabel(QStringLiteral("( 0 - 120 )"), degradedBox));
  // RadioBox's layout is used as a QVBoxLayout, so the timeout row is appended below the radio
  // buttons.
  static_cast<QVBoxLayout*>(degradedBox->layout())->addLayout(degradedGrid);

  auto* drBox = new QGroupBox(QStringLiteral("Dead reckoning"), this);
  m_Dr = MakeCheck(drBox, QStringLiteral("Enable velocity dead reckoning"), "deadReckoning",
                   initial.drEnabled);
  m_DrTimeout = MakeEdit(drBox, QString::number(initial.drTimeout), "drTimeout", 5);
  // This grid is installed directly on drBox, unlike the radio boxes, whose layouts come from
  // RadioBox.
  auto* drGrid = new QGridLayout(drBox);
  // The check box spans three columns so it sits above the timeout row's label, edit and range
  // label.
  drGrid->addWidget(m_Dr, 0, 0, 1, 3);
  AddRow(drGrid, QStringLiteral("Dead reckoning timeout (s):"), m_DrTimeout,
         new QLabel(QStringLiteral("( 0 - 120 )"), drBox));

  m_HoldMode = MakeRadios(this,
                          {QStringLiteral("Automatic"), QStringLiteral("Always"),
                           QStringLiteral("Disable altitude hold")},
                          "holdMode", initial.altHoldMode);
  auto* holdBox = RadioBox(this, QStringLiteral("Altitude hold mode"), m_HoldMode);
  // The stretch keeps the three radios at the top of the box, which shares a grid row with the
  // taller degraded-mode box.
  static_cast<QVBoxLayout*>(holdBox->layout())->addStretch(1);
  m_HoldSource =
      MakeRadios(this, {QStringLiteral("Last computed altitude"), QStringLiteral("Fixed altitude")},
                 "holdSource", initial.altSource);
  auto* sourceBox = RadioBox(this, QStringLiteral("Altitude hold source"), m_HoldSource);
  m_Altitude = MakeEdit(sourceBox, QString::number(initial.altitude), "altitude", 7);
  auto* altGrid = new QGridLayout;
  AddRow(altGrid, QStringLiteral("Fixed altitude (m):"), m_Altitude,
         new QLabel(QStringLiteral("( -1000 - 10000 )"), sourceBox));
  static_cast<QVBoxLayout*>(sourceBox->layout())->addLayout(altGrid);

  m_Smoothing =
      MakeCheck(this, QStringLiteral("Track smoothing"), "trackSmoothing", initial.trackSmoothing);

  // Two by two: degraded mode and dead reckoning on the left, altitude hold mode and source on the
  // right.
  auto* grid = new QGridLayout;
  grid->addWidget(degradedBox, 0, 0);
  grid->addWidget(drBox, 1, 0);
  grid->addWidget(holdBox, 0, 1);
  grid->addWidget(sourceBox, 1, 1);
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(m_Smoothing);
  col->addWidget(MakeButtons());

  connect(m_Degraded, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  connect(m_HoldMode, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  connect(m_Dr, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
}

void CDlgNM::UpdateEnabling() {
  const int degraded = m_Degraded->checkedId();
  // Id 4 (disable degraded mode) and -1 (nothing checked) leave the timeout disabled; Check then
  // keeps the degradedTimeout copied from m_Params.
  m_DegradedTimeout->setEnabled(degraded >= 0 && degraded <= 3);
  m_DrTimeout->setEnabled(m_Dr->isChecked());
  // Holding the altitude always needs the fixed altitude.
  const bool always = m_HoldMode->checkedId() == 1;
  // With mode Always (id 1), the source is forced to button 1 and button 0 is disabled, so Check
  // reads altSource 1. Leaving Always enables button 0 again but keeps the checked button.
  if (always) m_HoldSource->button(1)->setChecked(true);
  m_HoldSource->button(0)->setEnabled(!always);
}

std::string CDlgNM::Check() {
  ModeMaskParams p = m_Params;
  std::string message;
  p.degradedMode = m_Degraded->checkedId();
  p.drEnabled = m_Dr->isChecked();
  p.altHoldMode = m_HoldMode->checkedId();
  p.altSource = m_HoldSource->checkedId();
  p.trackSmoothing = m_Smoothing->isChecked();
  // The altitude is parsed even when the last computed altitude is the source, so non-numeric text
  // refuses the dialog in every mode.
  if (!Integer(m_Altitude, p.altitude, message)) return message;
  // Disabled timeouts are not parsed, and p keeps the values copied from m_Params.
  if (m_DegradedTimeout->isEnabled() && !Integer(m_DegradedTimeout, p.degradedTimeout, message))
    return message;
  if (m_DrTimeout->isEnabled() && !Integer(m_DrTimeout, p.drTimeout, message)) return message;
  // CheckModeMask sees the whole struct; its message is returned without moving the focus to any
  // field.
  message = CheckModeMask(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// DOP Mask

CDlgDop::CDlgDop(IPrompt& prompt, const DopMaskParams& initial, bool current, QWidget* parent)
    : CDlgCommand(prompt, NavTitle("DOP Mask", current), "DopMask", parent), m_Params(initial) {
  m_Mode = MakeRadios(
      this,
      {QStringLiteral("Auto PDOP/HDOP"), QStringLiteral("PDOP only"), QStringLiteral("HDOP only"),
       QStringLiteral("GDOP only"), QStringLiteral("Do not use")},
      "mode", initial.mode);
  auto* modeBox = RadioBox(this, QStringLiteral("DOP mask mode"), m_Mode);
  // The range is written once in the group title for all three thresholds.
  auto* thresholds = new QGroupBox(QStringLiteral("Thresholds ( 1 - 50 )"), this);
  m_Gdop = MakeEdit(thresholds, QString::number(initial.gdop), "gdop", 4);
  m_Pdop = MakeEdit(thresholds, QString::number(initial.pdop), "pdop", 4);
  m_Hdop = MakeEdit(thresholds, QString::number(initial.hdop), "hdop", 4);
  auto* grid = new QGridLayout(thresholds);
  AddRow(grid, QStringLiteral("GDOP:"), m_Gdop);
  AddRow(grid, QStringLiteral("PDOP:"), m_Pdop);
  AddRow(grid, QStringLiteral("HDOP:"), m_Hdop);
  // An empty stretch row after the three threshold rows keeps them together at the top of the box.
  grid->setRowStretch(grid->rowCount(), 1);
  auto* row = new QHBoxLayout;
  row->addWidget(modeBox);
  row->addWidget(thresholds);
  auto* col = FixedColumn(this);
  col->addLayout(row);
  col->addWidget(MakeButtons());
  connect(m_Mode, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
}

void CDlgDop::UpdateEnabling() {
  const int mode = m_Mode->checkedId();
  // Mode 0 (auto) enables PDOP and HDOP, 1 only PDOP, 2 only HDOP and 3 only GDOP. Mode 4 or no
  // selection disables all three, so Check parses none of them.
  m_Gdop->setEnabled(mode == 3);
  m_Pdop->setEnabled(mode == 0 || mode == 1);
  m_Hdop->setEnabled(mode == 0 || mode == 2);
}

std::string CDlgDop::Check() {
  DopMaskParams p = m_Params;
  std::string message;
  p.mode = m_Mode->checkedId();
  // Each edit is paired with a pointer into p. The first enabled edit that fails to parse ends the
  // check, and later edits are not read.
  for (auto [edit, field] : {std::pair{m_Gdop, &p.gdop}, {m_Pdop, &p.pdop}, {m_Hdop, &p.hdop}})
    if (edit->isEnabled() && !Integer(edit, *field, message)) return message;
  message = CheckDopMask(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// DGPS Mode

CDlgDgpsMode::CDlgDgpsMode(IPrompt& prompt, const DgpsModeParams& initial, bool current,
                           QWidget* parent)
    : CDlgCommand(prompt, NavTitle("DGPS Mode", current), "DgpsMode", parent), m_Params(initial) {
  m_Mode = MakeRadios(
      this, {QStringLiteral("Automatic"), QStringLiteral("Exclusive"), QStringLiteral("Never use")},
      "mode", initial.mode);
  auto* modeBox = RadioBox(this, QStringLiteral("DGPS mode"), m_Mode);
  // This dialog has no UpdateEnabling: the timeout stays editable in every mode.
  m_Timeout = MakeEdit(this, QString::number(initial.timeout), "timeout", 5);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("Timeout (s):"), m_Timeout,
         new QLabel(QStringLiteral("( 1 - 250 )"), this));
  auto* col = FixedColumn(this);
  col->addWidget(modeBox);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgDgpsMode::Check() {
  DgpsModeParams p = m_Params;
  std::string message;
  p.mode = m_Mode->checkedId();
  if (!Integer(m_Timeout, p.timeout, message)) return message;
  message = CheckDgpsMode(p);
  // A message from CheckDgpsMode puts the focus on the timeout edit, the only field the user types
  // in.
  if (!message.empty()) return Failed(message, m_Timeout);
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Elevation Mask

CDlgElevMask::CDlgElevMask(IPrompt& prompt, const ElevationMaskParams& initial, bool current,
                           QWidget* parent)
    : CDlgCommand(prompt, NavTitle("Elevation Mask", current), "ElevationMask", parent),
      m_Params(initial) {
  // Shown with one decimal place, for example 5 as "5.0".
  m_Tracking = MakeEdit(this, QString::number(initial.tracking, 'f', 1), "trackingMask", 6);
  // The tracking mask is shown only; Check never reads this edit, so p.tracking stays the initial
  // value.
  m_Tracking->setEnabled(false);
  m_Navigation = MakeEdit(this, QString::number(initial.navigation, 'f', 1), "navigationMask", 6);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("Tracking mask (deg):"), m_Tracking);
  AddRow(grid, QStringLiteral("Navigation mask (deg):"), m_Navigation,
         new QLabel(QStringLiteral("( -20.0 - 90.0 )"), this));
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgElevMask::Check() {
  ElevationMaskParams p = m_Params;
  std::string message;
  // Parsed as a real number to match the one-decimal display; CheckElevationMask then checks the
  // range given beside the edit.
  message = RealFromEdit(m_Navigation, p.navigation);
  if (!message.empty()) return message;
  message = CheckElevationMask(p);
  if (!message.empty()) return Failed(message, m_Navigation);
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Power Mask

CDlgPwrMask::CDlgPwrMask(IPrompt& prompt, const PowerMaskParams& initial, bool current,
                         QWidget* parent)
    : CDlgCommand(prompt, NavTitle("Power Mask", current), "PowerMask", parent), m_Params(initial) {
  m_Tracking = MakeEdit(this, QString::number(initial.tracking), "trackingMask", 5);
  // Shown only; Check parses just the navigation mask, so p.tracking keeps the initial value.
  m_Tracking->setEnabled(false);
  m_Navigation = MakeEdit(this, QString::number(initial.navigation), "navigationMask", 5);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("Tracking mask (dBHz):"), m_Tracking);
  AddRow(grid, QStringLiteral("Navigation mask (dBHz):"), m_Navigation);
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgPwrMask::Check() {
  PowerMaskParams p = m_Params;
  std::string message;
  // An integer in dBHz; a message from CheckPowerMask below moves the focus to this edit.
  if (!Integer(m_Navigation, p.navigation, message)) return message;
  message = CheckPowerMask(p);
  if (!message.empty()) return Failed(message, m_Navigation);
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Static Navigation

CDlgSN::CDlgSN(IPrompt& prompt, const StaticNavParams& initial, bool current, QWidget* parent)
    : CDlgCommand(prompt, NavTitle("Static Navigation", current), "StaticNavigation", parent),
      m_Params(initial) {
  m_Enable = MakeRadios(this, {QStringLiteral("Disable"), QStringLiteral("Enable")}, "staticNav",
                        initial.enable ? 1 : 0);
  auto* box = RadioBox(this, QStringLiteral("Static navigation"), m_Enable);
  auto* col = FixedColumn(this);
  col->addWidget(box);
  col->addWidget(MakeButtons());
}

std::string CDlgSN::Check() {
  // No parsing or validation: this dialog cannot refuse, and m_Params is written directly.
  m_Params.enable = m_Enable->checkedId() == 1;
  return {};
}

// ---------------------------------------------------------------------------
// DGPS Source

CDlgDgpsSrc::CDlgDgpsSrc(IPrompt& prompt, const DgpsSourceParams& initial, bool current,
                         QWidget* parent)
    : CDlgCommand(prompt, NavTitle("DGPS Source", current), "DgpsSource", parent),
      m_Params(initial) {
  m_Source = MakeRadios(this,
                        {QStringLiteral("None"), QStringLiteral("SBAS channel"),
                         QStringLiteral("External RTCM data (serial port B)"),
                         QStringLiteral("Internal DGPS beacon receiver")},
                        "source", initial.source);
  auto* sourceBox = RadioBox(this, QStringLiteral("DGPS source"), m_Source);
  auto* beacon = new QGroupBox(QStringLiteral("Internal beacon receiver"), this);
  m_Frequency = MakeEdit(beacon, QString::number(initial.frequency), "frequency", 8);
  m_FrequencyAuto =
      MakeCheck(beacon, QStringLiteral("Auto scan"), "frequencyAuto", initial.frequencyAutoScan);
  QStringList rates;
  // The combo items are the kDgpsBitRates values as text, so Check can read the selected text back
  // with toInt.
  for (int r : kDgpsBitRates) rates << QString::number(r);
  m_BitRate = MakeCombo(beacon, rates, "bitRate");
  // Selects the item whose text matches the initial bit rate.
  SelectText(m_BitRate, QString::number(initial.bitRate));
  m_BitRateAuto =
      MakeCheck(beacon, QStringLiteral("Auto scan"), "bitRateAuto", initial.bitRateAutoScan);
  auto* grid = new QGridLayout(beacon);
  AddRow(grid, QStringLiteral("Frequency (Hz):"), m_Frequency, m_FrequencyAuto);
  AddRow(grid, QStringLiteral("Bit rate (bps):"), m_BitRate, m_BitRateAuto);
  auto* col = FixedColumn(this);
  col->addWidget(sourceBox);
  col->addWidget(beacon);
  col->addWidget(MakeButtons());
  connect(m_FrequencyAuto, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(m_BitRateAuto, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
}

void CDlgDgpsSrc::UpdateEnabling() {
  // A checked Auto scan disables the manual value it replaces.
  m_Frequency->setEnabled(!m_FrequencyAuto->isChecked());
  m_BitRate->setEnabled(!m_BitRateAuto->isChecked());
}

std::string CDlgDgpsSrc::Check() {
  DgpsSourceParams p = m_Params;
  std::string message;
  p.source = m_Source->checkedId();
  p.frequencyAutoScan = m_FrequencyAuto->isChecked();
  p.bitRateAutoScan = m_BitRateAuto->isChecked();
  // With frequency auto scan the edit is skipped and p keeps the frequency from m_Params; the bit
  // rate below follows the same rule.
  if (!p.frequencyAutoScan && !Integer(m_Frequency, p.frequency, message)) return message;
  // The text comes from the combo's items, so no parse message is produced here; CheckDgpsSource
  // validates the result.
  if (!p.bitRateAutoScan) p.bitRate = m_BitRate->currentText().toInt();
  message = CheckDgpsSource(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// SBAS

CDlgSbas::CDlgSbas(IPrompt& prompt, const SbasParams& initial, bool current, QWidget* parent)
    : CDlgCommand(prompt, NavTitle("SBAS", current), "Sbas", parent), m_Params(initial) {
  auto* prnBox = new QGroupBox(QStringLiteral("SBAS PRN"), this);
  // PRN 0 stands for automatic scan, so the box starts checked and the edit starts empty.
  const bool autoScan = initial.prn == 0;
  m_AutoScan = MakeCheck(prnBox, QStringLiteral("Auto Scan"), "autoScan", autoScan);
  m_Prn = MakeEdit(prnBox, autoScan ? QString() : QString::number(initial.prn), "prn", 5);
  auto* prnGrid = new QGridLayout(prnBox);
  AddRow(prnGrid, QStringLiteral("PRN:"), m_Prn,
         new QLabel(QStringLiteral("( 120 - 138 )"), prnBox));
  prnGrid->addWidget(m_AutoScan, prnGrid->rowCount(), 1, 1, 2);
  m_Mode = MakeRadios(this, {QStringLiteral("Testing"), QStringLiteral("Integrity")}, "mode",
                      initial.mode);
  auto* modeBox = RadioBox(this, QStringLiteral("SBAS mode"), m_Mode);
  m_TimeoutSource = MakeRadios(this, {QStringLiteral("Default"), QStringLiteral("User-defined")},
                               "timeoutSource", initial.timeoutSource);
  auto* timeoutBox = RadioBox(this, QStringLiteral("Timeout source"), m_TimeoutSource);
  auto* row = new QHBoxLayout;
  row->addWidget(modeBox);
  row->addWidget(timeoutBox);
  auto* col = FixedColumn(this);
  col->addWidget(prnBox);
  col->addLayout(row);
  col->addWidget(MakeButtons());
  // Toggling Auto Scan disables the PRN edit directly, without an UpdateEnabling method. The
  // connection is made after the box got its initial state, so the next line applies that state.
  connect(m_AutoScan, &QCheckBox::toggled, m_Prn, &QLineEdit::setDisabled);
  m_Prn->setDisabled(autoScan);
  // The PRN edit comes first on the form, and so for Tab.
  setTabOrder(m_Prn, m_AutoScan);
}

std::string CDlgSbas::Check() {
  SbasParams p = m_Params;
  // Starts at 0, meaning auto scan; only the manual branch replaces it.
  p.prn = 0;
  p.mode = m_Mode->checkedId();
  p.timeoutSource = m_TimeoutSource->checkedId();
  if (!m_AutoScan->isChecked()) {
    std::string message;
    if (!Integer(m_Prn, p.prn, message)) return message;
    // 0 would read as the automatic scan.
    if (p.prn == 0) return Failed(IntRangeMessage(120, 138), m_Prn);
  }
  // Messages from CheckSbas also put the focus on the PRN edit.
  const std::string message = CheckSbas(p);
  if (!message.empty()) return Failed(message, m_Prn);
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
