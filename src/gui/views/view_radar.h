// CViewRadar: the sky plot. The horizon is the outer circle and the zenith
// its centre; every tracked satellite is a small satellite symbol with its
// SV id, in the colour of its state; a red arrow shows the direction and
// speed of travel. North up, or heading up. Fed by binary tracker and
// navigation messages or by NMEA GSV/GSA.
#pragma once

#include <QImage>

#include "views/shared_draw.h"
#include "views/view.h"
#include "views/view_env.h"
#include "views_model/radar_geometry.h"
#include "views_model/radar_labels.h"
#include "views_model/radar_model.h"

namespace zelvo::gui {

class CViewRadar : public CView {
  Q_OBJECT
 public:
  explicit CViewRadar(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  void SetEnv(ViewEnv env) { m_Env = std::move(env); }
  const views::RadarGeometry& Geometry() const { return m_Geometry; }
  int Orientation() const { return m_Orientation; }
  double OuterRadVel() const { return m_OuterRadVel; }
  int OuterRadPos() const { return m_OuterRadPos; }

  // Opens "Tracking View Configuration"; on OK the settings are written and
  // reloaded. Returns whether OK was pressed.
  bool OpenSettings();

  // The OuterRadVel text as a number; 0 when it is not one.
  static double ParseOuterRadVel(const std::string& text);

  // The tooltip of the satellites under a point of the view (SV id,
  // azimuth, elevation, C/No, state, used in fix); empty where there is none.
  QString ToolTipAt(QPoint pos) const;
  // Where the last drawing put each satellite's label, scene order.
  const std::vector<views::RadarLabelPlace>& LabelPlaces() const { return m_LabelPlaces; }
  const std::vector<views::RadarLabelRequest>& LabelRequests() const { return m_LabelRequests; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void LoadSettings();
  void Relayout();
  // Background, arrow, north mark and satellites of the last scene.
  void DrawScene();
  // The last scene's rotation of the plot and its arrow's length (0: none).
  struct Turn {
    double rotation = 0;
    int arrowLength = 0;
  };
  Turn SceneTurn() const;
  // What the last scene puts where on the canvas: two scenes with the same
  // key draw the same picture.
  void SceneKey(std::vector<int>& key) const;

  views::CRadarModel m_Model;
  bool m_HaveScene = false;
  bool m_SceneDirty = false;    // a newer scene than the canvas shows
  std::vector<int> m_DrawnKey;  // the key of the scene on the canvas
  std::vector<int> m_NewKey;
  views::RadarGeometry m_Geometry;
  QImage m_Background;  // the circles, side x side
  QImage m_Canvas;      // the whole client area
  int m_Orientation = 0;
  double m_OuterRadVel = 4.0;
  int m_OuterRadPos = 20;
  // The satellites as last drawn, for the tooltips.
  std::vector<views::RadarLabelRequest> m_LabelRequests;
  std::vector<views::RadarLabelPlace> m_LabelPlaces;
  std::vector<views::RadarSatellite> m_Drawn;
  std::vector<std::string> m_Labels;  // the satellites' numbers as written
  // The satellites' numbers and the compass points, shaped once per size.
  CTextRuns m_Texts;
  ViewEnv m_Env;
};

}  // namespace zelvo::gui
