// CReconnectBackoff: when to try a lost link again. The first attempt
// waits a second; each further attempt without a valid message in between
// waits twice as long, up to a cap of ten seconds. A valid message from the
// receiver starts the series again. Times are milliseconds of any clock
// that only moves forward, so that tests can step their own.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zelvo {

class CReconnectBackoff {
 public:
  static constexpr int kFirstMs = 1000;
  static constexpr int kCapMs = 10000;

  explicit CReconnectBackoff(int firstMs = kFirstMs, int capMs = kCapMs)
      : m_FirstMs(std::max(firstMs, 1)), m_CapMs(std::max(capMs, std::max(firstMs, 1))) {}

  // The link went down, or an attempt failed or gave nothing valid: the
  // next attempt is due after the current pause, which then grows.
  void OnDown(std::int64_t nowMs) {
    const int pause = Pause();
    m_DueMs = nowMs + pause;
    ++m_Attempt;
  }
  // A valid message arrived: the next outage starts with the first pause.
  void OnValidMessage() { m_Attempt = 0; }

  bool Due(std::int64_t nowMs) const { return nowMs >= m_DueMs; }
  std::int64_t DueMs() const { return m_DueMs; }
  // Attempts since the last valid message (1 for the first after a drop).
  int Attempt() const { return m_Attempt; }
  // The pause the next OnDown schedules.
  int Pause() const {
    std::int64_t pause = m_FirstMs;
    for (int i = 0; i < m_Attempt && pause < m_CapMs; ++i) pause *= 2;
    return static_cast<int>(std::min<std::int64_t>(pause, m_CapMs));
  }
  void SetPauses(int firstMs, int capMs) {
    m_FirstMs = std::max(firstMs, 1);
    m_CapMs = std::max(capMs, m_FirstMs);
  }

 private:
  int m_FirstMs;
  int m_CapMs;
  int m_Attempt = 0;
  std::int64_t m_DueMs = 0;
};

}  // namespace zelvo
