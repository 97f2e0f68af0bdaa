/*
 * Watches the totals once per tick and raises a warning when bytes keep arriving but no message
 * has been framed for kQuietMs, clearing it when a message comes. Reset sets the baselines; Tick
 * reports only changes, as Raised or Cleared events, and keeps the warning text for the caller.
 */
#include "monitor/no_message_watch.h"

namespace zelvo {

// With no baud known, the text blames the stream or the address instead of the rate.
std::string CNoMessageWatch::WarningText(const std::string& baud) {
  if (baud.empty())
    return "Bytes arrive but no valid message: not a Zelvo binary or NMEA stream, or not a "
           "receiver at this address?";
  return "Bytes arrive but no valid message at " + baud +
         " baud: wrong baud rate or protocol? Action > Synchronize Protocol & Baud Rate finds it.";
}

void CNoMessageWatch::Reset(std::int64_t nowMs, const LinkTotals& totals, const std::string& baud) {
  m_Baud = baud;
  m_Warning.clear();
  m_QuietSince = nowMs;
  m_BytesAtQuiet = totals.bytes;
  m_Bytes = totals.bytes;
  m_Messages = totals.Messages();
}

CNoMessageWatch::Event CNoMessageWatch::Tick(std::int64_t nowMs, const LinkTotals& totals) {
  const std::uint64_t messages = totals.Messages();
  // Counters that went back (reset by the user) start the watch again.
  if (totals.bytes < m_Bytes || messages < m_Messages) {
    // Restarting keeps the known baud; a warning that was standing is reported as cleared.
    const bool had = !m_Warning.empty();
    Reset(nowMs, totals, m_Baud);
    return had ? Event::Cleared : Event::None;
  }
  const bool bytesCame = totals.bytes != m_Bytes;
  const bool messageCame = messages != m_Messages;
  m_Bytes = totals.bytes;
  m_Messages = messages;
  if (messageCame) {
    m_QuietSince = nowMs;
    m_BytesAtQuiet = totals.bytes;
    if (m_Warning.empty()) return Event::None;
    m_Warning.clear();
    return Event::Cleared;
  }
  // Bytes still arriving, none of them a message, for long enough.
  if (!m_Warning.empty() || !bytesCame || totals.bytes == m_BytesAtQuiet ||
      nowMs - m_QuietSince < kQuietMs)
    return Event::None;
  // Raised once: later ticks return None while the warning stands, until a message or a counter
  // reset clears it.
  m_Warning = WarningText(m_Baud);
  return Event::Raised;
}

}  // namespace zelvo
