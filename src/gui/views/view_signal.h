// CViewSignal: the twelve receiver channels as rows of SV id, state,
// azimuth, elevation and C/No with a strip chart of the last five cycles of
// C/No samples, coloured by whether the satellite is locked and used. Fed by
// binary tracker and navigation messages or by NMEA GSV/GSA; it also hands
// the navigation time to the PC clock when that is switched on.
#pragma once

#include <QImage>
#include <QPainter>
#include <array>
#include <memory>
#include <vector>

#include "views/shared_draw.h"
#include "views/view.h"
#include "views/view_env.h"
#include "views_model/signal_layout.h"
#include "views_model/signal_model.h"

namespace zelvo::gui {

class CViewSignal : public CView {
  Q_OBJECT
 public:
  explicit CViewSignal(QWidget* parent = nullptr);
  ~CViewSignal() override;

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  void SetEnv(ViewEnv env) { m_Env = std::move(env); }
  const views::SignalLayout& Layout() const { return m_Layout; }
  int GraphType() const { return m_GraphType; }
  // What the view shows, as drawn (logical pixels).
  const QImage& Canvas() const {
    DrawPending();
    return m_Canvas;
  }
  // The tooltip for a point of the view: what a column or the chart shows,
  // a row's satellite with its state bits, what the colours mean.
  QString ToolTipAt(QPoint pos) const;
  // The legend strip at the bottom.
  QRect LegendRect() const;

  // One entry of the colour legend.
  struct LegendEntry {
    views::SatColour colour;
    const char* text;
  };

 protected:
  CViewSignal(int slot, QWidget* parent);

  // A message (hint 1).
  virtual void OnMessage(const CData& store);
  virtual QString PlainTitle() const { return QStringLiteral("Signal View"); }
  // The colours this view uses, in the legend strip and in its tooltip.
  virtual std::vector<LegendEntry> Legend() const;

  // Draws every row: a row without a satellite is cleared.
  void DrawRows(const views::SignalRows& rows);

  const ViewEnv& Env() const { return m_Env; }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void DrawLegend(QPainter& p);
  // Lays the rows out for the client size and starts empty charts.
  void Relayout();
  void LoadGraphType();
  void DrawRow(int i, const views::SignalRow& row, QRect& dirty);
  // Writes the texts and draws the charts of the rows whose newest message
  // has not been shown.
  void DrawPending() const;
  void ClearRow(int i, QRect& dirty);
  // The cycle boxes of an empty chart, in the chart's coordinates.
  static void DrawBoxes(QPainter& c, const views::SignalRowGeometry& r);
  // Brings row i's chart in the canvas up to its newest message: emptied if
  // the row was cleared, then moved and plotted once for every message kept
  // since.
  void DrawChart(QPainter& c, int i) const;

  // Marks the chart for drawing into the canvas.
  void BlitChart(int i, QRect& dirty);
  // Where row i's chart shows in the canvas: rows 1..h-3 of it, the
  // plotting area between the box borders.
  QRect ChartArea(int i) const;
  void UpdatePcClock();
  void OpenSettings();

  views::CSignalModel m_Model;
  views::SignalLayout m_Layout;
  // Every message moves a row's chart, but the row's texts are written and
  // its chart drawn in the canvas only when the view is painted (or its
  // picture asked for): of the messages of one delivery only the last is
  // seen.
  mutable QImage m_Canvas;
  mutable std::array<bool, views::kSignalRows> m_TextPending{};
  mutable std::array<bool, views::kSignalRows> m_ChartPending{};
  std::array<views::SignalRow, views::kSignalRows> m_PendingRows{};
  bool m_RowsFromNmea = false;  // the rows came from GSV, which has no tracking state
  // The texts and colour each row shows in the canvas: a column is written
  // again only when its text or the row's colour changed.
  // (The colour is opaque once anything was written: 0 is nothing yet.)
  struct DrawnTexts {
    std::array<std::string, 5> texts;
    QRgb colour = 0;
  };
  mutable std::array<DrawnTexts, views::kSignalRows> m_Drawn{};
  // Rows cleared with nothing drawn into them since: clearing them again
  // changes nothing.
  std::array<bool, views::kSignalRows> m_Cleared{};
  // Rows wide and high enough for a chart.
  std::array<bool, views::kSignalRows> m_HasChart{};
  mutable CChartLines m_Lines;
  mutable CTextRuns m_TextRuns;
  mutable std::array<int, views::kSignalRows> m_LastY{};
  // A row's chart moves once per message, but is drawn when the view is
  // painted: the samples of the messages since, one painter for them all.
  struct PendingSamples {
    std::array<std::uint8_t, views::kSamplesPerCycle> cno{};
    QRgb colour = 0;
    int gap = 0;  // empty cycles before them
  };
  static constexpr int kMaxPending = 16;
  struct PendingChart {
    bool empty = false;  // the row was cleared: the chart starts empty
    int count = 0;
    std::array<PendingSamples, kMaxPending> samples{};
  };
  mutable std::array<PendingChart, views::kSignalRows> m_PendingCharts{};
  int m_GraphType = 0;
  int m_GapCycles = 0;  // empty cycles before the rows drawn now
  QFont m_TextFont;
  ViewEnv m_Env;
  std::unique_ptr<CPcClockUpdater> m_OwnClock;
};

// CViewSignalFromTracker: the same rows, fed by the tracker block of the
// measurement-engine message (MID 68 SID 4), with the tracker's own colours.
class CViewSignalFromTracker : public CViewSignal {
  Q_OBJECT
 public:
  explicit CViewSignalFromTracker(QWidget* parent = nullptr);

 protected:
  void OnMessage(const CData& store) override;
  QString PlainTitle() const override { return QStringLiteral("Signal View From Tracker"); }
  std::vector<LegendEntry> Legend() const override;

 private:
  views::CTrackerSignalModel m_Tracker;
};

}  // namespace zelvo::gui
