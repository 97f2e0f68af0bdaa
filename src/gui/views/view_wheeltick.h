// CViewWheeltick: strip charts of the wheel-tick input (MID 172 SID 9):
// odometer speed and the right-minus-left differences of the front and rear
// wheels, ten samples per message, five messages of history, laid out like
// the signal view's channel rows. A double-click or a right-click opens the
// Preferences (bar or line graph).
#pragma once

#include <QImage>
#include <array>

#include "views/view.h"
#include "views/view_env.h"
#include "views_model/dr_graphs.h"

namespace zelvo::gui {

class CViewWheeltick : public CView {
  Q_OBJECT
 public:
  explicit CViewWheeltick(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  void SetEnv(ViewEnv env) { m_Env = std::move(env); }
  const views::WheeltickLayout& Layout() const { return m_Layout; }
  const std::array<views::WheeltickScale, views::kWheeltickRows>& Scales() const {
    return m_Scales;
  }
  int GraphType() const { return m_GraphType; }
  const QImage& Canvas() const { return m_Canvas; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LoadSettings();
  void Relayout();
  void FillEmptyChart(int i);
  void DrawScale(QPainter& p, int i);
  void Plot(const zelvo::WheelTickRecord& record);
  void OpenSettings();

  views::WheeltickLayout m_Layout;
  std::array<views::WheeltickScale, views::kWheeltickRows> m_Scales{};
  QImage m_Canvas;
  std::array<QImage, views::kWheeltickRows> m_Charts;
  std::array<int, views::kWheeltickRows> m_LastY{};
  int m_GraphType = 0;
  ViewEnv m_Env;
};

}  // namespace zelvo::gui
