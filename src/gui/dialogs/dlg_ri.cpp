/*
 * Builds two receiver-initialisation dialogs, one for an ECEF position and one for a
 * dead-reckoning start, which share CResetModeBox for the reset mode, output options and
 * clear-data choice. Each constructor fills its edits from ini settings, and accept reads every
 * edit as a decimal integer, refuses values that overflow their fields or fail the command check,
 * asks for confirmation when ResetConfirmation has a question for the chosen bits, then reloads
 * the settings section, overwrites the fields it owns and saves it. Any refusal or a No answer
 * leaves the ini file unchanged and the dialog open.
 */
#include "dialogs/dlg_ri.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "commands/init_commands.h"
#include "platform/prompt.h"
#include "settings/inifile.h"

namespace zelvo::gui {

namespace {

constexpr const char* kNotAnInteger = "Please enter an integer.";

// The minimum width is twelve '0' glyphs, so the column does not shrink to fit short starting
// values.
QLineEdit* Edit(QWidget* parent, const QString& text, const char* name) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QLatin1String(name));
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
  return e;
}

// The label is created on the field's parent and made its buddy, so the & mnemonic in label moves
// the focus to field.
void Row(QGridLayout* grid, int row, const QString& label, QWidget* field) {
  auto* l = new QLabel(label, field->parentWidget());
  l->setBuddy(field);
  grid->addWidget(l, row, 0);
  grid->addWidget(field, row, 1);
}

// The whole text as a decimal integer.
bool ReadInt(const QLineEdit* edit, long long& out) {
  // toLongLong fails on empty text and on anything after the number, so "12.5" or "1e3" are
  // refused; ok is also false when the value overflows long long.
  bool ok = false;
  out = edit->text().trimmed().toLongLong(&ok);
  return ok;
}

// A Send button in the accept role and a Cancel button, wired to the dialog's accept and reject;
// the caller adds the box to its layout.
QDialogButtonBox* SendCancel(QDialog* dlg) {
  auto* buttons = new QDialogButtonBox(dlg);
  buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("send"));
  buttons->addButton(QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return buttons;
}

// Reads the edits in order into out; false (with the message shown and the
// focus on the edit) when one is no integer.
bool ReadAll(IPrompt& prompt, std::initializer_list<std::pair<QLineEdit*, long long*>> fields) {
  // Stops at the first edit that fails, so the message and focus fall on the earliest bad field in
  // list order; edits after it are left unread.
  for (const auto& [edit, out] : fields) {
    if (ReadInt(edit, *out)) continue;
    prompt.MessageBox(kNotAnInteger, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

CResetModeBox::CResetModeBox(QWidget* parent, QGridLayout* grid, int row, int cfgBits, int seaBits)
    : QObject(parent) {
  auto* modeBox = new QGroupBox(QStringLiteral("Reset mode"), parent);
  auto* modes = new QGridLayout(modeBox);
  m_Mode = new QButtonGroup(this);
  const char* const kModes[] = {"Snap Start",        "Hot Start",  "Warm Start (No init)",
                                "Warm Start (Init)", "Cold Start", "Factory Reset"};
  // Ids 0 to 5 follow kModes; i % 3 and i / 3 place them down two columns, with Snap, Hot and Warm
  // (No init) on the left.
  for (int i = 0; i < 6; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kModes[i]), modeBox);
    r->setObjectName(QStringLiteral("mode_%1").arg(i));
    m_Mode->addButton(r, i);
    modes->addWidget(r, i % 3, i / 3);
  }
  // ModeOf always returns 0 to 5, so button() finds one of the six and exactly one mode starts
  // checked.
  m_Mode->button(ModeOf(cfgBits))->setChecked(true);

  auto* optionBox = new QGroupBox(QStringLiteral("Options"), parent);
  auto* options = new QVBoxLayout(optionBox);
  m_NavLib = new QCheckBox(QStringLiteral("Enable Nav Lib Data"), optionBox);
  m_NavLib->setObjectName(QStringLiteral("navLib"));
  m_NavLib->setChecked(cfgBits & kNavLibBit);
  m_Debug = new QCheckBox(QStringLiteral("Enable Debug Data"), optionBox);
  m_Debug->setObjectName(QStringLiteral("debug"));
  m_Debug->setChecked(cfgBits & kDebugBit);
  m_DisableEph = new QCheckBox(QStringLiteral("Disable Broadcast Eph"), optionBox);
  m_DisableEph->setObjectName(QStringLiteral("disableEph"));
  // The only reset option kept in seaBits is bit 0x01; SeaBits writes it back as 1 or 0.
  m_DisableEph->setChecked(seaBits & 0x01);
  options->addWidget(m_NavLib);
  options->addWidget(m_Debug);
  options->addWidget(m_DisableEph);

  auto* clearBox = new QGroupBox(QStringLiteral("Clear user data"), parent);
  auto* clear = new QVBoxLayout(clearBox);
  m_Clear = new QButtonGroup(this);
  auto* gpsOnly = new QRadioButton(QStringLiteral("GPS Only Reset"), clearBox);
  auto* system = new QRadioButton(QStringLiteral("System Reset"), clearBox);
  gpsOnly->setObjectName(QStringLiteral("gpsOnlyReset"));
  system->setObjectName(QStringLiteral("systemReset"));
  m_Clear->addButton(gpsOnly, 0);
  m_Clear->addButton(system, 1);
  (cfgBits & kSystemResetBit ? system : gpsOnly)->setChecked(true);
  clear->addWidget(gpsOnly);
  clear->addWidget(system);

  // The mode box spans both columns of row, and the options and clear-data boxes share row + 1, so
  // the caller must leave those two rows free.
  grid->addWidget(modeBox, row, 0, 1, 2);
  auto* lower = new QHBoxLayout;
  lower->addWidget(optionBox);
  lower->addWidget(clearBox);
  grid->addLayout(lower, row + 1, 0, 1, 2);
}

// The tests run in a fixed order and the first match wins: 0x40 gives 1 (Hot Start) even with
// other bits set; 0x03 must be tested before 0x02, so 0x03 gives 3 while 0x02 alone gives 2; 0x01
// alone, or 0, gives 0 (Snap Start).
int CResetModeBox::ModeOf(int cfgBits) {
  if (cfgBits & 0x40) return 1;
  if ((cfgBits & 0x03) == 0x03) return 3;
  if (cfgBits & 0x02) return 2;
  if (cfgBits & 0x04) return 4;
  if (cfgBits & 0x08) return 5;
  return 0;
}

int CResetModeBox::CfgBits() const {
  // checkedId is -1 when no mode is checked, and max turns that into index 0; the option and
  // clear-data bits are then ORed onto the mode's bits.
  int bits = kModeBits[std::max(0, m_Mode->checkedId())];
  if (m_NavLib->isChecked()) bits |= kNavLibBit;
  if (m_Debug->isChecked()) bits |= kDebugBit;
  if (m_Clear->checkedId() == 1) bits |= kSystemResetBit;
  return bits;
}

int CResetModeBox::SeaBits() const {
  return m_DisableEph->isChecked() ? 1 : 0;
}

// A null question from ResetConfirmation means the reset needs no confirmation; otherwise a Yes/No
// warning appears with No as the default, and only Yes returns true.
bool CResetModeBox::Confirmed(IPrompt& prompt, int cfgBits) {
  const char* question = ResetConfirmation(cfgBits);
  return question == nullptr || prompt.MessageBox(question, kAppCaption,
                                                  IPrompt::kYesNo | IPrompt::kIconWarning |
                                                      IPrompt::kDefaultButton2) == IPrompt::kIdYes;
}

// ---------------------------------------------------------------------------

CDlgRI::CDlgRI(CIniFile& ini, IPrompt& prompt, QWidget* parent, const InitDialogState& state)
    : QDialog(parent), m_Ini(ini), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Receiver Initialization"));
  setObjectName(QStringLiteral("ReceiverInitialization"));
  // m_Settings keeps the loaded values; the edits start from s, the opening values that
  // RcvrInitOpening derives from them and from state.
  m_Settings.Load(ini);
  const CRcvrInitSettings s =
      RcvrInitOpening(m_Settings, state.choice ? &*state.choice : nullptr, state.fix,
                      state.receiverUtcOffset, state.sessionUtcOffset);

  auto* posBox = new QGroupBox(QStringLiteral("Position (ECEF)"), this);
  auto* pos = new QGridLayout(posBox);
  m_X = Edit(posBox, QString::fromStdString(s.posX), "x");
  m_Y = Edit(posBox, QString::fromStdString(s.posY), "y");
  m_Z = Edit(posBox, QString::fromStdString(s.posZ), "z");
  Row(pos, 0, QStringLiteral("&X (m):"), m_X);
  Row(pos, 1, QStringLiteral("&Y (m):"), m_Y);
  Row(pos, 2, QStringLiteral("&Z (m):"), m_Z);
  auto* load = new QPushButton(QStringLiteral("&Load..."), posBox);
  load->setObjectName(QStringLiteral("load"));
  // Without auto-default the Load button never becomes the dialog's default, so Enter in an edit
  // goes to Send.
  load->setAutoDefault(false);
  pos->addWidget(load, 3, 1, Qt::AlignRight);
  connect(load, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Specify a Name for the Position File"), QString(),
        QStringLiteral("Position Files (*.pos);;All Files (*.*)"));
    // Cancelling the file dialog gives an empty path and changes nothing.
    if (!path.isEmpty()) LoadPositionFile(path);
  });

  auto* timeBox = new QGroupBox(QStringLiteral("Clock and time"), this);
  auto* time = new QGridLayout(timeBox);
  m_Clock = Edit(timeBox, QString::fromStdString(s.clkOffset), "clockOffset");
  m_UsePcTime = new QCheckBox(QStringLiteral("Use current &PC time"), timeBox);
  m_UsePcTime->setObjectName(QStringLiteral("usePcTime"));
  m_UsePcTime->setChecked(s.usePcTime != 0);
  m_UtcOffset = Edit(timeBox, QString::number(s.utcOffset), "utcOffset");
  m_Week = Edit(timeBox, QString::number(s.wk), "week");
  m_Tow = Edit(timeBox, QString::fromStdString(s.tow), "tow");
  Row(time, 0, QStringLiteral("&Clock offset (Hz):"), m_Clock);
  time->addWidget(m_UsePcTime, 1, 0, 1, 2);
  Row(time, 2, QStringLiteral("&UTC offset (s):"), m_UtcOffset);
  Row(time, 3, QStringLiteral("Extended &Week#:"), m_Week);
  Row(time, 4, QStringLiteral("&Time of week (s):"), m_Tow);
  connect(m_UsePcTime, &QCheckBox::toggled, this, [this] { UpdatePcTime(); });

  auto* grid = new QGridLayout;
  grid->addWidget(posBox, 0, 0);
  grid->addWidget(timeBox, 0, 1);
  auto* channelsRow = new QHBoxLayout;
  m_Channels = Edit(this, QString::number(s.chnlCnt), "channels");
  // The channel edit is capped at its own minimum width so it stays narrow beside the stretch.
  m_Channels->setMaximumWidth(m_Channels->minimumWidth());
  auto* channelsLabel = new QLabel(QStringLiteral("C&hannels:"), this);
  channelsLabel->setBuddy(m_Channels);
  channelsRow->addWidget(channelsLabel);
  channelsRow->addWidget(m_Channels);
  channelsRow->addStretch();
  grid->addLayout(channelsRow, 1, 0, 1, 2);
  // The reset box is parented to the dialog and adds its widgets to grid rows 2 and 3.
  m_Reset = new CResetModeBox(this, grid, 2, s.cfgBits, s.seaBits);

  if (state.fix) {
    const QString tip = QStringLiteral("From the receiver's current fix");
    for (QLineEdit* e : {m_X, m_Y, m_Z, m_Week}) e->setToolTip(tip);
    m_Tow->setToolTip(
        QStringLiteral("From the receiver's current fix, in hundredths of a second as sent"));
  }
  if (state.receiverUtcOffset)
    m_UtcOffset->setToolTip(QStringLiteral("The GPS-UTC offset the receiver reported"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(SendCancel(this));
  // Sets the enabled state for the loaded check box value, since toggled fires only on a change.
  UpdatePcTime();
}

// With PC time on, only the UTC offset is editable; with it off, week and time of week are
// editable and the UTC offset is not.
void CDlgRI::UpdatePcTime() {
  const bool pc = m_UsePcTime->isChecked();
  m_UtcOffset->setEnabled(pc);
  m_Week->setEnabled(!pc);
  m_Tow->setEnabled(!pc);
}

// Takes the first three numbers found anywhere in the first 4096 bytes, in order, as X, Y and Z,
// so "X=-2694685.4 Y=-4293642.6 Z=3857878.9" gives -2694685, -4293643 and 3857879; a file that
// will not open returns false without a message.
bool CDlgRI::LoadPositionFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  const QString text = QString::fromLocal8Bit(file.read(4096));
  static const QRegularExpression number(QStringLiteral("[-+]?\\d+(\\.\\d+)?"));
  QStringList values;
  for (auto it = number.globalMatch(text); it.hasNext() && values.size() < 3;)
    values << it.next().captured(0);
  if (values.size() < 3) {
    m_Prompt.MessageBox("The position file holds no X, Y and Z.", kAppCaption,
                        IPrompt::kOk | IPrompt::kIconWarning);
    return false;
  }
  // Whole metres, as the receiver takes them.
  m_X->setText(QString::number(qRound64(values[0].toDouble())));
  m_Y->setText(QString::number(qRound64(values[1].toDouble())));
  m_Z->setText(QString::number(qRound64(values[2].toDouble())));
  return true;
}

void CDlgRI::accept() {
  long long x = 0, y = 0, z = 0, clock = 0, utc = 0, week = 0, tow = 0, channels = 0;
  // Three ReadAll calls joined by || stop at the first failure, so the eight edits are read in the
  // order X, Y, Z, clock, UTC offset, week, TOW, channels, whether or not an edit is disabled.
  if (!ReadAll(m_Prompt, {{m_X, &x}, {m_Y, &y}, {m_Z, &z}, {m_Clock, &clock}}) ||
      !ReadAll(m_Prompt, {{m_UtcOffset, &utc}, {m_Week, &week}, {m_Tow, &tow}}) ||
      !ReadAll(m_Prompt, {{m_Channels, &channels}}))
    return;
  RcvrInitParams p;
  // These casts can wrap: x = 3000000000 becomes a negative int32, which the fits test below
  // catches.
  p.x = static_cast<std::int32_t>(x);
  p.y = static_cast<std::int32_t>(y);
  p.z = static_cast<std::int32_t>(z);
  p.clockOffset = static_cast<std::int32_t>(clock);
  p.usePcTime = m_UsePcTime->isChecked();
  p.utcOffset = static_cast<int>(utc);
  p.week = static_cast<int>(week);
  p.tow = tow;
  p.channels = static_cast<int>(channels);
  p.cfgBits = m_Reset->CfgBits();
  // Values that do not fit their fields are refused before the range check
  // of the builder would see them wrapped.
  const bool fits = x == p.x && y == p.y && z == p.z && clock == p.clockOffset && week == p.week &&
                    channels == p.channels;
  const CheckMessage message =
      fits ? CheckRcvrInit(p) : CheckMessage("A value is out of range for its field.");
  // The message from CheckRcvrInit, or the overflow text, is shown and nothing is saved.
  if (!message.empty()) {
    m_Prompt.MessageBox(message.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return;
  }
  // A No to the reset warning returns before saving and keeps the dialog open.
  if (!CResetModeBox::Confirmed(m_Prompt, p.cfgBits)) return;
  // Reloading first means fields of the section that this dialog does not set take their current
  // ini values instead of those read at construction.
  m_Settings.Load(m_Ini);
  // Stored as the parsed integers, so an entry of " 007" is saved as "7".
  m_Settings.posX = std::to_string(x);
  m_Settings.posY = std::to_string(y);
  m_Settings.posZ = std::to_string(z);
  m_Settings.clkOffset = std::to_string(clock);
  m_Settings.usePcTime = p.usePcTime ? 1 : 0;
  m_Settings.utcOffset = p.utcOffset;
  m_Settings.wk = p.week;
  m_Settings.tow = std::to_string(tow);
  m_Settings.chnlCnt = p.channels;
  m_Settings.cfgBits = p.cfgBits;
  m_Settings.seaBits = m_Reset->SeaBits();
  m_Settings.Save(m_Ini);
  QDialog::accept();
}

// ---------------------------------------------------------------------------

CDlgDrNavInit::CDlgDrNavInit(CIniFile& ini, IPrompt& prompt, QWidget* parent,
                             const std::optional<ResetChoice>& choice)
    : QDialog(parent), m_Ini(ini), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("ZelvoDR Initialization"));
  setObjectName(QStringLiteral("ZelvoDrInitialization"));
  // Unlike CDlgRI, the reset box here starts from the optional choice rather than the stored
  // cfgBits and seaBits, and there is no PC-time option.
  m_Settings.Load(ini);
  const CRcvrInitDrSettings& s = m_Settings;

  auto* posBox = new QGroupBox(QStringLiteral("Initial position and heading"), this);
  auto* pos = new QGridLayout(posBox);
  m_Lat = Edit(posBox, QString::fromStdString(s.drLat), "lat");
  m_Long = Edit(posBox, QString::fromStdString(s.drLong), "long");
  m_Alt = Edit(posBox, QString::fromStdString(s.drAlt), "alt");
  m_Heading = Edit(posBox, QString::fromStdString(s.drHdg), "heading");
  Row(pos, 0, QStringLiteral("&Latitude:"), m_Lat);
  Row(pos, 1, QStringLiteral("L&ongitude:"), m_Long);
  Row(pos, 2, QStringLiteral("&Altitude:"), m_Alt);
  Row(pos, 3, QStringLiteral("&Heading:"), m_Heading);

  auto* timeBox = new QGroupBox(QStringLiteral("Clock and time"), this);
  auto* time = new QGridLayout(timeBox);
  m_Clock = Edit(timeBox, QString::fromStdString(s.clkOffset), "clockOffset");
  m_Week = Edit(timeBox, QString::number(s.wk), "week");
  m_Tow = Edit(timeBox, QString::fromStdString(s.tow), "tow");
  m_Channels = Edit(timeBox, QString::number(s.chnlCnt), "channels");
  Row(time, 0, QStringLiteral("&Clock offset (Hz):"), m_Clock);
  Row(time, 1, QStringLiteral("Extended &Week#:"), m_Week);
  Row(time, 2, QStringLiteral("&Time of week (s):"), m_Tow);
  Row(time, 3, QStringLiteral("C&hannels:"), m_Channels);

  auto* grid = new QGridLayout;
  grid->addWidget(posBox, 0, 0);
  grid->addWidget(timeBox, 0, 1);
  // A hot start unless another reset was chosen earlier in this run.
  const ResetChoice opening = choice.value_or(ResetChoice{});
  m_Reset = new CResetModeBox(this, grid, 1, opening.cfgBits, opening.seaBits);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(SendCancel(this));
}

void CDlgDrNavInit::accept() {
  long long lat = 0, lon = 0, alt = 0, hdg = 0, clock = 0, week = 0, tow = 0, channels = 0;
  // Same reading order and first-failure stop as CDlgRI::accept: latitude, longitude, altitude,
  // heading, clock, week, TOW, channels.
  if (!ReadAll(m_Prompt, {{m_Lat, &lat}, {m_Long, &lon}, {m_Alt, &alt}, {m_Heading, &hdg}}) ||
      !ReadAll(m_Prompt, {{m_Clock, &clock}, {m_Week, &week}, {m_Tow, &tow}}) ||
      !ReadAll(m_Prompt, {{m_Channels, &channels}}))
    return;
  DrInitParams p;
  p.lat = static_cast<std::int32_t>(lat);
  p.lon = static_cast<std::int32_t>(lon);
  p.alt = static_cast<std::int32_t>(alt);
  p.heading = static_cast<int>(hdg);
  p.clockOffset = static_cast<std::int32_t>(clock);
  p.tow = tow;
  p.week = static_cast<int>(week);
  p.channels = static_cast<int>(channels);
  p.cfgBits = m_Reset->CfgBits();
  // Each cast field is compared with its long long source, so a heading of 5000000000 is refused
  // here before CheckDrInit sees it wrapped.
  const bool fits = lat == p.lat && lon == p.lon && alt == p.alt && hdg == p.heading &&
                    clock == p.clockOffset && week == p.week && channels == p.channels;
  const CheckMessage message =
      fits ? CheckDrInit(p) : CheckMessage("A value is out of range for its field.");
  if (!message.empty()) {
    m_Prompt.MessageBox(message.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return;
  }
  if (!CResetModeBox::Confirmed(m_Prompt, p.cfgBits)) return;
  // As in CDlgRI, the section is reloaded so that only the fields set below replace what is in the
  // ini file now.
  m_Settings.Load(m_Ini);
  m_Settings.drLat = std::to_string(lat);
  m_Settings.drLong = std::to_string(lon);
  m_Settings.drAlt = std::to_string(alt);
  m_Settings.drHdg = std::to_string(hdg);
  m_Settings.clkOffset = std::to_string(clock);
  m_Settings.wk = p.week;
  m_Settings.tow = std::to_string(tow);
  m_Settings.chnlCnt = p.channels;
  m_Settings.cfgBits = p.cfgBits;
  m_Settings.seaBits = m_Reset->SeaBits();
  m_Settings.Save(m_Ini);
  QDialog::accept();
}

}  // namespace zelvo::gui
