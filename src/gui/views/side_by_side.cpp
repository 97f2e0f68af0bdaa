#include "views/side_by_side.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace zelvo::gui {

CSideBySide::CSideBySide(QWidget* first, QLayout* second, int firstStretch, int secondStretch,
                         QWidget* parent)
    : QWidget(parent), m_First(first), m_Second(second) {
  m_Layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
  m_Layout->setContentsMargins(0, 0, 0, 0);
  m_Layout->addWidget(first, firstStretch);
  m_Layout->addLayout(second, secondStretch);
}

void CSideBySide::SetSideBySideWidth(int width) {
  m_Wide = width;
  Arrange(this->width());
}

int CSideBySide::SideBySideWidth() const {
  if (m_Wide > 0) return m_Wide;
  return m_First->minimumSizeHint().width() + m_Second->minimumSize().width() + m_Layout->spacing();
}

bool CSideBySide::SideBySide() const {
  return m_Layout->direction() == QBoxLayout::LeftToRight;
}

QSize CSideBySide::minimumSizeHint() const {
  // The narrow arrangement's width whichever is shown, the height of the
  // one shown.
  const int width = std::max(m_First->minimumSizeHint().width(), m_Second->minimumSize().width());
  return {width, m_Layout->minimumSize().height()};
}

void CSideBySide::Arrange(int width) {
  const QBoxLayout::Direction want =
      width >= SideBySideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (m_Layout->direction() == want) return;
  // Going narrow makes the parts taller (a scroll bar may then take some of
  // the width, which keeps them narrow); going wide makes them shorter.
  m_Layout->setDirection(want);
  updateGeometry();
}

void CSideBySide::resizeEvent(QResizeEvent* event) {
  Arrange(event->size().width());
  QWidget::resizeEvent(event);
}

}  // namespace zelvo::gui
