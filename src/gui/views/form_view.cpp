#include "views/form_view.h"

#include <QFontDatabase>
#include <QScrollArea>
#include <QVBoxLayout>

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

QLabel* FormLabel(QWidget* parent, int id, bool monospace) {
  auto* l = new QLabel(parent);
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
