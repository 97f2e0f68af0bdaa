/*
 * Builds the Message Rate dialog: a combo with one row per message-rate entry, a rate edit with a
 * range hint, and a Send Now check box. Row i of the combo is entry i, so the current index goes
 * straight into MsgRateParams::index. UpdateEnabling sets the hint and Send Now whenever the
 * selection changes. Check copies the widgets into a candidate MsgRateParams and validates it. The
 * candidate goes into m_Params only when every step returns an empty message.
 */
#include "dialogs/dlg_msg_rate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "messages/message_names.h"

namespace zelvo::gui {

namespace {
// Entry 42 sends MID 20, as entry 16 does.
constexpr int kMsgRateDuplicateIndex = 42;
// Shown instead of the hidden duplicate when the stored index points at it, so the combo does not
// open on a row the user cannot see.
constexpr int kMsgRateFirstOfDuplicate = 16;

// "MID (0xMID) label" of every entry; the last one is the debug data.
QStringList MessageNames() {
  QStringList names;
  // One name for each index 0 to kMsgRateEntries - 1, so the combo row numbers match the entry
  // numbers.
  for (int i = 0; i < kMsgRateEntries; ++i) {
    if (i == kMsgRateDebugIndex) {
      names << QStringLiteral("255 (0xFF) Debug Data");
      continue;
    }
    // In the Receiver Output view's form, with the message's one name.
    const int mid = MsgRateMid(i);
    // Example: MID 20 gives "020 (0x14) " followed by its display name.
    names << QString::asprintf("%03d (0x%02X) ", mid, mid) +
                 QString::fromStdString(MessageDisplayName(mid));
  }
  return names;
}
}  // namespace

CDlgMsgRate::CDlgMsgRate(IPrompt& prompt, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Message Rate"), "MessageRate", parent) {
  m_Message = MakeCombo(this, MessageNames(), "message");
  m_Message->setMaxVisibleItems(20);
  // The entry that sends the same message as an earlier one is not offered
  // twice; its place stays, so that every entry keeps its number.
  if (auto* model = qobject_cast<QStandardItemModel*>(m_Message->model())) {
    if (QStandardItem* item = model->item(kMsgRateDuplicateIndex)) item->setEnabled(false);
  }
  if (auto* list = qobject_cast<QListView*>(m_Message->view()))
    list->setRowHidden(kMsgRateDuplicateIndex, true);
  m_Message->setCurrentIndex(m_Params.index == kMsgRateDuplicateIndex ? kMsgRateFirstOfDuplicate
                                                                      : m_Params.index);
  m_Rate = MakeEdit(this, QString::number(m_Params.rate), "rate", 5);
  m_Range = new QLabel(this);
  m_Range->setObjectName(QStringLiteral("range"));
  // The width fits the longer of the two hint texts plus 4 pixels, so switching between them does
  // not resize the row.
  m_Range->setMinimumWidth(m_Range->fontMetrics().horizontalAdvance("( range 0 - 30 )") + 4);
  m_SendNow = MakeCheck(this, QStringLiteral("Send Message &Now"), "sendNow", m_Params.sendNow);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Message name:"), m_Message);
  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(m_Rate);
  rateRow->addWidget(m_Range);
  rateRow->addStretch(1);
  auto* rateLabel = new QLabel(QStringLiteral("Message update &rate:"), this);
  rateLabel->setBuddy(m_Rate);
  const int row = grid->rowCount();
  grid->addWidget(rateLabel, row, 0);
  grid->addLayout(rateRow, row, 1);
  grid->addWidget(m_SendNow, row + 1, 1);
  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
  connect(m_Message, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
  // Called once so the hint and Send Now match the initial selection before any signal has fired.
  UpdateEnabling();
}

void CDlgMsgRate::UpdateEnabling() {
  const bool debug = m_Message->currentIndex() == kMsgRateDebugIndex;
  m_Range->setText(debug ? QStringLiteral("( range 0 - 1 )") : QStringLiteral("( range 0 - 30 )"));
  // For the debug entry, Send Now is cleared as well as disabled, so Check reads false for it.
  if (debug) m_SendNow->setChecked(false);
  m_SendNow->setEnabled(!debug);
}

std::string CDlgMsgRate::Check() {
  MsgRateParams p = m_Params;
  p.index = m_Message->currentIndex();
  p.sendNow = m_SendNow->isChecked();
  // The chain stops at the first non-empty message: a rate that does not parse is never passed to
  // CheckMsgRate.
  std::string message = IntFromEdit(m_Rate, p.rate);
  if (message.empty()) message = CheckMsgRate(p);
  if (!message.empty()) return message;
  // m_Params changes only here, so a refused Send leaves the earlier values for Params().
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
