// CViewZelvoSenseGraph: the sensor input of MID 172 SID 14 (gyroscopes and
// accelerometers) as a picture: the mean acceleration vector along the down,
// longitudinal and lateral axes, and the two rotation rates as arcs.
#pragma once

#include <QImage>

class QPainter;

#include "views/view.h"
#include "views_model/dr_graphs.h"

namespace zelvo::gui {

class CViewZelvoSenseGraph : public CView {
  Q_OBJECT
 public:
  explicit CViewZelvoSenseGraph(QWidget* parent = nullptr);

  void OnUpdate(int hint, CData* store) override;

  const views::SenseMeans& Means() const { return m_Means; }
  // The picture of the last message (drawn when first painted or asked for).
  const views::SenseGraphGeometry& Geometry() const {
    DrawIfDirty();
    return m_Geometry;
  }
  // The means of the last message with their units.
  QString ToolTipAt(QPoint pos) const;
  const QImage& Square() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Draw() const;
  // This message's accelerations and rates, over the axes.
  void DrawMeans(QPainter& p) const;
  void DrawIfDirty() const {
    if (m_Dirty) Draw();
  }

  views::SenseMeans m_Means;
  // Drawn from m_Means and the size; a message only marks them out of date,
  // so that of the messages of one delivery only the last one is drawn.
  mutable views::SenseGraphGeometry m_Geometry;
  // The axes with the means over them, made when asked for: the view
  // paints them straight on the widget.
  mutable QImage m_Square;
  mutable bool m_SquareStale = true;
  // The axes, their ticks and figures and the rate circles, which depend on
  // the square's size only: drawn once per size, under every picture.
  mutable QImage m_Axes;
  mutable int m_AxesSize = 0;
  mutable bool m_Dirty = false;
};

}  // namespace zelvo::gui
