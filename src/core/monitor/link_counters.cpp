/*
 * Keeps running totals that the framing bumps directly, and on each one-second Tick copies them
 * into a ring of whole snapshots and a smaller ring of per-MID counts. Windowed figures are the
 * latest snapshot minus one some ticks back. Slot 0 of each ring keeps the reset's zeros until it
 * is overwritten, so windows just after opening count from zero. MID 2 frames also feed an
 * epoch-gap detector that learns the epoch interval from the time of week.
 */
#include "monitor/link_counters.h"

#include <algorithm>

namespace zelvo {

namespace {

constexpr std::uint32_t kWeekHundredths = 604800u * 100u;
// A step longer than this is a receiver restart or a new time, not a gap.
constexpr std::uint32_t kRestartHundredths = 3600u * 100u;

}  // namespace

void CLinkCounters::OnNavEpoch(const std::uint8_t* payload) {
  const std::uint8_t* p = payload + kTowOffset;
  const std::uint32_t tow =
      (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  // A time of week outside the week only records the value and clears m_HaveTow, so the next valid
  // one starts afresh.
  if (!m_HaveTow || tow >= kWeekHundredths) {
    m_HaveTow = tow < kWeekHundredths;
    m_LastTow = tow;
    return;
  }
  // The time of week wraps at the end of the week.
  const std::uint32_t step = tow >= m_LastTow ? tow - m_LastTow : tow + kWeekHundredths - m_LastTow;
  if (step == 0) return;  // the same epoch again
  m_LastTow = tow;
  if (step > kRestartHundredths) return;
  // More than 1.5 intervals counts as a gap; with an interval of 100, a step of 300 adds (300 +
  // 50) / 100 - 1 = 2 missed epochs.
  if (m_EpochStep != 0 && step > m_EpochStep + m_EpochStep / 2) {
    ++m_Now.epochGaps;
    m_Now.missedEpochs += (step + m_EpochStep / 2) / m_EpochStep - 1;
  }
  // The interval is the smallest step seen, so a first step that was itself a gap is corrected by
  // a later, shorter one.
  if (m_EpochStep == 0 || step < m_EpochStep) m_EpochStep = step;
}

void CLinkCounters::Tick(std::int64_t nowMs) {
  ++m_Ticks;
  m_Ring[static_cast<std::size_t>(m_Ticks % kRing)] = m_Now;
  auto& mids = m_MidRing[static_cast<std::size_t>(m_Ticks % (kWindowSeconds + 1))];
  for (std::size_t i = 0; i < mids.size(); ++i) mids[i] = static_cast<std::uint32_t>(m_PerMid[i]);
  if (m_Now.Messages() != m_MessagesAtTick) {
    m_MessagesAtTick = m_Now.Messages();
    // The message time moves only on a tick, so LastMessageAgeMs is precise to the tick, not to
    // the message.
    m_LastMessageMs = nowMs;
  }
}

void CLinkCounters::Reset(std::int64_t /*nowMs*/) {
  m_Now = {};
  m_PerMid.fill(0);
  m_Ring.fill({});
  for (auto& mids : m_MidRing) mids.fill(0);
  m_Ticks = 0;
  m_LastMessageMs = -1;
  m_MessagesAtTick = 0;
  m_HaveTow = false;
  m_LastTow = 0;
  m_EpochStep = 0;
}

const LinkTotals& CLinkCounters::Back(int ticks) const {
  return m_Ring[static_cast<std::size_t>((m_Ticks - ticks) % kRing)];
}

LinkTotals CLinkCounters::Recent(int* seconds) const {
  // k never exceeds m_Ticks, so Back(k) never reaches before the first slot.
  const int k = std::min(m_Ticks, kWindowSeconds);
  if (seconds != nullptr) *seconds = k;
  const LinkTotals& a = Back(k);
  const LinkTotals& b = Back(0);
  LinkTotals d;
  d.bytes = b.bytes - a.bytes;
  d.frames = b.frames - a.frames;
  d.nmea = b.nmea - a.nmea;
  d.badChecksums = b.badChecksums - a.badChecksums;
  d.lengthFaults = b.lengthFaults - a.lengthFaults;
  d.tailFaults = b.tailFaults - a.tailFaults;
  d.brokenNmea = b.brokenNmea - a.brokenNmea;
  d.lfOnlyNmea = b.lfOnlyNmea - a.lfOnlyNmea;
  d.skipped = b.skipped - a.skipped;
  d.epochGaps = b.epochGaps - a.epochGaps;
  d.missedEpochs = b.missedEpochs - a.missedEpochs;
  d.reconnects = b.reconnects - a.reconnects;
  return d;
}

double CLinkCounters::MidRate(int mid) const {
  const int k = std::min(m_Ticks, kWindowSeconds);
  if (k <= 0) return 0.0;
  const std::size_t m = static_cast<std::size_t>(mid & 0xFF);
  const std::uint32_t now = m_MidRing[static_cast<std::size_t>(m_Ticks % (kWindowSeconds + 1))][m];
  const std::uint32_t then =
      m_MidRing[static_cast<std::size_t>((m_Ticks - k) % (kWindowSeconds + 1))][m];
  // Example: a MID count going from 40 to 50 over 10 ticks gives 1.0 per second.
  return static_cast<double>(now - then) / k;
}

int CLinkCounters::BytesPerSecond(std::uint32_t* out, int n) const {
  if (out == nullptr || n <= 0) return 0;
  const int known = std::min({n, m_Ticks, kHistorySeconds});
  for (int i = 0; i < known; ++i) {
    const int back = known - 1 - i;
    // Each second is the difference of two adjacent snapshots; back + 1 is at most known, which is
    // at most m_Ticks.
    out[i] = static_cast<std::uint32_t>(Back(back).bytes - Back(back + 1).bytes);
  }
  return known;
}

std::int64_t CLinkCounters::LastMessageAgeMs(std::int64_t nowMs) const {
  if (m_LastMessageMs < 0) return -1;
  return nowMs > m_LastMessageMs ? nowMs - m_LastMessageMs : 0;
}

}  // namespace zelvo
