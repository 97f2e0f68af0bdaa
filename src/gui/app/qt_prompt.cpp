/*
 * Implements the core's prompt interface with Qt modal message boxes parented to the active
 * window. Flag bits pick the icon, the button set and the default button, and the pressed button
 * is mapped back to the core's result codes. Choose offers buttons with free text and answers with
 * the index of the one pressed.
 */
#include "app/qt_prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zelvo::gui {

namespace {
// Only the icon bits of flags are looked at; any value outside the four known icons shows no icon.
QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & IPrompt::kIconMask) {
    case IPrompt::kIconError:
      return QMessageBox::Critical;
    case IPrompt::kIconQuestion:
      return QMessageBox::Question;
    case IPrompt::kIconWarning:
      return QMessageBox::Warning;
    case IPrompt::kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}
}  // namespace

int CQtPrompt::MessageBox(const char* text, const char* caption, unsigned flags) {
  QMessageBox box(IconOf(flags), QString::fromUtf8(caption != nullptr ? caption : ""),
                  QString::fromUtf8(text != nullptr ? text : ""), QMessageBox::NoButton,
                  QApplication::activeWindow());
  switch (flags & kButtonMask) {
    case kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  // The second-button default is Cancel for OK/Cancel and No for the other button sets.
  if ((flags & kDefaultButton2) != 0)
    box.setDefaultButton((flags & kButtonMask) == kOkCancel ? QMessageBox::Cancel
                                                            : QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    case QMessageBox::Cancel:
      return kIdCancel;
    // Any other result, Ok among them, comes back as kIdOk.
    default:
      return kIdOk;
  }
}

int CQtPrompt::Choose(const char* text, const char* caption, const char* const* labels, int count) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(caption != nullptr ? caption : ""),
                  QString::fromUtf8(text != nullptr ? text : ""), QMessageBox::NoButton,
                  QApplication::activeWindow());
  std::vector<QPushButton*> buttons;
  for (int i = 0; i < count; ++i)
    buttons.push_back(box.addButton(QString::fromUtf8(labels[i]), QMessageBox::ActionRole));
  box.exec();
  for (int i = 0; i < count; ++i)
    if (box.clickedButton() == buttons[static_cast<std::size_t>(i)]) return i;
  return -1;
}

}  // namespace zelvo::gui
