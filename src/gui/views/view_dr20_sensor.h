// CViewDr20Sensor: the ZelvoDR sensor samples: the DR data block (MID 48
// SID 8), the wheel-tick input (MID 172 SID 9) and the gyroscope and
// accelerometer input (MID 172 SID 14), eleven rows of time, five values
// and validity bits under a package and a data-type line.
#pragma once

#include <QLabel>
#include <array>

#include "views/view.h"
#include "views_model/dr_sensor_model.h"

namespace zelvo::gui {

class CViewDr20Sensor : public CView {
  Q_OBJECT
 public:
  explicit CViewDr20Sensor(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  const views::CDrSensorModel& Model() const { return m_Model; }
  // Row r, column c: 0 time, 1..5 values, 6 validity.
  QLabel* Cell(int r, int c) const {
    return m_Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  QLabel* Package() const { return m_Lines[0]; }

 protected:
  void Refresh() override;

 private:
  void Push();

  views::CDrSensorModel m_Model;
  std::array<QLabel*, 4> m_Lines{};  // package, data type, valid, reverse
  std::array<std::array<QLabel*, 7>, views::kDrSensorRows> m_Cells{};
};

}  // namespace zelvo::gui
