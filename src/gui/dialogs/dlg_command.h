// CDlgCommand: the frame every receiver-command dialog shares: "Send" and
// "Cancel" buttons, and a check of the entries on Send that shows its message
// and keeps the dialog open. The form helpers build the labelled rows the
// dialogs are made of.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <string>

class IPrompt;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace zelvo::gui {

class CDlgCommand : public QDialog {
  Q_OBJECT
 public:
  // Send: runs Check(); a message is shown and the dialog stays open.
  void accept() override;

  // The result of "Read from receiver": the caller asks the receiver for its
  // values and opens the dialog again on them.
  static constexpr int kReadFromReceiver = 2;
  // Adds the "Read from receiver" button (for a dialog that shows defaults).
  void OfferReadFromReceiver();

 protected:
  CDlgCommand(IPrompt& prompt, const QString& title, const char* objectName, QWidget* parent);

  // Reads and checks the entries; an empty text when they pass, else the
  // message to show.
  virtual std::string Check() = 0;

  // "Send" and "Cancel" (or other labels for the first button).
  QDialogButtonBox* MakeButtons(const QString& sendLabel = QStringLiteral("Send"));
  // Shows a message the way the checks do.
  void ShowMessage(const std::string& text);

  IPrompt& m_Prompt;
  QDialogButtonBox* m_Buttons = nullptr;
};

// Form helpers: every control gets an object name so that tests and
// screenshots can find it.
QComboBox* MakeCombo(QWidget* parent, const QStringList& items, const char* name,
                     bool editable = false);
QLineEdit* MakeEdit(QWidget* parent, const QString& text, const char* name, int minChars = 8);
QCheckBox* MakeCheck(QWidget* parent, const QString& text, const char* name, bool checked);
// Radio buttons with ids 0, 1, ...; the one of checkedId is checked.
QButtonGroup* MakeRadios(QWidget* parent, const QStringList& texts, const char* name, int checkedId,
                         QList<QRadioButton*>* buttons = nullptr);
// A group box holding the group's radio buttons one under the other.
QGroupBox* RadioBox(QWidget* parent, const QString& title, QButtonGroup* group);
// The dialog's outer column; the dialog keeps the size its layout asks for.
QVBoxLayout* FixedColumn(QDialog* dlg);
// The texts of a table as list entries.
template <typename Texts>
QStringList TextList(const Texts& texts) {
  QStringList l;
  for (const char* t : texts) l << QString::fromLatin1(t);
  return l;
}
// A label and a field in the next row of a grid; the label names the field as
// its buddy.
QLabel* AddRow(QGridLayout* grid, const QString& label, QWidget* field, QWidget* trailer = nullptr);

// Reads the whole text as a decimal integer; false when it is not one.
bool ReadInt(const QString& text, long long& value);
// An edit's text as an integer: empty when it is one, else the framework's
// message "Please enter an integer." with the focus on the edit.
std::string IntFromEdit(QLineEdit* edit, int& out);
std::string IntFromEdit(QLineEdit* edit, std::int64_t& out);
// An edit's text as a real number ('.' as the decimal point): empty when it
// is one, else "Please enter a number." with the focus on the edit.
std::string RealFromEdit(QLineEdit* edit, double& out);
// Selects the item with exactly this text; with none listed, an editable
// combo shows the text and a drop-down list selects nothing.
void SelectText(QComboBox* combo, const QString& text);

}  // namespace zelvo::gui
