// What the status forms share: their content sits in a scroll area, so that
// a window shorter or narrower than the form shows scroll bars instead of
// squeezing rows into each other, and value labels that change their text
// only when it differs (a message that changes nothing repaints nothing).
#pragma once

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>
#include <string>

class QGridLayout;

namespace zelvo::gui {

// Puts a scroll area over the whole of view and returns the widget inside
// it, on which the form lays out its content.
QWidget* MakeScrollingForm(QWidget* view);

// A value label: a QLabel of plain, selectable text whose size hint costs
// one layout of its text when the text changed. A selectable QLabel lays its
// text out six times for every new size hint (three widths asked, each
// undone again), and the forms ask for new hints whenever a value changes.
// The hint is the one QLabel computes: the size of the text laid out in a
// document like the label's own, with the label's margins and minimum size.
// Labels that wrap, or show rich text, ask QLabel.
class CValueLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  bool OwnHint() const;
  QSize TextSize() const;

  mutable QString m_HintText;
  mutable QFont m_HintFont;
  mutable QSize m_TextSize;
  mutable bool m_HintValid = false;
};

// A value label: plain text, selectable; objectName "ctl<id>" when id > 0.
QLabel* FormLabel(QWidget* parent, int id = 0, bool monospace = false);

// A form text as shown: "&&" of the receiver's texts is one ampersand.
QString FormText(const std::string& text);
void SetFormText(QLabel* label, const std::string& text);

}  // namespace zelvo::gui
