// CViewWheeltick: strip charts of the wheel-tick input (MID 172 SID 9):
// odometer speed and the right-minus-left differences of the front and rear
// wheels, ten samples per message, five messages of history, laid out like
// the signal view's channel rows. A double-click or a right-click opens the
// Preferences (bar or line graph).
#pragma once

#include <QImage>
#include <array>

#include "views/shared_draw.h"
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
  // What the view shows, as drawn (logical pixels).
  const QImage& Canvas() const {
    DrawPending();
    return m_Canvas;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LoadSettings();
  void Relayout();
  void DrawScale(QPainter& p, int i);
  void Plot(const zelvo::WheelTickRecord& record);
  // Moves the charts in the canvas once for every message kept since the
  // last paint and plots its samples.
  void DrawPending() const;
  void OpenSettings();

  // A message's samples, kept until the view is painted: the charts move
  // once per message, but are drawn into the canvas once per
  // paint.
  struct PendingPlot {
    views::WheeltickSamples samples;
    int gap = 0;  // empty cycles before it
  };
  static constexpr int kMaxPending = 16;

  views::WheeltickLayout m_Layout;
  std::array<views::WheeltickScale, views::kWheeltickRows> m_Scales{};
  mutable QImage m_Canvas;
  // Rows wide and high enough for a chart.
  std::array<bool, views::kWheeltickRows> m_HasChart{};
  mutable CChartLines m_Lines;
  mutable std::vector<bool> m_ZeroMask;  // the pixels of the zero line under one sample
  mutable std::array<int, views::kWheeltickRows> m_LastY{};
  mutable std::array<PendingPlot, kMaxPending> m_Pending{};
  mutable int m_PendingCount = 0;
  int m_GraphType = 0;
  ViewEnv m_Env;
};

}  // namespace zelvo::gui
