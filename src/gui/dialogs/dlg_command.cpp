/*
 * Holds the common frame of the receiver-command dialogs and the helpers that build their
 * controls. A dialog's constructor builds its rows with the helpers and calls MakeButtons last.
 * The buttons connect to accept and reject. accept runs the subclass's Check and closes the dialog
 * only when Check returns no message. OfferReadFromReceiver works only after MakeButtons, adding a
 * third way out with its own result code. The edit readers return the same messages that Check
 * passes back, and on failure they leave the focus on the wrong entry.
 */
#include "dialogs/dlg_command.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {

CDlgCommand::CDlgCommand(IPrompt& prompt, const QString& title, const char* objectName,
                         QWidget* parent)
    : QDialog(parent), m_Prompt(prompt) {
  setWindowTitle(title);
  // The object name lets tests and screenshots find the dialog.
  setObjectName(QLatin1String(objectName));
}

void CDlgCommand::accept() {
  const std::string message = Check();
  // A failed check shows its message and returns, leaving the dialog open with the entries as
  // typed.
  if (!message.empty()) {
    ShowMessage(message);
    return;
  }
  QDialog::accept();
}

void CDlgCommand::ShowMessage(const std::string& text) {
  m_Prompt.MessageBox(text.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
}

void CDlgCommand::OfferReadFromReceiver() {
  // Does nothing before MakeButtons has built the box, and adds the button only once however often
  // it is called.
  if (m_Buttons == nullptr ||
      findChild<QPushButton*>(QStringLiteral("readFromReceiver")) != nullptr)
    return;
  QPushButton* read =
      m_Buttons->addButton(QStringLiteral("Read from receiver"), QDialogButtonBox::ActionRole);
  read->setObjectName(QStringLiteral("readFromReceiver"));
  read->setAutoDefault(false);
  read->setToolTip(QStringLiteral("Ask the receiver for its current values and show them here"));
  // The box is widened so that the added button fits beside Send and Cancel.
  m_Buttons->setMinimumWidth(std::max(m_Buttons->minimumWidth(), m_Buttons->sizeHint().width()));
  // The result code 2 differs from QDialog's Rejected (0) and Accepted (1), so the caller can tell
  // this exit apart from Send and Cancel.
  connect(read, &QPushButton::clicked, this, [this] { done(kReadFromReceiver); });
}

QDialogButtonBox* CDlgCommand::MakeButtons(const QString& sendLabel) {
  auto* box = new QDialogButtonBox(this);
  // Kept for OfferReadFromReceiver, which adds its button to this box.
  m_Buttons = box;
  QPushButton* send = box->addButton(sendLabel, QDialogButtonBox::AcceptRole);
  send->setObjectName(QStringLiteral("send"));
  send->setDefault(true);
  QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("cancel"));
  // Wide enough for the title to show in full in the window's title bar.
  box->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 96);
  // Wired to the overriding accept, so that Send always passes through Check.
  connect(box, &QDialogButtonBox::accepted, this, &CDlgCommand::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CDlgCommand::reject);
  return box;
}

QComboBox* MakeCombo(QWidget* parent, const QStringList& items, const char* name, bool editable) {
  auto* c = new QComboBox(parent);
  c->addItems(items);
  c->setObjectName(QLatin1String(name));
  c->setEditable(editable);
  // With editing on, typed text is not added to the list as a new item.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, const char* name, int minChars) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QLatin1String(name));
  // Example: with an average character width of 7 pixels and minChars 8, the minimum width is 7 ×
  // 8 + 12 = 68 pixels.
  e->setMinimumWidth(QFontMetrics(e->font()).averageCharWidth() * minChars + 12);
  return e;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, const char* name, bool checked) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QLatin1String(name));
  c->setChecked(checked);
  return c;
}

QButtonGroup* MakeRadios(QWidget* parent, const QStringList& texts, const char* name, int checkedId,
                         QList<QRadioButton*>* buttons) {
  auto* group = new QButtonGroup(parent);
  for (int i = 0; i < texts.size(); ++i) {
    // The buttons belong to the parent widget; the group only links them. A checkedId outside 0 to
    // size−1 leaves every button unchecked.
    auto* b = new QRadioButton(texts[i], parent);
    // Object names join the name and the index, such as "mode_2" for the third button of "mode".
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    group->addButton(b, i);
    if (i == checkedId) b->setChecked(true);
    if (buttons != nullptr) buttons->append(b);
  }
  return group;
}

QGroupBox* RadioBox(QWidget* parent, const QString& title, QButtonGroup* group) {
  auto* box = new QGroupBox(title, parent);
  auto* col = new QVBoxLayout(box);
  for (QAbstractButton* b : group->buttons()) {
    // Reparented into the box so that each button is drawn inside the group box, in the group's
    // order.
    b->setParent(box);
    col->addWidget(b);
  }
  return box;
}

QVBoxLayout* FixedColumn(QDialog* dlg) {
  auto* col = new QVBoxLayout(dlg);
  col->setSizeConstraint(QLayout::SetFixedSize);
  return col;
}

QLabel* AddRow(QGridLayout* grid, const QString& label, QWidget* field, QWidget* trailer) {
  // The new row goes below the rows already in the grid, so rows appear in the order AddRow is
  // called.
  const int row = grid->rowCount();
  auto* l = new QLabel(label, grid->parentWidget());
  // As buddy, the label's mnemonic (the letter after '&') moves the focus to the field.
  l->setBuddy(field);
  grid->addWidget(l, row, 0);
  grid->addWidget(field, row, 1);
  if (trailer != nullptr) grid->addWidget(trailer, row, 2);
  return l;
}

bool ReadInt(const QString& text, long long& value) {
  bool ok = false;
  // Surrounding spaces are removed first; " 42 " reads as 42, while "", "4.2" and "12abc" fail.
  value = text.trimmed().toLongLong(&ok, 10);
  return ok;
}

std::string IntFromEdit(QLineEdit* edit, std::int64_t& out) {
  long long v = 0;
  if (!ReadInt(edit->text(), v)) {
    edit->setFocus();
    edit->selectAll();
    return "Please enter an integer.";
  }
  // out changes only when the text is an integer.
  out = v;
  return {};
}

std::string IntFromEdit(QLineEdit* edit, int& out) {
  std::int64_t v = 0;
  std::string message = IntFromEdit(edit, v);
  if (!message.empty()) return message;
  // Example: "3000000000" is a valid 64-bit integer but larger than INT32_MAX, so it gets the same
  // message as a non-integer.
  if (v < INT32_MIN || v > INT32_MAX) {
    edit->setFocus();
    edit->selectAll();
    return "Please enter an integer.";
  }
  out = static_cast<int>(v);
  return {};
}

std::string RealFromEdit(QLineEdit* edit, double& out) {
  const std::string s = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole trimmed text must be consumed, so "1.5x" fails and "1e3" reads as 1000; infinity and
  // NaN are refused.
  if (s.empty() || end == nullptr || *end != '\0' || !std::isfinite(v)) {
    edit->setFocus();
    edit->selectAll();
    return "Please enter a number.";
  }
  out = v;
  return {};
}

void SelectText(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text, Qt::MatchExactly);
  // When no item matches, the index becomes −1 and no item is selected.
  combo->setCurrentIndex(i);
  if (i < 0 && combo->isEditable()) combo->setEditText(text);
}

}  // namespace zelvo::gui
