#include "views/text_list_view.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace zelvo::gui {

int CTextListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_Lines.size());
}

QVariant CTextListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  return m_Lines[static_cast<std::size_t>(index.row())];
}

void CTextListModel::Append(QString line, int max) {
  if (static_cast<int>(m_Lines.size()) >= max && !m_Lines.empty()) {
    beginRemoveRows(QModelIndex(), 0, 0);
    m_Lines.pop_front();
    endRemoveRows();
  }
  const int row = static_cast<int>(m_Lines.size());
  beginInsertRows(QModelIndex(), row, row);
  m_Lines.push_back(std::move(line));
  endInsertRows();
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
  m_Model->Append(std::move(line), kMaxLines);
  // Scrolling costs far more than appending: at full message rate the list
  // scrolls to its newest line once per turn of the event loop.
  if (!m_ScrollPending) {
    m_ScrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_ScrollPending = false;
          m_List->scrollToBottom();
        },
        Qt::QueuedConnection);
  }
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
