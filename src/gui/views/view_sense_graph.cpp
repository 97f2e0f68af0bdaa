/*
 * Shows one sensor message's mean accelerations as green lines from a centre and its two rotation
 * rates as arcs, over a cached picture of the axes. OnUpdate only keeps the means and marks the
 * view dirty; painting, Geometry() or Square() then lays the picture out again through
 * DrawIfDirty. Draw redraws the axes image only when the square's size or the device pixel ratio
 * changes, while DrawMeans draws the lines and arcs again on every paint. Square hands out the
 * same picture as one image, rebuilt after each Draw.
 */
#include "views/view_sense_graph.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/view_env.h"

namespace zelvo::gui {
namespace {

const QColor kGrey(128, 128, 128);
const QColor kDarkGrey(80, 80, 80);
const QColor kGreen(20, 210, 20);

QPoint Q(const views::PointI& p) {
  return {p.x, p.y};
}

// A line from the centre with a small arrowhead at its end.
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  constexpr double kHead = 6, kSpread = 0.45;
  p.drawLine(to,
             to - QPointF(kHead * std::cos(angle - kSpread), kHead * std::sin(angle - kSpread)));
  p.drawLine(to,
             to - QPointF(kHead * std::cos(angle + kSpread), kHead * std::sin(angle + kSpread)));
}

}  // namespace

CViewZelvoSenseGraph::CViewZelvoSenseGraph(QWidget* parent) : CView(kSlotZelvoSenseGraph, parent) {
  // Every pixel is painted on each paint (black around the square, the image inside it), so Qt
  // need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

void CViewZelvoSenseGraph::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  // Only this MID, SID and sensor type carry the data drawn here; any other message leaves the
  // last means in place.
  if (store->mid != 172 || store->sid != 14 || store->sensorData.sensorType != 12) return;
  m_Means = views::SenseMeansOf(store->sensorData);
  m_Dirty = true;
  // The layout waits for this paint, where DrawIfDirty picks up the new means.
  update();
}

void CViewZelvoSenseGraph::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  // The geometry depends on the width and height, so a resize lays out at once, even with no new
  // message.
  Draw();
  update();
}

// Clears the dirty flag and marks Square out of date before anything else, so a layout that yields
// no square still leaves Square empty rather than showing the previous picture.
void CViewZelvoSenseGraph::Draw() const {
  m_Dirty = false;
  m_SquareStale = true;
  m_Geometry = views::LayoutSenseGraph(width(), height(), m_Means);
  const views::SenseGraphGeometry& g = m_Geometry;
  if (g.size <= 0) return;
  const qreal dpr = devicePixelRatioF();
  const QPointF centre(g.e, g.e);
  const int radius = views::SenseGraphGeometry::kArcRadius;
  // The axes image is rebuilt when there is none yet, when the square's side changed, or when the
  // window moved to a screen with another pixel ratio.
  if (m_Axes.isNull() || m_AxesSize != g.size || m_Axes.devicePixelRatio() != dpr) {
    m_Axes = MakeImage(QSize(g.size, g.size), dpr, Qt::black);
    m_AxesSize = g.size;
    QPainter p(&m_Axes);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(ArialFont(11, false));
    for (const views::SenseAxis& a : g.axes) {
      p.setPen(QPen(a.bright ? kGrey : kDarkGrey, 1));
      Arrow(p, centre, Q(a.end));
      // A tick across the axis at its middle.
      const QPointF mid = Q(a.mid);
      // The tick is perpendicular to the axis: the direction turned a quarter and scaled to 4
      // pixels gives an 8-pixel stroke, e.g. an axis pointing right, (d, 0), gives across (0, 4),
      // a vertical tick. The len check avoids dividing by zero for an axis that ends at the
      // centre.
      const QPointF dir = QPointF(a.end.x - g.e, a.end.y - g.e);
      const double len = std::hypot(dir.x(), dir.y());
      if (len > 0) {
        const QPointF across(-dir.y() / len * 4, dir.x() / len * 4);
        p.drawLine(mid - across, mid + across);
      }
      p.setPen(kGrey);
      p.drawText(mid + QPointF(5, -4), QStringLiteral("1 g"));
    }
    // The "2 g" at each axis's end, clear of the rate circles beside the up
    // and right axes and of the axis lines.
    const QString two = QStringLiteral("2 g");
    const int w = p.fontMetrics().horizontalAdvance(two);
    const int lh = p.fontMetrics().height();
    for (std::size_t i = 0; i < g.axes.size(); ++i) {
      const views::PointI end = g.axes[i].end;
      QPointF at(end.x + 4, end.y - 4);                          // left, down-left
      if (i == 0) at = QPointF(end.x + 5, end.y + 4);            // up
      // The right axis's label drops below the rate circle there by its radius plus one line
      // height.
      if (i == 1) at = QPointF(end.x - w, end.y + radius + lh);  // right
      if (i == 2) at = QPointF(end.x + 2, end.y + 14);           // up-right
      if (i == 3) at = QPointF(end.x - 4 - w, end.y - 4);        // down
      p.drawText(at, two);
    }
    p.setPen(QPen(kDarkGrey, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(Q(g.yawCentre), radius, radius);
    p.drawEllipse(Q(g.gyro2Centre), radius, radius);
    // What each line and arc measures, and the unit of the marks, where the
    // square has room for words.
    if (g.size >= 160) {
      p.setPen(kGrey);
      const QFontMetrics fm = p.fontMetrics();
      const auto& down = g.axes[3].end;
      const auto& lon = g.axes[5].end;
      p.drawText(QPointF(down.x + 6, down.y - 2), QStringLiteral("down"));
      p.drawText(QPointF(lon.x + 4, lon.y + lh + 2), QStringLiteral("longitudinal"));
      const QString lateral = QStringLiteral("lateral");
      p.drawText(QPointF(g.gyro2Centre.x - radius - 4 - fm.horizontalAdvance(lateral),
                         g.gyro2Centre.y + lh),
                 lateral);
      p.drawText(QPointF(g.yawCentre.x + radius + 4, g.yawCentre.y + fm.ascent() / 2),
                 QStringLiteral("yaw rate"));
      p.drawText(QPointF(g.gyro2Centre.x - radius, g.gyro2Centre.y - radius - 4),
                 QStringLiteral("pitch rate"));
      const QString units[] = {QStringLiteral("1 g = 9.81 m/s\u00B2"),
                               QStringLiteral("arcs: 1\u00B0 per \u00B0/s")};
      // Two baselines stacked in the bottom-right corner, each line right-aligned 6 pixels from
      // the edge; the first sits one line height above the second.
      int y = g.size - 6 - lh;
      for (const QString& u : units) {
        p.drawText(QPointF(g.size - 6 - fm.horizontalAdvance(u), y), u);
        y += lh;
      }
    }
  }
}

// Draws in the square's coordinates; used both on the widget's painter, clipped to the square, and
// on the copy made by Square.
void CViewZelvoSenseGraph::DrawMeans(QPainter& p) const {
  // The accelerations and rates of this message over the axes.
  const views::SenseGraphGeometry& g = m_Geometry;
  const QPointF centre(g.e, g.e);
  const int radius = views::SenseGraphGeometry::kArcRadius;
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);

  QPen green(kGreen, 2);
  // A flat cap ends each line exactly at its end point instead of half the pen width past it.
  green.setCapStyle(Qt::FlatCap);
  p.setPen(green);
  p.drawLine(centre, Q(g.downEnd));
  p.drawLine(centre, Q(g.longEnd));
  p.drawLine(centre, Q(g.latEnd));

  // Rates: an arc from the bottom (yaw) or the left (second gyro) of its
  // circle, swept clockwise for a positive rate, closed to the centre.
  auto arc = [&p, radius](views::PointI c, double start, double sweep) {
    const QRectF box(c.x - radius, c.y - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    path.lineTo(c.x, c.y);
    p.drawPath(path);
  };
  arc(g.yawCentre, g.yawStart, g.yawSweep);
  arc(g.gyro2Centre, g.gyro2Start, g.gyro2Sweep);
}

const QImage& CViewZelvoSenseGraph::Square() const {
  DrawIfDirty();
  if (m_SquareStale) {
    m_SquareStale = false;
    // Reset first, so that with no square or no axes a null image is returned rather than an older
    // picture.
    m_Square = QImage();
    if (m_Geometry.size > 0 && !m_Axes.isNull()) {
      m_Square = m_Axes.copy();
      QPainter p(&m_Square);
      DrawMeans(p);
    }
  }
  return m_Square;
}

// The position is not used: the whole view shows the same text, accelerations to three decimals
// and rates to two.
QString CViewZelvoSenseGraph::ToolTipAt(QPoint) const {
  const views::SenseMeans& m = m_Means;
  return QStringLiteral(
             "Down acceleration: %1 m/s\u00B2<br>Longitudinal acceleration: %2 m/s\u00B2<br>"
             "Lateral acceleration: %3 m/s\u00B2<br>Yaw rate: %4 \u00B0/s<br>"
             "Pitch rate: %5 \u00B0/s<br>Marks on the axes: 1 g and 2 g (9.81 and 19.62 "
             "m/s\u00B2); an arc turns 1\u00B0 per \u00B0/s")
      .arg(m.down, 0, 'f', 3)
      .arg(m.longitudinal, 0, 'f', 3)
      .arg(m.lateral, 0, 'f', 3)
      .arg(m.yawRate, 0, 'f', 2)
      .arg(m.gyro2Rate, 0, 'f', 2);
}

bool CViewZelvoSenseGraph::event(QEvent* event) {
  // Tooltip events are always handled here and never passed on.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), this);
    return true;
  }
  return CView::event(event);
}

void CViewZelvoSenseGraph::paintEvent(QPaintEvent*) {
  DrawIfDirty();
  QPainter p(this);
  // The square of axes with this message's lines over it, straight on the
  // widget; black around it.
  const int side = m_Geometry.size > 0 && !m_Axes.isNull() ? m_Geometry.size : 0;
  const QRect square(0, 0, side, side);
  // Subtracting the square from the widget leaves the strips to its right and below it, filled
  // black.
  for (const QRect& r : QRegion(rect()).subtracted(square)) p.fillRect(r, Qt::black);
  if (side == 0) return;
  p.drawImage(QPoint(0, 0), m_Axes);
  p.setClipRect(square);
  DrawMeans(p);
}

}  // namespace zelvo::gui
