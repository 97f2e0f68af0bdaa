// CLinkCounters: the health of one receive byte stream (main or auxiliary
// source). The framing bumps the counters as it goes; a one-second tick keeps
// snapshots, so that the last seconds can be told apart from the whole time
// since the source was opened. Counting costs a few additions per chunk and
// per message, nothing per good byte.
#pragma once

#include <array>
#include <cstdint>

namespace zelvo {

// Running totals since the source was opened (or the counters reset).
struct LinkTotals {
  std::uint64_t bytes = 0;         // every byte received
  std::uint64_t frames = 0;        // binary frames with a good checksum
  std::uint64_t nmea = 0;          // complete NMEA sentences
  std::uint64_t badChecksums = 0;  // binary frames refused for their checksum
  std::uint64_t lengthFaults = 0;  // length fields over the limit, sentences too long
  std::uint64_t tailFaults = 0;    // bad end bytes after a frame or a sentence's CR
  std::uint64_t brokenNmea = 0;    // sentences cut by a byte that has no place in them
  std::uint64_t lfOnlyNmea = 0;    // ... of which the byte was a LF without its CR
  std::uint64_t skipped = 0;       // bytes hunted over while looking for a start
  std::uint64_t epochGaps = 0;     // navigation epochs that came later than expected
  std::uint64_t missedEpochs = 0;  // epochs missing in those gaps
  std::uint64_t reconnects = 0;    // the source opened again

  std::uint64_t Messages() const { return frames + nmea; }
  std::uint64_t Faults() const { return badChecksums + lengthFaults + tailFaults + brokenNmea; }
};

class CLinkCounters {
 public:
  static constexpr int kHistorySeconds = 60;  // bytes per second kept for a chart
  static constexpr int kWindowSeconds = 10;   // the "recent" window

  CLinkCounters() = default;

  // The framing.
  void AddBytes(long count) { m_Now.bytes += static_cast<std::uint64_t>(count); }
  void AddSkipped(int count = 1) { m_Now.skipped += static_cast<std::uint64_t>(count); }
  void AddFrame(const std::uint8_t* payload, int length) {
    ++m_Now.frames;
    ++m_PerMid[payload[0]];
    if (payload[0] == 2 && length >= kTowOffset + 4) OnNavEpoch(payload);
  }
  void AddNmea() { ++m_Now.nmea; }
  void AddBadChecksum() { ++m_Now.badChecksums; }
  void AddLengthFault() { ++m_Now.lengthFaults; }
  void AddTailFault() { ++m_Now.tailFaults; }
  void AddBrokenNmea(std::uint8_t offending) {
    ++m_Now.brokenNmea;
    if (offending == '\n') ++m_Now.lfOnlyNmea;
  }
  void AddReconnect() { ++m_Now.reconnects; }

  // The one-second tick: keeps a snapshot and notes whether messages came.
  void Tick(std::int64_t nowMs);
  // Everything back to zero, as if the source had just opened.
  void Reset(std::int64_t nowMs);

  const LinkTotals& Totals() const { return m_Now; }
  std::uint64_t MidCount(int mid) const { return m_PerMid[static_cast<std::size_t>(mid & 0xFF)]; }

  // The increase over the last kWindowSeconds ticks (fewer right after
  // opening); seconds receives how many seconds that covers (0: none yet).
  LinkTotals Recent(int* seconds = nullptr) const;
  // Messages per second of one MID over the same window.
  double MidRate(int mid) const;
  // Bytes received in each of the last n whole seconds, oldest first
  // (n at most kHistorySeconds); returns how many seconds are known.
  int BytesPerSecond(std::uint32_t* out, int n) const;

  // Age of the last message in milliseconds, to the tick; -1 when none came.
  std::int64_t LastMessageAgeMs(std::int64_t nowMs) const;
  // The expected interval between navigation epochs, 1/100 s (0: unknown).
  std::uint32_t EpochInterval() const { return m_EpochStep; }

 private:
  static constexpr int kTowOffset = 24;  // MID 2: time of week, 1/100 s
  static constexpr int kRing = kHistorySeconds + 1;

  void OnNavEpoch(const std::uint8_t* payload);
  const LinkTotals& Back(int ticks) const;  // the snapshot ticks ago (0 = latest)

  LinkTotals m_Now;
  std::array<std::uint64_t, 256> m_PerMid{};

  std::array<LinkTotals, kRing> m_Ring{};  // one snapshot per tick
  std::array<std::array<std::uint32_t, 256>, kWindowSeconds + 1> m_MidRing{};
  int m_Ticks = 0;  // snapshots taken since the reset
  int m_Head = 0;   // where the latest snapshot is

  std::int64_t m_LastMessageMs = -1;
  std::uint64_t m_MessagesAtTick = 0;

  bool m_HaveTow = false;
  std::uint32_t m_LastTow = 0;
  std::uint32_t m_EpochStep = 0;  // the smallest step seen
};

}  // namespace zelvo
