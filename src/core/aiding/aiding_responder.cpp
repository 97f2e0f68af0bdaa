/*
 * Decodes the receiver's aiding messages, whether binary payloads or $ROVA NMEA sentences, into
 * one AidingMessage, and answers them from the shared EE store. Handle takes the store's lock and
 * lets the message act on the shared state. A request with both time flags set builds a batch of
 * responses: SelectEntry picks an entry for each satellite, and FillEntry copies it with that
 * satellite's accumulated clock correction. A clock message updates those accumulators, and a
 * status message sets the mask of satellites to skip. Under the same lock it decides whether to
 * send the current buffer and formats it, and the sender is called only after the lock is
 * released.
 */
#include "aiding/aiding_responder.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "messages/layout.h"

namespace zelvo {
namespace {

using u8 = std::uint8_t;

// The decoded kind is SID * 256 plus this MID, so SID 1 gives 312 and SID 255 gives 65336.
constexpr u8 kMidAidingOut = 56;
// An NMEA acknowledgement of sentence 107 or 108 is mapped to this MID with SID 1, so both forms
// advance a batch the same way.
constexpr u8 kMidAidingIn = 232;
// Reference times are kept within one week by subtracting this, with the week count raised each
// time.
constexpr std::int64_t kWeekSeconds = 604800;

// Big-endian: bytes 0x01 0x02 give 258.
std::uint16_t U16(const u8* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t U32(const u8* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Reads the receiver's sentences the way scanf reads them with the
// sentence's own pattern: literal text must match exactly, a number may
// follow white space and a sign, and characters after the last field are
// not looked at. Bounded by the end pointer, not by a NUL.
class Scanner {
 public:
  Scanner(const char* begin, const char* end) : m_P(begin), m_End(end) {}

  // The position moves past each matched character, so after a failure the scanner is left partway
  // through; every caller then discards the whole parse.
  bool Literal(const char* text) {
    for (; *text != '\0'; ++text, ++m_P)
      if (m_P == m_End || *m_P != *text) return false;
    return true;
  }

  // A decimal number (%d, %u, %hu, %ld, %lu). Longer digit strings saturate
  // near 10^18; the caller narrows the value to the field's width the way
  // the conversion stores it.
  bool Decimal(std::int64_t& value) {
    SkipSpace();
    const bool negative = Sign();
    if (m_P == m_End || !IsDigit(*m_P)) return false;
    std::uint64_t v = 0;
    for (; m_P != m_End && IsDigit(*m_P); ++m_P)
      if (v < kSaturation) v = v * 10 + static_cast<std::uint64_t>(*m_P - '0');
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
  }

  // A hexadecimal number of at most `width` characters (%08lX).
  bool Hex(std::uint32_t& value, int width) {
    SkipSpace();
    // The width counts a sign as scanf's does, but not the white space skipped before it:
    // "-1234567" uses all eight characters.
    const char* limit = m_End - m_P > width ? m_P + width : m_End;
    bool negative = false;
    if (m_P != limit && (*m_P == '-' || *m_P == '+')) negative = *m_P++ == '-';
    std::uint32_t v = 0;
    const char* first = m_P;
    for (int d; m_P != limit && (d = HexDigit(*m_P)) >= 0; ++m_P)
      v = v << 4 | static_cast<std::uint32_t>(d);
    if (m_P == first) return false;
    // A negative hex value is stored as its 32-bit two's complement, so "-1" gives 0xFFFFFFFF.
    value = negative ? 0u - v : v;
    return true;
  }

 private:
  static constexpr std::uint64_t kSaturation = 100000000000000000;  // 10^17
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  void SkipSpace() {
    while (m_P != m_End && (*m_P == ' ' || (*m_P >= '\t' && *m_P <= '\r'))) ++m_P;
  }
  bool Sign() {
    if (m_P == m_End || (*m_P != '-' && *m_P != '+')) return false;
    return *m_P++ == '-';
  }

  const char* m_P;
  const char* m_End;
};

bool DecodeRequestNmea(Scanner& s, AidingMessage& m) {
  std::int64_t flags, week, tow;
  std::uint32_t mask;
  if (!s.Literal("$ROVA151,") || !s.Decimal(flags) || !s.Literal(",") || !s.Decimal(week) ||
      !s.Literal(",") || !s.Decimal(tow) || !s.Literal(",0x") || !s.Hex(mask, 8))
    return false;
  // Values are narrowed by truncation: a week of 66000 is stored as 464.
  m.flags = static_cast<u8>(flags);
  m.week = static_cast<std::uint16_t>(week);
  m.timeOfWeek = static_cast<std::uint32_t>(tow);
  m.satMask = mask;
  return true;
}

bool DecodeStatusNmea(Scanner& s, AidingMessage& m) {
  return s.Literal("$ROVA152,0x") && s.Hex(m.statusMasks[0], 8) && s.Literal(",0x") &&
         s.Hex(m.statusMasks[1], 8) && s.Literal(",0x") && s.Hex(m.statusMasks[2], 8);
}

// Sentence n (1..4) of a set of four carries clock items 3(n-1) .. 3(n-1)+2.
bool DecodeClockNmea(Scanner& s, AidingMessage& m) {
  std::int64_t number;
  // The "4" is matched literally; the decimal after it is the sentence's position within the set.
  if (!s.Literal("$ROVA155,4,") || !s.Decimal(number)) return false;
  AidingClockItem items[3];
  for (AidingClockItem& item : items) {
    std::int64_t prn, sequence, correction;
    if (!s.Literal(",") || !s.Decimal(prn) || !s.Literal(",") || !s.Decimal(sequence) ||
        !s.Literal(",") || !s.Decimal(correction))
      return false;
    item.prn = static_cast<u8>(prn);
    item.sequence = static_cast<std::uint16_t>(sequence);
    // The correction wraps to 32 bits through unsigned, so 4294967295 becomes -1.
    item.correction = static_cast<std::int32_t>(static_cast<std::uint32_t>(correction));
  }
  // The index is checked only after all nine values have parsed. Any value from 1 to 4 is
  // accepted, and sentence 2 fills clock[3..5].
  if (number < 1 || number > kAidingClockItems / 3) return false;
  const int n = static_cast<int>(number);
  for (int i = 0; i < 3; ++i) m.clock[3 * (n - 1) + i] = items[i];
  return true;
}

bool DecodeAckNmea(Scanner& s, AidingMessage& m) {
  std::int64_t number;
  if (!s.Literal("$ROVA154,") || !s.Decimal(number)) return false;
  // Any other number still decodes as an acknowledgement, but with ackMid and ackSid left at zero.
  // Handle then treats it like any other message and only resends if the repeat time has passed.
  if (number == 107 || number == 108) {
    m.ackMid = kMidAidingIn;
    m.ackSid = 1;
  }
  return true;
}

// Picks, for one satellite, the first entry whose window holds the requested
// time: [r - 8100, r + 6300) in week w, or from r + 596700 on for an entry of
// week w + 1. Returns the entry index or -1.
int SelectEntry(const EeFileData& file, int satellite, int week, std::int64_t t) {
  const EeSatBlock& block = file.blocks[satellite];
  int entryWeek = file.startWeek;
  // firstRefTime counts 16-second units: 100 gives 1600 s.
  std::int64_t r = std::int64_t{block.firstRefTime} * 16;
  for (int k = 0; k < kEeEntriesPerDay * file.Days(); ++k) {
    if (k > 0) r += kEeEntrySpacing;
    // Entries that pass the end of the week wrap to its start and count toward the next week.
    if (r >= kWeekSeconds) {
      r -= kWeekSeconds;
      ++entryWeek;
    }
    // For r = 1600 the window is -6500 <= t < 7900. The next check covers the same span across the
    // week boundary: for an entry at r in week w + 1, times from r + 596700 to the end of week w
    // lie within 8100 s before it.
    if (entryWeek == week && r - 8100 <= t && t < r + 6300) return k;
    if (entryWeek == week + 1 && t >= r + 596700) return k;
  }
  return -1;
}

void FillEntry(const EeShared& s, int satellite, int k, AidingResponseEntry& out) {
  const EeSatBlock& block = s.file.blocks[satellite];
  out.prn = static_cast<u8>(satellite + 1);
  out.status = block.entries[k].field1 & 0x7F;
  out.blockStatus = block.status;
  // This wraps at 37800 units of 16 s, one week: firstRefTime 37000 with k = 1 gives 100.
  out.refTime = static_cast<std::uint16_t>((block.firstRefTime + 900 * k) % 37800);
  // Days are counted from 1: the first kEeEntriesPerDay entries are day 1.
  out.dayNumber = static_cast<u8>(k / kEeEntriesPerDay + 1);
  out.fields = block.entries[k];
  // The accumulated correction is added with 32-bit wraparound by way of unsigned arithmetic.
  out.fields.field21 =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(out.fields.field21) +
                                static_cast<std::uint32_t>(s.corrections[satellite].accumulator));
}

void BuildBatch(EeShared& s, const AidingMessage& m, bool nmea) {
  // The request's time of week is scaled by ten before it is compared with the entry windows.
  const std::int64_t t = std::int64_t{m.timeOfWeek} * 10;
  int week = m.week;
  // Weeks below 1024 are taken as one rollover behind: 500 becomes 1524.
  if (week < 1024) week += 1024;

  int selected[kEeSatellites];
  for (int p = 0; p < kEeSatellites; ++p)
    selected[p] = (s.hasEphMask >> p & 1) != 0 ? -1 : SelectEntry(s.file, p, week, t);

  AidingBatch& b = s.batch;
  b.size = 0;
  b.next = 0;
  b.nmea = nmea;
  // Zeroing makes every count start at 0 and leaves unused entries all zero.
  std::memset(b.buffers, 0, sizeof b.buffers);
  for (AidingResponse& r : b.buffers) {
    r.week = static_cast<std::uint16_t>(week);
    std::memcpy(r.trailer, s.file.trailer, sizeof r.trailer);
  }

  const int perResponse = nmea ? kAidingEntriesNmea : kAidingEntriesBinary;
  const std::uint32_t wanted = m.satMask != 0 ? m.satMask : 0xFFFFFFFFu;
  for (int p = 0; p < kEeSatellites && b.size < kAidingBuffers; ++p) {
    const int k = selected[p];
    if (k < 0 || (wanted >> p & 1) == 0) continue;
    // An entry without bit 7 of field1 is skipped, even though SelectEntry chose it.
    if ((s.file.blocks[p].entries[k].field1 & 0x80) == 0) continue;
    AidingResponse& r = b.buffers[b.size];
    FillEntry(s, p, k, r.entries[r.count]);
    // During the loop, b.size counts only full buffers. With two entries per NMEA response, two
    // satellites fill buffer 0, making size 1, and a third goes into buffer 1.
    if (++r.count == perResponse) ++b.size;
  }
  // This counts a partly filled last buffer, so the example above ends with size 2. When nothing
  // was selected, size is still 1 with an empty buffer, which the NMEA form sends as ROVA108.
  if (b.size == 0 || (b.size < kAidingBuffers && b.buffers[b.size].count > 0)) ++b.size;
}

void ApplyCorrections(EeShared& s, const AidingMessage& m) {
  for (const AidingClockItem& item : m.clock) {
    if (item.prn == 0 || item.prn > kEeSatellites) continue;
    ClockCorrection& c = s.corrections[item.prn - 1];
    // Only the last sequence number is remembered, so a repeated item is not added twice but an
    // older one would be.
    if (item.sequence == c.lastSequence) continue;
    c.accumulator = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.accumulator) +
                                              static_cast<std::uint32_t>(item.correction));
    c.lastSequence = item.sequence;
  }
}

std::uint32_t W(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}
// A 16-bit value goes through uint16 so that a negative value is not sign-extended: -1 becomes
// 0xFFFF.
std::uint32_t W(std::int16_t v) {
  return static_cast<std::uint16_t>(v);
}

// Each entry takes 61 bytes at offsets 0 to 60, with byte 1 always 2 and the day number last.
void PutEntry(const AidingResponseEntry& e, u8* p) {
  const EeEntry& f = e.fields;
  p[0] = e.prn;
  p[1] = 2;
  p[2] = e.status;
  p[3] = e.blockStatus;
  zelvo::PutU16(p + 4, W(f.field2));
  zelvo::PutU16(p + 6, W(f.field3));
  zelvo::PutU32(p + 8, W(f.field4));
  zelvo::PutU16(p + 12, W(f.field5));
  zelvo::PutU32(p + 14, W(f.field6));
  zelvo::PutU16(p + 18, W(f.field7));
  zelvo::PutU32(p + 20, W(f.field8));
  zelvo::PutU16(p + 24, e.refTime);
  zelvo::PutU16(p + 26, W(f.field9));
  zelvo::PutU32(p + 28, W(f.field10));
  zelvo::PutU16(p + 32, W(f.field11));
  zelvo::PutU32(p + 34, W(f.field12));
  zelvo::PutU16(p + 38, W(f.field13));
  zelvo::PutU32(p + 40, W(f.field14));
  zelvo::PutU32(p + 44, W(f.field15));
  zelvo::PutU16(p + 48, W(f.field16));
  zelvo::PutU16(p + 50, W(f.field17));
  p[52] = f.field18;
  p[53] = f.field19;
  zelvo::PutU16(p + 54, W(f.field20));
  zelvo::PutU32(p + 56, W(f.field21));
  p[60] = e.dayNumber;
}

// The 26 values of one entry. The receiver reads 32-bit fields printed with
// "%ld" / "%lu" as 32-bit numbers, and field 17 with "%u" as the 32-bit
// image of the signed value, whatever the width of long is here.
int PrintEntry(char* out, std::size_t capacity, const AidingResponseEntry& e) {
  const EeEntry& f = e.fields;
  auto l = [](std::int32_t v) { return static_cast<long>(v); };
  auto ul = [](std::int32_t v) {
    return static_cast<unsigned long>(static_cast<std::uint32_t>(v));
  };
  return std::snprintf(
      out, capacity,
      "%d,%d,%d,%d,%d,%d,%d,%ld,%d,%lu,%d,%lu,%d,%d,%ld,%d,%ld,%d,%ld,%ld,%d,%u,%d,%d,%d,%ld",
      e.prn, 2, e.status, e.blockStatus, e.dayNumber, f.field2, f.field3, l(f.field4), f.field5,
      ul(f.field6), f.field7, ul(f.field8), e.refTime, f.field9, l(f.field10), f.field11,
      l(f.field12), f.field13, l(f.field14), l(f.field15), f.field16,
      static_cast<unsigned>(static_cast<int>(f.field17)), f.field18, f.field19, f.field20,
      l(f.field21));
}

}  // namespace

AidingMessage DecodeAidingBinary(const u8* p, int length) {
  AidingMessage m{};
  // Every rejected payload returns kind 0 with all other members zero.
  if (p == nullptr || length < 2 || p[0] != kMidAidingOut) return m;
  switch (p[1]) {
    case 1:
      if (length < 13) return m;
      m.flags = p[2];
      m.week = U16(p + 3);
      m.timeOfWeek = U32(p + 5);
      m.satMask = U32(p + 9);
      break;
    case 2:
      if (length < 14) return m;
      for (int i = 0; i < 3; ++i) m.statusMasks[i] = U32(p + 2 + 4 * i);
      break;
    case 4:
      // Twelve 7-byte items after MID and SID need 86 bytes.
      if (length < 2 + 7 * kAidingClockItems) return m;
      for (int i = 0; i < kAidingClockItems; ++i) {
        const u8* q = p + 2 + 7 * i;
        m.clock[i] = AidingClockItem{q[0], U16(q + 1), static_cast<std::int32_t>(U32(q + 3))};
      }
      break;
    case 255:
      if (length < 4) return m;
      m.ackMid = p[2];
      m.ackSid = p[3];
      break;
    default:
      return m;
  }
  m.kind = p[1] * 256 + kMidAidingOut;
  return m;
}

AidingMessage DecodeAidingNmea(const char* text, int length) {
  AidingMessage m{};
  if (text == nullptr || length <= 0) return m;
  const char* end = text + length;
  // This first pass only reads the sentence number. The second scanner starts again at the text so
  // that each decoder matches its full header.
  Scanner number(text, end);
  std::int64_t sentence = 0;
  if (!number.Literal("$ROVA") || !number.Decimal(sentence)) return m;
  Scanner s(text, end);
  bool ok = false;
  int kind = kAidingNone;
  switch (sentence) {
    case 151:
      ok = DecodeRequestNmea(s, m);
      kind = kAidingRequest;
      break;
    case 152:
      ok = DecodeStatusNmea(s, m);
      kind = kAidingStatus;
      break;
    case 155:
      ok = DecodeClockNmea(s, m);
      kind = kAidingClock;
      break;
    case 154:
      ok = DecodeAckNmea(s, m);
      kind = kAidingAck;
      break;
    default:
      break;
  }
  // A partial parse is discarded entirely, including fields filled before the failure.
  if (!ok) return AidingMessage{};
  m.kind = kind;
  return m;
}

void FormatAidingBinary(const AidingResponse& r, u8 out[kAidingResponseBytes]) {
  // Zeroing leaves entries beyond r.count as zero bytes.
  std::memset(out, 0, kAidingResponseBytes);
  out[0] = kMidAidingIn;
  out[1] = 1;
  zelvo::PutU16(out + 2, r.week);
  for (int i = 0; i < r.count && i < kAidingEntriesBinary; ++i)
    PutEntry(r.entries[i], out + 4 + kAidingEntryBytes * i);
  // The trailer follows the MID, the SID and 490 bytes of response.
  std::memcpy(out + 2 + 490, r.trailer, kEeTrailerBytes);
}

int FormatAidingNmea(const AidingResponse& r, char* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return -1;
  out[0] = '\0';
  std::size_t length = 0;
  // Accounts for one snprintf into out + length; false when it did not fit.
  auto fits = [&](int n) {
    // snprintf returns the length it wanted, so a value at or above the space left means the
    // output was truncated.
    if (n < 0 || static_cast<std::size_t>(n) >= capacity - length) return false;
    length += static_cast<std::size_t>(n);
    return true;
  };
  bool ok;
  // An empty buffer is sent as ROVA108 with the first eight trailer bytes.
  if (r.count <= 0) {
    const u8* t = r.trailer;
    ok = fits(std::snprintf(out, capacity, "ROVA108,%d,%d,%d,%d,%d,%d,%d,%d", t[0], t[1], t[2],
                            t[3], t[4], t[5], t[6], t[7]));
  } else {
    ok = fits(std::snprintf(out, capacity, "ROVA107,%u,", static_cast<unsigned>(r.week))) &&
         fits(PrintEntry(out + length, capacity - length, r.entries[0]));
    if (ok && r.count >= 2) {
      ok = fits(std::snprintf(out + length, capacity - length, ",")) &&
           fits(PrintEntry(out + length, capacity - length, r.entries[1]));
    } else if (ok) {
      // With one entry, zero fields stand in for the second, so the sentence keeps the same number
      // of values.
      ok = fits(std::snprintf(out + length, capacity - length, "%s",
                              ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    }
  }
  if (!ok) {
    // On any failure the caller gets an empty string and -1.
    out[0] = '\0';
    return -1;
  }
  return static_cast<int>(length);
}

std::uint32_t CAidingResponder::SystemTick() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Truncating to 32 bits gives the wrap at 2^32; Handle takes differences as unsigned, so they
  // stay right across the wrap.
  return static_cast<std::uint32_t>(ms.count());
}

CAidingResponder::CAidingResponder(CEeStore& store, TickFn tick)
    : m_Store(store), m_Tick(std::move(tick)) {
  // An empty TickFn passed explicitly is replaced as well, so m_Tick is always callable.
  if (!m_Tick) m_Tick = &SystemTick;
}

void CAidingResponder::OnBinaryMessage(const u8* payload, int length) {
  Handle(DecodeAidingBinary(payload, length), false);
}

void CAidingResponder::OnNmeaSentence(const char* text, int length) {
  Handle(DecodeAidingNmea(text, length), true);
}

void CAidingResponder::Handle(const AidingMessage& m, bool nmea) {
  // With no file loaded, every message is ignored, clock and status messages included.
  if (!m_Store.IsLoaded()) return;
  // Chosen under the lock, sent after it.
  enum class Send { Nothing, Binary, Nmea } what = Send::Nothing;
  u8 payload[kAidingResponseBytes];
  char text[kAidingNmeaCapacity];
  int textLength = -1;
  m_Store.WithLock([&](EeShared& s) {
    // Other requests do not rebuild the batch, but they still resend its current buffer below.
    if (m.kind == kAidingRequest && (m.flags & 3) == 3) BuildBatch(s, m, nmea);
    if (m.kind == kAidingClock) ApplyCorrections(s, m);
    if (m.kind == kAidingStatus)
      s.hasEphMask = m.statusMasks[0] | m.statusMasks[1] | m.statusMasks[2];

    AidingBatch& b = s.batch;
    // With no batch left, nothing is sent, but corrections and the status mask have already been
    // applied.
    if (b.next >= b.size) return;
    const std::uint32_t now = m_Tick();
    bool send;
    if (m.kind == kAidingRequest) {
      send = true;
    } else if (m.kind == kAidingAck && m.ackSid == 1) {
      // After the last buffer is acknowledged, next equals size and the batch is finished.
      ++b.next;
      send = b.next < b.size;
    } else {
      // The unsigned difference survives a tick wrap: a last send at 0xFFFFFF00 and now = 5 give
      // 261 ms.
      send = static_cast<std::uint32_t>(now - b.lastSendTick) > kAidingRepeatMs;
    }
    if (!send) return;
    const AidingResponse& r = b.buffers[b.next];
    if (b.nmea) {
      textLength = FormatAidingNmea(r, text, sizeof text);
      // If formatting fails, nothing is sent, but lastSendTick is still updated.
      if (textLength >= 0) what = Send::Nmea;
    } else {
      FormatAidingBinary(r, payload);
      what = Send::Binary;
    }
    b.lastSendTick = now;
  });
  if (what == Send::Nothing) return;
  // The sender is read after the lock is released, so one cleared in between drops this response.
  IAidingSender* sender = m_Sender.load(std::memory_order_acquire);
  if (sender == nullptr) return;
  if (what == Send::Binary)
    sender->SendData(payload, kAidingResponseBytes);
  else
    sender->SendNMEAData(text, textLength);
}

}  // namespace zelvo
