// CQtTimerBackend: the ticks of the timer table, one QTimer per timer id.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/timer.h"

namespace zelvo::gui {

class CQtTimerBackend : public QObject, public ITimerBackend {
  Q_OBJECT
 public:
  explicit CQtTimerBackend(std::function<void(int)> onTick, QObject* parent = nullptr)
      : QObject(parent), m_OnTick(std::move(onTick)) {}

  void StartTimer(int timerId, int periodMs) override;
  void StopTimer(int timerId) override;
  bool IsRunning(int timerId) const;
  int Interval(int timerId) const;

 private:
  std::function<void(int)> m_OnTick;
  std::map<int, QTimer*> m_Timers;
};

}  // namespace zelvo::gui
