#include "views/form_view.h"

#include <QEvent>
#include <QFontDatabase>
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

}  // namespace

bool CValueLabel::PlainLine() const {
  // The label's text in a document of its own (selectable, plain), no
  // wrapping, no frame, indent or margin of QLabel's: its size is its
  // text's.
  return textFormat() == Qt::PlainText && !wordWrap() &&
         (textInteractionFlags() & Qt::TextSelectableByMouse) != 0 && frameWidth() == 0 &&
         margin() == 0 && pixmap().isNull();
}

bool CValueLabel::OwnHint() const {
  // QLabel gives an empty text a width of its own.
  return !text().isEmpty() && PlainLine();
}

bool CValueLabel::OwnLayout() const {
  // One line of Latin text, left to right: laid out the same in a document
  // and on its own. Other texts (tabs, line breaks, other scripts) are the
  // document's.
  if (!OwnHint() || layoutDirection() != Qt::LeftToRight) return false;
  for (const QChar c : text()) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0x24F) return false;
  }
  return true;
}

const QTextLayout& CValueLabel::LaidOut(qreal width) const {
  const QString t = text();
  if (m_LayoutValid && m_LayoutWidth == width && m_LayoutText == t && m_LayoutFont == font() &&
      m_LayoutAlign == alignment())
    return m_Layout;
  // As the label's document lays out its one block: no wrapping, the
  // label's alignment over the width it has.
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

QSize CValueLabel::TextSize() const {
  if (OwnLayout()) {
    // The label's own layout, at the width the label has now: ready to be
    // painted unless the label must grow.
    const QTextLine line = LaidOut(std::max(contentsRect().width(), 0)).lineAt(0);
    return QSize(qCeil(line.naturalTextWidth()), qCeil(line.height()));
  }
  const QString t = text();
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
  if (!OwnHint()) return QLabel::sizeHint();
  ensurePolished();
  const QMargins m = contentsMargins();
  return (TextSize() + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize CValueLabel::minimumSizeHint() const {
  // Without wrapping the text is as wide at every width.
  if (!OwnHint()) return QLabel::minimumSizeHint();
  return sizeHint();
}

bool CValueLabel::PinToLayout() {
  // Only labels whose hint is their text's size, in a layout.
  if (!PlainLine()) return false;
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
  if (text() == value) return;
  if (!m_Pinned && !PinToLayout()) {
    setText(value);
    return;
  }
  // Fixed: the new text invalidates no layout unless the label must grow.
  setText(value);
  if (value.isEmpty()) return;
  ensurePolished();
  const QMargins m = contentsMargins();
  const QSize need =
      (TextSize() + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(m_FloorMinimum);
  // The width only grows; the height follows the text's lines, so that a
  // row is as tall as its text (rarely changes: values are single lines).
  const QSize now = minimumSize();
  const QSize size(std::max(now.width(), need.width()), need.height());
  if (size != now) setFixedSize(size);
}

void CValueLabel::changeEvent(QEvent* event) {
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
      if (textInteractionFlags() != Qt::NoTextInteraction) (void)QLabel::sizeHint();
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

void CValueLabel::paintEvent(QPaintEvent* event) {
  if (!OwnLayout() || hasSelectedText()) {
    QLabel::paintEvent(event);
    return;
  }
  // Where QLabel puts its document: the contents, the text's line centred
  // (or put at the bottom) in their height, on whole pixels.
  const QRect cr = contentsRect();
  const QTextLayout& layout = LaidOut(cr.width());
  const qreal rh = layout.lineAt(0).height();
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
  layout.draw(&painter, QPointF(0, 0));
}

void CFormGroupBox::paintEvent(QPaintEvent* event) {
  QStyleOptionGroupBox opt;
  initStyleOption(&opt);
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
  if (label->text() == text) return;
  if (auto* value = qobject_cast<CValueLabel*>(label))
    value->SetValue(text);
  else
    label->setText(text);
}

void SetFormText(QLabel* label, const std::string& text) {
  SetValueText(label, FormText(text));
}

}  // namespace zelvo::gui
