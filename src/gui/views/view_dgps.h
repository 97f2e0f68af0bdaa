// CViewDgps: the differential-correction status: the source, the PRN,
// correction and age of each of the twelve channels, the beacon receiver's
// state and the SBAS state. Fed by MID 27 and MID 50.
#pragma once

#include <QLabel>
#include <map>

#include "views/view.h"
#include "views_model/dgps_timing_model.h"

namespace zelvo::gui {

class CViewDgps : public CView {
  Q_OBJECT
 public:
  explicit CViewDgps(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // The control of a field by its id (1510..1557); null for other ids.
  QLabel* Control(int id) const;

 protected:
  void Refresh() override;

 private:
  void Push();

  views::CDgpsModel m_Model;
  std::map<int, QLabel*> m_Controls;
};

}  // namespace zelvo::gui
