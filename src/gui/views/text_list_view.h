// CTextListView: the base of the five text-list views. One list fills the
// view; AddText appends lines (at most 300 are kept, the newest scrolled into
// view) and a double-click anywhere on the list clears it. The lines of one
// delivery reach the list together, once the event loop turns (or when the
// lines are read), rather than one row at a time. The list's context menu
// copies, selects, saves and clears the lines, and turns time stamps on new
// lines on or off (off at first, so that the lines are the receiver's own).
#pragma once

#include <QAbstractListModel>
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
  // Takes the lines out of lines.
  void Append(std::deque<QString>& lines, int max);
  void Clear();
  const std::deque<QString>& Lines() const { return m_Lines; }

 private:
  std::deque<QString> m_Lines;
};

// Draws the lines as usual but sizes every row to the widest line the list
// has held since it was last emptied. The rows share one size taken from the
// first row, so without this the scroll range (and the horizontal scroll bar)
// would follow whichever line happens to be first, changing with almost every
// delivery once the oldest lines are trimmed, and longer lines would be cut
// off without a way to scroll to them.
class CTextLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Widens the rows to hold a line of this many pixels of text; never narrows.
  void Widen(int textWidth) { m_TextWidth = std::max(m_TextWidth, textWidth); }
  int Widest() const { return m_TextWidth; }
  void Reset() { m_TextWidth = m_RowWidth = 0; }

 private:
  int m_TextWidth = 0;
  mutable int m_RowWidth = 0;
};

// The list control: a double-click anywhere on it asks for clearing.
class CTextList : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
 signals:
  void clearRequested();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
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
  bool m_FlushPending = false;
  bool m_TimeStamps = false;
  QMenu* m_Menu = nullptr;
  QAction* m_CopyAction = nullptr;
  QAction* m_StampAction = nullptr;
};

}  // namespace zelvo::gui
