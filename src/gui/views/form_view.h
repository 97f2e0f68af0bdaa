// What the status forms share: their content sits in a scroll area, so that
// a window shorter or narrower than the form shows scroll bars instead of
// squeezing rows into each other, and value labels that change their text
// only when it differs (a message that changes nothing repaints nothing).
#pragma once

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QTextLayout>
#include <cstdint>
#include <string>
#include <vector>

class QGridLayout;

namespace zelvo::gui {
class CGlyphLineFont;
}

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
// paints while text is selected. Where the text can be put together from
// its font's glyphs measured once (CGlyphLineFont), the label measures and
// paints those instead of shaping the text anew.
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
//
// A fixed label keeps a new value aside, fitted to it at once, and paints
// it itself: QLabel takes it only when it is asked for its text (the user
// working with it, a change of font or palette, QLabel painting it), as a
// new text costs QLabel its document's contents and an accessibility event.
// A label that nobody can see (wholly outside what its parents show: a form
// scrolled past it, a view smaller than its form) is not even repainted; it
// is painted as soon as any of it comes into view. Value() is the value
// shown; a text set with setText() wins over one kept aside. With a screen
// reader active every value is given to QLabel at once.
class CValueLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Shows text; nothing happens when it is the text shown.
  void SetValue(const QString& text);
  // Shows a text made as UTF-8, as a form shows a receiver's text
  // (FormText) when formText, else as it is; nothing happens when it is the
  // text last set this way and still shown, which costs no conversion.
  void SetSource(const std::string& text, bool formText);
  // The newest value: the text shown, or the one kept aside while the
  // label is out of sight.
  QString Value() const { return Shown(); }

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool PlainLine() const;
  void Examine(const QString& shown) const;
  // Whether the label measures (and lays out) the text shown itself.
  bool OwnHint(const QString& shown) const;
  bool OwnLayout(const QString& shown) const;
  const QTextLayout& LaidOut(qreal width) const;
  // The text examined put together from its font's glyphs; false when
  // it must be laid out.
  bool Composed() const;
  QSize TextSize() const;
  QSize TextSize(const QString& shown) const;
  bool PinToLayout();
  // The label's text, or the value kept aside for it.
  QString Shown() const;
  bool OutOfSight() const;
  void ShowPending();
  void DropPending() const;
  // Grows the fixed label for the text shown.
  void Fit(const QString& shown);
  // Shows value over the text shown now; returns the string shown then.
  QString Take(const QString& shown, const QString& value);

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
  // The text shown when last examined, and whether it is one line of
  // Latin text.
  mutable QString m_Examined;
  mutable bool m_ExaminedValid = false;
  mutable bool m_LatinLine = false;
  // That text as glyphs of m_Glyphs, its font's table when composed with
  // m_ComposedFont: m_Width64 64ths of a pixel wide (m_Advance64 without
  // the last glyph's overhang).
  mutable CGlyphLineFont* m_Glyphs = nullptr;
  mutable std::vector<quint32> m_GlyphIndexes;
  mutable std::vector<QPointF> m_GlyphPositions;
  mutable QFont m_ComposedFont;
  mutable QString m_ComposedText;
  mutable std::int32_t m_Width64 = 0;
  mutable std::int32_t m_Advance64 = 0;
  mutable bool m_ComposedValid = false;
  mutable bool m_ComposedOk = false;
  // The receiver's text last given to SetSource, and the text it showed.
  std::string m_Source;
  QString m_SourceShown;
  bool m_SourceValid = false;
  bool m_SourceForm = false;
  // A value kept aside (not given to QLabel yet), set over the
  // label's text m_PendingOver.
  mutable QString m_Pending;
  mutable QString m_PendingOver;
  mutable bool m_HasPending = false;
  bool m_Pinned = false;  // fixed at the largest size shown so far
  QSize m_FloorMinimum;   // the minimum and maximum sizes set before it
  QSize m_FloorMaximum;   // was pinned
};

// A form's group box. Its frame and title are drawn once for each size,
// state and palette into a picture of its own, which is copied where the
// group box is painted: a value label inside it has no background of its
// own, so every new value paints the group box under it again.
//
// Its title does not widen it: a title longer than the box is shortened
// with an ellipsis (the whole title is the box's tool tip then), so that a
// narrow window shows the fields rather than the end of a title.
class CFormGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The title as shown: elided from m_ElidedFrom to m_ElidedRoom pixels.
  QString m_ShownTitle;
  QString m_ElidedFrom;
  int m_ElidedRoom = 0;
  bool m_ElidedValid = false;
  QFont m_ElidedFont;
  QPixmap m_Picture;
  QString m_PictureText;
  QStyle::State m_PictureState;
  QStyle::SubControls m_PictureActive;
  qint64 m_PicturePalette = 0;
  const QStyle* m_PictureStyle = nullptr;
  QFont m_PictureFont;
};

// A form's fields in as many columns as its width holds, one when narrow:
// a field is a caption with its value (the captions of a column share one
// width, so the values line up) or a single widget. Fields fill the columns
// top to bottom (or, row by row, left to right), so that a form as wide as
// it was made shows its fields where they always were and a narrow one
// shows them one under the other, each value next to its caption. A wide
// field spans every column and starts a new run of columns below it. The
// height follows the width (a form in a scroll area scrolls up and down,
// never sideways while a column fits).
class CFormColumns : public QLayout {
  Q_OBJECT
 public:
  explicit CFormColumns(QWidget* parent = nullptr);
  ~CFormColumns() override;

  void AddField(QWidget* caption, QWidget* value);
  void AddField(QWidget* widget);
  void AddWideField(QWidget* caption, QWidget* value);
  void AddWideField(QWidget* widget);
  // Fill row by row rather than column by column.
  void SetRowMajor(bool rowMajor);
  // The columns the form asks for when it may choose (its preferred size).
  void SetPreferredColumns(int columns);
  // At most this many columns however wide the form is (0: no limit).
  void SetMaxColumns(int columns);
  void SetColumnGap(int gap);
  void SetCaptionGap(int gap);
  void SetRowSpacing(int spacing);
  // The columns of the last arrangement.
  int Columns() const { return m_Columns; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  void invalidate() override;

 private:
  struct Field {
    QLayoutItem* caption = nullptr;  // null for a single widget
    QLayoutItem* value = nullptr;
    bool wide = false;
  };
  struct Measures {
    int caption = 0;  // the captions' width
    int column = 0;   // a column's width
    int wide = 0;     // the widest wide field
    int longestRun = 0;
  };
  void Add(QWidget* caption, QWidget* value, bool wide);
  Measures Measure() const;
  int ColumnsFor(int width, const Measures& m) const;
  // Lays out (when apply) over rect's width from its top; returns the height.
  int Arrange(const QRect& rect, bool apply) const;

  std::vector<Field> m_Fields;
  bool m_RowMajor = false;
  int m_Preferred = 1;
  int m_MaxColumns = 0;
  int m_ColumnGap = 18;
  int m_CaptionGap = 8;
  int m_RowSpacing = 4;
  mutable int m_Columns = 1;
  mutable int m_HfwWidth = -1;
  mutable int m_HfwHeight = -1;
};

// A value label: plain text, selectable; objectName "ctl<id>" when id > 0.
QLabel* FormLabel(QWidget* parent, int id = 0, bool monospace = false);

// A form text as shown: "&&" of the receiver's texts is one ampersand.
QString FormText(const std::string& text);
void SetFormText(QLabel* label, const std::string& text);
// Sets a label's text when it differs, through CValueLabel::SetValue when
// the label is one.
void SetValueText(QLabel* label, const QString& text);
// The same with a UTF-8 text shown as it is (no "&&" to undo).
void SetValueString(QLabel* label, const std::string& text);

}  // namespace zelvo::gui
