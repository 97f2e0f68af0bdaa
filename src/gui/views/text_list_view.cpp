#include "views/text_list_view.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace zelvo::gui {

int CTextListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_Lines.size());
}

QVariant CTextListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  return m_Lines[static_cast<std::size_t>(index.row())];
}

void CTextListModel::Append(std::deque<QString>& lines, int max) {
  if (lines.empty() || max <= 0) return;
  while (static_cast<int>(lines.size()) > max) lines.pop_front();
  const int add = static_cast<int>(lines.size());
  const int drop = std::min(static_cast<int>(m_Lines.size()),
                            std::max(0, static_cast<int>(m_Lines.size()) + add - max));
  if (drop > 0) {
    beginRemoveRows(QModelIndex(), 0, drop - 1);
    m_Lines.erase(m_Lines.begin(), m_Lines.begin() + drop);
    endRemoveRows();
  }
  const int row = static_cast<int>(m_Lines.size());
  beginInsertRows(QModelIndex(), row, row + add - 1);
  for (QString& line : lines) m_Lines.push_back(std::move(line));
  endInsertRows();
  lines.clear();
}

void CTextListModel::Clear() {
  beginResetModel();
  m_Lines.clear();
  endResetModel();
}

void CTextList::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit clearRequested();
}

CTextListView::CTextListView(int slot, QWidget* parent)
    : CView(slot, parent), m_Model(new CTextListModel(this)), m_List(new CTextList(this)) {
  m_List->setModel(m_Model);
  m_List->setUniformItemSizes(true);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_List->setObjectName(QStringLiteral("list"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_List);
  connect(m_List, &CTextList::clearRequested, this, &CTextListView::Clear);
}

void CTextListView::AppendLine(QString line) {
  // At full message rate a delivery brings many lines: the list takes them
  // all at once and scrolls to the newest once per turn of the event loop.
  m_Pending.push_back(std::move(line));
  if (static_cast<int>(m_Pending.size()) > kMaxLines) m_Pending.pop_front();
  if (!m_FlushPending) {
    m_FlushPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_FlushPending = false;
          Flush();
          // Lays the rows out now rather than on the list's own timer, which
          // would repaint the window a second time in a later turn.
          m_List->doItemsLayout();
          m_List->scrollToBottom();
        },
        Qt::QueuedConnection);
  }
}

void CTextListView::Flush() const {
  if (!m_Pending.empty()) m_Model->Append(m_Pending, kMaxLines);
}

void CTextListView::Clear() {
  m_Pending.clear();
  m_Model->Clear();
}

int CTextListView::LineCount() const {
  Flush();
  return static_cast<int>(m_Model->Lines().size());
}

QString CTextListView::Line(int i) const {
  Flush();
  return m_Model->Lines()[static_cast<std::size_t>(i)];
}

void CTextListView::AddText(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) break;
    const std::string_view piece = text.substr(start, nl - start);
    AppendLine(piece.empty() ? QStringLiteral(" ")
                             : QString::fromLatin1(piece.data(), static_cast<int>(piece.size())));
    start = nl + 1;
  }
  if (start < text.size()) {
    const std::string_view piece = text.substr(start);
    AppendLine(QString::fromLatin1(piece.data(), static_cast<int>(piece.size())));
  }
  OnAppended(text);
}

}  // namespace zelvo::gui
