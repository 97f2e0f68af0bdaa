/*
 * Builds the AGC Settings dialogs. CDlgAgcChoice puts one labelled combo box over the Send and
 * Cancel buttons and starts on the default parameters' index. On Send, its Check passes the
 * current index to the subclass's CheckChoice. Each subclass supplies the texts, the start index
 * and that check. CDlgExternalInternalAGC takes a hexadecimal text instead and checks it with
 * CheckAgc.
 */
#include "dialogs/dlg_agc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zelvo::gui {

CDlgAgcChoice::CDlgAgcChoice(IPrompt& prompt, const QString& title, const char* objectName,
                             const QString& label, const QStringList& items, int initial,
                             QWidget* parent)
    : CDlgCommand(prompt, title, objectName, parent), m_Choice(initial) {
  m_Combo = MakeCombo(this, items, "choice");
  m_Combo->setCurrentIndex(initial);
  auto* grid = new QGridLayout;
  AddRow(grid, label, m_Combo);
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgAgcChoice::Check() {
  const int index = m_Combo->currentIndex();
  std::string message = CheckChoice(index);
  // The choice changes only when the command's check passes; a rejected index or a cancelled
  // dialog keeps the earlier value.
  if (message.empty()) m_Choice = index;
  return message;
}

CDlgIFBWModeGain::CDlgIFBWModeGain(IPrompt& prompt, QWidget* parent)
    : CDlgAgcChoice(prompt, QStringLiteral("IF BW Mode"), "IfBwMode",
                    QStringLiteral("&IF BW mode:"),
                    {QStringLiteral("WIDE"), QStringLiteral("NARROW")}, IfBwParams{}.mode, parent) {
}

CDlgRFPowerMode::CDlgRFPowerMode(IPrompt& prompt, QWidget* parent)
    : CDlgAgcChoice(
          prompt, QStringLiteral("RF Power Mode"), "RfPowerMode", QStringLiteral("&RF power mode:"),
          {QStringLiteral("NORMAL"), QStringLiteral("LOW")}, RfPowerParams{}.mode, parent) {}

namespace {
QStringList TestPoints() {
  QStringList l;
  // Each entry of the test point table becomes one combo item, in table order, so an item's index
  // is the index that is checked and sent.
  for (const char* t : kIfTestPoints) l << QString::fromLatin1(t);
  return l;
}
}  // namespace

CDlgIFTestPointAccessMode::CDlgIFTestPointAccessMode(IPrompt& prompt, QWidget* parent)
    : CDlgAgcChoice(prompt, QStringLiteral("IF Test Point Access Mode"), "IfTestPointAccessMode",
                    QStringLiteral("&Test point:"), TestPoints(), IfTestPointParams{}.index,
                    parent) {}

CDlgExternalInternalAGC::CDlgExternalInternalAGC(IPrompt& prompt, QWidget* parent)
    : CDlgCommand(prompt, QStringLiteral("Set External/Internal AGC"), "ExternalInternalAgc",
                  parent) {
  // m_Params is already default-constructed here, so the edit opens on the default value's text.
  m_Value = MakeEdit(this, QString::fromStdString(m_Params.value), "value", 10);
  auto* grid = new QGridLayout;
  AddRow(grid, QStringLiteral("&Value (hex)  0x"), m_Value);
  auto* col = FixedColumn(this);
  col->addLayout(grid);
  col->addWidget(MakeButtons());
}

std::string CDlgExternalInternalAGC::Check() {
  AgcParams p;
  p.value = m_Value->text().toStdString();
  std::string message = CheckAgc(p);
  if (!message.empty()) {
    // The focus goes back to the value so it can be corrected; m_Params keeps its last accepted
    // value.
    m_Value->setFocus();
    return message;
  }
  m_Params = p;
  return {};
}

}  // namespace zelvo::gui
