#include "views/view_radar.h"

#include <QMouseEvent>
#include <QPainter>
#include <charconv>
#include <cmath>

#include "dialogs/dlg_radar_config.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "settings/settings.h"

namespace zelvo::gui {
namespace {

const QColor kGreen(20, 210, 20);
const QColor kRed(255, 0, 0);

QString FormatVelocity(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

QPoint Q(views::PixelPoint p) {
  return {p.x, p.y};
}

// A rectangle given by its exclusive right and bottom, as the outline a pen
// of one pixel draws inside it.
QRect Outline(const views::PixelRect& r) {
  return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

}  // namespace

CViewRadar::CViewRadar(QWidget* parent) : CView(kSlotRadar, parent), m_Model(EnvSteadyMs({})) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(views::kRadarMinimumSide, views::kRadarMinimumSide);
}

double CViewRadar::ParseOuterRadVel(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  if (text[at] == '+') ++at;
  double v = 0;
  const auto r = std::from_chars(text.data() + at, text.data() + text.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

void CViewRadar::OnInitialUpdate() {
  CView::OnInitialUpdate();
  OnUpdate(kHintSettings, nullptr);
  m_Model.ClearPending();
  OnUpdate(kHintInitial, nullptr);
}

void CViewRadar::OnUpdate(int hint, CData* store) {
  switch (hint & 0xFFFF) {
    case kHintMessage:
      // The scene is drawn when the view is painted: of all the messages
      // of one delivery only the last scene is seen.
      if (store != nullptr && m_Model.OnMessage(*store, EnvSteadyMs(m_Env))) {
        m_HaveScene = true;
        m_SceneDirty = true;
        update();
      }
      break;
    case kHintSettings:
      LoadSettings();
      if (m_HaveScene) {
        m_SceneDirty = true;
        update();
      }
      break;
    default:
      break;
  }
}

void CViewRadar::LoadSettings() {
  CIniFile* ini = EnvIni(this, m_Env);
  if (ini == nullptr) return;
  CRadarViewSettings s;
  s.Load(*ini);
  m_Orientation = s.orientation;
  m_OuterRadPos = s.outerRadPos;
  m_OuterRadVel = ParseOuterRadVel(s.outerRadVel);
}

bool CViewRadar::OpenSettings() {
  CDlgRadarConfig::Values values{m_Orientation, m_OuterRadVel, m_OuterRadPos};
  CDlgRadarConfig dlg(values, EnvPrompt(this, m_Env), this);
  if (dlg.exec() != QDialog::Accepted) return false;
  const CDlgRadarConfig::Values& v = dlg.Result();
  if (CIniFile* ini = EnvIni(this, m_Env)) {
    CRadarViewSettings s;
    s.orientation = v.orientation;
    s.outerRadPos = v.outerRadPos;
    s.outerRadVel = FormatVelocity(v.outerRadVel).toStdString();
    s.Save(*ini);
  }
  OnUpdate(kHintSettings, nullptr);
  return true;
}

void CViewRadar::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Relayout();
}

void CViewRadar::Relayout() {
  const qreal dpr = devicePixelRatioF();
  m_Geometry = views::LayoutRadar(width(), height());
  // The circles on black over the whole client area; the plot square sits
  // in its middle.
  m_Background = MakeImage(size().expandedTo(QSize(1, 1)), dpr, Qt::black);
  QPainter b(&m_Background);
  b.setRenderHint(QPainter::Antialiasing);
  b.setPen(QPen(kGreen, views::RadarPenWidth(1.0, dpr)));
  b.setBrush(Qt::black);
  b.drawEllipse(QRectF(Outline(m_Geometry.Outer())));
  b.drawEllipse(QRectF(Outline(m_Geometry.Inner())));
  b.end();
  m_Canvas = MakeImage(size().expandedTo(QSize(1, 1)), dpr, Qt::black);
  if (m_HaveScene) {
    DrawScene();
  } else {
    QPainter p(&m_Canvas);
    p.drawImage(QPoint(0, 0), m_Background);
  }
  update();
}

void CViewRadar::DrawScene() {
  if (m_Canvas.isNull()) {
    Relayout();
    return;
  }
  m_SceneDirty = false;
  const views::RadarScene& scene = m_Model.Scene();
  const views::RadarGeometry& g = m_Geometry;
  const qreal dpr = m_Canvas.devicePixelRatio();
  const double line = views::RadarPenWidth(g.scale, dpr);
  QPainter p(&m_Canvas);
  p.drawImage(QPoint(0, 0), m_Background);

  // Velocity arrow; the NMEA plot has none and is always north up.
  const double rotation = scene.nmea ? 0.0 : views::RadarRotation(m_Orientation, scene.heading);
  const int length = scene.nmea ? 0 : views::ArrowLength(scene.speed, m_OuterRadVel, g.r);
  if (length > 0) {
    const views::RadarArrow a = views::ArrowAt(g, length, scene.heading + rotation);
    p.setPen(QPen(kRed, line));
    p.drawLine(Q(a.tail), Q(a.tip));
    p.drawLine(Q(a.tip), Q(a.head1));
    p.drawLine(Q(a.tip), Q(a.head2));
  }

  // North mark, centred on the outer circle.
  const QFont label = ArialFont(views::RadarLabelPixels(g.scale), true);
  p.setFont(label);
  const QFontMetrics fm(label);
  const QPoint north = Q(views::NorthMark(g, rotation));
  const QRect nBox(north.x() - fm.horizontalAdvance(QLatin1Char('N')) / 2,
                   north.y() - fm.height() / 2, fm.horizontalAdvance(QLatin1Char('N')),
                   fm.height());
  p.fillRect(nBox, Qt::black);
  p.setPen(kGreen);
  p.drawText(nBox, Qt::AlignCenter, QStringLiteral("N"));

  // Satellites.
  p.setRenderHint(QPainter::Antialiasing);
  for (const views::RadarSatellite& s : scene.satellites) {
    const QColor colour = SatQColor(s.colour);
    const std::string text = views::SatelliteLabel(s.svid);
    const views::PixelPoint at = views::SatellitePoint(g, s.elevationDeg, s.azimuthDeg, rotation);
    const views::SatelliteSymbol sym = views::SymbolAt(at, s.colour == views::SatColour::kRed,
                                                       static_cast<int>(text.size()), g.scale);
    p.setPen(QPen(colour, line));
    p.setBrush(colour);
    p.drawEllipse(QRectF(Outline(sym.body)));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLine(Q(sym.armRight[0]), Q(sym.armRight[1]));
    p.drawLine(Q(sym.armLeft[0]), Q(sym.armLeft[1]));
    if (sym.brackets) {
      const QPoint right[] = {Q(sym.right[0]), Q(sym.right[1]), Q(sym.right[2]), Q(sym.right[3])};
      const QPoint left[] = {Q(sym.left[0]), Q(sym.left[1]), Q(sym.left[2]), Q(sym.left[3])};
      p.drawPolyline(right, 4);
      p.drawPolyline(left, 4);
    } else {
      p.drawLine(Q(sym.right[0]), Q(sym.right[1]));
      p.drawLine(Q(sym.left[0]), Q(sym.left[1]));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    // The label in the middle of the body, whatever the font's size.
    p.drawText(QRect(Outline(sym.body)).adjusted(-4, -4, 5, 5), Qt::AlignCenter,
               QString::fromStdString(text));
  }
  p.end();
}

void CViewRadar::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (m_Canvas.isNull())
    Relayout();
  else if (m_SceneDirty)
    DrawScene();
  const QRect r = event->rect();
  const qreal dpr = m_Canvas.devicePixelRatio();
  p.drawImage(r, m_Canvas, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void CViewRadar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OpenSettings();
  CView::mouseDoubleClickEvent(event);
}

void CViewRadar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) OpenSettings();
  CView::mouseReleaseEvent(event);
}

}  // namespace zelvo::gui
