/*
 * Builds the Operating Mode dialog and checks its input. It offers six mode radios, with Test 4
 * enabled only where HasTest4 allows it, satellite and period edits, and two check boxes, the
 * second enabled by the first. Check gathers the widgets into a copy of m_Params and parses the
 * satellite, then the period. It then runs CheckOpMode and stores the copy only when all three
 * give an empty message.
 */
#include "dialogs/dlg_op_mode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvo::gui {

bool CDlgOpMode::HasTest4(int t) {
  // A plain membership test on the listed target software values; any other value, for example 7,
  // leaves Test 4 disabled.
  return t == 6 || t == 8 || t == 9 || t == 10 || t == 12 || t == 13;
}

CDlgOpMode::CDlgOpMode(IPrompt& prompt, int targetSoftware, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Operating Mode"), "OperatingMode", parent) {
  auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
  QList<QRadioButton*> radios;
  m_Mode =
      MakeRadios(modeBox,
                 {QStringLiteral("&Normal"), QStringLiteral("Test &1"), QStringLiteral("Test &2"),
                  QStringLiteral("Test &3"), QStringLiteral("Test &4"), QStringLiteral("Test &5")},
                 "mode", m_Params.mode, &radios);
  // Index 4 of the list is "Test &4"; it can be picked only for the target software that HasTest4
  // accepts.
  radios[4]->setEnabled(HasTest4(targetSoftware));
  auto* modeGrid = new QGridLayout(modeBox);
  // Row i % 3 and column i / 3 give two columns of three: Normal, Test 1 and Test 2 on the left,
  // Test 3, 4 and 5 on the right.
  for (int i = 0; i < radios.size(); ++i) modeGrid->addWidget(radios[i], i % 3, i / 3);

  m_Satellite = MakeEdit(this, QString::number(m_Params.satellite), "satellite", 4);
  m_Period = MakeEdit(this, QString::number(m_Params.period), "period", 6);
  m_Icd = MakeCheck(this, QStringLiteral("SSB ICD > 2.3"), "icdAbove23", m_Params.icdAbove23);
  m_Stage2 = MakeCheck(this, QStringLiteral("Test 5 Stage 2"), "test5Stage2", m_Params.test5Stage2);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Satellite number:"), m_Satellite,
         new QLabel(QStringLiteral("( 1 - 32 )"), this));
  AddRow(grid, QStringLiteral("&Period (s):"), m_Period,
         new QLabel(QStringLiteral("( 1 - 60000 )"), this));
  auto* col = new QVBoxLayout(this);
  col->setSizeConstraint(QLayout::SetFixedSize);
  col->addWidget(modeBox);
  col->addLayout(grid);
  col->addWidget(m_Icd);
  col->addWidget(m_Stage2);
  col->addWidget(MakeButtons());
  connect(m_Icd, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  UpdateEnabling();
}

void CDlgOpMode::UpdateEnabling() {
  // The stage-2 byte exists only in the longer message.
  m_Stage2->setEnabled(m_Icd->isChecked());
}

std::string CDlgOpMode::Check() {
  OpModeParams p = m_Params;
  p.mode = m_Mode->checkedId();
  p.icdAbove23 = m_Icd->isChecked();
  // Because isEnabled is tested too, a Stage 2 box left checked while ICD is off sends false.
  p.test5Stage2 = m_Stage2->isEnabled() && m_Stage2->isChecked();
  std::string message = IntFromEdit(m_Satellite, p.satellite);
  // The period is parsed only if the satellite parsed; the first message ends the chain.
  if (message.empty()) message = IntFromEdit(m_Period, p.period);
  if (message.empty()) message = CheckOpMode(p);
  if (!message.empty()) return message;
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
