#include "views/view_map.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>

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
  const char* caption;  // null: the time label field
  std::string F::*text;
  int row, column, span;
};

// The bar's fields in three pairs of columns.
const Field kFields[] = {
    {1193, nullptr, &F::time, 0, 0, 1},       {1192, "Week:", &F::week, 0, 2, 1},
    {1187, "Mode:", &F::mode, 0, 4, 1},       {1182, "Lat:", &F::lat, 1, 0, 1},
    {1183, "Lon:", &F::lon, 1, 2, 1},         {1184, "Alt (m):", &F::alt, 1, 4, 1},
    {1185, "Heading:", &F::heading, 2, 0, 1}, {1186, "Speed (m/s):", &F::speed, 2, 2, 1},
    {1188, "HDOP:", &F::hdop, 2, 4, 1},       {1189, "Fix:", &F::fix, 3, 0, 1},
    {1190, "SVs:", &F::svCount, 3, 2, 1},     {1191, "SV List:", &F::svList, 4, 0, 5},
};

constexpr int kMinMapStrip = 60;  // pixels of map below the bar at least

QColor WindowColour() {
  return Qt::white;
}

// The map bitmap, shown at its own size inside the scroll area.
class MapCanvas : public QWidget {
 public:
  MapCanvas(const QImage* image, QWidget* parent) : QWidget(parent), m_Image(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    const QRect r = event->rect();
    const qreal dpr = m_Image->devicePixelRatio();
    p.drawImage(r, *m_Image, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
  }

 private:
  const QImage* m_Image;
};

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
  m_Clear = new QPushButton(QStringLiteral("&Clear"), bar);
  m_Clear->setObjectName(QStringLiteral("ctl1180"));
  m_Origin = new QPushButton(QStringLiteral("Current as &Origin"), bar);
  m_Origin->setObjectName(QStringLiteral("ctl1181"));
  m_GoogleEarth = new QPushButton(QStringLiteral("Google Earth"), bar);
  m_GoogleEarth->setObjectName(QStringLiteral("ctl2141"));
  m_GoogleEarth->hide();
  buttons->addWidget(m_Clear);
  buttons->addWidget(m_Origin);
  buttons->addWidget(m_GoogleEarth);
  buttons->addStretch(1);
  barLayout->addLayout(buttons);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(1);
  QLabel* timeLabel = FormLabel(bar, 1194);
  timeLabel->setText(QStringLiteral("GPS Time:"));
  m_Fields[1194] = timeLabel;
  for (const Field& f : kFields) {
    QWidget* caption = f.caption != nullptr ? new QLabel(QString::fromUtf8(f.caption), bar)
                                            : static_cast<QWidget*>(timeLabel);
    grid->addWidget(caption, f.row, f.column);
    QLabel* value = FormLabel(bar, f.id);
    value->setMinimumWidth(70);
    if (f.span > 1) value->setWordWrap(true);
    m_Fields[f.id] = value;
    grid->addWidget(value, f.row, f.column + 1, 1, f.span);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(5, 2);
  barLayout->addLayout(grid);
  layout->addWidget(bar);

  m_Scroll = new QScrollArea(this);
  m_Scroll->setAlignment(Qt::AlignCenter);
  m_Scroll->setFrameShape(QFrame::NoFrame);
  m_Scroll->setBackgroundRole(QPalette::Base);
  m_Canvas = new MapCanvas(&m_Map, m_Scroll);
  m_Canvas->setObjectName(QStringLiteral("MapCanvas"));
  m_Canvas->installEventFilter(this);
  m_Scroll->viewport()->installEventFilter(this);
  m_Scroll->setWidget(m_Canvas);
  layout->addWidget(m_Scroll, 1);

  connect(m_Clear, &QPushButton::clicked, this, &CViewMap::Clear);
  connect(m_Origin, &QPushButton::clicked, this, &CViewMap::CurrentAsOrigin);
  connect(m_GoogleEarth, &QPushButton::clicked, this, &CViewMap::OpenKmlTrack);
  m_Map = MakeImage(QSize(1, 1), 1, WindowColour());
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

void CViewMap::OnInitialUpdate() {
  CView::OnInitialUpdate();
  LoadSettings();
  Layout();
  // The frame keeps the bar's rows whole and a strip of the map: a frame is
  // no window of its own, so the layout's minimum does not bind it.
  const QSize bar = m_Bar->minimumSizeHint().expandedTo(QSize(0, m_Bar->sizeHint().height()));
  const int strip = std::max(kMinMapStrip, m_Scroll->minimumSizeHint().height());
  setMinimumSize(bar.width(), bar.height() + strip);
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->setMinimumSize(frame->minimumSizeHint().expandedTo(frame->minimumSize()));
}

void CViewMap::LoadSettings() {
  m_Settings = zelvo::CMapViewSettings();
  if (CIniFile* ini = EnvIni(this, m_Env)) m_Settings.Load(*ini);
}

void CViewMap::Layout() {
  m_Geometry = views::LayoutMap(m_Settings);
  const views::MapGeometry& g = m_Geometry;
  const QSize size(g.size, g.size);
  m_Map = MakeImage(size, devicePixelRatioF(), WindowColour());
  {
    QPainter p(&m_Map);
    p.setPen(QPen(Qt::black, 1));
    const int right = g.size - 1, bottom = g.size - 1;
    p.drawRect(QRect(0, 0, right, bottom));
    p.drawLine(0, g.size / 2, right, g.size / 2);
    p.drawLine(g.size / 2, 0, g.size / 2, bottom);
    p.setRenderHint(QPainter::Antialiasing);
    for (int r : g.ringRadius)
      if (r > 0) p.drawEllipse(QPointF(g.cx + 0.5, g.cy + 0.5), r, r);
  }
  m_Background = m_Map;
  m_Track.Clear();
  m_Canvas->setFixedSize(size);
  m_LaidOut = true;
  // The origin in the middle of the window.
  QScrollBar* h = m_Scroll->horizontalScrollBar();
  QScrollBar* v = m_Scroll->verticalScrollBar();
  h->setValue((h->maximum() + h->minimum()) / 2);
  v->setValue((v->maximum() + v->minimum()) / 2);
  m_Canvas->update();
}

void CViewMap::OnUpdate(int hint, CData* store) {
  switch (hint & 0xFFFF) {
    case kHintMessage: {
      if (store == nullptr) return;
      if (store->mid != 2 && store->mid != 41 && store->mid != 255) return;
      const views::CMapModel::Result r = m_Model.OnMessage(*store, Target());
      if (r.fields) RefreshLater();
      if (r.plot && m_LaidOut) Plot(*r.plot);
      break;
    }
    case kHintSettings:
      LoadSettings();
      Layout();
      break;
    case kHintSourceOpened:
      if (m_LaidOut) Clear();
      break;
    default:
      break;
  }
}

void CViewMap::Plot(const views::MapPosition& pos) {
  m_Track.Plot(m_Geometry, pos.lat, pos.lon, pos.alt);
  QPainter p(&m_Map);
  QRect dirty;
  for (int i = 0; i < m_Track.DotCount(); ++i) {
    const views::MapDot& d = m_Track.Dots()[static_cast<std::size_t>(i)];
    const zelvo::views::Rgb c = views::kMapDotColours[static_cast<std::size_t>(d.colour)];
    const QRect dot(d.at.x - 1, d.at.y - 1, 3, 3);
    p.fillRect(dot, QColor(c.r, c.g, c.b));
    dirty |= dot;
  }
  p.end();
  m_Canvas->update(dirty);
}

void CViewMap::Clear() {
  m_Map = m_Background;
  m_Track.Clear();
  m_Canvas->update();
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
  values.scale = m_Geometry.metresPerPixel;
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
  if (watched == m_Canvas || watched == m_Scroll->viewport()) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      OpenSettings();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      OpenSettings();
      return true;
    }
  }
  return CView::eventFilter(watched, event);
}

void CViewMap::Push() {
  const F& f = m_Model.Fields();
  SetFormText(m_Fields[1194], f.timeLabel.empty() ? std::string("GPS Time") : f.timeLabel + ":");
  for (const Field& field : kFields) SetFormText(m_Fields[field.id], f.*field.text);
}

}  // namespace zelvo::gui
