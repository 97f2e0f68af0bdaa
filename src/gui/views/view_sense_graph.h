// CViewZelvoSenseGraph: the sensor input of MID 172 SID 14 (gyroscopes and
// accelerometers) as a picture: the mean acceleration vector along the down,
// longitudinal and lateral axes, and the two rotation rates as arcs.
#pragma once

#include <QImage>

#include "views/view.h"
#include "views_model/dr_graphs.h"

namespace zelvo::gui {

class CViewZelvoSenseGraph : public CView {
  Q_OBJECT
 public:
  explicit CViewZelvoSenseGraph(QWidget* parent = nullptr);

  void OnUpdate(int hint, CData* store) override;

  const views::SenseMeans& Means() const { return m_Means; }
  const views::SenseGraphGeometry& Geometry() const { return m_Geometry; }
  const QImage& Square() const { return m_Square; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  views::SenseMeans m_Means;
  views::SenseGraphGeometry m_Geometry;
  QImage m_Square;
};

}  // namespace zelvo::gui
