// CViewMap: the receiver's successive positions as dots on a flat map
// around a chosen origin, with a frame, a cross through the origin and three
// range rings; the last eight dots run from blue (oldest) to red (newest).
// A bar above the map shows the current solution and has the Clear and
// "Current as Origin" buttons. Fed by MID 2 (and 41) or by NMEA GGA, GSA
// and RMC. A double-click or a right-click on the map opens its preferences.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <functional>
#include <map>

#include "views/view.h"
#include "views/view_env.h"
#include "views_model/map_model.h"

class QScrollArea;

namespace zelvo::gui {

class CViewMap : public CView {
  Q_OBJECT
 public:
  explicit CViewMap(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  void SetEnv(ViewEnv env) { m_Env = std::move(env); }
  // Opens a file with the desktop's handler (tests record instead).
  void SetUrlOpener(std::function<bool(const QUrl&)> open) { m_OpenUrl = std::move(open); }
  void SetTarget(int target) { m_Target = target; }

  // The buttons' actions.
  void Clear();
  void CurrentAsOrigin();
  // The "Google Earth" action: the KML track of the log settings, opened
  // with the desktop's handler. False when there is no such file.
  bool OpenKmlTrack();
  // The preferences dialog; true when closed with OK (the map is laid out
  // again).
  bool OpenSettings();

  const views::MapGeometry& Geometry() const { return m_Geometry; }
  const views::CMapTrack& Track() const { return m_Track; }
  const QImage& MapImage() const { return m_Map; }
  // The control of a field or button by its id (1180..1194, 2141).
  QWidget* Control(int id) const;
  QScrollArea* MapArea() const { return m_Scroll; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Refresh() override { Push(); }

 private:
  void LoadSettings();
  void Layout();
  void Plot(const views::MapPosition& p);
  void Push();
  int Target() const;

  zelvo::CMapViewSettings m_Settings;
  views::MapGeometry m_Geometry;
  views::CMapTrack m_Track;
  views::CMapModel m_Model;
  QImage m_Background;
  QImage m_Map;
  bool m_LaidOut = false;
  std::map<int, QLabel*> m_Fields;
  QWidget* m_Bar;
  QPushButton* m_Clear;
  QPushButton* m_Origin;
  QPushButton* m_GoogleEarth;
  QScrollArea* m_Scroll;
  QWidget* m_Canvas;
  ViewEnv m_Env;
  std::function<bool(const QUrl&)> m_OpenUrl;
  int m_Target = -1;
};

}  // namespace zelvo::gui
