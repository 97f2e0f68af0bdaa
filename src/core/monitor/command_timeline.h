// CCommandTimeline: every command that leaves the program through the send
// path, binary or NMEA, main or auxiliary port, with what became of it: held
// while the receiver withholds OkToSend, sent, acknowledged (MID 11), refused
// (MID 12), answered by the report or poll answer it asked for, or left
// without an answer when the time-out passes. Times come from an IClock and
// time-outs run on Tick(), so that a test steps both by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IClock;

namespace zelvo {

enum class CommandOutcome {
  Held,      // waiting for OkToSend
  Sent,      // on the wire, the answer still awaited
  Ack,       // MID 11 for its MID
  Nak,       // MID 12 for its MID
  Answered,  // the report or poll answer it asked for
  NoAnswer,  // the time-out passed first
  Done,      // sent; nothing is expected back
  Refused,   // the held data was full: dropped
  Failed,    // the write failed
};

// The text shown for an outcome ("held", "sent", "Ack", ...).
const char* OutcomeText(CommandOutcome outcome);

struct TimelineEntry {
  std::uint64_t seq = 0;       // 1, 2, ... in order of sending
  std::int64_t timeMs = 0;     // when it was sent or held (ms since 1970)
  std::int64_t outcomeMs = 0;  // when the outcome was last changed
  std::int64_t heldMs = 0;     // how long it waited for OkToSend
  bool aux = false;            // the auxiliary port
  bool nmea = false;
  int mid = -1;  // binary: MID and SID (-1: none); NMEA: -1
  int sid = -1;
  int length = 0;          // bytes on the wire
  char name[40] = {};      // symbolic MID name, or the sentence's address
  std::string label;       // the command's name as the menus and the catalogue give it
  std::string parameters;  // its parameters in words ("hot start, 12 channels"), or ""
  // The whole frame or sentence as written (shared by the copies of a row).
  std::shared_ptr<const std::vector<std::uint8_t>> wire;
  CommandOutcome outcome = CommandOutcome::Sent;
  int answerMid = -1;            // the MID of the answer it waits for, or -1
  char answerName[8] = {};       // NMEA: the sentence type of the answer, or ""
  bool acked = false;            // an Ack came and the answer is still awaited
  bool expectsReply = true;      // false: nothing comes back (most NMEA input)
  const void* source = nullptr;  // the sending source while it may match

  // Hex of the bytes, elided with " ..." after maxBytes bytes.
  std::string Hex(int maxBytes) const;
  // The whole command as a person reads it: an NMEA sentence as its text
  // (without the line end), a binary frame in hex.
  std::string Text() const;
  // "MID/SID" column: "132", "172/80", "" for NMEA.
  std::string MidSid() const;
  // The outcome column ("Ack", "answered MID 6", "no answer", ...), with
  // " (held 2.5 s)" for a command that waited for OkToSend.
  std::string OutcomeColumn() const;
};

class CCommandTimeline {
 public:
  static constexpr int kDefaultTimeoutMs = 5000;
  static constexpr int kCapacity = 2000;  // the oldest rows go first

  explicit CCommandTimeline(const IClock& clock, int timeoutMs = kDefaultTimeoutMs);
  CCommandTimeline(const CCommandTimeline&) = delete;
  CCommandTimeline& operator=(const CCommandTimeline&) = delete;

  // The send path. wire: the bytes as written (a frame, or a sentence);
  // held: kept until OkToSend; failed: refused or not written.
  enum class Send { Written, Held, Refused, Failed };
  void OnSend(const void* source, bool aux, bool nmea, const std::uint8_t* wire, int length,
              Send result);
  // The source wrote out everything it held.
  void OnReleased(const void* source);
  // The source closes: what it held went out with the close; nothing it
  // receives from now on is an answer.
  void OnSourceClosed(const void* source);

  // True while a row waits for something (the receive path asks this first,
  // so that it takes no lock when nothing is awaited).
  bool Waiting() const { return m_Waiting.load(std::memory_order_relaxed) > 0; }
  // A message from the receiver on that source.
  void OnBinaryMessage(const void* source, const std::uint8_t* payload, int length);
  void OnNmeaSentence(const void* source, const char* text, int length);

  // Rows whose time-out passed become "no answer".
  void Tick();

  std::vector<TimelineEntry> Rows() const;
  // Changes with every change of a row (views redraw only then).
  std::uint64_t Revision() const { return m_Revision.load(std::memory_order_relaxed); }
  void Clear();
  int TimeoutMs() const { return m_TimeoutMs; }

  // One row as the text that "copy" puts on the clipboard (tab-separated,
  // the whole command included), and the CSV of all rows with a header line.
  static std::string RowText(const TimelineEntry& row);
  // (Saved with ReplaceFileContent, which never leaves a half-written file.)
  std::string Csv() const;

 private:
  TimelineEntry& Push();
  void Settle(TimelineEntry& e, CommandOutcome outcome, std::int64_t now, bool acked = false);

  const IClock& m_Clock;
  int m_TimeoutMs;
  mutable std::mutex m_Lock;
  std::vector<TimelineEntry> m_Rows;  // a ring of kCapacity
  std::size_t m_First = 0;            // the oldest row, once the ring is full
  std::uint64_t m_Seq = 0;
  std::atomic<int> m_Waiting{0};
  std::atomic<std::uint64_t> m_Revision{0};
};

// The program's timeline, fed by every serial and TCP source's send path;
// null: nothing is recorded.
void SetCommandTimeline(CCommandTimeline* timeline);
CCommandTimeline* CommandTimeline();

// Local time of day "HH:MM:SS.mmm" of a time in ms since 1970.
std::string TimeOfDay(std::int64_t ms);

}  // namespace zelvo
