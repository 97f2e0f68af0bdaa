#include "views/text_list_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "output/text_file_io.h"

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

namespace {

// A line's width as the item's layout rounds it (up, whole pixels).
int TextWidth(const QFontMetricsF& metrics, const QString& line) {
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(line)));
}

}  // namespace

QSize CTextLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The hint holds this row's text plus the style's margins around it.
  const int text = TextWidth(QFontMetricsF(option.font), index.data(Qt::DisplayRole).toString());
  // Never narrower than before: the margins come out a pixel apart for
  // different first rows.
  m_RowWidth = std::max({m_RowWidth, size.width(), size.width() - text + m_TextWidth});
  size.setWidth(m_RowWidth);
  return size;
}

void CTextList::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit clearRequested();
}

CTextListView::CTextListView(int slot, QWidget* parent)
    : CView(slot, parent),
      m_Model(new CTextListModel(this)),
      m_List(new CTextList(this)),
      m_Delegate(new CTextLineDelegate(this)) {
  m_List->setModel(m_Model);
  m_List->setItemDelegate(m_Delegate);
  m_List->setUniformItemSizes(true);
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_List->setObjectName(QStringLiteral("list"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_List);
  connect(m_List, &CTextList::clearRequested, this, &CTextListView::Clear);
  m_List->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_List, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu()->popup(m_List->viewport()->mapToGlobal(at)); });
  // Ctrl+C on the list copies what is selected (Ctrl+A selects all already).
  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopySelection(); });
  m_List->addAction(copy);
}

QMenu* CTextListView::ContextMenu() {
  if (m_Menu == nullptr) {
    m_Menu = new QMenu(this);
    m_Menu->setObjectName(QStringLiteral("textViewMenu"));
    const auto item = [this](const QString& text, const QString& name, const char* tip, auto run) {
      QAction* a = m_Menu->addAction(text);
      a->setObjectName(name);
      a->setStatusTip(QString::fromUtf8(tip));
      connect(a, &QAction::triggered, this, run);
      return a;
    };
    m_CopyAction = item(QStringLiteral("&Copy"), QStringLiteral("copy"), "Copy the selected lines",
                        [this] { CopySelection(); });
    m_CopyAction->setShortcut(QKeySequence::Copy);
    item(QStringLiteral("Select &All"), QStringLiteral("selectAll"), "Select every line", [this] {
      SelectAll();
    })->setShortcut(QKeySequence::SelectAll);
    m_Menu->addSeparator();
    item(QStringLiteral("&Save As..."), QStringLiteral("saveAs"),
         "Save every line of the view to a text file", [this] { AskAndSave(); });
    item(QStringLiteral("C&lear"), QStringLiteral("clear"),
         "Empty the view (a double-click does the same)", [this] { Clear(); });
    m_Menu->addSeparator();
    m_StampAction = m_Menu->addAction(QStringLiteral("&Time Stamps"));
    m_StampAction->setObjectName(QStringLiteral("timeStamps"));
    m_StampAction->setStatusTip(
        QStringLiteral("Put the PC's time of day before each new line of this view"));
    m_StampAction->setCheckable(true);
    connect(m_StampAction, &QAction::toggled, this, [this](bool on) { m_TimeStamps = on; });
    for (QAction* a : m_Menu->actions()) a->setShortcutVisibleInContextMenu(true);
    connect(m_Menu, &QMenu::aboutToShow, this, [this] {
      m_CopyAction->setEnabled(m_List->selectionModel()->hasSelection());
      m_StampAction->setChecked(m_TimeStamps);
    });
  }
  return m_Menu;
}

QString CTextListView::SelectedText() const {
  Flush();
  QModelIndexList rows = m_List->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& i : rows)
    text += m_Model->Lines()[static_cast<std::size_t>(i.row())] + '\n';
  return text;
}

bool CTextListView::CopySelection() {
  const QString text = SelectedText();
  if (text.isEmpty()) return false;
  QApplication::clipboard()->setText(text);
  return true;
}

void CTextListView::SelectAll() {
  Flush();
  m_List->selectAll();
}

bool CTextListView::SaveLines(const QString& path) const {
  if (path.isEmpty()) return false;
  Flush();
  std::string text;
  for (const QString& line : m_Model->Lines()) {
    text += line.toLatin1().toStdString();
    text += '\n';
  }
  return ReplaceFileContent(path.toStdString(), text);
}

void CTextListView::AskAndSave() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save %1 As").arg(FrameTitle()), QStringLiteral("lines.txt"),
      QStringLiteral("Text files (*.txt);;All files (*)"));
  if (path.isEmpty()) return;
  if (!SaveLines(path))
    QMessageBox::warning(this, QStringLiteral("ZelvoDemo"),
                         QStringLiteral("Cannot write the file %1.").arg(path));
}

void CTextListView::SetTimeStamps(bool on) {
  m_TimeStamps = on;
  if (m_StampAction != nullptr) m_StampAction->setChecked(on);
}

void CTextListView::AppendLine(QString line) {
  if (m_TimeStamps) line.prepend(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")));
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
  if (m_Pending.empty()) return;
  // Measuring a line lays its text out, too dear for every line at full
  // rate: of a delivery only the line with the most characters is measured,
  // and not even that one when its characters could not be wider than the
  // rows already are at the font's widest.
  const QString* longest = &m_Pending.front();
  for (const QString& line : m_Pending)
    if (line.size() > longest->size()) longest = &line;
  const QFontMetricsF metrics(m_List->font());
  if (longest->size() * metrics.maxWidth() > m_Delegate->Widest())
    m_Delegate->Widen(TextWidth(metrics, *longest));
  m_Model->Append(m_Pending, kMaxLines);
}

void CTextListView::Clear() {
  m_Pending.clear();
  m_Delegate->Reset();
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
