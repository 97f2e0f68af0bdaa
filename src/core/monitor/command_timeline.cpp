/*
 * Keeps a bounded ring of recent outgoing commands and follows each one until it is acknowledged,
 * answered, refused or timed out, for display as text rows and for CSV export. OnSend records and
 * classifies each command. OnReleased, OnBinaryMessage and OnNmeaSentence settle waiting rows as
 * held data is written or replies arrive, and Tick gives rows that waited past the timeout their
 * final outcome. Row state is guarded by m_Lock, while the atomic m_Waiting counts rows that still
 * wait, so the callbacks check Waiting() before locking; every outcome change adjusts m_Waiting by
 * the row's waiting state before and after, and bumps m_Revision.
 */
#include "monitor/command_timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "commands/command_words.h"
#include "messages/catalogue.h"
#include "platform/clock.h"

namespace zelvo {

namespace {

// Published through SetCommandTimeline and read through CommandTimeline; a null value means no
// timeline is set.
std::atomic<CCommandTimeline*> g_Timeline{nullptr};

// Polls and the message each is answered with (besides the Ack).
struct AnswerRow {
  int poll;
  int answer;
};
constexpr AnswerRow kAnswers[] = {
    {MID_PollSWVersion, MID_SWVersion},     {MID_PollClockStatus, MID_ClockStatus},
    {MID_PollAlmanac, MID_Almanac},         {MID_PollEphemeris, MID_Ephemeris},
    {MID_PollRxMgrParams, MID_RxMgrParams}, {MID_POLL_CMD_PARAM, MID_CMD_PARAM},
};

// Returns -1 for a MID that is not one of the listed polls; OnSend stores this in answerMid, so
// only polls wait for an answer after their Ack.
int AnswerOf(int mid) {
  for (const AnswerRow& r : kAnswers)
    if (r.poll == mid) return r.answer;
  return -1;
}

// Where a family's sub-identifier sits in the payload (0: no SID).
int SidOffset(int mid) {
  // Offsets are counted from the MID byte, so an offset of 1 is the byte right after it.
  switch (mid) {
    case MID_DrOut:
    case MID_ZelvoNavNotification:
    case MID_SEA_Output:
    case MID_DrIn:
    case MID_SEA_Input:
      return 1;
    case MID_BT_Output:
    case MID_BT_Input:
      return 2;
    default:
      return 0;
  }
}

// The sentences a "$ROVA103,nn,01" query asks for, by nn.
constexpr const char* kQueried[] = {"GGA", "GLL", "GSA", "GSV", "RMC", "VTG"};

// An acked row still waits, for its poll answer, even though its outcome already reads Ack.
bool IsWaiting(const TimelineEntry& e) {
  return e.outcome == CommandOutcome::Held || e.outcome == CommandOutcome::Sent || e.acked;
}

// Names longer than 39 characters are cut, and the result is always NUL-terminated.
void CopyName(char (&to)[40], const char* from, std::size_t n) {
  n = std::min(n, sizeof to - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

// Sent and Done read the same, since Done only marks a sent command that expects no reply.
const char* OutcomeText(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::Held:
      return "held";
    case CommandOutcome::Sent:
    case CommandOutcome::Done:
      return "sent";
    case CommandOutcome::Ack:
      return "Ack";
    case CommandOutcome::Nak:
      return "Nak";
    case CommandOutcome::Answered:
      return "answered";
    case CommandOutcome::NoAnswer:
      return "no answer";
    case CommandOutcome::Refused:
      return "dropped: buffer full";
    case CommandOutcome::Failed:
      return "write failed";
  }
  return "";
}

// Shows at most maxBytes bytes as uppercase hex pairs and appends " ..." when fewer than length
// bytes were shown; a missing wire buffer shows nothing but the ellipsis when length > 0.
std::string TimelineEntry::Hex(int maxBytes) const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  const int kept = wire ? static_cast<int>(wire->size()) : 0;
  const int shown = std::min(kept, std::max(maxBytes, 0));
  s.reserve(static_cast<std::size_t>(shown) * 3 + 4);
  for (int i = 0; i < shown; ++i) {
    const std::uint8_t b = (*wire)[static_cast<std::size_t>(i)];
    if (i > 0) s += ' ';
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
  }
  if (shown < length) s += " ...";
  return s;
}

std::string TimelineEntry::Text() const {
  // Binary commands show their whole frame in hex.
  if (!nmea) return Hex(length);
  if (!wire) return {};
  // Trailing CR and LF are dropped before the dot replacement, so a line end does not show as
  // "..".
  std::string s(wire->begin(), wire->end());
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  // Anything else that is no printable character shows as a dot.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '.';
  return s;
}

std::string TimelineEntry::MidSid() const {
  // A mid below 0 means no MID was taken from the frame; for example mid 212 with sid 1 reads
  // "212/1".
  if (mid < 0) return {};
  char text[32];
  if (sid >= 0)
    std::snprintf(text, sizeof text, "%d/%d", mid, sid);
  else
    std::snprintf(text, sizeof text, "%d", mid);
  return text;
}

std::string TimelineEntry::OutcomeColumn() const {
  char text[80];
  // Without a known answer name the MID is shown instead, for binary polls answered by a message.
  if (outcome == CommandOutcome::Answered) {
    if (answerName[0] != '\0')
      std::snprintf(text, sizeof text, "answered %s", answerName);
    else
      std::snprintf(text, sizeof text, "answered MID %d", answerMid);
  } else {
    std::snprintf(
        text, sizeof text, "%s",
        outcome == CommandOutcome::Ack && acked ? "Ack, answer awaited" : OutcomeText(outcome));
  }
  std::string s = text;
  // OnReleased sets heldMs to at least 1, so any row that was ever held gets the suffix; 2500 ms
  // reads " (held 2.5 s)".
  if (heldMs > 0 && outcome != CommandOutcome::Held) {
    std::snprintf(text, sizeof text, " (held %.1f s)", static_cast<double>(heldMs) / 1000.0);
    s += text;
  }
  return s;
}

// A timeout of zero or less falls back to kDefaultTimeoutMs.
CCommandTimeline::CCommandTimeline(const IClock& clock, int timeoutMs)
    : m_Clock(clock), m_TimeoutMs(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs) {
  // Rows never grow past kCapacity, so after this reserve emplace_back never reallocates the
  // vector.
  m_Rows.reserve(kCapacity);
}

// Callers must hold m_Lock. Below capacity rows are appended; once full, the oldest row at m_First
// is overwritten and m_First moves on, so iterating from m_First goes oldest first.
TimelineEntry& CCommandTimeline::Push() {
  if (m_Rows.size() < static_cast<std::size_t>(kCapacity)) return m_Rows.emplace_back();
  TimelineEntry& e = m_Rows[m_First];
  // The overwritten row leaves the waiting count if it was still waiting, or m_Waiting would never
  // drop back to zero.
  if (IsWaiting(e)) m_Waiting.fetch_sub(1, std::memory_order_relaxed);
  m_First = (m_First + 1) % m_Rows.size();
  e = TimelineEntry{};
  return e;
}

// Callers must hold m_Lock. Comparing the waiting state before and after keeps m_Waiting correct
// for any transition, including Ack with acked staying a waiting row.
void CCommandTimeline::Settle(TimelineEntry& e, CommandOutcome outcome, std::int64_t now,
                              bool acked) {
  const bool was = IsWaiting(e);
  e.outcome = outcome;
  e.outcomeMs = now;
  e.acked = acked;
  const bool is = IsWaiting(e);
  if (was && !is) m_Waiting.fetch_sub(1, std::memory_order_relaxed);
  if (!was && is) m_Waiting.fetch_add(1, std::memory_order_relaxed);
  m_Revision.fetch_add(1, std::memory_order_relaxed);
}

void CCommandTimeline::OnSend(const void* source, bool aux, bool nmea, const std::uint8_t* wire,
                              int length, Send result) {
  // Empty or null sends are not recorded at all.
  if (wire == nullptr || length <= 0) return;
  const std::int64_t now = m_Clock.NowMs();
  // Described before the lock is taken: a command is sent now and then, and
  // its words are worth the few allocations.
  CommandWords words;
  if (nmea)
    words = DescribeNmeaCommand(
        std::string_view(reinterpret_cast<const char*>(wire), static_cast<std::size_t>(length)));
  else if (length > 8)
    words = DescribeBinaryCommand(wire + 4, static_cast<std::size_t>(length - 8));
  // The bytes are copied into a shared const buffer, so copies of the row made by Rows() share it.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(wire, wire + length);
  std::lock_guard lock(m_Lock);
  TimelineEntry& e = Push();
  e.seq = ++m_Seq;
  e.timeMs = now;
  e.aux = aux;
  e.nmea = nmea;
  e.length = length;
  e.wire = std::move(bytes);
  e.label = std::move(words.label);
  e.parameters = std::move(words.parameters);
  e.source = source;

  bool expectsReply = true;
  if (!nmea) {
    // A0 A2, the length, then the payload.
    const int payload = length - 8;
    // With a 12-byte frame the payload is 4 bytes and the MID is wire[4].
    if (payload >= 1) {
      e.mid = wire[4];
      const int off = SidOffset(e.mid);
      // The SID is taken only when the payload reaches past its offset: an offset of 1 needs at
      // least 2 payload bytes.
      if (off > 0 && payload > off) e.sid = wire[4 + off];
      const char* name = GetMidName(e.mid, e.sid >= 0 ? e.sid : 0);
      CopyName(e.name, name, std::strlen(name));
      if (e.label.empty()) e.label = e.name;
      e.answerMid = AnswerOf(e.mid);
    }
  } else {
    // "$ADDRESS,fields*hh": the address names it.
    const char* text = reinterpret_cast<const char*>(wire);
    // The name runs from after the '$' to the first ',', '*' or CR.
    int start = text[0] == '$' ? 1 : 0;
    int end = start;
    while (end < length && text[end] != ',' && text[end] != '*' && text[end] != '\r') ++end;
    CopyName(e.name, text + start, static_cast<std::size_t>(end - start));
    if (e.label.empty()) e.label = e.name;
    // A rate query is answered by the sentence it names; other sentences
    // are not acknowledged in NMEA.
    int query = -1, mode = -1;
    expectsReply = false;
    // For "$ROVA103,04,01*hh" sscanf reads query 4 and mode 1, so the row waits for "RMC"; a query
    // outside the six listed sentences or any other mode expects no reply.
    if (std::strcmp(e.name, "ROVA103") == 0 &&
        std::sscanf(text + end, ",%d,%d", &query, &mode) == 2 && mode == 1 && query >= 0 &&
        query < static_cast<int>(std::size(kQueried))) {
      std::snprintf(e.answerName, sizeof e.answerName, "%s", kQueried[query]);
      expectsReply = true;
    }
  }

  e.outcomeMs = now;
  switch (result) {
    case Send::Written:
      // Done rows are not waiting, so written NMEA commands without a query never hold m_Waiting
      // up.
      e.outcome = expectsReply ? CommandOutcome::Sent : CommandOutcome::Done;
      break;
    case Send::Held:
      e.outcome = CommandOutcome::Held;
      break;
    case Send::Refused:
      e.outcome = CommandOutcome::Refused;
      break;
    case Send::Failed:
      e.outcome = CommandOutcome::Failed;
      break;
  }
  e.expectsReply = expectsReply;
  // OnSend sets the outcome directly rather than through Settle, so it counts the new row itself.
  if (IsWaiting(e)) m_Waiting.fetch_add(1, std::memory_order_relaxed);
  m_Revision.fetch_add(1, std::memory_order_relaxed);
}

void CCommandTimeline::OnReleased(const void* source) {
  // Only held rows are touched, and those count as waiting, so nothing to do when no row waits.
  if (!Waiting()) return;
  const std::int64_t now = m_Clock.NowMs();
  std::lock_guard lock(m_Lock);
  for (TimelineEntry& e : m_Rows)
    if (e.source == source && e.outcome == CommandOutcome::Held) {
      // At least 1 ms, so OutcomeColumn's heldMs > 0 test still shows that the row was held.
      e.heldMs = std::max<std::int64_t>(now - e.timeMs, 1);
      Settle(e, e.expectsReply ? CommandOutcome::Sent : CommandOutcome::Done, now);
    }
}

void CCommandTimeline::OnSourceClosed(const void* source) {
  // Held rows of the source are settled first, outside this function's lock, so they do not stay
  // Held after the source goes away.
  OnReleased(source);
  std::lock_guard lock(m_Lock);
  for (TimelineEntry& e : m_Rows)
    if (e.source == source) e.source = nullptr;
}

void CCommandTimeline::OnBinaryMessage(const void* source, const std::uint8_t* payload,
                                       int length) {
  if (!Waiting() || payload == nullptr || length < 1) return;
  const int mid = payload[0];
  // An Ack or Nak needs a second byte, the MID it refers to; any other message passes the filter
  // only if it answers one of the listed polls.
  const bool ackNak = (mid == MID_Ack || mid == MID_Nak) && length >= 2;
  if (!ackNak && std::none_of(std::begin(kAnswers), std::end(kAnswers),
                              [mid](const AnswerRow& r) { return r.answer == mid; }))
    return;
  const std::int64_t now = m_Clock.NowMs();
  std::lock_guard lock(m_Lock);
  // The oldest row that waits for it takes it.
  const std::size_t n = m_Rows.size();
  // Walks from m_First, oldest first, so replies settle commands in the order they were sent, and
  // only one row per message.
  for (std::size_t i = 0; i < n; ++i) {
    TimelineEntry& e = m_Rows[(m_First + i) % n];
    if (e.source != source || e.nmea) continue;
    if (ackNak) {
      // Only rows still in Sent take an Ack or Nak, so a repeated Ack cannot settle the same row
      // twice.
      if (e.outcome != CommandOutcome::Sent || e.mid != payload[1]) continue;
      if (mid == MID_Nak)
        Settle(e, CommandOutcome::Nak, now);
      else  // a poll still waits for its answer
        Settle(e, CommandOutcome::Ack, now, e.answerMid >= 0);
      return;
    }
    // Accepting Sent as well as acked lets an answer settle a poll even if it arrives before the
    // poll's Ack.
    if (e.answerMid == mid && (e.outcome == CommandOutcome::Sent || e.acked)) {
      Settle(e, CommandOutcome::Answered, now);
      return;
    }
  }
}

void CCommandTimeline::OnNmeaSentence(const void* source, const char* text, int length) {
  if (!Waiting() || text == nullptr || length < 6 || text[0] != '$') return;
  const std::int64_t now = m_Clock.NowMs();
  std::lock_guard lock(m_Lock);
  const std::size_t n = m_Rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    TimelineEntry& e = m_Rows[(m_First + i) % n];
    if (e.source != source || !e.nmea || e.outcome != CommandOutcome::Sent) continue;
    // "$GPGGA": the type follows the two-letter talker.
    if (e.answerName[0] != '\0' && std::strncmp(text + 3, e.answerName, 3) == 0) {
      Settle(e, CommandOutcome::Answered, now);
      return;
    }
  }
}

void CCommandTimeline::Tick() {
  if (!Waiting()) return;
  const std::int64_t now = m_Clock.NowMs();
  std::lock_guard lock(m_Lock);
  for (TimelineEntry& e : m_Rows) {
    // outcomeMs is reset by each Settle, so an acked poll gets a fresh timeout after its Ack.
    if (now - e.outcomeMs < m_TimeoutMs) continue;
    // An acked poll whose answer never came falls back to a plain Ack, which no longer waits; an
    // unanswered Sent becomes NoAnswer. Held rows are not timed out.
    if (e.acked)
      Settle(e, CommandOutcome::Ack, now);
    else if (e.outcome == CommandOutcome::Sent)
      Settle(e, CommandOutcome::NoAnswer, now);
  }
}

// Returns copies in oldest-first order, taken under the lock, so callers can use them without
// holding m_Lock.
std::vector<TimelineEntry> CCommandTimeline::Rows() const {
  std::lock_guard lock(m_Lock);
  std::vector<TimelineEntry> out;
  out.reserve(m_Rows.size());
  for (std::size_t i = 0; i < m_Rows.size(); ++i)
    out.push_back(m_Rows[(m_First + i) % m_Rows.size()]);
  return out;
}

void CCommandTimeline::Clear() {
  std::lock_guard lock(m_Lock);
  m_Rows.clear();
  // m_Seq is not reset, so sequence numbers keep rising across a clear.
  m_First = 0;
  m_Waiting.store(0, std::memory_order_relaxed);
  m_Revision.fetch_add(1, std::memory_order_relaxed);
}

// Converted with localtime_r, so the text is in local time: 1234 ms gives a time ending in
// ":01.234".
std::string TimeOfDay(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

// Tab-separated: time, port, label, parameters, MID/SID, length, the text or hex, and the outcome.
std::string CCommandTimeline::RowText(const TimelineEntry& row) {
  std::string s = TimeOfDay(row.timeMs);
  for (const std::string& field :
       {std::string(row.aux ? "aux" : "main"), row.label, row.parameters, row.MidSid(),
        std::to_string(row.length), row.Text(), row.OutcomeColumn()}) {
    s += '\t';
    s += field;
  }
  return s;
}

namespace {

void CsvField(std::string& out, const std::string& field) {
  // Fields without a comma, quote, CR or LF are written as they are.
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // An embedded quote is doubled inside the quoted field, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string CCommandTimeline::Csv() const {
  std::string out = "time,port,kind,name,parameters,mid_sid,length,hex,outcome,outcome_time\r\n";
  // Rows() takes the lock itself, so the CSV is built from a snapshot without holding m_Lock while
  // formatting.
  for (const TimelineEntry& row : Rows()) {
    const std::string fields[] = {TimeOfDay(row.timeMs),
                                  row.aux ? "aux" : "main",
                                  row.nmea ? "NMEA" : "binary",
                                  row.label,
                                  row.parameters,
                                  row.MidSid(),
                                  std::to_string(row.length),
                                  row.Hex(row.length),
                                  row.OutcomeColumn(),
                                  TimeOfDay(row.outcomeMs)};
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      first = false;
      CsvField(out, f);
    }
    out += "\r\n";
  }
  return out;
}

// Stores the pointer only; the caller keeps the timeline alive for as long as it stays set.
void SetCommandTimeline(CCommandTimeline* timeline) {
  g_Timeline.store(timeline);
}

CCommandTimeline* CommandTimeline() {
  return g_Timeline.load();
}

}  // namespace zelvo
