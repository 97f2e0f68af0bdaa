#include "views/form_view.h"

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOption>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "views/glyph_line.h"

namespace zelvo::gui {

QWidget* MakeScrollingForm(QWidget* view) {
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(view);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setObjectName(QStringLiteral("formScroll"));
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("form"));
  scroll->setWidget(content);
  outer->addWidget(scroll);
  return content;
}

namespace {

QLayoutItem* FindItem(QLayout* layout, const QWidget* widget) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return item;
    if (QLayout* inner = item->layout())
      if (QLayoutItem* found = FindItem(inner, widget)) return found;
  }
  return nullptr;
}

// The same string, not just the same text: QLabel keeps the string it was
// given, so another string there was set since. A string held here keeps
// its characters where they are (shared, it is copied before any change),
// and a null or literal string, which shares no data, still has its own
// characters' address.
bool SameString(const QString& a, const QString& b) {
  return a.constData() == b.constData() && a.size() == b.size();
}

}  // namespace

bool CValueLabel::PlainLine() const {
  // The label's text in a document of its own (selectable, plain), no
  // wrapping, no frame, indent or margin of QLabel's: its size is its
  // text's. (A label showing a picture has no text: QLabel drops the text
  // for it.)
  return textFormat() == Qt::PlainText && !wordWrap() &&
         (textInteractionFlags() & Qt::TextSelectableByMouse) != 0 && frameWidth() == 0 &&
         margin() == 0;
}

QString CValueLabel::Shown() const {
  if (m_HasPending) {
    // Another string in QLabel was set on the label itself since, and is
    // what it shows.
    if (SameString(text(), m_PendingOver)) return m_Pending;
    DropPending();
  }
  return text();
}

bool CValueLabel::OutOfSight() const {
  // Wholly outside what its parents show of it: below or above the part
  // of a form its scroll area shows, or past the edge of a smaller view.
  if (!isVisible()) return false;
  QRect r = rect();
  for (const QWidget* w = this; !w->isWindow();) {
    const QWidget* parent = w->parentWidget();
    if (parent == nullptr) return false;
    r.translate(w->pos());
    r &= parent->rect();
    if (r.isEmpty()) return true;
    w = parent;
  }
  return false;
}

void CValueLabel::DropPending() const {
  m_HasPending = false;
  m_Pending.clear();
  m_PendingOver.clear();
}

void CValueLabel::ShowPending() {
  if (!m_HasPending) return;
  const QString value = Shown();
  if (!m_HasPending) return;
  DropPending();
  // Its size was fitted to it when it was set.
  setText(value);
}

void CValueLabel::Examine(const QString& t) const {
  // QLabel hands out the string it keeps: the same string is the same text.
  if (m_ExaminedValid && SameString(t, m_Examined)) return;
  m_Examined = t;
  m_ExaminedValid = true;
  m_ComposedValid = false;
  // One line of Latin text: laid out the same in a document and on its
  // own. Other texts (tabs, line breaks, other scripts) are the document's.
  m_LatinLine = true;
  for (const QChar c : t) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0x24F) {
      m_LatinLine = false;
      break;
    }
  }
}

bool CValueLabel::OwnHint(const QString& shown) const {
  // QLabel gives an empty text a width of its own.
  if (!PlainLine()) return false;
  Examine(shown);
  return !shown.isEmpty();
}

bool CValueLabel::OwnLayout(const QString& shown) const {
  // One line of Latin text, left to right.
  return OwnHint(shown) && layoutDirection() == Qt::LeftToRight && m_LatinLine;
}

const QTextLayout& CValueLabel::LaidOut(qreal width) const {
  const QString t = Shown();
  if (m_LayoutValid && m_LayoutWidth == width && m_LayoutText == t && m_LayoutFont == font() &&
      m_LayoutAlign == alignment())
    return m_Layout;
  // As the label's document lays out its one block: no wrapping, the
  // label's alignment over the width it has. The layout keeps its shaped
  // glyphs, so that painting it does not shape the text a second time.
  m_Layout.setCacheEnabled(true);
  m_Layout.setText(t);
  m_Layout.setFont(font());
  QTextOption opt(alignment());
  opt.setWrapMode(QTextOption::ManualWrap);
  opt.setTextDirection(Qt::LeftToRight);
  m_Layout.setTextOption(opt);
  for (qreal lineWidth = width;;) {
    m_Layout.beginLayout();
    QTextLine line = m_Layout.createLine();
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, 0));
    m_Layout.endLayout();
    // A text wider than the label starts at its left edge whatever the
    // alignment, as in the document, and is cut off at the right.
    if (line.naturalTextWidth() <= lineWidth) break;
    lineWidth = line.naturalTextWidth();
  }
  m_LayoutText = t;
  m_LayoutFont = font();
  m_LayoutAlign = alignment();
  m_LayoutWidth = width;
  m_LayoutValid = true;
  return m_Layout;
}

bool CValueLabel::Composed() const {
  // Justified text is spread over the line by the layout.
  if ((alignment() & Qt::AlignJustify) != 0) return false;
  const QFont& f = font();
  if (m_ComposedValid && m_ComposedFont == f) return m_ComposedOk;
  // Most new values are the last one with other digits.
  if (m_ComposedOk && m_Glyphs != nullptr && m_ComposedFont == f &&
      m_Glyphs->Redigit(m_ComposedText, m_Examined, m_GlyphIndexes)) {
    m_ComposedText = m_Examined;
    m_ComposedValid = true;
    return true;
  }
  m_ComposedFont = f;
  m_ComposedValid = true;
  m_ComposedOk = false;
  m_Glyphs = CGlyphLineFont::For(f);
  if (m_Glyphs == nullptr ||
      !m_Glyphs->Compose(m_Examined, m_GlyphIndexes, m_GlyphPositions, m_Width64, m_Advance64))
    return false;
  m_ComposedText = m_Examined;
  m_ComposedOk = true;
  return true;
}

QSize CValueLabel::TextSize() const {
  return TextSize(Shown());
}

QSize CValueLabel::TextSize(const QString& t) const {
  const bool own = OwnLayout(t);
  if (own && Composed()) return QSize(qCeil(m_Width64 / 64.0), qCeil(m_Glyphs->LineHeight()));
  if (own) {
    // The label's own layout, at the width the label has now: ready to be
    // painted unless the label must grow.
    const QTextLine line = LaidOut(std::max(contentsRect().width(), 0)).lineAt(0);
    return QSize(qCeil(line.naturalTextWidth()), qCeil(line.height()));
  }
  if (m_HintValid && m_HintText == t && m_HintFont == font()) return m_TextSize;
  // One document serves every label (the UI thread asks one at a time),
  // set up as QLabel sets up its own: no margin, no wrapping, the label's
  // font and alignment. Only a new text lays it out again.
  static QTextDocument* doc = [] {
    auto* d = new QTextDocument;
    d->setUndoRedoEnabled(false);
    d->setDocumentMargin(0);
    d->setTextWidth(-1);
    QTextOption opt = d->defaultTextOption();
    opt.setWrapMode(QTextOption::ManualWrap);
    d->setDefaultTextOption(opt);
    return d;
  }();
  if (doc->defaultFont() != font()) doc->setDefaultFont(font());
  if (doc->defaultTextOption().alignment() != alignment()) {
    QTextOption opt = doc->defaultTextOption();
    opt.setAlignment(alignment());
    doc->setDefaultTextOption(opt);
  }
  doc->setPlainText(t);
  const QSizeF size = doc->size();
  m_TextSize = QSize(qCeil(size.width()), qCeil(size.height()));
  m_HintText = t;
  m_HintFont = font();
  m_HintValid = true;
  return m_TextSize;
}

QSize CValueLabel::sizeHint() const {
  if (!OwnHint(Shown())) return QLabel::sizeHint();
  ensurePolished();
  const QMargins m = contentsMargins();
  return (TextSize() + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize CValueLabel::minimumSizeHint() const {
  // Without wrapping the text is as wide at every width.
  if (!OwnHint(Shown())) return QLabel::minimumSizeHint();
  return sizeHint();
}

bool CValueLabel::PinToLayout() {
  // Only labels whose hint is their text's size, in a layout.
  if (!PlainLine() || !pixmap().isNull()) return false;
  QWidget* parent = parentWidget();
  QLayoutItem* item =
      parent != nullptr && parent->layout() != nullptr ? FindItem(parent->layout(), this) : nullptr;
  if (item == nullptr) return false;
  // Aligned in its cell, the label's item keeps the size limits the label
  // had before it was fixed, and its text stays where the label drew it.
  Qt::Alignment cell = item->alignment();
  const Qt::Alignment own = alignment();
  if ((cell & Qt::AlignHorizontal_Mask) == 0)
    cell |= (own & Qt::AlignHorizontal_Mask) != 0 ? (own & Qt::AlignHorizontal_Mask)
                                                  : Qt::Alignment(Qt::AlignLeft);
  if ((cell & Qt::AlignVertical_Mask) == 0)
    cell |= (own & Qt::AlignVertical_Mask) != 0 ? (own & Qt::AlignVertical_Mask)
                                                : Qt::Alignment(Qt::AlignVCenter);
  item->setAlignment(cell);
  m_FloorMinimum = minimumSize();
  m_FloorMaximum = maximumSize();
  setFixedSize(sizeHint());
  m_Pinned = true;
  return true;
}

void CValueLabel::SetValue(const QString& value) {
  Take(Shown(), value);
}

QString CValueLabel::Take(const QString& shown, const QString& value) {
  if (shown == value) {
    // A screen reader reads QLabel's text: none is kept aside while one
    // is active.
    if (m_HasPending && QAccessible::isActive()) ShowPending();
    return shown;
  }
  if (!m_Pinned && !PinToLayout()) {
    DropPending();
    setText(value);
    return value;
  }
  if (QAccessible::isActive()) {
    DropPending();
    setText(value);
    Fit(value);
    return value;
  }
  // The label paints its value itself: QLabel is given it only when
  // something asks QLabel for it (the user working with the text, a change
  // of font or palette, QLabel painting it). A new text costs QLabel its
  // document's contents and an accessibility event, many times a second
  // for every value of a form.
  const QString given = m_HasPending ? m_PendingOver : shown;  // QLabel's text
  QString kept = value;
  if (value == given) {
    DropPending();  // back to the text QLabel has
    kept = given;
  } else if (given.isEmpty()) {
    // No text is no string of QLabel's own: a clear() since could not be
    // told. QLabel takes the first value after it.
    DropPending();
    setText(value);
  } else {
    if (!m_HasPending) m_PendingOver = given;
    m_Pending = value;
    m_HasPending = true;
  }
  // Fixed: a new text invalidates no layout unless the label must grow,
  // which it does at once, so that it comes into view whole.
  Fit(kept);
  if (!OutOfSight()) update();
  return kept;
}

void CValueLabel::Fit(const QString& shown) {
  if (shown.isEmpty()) return;
  ensurePolished();
  const QMargins m = contentsMargins();
  const QSize need = (TextSize(shown) + QSize(m.left() + m.right(), m.top() + m.bottom()))
                         .expandedTo(m_FloorMinimum);
  // The width only grows; the height follows the text's lines, so that a
  // row is as tall as its text (rarely changes: values are single lines).
  const QSize now = minimumSize();
  const QSize size(std::max(now.width(), need.width()), need.height());
  if (size != now) setFixedSize(size);
}

void CValueLabel::SetSource(const std::string& value, bool formText) {
  // The text still shown is the one this source made (QLabel keeps the
  // string it was given).
  const QString shown = Shown();
  if (m_SourceValid && m_SourceForm == formText && m_Source == value &&
      SameString(shown, m_SourceShown))
    return;
  m_SourceShown = Take(shown, formText ? FormText(value) : QString::fromStdString(value));
  m_Source = value;
  m_SourceForm = formText;
  m_SourceValid = true;
}

void CValueLabel::changeEvent(QEvent* event) {
  ShowPending();
  QLabel::changeEvent(event);
  if (!m_Pinned) return;
  if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) return;
  // Another font: the sizes seen so far no longer apply.
  m_Pinned = false;
  setMinimumSize(m_FloorMinimum);
  setMaximumSize(m_FloorMaximum);
  PinToLayout();
}

bool CValueLabel::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      // The user is about to work with the text: QLabel's document must
      // hold the text shown. QLabel fills it when it computes its hint.
      ShowPending();
      if (textInteractionFlags() != Qt::NoTextInteraction) (void)QLabel::sizeHint();
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

void CValueLabel::paintEvent(QPaintEvent* event) {
  if (!OwnLayout(Shown()) || hasSelectedText()) {
    ShowPending();
    QLabel::paintEvent(event);
    return;
  }
  // Where QLabel puts its document: the contents, the text's line centred
  // (or put at the bottom) in their height, on whole pixels.
  const QRect cr = contentsRect();
  const bool composed = Composed();
  const QTextLayout* layout = composed ? nullptr : &LaidOut(cr.width());
  const qreal rh = composed ? m_Glyphs->LineHeight() : layout->lineAt(0).height();
  const Qt::Alignment align = alignment();
  qreal yo = 0;
  if ((align & Qt::AlignVCenter) != 0)
    yo = std::max((cr.height() - rh) / 2, qreal(0));
  else if ((align & Qt::AlignBottom) != 0)
    yo = std::max(cr.height() - rh, qreal(0));
  const QRect lr = QRectF(cr.x(), yo + cr.y(), cr.width(), cr.height()).toAlignedRect();
  // The document's text colour: the label's foreground.
  QStyleOption opt;
  opt.initFrom(this);
  QColor ink = opt.palette.color(QPalette::Text);
  if (foregroundRole() != QPalette::Text && isEnabled()) ink = opt.palette.color(foregroundRole());
  QPainter painter(this);
  painter.translate(lr.topLeft());
  painter.setClipRect(QRect(0, 0, lr.width(), lr.height()));
  painter.setPen(ink);
  if (layout != nullptr) {
    layout->draw(&painter, QPointF(0, 0));
    return;
  }
  // Placed on its line as the layout places it: a text wider than the
  // line starts at its left edge (the line is made as wide as the text);
  // the room the text's advance leaves goes to the left, or half of it (in
  // whole 64ths of a pixel), as the label aligns its text.
  const std::int32_t line64 = std::max<std::int32_t>(cr.width() * 64, m_Width64);
  std::int32_t x64 = 0;
  if ((align & Qt::AlignRight) != 0)
    x64 = line64 - m_Advance64;
  else if ((align & Qt::AlignHCenter) != 0)
    x64 = (line64 - m_Advance64) / 2;
  QGlyphRun run;
  run.setRawFont(m_Glyphs->RawFont());
  run.setGlyphIndexes(QList<quint32>(m_GlyphIndexes.begin(), m_GlyphIndexes.end()));
  run.setPositions(QList<QPointF>(m_GlyphPositions.begin(), m_GlyphPositions.end()));
  painter.drawGlyphRun(QPointF(x64 / 64.0, 0), run);
}

QSize CFormGroupBox::minimumSizeHint() const {
  // The content's minimum with the frame around it, whatever the title.
  const QSize own = QWidget::minimumSizeHint();
  const QSize full = QGroupBox::minimumSizeHint();
  return QSize(std::max(own.width(), 40), std::max(own.height(), full.height()));
}

void CFormGroupBox::paintEvent(QPaintEvent* event) {
  QStyleOptionGroupBox opt;
  initStyleOption(&opt);
  // The title as much as the box holds, measured again only when the title,
  // the width or the font changed (the box is painted under every new value
  // of its labels).
  const int room = width() - 2 * fontMetrics().averageCharWidth() - 8;
  if (!m_ElidedValid || m_ElidedFrom != opt.text || m_ElidedRoom != room ||
      m_ElidedFont != font()) {
    m_ShownTitle = fontMetrics().elidedText(opt.text, Qt::ElideRight, std::max(room, 0));
    m_ElidedFrom = opt.text;
    m_ElidedRoom = room;
    m_ElidedFont = font();
    m_ElidedValid = true;
    const QString tip = m_ShownTitle != title() ? title() : QString();
    if (toolTip() != tip) setToolTip(tip);
  }
  opt.text = m_ShownTitle;
  const qreal dpr = devicePixelRatioF();
  if (m_Picture.isNull() || m_Picture.size() != size() * dpr ||
      m_Picture.devicePixelRatio() != dpr || m_PictureText != opt.text ||
      m_PictureState != opt.state || m_PictureActive != opt.activeSubControls ||
      m_PicturePalette != opt.palette.cacheKey() || m_PictureStyle != style() ||
      m_PictureFont != font()) {
    // Drawn as QGroupBox paints itself, onto a transparent picture with the
    // painter set up as for the widget.
    m_Picture = QPixmap(size() * dpr);
    m_Picture.setDevicePixelRatio(dpr);
    m_Picture.fill(Qt::transparent);
    QPainter p(&m_Picture);
    p.setFont(font());
    p.setPen(QPen(palette().brush(foregroundRole()), 1));
    p.setBackground(palette().brush(backgroundRole()));
    p.setLayoutDirection(layoutDirection());
    // A painter on a widget of more than one device pixel per pixel scales
    // pictures smoothly.
    if (dpr > 1) p.setRenderHint(QPainter::SmoothPixmapTransform);
    style()->drawComplexControl(QStyle::CC_GroupBox, &opt, &p, this);
    m_PictureText = opt.text;
    m_PictureState = opt.state;
    m_PictureActive = opt.activeSubControls;
    m_PicturePalette = opt.palette.cacheKey();
    m_PictureStyle = style();
    m_PictureFont = font();
  }
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.drawPixmap(0, 0, m_Picture);
}

CFormColumns::CFormColumns(QWidget* parent) : QLayout(parent) {}

CFormColumns::~CFormColumns() {
  for (Field& f : m_Fields) {
    delete f.caption;
    delete f.value;
  }
}

void CFormColumns::Add(QWidget* caption, QWidget* value, bool wide) {
  Field f;
  if (caption != nullptr) {
    addChildWidget(caption);
    f.caption = new QWidgetItem(caption);
  }
  addChildWidget(value);
  f.value = new QWidgetItem(value);
  f.wide = wide;
  m_Fields.push_back(f);
  invalidate();
}

void CFormColumns::AddField(QWidget* caption, QWidget* value) {
  Add(caption, value, false);
}
void CFormColumns::AddField(QWidget* widget) {
  Add(nullptr, widget, false);
}
void CFormColumns::AddWideField(QWidget* caption, QWidget* value) {
  Add(caption, value, true);
}
void CFormColumns::AddWideField(QWidget* widget) {
  Add(nullptr, widget, true);
}

void CFormColumns::SetRowMajor(bool rowMajor) {
  m_RowMajor = rowMajor;
  invalidate();
}
void CFormColumns::SetMaxColumns(int columns) {
  m_MaxColumns = std::max(columns, 0);
  invalidate();
}

void CFormColumns::SetPreferredColumns(int columns) {
  m_Preferred = std::max(columns, 1);
  invalidate();
}
void CFormColumns::SetColumnGap(int gap) {
  m_ColumnGap = gap;
  invalidate();
}
void CFormColumns::SetCaptionGap(int gap) {
  m_CaptionGap = gap;
  invalidate();
}
void CFormColumns::SetRowSpacing(int spacing) {
  m_RowSpacing = spacing;
  invalidate();
}

void CFormColumns::addItem(QLayoutItem* item) {
  Field f;
  f.value = item;
  m_Fields.push_back(f);
  invalidate();
}

int CFormColumns::count() const {
  int n = 0;
  for (const Field& f : m_Fields) n += f.caption != nullptr ? 2 : 1;
  return n;
}

QLayoutItem* CFormColumns::itemAt(int index) const {
  for (const Field& f : m_Fields) {
    if (f.caption != nullptr) {
      if (index == 0) return f.caption;
      --index;
    }
    if (index == 0) return f.value;
    --index;
  }
  return nullptr;
}

QLayoutItem* CFormColumns::takeAt(int index) {
  for (std::size_t i = 0; i < m_Fields.size(); ++i) {
    Field& f = m_Fields[i];
    QLayoutItem* taken = nullptr;
    if (f.caption != nullptr) {
      if (index == 0) {
        // The value stays as a single widget.
        taken = f.caption;
        f.caption = nullptr;
        invalidate();
        return taken;
      }
      --index;
    }
    if (index == 0) {
      taken = f.value;
      if (f.caption != nullptr) {
        f.value = f.caption;
        f.caption = nullptr;
      } else {
        m_Fields.erase(m_Fields.begin() + static_cast<std::ptrdiff_t>(i));
      }
      invalidate();
      return taken;
    }
    --index;
  }
  return nullptr;
}

void CFormColumns::invalidate() {
  m_HfwWidth = -1;
  QLayout::invalidate();
}

namespace {

int HintWidth(const QLayoutItem* item) {
  return item == nullptr || item->isEmpty() ? 0 : item->sizeHint().width();
}
int HintHeight(const QLayoutItem* item) {
  return item == nullptr || item->isEmpty() ? 0 : item->sizeHint().height();
}

}  // namespace

CFormColumns::Measures CFormColumns::Measure() const {
  Measures m;
  int value = 0;
  int single = 0;
  int run = 0;
  for (const Field& f : m_Fields) {
    if (f.caption != nullptr) m.caption = std::max(m.caption, HintWidth(f.caption));
    if (f.wide) {
      run = 0;
      continue;
    }
    m.longestRun = std::max(m.longestRun, ++run);
    if (f.caption != nullptr)
      value = std::max(value, HintWidth(f.value));
    else
      single = std::max(single, HintWidth(f.value));
  }
  const bool pairs = std::any_of(m_Fields.begin(), m_Fields.end(),
                                 [](const Field& f) { return f.caption != nullptr && !f.wide; });
  m.column = std::max(pairs ? m.caption + m_CaptionGap + value : 0, single);
  for (const Field& f : m_Fields) {
    if (!f.wide) continue;
    const int w =
        f.caption != nullptr ? m.caption + m_CaptionGap + HintWidth(f.value) : HintWidth(f.value);
    m.wide = std::max(m.wide, w);
  }
  return m;
}

int CFormColumns::ColumnsFor(int width, const Measures& m) const {
  if (m.column <= 0 || m.longestRun <= 1) return 1;
  const int fit = (width + m_ColumnGap) / (m.column + m_ColumnGap);
  const int most = m_MaxColumns > 0 ? std::min(m_MaxColumns, m.longestRun) : m.longestRun;
  return std::clamp(fit, 1, most);
}

int CFormColumns::Arrange(const QRect& rect, bool apply) const {
  const Measures m = Measure();
  const int columns = ColumnsFor(rect.width(), m);
  if (apply) m_Columns = columns;
  // Columns share the width out; a caption keeps the captions' width.
  const int columnWidth =
      std::max(m.column, (rect.width() - (columns - 1) * m_ColumnGap) / columns);
  const auto place = [&](const Field& f, int x, int y, int w, int h) {
    if (!apply) return;
    if (f.caption != nullptr) {
      f.caption->setGeometry(QRect(x, y, m.caption, h));
      f.value->setGeometry(
          QRect(x + m.caption + m_CaptionGap, y, std::max(w - m.caption - m_CaptionGap, 0), h));
    } else {
      f.value->setGeometry(QRect(x, y, w, h));
    }
  };
  // A field whose height follows its width (a group of fields) is as tall
  // as it needs at the width it gets.
  const auto fieldHeight = [&m, this](const Field& f, int w) {
    const QLayoutItem* v = f.value;
    const int vw = f.caption != nullptr ? w - m.caption - m_CaptionGap : w;
    const int h = !v->isEmpty() && v->hasHeightForWidth() ? v->heightForWidth(std::max(vw, 0))
                                                          : HintHeight(v);
    return std::max(HintHeight(f.caption), h);
  };
  int y = rect.top();
  bool first = true;
  std::size_t i = 0;
  while (i < m_Fields.size()) {
    if (!first) y += m_RowSpacing;
    first = false;
    if (m_Fields[i].wide) {
      const int w = std::max(rect.width(), m.wide);
      const int h = fieldHeight(m_Fields[i], w);
      place(m_Fields[i], rect.left(), y, w, h);
      y += h;
      ++i;
      continue;
    }
    // A run of fields up to the next wide one.
    std::size_t end = i;
    while (end < m_Fields.size() && !m_Fields[end].wide) ++end;
    const int n = static_cast<int>(end - i);
    const int cols = std::min(columns, n);
    const int rows = (n + cols - 1) / cols;
    const auto cell = [&](int k) {
      return m_RowMajor ? std::pair{k / cols, k % cols} : std::pair{k % rows, k / rows};
    };
    std::vector<int> heights(static_cast<std::size_t>(rows), 0);
    for (int k = 0; k < n; ++k) {
      const int row = cell(k).first;
      int& h = heights[static_cast<std::size_t>(row)];
      h = std::max(h, fieldHeight(m_Fields[i + static_cast<std::size_t>(k)], columnWidth));
    }
    std::vector<int> tops(static_cast<std::size_t>(rows), y);
    for (int r = 1; r < rows; ++r)
      tops[static_cast<std::size_t>(r)] = tops[static_cast<std::size_t>(r - 1)] +
                                          heights[static_cast<std::size_t>(r - 1)] + m_RowSpacing;
    for (int k = 0; k < n; ++k) {
      const auto [row, col] = cell(k);
      place(m_Fields[i + static_cast<std::size_t>(k)],
            rect.left() + col * (columnWidth + m_ColumnGap), tops[static_cast<std::size_t>(row)],
            columnWidth, heights[static_cast<std::size_t>(row)]);
    }
    y = tops.back() + heights.back();
    i = end;
  }
  return y - rect.top();
}

int CFormColumns::heightForWidth(int width) const {
  if (width == m_HfwWidth) return m_HfwHeight;
  const QMargins mg = contentsMargins();
  const int inner = width - mg.left() - mg.right();
  m_HfwHeight = Arrange(QRect(0, 0, inner, 0), false) + mg.top() + mg.bottom();
  m_HfwWidth = width;
  return m_HfwHeight;
}

QSize CFormColumns::minimumSize() const {
  const Measures m = Measure();
  const QMargins mg = contentsMargins();
  const int w = std::max(m.column, m.wide) + mg.left() + mg.right();
  return QSize(w, heightForWidth(w));
}

QSize CFormColumns::sizeHint() const {
  const Measures m = Measure();
  const QMargins mg = contentsMargins();
  const int columns = std::min(m_Preferred, std::max(m.longestRun, 1));
  const int w =
      std::max(columns * m.column + (columns - 1) * m_ColumnGap, m.wide) + mg.left() + mg.right();
  return QSize(w, heightForWidth(w));
}

void CFormColumns::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect.marginsRemoved(contentsMargins()), true);
}

QLabel* FormLabel(QWidget* parent, int id, bool monospace) {
  auto* l = new CValueLabel(parent);
  if (id > 0) l->setObjectName(QStringLiteral("ctl%1").arg(id));
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (monospace) l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return l;
}

QString FormText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QLatin1String("&&"), QLatin1String("&"));
  return s;
}

void SetValueText(QLabel* label, const QString& text) {
  if (auto* value = qobject_cast<CValueLabel*>(label))
    value->SetValue(text);
  else if (label->text() != text)
    label->setText(text);
}

void SetFormText(QLabel* label, const std::string& text) {
  if (auto* value = qobject_cast<CValueLabel*>(label))
    value->SetSource(text, true);
  else
    SetValueText(label, FormText(text));
}

void SetValueString(QLabel* label, const std::string& text) {
  if (auto* value = qobject_cast<CValueLabel*>(label))
    value->SetSource(text, false);
  else
    SetValueText(label, QString::fromStdString(text));
}

}  // namespace zelvo::gui
