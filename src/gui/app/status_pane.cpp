/*
 * A status-bar label whose size hints are measured in average character widths. It paints its own
 * text, elided in the middle, so it can shrink below its full text.
 */
#include "app/status_pane.h"

#include <QPainter>
#include <algorithm>

namespace zelvo::gui {

CStatusPane::CStatusPane(int narrowest, int widest, QWidget* parent)
    : QLabel(parent), m_Narrowest(narrowest), m_Widest(std::max(narrowest, widest)) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize CStatusPane::sizeHint() const {
  const QSize whole = QLabel::sizeHint();
  const int cap = m_Widest * fontMetrics().averageCharWidth();
  // The preferred width is the full text width held between the minimum and the cap; e.g. with a
  // 7-pixel average character, widest 20 caps it at 140.
  return QSize(std::clamp(whole.width(), minimumSizeHint().width(), std::max(cap, 0)),
               whole.height());
}

QSize CStatusPane::minimumSizeHint() const {
  return QSize(m_Narrowest * fontMetrics().averageCharWidth(), QLabel::minimumSizeHint().height());
}

void CStatusPane::paintEvent(QPaintEvent*) {
  const QRect r = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
  // Every new text or size is painted: the tooltip follows here.
  const QString tip = shown != text() ? text() : QString();
  if (toolTip() != tip) setToolTip(tip);
  QPainter p(this);
  p.setPen(palette().color(foregroundRole()));
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace zelvo::gui
