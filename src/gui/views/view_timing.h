// CViewTiming: the time message that accompanies the receiver's pulse per
// second (MID 52): time, date, UTC offset and its validity flags.
#pragma once

#include <QLabel>
#include <array>

#include "views/locale_date.h"
#include "views/view.h"
#include "views_model/dgps_timing_model.h"

namespace zelvo::gui {

class CViewTiming : public CView {
  Q_OBJECT
 public:
  explicit CViewTiming(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // The control of a field by its id (1800..1805); null for other ids.
  QLabel* Control(int id) const;

 protected:
  void Refresh() override;

 private:
  std::array<QLabel*, 6> m_Controls{};
  zelvo::PpsTimeRecord m_PpsTime{};  // the last message, shown once the delivery is over
  CLocaleDateText m_Date;
};

}  // namespace zelvo::gui
