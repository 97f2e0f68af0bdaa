#include "views/text_list_view.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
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

void CTextListModel::Append(std::deque<QString>& lines, int max, bool inPlace) {
  if (lines.empty() || max <= 0) return;
  while (static_cast<int>(lines.size()) > max) lines.pop_front();
  const int add = static_cast<int>(lines.size());
  if (inPlace && static_cast<int>(m_Lines.size()) == max) {
    m_Lines.erase(m_Lines.begin(), m_Lines.begin() + add);
    for (QString& line : lines) m_Lines.push_back(std::move(line));
    lines.clear();
    emit dataChanged(index(0), index(max - 1), {Qt::DisplayRole});
    return;
  }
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

constexpr qreal kUnbounded = 1 << 20;

// A line's width as the item's layout rounds it (up, whole pixels).
int TextWidth(const QFontMetricsF& metrics, const QString& line) {
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(line)));
}

}  // namespace

QSize CTextLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // The rows share the size of one row, asked for whenever the list lays its
  // rows out (the newest row, a new line at each delivery). The style lays
  // the row's text out for its hint; what it adds to the text is the same
  // for every line of one font, so it is asked once.
  const QStyle* style = option.widget != nullptr ? option.widget->style() : nullptr;
  if (m_HintTextWidth < 0 || option.font != m_HintFont || style != m_HintStyle) {
    m_Hint = QStyledItemDelegate::sizeHint(option, index);
    m_HintTextWidth = TextWidth(QFontMetricsF(option.font), index.data(Qt::DisplayRole).toString());
    m_HintFont = option.font;
    m_HintStyle = style;
  }
  QSize size = m_Hint;
  // The hint holds the text plus the style's margins around it. Never
  // narrower than before.
  m_RowWidth = std::max({m_RowWidth, size.width(), size.width() - m_HintTextWidth + m_TextWidth});
  size.setWidth(m_RowWidth);
  return size;
}

void CTextLineDelegate::Widen(const std::deque<QString>& lines, const QFont& font) {
  m_Advances.Take(font);
  const QFontMetricsF metrics(font);
  for (const QString& line : lines) {
    if (line.size() * m_Advances.widest <= m_TextWidth || line == m_WidestLine) continue;
    // Kerning brings a line in a little, seldom out, from its characters'
    // own advances; a line that comes out wider than the rows all the same
    // is drawn as the style draws it, cut off with an ellipsis.
    qreal sum = 0;
    for (const QChar c : line) sum += m_Advances.Of(c);
    if (sum <= m_TextWidth) continue;
    const int width = TextWidth(metrics, line);
    if (width > m_TextWidth) {
      m_TextWidth = width;
      m_WidestLine = line;
    }
  }
}

void CTextLineDelegate::Advances::Take(const QFont& f) {
  if (valid && f == font) return;
  font = f;
  valid = true;
  const QFontMetricsF metrics(f);
  widest = metrics.maxWidth();
  for (int c = 0; c < 256; ++c) {
    of[c] = metrics.horizontalAdvance(QChar(c));
    widest = std::max(widest, of[c]);
  }
}

void CTextLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const auto* model = qobject_cast<const CTextListModel*>(index.model());
  const QStyle::State styled = QStyle::State_Selected | QStyle::State_HasFocus |
                               QStyle::State_MouseOver | QStyle::State_Editing;
  const Qt::Alignment across = Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify;
  // A style sheet may style the items in ways of its own.
  if (view == nullptr || model == nullptr || (option.state & styled) ||
      option.direction != Qt::LeftToRight || (option.displayAlignment & across) ||
      index.row() < 0 || index.row() >= model->rowCount() ||
      view->style()->inherits("QStyleSheetStyle")) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QString& line = model->Lines()[static_cast<std::size_t>(index.row())];
  // Where the style puts the text: the row less a margin on each side, the
  // line's box centred in its height.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
  const qreal reach = view->viewport()->width() - textRect.x();
  if (line.isEmpty() || reach <= 0) return;
  m_Advances.Take(option.font);
  const qreal beyond = reach + 2 * m_Advances.widest;
  qsizetype n = 0;
  for (qreal x = 0; n < line.size() && x < beyond; ++n) x += m_Advances.Of(line[n]);
  // The characters laid out reach past the edge by one of the widest, so
  // that those in sight sit as in the whole line's layout (a pair's kerning
  // is the farthest that a neighbour moves a glyph).
  for (;;) {
    const Shaped& shaped = Shape(n == line.size() ? line : line.left(n), option);
    if (n == line.size() && shaped.width > textRect.width()) {
      // A line wider than its row: the style cuts it off with an ellipsis.
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    if (n < line.size() && shaped.width < reach + m_Advances.widest) {
      n = std::min(line.size(), 2 * n);
      continue;
    }
    const QRect box = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                          QSize(textRect.width(), shaped.height), textRect);
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
      group = QPalette::Inactive;
    const QColor pen = option.palette.color(group, QPalette::Text);
    const QPoint at(textRect.x(), box.top());
    if (DrawPicture(painter, option, shaped, at, pen)) return;
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setPen(pen);
    for (const QGlyphRun& run : shaped.runs) painter->drawGlyphRun(at, run);
    painter->restore();
    return;
  }
}

bool CTextLineDelegate::DrawPicture(QPainter* painter, const QStyleOptionViewItem& option,
                                    const Shaped& shaped, QPoint at, const QColor& pen) const {
  if (++shaped.uses < kUsesForPicture) return false;
  // The row is the viewport's plain background with the text on it: a
  // picture of it blended the same way comes out pixel for pixel as the
  // text drawn there, when the picture is blitted whole pixels apart.
  const auto* view = static_cast<const QAbstractItemView*>(option.widget);
  const QWidget* port = view->viewport();
  const QBrush& ground = port->palette().brush(port->backgroundRole());
  QPaintEngine* engine = painter->paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image || !port->autoFillBackground() ||
      ground.style() != Qt::SolidPattern || ground.color().alpha() != 255 ||
      view->alternatingRowColors() || option.backgroundBrush.style() != Qt::NoBrush ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter->opacity() != 1.0)
    return false;
  const QTransform& t = painter->deviceTransform();
  const qreal ratio = t.m11();
  if (t.type() > QTransform::TxScale || t.m22() != ratio || ratio <= 0 ||
      t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
      ratio * option.rect.left() != std::round(ratio * option.rect.left()) ||
      ratio * option.rect.top() != std::round(ratio * option.rect.top()))
    return false;
  const QPoint lead = at - option.rect.topLeft();
  const int width =
      std::min(option.rect.width(),
               lead.x() + static_cast<int>(std::ceil(shaped.width + 2 * m_Advances.widest)));
  const auto format = static_cast<QImage*>(device)->format();
  Picture& picture = shaped.picture;
  if (picture.image.isNull() || picture.pen != pen.rgba() ||
      picture.ground != ground.color().rgba() || picture.ratio != ratio || picture.lead != lead ||
      picture.image.format() != format || picture.size != QSize(width, option.rect.height())) {
    const QSize size(width, option.rect.height());
    const qsizetype bytes =
        static_cast<qsizetype>(std::ceil(size.width() * ratio) * std::ceil(size.height() * ratio)) *
        4;
    if (width <= 0 || m_PictureBytes + bytes > kPictureBytes) return false;
    picture.image = QImage(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                                 static_cast<int>(std::ceil(size.height() * ratio))),
                           format);
    if (picture.image.isNull()) return false;
    m_PictureBytes += bytes;
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(ground.color());
    QPainter draw(&picture.image);
    draw.setRenderHints(painter->renderHints());
    draw.setPen(pen);
    for (const QGlyphRun& run : shaped.runs) draw.drawGlyphRun(lead, run);
    draw.end();
    picture.pen = pen.rgba();
    picture.ground = ground.color().rgba();
    picture.ratio = ratio;
    picture.lead = lead;
    picture.size = size;
  }
  painter->drawImage(option.rect.topLeft(), picture.image);
  return true;
}

const CTextLineDelegate::Shaped& CTextLineDelegate::Shape(
    const QString& text, const QStyleOptionViewItem& option) const {
  if (option.font != m_ShapedFont) {
    m_Shaped.clear();
    m_PictureBytes = 0;
    m_ShapedFont = option.font;
  }
  auto found = m_Shaped.constFind(text);
  if (found != m_Shaped.constEnd()) return *found;
  if (m_Shaped.size() >= kShapedKept) {
    m_Shaped.clear();
    m_PictureBytes = 0;
  }
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::ManualWrap);
  textOption.setTextDirection(Qt::LeftToRight);
  textOption.setAlignment(QStyle::visualAlignment(Qt::LeftToRight, option.displayAlignment));
  QTextLayout layout(text, option.font);
  layout.setTextOption(textOption);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Left-aligned text sits where it does on a line of any width.
  line.setLineWidth(kUnbounded);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  Shaped shaped;
  shaped.runs = layout.glyphRuns();
  shaped.width = line.naturalTextWidth();
  shaped.height = QSizeF(0, layout.boundingRect().height()).toSize().height();
  return *m_Shaped.insert(text, std::move(shaped));
}

void CTextList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
  const int rows = model() != nullptr ? model()->rowCount() : 0;
  if (roles == QList<int>{Qt::DisplayRole} && topLeft.row() == 0 && bottomRight.row() == rows - 1 &&
      !QAccessible::isActive()) {
    viewport()->update();
    return;
  }
  QListView::dataChanged(topLeft, bottomRight, roles);
}

void CTextList::LayOutScrollBarsInTurn() {
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    if (!QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), this,
                             SLOT(_q_showOrHideScrollBars())))
      continue;
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int min, int max) {
      const Qt::ScrollBarPolicy policy =
          bar == verticalScrollBar() ? verticalScrollBarPolicy() : horizontalScrollBarPolicy();
      // Only a bar that must appear or go changes the layout.
      const bool shown = bar->parentWidget() != nullptr && !bar->parentWidget()->isHidden();
      const bool needed =
          policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && min < max);
      if (shown == needed) return;
      // Once the change that moved the range is over: at the end of the
      // delivery's turn when the list takes new lines, else as the scroll
      // area itself would, in a later turn.
      m_BarsRelayoutNeeded = true;
      if (m_BarsRelayoutPosted) return;
      m_BarsRelayoutPosted = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_BarsRelayoutPosted = false;
            LayOutScrollBarsNow();
          },
          Qt::QueuedConnection);
    });
  }
}

void CTextList::LayOutScrollBarsNow() {
  if (!m_BarsRelayoutNeeded) return;
  m_BarsRelayoutNeeded = false;
  QEvent relayout(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(this, &relayout);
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
  m_List->LayOutScrollBarsInTurn();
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
          if (m_LayoutPending) {
            m_List->doItemsLayout();
            m_List->scrollToBottom();
          } else {
            QScrollBar* bar = m_List->verticalScrollBar();
            bar->setValue(bar->maximum());
          }
          m_LayoutPending = false;
          m_List->LayOutScrollBarsNow();
        },
        Qt::QueuedConnection);
  }
}

void CTextListView::Flush() const {
  if (m_Pending.empty()) return;
  const int widest = m_Delegate->Widest();
  m_Delegate->Widen(m_Pending, m_List->font());
  // A full list whose rows keep their width only has its lines move up,
  // unless a selection or a current row should move with them.
  const bool inPlace = m_Delegate->Widest() == widest &&
                       !m_List->selectionModel()->hasSelection() &&
                       !m_List->currentIndex().isValid();
  m_LayoutPending = m_LayoutPending || !inPlace || m_Model->rowCount() < kMaxLines;
  m_Model->Append(m_Pending, kMaxLines, inPlace);
}

void CTextListView::Clear() {
  m_Pending.clear();
  m_LayoutPending = true;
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
