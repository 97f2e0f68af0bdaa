// CNoMessageWatch: notices a link that carries bytes but no valid message
// (a receiver at another baud rate, or something that is not a receiver)
// and says so once, until a valid message comes or the source opens again.
// It reads the link counters at the source's one-second tick, so it costs
// nothing per byte.
#pragma once

#include <cstdint>
#include <string>

#include "monitor/link_counters.h"

namespace zelvo {

class CNoMessageWatch {
 public:
  // Bytes without a valid message for this long raise the warning.
  static constexpr std::int64_t kQuietMs = 3000;

  enum class Event { None, Raised, Cleared };

  // The source opened (or its counters were reset): nothing seen yet.
  // baud: the serial speed in use, empty for a source without one.
  void Reset(std::int64_t nowMs, const LinkTotals& totals, const std::string& baud);

  // The one-second tick. Raised once when bytes keep arriving without a
  // valid message for kQuietMs; Cleared when a valid message ends a warning.
  Event Tick(std::int64_t nowMs, const LinkTotals& totals);

  // The warning while it stands, else empty.
  const std::string& Warning() const { return m_Warning; }

  // The warning's text for a speed (empty: a source without one).
  static std::string WarningText(const std::string& baud);

 private:
  std::string m_Baud;
  std::string m_Warning;
  std::int64_t m_QuietSince = 0;     // the last valid message, or the reset
  std::uint64_t m_BytesAtQuiet = 0;  // bytes counted then
  std::uint64_t m_Bytes = 0;         // bytes counted at the last tick
  std::uint64_t m_Messages = 0;      // messages counted at the last tick
};

}  // namespace zelvo
