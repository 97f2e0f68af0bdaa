#include "views/view.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "app/feed_doc.h"
#include "app/window_arrange.h"
#include "monitor/link_status.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "views/form_view.h"

namespace zelvo::gui {

namespace {

// The cover of a stale view: the content washed out towards the window
// colour, so that the values look greyed, and a band across the middle that
// says how old the data is. It follows the view's size, stays above the
// view's own children and lets the mouse through to them.
class CStaleCover : public QWidget {
 public:
  explicit CStaleCover(QWidget* view) : QWidget(view) {
    setObjectName(QStringLiteral("StaleBand"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    setGeometry(view->rect());
  }
  void SetText(const QString& text) {
    if (text == m_Text) return;
    m_Text = text;
    update();
  }
  const QString& Text() const { return m_Text; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor wash = palette().color(QPalette::Window);
    wash.setAlpha(170);
    p.fillRect(rect(), wash);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int h = fm.height() * 2;
    const QRect band(0, (height() - h) / 2, width(), h);
    p.fillRect(band, QColor(150, 40, 30, 230));
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, fm.elidedText(m_Text, Qt::ElideRight, width() - 8));
  }

 private:
  QString m_Text;
};

// Calls back when the watched widget has an event of the given type; goes
// with its owner.
class CEventWatch : public QObject {
 public:
  CEventWatch(QWidget* watched, QEvent::Type type, QObject* owner, std::function<void()> onEvent)
      : QObject(owner), m_Watched(watched), m_Type(type), m_OnEvent(std::move(onEvent)) {
    watched->installEventFilter(this);
  }
  ~CEventWatch() override {
    if (m_Watched != nullptr) m_Watched->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_Watched && event->type() == m_Type) m_OnEvent();
    return false;
  }

 private:
  QPointer<QWidget> m_Watched;
  QEvent::Type m_Type;
  std::function<void()> m_OnEvent;
};

}  // namespace

CView::CView(int slot, QWidget* parent) : QWidget(parent), m_Slot(slot) {}

CView::~CView() {
  if (m_Doc != nullptr) m_Doc->RemoveView(this);
}

void CView::OnInitialUpdate() {
  CancelRefresh();
  SetFrameTitle(QString::fromUtf8(Info().title));
}

void CView::RefreshLater() {
  m_RefreshWanted = true;
  if (m_RefreshQueued) return;
  m_RefreshQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_RefreshQueued = false;
        if (!m_RefreshWanted) return;
        m_RefreshWanted = false;
        Refresh();
      },
      Qt::QueuedConnection);
}

bool CView::ShowsStaleness(int slot) {
  switch (slot) {
    case kSlotSignal:
    case kSlotMap:
    case kSlotRadar:
    case kSlotNav:
    case kSlotDgps:
    case kSlotGeod:
    case kSlotTiming:
    case kSlotDr20:
    case kSlotWheeltick:
    case kSlotDr20Sensor:
    case kSlotEphInfo:
    case kSlotZelvoSenseGraph:
    case kSlotSignalFromTracker:
    case kSlotAccuracy:  // its picture and figures stop growing while no fix comes
      return true;
    default:  // the text lists keep a history; Link Health shows the ages itself; the
              // TTFF Test marks a lost link in its own run
      return false;
  }
}

void CView::SetStale(bool stale, int seconds) {
  stale = stale && ShowsStaleness(m_Slot);
  if (!stale && !m_Stale) return;
  m_Stale = stale;
  m_StaleSeconds = seconds;
  if (!stale) {
    if (m_StaleBand != nullptr) m_StaleBand->hide();
    return;
  }
  if (m_StaleBand == nullptr) m_StaleBand = new CStaleCover(this);
  static_cast<CStaleCover*>(m_StaleBand)->SetText(StaleText());
  m_StaleBand->setGeometry(rect());
  m_StaleBand->raise();  // above content made since
  m_StaleBand->show();
}

QString CView::StaleText() const {
  return m_Stale ? QString::fromStdString(zelvo::StaleBandText(m_StaleSeconds)) : QString();
}

int CView::ChartGapCycles(int maxCycles) {
  const std::int64_t now = IClock::System().NowMs();
  const bool live = m_Services != nullptr && m_Services->liveSource && m_Services->liveSource();
  const int gap =
      live && m_LastCycleMs >= 0 ? zelvo::MissedCycles(now - m_LastCycleMs, maxCycles) : 0;
  m_LastCycleMs = now;
  return gap;
}

void CView::AttachDocument(CFeedDoc* doc) {
  m_Doc = doc;
  if (doc != nullptr) doc->AddView(this);
}

void CView::SetFrameTitle(const QString& title) {
  QWidget* frame = parentWidget() != nullptr ? window() : this;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) frame = sub;
  if (frame->windowTitle() != title) frame->setWindowTitle(title);
}

namespace {

// The content of a form that sits in a scroll area, or null.
QWidget* ScrollingForm(const CView* view) {
  auto* scroll = view->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  return scroll != nullptr ? scroll->widget() : nullptr;
}

// A form that scrolls asks at most this much of its window (about five rows
// of fields high, so that every view still finds room when all of them are
// tiled); the rest of it is reached with the scroll bars.
constexpr QSize kScrollingFormMinimum(280, 120);
// Views that set no minimum of their own (1 x 1 or less).
constexpr QSize kGraphicMinimum(200, 150);
constexpr QSize kListMinimum(200, 96);

}  // namespace

QSize CView::MinimumViewSize() const {
  const QSize own = minimumSize();
  if (own.width() > 1 || own.height() > 1) return own;
  if (QWidget* form = ScrollingForm(this)) {
    // A content without a layout has no hint (-1 x -1).
    const QSize content = form->minimumSizeHint().expandedTo(QSize(0, 0));
    QSize minimum = content.boundedTo(kScrollingFormMinimum);
    // A form that lays its fields out in as many columns as fit scrolls up
    // and down only: the window holds its narrowest arrangement beside a
    // vertical scroll bar, so that no value is ever behind a horizontal one.
    if (form->findChild<CFormColumns*>() != nullptr) {
      const auto* scroll = qobject_cast<const QScrollArea*>(form->parentWidget()->parentWidget());
      const int bar = scroll != nullptr ? scroll->verticalScrollBar()->sizeHint().width() : 0;
      const int frame = scroll != nullptr ? 2 * scroll->frameWidth() : 0;
      minimum.setWidth(std::max(minimum.width(), content.width() + bar + frame));
    }
    return minimum;
  }
  const QSize hint = minimumSizeHint();
  if (layout() == nullptr) return kGraphicMinimum;
  if (findChild<QAbstractItemView*>() != nullptr) return hint.expandedTo(kListMinimum);
  return hint.expandedTo(QSize(0, 0));  // an empty layout has no hint
}

QSize CView::PreferredViewSize() const {
  if (QWidget* form = ScrollingForm(this)) {
    QSize content = form->sizeHint().expandedTo(form->minimumSize());
    // The scroll area's frame, if any.
    if (auto* scroll = qobject_cast<QScrollArea*>(form->parentWidget()->parentWidget()))
      content += QSize(2 * scroll->frameWidth(), 2 * scroll->frameWidth());
    return content.expandedTo(MinimumViewSize());
  }
  if (layout() != nullptr) return sizeHint().expandedTo(MinimumViewSize());
  return MinimumViewSize();
}

QString CView::FrameTitle() const {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->windowTitle();
  return windowTitle();
}

CFrameView::CFrameView(CView* view, CIniFile* ini, std::function<void(CFrameView*)> onClose)
    : m_View(view), m_Ini(ini), m_OnClose(std::move(onClose)) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The view covers the frame's client area with its own background: a
  // child of the view that repaints (a scroll bar, a label) then has the
  // view painted under it, not the frame with its title bar as well.
  if (!view->testAttribute(Qt::WA_OpaquePaintEvent)) view->setAutoFillBackground(true);
  setWidget(view);
  ApplyMinimumSize();
  // A form's content is laid out again when a value grew past the widest
  // one it had shown.
  // A minimised frame takes it when it shows its view again.
  if (QWidget* form = ScrollingForm(view)) {
    new CEventWatch(form, QEvent::LayoutRequest, this, [this] { MinimumMayHaveChanged(); });
    new CEventWatch(view, QEvent::Show, this, [this] { MinimumMayHaveChanged(); });
  }
}

void CFrameView::MinimumMayHaveChanged() {
  if (m_MinimumQueued) return;
  m_MinimumQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_MinimumQueued = false;
        if (!isMinimized()) ApplyMinimumSize();
      },
      Qt::QueuedConnection);
}

CFrameView::~CFrameView() {
  // The placement is kept whenever the frame goes: closed by the user, by a
  // command, or with the main window.
  SavePlacement();
}

void CFrameView::SetMinTrackWidth(int width) {
  if (width == m_MinTrackWidth) return;
  m_MinTrackWidth = width;
  ApplyMinimumSize();
}

void CFrameView::TrackNormal() {
  if (!isMaximized() && !isMinimized()) m_Normal = geometry();
}

void CFrameView::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  TrackNormal();
}

void CFrameView::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  TrackNormal();
}

void CFrameView::closeEvent(QCloseEvent* event) {
  if (m_OnClose) {
    auto onClose = std::move(m_OnClose);
    m_OnClose = nullptr;
    onClose(this);
  }
  QMdiSubWindow::closeEvent(event);
}

QSize CFrameView::FrameSizeFor(const QSize& viewSize) const {
  const QMargins m = contentsMargins();
  return viewSize + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void CFrameView::ApplyMinimumSize() {
  ensurePolished();
  QSize minimum = FrameSizeFor(m_View->MinimumViewSize());
  if (m_MinTrackWidth > minimum.width()) minimum.setWidth(m_MinTrackWidth);
  if (minimum == minimumSize()) return;
  const bool grows = m_Normal.isValid() &&
                     (m_Normal.width() < minimum.width() || m_Normal.height() < minimum.height());
  setMinimumSize(minimum);
  if (!grows) return;
  if (isMaximized() || isMinimized()) return;
  // Grown to the minimum, inside the workspace.
  QRect r(m_Normal.topLeft(), m_Normal.size().expandedTo(minimum));
  if (QWidget* area = parentWidget()) r = ClampRect(r, area->rect(), minimum);
  setGeometry(r);
}

QSize CFrameView::DefaultFrameSize() const {
  QSize size(450, 300);
  if (const auto reset = CWindowPlacement::ResetDefault(m_View->Info().section))
    size = QSize(reset->normalR - reset->normalL, reset->normalB - reset->normalT);
  return size.expandedTo(FrameSizeFor(m_View->PreferredViewSize())).expandedTo(minimumSize());
}

bool CFrameView::RestorePlacement() {
  const char* section = m_View->Info().section;
  if (m_Ini == nullptr || section[0] == '\0') return false;
  const auto p = CWindowPlacement::Restore(*m_Ini, section);
  if (!p) return false;
  ApplyMinimumSize();
  QRect r(QPoint(p->normalL, p->normalT), QPoint(p->normalR - 1, p->normalB - 1));
  if (r.width() > 0 && r.height() > 0) {
    // A window saved smaller than it can show itself (collapsed by an
    // arrangement, or a minimum that grew) opens at its default size.
    if (r.width() < minimumWidth() || r.height() < minimumHeight()) r.setSize(DefaultFrameSize());
    m_Wanted = r;
    if (m_AreaWatch == nullptr && parentWidget() != nullptr)
      m_AreaWatch =
          new CEventWatch(parentWidget(), QEvent::Resize, this, [this] { WorkspaceResized(); });
    FollowWorkspace();
  }
  // Show commands 2, 6 and 7 are the minimised states.
  if (p->showCmd == 2 || p->showCmd == 6 || p->showCmd == 7) showMinimized();
  return true;
}

void CFrameView::FollowWorkspace() {
  if (m_Wanted.isNull()) return;
  QRect r = m_Wanted;
  if (QWidget* area = parentWidget()) r = ClampRect(r, area->rect(), minimumSize());
  m_Placed = r;
  setGeometry(r);
  m_Normal = r;
  // In place: from now on the frame is the user's.
  if (r == m_Wanted) m_Wanted = QRect();
}

void CFrameView::WorkspaceResized() {
  if (m_Wanted.isNull()) return;
  // Moved or resized since (by the user or an arrangement): it stays.
  if (isMaximized() || isMinimized() || geometry() != m_Placed)
    m_Wanted = QRect();
  else
    FollowWorkspace();
}

bool CFrameView::SavePlacement() {
  const char* section = m_View->Info().section;
  if (m_Ini == nullptr || section[0] == '\0') return false;
  if (m_Normal.isNull()) TrackNormal();
  CWindowPlacement p;
  p.length = CWindowPlacement::kValidLength;
  p.flags = 0;
  p.showCmd = isMaximized()   ? CWindowPlacement::kShowMaximized
              : isMinimized() ? 2
                              : CWindowPlacement::kShowNormal;
  p.minX = p.minY = p.maxX = p.maxY = -1;
  p.normalL = m_Normal.left();
  p.normalT = m_Normal.top();
  p.normalR = m_Normal.left() + m_Normal.width();
  p.normalB = m_Normal.top() + m_Normal.height();
  return p.Save(*m_Ini, section);
}

}  // namespace zelvo::gui
