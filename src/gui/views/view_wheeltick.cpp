#include "views/view_wheeltick.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "messages/cdata.h"
#include "platform/host.h"
#include "settings/settings.h"

namespace zelvo::gui {

using views::kSignalTextLeft;
using views::kSignalTextRight;
using views::kWheeltickRows;
using views::SignalRowGeometry;

namespace {

constexpr int kLabelHeight = 12;
constexpr int kNameHeight = 13;

}  // namespace

CViewWheeltick::CViewWheeltick(QWidget* parent) : CView(kSlotWheeltick, parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(views::kWheeltickMinimumWidth, views::kWheeltickMinimumHeight);
}

void CViewWheeltick::OnInitialUpdate() {
  CView::OnInitialUpdate();
  OnUpdate(kHintSettings, nullptr);
}

void CViewWheeltick::OnUpdate(int hint, CData* store) {
  switch (hint & 0xFFFF) {
    case kHintMessage:
      // Only the wheel-tick message carries the data sets: other MID 172
      // messages would plot the last ones again.
      if (store != nullptr && store->mid == 172 && store->sid == 9) Plot(store->wheelTick);
      break;
    case kHintSettings:
      LoadSettings();
      Relayout();
      break;
    case kHintSourceOpened:
      Relayout();
      break;
    default:
      break;
  }
}

void CViewWheeltick::LoadSettings() {
  zelvo::CSigViewSettings s;
  if (CIniFile* ini = EnvIni(this, m_Env)) s.Load(*ini);
  m_GraphType = s.graphType;
  m_Scales = views::WheeltickScales(s);
}

void CViewWheeltick::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Relayout();
}

void CViewWheeltick::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (m_Canvas.isNull()) Relayout();
  DrawPending();
  const QRect r = event->rect();
  const qreal dpr = m_Canvas.devicePixelRatio();
  p.drawImage(r, m_Canvas, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void CViewWheeltick::Relayout() {
  const qreal dpr = devicePixelRatioF();
  m_Layout = views::LayoutWheeltickView(width(), height());
  m_Canvas = MakeImage(size(), dpr, Qt::white);
  m_LastY.fill(0);
  m_PendingCount = 0;  // drawn into the charts made anew below
  QPainter p(&m_Canvas);
  p.setPen(Qt::black);

  // "Graph Name" over the text column, the cycle labels over the charts.
  const SignalRowGeometry& r0 = m_Layout.rows[0];
  std::vector<views::SignalLabel> labels = views::SignalLabels(r0);
  if (!labels.empty()) {
    labels.erase(labels.begin(), labels.begin() + 5);  // the channel columns
    labels.insert(labels.begin(), {kSignalTextLeft, r0.top - 20, kSignalTextRight - kSignalTextLeft,
                                   20, views::kWheeltickHeader, false});
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const views::SignalLabel& l = labels[i];
    const QString text = QString::fromUtf8(l.text.c_str());
    int room = width() - l.x;
    if (i + 1 < labels.size() && labels[i + 1].x > l.x) room = labels[i + 1].x - l.x - 3;
    p.setFont(FittingArialFont(text, room, kLabelHeight, 8, i == 0));
    p.drawText(
        QRect(l.x, l.y, l.w, l.h),
        Qt::AlignVCenter | Qt::TextDontClip | (l.alignRight ? Qt::AlignRight : Qt::AlignLeft),
        text);
  }

  for (int i = 0; i < kWheeltickRows; ++i) {
    const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
    m_HasChart[static_cast<std::size_t>(i)] = false;
    if (r.h <= 0) continue;
    // The row's name in its text area, shrunk to fit.
    const QString name = QString::fromUtf8(views::kWheeltickRowNames[static_cast<std::size_t>(i)]);
    const int room = kSignalTextRight - kSignalTextLeft - 6;
    p.setFont(FittingArialFont(name, room, kNameHeight, 8, false));
    p.drawText(QRect(kSignalTextLeft, r.top, room, r.h), Qt::AlignLeft | Qt::AlignTop, name);
    if (r.wg <= 0) continue;
    m_HasChart[static_cast<std::size_t>(i)] = true;
    // The empty chart, in its place in the canvas.
    p.save();
    p.translate(kSignalTextRight, r.top);
    p.setClipRect(QRect(0, 0, r.wg, r.h));
    p.fillRect(QRect(0, 0, r.wg, r.h), Qt::white);
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < views::kSignalCycles; ++k)
      p.drawRect(QRect(r.BoxX(k), 0, r.wc - 1, r.h - 2));
    p.restore();
    DrawScale(p, i);
  }
  p.end();
  if (auto* frame = qobject_cast<CFrameView*>(parentWidget()))
    frame->SetMinTrackWidth(m_Layout.minTrackWidth);
  update();
}

// The row's range at the right of its chart: the maximum at the top, the
// minimum at the bottom, on an opaque background.
void CViewWheeltick::DrawScale(QPainter& p, int i) {
  const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
  const int height = m_Layout.scaleFontHeight;
  if (height <= 0) return;
  const views::WheeltickScale& s = m_Scales[static_cast<std::size_t>(i)];
  // The figures of a wide range ("1000", "-200") shrink to the room right of
  // the chart rather than run past the window's edge.
  const QString high = QString::number(s.high);
  const QString low = QString::number(s.low);
  const QFontMetrics fm(ArialFont(height, false));
  const QString& wider = fm.horizontalAdvance(high) >= fm.horizontalAdvance(low) ? high : low;
  p.setFont(FittingArialFont(wider, width() - r.graphRight - 1, height, 6, false));
  p.setPen(Qt::black);
  p.setBackground(Qt::white);
  p.setBackgroundMode(Qt::OpaqueMode);
  const int ascent = p.fontMetrics().ascent();
  p.drawText(QPoint(r.graphRight, r.top + ascent), high + QStringLiteral("        "));
  p.drawText(QPoint(r.graphRight, r.bottom - height + ascent), low);
  p.setBackgroundMode(Qt::TransparentMode);
}

void CViewWheeltick::Plot(const zelvo::WheelTickRecord& record) {
  if (m_Canvas.isNull()) Relayout();
  // Seconds in which a live receiver sent nothing stay empty in the charts.
  const int gap = ChartGapCycles(views::kSignalCycles);
  if (m_PendingCount == kMaxPending) DrawPending();  // not painted for a while
  m_Pending[static_cast<std::size_t>(m_PendingCount++)] = {views::WheeltickSamplesOf(record), gap};
  if (m_PendingCount > 1) return;  // the charts' areas are marked already
  QRect dirty;
  for (int i = 0; i < kWheeltickRows; ++i) {
    const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
    if (r.HasChart() && m_HasChart[static_cast<std::size_t>(i)])
      dirty |= QRect(kSignalTextRight, r.top + 1, r.wg, r.h - 3);
  }
  if (!dirty.isEmpty()) update(dirty);
}

void CViewWheeltick::DrawPending() const {
  if (m_PendingCount == 0 || m_Canvas.isNull()) return;
  const int count = m_PendingCount;
  m_PendingCount = 0;
  std::optional<QPainter> c;
  for (int i = 0; i < kWheeltickRows; ++i) {
    const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
    if (!r.HasChart() || !m_HasChart[static_cast<std::size_t>(i)]) continue;
    const views::WheeltickScale& scale = m_Scales[static_cast<std::size_t>(i)];
    const int y0 = scale.SampleY(r, 0);
    int& lastY = m_LastY[static_cast<std::size_t>(i)];
    const QRect plot(1, 1, r.wg - 2, r.h - 3);
    const QRect newest(r.w4 + 1, 1, r.wc - 3, r.h - 3);  // inside the plot
    const QPen zero(Qt::black, 1, Qt::DotLine);
    // The chart is drawn in the canvas itself, in its place right of the
    // names, with one painter for every row and message: the scroll moves
    // the canvas's pixels under it, which it draws on directly.
    if (!c) c.emplace(&m_Canvas);
    c->save();
    c->translate(kSignalTextRight, r.top);
    c->setClipRect(plot);
    const QRect history(kSignalTextRight + r.wc, r.top + 1, r.w4 + 1, r.h - 3);
    CChartPixels pixels(m_Canvas, QPoint(kSignalTextRight, r.top), plot);
    if (pixels.Usable() && static_cast<int>(m_ZeroMask.size()) != r.s + 1)
      m_ZeroMask = CChartPixels::Pattern(r.s, zero);
    const QRgb black = QColor(Qt::black).rgba();
    for (int m = 0; m < count; ++m) {
      const PendingPlot& pending = m_Pending[static_cast<std::size_t>(m)];
      const std::array<views::TickSample, views::kWheeltickSamples>& samples =
          pending.samples[static_cast<std::size_t>(i)];
      for (int g = 0; g <= pending.gap; ++g) {
        ScrollImage(m_Canvas, history, 1 - r.wc, 0);
        c->fillRect(newest, Qt::white);
      }
      // A line does not join samples across a gap.
      if (pending.gap > 0) lastY = scale.SampleY(r, samples[0].value);
      for (int n = 0; n < views::kWheeltickSamples; ++n) {
        const views::TickSample& s = samples[static_cast<std::size_t>(n)];
        const int x = r.SampleX(n);
        const int y = scale.SampleY(r, s.value);
        const QColor colour = SatQColor(s.colour);
        // Bars stand on the zero line: the differences are signed, and a bar
        // from the bottom would show a small negative value as a tall one.
        if (pixels.Usable() && m_GraphType != 1) {
          pixels.Horizontal(x - r.s, y0, m_ZeroMask, black);
          pixels.Vertical(x, std::clamp(y0, 1, r.h - 3), y, colour.rgba());
          lastY = y;
          continue;
        }
        c->setPen(zero);
        c->drawLine(x - r.s, y0, x, y0);
        c->setPen(QPen(colour, 1));
        if (m_GraphType == 1)
          m_Lines.Draw(*c, QSize(r.wg, r.h), QLine(x - r.s, lastY, x, y), plot);
        else
          c->drawLine(x, std::clamp(y0, 1, r.h - 3), x, y);
        lastY = y;
      }
    }
    c->restore();
  }
}

void CViewWheeltick::OpenSettings() {
  if (Services() != nullptr && Services()->openPreferences) Services()->openPreferences();
}

void CViewWheeltick::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OpenSettings();
  CView::mouseDoubleClickEvent(event);
}

void CViewWheeltick::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) OpenSettings();
  CView::mouseReleaseEvent(event);
}

}  // namespace zelvo::gui
