// What the status forms share: their content sits in a scroll area, so that
// a window shorter or narrower than the form shows scroll bars instead of
// squeezing rows into each other, and value labels that change their text
// only when it differs (a message that changes nothing repaints nothing).
#pragma once

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QTextLayout>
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
//
// A label of one line of Latin text measures and paints that text with a
// text layout of its own, laid out once per new text: exactly the layout a
// QLabel's document makes of it, drawn where QLabel draws it. A selectable
// QLabel puts every new text into its document when it paints, and asks
// itself to be painted again while doing so. QLabel's document takes over
// whenever the user works with the text (a press, a menu, a key), and
// paints while text is selected.
//
// Values set with SetValue() (SetFormText, SetValueText) keep the label at
// a fixed size whose width only grows: as wide as the widest text it has
// shown, as tall as its text. A new value that fits changes nothing in the
// form's layout (a widget of fixed size does not invalidate its parent's
// layout when its text changes), so a form whose values change on every
// message stops laying itself out once its labels have seen their widest
// values. The label's cell in the layout is aligned as the label aligns its
// text, so the text stays where it was and the columns share out space as
// before. Labels outside a layout, and those QLabel sizes itself, take the
// text as QLabel::setText does.
class CValueLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Shows text; nothing happens when it is the text shown.
  void SetValue(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool PlainLine() const;
  bool OwnHint() const;
  bool OwnLayout() const;
  const QTextLayout& LaidOut(qreal width) const;
  QSize TextSize() const;
  bool PinToLayout();

  mutable QString m_HintText;
  mutable QFont m_HintFont;
  mutable QSize m_TextSize;
  mutable bool m_HintValid = false;
  // The text laid out on one line of m_LayoutWidth, as m_LayoutText with
  // m_LayoutFont and m_LayoutAlign.
  mutable QTextLayout m_Layout;
  mutable QString m_LayoutText;
  mutable QFont m_LayoutFont;
  mutable Qt::Alignment m_LayoutAlign;
  mutable qreal m_LayoutWidth = -1;
  mutable bool m_LayoutValid = false;
  bool m_Pinned = false;  // fixed at the largest size shown so far
  QSize m_FloorMinimum;   // the minimum and maximum sizes set before it
  QSize m_FloorMaximum;   // was pinned
};

// A form's group box. Its frame and title are drawn once for each size,
// state and palette into a picture of its own, which is copied where the
// group box is painted: a value label inside it has no background of its
// own, so every new value paints the group box under it again.
class CFormGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_Picture;
  QString m_PictureText;
  QStyle::State m_PictureState;
  QStyle::SubControls m_PictureActive;
  qint64 m_PicturePalette = 0;
  const QStyle* m_PictureStyle = nullptr;
  QFont m_PictureFont;
};

// A value label: plain text, selectable; objectName "ctl<id>" when id > 0.
QLabel* FormLabel(QWidget* parent, int id = 0, bool monospace = false);

// A form text as shown: "&&" of the receiver's texts is one ampersand.
QString FormText(const std::string& text);
void SetFormText(QLabel* label, const std::string& text);
// Sets a label's text when it differs, through CValueLabel::SetValue when
// the label is one.
void SetValueText(QLabel* label, const QString& text);

}  // namespace zelvo::gui
