/*
 * Two dialogs for receiver power and send buffering. CDlgLoPwr builds its controls with
 * CDlgCommand helpers seeded from m_Params and keeps the PulsePower and Fix-On-Demand controls
 * enabled only for their mode. Its Check turns the controls into a candidate parameter set that
 * replaces m_Params only when every check passes. CDlgCmdBuf shows an ICommandBuffer's flag and
 * held size, sends at once on Send Now, and applies the chosen OK-to-send mode only on OK.
 */
#include "dialogs/dlg_low_power.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

namespace zelvo::gui {

CDlgLoPwr::CDlgLoPwr(IPrompt& prompt, int targetSoftware,
                     std::function<void(QWidget*)> openCmdBuffering, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Low Power"), "LowPower", parent),
      m_Target(targetSoftware) {
  auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
  QList<QRadioButton*> radios;
  // radios receives the created buttons so they can be laid out in modeBox below.
  m_Mode = MakeRadios(modeBox,
                      {QStringLiteral("&Continuous"), QStringLiteral("&PulsePower"),
                       QStringLiteral("&Fix-On-Demand")},
                      "mode", m_Params.mode, &radios);
  auto* modeCol = new QVBoxLayout(modeBox);
  for (QRadioButton* r : radios) modeCol->addWidget(r);
  modeCol->addStretch(1);

  auto* pulse = new QGroupBox(QStringLiteral("PulsePower"), this);
  m_UpdateRate = MakeCombo(pulse, TextList(kLowPowerUpdateRates), "updateRate", true);
  m_OnTime = MakeCombo(pulse, TextList(kLowPowerOnTimes), "onTime", true);
  // The combos start at the stored update rate and on-time text.
  SelectText(m_UpdateRate, QString::fromStdString(m_Params.updateRate));
  SelectText(m_OnTime, QString::fromStdString(m_Params.onTime));
  m_Adaptive = MakeCheck(pulse, QStringLiteral("&Adaptive mode"), "adaptive", m_Params.adaptive);
  auto* pulseGrid = new QGridLayout(pulse);
  AddRow(pulseGrid, QStringLiteral("&Update rate (sec):"), m_UpdateRate);
  AddRow(pulseGrid, QStringLiteral("&On time (ms):"), m_OnTime);
  pulseGrid->addWidget(m_Adaptive, pulseGrid->rowCount(), 0, 1, 2);

  auto* limits = new QGroupBox(QStringLiteral("Acquisition"), this);
  m_MaxOff = MakeEdit(limits, QString::number(m_Params.maxOffTime), "maxOffTime", 10);
  m_MaxSearch = MakeEdit(limits, QString::number(m_Params.maxSearchTime), "maxSearchTime", 10);
  m_FodPeriod = MakeEdit(limits, QString::number(m_Params.fodPeriod), "fodPeriod", 10);
  auto* limitGrid = new QGridLayout(limits);
  AddRow(limitGrid, QStringLiteral("Maximum o&ff time (ms):"), m_MaxOff);
  AddRow(limitGrid, QStringLiteral("Maximum &search time (ms):"), m_MaxSearch);
  AddRow(limitGrid, QStringLiteral("Fix-On-&Demand period (sec):"), m_FodPeriod,
         new QLabel(QStringLiteral("( 10 - 7200 )"), limits));

  auto* buttons = MakeButtons();
  QPushButton* cmdBuf =
      buttons->addButton(QStringLiteral("Cmd &Buffering"), QDialogButtonBox::ActionRole);
  cmdBuf->setObjectName(QStringLiteral("cmdBuffering"));
  // openCmdBuffering is copied into the lambda; an empty function makes the button do nothing, and
  // otherwise the dialog passes itself as the widget.
  connect(cmdBuf, &QPushButton::clicked, this, [this, openCmdBuffering] {
    if (openCmdBuffering) openCmdBuffering(this);
  });

  auto* top = new QHBoxLayout;
  top->addWidget(modeBox);
  top->addWidget(pulse);
  auto* col = new QVBoxLayout(this);
  // A fixed size constraint sizes the dialog to its layout and stops the user from resizing it.
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(top);
  col->addWidget(limits);
  col->addWidget(buttons);
  // Clicking a mode re-runs the enabling rules, and the call after it applies them once for the
  // initial mode.
  connect(m_Mode, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
}

// For any id other than 1 or 2, including -1 when no radio is checked, all four of these controls
// are disabled; the off-time and search-time limits stay enabled in every mode.
void CDlgLoPwr::UpdateEnabling() {
  const int mode = m_Mode->checkedId();
  m_UpdateRate->setEnabled(mode == 1);
  m_OnTime->setEnabled(mode == 1);
  m_Adaptive->setEnabled(mode == 1);
  m_FodPeriod->setEnabled(mode == 2);
}

std::string CDlgLoPwr::Check() {
  // Works on a copy so that a failed check leaves m_Params as it was; the combos' current text is
  // taken even when they are disabled for the chosen mode.
  LowPowerParams p = m_Params;
  p.mode = m_Mode->checkedId();
  p.updateRate = m_UpdateRate->currentText().toStdString();
  p.onTime = m_OnTime->currentText().toStdString();
  p.adaptive = m_Adaptive->isChecked();
  // Each step runs only while no message has been produced, so the first failure wins: max off
  // time, then max search time, then the period, then CheckLowPower against the target software.
  std::string message = IntFromEdit(m_MaxOff, p.maxOffTime);
  if (message.empty()) message = IntFromEdit(m_MaxSearch, p.maxSearchTime);
  if (message.empty()) message = IntFromEdit(m_FodPeriod, p.fodPeriod);
  if (message.empty()) message = CheckLowPower(p, m_Target);
  // A non-empty message is the refusal; an empty string means the values were stored.
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

// ---------------------------------------------------------------------------
// Command Buffering Info

CDlgCmdBuf::CDlgCmdBuf(ICommandBuffer* buffer, QWidget* parent)
    : QDialog(parent), m_Buffer(buffer) {
  setWindowTitle(QStringLiteral("Command Buffering Info"));
  setObjectName(QStringLiteral("CommandBufferingInfo"));
  m_Flag = new QLabel(this);
  m_Flag->setObjectName(QStringLiteral("okToSend"));
  m_Size = new QLabel(this);
  m_Size->setObjectName(QStringLiteral("bufferedSize"));
  auto* note = new QLabel(
      QStringLiteral("When the OK to send flag is False commands will be buffered. "), this);

  // Created in the order they are shown, which is the order Tab takes.
  auto* sendNow = new QPushButton(QStringLiteral("Send &Now"), this);
  sendNow->setObjectName(QStringLiteral("sendNow"));
  auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
  refresh->setObjectName(QStringLiteral("refresh"));
  auto* modeBox = new QGroupBox(QStringLiteral("OK to send mode"), this);
  QList<QRadioButton*> radios;
  m_Mode = MakeRadios(modeBox,
                      {QStringLiteral("Always obey OK to send flag"),
                       QStringLiteral("Always, but Rcvd Data implies OK to send = TRUE"),
                       QStringLiteral("Force OK to send flag = TRUE; send data immediately")},
                      "mode", buffer != nullptr ? buffer->Mode() : 0, &radios);
  auto* modeCol = new QVBoxLayout(modeBox);
  for (QRadioButton* r : radios) modeCol->addWidget(r);

  // Send Now acts on the buffer immediately, before OK or Cancel, and then redraws both labels
  // from the buffer's new state.
  connect(sendNow, &QPushButton::clicked, this, [this] {
    if (m_Buffer != nullptr) m_Buffer->SendNow();
    Refresh();
  });
  connect(refresh, &QPushButton::clicked, this, &CDlgCmdBuf::Refresh);
  auto* actions = new QHBoxLayout;
  actions->addWidget(sendNow);
  actions->addWidget(refresh);
  actions->addStretch(1);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &CDlgCmdBuf::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CDlgCmdBuf::reject);

  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addWidget(m_Flag);
  col->addWidget(m_Size);
  col->addLayout(actions);
  col->addWidget(note);
  col->addWidget(modeBox);
  col->addWidget(box);
  Refresh();
}

void CDlgCmdBuf::Refresh() {
  // A null buffer reads as FALSE with a size of 0.
  const bool ok = m_Buffer != nullptr && m_Buffer->OkToSend();
  m_Flag->setText(ok ? QStringLiteral("OK to send flag: TRUE")
                     : QStringLiteral("OK to send flag: FALSE"));
  // 64 bytes hold the fixed text plus any int, and snprintf truncates rather than overrunning.
  char line[64];
  std::snprintf(line, sizeof line, "Size of currently buffered commands: %d",
                m_Buffer != nullptr ? m_Buffer->BufferedSize() : 0);
  m_Size->setText(QString::fromLatin1(line));
}

// These return the labels as Refresh last drew them, not a fresh reading of the buffer.
QString CDlgCmdBuf::FlagText() const {
  return m_Flag->text();
}
QString CDlgCmdBuf::SizeText() const {
  return m_Size->text();
}

void CDlgCmdBuf::accept() {
  // The mode is written only on OK, only when a buffer is present, and only when a radio is
  // checked; Cancel leaves the buffer's mode unchanged.
  if (m_Buffer != nullptr && m_Mode->checkedId() >= 0) m_Buffer->SetMode(m_Mode->checkedId());
  QDialog::accept();
}

}  // namespace zelvo::gui
