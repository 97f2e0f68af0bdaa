/*
 * Keeps one lazily created QTimer per timer id, owned by this object, and forwards each timeout to
 * the tick callback with that id.
 */
#include "app/qt_timer_backend.h"

namespace zelvo::gui {

void CQtTimerBackend::StartTimer(int timerId, int periodMs) {
  QTimer*& t = m_Timers[timerId];
  if (t == nullptr) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, timerId] {
      if (m_OnTick) m_OnTick(timerId);
    });
  }
  // Restarting an existing id reuses its timer; a period of zero or less runs at 1 ms.
  t->start(periodMs > 0 ? periodMs : 1);
}

void CQtTimerBackend::StopTimer(int timerId) {
  auto it = m_Timers.find(timerId);
  if (it != m_Timers.end()) it->second->stop();
}

bool CQtTimerBackend::IsRunning(int timerId) const {
  auto it = m_Timers.find(timerId);
  return it != m_Timers.end() && it->second->isActive();
}

int CQtTimerBackend::Interval(int timerId) const {
  auto it = m_Timers.find(timerId);
  return it != m_Timers.end() ? it->second->interval() : 0;
}

}  // namespace zelvo::gui
