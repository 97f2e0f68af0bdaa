#include "views/view_map.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <cstring>

#include "dialogs/dlg_map.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/inifile.h"
#include "views/form_view.h"

namespace zelvo::gui {
namespace {

using F = views::MapFields;

struct Field {
  int id;
  const char* caption;  // null: the time label (1194)
  std::string F::*text;
  const char* widest;  // the widest value expected, for the columns' widths
};

const Field kFields[] = {
    {1193, nullptr, &F::time, " 604799.99"},
    {1192, "Week:", &F::week, "2400"},
    {1187, "Mode:", &F::mode, "3d(AltFilter)+Dgps;SensDr"},
    {1182, "Lat:", &F::lat, "-47.3769000"},
    {1183, "Lon:", &F::lon, "-122.5417000"},
    {1184, "Alt (m):", &F::alt, "-12345"},
    {1185, "Heading:", &F::heading, "359\xC2\xB0"},
    {1186, "Speed (m/s):", &F::speed, "123.456"},
    {1188, "HDOP:", &F::hdop, "50.0"},
    {1189, "Fix:", &F::fix, "Unvalidated"},
    {1190, "SVs:", &F::svCount, "12"},
    {1191, "SV List:", &F::svList, "32 32 32 32 32 32 32 32 32 32 32 32 "},
};

// The altitude's caption names its reference once a solution came.
constexpr const char* kAltCaptions[] = {"Alt (m):", "Alt ellipsoid (m):", "Alt MSL (m):"};

// Where each field goes for 1, 2 and 3 label/value pairs side by side:
// row, pair column and the pairs it spans (a span of 0: the whole row).
struct Place {
  int id, row, column, span;
};
const Place kOneColumn[] = {{1193, 0, 0, 1}, {1192, 1, 0, 1}, {1187, 2, 0, 1},  {1189, 3, 0, 1},
                            {1182, 4, 0, 1}, {1183, 5, 0, 1}, {1184, 6, 0, 1},  {1188, 7, 0, 1},
                            {1185, 8, 0, 1}, {1186, 9, 0, 1}, {1190, 10, 0, 1}, {1191, 11, 0, 0}};
const Place kTwoColumns[] = {{1193, 0, 0, 1}, {1192, 0, 1, 1}, {1182, 1, 0, 1}, {1183, 1, 1, 1},
                             {1184, 2, 0, 1}, {1188, 2, 1, 1}, {1185, 3, 0, 1}, {1186, 3, 1, 1},
                             {1189, 4, 0, 1}, {1190, 4, 1, 1}, {1187, 5, 0, 0}, {1191, 6, 0, 0}};
// The original's rows: time, week, mode / position / motion and HDOP /
// fix and satellites; the mode moved beside the satellite count, where it
// may grow.
const Place kThreeColumns[] = {{1193, 0, 0, 1}, {1192, 0, 1, 1}, {1189, 0, 2, 1}, {1182, 1, 0, 1},
                               {1183, 1, 1, 1}, {1184, 1, 2, 1}, {1185, 2, 0, 1}, {1186, 2, 1, 1},
                               {1188, 2, 2, 1}, {1190, 3, 0, 1}, {1187, 3, 1, 0}, {1191, 4, 0, 0}};

struct Arrangement {
  const Place* places;
  std::size_t count;
  int rows;
};
Arrangement ArrangementFor(int columns) {
  if (columns <= 1) return {kOneColumn, std::size(kOneColumn), 12};
  if (columns == 2) return {kTwoColumns, std::size(kTwoColumns), 7};
  return {kThreeColumns, std::size(kThreeColumns), 5};
}

constexpr int kPairGap = 14;   // pixels between two label/value pairs
constexpr int kMinPlot = 100;  // pixels of plot below the bar at least
constexpr double kKeyZoom = 1.5;
constexpr double kWheelZoom = 1.25;  // per notch

const QColor kBackground(Qt::white);
const QColor kTrackLine(150, 150, 150);
const QColor kRingLabel(70, 70, 70);
const QColor kAccuracy(0, 150, 70);

// The plot: the view paints it straight into the window.
class MapCanvas : public QWidget {
 public:
  MapCanvas(std::function<void(QPainter&)> paint, QWidget* parent)
      : QWidget(parent), m_Paint(std::move(paint)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_Paint(p);
  }

 private:
  std::function<void(QPainter&)> m_Paint;
};

QPolygonF Polygon(const std::vector<views::PlotPoint>& points) {
  QPolygonF poly;
  poly.reserve(static_cast<int>(points.size()));
  for (const views::PlotPoint& p : points) poly << QPointF(p.x, p.y);
  return poly;
}

}  // namespace

CViewMap::CViewMap(QWidget* parent) : CView(kSlotMap, parent) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = m_Bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("ControlBar"));
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(6, 4, 6, 4);
  barLayout->setSpacing(3);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  m_Clear = new QPushButton(QStringLiteral("&Clear"), bar);
  m_Clear->setObjectName(QStringLiteral("ctl1180"));
  m_Origin = new QPushButton(QStringLiteral("Current as &Origin"), bar);
  m_Origin->setObjectName(QStringLiteral("ctl1181"));
  m_Fit = new QPushButton(QStringLiteral("&Fit"), bar);
  m_Fit->setObjectName(QStringLiteral("MapFit"));
  m_Fit->setToolTip(QStringLiteral("Zoom and move the map to show every fix"));
  m_Follow = new QPushButton(QStringLiteral("Fo&llow"), bar);
  m_Follow->setObjectName(QStringLiteral("MapFollow"));
  m_Follow->setCheckable(true);
  m_Follow->setChecked(m_Plot.Following());
  m_Follow->setToolTip(
      QStringLiteral("Move the map with the receiver to keep the current fix in "
                     "view (dragging the map ends it)"));
  m_Line = new QCheckBox(QStringLiteral("Li&ne"), bar);
  m_Line->setObjectName(QStringLiteral("MapLine"));
  m_Line->setToolTip(QStringLiteral("Join the fixes with a line"));
  m_GoogleEarth = new QPushButton(QStringLiteral("Google Earth"), bar);
  m_GoogleEarth->setObjectName(QStringLiteral("ctl2141"));
  m_GoogleEarth->hide();
  for (QPushButton* b : {m_Clear, m_Origin, m_Fit, m_Follow}) {
    // As wide as the text needs: the bar stays narrow enough for a tile.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 18);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(b);
  }
  buttons->addWidget(m_Line);
  buttons->addWidget(m_GoogleEarth);
  buttons->addStretch(1);
  barLayout->addLayout(buttons);

  m_Grid = new QGridLayout;
  m_Grid->setHorizontalSpacing(4);
  m_Grid->setVerticalSpacing(1);
  QLabel* timeLabel = FormLabel(bar, 1194);
  timeLabel->setText(QStringLiteral("GPS Time:"));
  m_Fields[1194] = timeLabel;
  for (const Field& f : kFields) {
    QLabel* caption =
        f.caption != nullptr ? new QLabel(QString::fromUtf8(f.caption), bar) : timeLabel;
    m_Captions[f.id] = caption;
    QLabel* value = FormLabel(bar, f.id);
    if (f.id == 1191) value->setWordWrap(true);
    m_Fields[f.id] = value;
  }
  barLayout->addLayout(m_Grid);
  layout->addWidget(bar);

  m_Canvas = new MapCanvas([this](QPainter& p) { PaintCanvas(p); }, this);
  m_Canvas->setObjectName(QStringLiteral("MapCanvas"));
  m_Canvas->setToolTip(QStringLiteral(
      "Wheel or + and - to zoom, drag to move the map; double-click for the preferences"));
  m_Canvas->installEventFilter(this);
  layout->addWidget(m_Canvas, 1);

  connect(m_Clear, &QPushButton::clicked, this, &CViewMap::Clear);
  connect(m_Origin, &QPushButton::clicked, this, &CViewMap::CurrentAsOrigin);
  connect(m_Fit, &QPushButton::clicked, this, &CViewMap::Fit);
  connect(m_Follow, &QPushButton::toggled, this, &CViewMap::SetFollow);
  connect(m_Line, &QCheckBox::toggled, this, &CViewMap::SetLine);
  connect(m_GoogleEarth, &QPushButton::clicked, this, &CViewMap::OpenKmlTrack);
  Reflow(3, true);
}

int CViewMap::Target() const {
  return Services() != nullptr && Services()->target ? Services()->target() : m_Target;
}

QWidget* CViewMap::Control(int id) const {
  switch (id) {
    case 1180:
      return m_Clear;
    case 1181:
      return m_Origin;
    case 2141:
      return m_GoogleEarth;
    default: {
      const auto it = m_Fields.find(id);
      return it != m_Fields.end() ? it->second : nullptr;
    }
  }
}

int CViewMap::PairWidth() const {
  // One label/value pair at its widest: captions and expected values.
  int widest = 0;
  for (const Field& f : kFields) {
    if (f.id == 1187 || f.id == 1191) continue;  // these span their row
    const QLabel* caption = m_Captions.at(f.id);
    int c = caption->sizeHint().width();
    if (f.id == 1184)
      for (const char* text : kAltCaptions)
        c = std::max(c, caption->fontMetrics().horizontalAdvance(QString::fromUtf8(text)));
    if (f.id == 1193)
      c = std::max(c, caption->fontMetrics().horizontalAdvance(QStringLiteral("GPS Time:")));
    const QLabel* value = m_Fields.at(f.id);
    const int v = std::max(value->fontMetrics().horizontalAdvance(QString::fromUtf8(f.widest)),
                           value->sizeHint().width());
    widest = std::max(widest, c + m_Grid->horizontalSpacing() + v + 4);
  }
  return widest;
}

int CViewMap::BarHeightFor(int columns) const {
  const QMargins m = m_Bar->layout()->contentsMargins();
  int buttons = 0;
  for (const QWidget* b :
       {static_cast<const QWidget*>(m_Clear), static_cast<const QWidget*>(m_Line)})
    buttons = std::max(buttons, b->sizeHint().height());
  const int row = m_Fields.at(1192)->fontMetrics().height() + m_Grid->verticalSpacing();
  return m.top() + m.bottom() + buttons + m_Bar->layout()->spacing() +
         ArrangementFor(columns).rows * row;
}

void CViewMap::Reflow(int width, bool force) {
  const QMargins m = m_Bar->layout()->contentsMargins();
  const int room = width - m.left() - m.right();
  const int pair = PairWidth();
  int columns = 1;
  for (int k = 3; k >= 1; --k)
    if (k * pair + (k - 1) * kPairGap <= room) {
      columns = k;
      break;
    }
  if (columns == m_Columns && !force) return;
  m_Columns = columns;
  for (const Field& f : kFields) {
    m_Grid->removeWidget(m_Captions[f.id]);
    m_Grid->removeWidget(m_Fields[f.id]);
  }
  for (int c = 0; c < 3 * 3; ++c) {
    m_Grid->setColumnStretch(c, 0);
    m_Grid->setColumnMinimumWidth(c, 0);
  }
  const Arrangement a = ArrangementFor(columns);
  // Columns per pair: caption, value, gap (the last pair without its gap).
  for (std::size_t i = 0; i < a.count; ++i) {
    const Place& p = a.places[i];
    const int span = p.span == 0 ? columns - p.column : p.span;
    const int gridColumn = 3 * p.column;
    m_Grid->addWidget(m_Captions[p.id], p.row, gridColumn, Qt::AlignLeft | Qt::AlignVCenter);
    m_Grid->addWidget(m_Fields[p.id], p.row, gridColumn + 1, 1, 3 * span - 2);
  }
  for (int c = 0; c + 1 < columns; ++c) m_Grid->setColumnMinimumWidth(3 * c + 2, kPairGap - 8);
  for (int c = 0; c < columns; ++c) m_Grid->setColumnStretch(3 * c + 1, 1);
  m_Bar->updateGeometry();
}

QSize CViewMap::MinimumViewSize() const {
  // Two pairs side by side: every value in view in a tile of the desktop.
  const QMargins m = m_Bar->layout()->contentsMargins();
  const int buttons = m_Bar->layout()->itemAt(0)->minimumSize().width();
  const int width = std::max(2 * PairWidth() + kPairGap, buttons) + m.left() + m.right();
  return QSize(width, BarHeightFor(2) + kMinPlot);
}

void CViewMap::OnInitialUpdate() {
  CView::OnInitialUpdate();
  LoadSettings();
  Layout();
  setMinimumSize(MinimumViewSize());
  Reflow(width(), true);
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->setMinimumSize(frame->minimumSizeHint().expandedTo(frame->minimumSize()));
}

void CViewMap::LoadSettings() {
  m_Settings = zelvo::CMapViewSettings();
  if (CIniFile* ini = EnvIni(this, m_Env)) m_Settings.Load(*ini);
}

void CViewMap::Layout() {
  m_Plot.SetSize(m_Canvas->width(), m_Canvas->height());
  m_Plot.Layout(views::LayoutMap(m_Settings));
  m_LaidOut = true;
  Changed();
}

void CViewMap::Changed() {
  m_BaseValid = false;
  m_Dirty = true;
  m_Canvas->update();
}

void CViewMap::Redraw() {
  m_Dirty = true;
  m_Canvas->update();
}

void CViewMap::OnUpdate(int hint, CData* store) {
  switch (hint & 0xFFFF) {
    case kHintMessage: {
      if (store == nullptr) return;
      if (store->mid != 2 && store->mid != 41 && store->mid != 255) return;
      const std::optional<double> accuracy = m_Model.Ehpe();
      const views::CMapModel::Result r = m_Model.OnMessage(*store, Target());
      if (r.fields) RefreshLater();
      if (r.plot && m_LaidOut) {
        m_Plot.Plot(*r.plot);
        m_Plot.SetAccuracy(m_Model.Ehpe());
        Redraw();
      } else if (m_Model.Ehpe() != accuracy) {
        m_Plot.SetAccuracy(m_Model.Ehpe());
        Redraw();
      }
      break;
    }
    case kHintSettings:
      LoadSettings();
      Layout();
      break;
    case kHintSourceOpened:
      // Cleared as by the Clear button; a first-fix origin starts again
      // with the new source's first fix.
      if (m_LaidOut) {
        m_Plot.Restart();
        Changed();
      }
      break;
    default:
      break;
  }
}

void CViewMap::Clear() {
  m_Plot.Clear();
  Changed();
}

void CViewMap::Fit() {
  m_Plot.Fit();
  Changed();
}

void CViewMap::SetFollow(bool follow) {
  m_Plot.SetFollow(follow);
  if (m_Follow->isChecked() != follow) {
    const QSignalBlocker block(m_Follow);
    m_Follow->setChecked(follow);
  }
  Changed();
}

void CViewMap::SetLine(bool line) {
  m_DrawLine = line;
  if (m_Line->isChecked() != line) {
    const QSignalBlocker block(m_Line);
    m_Line->setChecked(line);
  }
  Changed();
}

namespace {

// The device pixels of a rectangle of the plot, inside the image.
QRect DeviceRect(const QRectF& logical, const QImage& image) {
  const qreal dpr = image.devicePixelRatio();
  const QRectF device(logical.x() * dpr, logical.y() * dpr, logical.width() * dpr,
                      logical.height() * dpr);
  return device.toAlignedRect().intersected(image.rect());
}

// Copies the pixels of r (device pixels) from one image to another of the
// same size and format.
void CopyPixels(const QImage& from, QImage& to, const QRect& r) {
  if (r.isEmpty()) return;
  const qsizetype bytes = static_cast<qsizetype>(r.width()) * 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(to.scanLine(y) + static_cast<qsizetype>(r.left()) * 4,
                from.constScanLine(y) + static_cast<qsizetype>(r.left()) * 4,
                static_cast<std::size_t>(bytes));
}

// Makes to a copy of from, in to's own pixels when it has the same size,
// format and ratio (no new image: at a few hundred kilobytes each, a new
// one costs more in fresh pages than the copy itself).
void CopyImage(const QImage& from, QImage& to) {
  if (to.size() != from.size() || to.format() != from.format() ||
      to.devicePixelRatio() != from.devicePixelRatio() || !to.isDetached() ||
      to.constBits() == from.constBits()) {
    to = from.copy();
    to.setDevicePixelRatio(from.devicePixelRatio());
    return;
  }
  CopyPixels(from, to, to.rect());
}

// Puts the dots of a transparent layer (each pixel opaque or clear) over an
// image in r: exactly the pixels the dots were drawn with.
void OverlayDots(const QImage& dots, QImage& to, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(dots.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(to.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x)
      if (qAlpha(src[x]) != 0) dst[x] = src[x] | 0xFF000000u;
  }
}

// A fix's dot: three pixels square about it, not smoothed.
QRect DotRect(const views::PlotPoint& at) {
  return QRect(static_cast<int>(std::floor(at.x)) - 1, static_cast<int>(std::floor(at.y)) - 1, 3,
               3);
}
void DrawDot(QPainter& p, const views::PlotPoint& at, const QColor& colour) {
  p.fillRect(DotRect(at), colour);
}

// The colour of the older fixes.
QColor OldDotColour() {
  const zelvo::views::Rgb c = views::kMapDotColours[0];
  return QColor(c.r, c.g, c.b);
}

}  // namespace

const CShapedTexts::Text& CShapedTexts::Get(const QString& text, const QFont& font,
                                            const QPaintDevice* device) {
  const int dpi = device->logicalDpiY();
  if (m_Font != font || m_Dpi != dpi || m_Texts.size() > 512) {
    m_Texts.clear();
    m_Font = font;
    m_Dpi = dpi;
  }
  const auto it = m_Texts.constFind(text);
  if (it != m_Texts.constEnd()) return *it;
  // Laid out as QPainter::drawText lays out a line: glyphs and places from
  // one shaping, moved up onto the baseline.
  Text shaped;
  QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  const qreal ascent = line.isValid() ? line.ascent() : 0;
  shaped.runs = layout.glyphRuns();
  for (QGlyphRun& run : shaped.runs) {
    QList<QPointF> at = run.positions();
    for (QPointF& q : at) q.ry() -= ascent;
    run.setPositions(at);
  }
  shaped.advance = QFontMetrics(font, device).horizontalAdvance(text);
  return *m_Texts.insert(text, std::move(shaped));
}

void CShapedTexts::Draw(QPainter& p, const QPointF& baseline, const Text& text) {
  for (const QGlyphRun& run : text.runs) p.drawGlyphRun(baseline, run);
}

// A fill of more than about 96 spans in one go is shared out over Qt's
// thread pool and waited for, which costs more than the fill; each band
// holds fewer. The bands meet on whole device rows, so the pixels are
// those of one fill.
void FillInBands(QPainter& p, const QPolygonF& polygon, const QRect& clip) {
  const qreal dpr = p.device()->devicePixelRatioF();
  const QRectF box = polygon.boundingRect();
  const int top = std::max(static_cast<int>(std::floor(box.top() * dpr)) - 1,
                           static_cast<int>(std::floor(clip.top() * dpr)));
  const int bottom = std::min(static_cast<int>(std::ceil(box.bottom() * dpr)) + 1,
                              static_cast<int>(std::ceil((clip.bottom() + 1) * dpr)));
  // A row of the fill is a span for each pixel along the edge on either
  // side and one between them; the steepest rows are at the top and bottom.
  const double radius = std::max(box.width(), box.height()) * dpr / 2;
  const double cy = (box.top() + box.bottom()) * dpr / 2;
  constexpr double kMostSpans = 80;
  auto edgeRun = [&](int row) {
    // Horizontal run of the circle's edge through one device row.
    auto half = [&](double y) {
      const double d = y - cy;
      return d * d >= radius * radius ? 0.0 : std::sqrt(radius * radius - d * d);
    };
    return std::fabs(half(row) - half(row + 1));
  };
  int from = top;
  while (from < bottom) {
    int to = from;
    double spans = 0;
    while (to < bottom) {
      const double row = 2 * (edgeRun(to) + 3) + 1;
      if (to > from && spans + row > kMostSpans) break;
      spans += row;
      ++to;
    }
    const QRectF band(clip.left(), from / dpr, clip.width(), (to - from) / dpr);
    p.setClipRect(band.intersected(QRectF(clip)));
    p.drawPolygon(polygon);
    from = to;
  }
  p.setClipRect(clip);
}

const QFont& CViewMap::SmallFont() {
  // Made again only for another font: a font made anew resolves its glyphs'
  // font engine again for every measure and text.
  if (m_SmallFrom != font() || !m_SmallValid) {
    m_SmallFrom = font();
    m_Small = font();
    m_Small.setPointSizeF(std::max(6.0, m_Small.pointSizeF() * 0.85));
    m_SmallValid = true;
    const QFontMetrics fm(m_Small);
    m_RingLabelWidth = fm.horizontalAdvance(QStringLiteral("100 km"));
    m_SmallHeight = fm.height();
    m_SmallAscent = fm.ascent();
    m_SmallDescent = fm.descent();
  }
  return m_Small;
}

bool CViewMap::BaseCurrent(int w, int h, qreal dpr, const QFont& small) const {
  const views::CMapViewport& view = m_Plot.View();
  const views::CMapTrack& track = m_Plot.Track();
  return m_BaseValid && m_Base.size() == QSize(qRound(w * dpr), qRound(h * dpr)) &&
         m_Base.devicePixelRatio() == dpr && m_BaseScale == view.Scale() &&
         m_BaseCentre == view.Centre() && m_BaseRings == m_Plot.Geometry().rings &&
         m_BaseLine == m_DrawLine && m_BaseFont == small && track.Count() >= m_BaseFixes &&
         (m_BaseFixes == 0 || track.Fix(0) == m_BaseFirst);
}

void CViewMap::DrawGrid(QPainter& p, int w, int h, const QFont& small) {
  const views::CMapViewport& view = m_Plot.View();
  p.setClipRect(QRect(0, 0, w, h));
  p.setFont(small);
  p.setPen(QPen(Qt::black, 1));
  const views::PlotPoint o = view.ToPlot({0, 0});
  if (o.y >= 0 && o.y < h)
    p.drawLine(QPointF(0, std::floor(o.y) + 0.5), QPointF(w, std::floor(o.y) + 0.5));
  if (o.x >= 0 && o.x < w)
    p.drawLine(QPointF(std::floor(o.x) + 0.5, 0), QPointF(std::floor(o.x) + 0.5, h));
  const std::vector<views::RingMark> rings =
      views::PlaceRings(view, m_Plot.Geometry().rings, m_RingLabelWidth, m_SmallHeight);
  p.setRenderHint(QPainter::Antialiasing);
  for (const views::RingMark& r : rings) {
    if (!r.drawn) continue;
    p.setPen(QPen(Qt::black, 1));
    p.drawPolyline(Polygon(views::CirclePolyline(o, r.radius, w, h)));
    if (r.labelled) {
      p.setPen(kRingLabel);
      // At a place between pixels: drawn as drawText draws it.
      p.drawText(QPointF(r.labelAt.x, r.labelAt.y - m_SmallDescent),
                 QString::fromStdString(r.text));
    }
  }
  p.setRenderHint(QPainter::Antialiasing, false);
}

void CViewMap::DrawTrack(QPainter& p, int w, int h) {
  // What the kept picture holds of the track, drawn at once: every piece of
  // the line, then the older fixes' dots over it.
  const views::CMapViewport& view = m_Plot.View();
  const views::CMapTrack& track = m_Plot.Track();
  const std::size_t count = track.Count();
  m_OldDots.clear();
  p.setClipRect(QRect(0, 0, w, h));
  if (m_DrawLine && count > 1) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTrackLine, 1));
    for (std::size_t i = 1; i < count; ++i) {
      const auto cut =
          views::ClipSegment(view.ToPlot(track.Fix(i - 1)), view.ToPlot(track.Fix(i)), w, h);
      if (cut) p.drawLine(QPointF((*cut)[0].x, (*cut)[0].y), QPointF((*cut)[1].x, (*cut)[1].y));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  const QColor colour = OldDotColour();
  for (std::size_t i = 0; i + 7 < count; ++i) {
    const views::PlotPoint at = view.ToPlot(track.Fix(i));
    if (!view.Contains(at)) continue;
    const QRect dot = DotRect(at);
    if (!m_OldDots.empty() && m_OldDots.back() == dot.topLeft()) continue;
    m_OldDots.push_back(dot.topLeft());
    p.fillRect(dot, colour);
  }
}

void CViewMap::PaintCanvas(QPainter& p) {
  const int w = std::max(1, m_Canvas->width()), h = std::max(1, m_Canvas->height());
  const qreal dpr = m_Canvas->devicePixelRatioF();
  m_Plot.SetSize(w, h);
  const QFont& small = SmallFont();
  const views::CMapViewport& view = m_Plot.View();
  const Window window{QSize(w, h), dpr, view.Scale(), view.Centre(), m_Plot.Geometry().rings,
                      m_DrawLine};
  if (!BaseCurrent(w, h, dpr, small) && !(m_Painted == window)) {
    // The window onto the map moved since it was last painted (following a
    // fast receiver it moves at every delivery): the kept picture would be
    // drawn anew for this one paint, so it is drawn straight into the
    // window, and kept only once the window stays where it is.
    p.fillRect(QRect(0, 0, w, h), kBackground);
    DrawGrid(p, w, h, small);
    DrawTrack(p, w, h);
    m_BaseValid = false;
  } else {
    Prepare();
    p.drawImage(QPointF(0, 0), m_Base);
  }
  m_Painted = window;
  DrawOverlay(p);
}

void CViewMap::RenderBase(int w, int h, qreal dpr, const QFont& small) {
  // The cross through the origin and the rings about it, with their labels:
  // on the line's layer when there is a line, else straight on the base.
  const views::CMapViewport& view = m_Plot.View();
  QImage& under = m_DrawLine ? m_Lines : m_Base;
  if (under.size() != QSize(qRound(w * dpr), qRound(h * dpr)) || under.devicePixelRatio() != dpr ||
      !under.isDetached())
    under = MakeImage(QSize(w, h), dpr, kBackground);
  else
    under.fill(kBackground);
  {
    QPainter p(&under);
    DrawGrid(p, w, h, small);
  }
  if (m_DrawLine) {
    if (m_Dots.size() != m_Lines.size() || m_Dots.devicePixelRatio() != dpr) {
      m_Dots = QImage(m_Lines.size(), QImage::Format_ARGB32_Premultiplied);
      m_Dots.setDevicePixelRatio(dpr);
    }
    m_Dots.fill(Qt::transparent);
    CopyImage(m_Lines, m_Base);
  } else {
    // No line: the layers are not needed.
    m_Lines = QImage();
    m_Dots = QImage();
  }
  m_OldDots.clear();
  m_BaseValid = true;
  m_BaseFixes = 0;
  m_BaseScale = view.Scale();
  m_BaseCentre = view.Centre();
  m_BaseRings = m_Plot.Geometry().rings;
  m_BaseLine = m_DrawLine;
  m_BaseFont = small;
  m_BaseFirst = {};
}

void CViewMap::ExtendBase(int w, int h) {
  // The fixes that came since: their pieces of the line go under every dot
  // drawn so far, and the fixes that are now among the older ones get their
  // dot. A fix keeps its own colour while it is one of the newest.
  const views::CMapViewport& view = m_Plot.View();
  const views::CMapTrack& track = m_Plot.Track();
  const std::size_t count = track.Count();
  if (count == 0) return;
  const std::size_t oldDots = count > 7 ? count - 7 : 0;  // colour 0: the eighth newest and older
  const std::size_t drawnDots = m_BaseFixes > 7 ? m_BaseFixes - 7 : 0;
  if (m_DrawLine && count > 1) {
    QPainter lines(&m_Lines);
    lines.setClipRect(QRect(0, 0, w, h));
    lines.setRenderHint(QPainter::Antialiasing);
    lines.setPen(QPen(kTrackLine, 1));
    for (std::size_t i = std::max<std::size_t>(m_BaseFixes, 1); i < count; ++i) {
      const auto cut =
          views::ClipSegment(view.ToPlot(track.Fix(i - 1)), view.ToPlot(track.Fix(i)), w, h);
      if (!cut) continue;
      const QPointF a((*cut)[0].x, (*cut)[0].y), b((*cut)[1].x, (*cut)[1].y);
      lines.drawLine(a, b);
      // The piece with its smoothed edge, and the dots over it.
      const QRect r = DeviceRect(QRectF(a, b).normalized().adjusted(-2, -2, 2, 2), m_Lines);
      CopyPixels(m_Lines, m_Base, r);
      OverlayDots(m_Dots, m_Base, r);
    }
  }
  if (oldDots > drawnDots) {
    const QColor colour = OldDotColour();
    QPainter base(&m_Base);
    base.setClipRect(QRect(0, 0, w, h));
    QPainter dots;
    if (m_DrawLine) {
      dots.begin(&m_Dots);
      dots.setClipRect(QRect(0, 0, w, h));
    }
    for (std::size_t i = drawnDots; i < oldDots; ++i) {
      const views::PlotPoint at = view.ToPlot(track.Fix(i));
      if (!view.Contains(at)) continue;
      const QRect dot = DotRect(at);
      // A dot on a dot already there adds nothing.
      if (!m_OldDots.empty() && m_OldDots.back() == dot.topLeft()) continue;
      m_OldDots.push_back(dot.topLeft());
      if (m_DrawLine) dots.fillRect(dot, colour);
      base.fillRect(dot, colour);
    }
  }
  m_BaseFixes = count;
  m_BaseFirst = track.Fix(0);
}

void CViewMap::Prepare() {
  const int w = std::max(1, m_Canvas->width()), h = std::max(1, m_Canvas->height());
  const qreal dpr = m_Canvas->devicePixelRatioF();
  m_Plot.SetSize(w, h);
  const QFont& small = SmallFont();
  // What stays from one fix to the next (the cross, the rings, the line
  // and the older fixes) is kept and only extended while the window onto
  // the map stays where it is; the error circle, the newest fixes, the
  // scale bar and the frame are drawn over it when painted.
  if (!BaseCurrent(w, h, dpr, small)) RenderBase(w, h, dpr, small);
  if (m_Dirty || m_BaseFixes != m_Plot.Track().Count()) ExtendBase(w, h);
  m_Dirty = false;
}

void CViewMap::DrawOverlay(QPainter& p) {
  const int w = std::max(1, m_Canvas->width()), h = std::max(1, m_Canvas->height());
  const views::CMapViewport& view = m_Plot.View();
  const views::CMapTrack& track = m_Plot.Track();
  const QRect plot(0, 0, w, h);
  p.setClipRect(plot);
  p.setFont(SmallFont());

  // The receiver's error estimate round the current fix, under the dots.
  const std::optional<views::WorldPoint> current = m_Plot.Current();
  if (current && m_Plot.Accuracy()) {
    QRectF covered;
    p.setRenderHint(QPainter::Antialiasing);
    const views::PlotPoint c = view.ToPlot(*current);
    const double radius = *m_Plot.Accuracy() / view.Scale();
    if (radius >= 1) {
      const std::vector<views::PlotPoint> circle = views::CirclePolyline(c, radius, w, h);
      if (!circle.empty()) {
        const QPolygonF polygon = Polygon(circle);
        covered = polygon.boundingRect();
        if (view.Contains(c)) {
          QColor fill = kAccuracy;
          fill.setAlpha(40);
          p.setPen(Qt::NoPen);
          p.setBrush(fill);
          FillInBands(p, polygon, plot);
          p.setBrush(Qt::NoBrush);
        }
        p.setPen(QPen(kAccuracy, 1));
        p.drawPolyline(polygon);
      }
    }
    const double metres = *m_Plot.Accuracy();
    auto ehpe = m_EhpeTexts.constFind(metres);
    if (ehpe == m_EhpeTexts.constEnd()) {
      if (m_EhpeTexts.size() > 4096) m_EhpeTexts.clear();
      ehpe = m_EhpeTexts.insert(metres, QStringLiteral("EHPE %1 m").arg(metres, 0, 'f', 1));
    }
    const CShapedTexts::Text& text = m_Texts.Get(*ehpe, SmallFont(), p.device());
    const QPointF at(w - 6 - text.advance, h - 6 - m_SmallDescent);
    p.setPen(kAccuracy);
    CShapedTexts::Draw(p, at, text);
    covered |= QRectF(at.x(), at.y() - m_SmallAscent, text.advance, m_SmallHeight);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The older fixes' dots lie over the circle and the text.
    const QRectF near = covered.adjusted(-3, -3, 3, 3);
    if (!covered.isEmpty()) {
      const QColor colour = OldDotColour();
      for (const QPoint& dot : m_OldDots) {
        const QRect r(dot, QSize(3, 3));
        if (near.intersects(r)) p.fillRect(r, colour);
      }
    }
  }

  // The newest fixes in their colours, oldest first so that the newest
  // lies on top; those outside the plot are not drawn.
  for (std::size_t i = track.Count() > 7 ? track.Count() - 7 : 0; i < track.Count(); ++i) {
    const views::PlotPoint at = view.ToPlot(track.Fix(i));
    if (!view.Contains(at)) continue;
    const zelvo::views::Rgb c = views::kMapDotColours[static_cast<std::size_t>(track.Colour(i))];
    DrawDot(p, at, QColor(c.r, c.g, c.b));
  }

  // Scale bar at the bottom left.
  if (m_BarScale != view.Scale() || m_BarWidth != w) {
    m_BarScale = view.Scale();
    m_BarWidth = w;
    m_ScaleBar = views::ChooseScaleBar(view.Scale(), std::max(40, w / 4));
    m_ScaleBarText = QString::fromStdString(m_ScaleBar.text);
  }
  const views::ScaleBar& bar = m_ScaleBar;
  if (bar.pixels >= 4) {
    const double x0 = 8, y0 = h - 8;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(x0, y0), QPointF(x0 + bar.pixels, y0));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(x0, y0 - 4), QPointF(x0, y0 + 1));
    p.drawLine(QPointF(x0 + bar.pixels, y0 - 4), QPointF(x0 + bar.pixels, y0 + 1));
    CShapedTexts::Draw(p, QPointF(x0, y0 - 5 - m_SmallDescent),
                       m_Texts.Get(m_ScaleBarText, SmallFont(), p.device()));
  }

  // The frame.
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

const QImage& CViewMap::MapImage() {
  // The picture the window shows, drawn into an image over the kept one.
  Prepare();
  CopyImage(m_Base, m_Map);
  QPainter p(&m_Map);
  DrawOverlay(p);
  return m_Map;
}

void CViewMap::CurrentAsOrigin() {
  const std::string lat = m_Model.LatText().empty() ? m_Settings.lat : m_Model.LatText();
  const std::string lon = m_Model.LonText().empty() ? m_Settings.lon : m_Model.LonText();
  if (CIniFile* ini = EnvIni(this, m_Env)) {
    ini->WriteString(zelvo::CMapViewSettings::kSection, "Lat", lat);
    ini->WriteString(zelvo::CMapViewSettings::kSection, "Lon", lon);
  }
  OnUpdate(kHintSettings, nullptr);
}

bool CViewMap::OpenKmlTrack() {
  zelvo::CLogSettings log;
  if (CIniFile* ini = EnvIni(this, m_Env)) log.Load(*ini);
  const QFileInfo file(QString::fromStdString(log.kmlPath));
  if (!file.isFile()) {
    const std::string text = "The KML track " + log.kmlPath + " does not exist.";
    if (IPrompt* prompt = EnvPrompt(this, m_Env))
      prompt->MessageBox(text.c_str(), kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    return false;
  }
  const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
  return m_OpenUrl ? m_OpenUrl(url) : QDesktopServices::openUrl(url);
}

bool CViewMap::OpenSettings() {
  CDlgMap::Values values;
  values.scale = m_Plot.View().Scale();
  values.lat = m_Settings.lat;
  values.lon = m_Settings.lon;
  values.rings = {m_Settings.ring0, m_Settings.ring1, m_Settings.ring2};
  CDlgMap dlg(values, EnvPrompt(this, m_Env), this);
  if (dlg.exec() != QDialog::Accepted) return false;
  const CDlgMap::Values& v = dlg.Result();
  m_Settings.scale = zelvo::CMapViewSettings::FormatScale(v.scale);
  m_Settings.lat = v.lat;
  m_Settings.lon = v.lon;
  m_Settings.ring0 = v.rings[0];
  m_Settings.ring1 = v.rings[1];
  m_Settings.ring2 = v.rings[2];
  if (CIniFile* ini = EnvIni(this, m_Env)) m_Settings.Save(*ini);
  OnUpdate(kHintSettings, nullptr);
  return true;
}

bool CViewMap::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Canvas) {
    switch (event->type()) {
      case QEvent::Resize:
        m_Plot.SetSize(m_Canvas->width(), m_Canvas->height());
        m_Dirty = true;
        break;
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          m_Dragging = false;
          OpenSettings();
          return true;
        }
        break;
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
          m_Dragging = true;
          m_DragFrom = e->position();
          m_Canvas->setCursor(Qt::ClosedHandCursor);
          return true;
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_Dragging && (e->buttons() & Qt::LeftButton)) {
          const QPointF d = e->position() - m_DragFrom;
          m_DragFrom = e->position();
          if (!d.isNull()) {
            m_Plot.PanBy(d.x(), d.y());
            SetFollow(m_Plot.Following());
          }
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_Dragging) {
          m_Dragging = false;
          m_Canvas->unsetCursor();
          return true;
        }
        if (e->button() == Qt::RightButton) {
          OpenSettings();
          return true;
        }
        break;
      }
      case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const int notches = e->angleDelta().y();
        if (notches != 0) {
          m_Plot.ZoomAt(std::pow(kWheelZoom, notches / 120.0),
                        {e->position().x(), e->position().y()});
          Changed();
        }
        return true;
      }
      default:
        break;
    }
  }
  return CView::eventFilter(watched, event);
}

void CViewMap::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      m_Plot.Zoom(kKeyZoom);
      Changed();
      return;
    case Qt::Key_Minus:
      m_Plot.Zoom(1 / kKeyZoom);
      Changed();
      return;
    default:
      CView::keyPressEvent(event);
  }
}

void CViewMap::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Reflow(event->size().width());
}

void CViewMap::Push() {
  const F& f = m_Model.Fields();
  SetFormText(m_Fields[1194], f.timeLabel.empty() ? std::string("GPS Time") : f.timeLabel + ":");
  m_Captions[1184]->setText(
      QString::fromUtf8(f.altLabel.empty() ? kAltCaptions[0] : f.altLabel.c_str()));
  for (const Field& field : kFields) SetFormText(m_Fields[field.id], f.*field.text);
}

}  // namespace zelvo::gui
