/*
 * Builds the Peek/Poke Memory dialog: action and data-size radio groups, hex address and value
 * edits, and a byte count. Choosing Poke enables the value edit. Check turns the widgets into a
 * PeekPokeParams, leaving the address and value as trimmed text for CheckPeekPoke to judge. It
 * stores the result only if the count parses and CheckPeekPoke returns no message.
 */
#include "dialogs/dlg_peek_poke.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvo::gui {

namespace {
int SizeIndex(int bytes) {
  // Maps a size in bytes to its radio index: 4 gives 2, 2 gives 1, and any other value gives 0 (8
  // bits). Check maps back the other way.
  return bytes == 4 ? 2 : bytes == 2 ? 1 : 0;
}
QGroupBox* Box(QWidget* parent, const QString& title, QButtonGroup* group) {
  auto* box = new QGroupBox(title, parent);
  auto* col = new QVBoxLayout(box);
  // Reparents each button of the group into the box so it is drawn inside the frame; the group
  // keeps the buttons and their ids.
  for (QAbstractButton* b : group->buttons()) {
    b->setParent(box);
    col->addWidget(b);
  }
  col->addStretch(1);
  return box;
}
}  // namespace

CPeekPoke::CPeekPoke(IPrompt& prompt, const PeekPokeParams& initial, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Peek/Poke Memory"), "PeekPokeMemory", parent),
      m_Params(initial) {
  m_Action = MakeRadios(this, {QStringLiteral("P&eek"), QStringLiteral("P&oke")}, "action",
                        initial.poke ? 1 : 0);
  m_Size = MakeRadios(
      this, {QStringLiteral("&8 bits"), QStringLiteral("&16 bits"), QStringLiteral("&32 bits")},
      "size", SizeIndex(initial.size));
  m_Address = MakeEdit(this, QString::fromStdString(initial.address), "address", 10);
  m_Value = MakeEdit(this, QString::fromStdString(initial.value), "value", 10);
  m_Count = MakeEdit(this, QString::number(initial.count), "count", 10);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Address  0x"), m_Address);
  AddRow(grid, QStringLiteral("&Value  0x"), m_Value);
  AddRow(grid, QStringLiteral("&Num Bytes"), m_Count);
  auto* row = new QHBoxLayout;
  row->addWidget(Box(this, QStringLiteral("Action"), m_Action));
  row->addWidget(Box(this, QStringLiteral("Data size"), m_Size));
  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addLayout(row);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
  connect(m_Action, &QButtonGroup::idClicked, this,
          [this](int id) { m_Value->setEnabled(id == 1); });
  // idClicked fires only on clicks, so the initial enabled state is set here from initial.poke.
  m_Value->setEnabled(initial.poke);
}

std::string CPeekPoke::Check() {
  PeekPokeParams p = m_Params;
  p.poke = m_Action->checkedId() == 1;
  // Example: id 2 gives 4 bytes, id 1 gives 2, and id 0 or no selection gives 1.
  p.size = m_Size->checkedId() == 2 ? 4 : m_Size->checkedId() == 1 ? 2 : 1;
  p.address = m_Address->text().trimmed().toStdString();
  // A peek stores an empty value whatever the edit holds.
  p.value = p.poke ? m_Value->text().trimmed().toStdString() : std::string();
  std::string message = IntFromEdit(m_Count, p.count);
  if (message.empty()) message = CheckPeekPoke(p);
  if (!message.empty()) return message;
  // After an accepted peek, the value edit is emptied to match the empty value stored in m_Params.
  if (!p.poke) m_Value->clear();
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
