/*
 * Keeps one decoded-message store. Decode and DecodeText take a binary payload or a text line,
 * pass it to an optional process-wide tap, dispatch on the first byte to a per-MID decoder from a
 * compile-time table, and mark the byte ranges of the fields they changed. These marks are up to
 * kMaxSpans offset ranges from the start of the field block. They let CopyChangesTo copy only
 * those ranges into a target last filled from this same store, and it falls back to a full field
 * copy otherwise. Tokens from a shared counter tie each copy to the target that received it.
 */
#include "messages/cdata.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "messages/decoders.h"
#include "messages/layout_fixed.h"

namespace {

// Shared by every store; each store's m_TapEnabled decides whether its messages reach the tap.
std::atomic<IMessageTap*> g_messageTap{nullptr};
// Starts at 1 because a token of 0 means the store has never been copied from, which CopyChangesTo
// treats as needing a full copy.
std::atomic<std::uint64_t> g_nextToken{1};

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CData::CData() = default;

// Copies only the field block; the change-tracking members keep their default initialisers.
CData::CData(const CData& other) : CDataFields(other) {}

CData& CData::operator=(const CData& other) {
  if (this != &other) {
    CDataFields::operator=(other);
    std::memcpy(m_Spans, other.m_Spans, sizeof m_Spans);
    // The copied spans describe changes relative to the other store's last copy, so they are
    // voided: marking all changed and clearing the token makes the next CopyChangesTo from this
    // store a full copy.
    MarkAllChanged();
    m_Token = 0;
  }
  return *this;
}

void CData::TrackChanges(bool on) {
  // Replaces the flags outright, so turning tracking off leaves only kAllChanged set, and every
  // later copy stays full.
  m_ChangeFlags = on ? kTracking : 0;
  MarkAllChanged();
}

void CData::MarkAllChanged() {
  m_ChangeFlags |= kAllChanged;
  m_SpanCount = 0;
  m_SyncedToken = 0;
}

void CData::MarkChanged(const void* begin, const void* end) {
  m_SyncedToken = 0;
  if (m_ChangeFlags & kAllChanged) return;
  const auto* base = reinterpret_cast<const char*>(static_cast<const CDataFields*>(this));
  const auto b = static_cast<std::uint32_t>(static_cast<const char*>(begin) - base);
  const auto e = static_cast<std::uint32_t>(static_cast<const char*>(end) - base);
  // Only the first span that overlaps or touches the new range is widened, and recorded spans are
  // never merged with each other; with {10,20}, marking [20,24) gives {10,24}, while [30,40) adds
  // a second span.
  for (std::uint32_t i = 0; i < m_SpanCount; ++i) {
    Span& s = m_Spans[i];
    if (b <= s.end && e >= s.begin) {  // overlaps or touches: widen
      s.begin = std::min(s.begin, b);
      s.end = std::max(s.end, e);
      return;
    }
  }
  // When the span array is full the store falls back to all-changed instead of dropping a range,
  // so the next copy is full but misses no change.
  if (m_SpanCount == kMaxSpans) {
    MarkAllChanged();
    return;
  }
  m_Spans[m_SpanCount++] = Span{b, e};
}

void CData::CopyChangesTo(CData& target) {
  if (&target == this) return;
  // A partial copy happens only when this store has a token and the target still holds it, meaning
  // the target was last filled by this store's previous copy and nothing has marked the target
  // since.
  if ((m_ChangeFlags & kAllChanged) || m_Token == 0 || target.m_SyncedToken != m_Token) {
    static_cast<CDataFields&>(target) = *this;
  } else {
    auto* to = reinterpret_cast<char*>(static_cast<CDataFields*>(&target));
    const auto* from = reinterpret_cast<const char*>(static_cast<const CDataFields*>(this));
    for (std::uint32_t i = 0; i < m_SpanCount; ++i)
      std::memcpy(to + m_Spans[i].begin, from + m_Spans[i].begin,
                  m_Spans[i].end - m_Spans[i].begin);
  }
  // Example: the first copy finds m_Token 0, copies everything and sets both tokens to, say, 7;
  // the next copy sees 7 on both sides and copies only the spans marked in between.
  m_Token = g_nextToken.fetch_add(1, std::memory_order_relaxed);
  // Keeps kTracking and drops kAllChanged, so tracking resumes with an empty span list; without
  // tracking the store stays all-changed.
  m_ChangeFlags = m_ChangeFlags & kTracking ? kTracking : kAllChanged;
  m_SpanCount = 0;
  // Target's own change state: everything, as after any copy into it.
  target.MarkAllChanged();
  target.m_SyncedToken = m_Token;
}

void CData::MarkRecordsOf(std::uint8_t payloadMid) {
  // Fields from first to last, both included (declared in this order).
  auto range = [this](const auto& first, const auto& last) { MarkChanged(&first, &last + 1); };
  // Each case marks the records that MID's decoder writes; a decoder that writes a record not
  // covered here leaves those bytes unmarked, and a partial CopyChangesTo will skip them.
  switch (payloadMid) {
    case 1:
    case 2:
      MarkField(measNav);
      break;
    case 3:
    case 4:
      MarkField(measTracker);
      break;
    case 5:
      MarkField(rawTrk);
      break;
    case 6:
      MarkField(swVersion);
      break;
    case 7:
      MarkField(clockStatus);
      break;
    case 8:
      MarkField(bps50);
      break;
    case 9:
      MarkField(throughput);
      break;
    case 10:
      MarkField(error);
      break;
    // MIDs 11 and 12 share DecodeAck, which writes nak for 12 and ack otherwise, so each case
    // marks only its own record.
    case 11:
      MarkField(ack);
      break;
    case 12:
      MarkField(nak);
      break;
    case 13:
      MarkField(visList);
      break;
    case 14:
      MarkField(almanac);
      break;
    case 15:
      MarkField(ephemeris);
      break;
    case 16:
    case 20:
    case 46:
      range(testMode, testModeNumber);
      break;
    case 17:
      MarkField(rawDgps);
      break;
    case 18:
      MarkField(okToSend);
      break;
    case 19:
      range(rxMgrParams, apmValid);
      break;
    case 27:
      MarkField(dgpsStatus);
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      range(nlMeas, nlInit);
      break;
    case 41:
      MarkField(geodNav);
      break;
    case 43:
      range(paramDgpsSource, cmdParamReceived);
      break;
    case 45:
      MarkField(adcOdo);
      break;
    case 48:
      range(drNavStatus, drOutMmfStatus);
      break;
    case 50:
      MarkField(sbasStatus);
      break;
    case 51:
      range(navComplete, pseudoRange);
      break;
    case 52:
      MarkField(ppsTime);
      break;
    case 55:
      MarkField(testMode4Track);
      break;
    case 56:
      range(eeRequest, eeAck);
      break;
    case 59:
      range(btAddress, btDynParam);
      break;
    case 64:
      range(auxTime1, auxTime3);
      break;
    case 68:
      range(meTracker, meData);
      break;
    case 96:
      MarkField(peekPoke);
      break;
    case 128:
      MarkField(navInit);
      break;
    case 172:
      range(drNavInit, drInMmfStatus);
      break;
    case 225:
      range(engDebug, multipath);
      break;
    case 232:
      range(eeProvide, eeDisableBroadcast);
      break;
    case 233:
      range(agcIfBandwidth, agcIfBandwidthStatus);
      break;
    default:
      break;  // text (MID 36, 255) marks itself; no decoder: the unknown text
  }
}

bool CData::CmdParamReceived(std::uint8_t commandMid) const {
  for (std::size_t i = 0; i < std::size(kCmdParamSids); ++i) {
    if (kCmdParamSids[i] == commandMid) return cmdParamReceived[i];
  }
  return false;
}

void CData::SetMessageTap(IMessageTap* tap) {
  g_messageTap = tap;
}
IMessageTap* CData::MessageTap() {
  return g_messageTap;
}

int CData::Decode(const std::uint8_t* payload, int length) {
  // Returns 0 without touching the store or calling the tap.
  if (payload == nullptr || length <= 0) return 0;
  if (IMessageTap* tap = g_messageTap.load(); tap != nullptr && m_TapEnabled)
    tap->OnBinaryMessage(payload, length);
  mid = payload[0];
  lastWasUnknown = false;
  zelvo::DecodeFn fn = zelvo::DecoderFor(mid);
  // A decoder that returns false, or a MID with no decoder, stores the payload as hex text
  // instead.
  if (fn == nullptr || !fn(*this, payload, length)) SetUnknown(payload, length);
  MarkChanged(&mid, &sid + 1);
  MarkField(lastWasUnknown);
  // Marks by payload[0] rather than mid, because DecodeNmeaInBinary rewrites mid from 36 to 255,
  // and the records to mark follow the received MID.
  MarkRecordsOf(payload[0]);
  return 1;
}

int CData::DecodeText(const char* line, int length) {
  mid = 255;
  lastWasUnknown = false;
  MarkField(mid);
  MarkField(lastWasUnknown);
  // Drops the last two bytes: a 10-byte line stores 8 characters, and a length below 2 stores
  // empty text.
  SetText(line, length - 2);
  // Unlike Decode, this calls the tap after the text is stored, and only for a non-null line with
  // a positive length.
  if (IMessageTap* tap = g_messageTap.load();
      tap != nullptr && m_TapEnabled && line != nullptr && length > 0)
    tap->OnNmeaSentence(line, length);
  return 1;
}

void CData::SetText(const char* src, int length) {
  // text needs room for kTextCapacity characters plus the terminator, since n can reach the
  // capacity.
  int n = std::clamp(length, 0, kTextCapacity);
  if (src == nullptr) n = 0;
  if (n > 0) std::memmove(text, src, static_cast<std::size_t>(n));
  text[n] = '\0';
  textLen = n;
  MarkChanged(text, text + n + 1);
  MarkField(textLen);
}

void CData::SetUnknown(const std::uint8_t* payload, int length) {
  lastWasUnknown = true;
  // Example: payload {0x07, 0xAB} gives "Unk: 07AB"; at most kRxPayloadLimit bytes are converted,
  // two hex digits each.
  std::memcpy(unknownText, "Unk: ", 5);
  char* out = unknownText + 5;
  int n = std::min(length, zelvo::kRxPayloadLimit);
  for (int i = 0; i < n; ++i) {
    *out++ = kHexDigits[payload[i] >> 4];
    *out++ = kHexDigits[payload[i] & 0x0F];
  }
  *out = '\0';
  MarkChanged(unknownText, out + 1);
}

namespace zelvo {
namespace {

using u8 = std::uint8_t;
constexpr std::size_t Len(int length) {
  return static_cast<std::size_t>(length);
}

template <const char* Layout, typename Record>
void Import(const u8* p, int length, Record& rec) {
  ImportFixed<Layout>(p, Len(length), &rec);
}

bool DecodeMeasNav(CData& d, const u8* p, int n) {
  Import<kMeasNavLayout>(p, n, d.measNav);
  return true;
}

// Fills the four derived bytes of a tracker channel from its ten C/No values.
void DeriveCnoStats(TrackerChannel& ch) {
  // Zero values are skipped and minimum starts at 60; 40, 42, 44 and seven zeros give count 3,
  // average 42, min 40 and max 44, while all zeros give count 0, average 0, min 60 and max 0.
  unsigned sum = 0, count = 0, minimum = 60, maximum = 0;
  for (u8 c : ch.cno) {
    if (c == 0) continue;
    sum += c;
    ++count;
    minimum = std::min<unsigned>(minimum, c);
    maximum = std::max<unsigned>(maximum, c);
  }
  ch.avgCno = static_cast<u8>(count ? sum / count : 0);
  ch.minCno = static_cast<u8>(minimum);
  ch.maxCno = static_cast<u8>(maximum);
  ch.cnoCount = static_cast<u8>(count);
}

bool DecodeMeasTracker(CData& d, const u8* p, int n) {
  DecodeTrackerInto(d.measTracker, p, n);
  return true;
}

bool DecodeRawTrk(CData& d, const u8* p, int n) {
  Import<kRawTrkLayout>(p, n, d.rawTrk);
  return true;
}

bool DecodeSwVersion(CData& d, const u8* p, int n) {
  // The text after the MID, less its last byte, at most 254 characters.
  int count = std::clamp(n - 2, 0, CData::kSwVersionCapacity);
  std::memcpy(d.swVersion, p + 1, Len(count));
  d.swVersion[count] = '\0';
  return true;
}

bool DecodeClockStatus(CData& d, const u8* p, int n) {
  Import<kClockStatusLayout>(p, n, d.clockStatus);
  return true;
}

bool DecodeBps50(CData& d, const u8* p, int n) {
  Import<kBps50Layout>(p, n, d.bps50);
  return true;
}

bool DecodeThroughput(CData& d, const u8* p, int n) {
  Import<kThroughputLayout>(p, n, d.throughput);
  return true;
}

bool DecodeError(CData& d, const u8* p, int n) {
  ErrorRecord& r = d.error;
  r.mid = p[0];
  r.errorId = GetU16(p, Len(n), 1);
  // Capping the count at kMaxErrorParams keeps the loop within param; parameter i sits at offset 5
  // + 4i, so i = 2 is at 13.
  r.count = std::min<std::uint16_t>(GetU16(p, Len(n), 3), kMaxErrorParams);
  for (int i = 0; i < r.count; ++i) r.param[i] = GetU32(p, Len(n), 5 + 4 * Len(i));
  return true;
}

bool DecodeAck(CData& d, const u8* p, int n) {
  Import<kAckLayout>(p, n, p[0] == 12 ? d.nak : d.ack);
  return true;
}

bool DecodeVisList(CData& d, const u8* p, int n) {
  VisListRecord& r = d.visList;
  r.mid = p[0];
  r.count = std::min<u8>(GetU8(p, Len(n), 1), kMaxVisible);
  for (int i = 0; i < r.count; ++i) {
    // Each entry is five bytes after the count byte: the SV ID, then a 16-bit azimuth at +1 and
    // elevation at +3; entry 1 starts at offset 7.
    const std::size_t off = 2 + 5 * Len(i);
    r.entry[i].svid = GetU8(p, Len(n), off);
    r.entry[i].azimuth = static_cast<std::int16_t>(GetU16(p, Len(n), off + 1));
    r.entry[i].elevation = static_cast<std::int16_t>(GetU16(p, Len(n), off + 3));
  }
  return true;
}

bool DecodeAlmanac(CData& d, const u8* p, int n) {
  Import<kAlmanacLayout>(p, n, d.almanac);
  return true;
}

bool DecodeEphemeris(CData& d, const u8* p, int n) {
  Import<kEphemerisLayout>(p, n, d.ephemeris);
  return true;
}

bool DecodeRawDgps(CData& d, const u8* p, int n) {
  RawDgpsRecord& r = d.rawDgps;
  r.mid = p[0];
  const std::uint16_t count = GetU16(p, Len(n), 1);
  if (count == 0 || (count & 0x8000) != 0) return true;  // keeps the previous text
  // Only the correction bytes actually present are converted.
  const int available = std::max(0, n - 3);
  // Example: a count of 20 in a 13-byte payload leaves 10 bytes after the header, so 10 bytes
  // become 20 hex characters.
  const int bytes = std::min({static_cast<int>(count), available, kRxPayloadLimit});
  char* out = r.hex;
  for (int i = 0; i < bytes; ++i) {
    *out++ = kHexDigits[p[3 + i] >> 4];
    *out++ = kHexDigits[p[3 + i] & 0x0F];
  }
  *out = '\0';
  return true;
}

bool DecodeOkToSend(CData& d, const u8* p, int n) {
  Import<kOkToSendLayout>(p, n, d.okToSend);
  return true;
}

bool DecodeRxMgrParams(CData& d, const u8* p, int n) {
  Import<kRxMgrParamsLayout>(p, n, d.rxMgrParams);
  // The APM block at offsets 57-64 is the low-power settings record (MID 53).
  const std::size_t off = kApmOffsetInMid19;
  // The pointer is clamped to the payload end, and the length is 0 when the payload stops before
  // the offset, so a short message gives the APM import no bytes; apmValid is set regardless.
  ImportFixed<kApmLayout>(p + std::min(off, Len(n)), Len(n) > off ? Len(n) - off : 0, &d.apm);
  d.apmValid = true;
  return true;
}

bool DecodeDgpsStatus(CData& d, const u8* p, int n) {
  DgpsStatusRecord& r = d.dgpsStatus;
  const std::size_t len = Len(n);
  r.mid = p[0];
  r.source = GetU8(p, len, 1);
  // Source 3 fills the beacon fields from offsets 2 to 15; any other source fills twelve age bytes
  // from 2 to 13 instead, and the other group keeps its previous values.
  if (r.source == 3) {
    r.beaconFreq = GetU32(p, len, 2);
    r.beaconBitRate = GetU8(p, len, 6);
    r.beaconStatus = GetU8(p, len, 7);
    r.beaconMagnitude = static_cast<std::int32_t>(GetU32(p, len, 8));
    r.beaconStrength = static_cast<std::int16_t>(GetU16(p, len, 12));
    r.beaconSnr = static_cast<std::int16_t>(GetU16(p, len, 14));
  } else {
    for (int i = 0; i < 12; ++i) r.age[i] = GetU8(p, len, 2 + Len(i));
  }
  for (int i = 0; i < 12; ++i) {
    r.svid[i] = GetU8(p, len, 16 + 3 * Len(i));
    r.correction[i] = static_cast<std::int16_t>(GetU16(p, len, 17 + 3 * Len(i)));
  }
  return true;
}

// MID 36 ('$'): an NMEA sentence carried in a binary frame, filed as MID 255
// text without its last two bytes.
bool DecodeNmeaInBinary(CData& d, const u8* p, int n) {
  // Overrides the mid that Decode just set, so the message is filed as text; the copied text
  // starts at the '$' byte itself.
  d.mid = 255;
  d.SetText(reinterpret_cast<const char*>(p), n - 2);
  return true;
}

bool DecodeGeodNav(CData& d, const u8* p, int n) {
  Import<kGeodNavLayout>(p, n, d.geodNav);
  return true;
}

bool DecodeSbasStatus(CData& d, const u8* p, int n) {
  Import<kSbasStatusLayout>(p, n, d.sbasStatus);
  return true;
}

bool DecodePpsTime(CData& d, const u8* p, int n) {
  Import<kPpsTimeLayout>(p, n, d.ppsTime);
  return true;
}

// MID 255: text, without the MID byte.
bool DecodeAsciiData(CData& d, const u8* p, int n) {
  d.SetText(reinterpret_cast<const char*>(p + 1), n - 1);
  return true;
}

constexpr std::array<DecodeFn, 256> MakeDecoderTable() {
  std::array<DecodeFn, 256> t{};
  t[1] = t[2] = DecodeMeasNav;
  t[3] = t[4] = DecodeMeasTracker;
  t[5] = DecodeRawTrk;
  t[6] = DecodeSwVersion;
  t[7] = DecodeClockStatus;
  t[8] = DecodeBps50;
  t[9] = DecodeThroughput;
  t[10] = DecodeError;
  t[11] = t[12] = DecodeAck;
  t[13] = DecodeVisList;
  t[14] = DecodeAlmanac;
  t[15] = DecodeEphemeris;
  t[16] = t[20] = t[46] = DecodeTestMode;
  t[17] = DecodeRawDgps;
  t[18] = DecodeOkToSend;
  t[19] = DecodeRxMgrParams;
  t[27] = DecodeDgpsStatus;
  t[28] = t[29] = t[30] = t[31] = DecodeNavLib;
  t[36] = DecodeNmeaInBinary;
  t[41] = DecodeGeodNav;
  t[43] = DecodeCmdParam;
  t[45] = DecodeAdcOdo;
  t[48] = DecodeDrOut;
  t[50] = DecodeSbasStatus;
  t[51] = DecodeNavNotification;
  t[52] = DecodePpsTime;
  t[55] = DecodeTestMode4Track;
  t[56] = DecodeSeaOutput;
  t[59] = DecodeBtOutput;
  t[64] = DecodeAuxTime;
  t[68] = DecodeMeasEngine;
  t[96] = DecodePeekPoke;
  t[128] = DecodeNavInit;
  t[172] = DecodeDrIn;
  t[225] = DecodeEngineering;
  t[232] = DecodeSeaInput;
  t[233] = DecodeAgcControl;
  t[255] = DecodeAsciiData;
  return t;
}

constexpr std::array<DecodeFn, 256> kDecoders = MakeDecoderTable();

}  // namespace

void DecodeTrackerInto(MeasTrackerRecord& r, const u8* p, int n) {
  Import<kMeasTrackerHeadLayout>(p, n, r);
  std::size_t off = LayoutSize(kMeasTrackerHeadLayout);
  for (TrackerChannel& ch : r.ch) {
    const std::size_t avail = Len(n) > off ? Len(n) - off : 0;
    // Past the payload end the pointer is clamped and the available length is 0, yet the C/No
    // stats are still derived for every channel.
    ImportFixed<kTrackerChannelWireLayout>(p + std::min(off, Len(n)), avail, &ch);
    DeriveCnoStats(ch);
    off += kTrackerChannelWireSize;
  }
}

DecodeFn DecoderFor(std::uint8_t mid) {
  return kDecoders[mid];
}

bool ParseOkToSendSentence(CData& store, const char* text, int length) {
  if (text == nullptr || length < 8) return false;
  const char* end = text + length;
  const char* comma = std::find(text, end, ',');
  // The first field, up to the first comma or the end, must be exactly the eight characters
  // $ROVA150; otherwise the store is left untouched and false is returned.
  if (comma - text != 8 || std::memcmp(text, "$ROVA150", 8) != 0) return false;
  store.MarkField(store.okToSend);
  store.okToSend.mid = 18;
  if (comma == end) {
    store.okToSend.ok = 1;  // no second field
  } else {
    // Only a '0' right after the comma clears ok: "$ROVA150,0" gives 0, while "$ROVA150,1" and a
    // bare trailing comma give 1.
    store.okToSend.ok = (comma + 1 < end && comma[1] == '0') ? 0 : 1;
  }
  return true;
}

}  // namespace zelvo
