/*
 * Draws the toolbar and application icons at run time with QPainter on transparent pixmaps, so no
 * image files are needed. The data-source and activity pictures are single 32 by 32 pixmaps from
 * Canvas. FlipIcon wraps two finished icons in an engine that reads a shared flag at every paint,
 * so the caller changes the picture by writing the flag and repainting. AppIcon is built at three
 * sizes from one drawing scaled down.
 */
#include "app/toolbar_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zelvo::gui {

namespace {

QPixmap Canvas() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  return pm;
}

// A plug and a socket, joined when the source is open.
QIcon Plug(bool open) {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = open ? QColor(20, 150, 20) : QColor(170, 30, 30);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  // A closed plug moves each half 3 pixels outward (gap / 2), with the plug body at x 6 and the
  // socket at x 24. An open plug puts its pins' ends at x 20, next to the socket at x 21.
  const int gap = open ? 0 : 6;
  // Cable and plug on the left.
  p.drawLine(2, 16, 9 - gap / 2, 16);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(9 - gap / 2, 9, 8, 14), 2, 2);
  p.drawLine(17 - gap / 2, 12, 20 - gap / 2, 12);
  p.drawLine(17 - gap / 2, 20, 20 - gap / 2, 20);
  // Socket and cable on the right.
  p.drawRoundedRect(QRectF(21 + gap / 2, 9, 6, 14), 2, 2);
  p.drawLine(27 + gap / 2, 16, 31, 16);
  return QIcon(pm);
}

}  // namespace

QIcon SourceLostIcon() {
  // The plug pulled out of its socket in amber, a red cross in the gap.
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.drawLine(2, 16, 6, 16);
  p.setBrush(QColor(235, 160, 20));
  p.drawRoundedRect(QRectF(6, 9, 8, 14), 2, 2);
  p.drawLine(14, 12, 16, 12);
  p.drawLine(14, 20, 16, 20);
  p.drawRoundedRect(QRectF(24, 9, 6, 14), 2, 2);
  // The pen changes only after the socket is drawn, so only the cross is red. It spans x 17 to 23,
  // the hole between the pins' ends and the socket.
  p.setPen(QPen(QColor(210, 20, 20), 2.5));
  p.drawLine(QPointF(17, 11), QPointF(23, 21));
  p.drawLine(QPointF(23, 11), QPointF(17, 21));
  return QIcon(pm);
}

QIcon SourceClosedIcon() {
  return Plug(false);
}
QIcon SourceOpenIcon() {
  return Plug(true);
}

QIcon ActivityIcon(bool second) {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Pause bars with a light that flips as data arrives.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(6, 7, 6, 18));
  p.drawRect(QRectF(15, 7, 6, 18));
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(second ? QColor(40, 220, 40) : QColor(200, 200, 200));
  p.drawEllipse(QRectF(22, 20, 9, 9));
  return QIcon(pm);
}

namespace {

// Every query goes to whichever of the two icons the shared flag picks at that moment. Nothing is
// cached, so a repaint is enough to show a flip.
class CFlipIconEngine : public QIconEngine {
 public:
  CFlipIconEngine(QIcon first, QIcon second, std::shared_ptr<bool> showSecond)
      : m_First(std::move(first)),
        m_Second(std::move(second)),
        m_ShowSecond(std::move(showSecond)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Shown().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Shown().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Shown().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Shown().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Shown().availableSizes(mode, state);
  }
  // The copy shares the same flag rather than its current value, so every copy Qt makes of the
  // icon follows later flips too.
  QIconEngine* clone() const override {
    return new CFlipIconEngine(m_First, m_Second, m_ShowSecond);
  }
  QString key() const override { return QStringLiteral("ZelvoFlipIcon"); }

 private:
  // Dereferences the flag on each call, so showSecond must not be null.
  const QIcon& Shown() const { return *m_ShowSecond ? m_Second : m_First; }

  QIcon m_First, m_Second;
  std::shared_ptr<bool> m_ShowSecond;
};

}  // namespace

QIcon FlipIcon(const QIcon& first, const QIcon& second, std::shared_ptr<bool> showSecond) {
  return QIcon(new CFlipIconEngine(first, second, std::move(showSecond)));
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(20, 60, 120), 2));
    p.setBrush(QColor(40, 110, 200));
    p.drawEllipse(QRectF(8, 8, 48, 48));
    p.setPen(QPen(QColor(230, 240, 255), 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 32), QPointF(56, 32));
    p.drawEllipse(QRectF(22, 8, 20, 48));
    // The orbit and its satellite.
    p.setPen(QPen(QColor(250, 170, 30), 3));
    // Angles are in sixteenths of a degree, so the arc runs from 20 to 180 degrees
    // counterclockwise from three o'clock: the upper part of the orbit, above the globe's equator.
    p.drawArc(QRectF(2, 18, 60, 28), 20 * 16, 160 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 170, 30));
    p.drawEllipse(QRectF(46, 12, 10, 10));
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace zelvo::gui
