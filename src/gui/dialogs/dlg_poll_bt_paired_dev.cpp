/*
 * Shows one edit for the paired-device index and, through Check, turns its text into the
 * BtPairedParams that Params() hands back to the caller.
 */
#include "dialogs/dlg_poll_bt_paired_dev.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zelvo::gui {

CPollBTPairedDev::CPollBTPairedDev(IPrompt& prompt, const BtPairedParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Poll BT Paired Device"), "PollBTPairedDev", parent),
      m_Params(initial) {
  m_Rank = MakeEdit(this, QString::number(initial.index), "rank", 5);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("Poll &Rank Num:"), m_Rank,
         new QLabel(QStringLiteral("( 0 - 255 )"), this));
  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

// A non-empty message refuses the entry; m_Params changes only once both the integer read and
// CheckBtPaired pass, so after a refusal Params() still holds the opening value.
std::string CPollBTPairedDev::Check() {
  BtPairedParams p;
  if (std::string m = IntFromEdit(m_Rank, p.index); !m.empty()) return m;
  if (std::string m = CheckBtPaired(p); !m.empty()) {
    m_Rank->setFocus();
    m_Rank->selectAll();
    return m;
  }
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
