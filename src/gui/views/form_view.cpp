#include "views/form_view.h"

#include <QFontDatabase>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <QtMath>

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

bool CValueLabel::OwnHint() const {
  // The label's text in a document of its own (selectable, plain), no
  // wrapping, no frame, indent or margin of QLabel's. QLabel gives an empty
  // text a width of its own.
  return !text().isEmpty() && textFormat() == Qt::PlainText && !wordWrap() &&
         (textInteractionFlags() & Qt::TextSelectableByMouse) != 0 && frameWidth() == 0 &&
         margin() == 0 && pixmap().isNull();
}

QSize CValueLabel::TextSize() const {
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

void SetFormText(QLabel* label, const std::string& text) {
  const QString s = FormText(text);
  if (label->text() != s) label->setText(s);
}

}  // namespace zelvo::gui
