// CTextListView: the base of the five text-list views. One list fills the
// view; AddText appends lines (at most 300 are kept, the newest scrolled into
// view) and a double-click anywhere on the list clears it.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <deque>
#include <string_view>

#include "views/view.h"

namespace zelvo::gui {

// The lines of a text list, cheap to append to and to trim at the front.
class CTextListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Appends a line, dropping the oldest one first when max lines are held.
  void Append(QString line, int max);
  void Clear();
  const std::deque<QString>& Lines() const { return m_Lines; }

 private:
  std::deque<QString> m_Lines;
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
  void Clear() { m_Model->Clear(); }

  int LineCount() const { return static_cast<int>(m_Model->Lines().size()); }
  QString Line(int i) const { return m_Model->Lines()[static_cast<std::size_t>(i)]; }
  CTextList* List() const { return m_List; }

 protected:
  // Hook for views that react to what they append (the Debug view's title).
  virtual void OnAppended(std::string_view /*text*/) {}

 private:
  void AppendLine(QString line);

  CTextListModel* m_Model;
  CTextList* m_List;
  bool m_ScrollPending = false;
};

}  // namespace zelvo::gui
