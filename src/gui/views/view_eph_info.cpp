/*
 * Builds the ephemeris info form and routes its buttons and incoming messages through a
 * CEphInfoModel. Push copies the model's texts into the labels and the resend check box. Controls
 * carry object names "ctl<id>" with ids in fixed blocks, which Control maps back to widgets. The
 * resend state lives in the view services when they provide it, otherwise in m_OwnResend. Incoming
 * messages and the check box both read that state, let the model change it, and write it back.
 */
#include "views/view_eph_info.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>

#include "app/command_ids.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"

namespace zelvo::gui {
namespace {

// The blocks lie back to back: 1950 + 32 = 1982, 1982 + 32 = 2014, 2014 + 4 = 2018, 2018 + 6 =
// 2024.
constexpr int kPollRow0 = 1950;
constexpr int kFlagRow0 = 1982;
constexpr int kRequest = 2014;  // request, mask, time since, status
constexpr int kButton0 = 2018;
constexpr int kResendBox = 2024;

QPushButton* MakeButton(const char* text, int id, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QStringLiteral("ctl%1").arg(id));
  return b;
}

}  // namespace

CViewEphInfo::CViewEphInfo(QWidget* parent) : CView(kSlotEphInfo, parent) {
  setAutoFillBackground(true);
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);
  // Labels and buttons are made up front, so each group box below can place them wherever its grid
  // needs them.
  for (int i = 0; i < 4; ++i) m_Info[static_cast<std::size_t>(i)] = FormLabel(form, kRequest + i);
  // Button i gets id 2018 + i: the four Clears are 2018..2021, Poll is 2022 and Disable is 2023.
  // Button switches on those numbers.
  const char* const buttonTexts[] = {"Clear", "Clear", "Clear", "Clear", "Poll", "Disable"};
  for (int i = 0; i < 6; ++i)
    m_Buttons[static_cast<std::size_t>(i)] = MakeButton(buttonTexts[i], kButton0 + i, form);

  auto* ack = new CFormGroupBox(
      QStringLiteral("Zelvo Binary Msg 56, SubID 255 (ACK Disable Broadcast Ephemeris)"), form);
  // The buttons under the status, at the left, where a narrow window shows
  // them.
  auto* ackGrid = new QGridLayout(ack);
  ackGrid->addWidget(m_Info[3], 0, 0, 1, 3);
  ackGrid->addWidget(m_Buttons[5], 1, 0);
  ackGrid->addWidget(m_Buttons[0], 1, 1);
  m_Resend = new QCheckBox(
      QStringLiteral("Send Disable Broadcast Eph every 1 second until Ack is Rcvd"), ack);
  m_Resend->setObjectName(QStringLiteral("ctl%1").arg(kResendBox));
  // Its text may be cut short by a narrow window; the tip holds all of it.
  m_Resend->setMinimumWidth(m_Resend->iconSize().width() + 8);
  m_Resend->setToolTip(m_Resend->text());
  ackGrid->addWidget(m_Resend, 2, 0, 1, 3);
  ackGrid->setColumnStretch(2, 1);
  layout->addWidget(ack);

  auto* request = new CFormGroupBox(
      QStringLiteral("Zelvo Binary Msg 56, SubID 1 (Client Request Ephemeris from CLM)"), form);
  auto* requestGrid = new QGridLayout(request);
  requestGrid->addWidget(m_Info[0], 0, 0, 1, 2);
  requestGrid->addWidget(m_Buttons[1], 1, 0);
  requestGrid->addWidget(m_Info[1], 2, 0, 1, 2);
  requestGrid->addWidget(m_Info[2], 3, 0, 1, 2);
  requestGrid->setColumnStretch(1, 1);
  // The mask label uses the system's fixed-pitch font so its characters line up in columns.
  m_Info[1]->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(request);

  // Ephemeris flags in two columns of sixteen; the poll rows in one.
  auto* flags = new CFormGroupBox(QStringLiteral("Zelvo Binary Msg 30"), form);
  auto* flagGrid = new QGridLayout(flags);
  flagGrid->setVerticalSpacing(1);
  flagGrid->setHorizontalSpacing(16);
  // Row i % 16, column i / 16: index 17 lands in row 1 of the second column.
  for (int i = 0; i < views::kEphInfoSvs; ++i) {
    QLabel* l = FormLabel(flags, kFlagRow0 + i, true);
    m_FlagRows[static_cast<std::size_t>(i)] = l;
    flagGrid->addWidget(l, i % 16, i / 16);
  }
  flagGrid->addWidget(m_Buttons[3], 16, 0, 1, 2, Qt::AlignLeft);
  flagGrid->setRowStretch(17, 1);

  auto* poll =
      new CFormGroupBox(QStringLiteral("Zelvo Binary Msg 56, SubID 3 (Poll Eph Rsp)"), form);
  auto* pollGrid = new QGridLayout(poll);
  pollGrid->setVerticalSpacing(1);
  // The heading has id 0, outside every block, so Control never returns it.
  QLabel* heading = FormLabel(poll, 0, true);
  heading->setText(QStringLiteral("        Eph   Week  TOE    Integ Age"));
  pollGrid->addWidget(heading, 0, 0, 1, 2);
  for (int i = 0; i < views::kEphInfoSvs; ++i) {
    QLabel* l = FormLabel(poll, kPollRow0 + i, true);
    m_PollRows[static_cast<std::size_t>(i)] = l;
    pollGrid->addWidget(l, 1 + i, 0, 1, 2);
  }
  // Row 33 lies below the heading at row 0 and the poll rows, which start at row 1.
  pollGrid->addWidget(m_Buttons[4], 33, 0, Qt::AlignLeft);
  pollGrid->addWidget(m_Buttons[2], 33, 1, Qt::AlignLeft);
  pollGrid->setColumnStretch(1, 1);

  // The two tables side by side, or one under the other in a narrow window.
  auto* tables = new CFormColumns;
  tables->SetPreferredColumns(2);
  tables->SetColumnGap(6);
  tables->AddField(flags);
  tables->AddField(poll);
  layout->addLayout(tables);
  layout->addStretch(1);

  // Each lambda captures its button index, so a click reaches Button with the matching id.
  for (int i = 0; i < 6; ++i)
    connect(m_Buttons[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { Button(kButton0 + i); });
  // clicked fires on user clicks but not on setChecked, so Push setting the box does not loop back
  // into Button.
  connect(m_Resend, &QCheckBox::clicked, this, [this] { Button(kResendBox); });
  Push();
}

// Clears all four text areas of the model and pushes; the resend state is left as it is.
void CViewEphInfo::OnInitialUpdate() {
  CView::OnInitialUpdate();
  m_Model.ClearRequest();
  m_Model.ClearStatus();
  m_Model.ClearPollRows();
  m_Model.ClearFlagRows();
  Push();
}

// Maps an id back to its widget by block; ids outside every block give null.
QWidget* CViewEphInfo::Control(int id) const {
  if (id >= kPollRow0 && id < kPollRow0 + 32)
    return m_PollRows[static_cast<std::size_t>(id - kPollRow0)];
  if (id >= kFlagRow0 && id < kFlagRow0 + 32)
    return m_FlagRows[static_cast<std::size_t>(id - kFlagRow0)];
  if (id >= kRequest && id < kRequest + 4) return m_Info[static_cast<std::size_t>(id - kRequest)];
  if (id >= kButton0 && id < kButton0 + 6)
    return m_Buttons[static_cast<std::size_t>(id - kButton0)];
  if (id == kResendBox) return m_Resend;
  return nullptr;
}

int CViewEphInfo::ResendState() const {
  const ViewServices* s = Services();
  // Reads from the services only when they provide the getter; otherwise it reads the view's own
  // m_OwnResend.
  return s != nullptr && s->broadcastEphResend ? s->broadcastEphResend() : m_OwnResend;
}

void CViewEphInfo::SetResendState(int state) {
  const ViewServices* s = Services();
  if (s != nullptr && s->setBroadcastEphResend)
    s->setBroadcastEphResend(state);
  else
    m_OwnResend = state;
}

void CViewEphInfo::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  // m_Clock, when set, replaces the steady clock. The model gets seconds as a double, so 12345 ms
  // becomes 12.345.
  const std::int64_t ms = m_Clock ? m_Clock()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
  int state = ResendState();
  const int before = state;
  // The model may change state in place; it is written back only when it differs from the value
  // read.
  m_Model.OnMessage(*store, ms / 1000.0, state);
  if (state != before) SetResendState(state);
  // Every message hint with a store schedules a refresh, whether or not the model changed.
  RefreshLater();
}

void CViewEphInfo::Button(int id) {
  int state = ResendState();
  switch (id) {
    case 2018:
      m_Model.ClearStatus();
      break;
    case 2019:
      m_Model.ClearRequest();
      break;
    case 2020:
      m_Model.ClearPollRows();
      break;
    case 2021:
      m_Model.ClearFlagRows();
      break;
    case 2022:
      m_Model.ClearPollRows();
      // Poll and Disable push the cleared texts before their command is sent, then push again
      // after the switch.
      Push();
      // Without services or a command callback, the rows are still cleared but no command is sent.
      if (Services() != nullptr && Services()->command)
        Services()->command(cmd::kPollEphemerisState);
      break;
    case 2023:
      m_Model.ClearStatus();
      Push();
      if (Services() != nullptr && Services()->command)
        Services()->command(cmd::kDisableBroadcastEph);
      break;
    case kResendBox:
      // The model takes the box's new tick and may update state, which is then stored through the
      // services or m_OwnResend.
      m_Model.SetResend(m_Resend->isChecked(), state);
      SetResendState(state);
      break;
    default:
      // Unknown ids return without pushing.
      return;
  }
  Push();
}

void CViewEphInfo::Push() {
  const views::EphInfoTexts& t = m_Model.Texts();
  SetFormText(m_Info[0], t.request);
  SetFormText(m_Info[1], t.mask);
  SetFormText(m_Info[2], t.timeSince);
  SetFormText(m_Info[3], t.status);
  for (std::size_t i = 0; i < views::kEphInfoSvs; ++i) {
    SetFormText(m_FlagRows[i], t.flagRows[i]);
    SetFormText(m_PollRows[i], t.pollRows[i]);
  }
  // The box is set only when it differs, so after every push it shows the model's resendTicked.
  if (m_Resend->isChecked() != t.resendTicked) m_Resend->setChecked(t.resendTicked);
}

}  // namespace zelvo::gui
