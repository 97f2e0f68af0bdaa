#include "views/view.h"

#include <QCloseEvent>

#include "app/feed_doc.h"
#include "settings/settings.h"

namespace zelvo::gui {

CView::CView(int slot, QWidget* parent) : QWidget(parent), m_Slot(slot) {}

CView::~CView() {
  if (m_Doc != nullptr) m_Doc->RemoveView(this);
}

void CView::OnInitialUpdate() {
  SetFrameTitle(QString::fromUtf8(Info().title));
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

QString CView::FrameTitle() const {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->windowTitle();
  return windowTitle();
}

CFrameView::CFrameView(CView* view, CIniFile* ini, std::function<void(CFrameView*)> onClose)
    : m_View(view), m_Ini(ini), m_OnClose(std::move(onClose)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
}

CFrameView::~CFrameView() {
  // The placement is kept whenever the frame goes: closed by the user, by a
  // command, or with the main window.
  SavePlacement();
}

void CFrameView::SetMinTrackWidth(int width) {
  m_MinTrackWidth = width;
  setMinimumWidth(width >= 0 ? width : 0);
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

bool CFrameView::RestorePlacement() {
  const char* section = m_View->Info().section;
  if (m_Ini == nullptr || section[0] == '\0') return false;
  const auto p = CWindowPlacement::Restore(*m_Ini, section);
  if (!p) return false;
  const QRect r(QPoint(p->normalL, p->normalT), QPoint(p->normalR - 1, p->normalB - 1));
  if (r.width() > 0 && r.height() > 0) {
    setGeometry(r);
    m_Normal = r;
  }
  // Show commands 2, 6 and 7 are the minimised states.
  if (p->showCmd == 2 || p->showCmd == 6 || p->showCmd == 7) showMinimized();
  return true;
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
