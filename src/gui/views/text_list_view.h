// CTextListView: the base of the five text-list views. One list fills the
// view; AddText appends lines (at most 300 are kept, the newest scrolled into
// view) and a double-click anywhere on the list clears it. The lines of one
// delivery reach the list together, once the event loop turns (or when the
// lines are read), rather than one row at a time. The list's context menu
// copies, selects, saves and clears the lines, and turns time stamps on new
// lines on or off (off at first, so that the lines are the receiver's own).
#pragma once

#include <QAbstractListModel>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <algorithm>
#include <deque>
#include <string_view>

#include "views/view.h"

class QAction;
class QMenu;

namespace zelvo::gui {

// The lines of a text list, cheap to append to and to trim at the front.
class CTextListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Appends the lines in order, keeping the newest max of the whole: the
  // oldest rows go in one removal, the new ones come in one insertion.
  // With inPlace, a list that holds max lines already keeps its rows and
  // reports them all changed instead: the rows' places, the scroll range and
  // the layout stay as they are (no selection or current row may then be
  // kept, as they would stay on their rows while the lines move up).
  // Takes the lines out of lines.
  void Append(std::deque<QString>& lines, int max, bool inPlace = false);
  void Clear();
  const std::deque<QString>& Lines() const { return m_Lines; }

 private:
  std::deque<QString> m_Lines;
};

// Draws the lines and sizes every row to the widest line the list has held
// since it was last emptied. The rows share one size taken from a single
// row (the list asks for the newest), so without this the scroll range (and
// the horizontal scroll bar) would follow whichever line happens to be
// asked for, changing with almost every delivery, and longer lines would be
// cut off without a way to scroll to them.
class CTextLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A row that is neither selected nor current is drawn as the style draws
  // it, but only the part of its line up to the viewport's right edge is
  // laid out: at full rate most of a long line is never seen, and laying
  // text out is the dearest part of a list's repaint. Other rows go to the
  // style.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // Widens the rows to hold a line of this many pixels of text; never narrows.
  void Widen(int textWidth) { m_TextWidth = std::max(m_TextWidth, textWidth); }
  // Widens the rows to hold each of these lines in the font. Only a line
  // that could be wider than the rows is measured: the sum of its
  // characters' own advances tells, without laying the line out.
  void Widen(const std::deque<QString>& lines, const QFont& font);
  int Widest() const { return m_TextWidth; }
  void Reset() {
    m_TextWidth = m_RowWidth = 0;
    m_WidestLine.clear();
  }

 private:
  // The advances of the Latin-1 characters in one font: how many of a
  // line's characters reach a width, told without laying the line out.
  struct Advances {
    QFont font;
    bool valid = false;
    qreal widest = 0;
    qreal of[256] = {};
    void Take(const QFont& f);
    qreal Of(QChar c) const { return c.unicode() < 256 ? of[c.unicode()] : widest; }
  };

  // The glyphs of a text as the style lays it out on one line, its width and
  // the height of its box.
  // A row of a text that came often, drawn on the viewport's background.
  struct Picture {
    QImage image;
    QRgb pen = 0;
    QRgb ground = 0;
    qreal ratio = 0;
    QPoint lead;  // where the text begins in the row
    QSize size;
  };
  struct Shaped {
    QList<QGlyphRun> runs;
    qreal width = 0;
    int height = 0;
    mutable int uses = 0;
    mutable Picture picture;
  };
  // Lines come again and again (a message's label), and a line stays in
  // sight for several repaints: the texts shaped lately are kept.
  static constexpr int kShapedKept = 512;
  const Shaped& Shape(const QString& text, const QStyleOptionViewItem& option) const;
  // A text drawn this often is kept as a picture of its row (which a
  // repaint blits instead of drawing each glyph), up to kPictureBytes for
  // all the pictures.
  static constexpr int kUsesForPicture = 3;
  static constexpr qsizetype kPictureBytes = 4 << 20;
  // Draws the row from its picture (made if need be) when the picture comes
  // out as the text drawn on the row would; false when it would not.
  bool DrawPicture(QPainter* painter, const QStyleOptionViewItem& option, const Shaped& shaped,
                   QPoint at, const QColor& pen) const;

  int m_TextWidth = 0;
  QString m_WidestLine;  // the line measured at m_TextWidth
  mutable int m_RowWidth = 0;
  // The style's size hint of a row in this font and style, and the width of
  // that row's text.
  mutable QFont m_HintFont;
  mutable const QStyle* m_HintStyle = nullptr;
  mutable QSize m_Hint;
  mutable int m_HintTextWidth = -1;
  mutable Advances m_Advances;
  mutable QFont m_ShapedFont;
  mutable QHash<QString, Shaped> m_Shaped;
  mutable qsizetype m_PictureBytes = 0;
};

// The list control: a double-click anywhere on it asks for clearing.
class CTextList : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;

  // A scroll area lays its scroll bars out again, raising them, on a queued
  // call after every change of a scroll range, so a list that grows by a
  // line per delivery had the window repainted a second time after each
  // delivery. The bars are laid out again only when one must appear or go.
  void LayOutScrollBarsInTurn();
  // Shows or hides the bars now if a range change asked for it.
  void LayOutScrollBarsNow();

 signals:
  void clearRequested();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The texts of every row changed and nothing else (the lines of a full
  // list moved up): the rows keep their places and sizes, as the delegate
  // sizes them from the widest line rather than from their texts, so the
  // viewport is only drawn again. A list view lays every row out again on a
  // change of data, which would measure a row and update the scroll bars
  // for every delivery.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) override;

 private:
  bool m_BarsRelayoutPosted = false;
  bool m_BarsRelayoutNeeded = false;
};

class CTextListView : public CView {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 300;

  explicit CTextListView(int slot, QWidget* parent = nullptr);

  // Splits text at each newline and appends the pieces; an empty piece
  // becomes a single blank. A last piece without its newline is appended
  // only when it holds text.
  void AddText(std::string_view text);
  void Clear();

  // The lines shown, the waiting ones included.
  int LineCount() const;
  QString Line(int i) const;
  CTextList* List() const { return m_List; }

  // The context menu's commands. The selected lines, one per line ("" when
  // none is selected); Copy puts them on the clipboard.
  QString SelectedText() const;
  bool CopySelection();
  void SelectAll();
  // Writes every line to path, each ending in a newline; the file is
  // replaced whole or not at all.
  bool SaveLines(const QString& path) const;
  // Save As...: asks for the file, then SaveLines; a failure is shown.
  void AskAndSave();
  // Time stamps ("HH:MM:SS.mmm ", the PC's local time) before new lines.
  void SetTimeStamps(bool on);
  bool TimeStamps() const { return m_TimeStamps; }
  // The context menu as it shows (built once).
  QMenu* ContextMenu();

 protected:
  // Hook for views that react to what they append (the Debug view's title).
  virtual void OnAppended(std::string_view /*text*/) {}

 private:
  void AppendLine(QString line);
  // Hands the waiting lines to the list.
  void Flush() const;

  CTextListModel* m_Model;
  CTextList* m_List;
  CTextLineDelegate* m_Delegate;
  // Lines appended since the list last took them; never more than the list
  // keeps.
  mutable std::deque<QString> m_Pending;
  // The list took lines in a way that moved or resized its rows.
  mutable bool m_LayoutPending = false;
  bool m_FlushPending = false;
  bool m_TimeStamps = false;
  QMenu* m_Menu = nullptr;
  QAction* m_CopyAction = nullptr;
  QAction* m_StampAction = nullptr;
};

}  // namespace zelvo::gui
