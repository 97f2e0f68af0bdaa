/*
 * Draws the sky plot of the satellites in three layers. Relayout rebuilds a background of circles,
 * elevation rings and their labels on every resize. DrawScene puts the background, the velocity
 * arrow, the compass points and the satellites with their labels onto a canvas, and paintEvent
 * copies the exposed part of that canvas to the widget. Messages go to the model, and a new scene
 * is drawn only when its key of pixel positions differs from the key drawn last. The label
 * requests and places kept by DrawScene, together with m_Drawn, serve the tooltips' hit-testing.
 */
#include "views/view_radar.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "dialogs/dlg_radar_config.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "settings/settings.h"
#include "views_model/channel_state.h"

namespace zelvo::gui {
namespace {

// Green for the circles and the N mark, dim green for the dotted rings and their labels, grey for
// E, S and W, red for the velocity arrow.
const QColor kGreen(20, 210, 20);
const QColor kDimGreen(20, 120, 20);
const QColor kCompassGrey(150, 150, 150);
const QColor kRed(255, 0, 0);
constexpr double kPi = 3.141592653589793;

// Fixed notation with two decimals, independent of the locale: 12.5 becomes "12.50", which
// ParseOuterRadVel reads back.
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
  // Example: left 10 and right 20 give width 9; a one-pixel pen then covers columns 10 to 19.
  return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

// The filled area itself: left 10 and right 20 give width 10, filling columns 10 to 19.
QRect Area(const views::PixelRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Text on a satellite's colour: white on the dark blue, black on the rest.
QColor InkOn(const QColor& c) {
  // The grey level is out of 255, so only dark colours (below 100) take white ink.
  return qGray(c.rgb()) < 100 ? Qt::white : Qt::black;
}

// A text centred on a point over a black patch, so that it reads over the
// circles.
void MarkAt(QPainter& p, QPoint at, const QString& text, const QColor& colour) {
  // The black patch is the text's advance wide and one font height tall, centred on the point, so
  // the text covers whatever ring passes under it.
  const QFontMetrics fm(p.font());
  const int w = fm.horizontalAdvance(text);
  const QRect box(at.x() - w / 2, at.y() - fm.height() / 2, w, fm.height());
  p.fillRect(box, Qt::black);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

// Where a line from the centre c meets the rectangle r first.
QPoint NearestOn(const QRect& r, QPoint c) {
  // Clamps each coordinate into r, giving the point of r nearest to c: with r from (10,10) to
  // (20,20) and c at (0,50), the result is (10,20).
  return {std::clamp(c.x(), r.left(), r.right()), std::clamp(c.y(), r.top(), r.bottom())};
}

}  // namespace

CViewRadar::CViewRadar(QWidget* parent) : CView(kSlotRadar, parent), m_Model(EnvSteadyMs({})) {
  // paintEvent fills the whole exposed rectangle from the canvas, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(views::kRadarMinimumSide, views::kRadarMinimumSide);
}

// Skips blanks and tabs and one leading '+', which from_chars does not accept. Blank, unparsable,
// infinite or NaN text gives 0, and text after the number is ignored: " +12.5 m" gives 12.5.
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
  // Settings are loaded first, so the orientation and arrow scale are in place before the model's
  // pending state is cleared and the initial hint is sent.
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
        // Satellites move a pixel every few seconds: a scene that puts
        // nothing elsewhere leaves the picture as it is, and only gives
        // the tooltips its satellites' newest states and signals.
        SceneKey(m_NewKey);
        // Equal keys mean the same satellites, in the same order, at the same pixels. This is why
        // the tooltips can keep indexing m_Drawn with the label places of the last drawing.
        if (m_SceneDirty || m_Canvas.isNull() || m_NewKey != m_DrawnKey) {
          m_SceneDirty = true;
          update();
        } else {
          // Only the satellites' data is replaced, so that tooltips show the newest states while
          // the picture stays as it is.
          m_Drawn = m_Model.Scene().satellites;
        }
      }
      break;
    case kHintSettings:
      LoadSettings();
      // Orientation and outer velocity change the rotation and the arrow length, so a scene
      // already shown is drawn again.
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
  // Without an ini the current values stay as they are.
  if (ini == nullptr) return;
  CRadarViewSettings s;
  s.Load(*ini);
  m_Orientation = s.orientation;
  m_OuterRadPos = s.outerRadPos;
  m_OuterRadVel = ParseOuterRadVel(s.outerRadVel);
}

bool CViewRadar::OpenSettings() {
  CDlgRadarConfig::Values values{m_Orientation, m_OuterRadVel, m_OuterRadPos};
  // The dialog opens on the current values. On OK they are saved to the ini and then read back
  // through kHintSettings, so the view keeps the velocity as rounded to two decimals. Without an
  // ini the dialog's result is not applied.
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
  // Dotted rings at 30 and 60 degrees of elevation, and the elevation of
  // every ring written where it crosses the lower right diagonal.
  const views::RadarGeometry& g = m_Geometry;
  QPen dotted(kDimGreen, views::RadarPenWidth(1.0, dpr), Qt::DotLine);
  b.setPen(dotted);
  b.setBrush(Qt::NoBrush);
  // The centre of the centre pixel; each radius is shortened by half a pixel to match the outlines
  // drawn through Outline.
  const QPointF c(g.centre.x + 0.5, g.centre.y + 0.5);
  for (const int el : {30, 60}) {
    // Elevation 0 lies at the full radius and 90 at the centre: with r = 90, the 30° ring has
    // radius 60 and the 60° ring radius 30.
    const double radius = (1 - el / 90.0) * g.r;
    b.drawEllipse(c, radius - 0.5, radius - 0.5);
  }
  b.setFont(ArialFont(std::max(8, views::RadarLabelPixels(g.scale) - 2), false));
  const struct {
    int radius;
    const char* text;
  } rings[] = {{g.r, "0\u00B0"},
               {static_cast<int>(2 * g.r / 3.0), "30\u00B0"},
               {g.InnerRadius(), "45\u00B0"},
               {static_cast<int>(g.r / 3.0), "60\u00B0"}};
  // Plots with a radius under 30 pixels get no ring labels.
  if (g.r >= 30) {
    for (const auto& ring : rings)
      MarkAt(b, Q(views::PolarPoint(g.centre, ring.radius, 0.75 * kPi)),
             QString::fromUtf8(ring.text), kDimGreen);
  }
  b.end();
  m_Canvas = MakeImage(size().expandedTo(QSize(1, 1)), dpr, Qt::black);
  if (m_HaveScene) {
    DrawScene();
  } else {
    // Every key holds at least the arrow length and the four compass marks, so an empty drawn key
    // never matches and the first message after this forces a drawing.
    m_DrawnKey.clear();
    QPainter p(&m_Canvas);
    p.drawImage(QPoint(0, 0), m_Background);
  }
  update();
}

CViewRadar::Turn CViewRadar::SceneTurn() const {
  // The NMEA plot has no arrow and is always north up.
  const views::RadarScene& scene = m_Model.Scene();
  // The empty Turn gives no rotation and an arrow length of 0, so no arrow is drawn.
  if (scene.nmea) return {};
  return {views::RadarRotation(m_Orientation, scene.heading),
          views::ArrowLength(scene.speed, m_OuterRadVel, m_Geometry.r)};
}

// Flattens every position the picture depends on: the arrow length, the arrow's four points when
// it is drawn, the four compass marks, and for each satellite its svid, colour and pixel. A change
// of geometry goes through Relayout instead.
void CViewRadar::SceneKey(std::vector<int>& key) const {
  const views::RadarScene& scene = m_Model.Scene();
  const views::RadarGeometry& g = m_Geometry;
  const auto [rotation, length] = SceneTurn();
  key.clear();
  const auto add = [&key](views::PixelPoint p) {
    key.push_back(p.x);
    key.push_back(p.y);
  };
  key.push_back(length);
  if (length > 0) {
    const views::RadarArrow a = views::ArrowAt(g, length, scene.heading + rotation);
    add(a.tail);
    add(a.tip);
    add(a.head1);
    add(a.head2);
  }
  for (int k = 0; k < 4; ++k) add(views::NorthMark(g, rotation + k * kPi / 2));
  for (const views::RadarSatellite& s : scene.satellites) {
    key.push_back(s.svid);
    key.push_back(static_cast<int>(s.colour));
    add(views::SatellitePoint(g, s.elevationDeg, s.azimuthDeg, rotation));
  }
}

void CViewRadar::DrawScene() {
  // Relayout makes the canvas and calls back here when a scene exists.
  if (m_Canvas.isNull()) {
    Relayout();
    return;
  }
  // The flag is cleared and the key recorded before drawing, so a following message with the same
  // positions leaves this picture alone.
  m_SceneDirty = false;
  SceneKey(m_DrawnKey);
  const views::RadarScene& scene = m_Model.Scene();
  const views::RadarGeometry& g = m_Geometry;
  const qreal dpr = m_Canvas.devicePixelRatio();
  const double line = views::RadarPenWidth(g.scale, dpr);
  QPainter p(&m_Canvas);
  // Starting from the background every time removes the satellites and arrow of the previous
  // scene.
  p.drawImage(QPoint(0, 0), m_Background);

  // Velocity arrow.
  const auto [rotation, length] = SceneTurn();
  if (length > 0) {
    const views::RadarArrow a = views::ArrowAt(g, length, scene.heading + rotation);
    p.setPen(QPen(kRed, line));
    p.drawLine(Q(a.tail), Q(a.tip));
    p.drawLine(Q(a.tip), Q(a.head1));
    p.drawLine(Q(a.tip), Q(a.head2));
  }

  // The compass points outside the outer circle, turned with the plot.
  const QFont label = ArialFont(views::RadarLabelPixels(g.scale), true);
  p.setFont(label);
  const QFontMetrics fm(label);
  static const std::string points[] = {"N", "E", "S", "W"};
  for (int k = 0; k < 4; ++k) {
    // As MarkAt writes them, from texts shaped once.
    const QPoint at = Q(views::NorthMark(g, rotation + k * kPi / 2));
    // The box width comes from the shaped text rather than from fm, so the patch fits what
    // DrawCentred draws.
    const int w = m_Texts.Width(label, points[k]);
    const QRect box(at.x() - w / 2, at.y() - fm.height() / 2, w, fm.height());
    p.fillRect(box, Qt::black);
    p.setPen(k == 0 ? kGreen : kCompassGrey);
    m_Texts.DrawCentred(p, box, points[k]);
  }

  // Satellites: their labels placed first, so that in a cluster each label
  // finds a place of its own beside its symbol.
  m_Drawn = scene.satellites;
  m_LabelRequests.clear();
  std::vector<std::string>& texts = m_Labels;
  texts.clear();
  std::vector<views::SatelliteSymbol> symbols;
  for (const views::RadarSatellite& s : m_Drawn) {
    std::string text = views::SatelliteLabel(s.svid);
    const views::PixelPoint at = views::SatellitePoint(g, s.elevationDeg, s.azimuthDeg, rotation);
    // The length counts the padded label, blanks included, and sizes both the symbol and the label
    // request; the text itself is trimmed, and an all-blank label becomes empty.
    const int length = static_cast<int>(text.size());
    // The number without the blank it is padded with.
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    m_LabelRequests.push_back({at, length, m_Texts.Width(label, text) + 2, fm.height()});
    symbols.push_back(views::SymbolAt(at, s.colour == views::SatColour::kRed, length, g.scale));
    texts.push_back(std::move(text));
  }
  // Labels are placed within the widget's rectangle, and the places line up by index with
  // m_LabelRequests and m_Drawn.
  m_LabelPlaces = views::PlaceRadarLabels(m_LabelRequests, g.scale, {0, 0, width(), height()});

  p.setRenderHint(QPainter::Antialiasing);
  // Leaders under the symbols.
  for (std::size_t i = 0; i < m_Drawn.size(); ++i) {
    if (!m_LabelPlaces[i].leader) continue;
    const QPoint at = Q(m_LabelRequests[i].at);
    p.setPen(QPen(SatQColor(m_Drawn[i].colour), views::RadarPenWidth(1.0, dpr)));
    p.drawLine(at, NearestOn(Area(m_LabelPlaces[i].rect), at));
  }
  for (std::size_t i = 0; i < m_Drawn.size(); ++i) {
    const QColor colour = SatQColor(m_Drawn[i].colour);
    const views::SatelliteSymbol& sym = symbols[i];
    p.setPen(QPen(colour, line));
    p.setBrush(colour);
    p.drawEllipse(QRectF(Outline(sym.body)));
    // The arms and brackets are drawn without antialiasing, and it is turned back on for the next
    // body.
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
  }
  // Labels over every symbol: in the body of a lone satellite, else on a
  // tag of the satellite's colour beside it.
  for (std::size_t i = 0; i < m_Drawn.size(); ++i) {
    const QColor colour = SatQColor(m_Drawn[i].colour);
    const views::RadarLabelPlace& place = m_LabelPlaces[i];
    QRect box = Area(place.rect);
    if (place.inside) {
      // The box grows from the body's outline by 4 pixels at top and left and by 5 at right and
      // bottom: a body from 10 to 20 gives an outline of width 9, which becomes x 6 with width 18.
      box = QRect(Outline(symbols[i].body)).adjusted(-4, -4, 5, 5);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(box), 3, 3);
    }
    p.setPen(InkOn(colour));
    m_Texts.DrawCentred(p, box, texts[i]);
  }
  p.end();
}

void CViewRadar::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (m_Canvas.isNull())
    Relayout();
  else if (m_SceneDirty)
    DrawScene();
  // The canvas is in device pixels, so the source rectangle is scaled: with a ratio of 2, the
  // rectangle (10,10,50,20) reads (20,20,100,40).
  const QRect r = event->rect();
  const qreal dpr = m_Canvas.devicePixelRatio();
  p.drawImage(r, m_Canvas, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

QString CViewRadar::ToolTipAt(QPoint pos) const {
  // The hits are indices into m_LabelRequests, and so into m_Drawn, of the last drawing.
  const std::vector<int> hits = views::RadarSatellitesAt(m_LabelRequests, m_LabelPlaces,
                                                         m_Geometry.scale, {pos.x(), pos.y()});
  QStringList parts;
  for (const int i : hits) {
    const views::RadarSatellite& s = m_Drawn[static_cast<std::size_t>(i)];
    QString state;
    if (s.hasState)
      state = QStringLiteral("%1 (%2)")
                  .arg(s.state, 2, 16, QLatin1Char('0'))
                  .toUpper()
                  .arg(QString::fromStdString(views::DescribeChannelState(s.state)));
    else
      state = QString::fromLatin1(views::ColourMeaning(s.colour));
    parts << QStringLiteral(
                 "<b>SV %1</b><br>Azimuth: %2\u00B0<br>Elevation: %3\u00B0<br>C/No: %4 dB-Hz"
                 "<br>State: %5<br>Used in fix: %6")
                 .arg(s.svid)
                 .arg(static_cast<int>(s.azimuthDeg))
                 .arg(static_cast<int>(s.elevationDeg))
                 .arg(s.cno)
                 .arg(state.toHtmlEscaped(),
                      s.usedInFix ? QStringLiteral("yes") : QStringLiteral("no"));
  }
  // Several satellites under the pointer are separated by rules; no hit gives an empty string.
  return parts.join(QStringLiteral("<hr>"));
}

bool CViewRadar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    // With nothing under the pointer any shown tooltip is hidden; the event counts as handled
    // either way.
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

void CViewRadar::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only a left double-click opens the settings; the base class still gets the event.
  if (event->button() == Qt::LeftButton) OpenSettings();
  CView::mouseDoubleClickEvent(event);
}

void CViewRadar::mouseReleaseEvent(QMouseEvent* event) {
  // A right-button release opens the settings as well, before the base class sees it.
  if (event->button() == Qt::RightButton) OpenSettings();
  CView::mouseReleaseEvent(event);
}

}  // namespace zelvo::gui
