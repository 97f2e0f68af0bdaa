// The timer table's backend for a command-line loop: periods kept here,
// ticks delivered by the loop when they are due.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/timer.h"

namespace zelvo::cli {

class LoopTimers : public ITimerBackend {
 public:
  using Clock = std::chrono::steady_clock;

  void StartTimer(int timerId, int periodMs) override {
    if (timerId < 1 || timerId > CTimerTable::kSlots) return;
    Slot& s = m_Slots[static_cast<std::size_t>(timerId - 1)];
    s.period = std::chrono::milliseconds(std::max(periodMs, 1));
    s.due = Clock::now() + s.period;
    s.running = true;
  }
  void StopTimer(int timerId) override {
    if (timerId < 1 || timerId > CTimerTable::kSlots) return;
    m_Slots[static_cast<std::size_t>(timerId - 1)].running = false;
  }
  // Ticks every timer that is due; returns when the next one is (at most
  // 100 ms ahead).
  Clock::time_point Run(CTimerTable& table) {
    const Clock::time_point now = Clock::now();
    for (int id = 1; id <= CTimerTable::kSlots; ++id) {
      Slot& s = m_Slots[static_cast<std::size_t>(id - 1)];
      if (!s.running || s.due > now) continue;
      s.due = now + s.period;
      table.OnTick(id);
    }
    Clock::time_point next = now + std::chrono::milliseconds(100);
    for (const Slot& s : m_Slots)
      if (s.running) next = std::min(next, s.due);
    return next;
  }

 private:
  struct Slot {
    bool running = false;
    std::chrono::milliseconds period{1000};
    Clock::time_point due;
  };
  std::array<Slot, CTimerTable::kSlots> m_Slots{};
};

}  // namespace zelvo::cli
