/*
 * Shows one row per tracker channel: five text columns (SV, state, azimuth, elevation, C/No) and a
 * scrolling C/No chart of one-second boxes, in an off-screen canvas. A message goes through the
 * model (or, in CViewSignalFromTracker, through m_Tracker), which returns rows; DrawRows only
 * records each row's texts and samples as pending and collects the dirty rectangle. paintEvent
 * calls DrawPending to write the changed texts and scroll and plot the charts into the canvas,
 * then copies the exposed part to the widget. Relayout builds a new canvas with labels, empty
 * charts and legend on every resize or newly opened source, and resets every per-row cache.
 */
#include "views/view_signal.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <optional>

#include "messages/cdata.h"
#include "output/pc_clock.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "settings/settings.h"
#include "views_model/channel_state.h"

namespace zelvo::gui {

using views::kSignalRows;
using views::kSignalTextLeft;
using views::kSignalTextRight;
using views::SignalRowGeometry;

namespace {

// Pixel heights of the row text font and of the column label font.
constexpr int kRowTextHeight = 13;
constexpr int kLabelHeight = 12;

// The desktop's window colour and its text colour (white and black on a
// light desktop, dark and light on a dark one). The satellite colours of the
// rows stay fixed.
QColor WindowColour() {
  // Read from the palette on each call, so a change of desktop palette shows in whatever is drawn
  // next.
  return QGuiApplication::palette().color(QPalette::Base);
}

QColor InkColour() {
  return QGuiApplication::palette().color(QPalette::Text);
}

const char* ColourName(views::SatColour c) {
  switch (c) {
    case views::SatColour::kGreen:
      return "Green";
    case views::SatColour::kBlue:
      return "Blue";
    case views::SatColour::kRed:
      return "Red";
    case views::SatColour::kTeal:
      return "Teal";
    case views::SatColour::kMagenta:
      return "Magenta";
  }
  // Reached only for a value outside the listed colours; the tooltips then show an empty name.
  return "";
}

// The bits of the state word as a small table.
QString StateBitsTable() {
  QString rows;
  for (const views::ChannelStateBit& b : views::ChannelStateBits())
    rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                .arg(QStringLiteral("%1").arg(b.mask, 2, 16, QLatin1Char('0')).toUpper(),
                     QString::fromLatin1(b.name));
  return QStringLiteral("<table>%1</table>").arg(rows);
}

}  // namespace

// The plain view uses the signal slot; the tracker view passes its own slot to the second
// constructor.
CViewSignal::CViewSignal(QWidget* parent) : CViewSignal(kSlotSignal, parent) {}

CViewSignal::CViewSignal(int slot, QWidget* parent)
    : CView(slot, parent), m_Model(EnvSteadyMs({})), m_TextFont(ArialFont(kRowTextHeight, false)) {
  // paintEvent covers every exposed pixel from the canvas, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(views::kSignalMinimumWidth, views::kSignalMinimumHeight);
}

CViewSignal::~CViewSignal() = default;

// The settings hint comes first so the graph type is known before any chart is drawn; the initial
// hint then falls to the default case and sets the plain title.
void CViewSignal::OnInitialUpdate() {
  CView::OnInitialUpdate();
  OnUpdate(kHintSettings, nullptr);
  m_Model.ClearPending();
  OnUpdate(kHintInitial, nullptr);
}

void CViewSignal::OnUpdate(int hint, CData* store) {
  // Only the low 16 bits of the hint name its kind.
  switch (hint & 0xFFFF) {
    case kHintMessage:
      if (store != nullptr) OnMessage(*store);
      break;
    case kHintSettings:
      LoadGraphType();
      break;
    case kHintSourceOpened:
      Relayout();
      break;
    case kHintOther:
      break;
    default:
      SetFrameTitle(PlainTitle());
      break;
  }
}

void CViewSignal::OnMessage(const CData& store) {
  // The model decides whether anything is drawn; binary rows also feed the PC clock and set the
  // title, while NMEA rows only redraw and leave the title as it was.
  switch (m_Model.OnMessage(store, EnvSteadyMs(m_Env))) {
    case views::SignalAction::kDrawBinary:
      // This flag is what the row tooltips read to tell NMEA rows, which carry no tracking state,
      // from binary ones.
      m_RowsFromNmea = false;
      UpdatePcClock();
      SetFrameTitle(QStringLiteral("Signal View - Zelvo Binary"));
      DrawRows(m_Model.Rows());
      break;
    case views::SignalAction::kDrawNmea:
      m_RowsFromNmea = true;
      DrawRows(m_Model.Rows());
      break;
    case views::SignalAction::kNone:
      break;
  }
}

void CViewSignal::UpdatePcClock() {
  // Nothing reaches the clock while the switch is off.
  if (!EnvSetPcTime(this, m_Env)) return;
  const auto time = m_Model.ClockTime();
  if (!time) return;
  // The environment's clock is used when one is set; otherwise the view makes its own on first
  // need and keeps it for every later call.
  CPcClockUpdater* clock = m_Env.clock;
  if (clock == nullptr) {
    if (!m_OwnClock) {
      ILogSink* log = Services() != nullptr ? Services()->log : nullptr;
      m_OwnClock = std::make_unique<CPcClockUpdater>(IClock::System(), IClockSetter::System(), log);
    }
    clock = m_OwnClock.get();
  }
  clock->Update(time->week, time->tow);
}

void CViewSignal::LoadGraphType() {
  CIniFile* ini = EnvIni(this, m_Env);
  // With no settings file the previous graph type stays in force. DrawChart draws lines for type 1
  // and bars for any other value.
  if (ini == nullptr) return;
  CSigViewSettings s;
  s.Load(*ini);
  m_GraphType = s.graphType;
}

void CViewSignal::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Relayout();
}

void CViewSignal::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The first paint can come before any resize, so the canvas is made here if there is none.
  if (m_Canvas.isNull()) Relayout();
  DrawPending();
  const QRect r = event->rect();
  // The canvas is in device pixels, so the source rectangle is the exposed one scaled by the pixel
  // ratio: at ratio 2, a 10 by 10 area at (5, 5) reads 20 by 20 at (10, 10).
  p.drawImage(
      r, m_Canvas,
      QRectF(r.x() * m_Canvas.devicePixelRatio(), r.y() * m_Canvas.devicePixelRatio(),
             r.width() * m_Canvas.devicePixelRatio(), r.height() * m_Canvas.devicePixelRatio()));
}

void CViewSignal::Relayout() {
  const qreal dpr = devicePixelRatioF();
  m_Layout = views::LayoutSignalView(width(), views::SignalLegendTop(height()));
  // A new canvas loses all that was drawn, so every per-row cache below is reset to match it.
  m_Canvas = MakeImage(size(), dpr, WindowColour());
  m_LastY.fill(0);
  m_TextPending.fill(false);
  m_ChartPending.fill(false);
  m_Drawn.fill({});
  m_Cleared.fill(false);
  // Marked clear so that tooltips stop describing the old rows until new data arrives.
  for (views::SignalRow& row : m_PendingRows) row.clear = true;

  QPainter p(&m_Canvas);
  // Labels above the first row. A label may run past its box as far as the
  // next one; one that is still too wide ("-5 cycle" over narrow charts) is
  // set smaller.
  p.setPen(InkColour());
  const std::vector<views::SignalLabel> labels = views::SignalLabels(m_Layout);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const views::SignalLabel& l = labels[i];
    const QString text = QString::fromStdString(l.text);
    // The last label may run to the right edge; any other gets the gap to the next label less 3
    // pixels, when that label lies further right, e.g. labels at x 100 and 160 give room 57.
    int room = width() - l.x;
    if (i + 1 < labels.size() && labels[i + 1].x > l.x) room = labels[i + 1].x - l.x - 3;
    p.setFont(FittingArialFont(text, room, kLabelHeight, 8, false));
    const QRect box(l.x, l.y, l.w, l.h);
    // TextDontClip lets a label run past its own box into the room worked out above.
    const int flags =
        Qt::AlignVCenter | Qt::TextDontClip | (l.alignRight ? Qt::AlignRight : Qt::AlignLeft);
    p.drawText(box, flags, text);
  }

  const int scaleHeight = m_Layout.scaleFontHeight;
  p.setFont(ArialFont(scaleHeight, false));
  for (int i = 0; i < kSignalRows; ++i) {
    const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
    // A row with no chart width or height keeps its texts only; DrawRow, DrawChart and DrawPending
    // skip its chart.
    m_HasChart[static_cast<std::size_t>(i)] = r.wg > 0 && r.h > 0;
    if (!m_HasChart[static_cast<std::size_t>(i)]) continue;
    m_PendingCharts[static_cast<std::size_t>(i)] = {};
    // The scale figures, 50 at the top and 15 at the bottom right of each chart, are left out when
    // the layout gives the scale font no height.
    if (scaleHeight > 0) {
      p.drawText(QPoint(r.graphRight, r.top + p.fontMetrics().ascent()), QStringLiteral("50"));
      p.drawText(QPoint(r.graphRight, r.bottom - scaleHeight + p.fontMetrics().ascent()),
                 QStringLiteral("15"));
    }
    // The empty chart, borders and all.
    p.save();
    // DrawBoxes works in chart coordinates, so the painter is moved to the chart's top-left corner
    // and clipped to it.
    p.translate(kSignalTextRight, r.top);
    p.setClipRect(QRect(0, 0, r.wg, r.h));
    p.fillRect(QRect(0, 0, r.wg, r.h), WindowColour());
    DrawBoxes(p, r);
    p.restore();
  }
  DrawLegend(p);
  p.end();

  // The frame is told the narrowest width that still shows the tracks.
  if (auto* frame = qobject_cast<CFrameView*>(parentWidget()))
    frame->SetMinTrackWidth(m_Layout.minTrackWidth);
  update();
}

// The colours of this view's rows; CViewSignalFromTracker replaces them with its own three.
std::vector<CViewSignal::LegendEntry> CViewSignal::Legend() const {
  return {{views::SatColour::kGreen, "used in fix"},
          {views::SatColour::kBlue, "locked, not used"},
          {views::SatColour::kRed, "no lock"}};
}

std::vector<CViewSignal::LegendEntry> CViewSignalFromTracker::Legend() const {
  return {{views::SatColour::kBlue, "locked"},
          {views::SatColour::kTeal, "SBAS, locked"},
          {views::SatColour::kRed, "no lock"}};
}

QRect CViewSignal::LegendRect() const {
  const int top = views::SignalLegendTop(height());
  return QRect(0, top, width(), height() - top);
}

void CViewSignal::DrawLegend(QPainter& p) {
  // A swatch of each colour with its meaning, then what the state column
  // and the C/No figures are, as far as the width allows.
  const QRect strip = LegendRect();
  // A strip of 4 pixels or less has no room for a legend.
  if (strip.height() <= 4) return;
  const QFont font = ArialFont(11, false);
  p.setFont(font);
  const QFontMetrics fm(font);
  // The swatch is at most 10 pixels and shrinks to fit a short strip, e.g. a strip 12 pixels high
  // gives a 6-pixel swatch.
  const int box = std::min(10, strip.height() - 6);
  const int mid = strip.top() + strip.height() / 2;
  int x = views::kSignalTextLeft;
  std::vector<std::pair<std::optional<views::SatColour>, QString>> items;
  for (const LegendEntry& e : Legend()) items.push_back({e.colour, QString::fromLatin1(e.text)});
  items.push_back({std::nullopt, QStringLiteral("St: state (hex)")});
  items.push_back({std::nullopt, QStringLiteral("C/No: dB-Hz")});
  for (const auto& [colour, text] : items) {
    const int need = (colour ? box + 4 : 0) + fm.horizontalAdvance(text);
    // The first item that does not fit ends the legend, so later items are dropped whole rather
    // than cut.
    if (x + need > strip.right() - 2) break;
    if (colour) {
      p.fillRect(QRect(x, mid - box / 2, box, box), SatQColor(*colour));
      x += box + 4;
    }
    p.setPen(InkColour());
    p.drawText(QRect(x, strip.top(), fm.horizontalAdvance(text) + 1, strip.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
    x += fm.horizontalAdvance(text) + 12;
  }
}

QString CViewSignal::ToolTipAt(QPoint pos) const {
  const views::SignalHit hit =
      views::HitSignalView(m_Layout, views::SignalLegendTop(height()), pos.x(), pos.y());
  const QString chart = QStringLiteral(
      "C/No of the last five seconds, ten samples a second, the newest at the right;"
      " 15 dB-Hz at the bottom of the chart, 50 dB-Hz at the top");
  switch (hit.spot) {
    case views::SignalSpot::kNone:
      return {};
    case views::SignalSpot::kHeading:
      switch (hit.column) {
        case 0:
          return QStringLiteral("SV: the satellite on this channel (its PRN)");
        case 1:
          return QStringLiteral(
                     "St: the channel's tracking state word, in hexadecimal (BF: locked"
                     " and decoding). Its bits:") +
                 StateBitsTable();
        case 2:
          return QStringLiteral("Az: azimuth, degrees clockwise from north");
        case 3:
          return QStringLiteral("El: elevation above the horizon, degrees");
        case 4:
          return QStringLiteral(
              "C/No: carrier-to-noise density, average of the last second,"
              " dB-Hz");
        default:
          return chart;
      }
    case views::SignalSpot::kScale:
      return QStringLiteral("C/No scale: 50 dB-Hz at the top, 15 dB-Hz at the bottom");
    case views::SignalSpot::kLegend: {
      QString rows;
      for (const LegendEntry& e : Legend())
        rows += QStringLiteral("<tr><td><font color=\"%1\">&#9632;</font> %2</td><td>%3</td></tr>")
                    .arg(SatQColor(e.colour).name(), QString::fromLatin1(ColourName(e.colour)),
                         QString::fromLatin1(e.text));
      return QStringLiteral(
                 "<table>%1</table>St: the tracking state word in hexadecimal;"
                 " C/No: carrier-to-noise density in dB-Hz")
          .arg(rows);
    }
    case views::SignalSpot::kRowText:
    case views::SignalSpot::kRowChart:
      break;
  }
  // Only row texts and row charts reach this point, with the row's index in hit.row.
  const views::SignalRow& row = m_PendingRows[static_cast<std::size_t>(hit.row)];
  // A cleared row explains only its chart; its text area shows no tooltip.
  if (row.clear) return hit.spot == views::SignalSpot::kRowChart ? chart : QString();
  const zelvo::TrackerChannel& ch = row.channel;
  const std::uint16_t state = ch.state;
  // NMEA's GSV gives no tracking state: the row says where it came from.
  const QString origin =
      m_RowsFromNmea ? QStringLiteral("From NMEA GSV (no tracking state)")
                     : QStringLiteral("State: %1 (%2)")
                           .arg(QStringLiteral("%1").arg(state, 2, 16, QLatin1Char('0')).toUpper(),
                                QString::fromStdString(views::DescribeChannelState(state)));
  // Azimuth and elevation are scaled to degrees by 1.5 and 0.5, e.g. a raw azimuth of 100 shows as
  // 150° and a raw elevation of 90 as 45°.
  QString text = QStringLiteral(
                     "<b>SV %1</b> on channel %2<br>%3<br>Azimuth: %4\u00B0<br>"
                     "Elevation: %5\u00B0<br>C/No: %6 dB-Hz<br>%7: %8")
                     .arg(static_cast<int>(ch.svid))
                     .arg(hit.row + 1)
                     .arg(origin)
                     .arg(static_cast<int>(ch.azimuth * 1.5))
                     .arg(static_cast<int>(ch.elevation * 0.5))
                     .arg(static_cast<int>(ch.avgCno))
                     .arg(QString::fromLatin1(ColourName(row.colour)),
                          QString::fromLatin1(views::ColourMeaning(row.colour)));
  if (hit.spot == views::SignalSpot::kRowChart) text += QStringLiteral("<br>") + chart;
  return text;
}

bool CViewSignal::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    // With nothing to say any tooltip already showing is hidden, yet the event still counts as
    // handled.
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return CView::event(event);
}

void CViewSignal::DrawBoxes(QPainter& c, const SignalRowGeometry& r) {
  c.setPen(QPen(InkColour(), 1));
  // One box per one-second cycle, neighbours sharing their border.
  for (int k = 0; k < views::kSignalCycles; ++k) c.drawRect(QRect(r.BoxX(k), 0, r.wc - 1, r.h - 2));
}

void CViewSignal::DrawRows(const views::SignalRows& rows) {
  // Rows can arrive before the first paint or resize has made a canvas.
  if (m_Canvas.isNull()) Relayout();
  // Seconds in which a live receiver sent nothing stay empty in the charts.
  m_GapCycles = ChartGapCycles(views::kSignalCycles);
  QRect dirty;
  for (int i = 0; i < kSignalRows; ++i) {
    const views::SignalRow& row = rows[static_cast<std::size_t>(i)];
    if (row.clear)
      ClearRow(i, dirty);
    else
      DrawRow(i, row, dirty);
  }
  if (!dirty.isEmpty()) update(dirty);
}

void CViewSignal::DrawRow(int i, const views::SignalRow& row, QRect& dirty) {
  const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
  if (r.h <= 0) return;
  m_Cleared[static_cast<std::size_t>(i)] = false;
  const QColor colour = SatQColor(row.colour);

  // Texts: written when the view is painted.
  const int column = (kSignalTextRight - kSignalTextLeft) / 5;
  for (int k = 0; k < 5; ++k)
    dirty |= QRect(r.textX[static_cast<std::size_t>(k)], r.textY, column, r.h);
  m_PendingRows[static_cast<std::size_t>(i)] = row;
  m_TextPending[static_cast<std::size_t>(i)] = true;

  // Chart: moved and plotted when painted.
  if (!r.HasChart() || !m_HasChart[static_cast<std::size_t>(i)]) return;
  PendingChart& pending = m_PendingCharts[static_cast<std::size_t>(i)];
  // Once the queue is full the chart is drawn into the canvas at once, which empties the queue so
  // the new samples fit.
  if (pending.count == kMaxPending) {  // not painted for a while
    QPainter c(&m_Canvas);
    DrawChart(c, i);
  }
  PendingSamples& samples = pending.samples[static_cast<std::size_t>(pending.count++)];
  std::copy(std::begin(row.channel.cno), std::end(row.channel.cno), samples.cno.begin());
  samples.colour = colour.rgba();
  samples.gap = m_GapCycles;
  BlitChart(i, dirty);
}

// Draws a row's queued samples into the canvas. It is const but empties the row's queue and moves
// its last Y, and returns at once when the chart needs no clearing and nothing is queued.
void CViewSignal::DrawChart(QPainter& c, int i) const {
  PendingChart& pending = m_PendingCharts[static_cast<std::size_t>(i)];
  if (!pending.empty && pending.count == 0) return;
  const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
  const QColor window = WindowColour();
  // The chart is drawn in the canvas itself, in its place right of the
  // texts; only its plotting area changes.
  c.save();
  c.translate(kSignalTextRight, r.top);
  // The clip leaves out the chart's top border line and bottom two pixels, so plotting never
  // touches the box borders.
  c.setClipRect(QRect(0, 1, r.wg, r.h - 3));
  // A chart cleared by ClearRow is blanked and its boxes redrawn before any new samples.
  if (pending.empty) {
    pending.empty = false;
    c.fillRect(QRect(0, 1, r.wg, r.h - 3), window);
    DrawBoxes(c, r);
  }
  const int count = pending.count;
  pending.count = 0;
  if (count == 0) {
    c.restore();
    return;
  }
  int& lastY = m_LastY[static_cast<std::size_t>(i)];
  // For every message: history one cycle to the left, the newest cycle
  // cleared to the window colour, then the ten samples of its second. The
  // scroll moves the pixels under the painter, which draws on them directly.
  const QRect history(kSignalTextRight + r.wc, r.top + 1, r.w4 + 1, r.h - 3);
  CChartPixels pixels(m_Canvas, QPoint(kSignalTextRight, r.top), QRect(0, 1, r.wg, r.h - 3));
  for (int m = 0; m < count; ++m) {
    const PendingSamples& s = pending.samples[static_cast<std::size_t>(m)];
    for (int g = 0; g <= s.gap; ++g) {
      ScrollImage(m_Canvas, history, 1 - r.wc, 0);
      c.fillRect(QRect(r.w4 + 1, 1, r.wc - 3, r.h - 3), window);
    }
    // A line does not join samples across a gap.
    if (s.gap > 0) lastY = r.SampleY(s.cno[0]);
    c.setPen(QPen(QColor::fromRgba(s.colour), 1));
    for (int n = 0; n < views::kSamplesPerCycle; ++n) {
      const int x = r.SampleX(n);
      const int y = r.SampleY(s.cno[static_cast<std::size_t>(n)]);
      // Bars run from the chart's bottom up to each sample, written straight into the pixels when
      // CChartPixels can, otherwise drawn with the painter.
      if (m_GraphType != 1) {
        if (pixels.Usable())
          pixels.Vertical(x, r.h - 3, y, s.colour);
        else
          c.drawLine(x, r.h - 3, x, y);
      } else {
        m_Lines.Draw(c, QSize(r.wg, r.h), QLine(x - r.s, lastY, x, y));
      }
      lastY = y;
    }
  }
  c.restore();
}

// Writes the rows' pending texts, then their pending charts, into the canvas; called from
// paintEvent just before the copy to the widget.
void CViewSignal::DrawPending() const {
  if (m_Canvas.isNull()) return;
  const int column = (kSignalTextRight - kSignalTextLeft) / 5;
  for (int i = 0; i < kSignalRows; ++i) {
    bool& pending = m_TextPending[static_cast<std::size_t>(i)];
    if (!pending) continue;
    pending = false;
    const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
    const views::SignalRow& row = m_PendingRows[static_cast<std::size_t>(i)];
    const QColor colour = SatQColor(row.colour);
    auto texts = views::SignalRowTexts(row.channel);
    DrawnTexts& drawn = m_Drawn[static_cast<std::size_t>(i)];
    // A new row colour forgets all five texts drawn, so every column is written again in it.
    if (drawn.colour != colour.rgba()) drawn = {{}, colour.rgba()};
    // Each column that changed is painted over, then written in the row's
    // colour.
    std::optional<QPainter> p;
    for (std::size_t k = 0; k < 5; ++k) {
      // A column is written again only when it was empty or its text changed; the painter is
      // opened only for the first such column.
      if (!drawn.texts[k].empty() && drawn.texts[k] == texts[k]) continue;
      if (!p) {
        p.emplace(&m_Canvas);
        p->setFont(m_TextFont);
        p->setPen(colour);
      }
      const QRect box(r.textX[k], r.textY, column, r.h);
      p->fillRect(box, WindowColour());
      m_TextRuns.Draw(*p, box, texts[k]);
      drawn.texts[k] = std::move(texts[k]);
    }
  }
  std::optional<QPainter> c;
  for (int i = 0; i < kSignalRows; ++i) {
    bool& pending = m_ChartPending[static_cast<std::size_t>(i)];
    if (!pending) continue;
    pending = false;
    if (!m_HasChart[static_cast<std::size_t>(i)]) continue;
    // One painter serves all the charts, opened only when at least one is pending.
    if (!c) c.emplace(&m_Canvas);
    DrawChart(*c, i);
  }
}

void CViewSignal::ClearRow(int i, QRect& dirty) {
  const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
  // The row is always marked clear for the tooltips, but the canvas is cleared only once until
  // DrawRow draws the row again.
  m_PendingRows[static_cast<std::size_t>(i)].clear = true;
  if (r.h <= 0 || m_Cleared[static_cast<std::size_t>(i)]) return;
  m_Cleared[static_cast<std::size_t>(i)] = true;
  m_TextPending[static_cast<std::size_t>(i)] = false;
  m_Drawn[static_cast<std::size_t>(i)] = {};
  QPainter p(&m_Canvas);
  const int column = (kSignalTextRight - kSignalTextLeft) / 5;
  const QRect texts(r.textX[0], r.textY, 5 * column, r.h);
  p.fillRect(texts, WindowColour());
  p.end();
  dirty |= texts;
  if (!r.HasChart() || !m_HasChart[static_cast<std::size_t>(i)]) return;
  // The chart starts empty; what was kept for it is not drawn, but the line
  // of the next samples starts where it ended.
  PendingChart& pending = m_PendingCharts[static_cast<std::size_t>(i)];
  // The queued samples are dropped, but the last of them sets where the next line begins.
  if (pending.count > 0)
    m_LastY[static_cast<std::size_t>(i)] =
        r.SampleY(pending.samples[static_cast<std::size_t>(pending.count - 1)].cno.back());
  pending.count = 0;
  pending.empty = true;
  BlitChart(i, dirty);
}

QRect CViewSignal::ChartArea(int i) const {
  const SignalRowGeometry& r = m_Layout.rows[static_cast<std::size_t>(i)];
  // The plotting area in widget coordinates, the same rectangle DrawChart clips to: the chart less
  // its top border line and bottom two pixels.
  return QRect(kSignalTextRight, r.top + 1, r.wg, r.h - 3);
}

void CViewSignal::BlitChart(int i, QRect& dirty) {
  dirty |= ChartArea(i);
  // Only marks the chart; DrawPending draws it on the next paint.
  m_ChartPending[static_cast<std::size_t>(i)] = true;
}

void CViewSignal::OpenSettings() {
  // Left to the host's preferences when it offers them; otherwise nothing opens.
  if (Services() != nullptr && Services()->openPreferences) Services()->openPreferences();
}

void CViewSignal::mouseDoubleClickEvent(QMouseEvent* event) {
  // A left double-click opens the settings, and the base class still gets the event.
  if (event->button() == Qt::LeftButton) OpenSettings();
  CView::mouseDoubleClickEvent(event);
}

void CViewSignal::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing the right button also opens the settings.
  if (event->button() == Qt::RightButton) OpenSettings();
  CView::mouseReleaseEvent(event);
}

CViewSignalFromTracker::CViewSignalFromTracker(QWidget* parent)
    : CViewSignal(kSlotSignalFromTracker, parent) {}

// Rows come from the view's own tracker model; it sets no PC clock and no NMEA flag, and sets the
// title only for a message the model takes.
void CViewSignalFromTracker::OnMessage(const CData& store) {
  if (!m_Tracker.OnMessage(store)) return;
  SetFrameTitle(QStringLiteral("Signal View From Tracker - Zelvo Binary"));
  DrawRows(m_Tracker.Rows());
}

}  // namespace zelvo::gui
