#include "views/shared_draw.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace zelvo::gui {

const SharedPens& Pens() {
  static const SharedPens pens;
  return pens;
}

void CEZFont::CreateFont(const QString& face, int height, int weight, int escapement) {
  m_Font = QFont();
  // "Arial" falls back to its metric-compatible stand-in where it is missing.
  QStringList families{face};
  if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
    families << QStringLiteral("Liberation Sans");
  m_Font.setFamilies(families);
  m_Font.setStyleHint(QFont::SansSerif);
  m_Font.setPixelSize(std::max(1, height));
  m_Font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  m_Escapement = escapement;
}

void CChartLines::Draw(QPainter& p, QSize chart, const QLine& line, const QRect& clip) {
  const qreal dpr = p.device()->devicePixelRatio();
  const QRect bounds(QPoint(0, 0), chart);
  const bool inside = bounds.contains(line.p1()) && bounds.contains(line.p2());
  const bool straight = line.dx() == 0 || line.dy() == 0;
  const bool solid = p.pen().style() == Qt::SolidLine;
  if ((inside && (straight || dpr == 1.0)) || (straight && solid)) {
    p.drawLine(line);
    return;
  }
  const QSize device(std::max(1, qRound(chart.width() * dpr)),
                     std::max(1, qRound(chart.height() * dpr)));
  if (m_Scratch.size() != device || m_Scratch.devicePixelRatio() != dpr) {
    m_Scratch = QImage(device, QImage::Format_ARGB32_Premultiplied);
    m_Scratch.setDevicePixelRatio(dpr);
  }
  // Only the pixels around the line are cleared and laid over.
  const QRect area = QRect(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2) & bounds;
  if (area.isEmpty()) return;
  const QRect pixels = QRect(qFloor(area.x() * dpr), qFloor(area.y() * dpr),
                             qCeil(area.width() * dpr), qCeil(area.height() * dpr)) &
                       m_Scratch.rect();
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    std::memset(m_Scratch.scanLine(y) + pixels.x() * 4, 0,
                static_cast<std::size_t>(pixels.width()) * 4);
  QPainter s(&m_Scratch);
  s.setPen(p.pen());
  s.setRenderHints(p.renderHints());
  if (clip.isValid()) s.setClipRect(clip);
  s.drawLine(line);
  s.end();
  p.drawImage(
      QRectF(pixels.x() / dpr, pixels.y() / dpr, pixels.width() / dpr, pixels.height() / dpr),
      m_Scratch, QRectF(pixels));
}

}  // namespace zelvo::gui
