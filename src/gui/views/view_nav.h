// CViewNav: the navigation solution as labelled fields: position and
// velocity (earth-centred and as latitude, longitude and height), mode,
// HDOP, week and time, satellites used, heading, time to first fix and the
// running navigation availability. Fed by MID 2 (and 41, 225) or by NMEA
// GGA, GSA and RMC.
#pragma once

#include <QLabel>
#include <map>

#include "views/view.h"
#include "views_model/nav_model.h"

namespace zelvo::gui {

class CViewNav : public CView {
  Q_OBJECT
 public:
  explicit CViewNav(QWidget* parent = nullptr);

  void OnUpdate(int hint, CData* store) override;

  // The value control of a field by its control id (1200..1216, 2142,
  // 2143); null for other ids.
  QLabel* Control(int id) const;
  const views::CNavModel& Model() const { return m_Model; }

  // The target-software number used when no services are set (tests).
  void SetTarget(int target) { m_Target = target; }

 protected:
  void Refresh() override;

 private:
  void Push();

  views::CNavModel m_Model;
  std::map<int, QLabel*> m_Controls;
  QLabel* m_AltCaption = nullptr;   // its reference follows the protocol
  QLabel* m_TimeCaption = nullptr;  // GPS time of week or UTC
  int m_Target = -1;
};

}  // namespace zelvo::gui
