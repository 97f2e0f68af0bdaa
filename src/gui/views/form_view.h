// What the status forms share: their content sits in a scroll area, so that
// a window shorter or narrower than the form shows scroll bars instead of
// squeezing rows into each other, and value labels that change their text
// only when it differs (a message that changes nothing repaints nothing).
#pragma once

#include <QLabel>
#include <QString>
#include <string>

class QGridLayout;

namespace zelvo::gui {

// Puts a scroll area over the whole of view and returns the widget inside
// it, on which the form lays out its content.
QWidget* MakeScrollingForm(QWidget* view);

// A value label: plain text, selectable; objectName "ctl<id>" when id > 0.
QLabel* FormLabel(QWidget* parent, int id = 0, bool monospace = false);

// A form text as shown: "&&" of the receiver's texts is one ampersand.
QString FormText(const std::string& text);
void SetFormText(QLabel* label, const std::string& text);

}  // namespace zelvo::gui
