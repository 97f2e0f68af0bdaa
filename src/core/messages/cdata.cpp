#include "messages/cdata.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "messages/decoders.h"

namespace {

std::atomic<IMessageTap*> g_messageTap{nullptr};

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CData::CData() = default;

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
  if (payload == nullptr || length <= 0) return 0;
  if (IMessageTap* tap = g_messageTap.load(); tap != nullptr && m_TapEnabled)
    tap->OnBinaryMessage(payload, length);
  mid = payload[0];
  lastWasUnknown = false;
  zelvo::DecodeFn fn = zelvo::DecoderFor(mid);
  if (fn == nullptr || !fn(*this, payload, length)) SetUnknown(payload, length);
  return 1;
}

int CData::DecodeText(const char* line, int length) {
  mid = 255;
  lastWasUnknown = false;
  SetText(line, length - 2);
  if (IMessageTap* tap = g_messageTap.load();
      tap != nullptr && m_TapEnabled && line != nullptr && length > 0)
    tap->OnNmeaSentence(line, length);
  return 1;
}

void CData::SetText(const char* src, int length) {
  int n = std::clamp(length, 0, kTextCapacity);
  if (src == nullptr) n = 0;
  if (n > 0) std::memmove(text, src, static_cast<std::size_t>(n));
  text[n] = '\0';
  textLen = n;
}

void CData::SetUnknown(const std::uint8_t* payload, int length) {
  lastWasUnknown = true;
  std::memcpy(unknownText, "Unk: ", 5);
  char* out = unknownText + 5;
  int n = std::min(length, zelvo::kRxPayloadLimit);
  for (int i = 0; i < n; ++i) {
    *out++ = kHexDigits[payload[i] >> 4];
    *out++ = kHexDigits[payload[i] & 0x0F];
  }
  *out = '\0';
}

namespace zelvo {
namespace {

using u8 = std::uint8_t;
constexpr std::size_t Len(int length) {
  return static_cast<std::size_t>(length);
}

template <typename Record>
void Import(const char* layout, const u8* p, int length, Record& rec) {
  ImportLayout(layout, p, Len(length), &rec);
}

bool DecodeMeasNav(CData& d, const u8* p, int n) {
  Import(kMeasNavLayout, p, n, d.measNav);
  return true;
}

// Fills the four derived bytes of a tracker channel from its ten C/No values.
void DeriveCnoStats(TrackerChannel& ch) {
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
  Import(kRawTrkLayout, p, n, d.rawTrk);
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
  Import(kClockStatusLayout, p, n, d.clockStatus);
  return true;
}

bool DecodeBps50(CData& d, const u8* p, int n) {
  Import(kBps50Layout, p, n, d.bps50);
  return true;
}

bool DecodeThroughput(CData& d, const u8* p, int n) {
  Import(kThroughputLayout, p, n, d.throughput);
  return true;
}

bool DecodeError(CData& d, const u8* p, int n) {
  ErrorRecord& r = d.error;
  r.mid = p[0];
  r.errorId = GetU16(p, Len(n), 1);
  r.count = std::min<std::uint16_t>(GetU16(p, Len(n), 3), kMaxErrorParams);
  for (int i = 0; i < r.count; ++i) r.param[i] = GetU32(p, Len(n), 5 + 4 * Len(i));
  return true;
}

bool DecodeAck(CData& d, const u8* p, int n) {
  Import(kAckLayout, p, n, p[0] == 12 ? d.nak : d.ack);
  return true;
}

bool DecodeVisList(CData& d, const u8* p, int n) {
  VisListRecord& r = d.visList;
  r.mid = p[0];
  r.count = std::min<u8>(GetU8(p, Len(n), 1), kMaxVisible);
  for (int i = 0; i < r.count; ++i) {
    const std::size_t off = 2 + 5 * Len(i);
    r.entry[i].svid = GetU8(p, Len(n), off);
    r.entry[i].azimuth = static_cast<std::int16_t>(GetU16(p, Len(n), off + 1));
    r.entry[i].elevation = static_cast<std::int16_t>(GetU16(p, Len(n), off + 3));
  }
  return true;
}

bool DecodeAlmanac(CData& d, const u8* p, int n) {
  Import(kAlmanacLayout, p, n, d.almanac);
  return true;
}

bool DecodeEphemeris(CData& d, const u8* p, int n) {
  Import(kEphemerisLayout, p, n, d.ephemeris);
  return true;
}

bool DecodeRawDgps(CData& d, const u8* p, int n) {
  RawDgpsRecord& r = d.rawDgps;
  r.mid = p[0];
  const std::uint16_t count = GetU16(p, Len(n), 1);
  if (count == 0 || (count & 0x8000) != 0) return true;  // keeps the previous text
  // Only the correction bytes actually present are converted.
  const int available = std::max(0, n - 3);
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
  Import(kOkToSendLayout, p, n, d.okToSend);
  return true;
}

bool DecodeRxMgrParams(CData& d, const u8* p, int n) {
  Import(kRxMgrParamsLayout, p, n, d.rxMgrParams);
  // The APM block at offsets 57-64 is the low-power settings record (MID 53).
  const std::size_t off = kApmOffsetInMid19;
  ImportLayout(kApmLayout, p + std::min(off, Len(n)), Len(n) > off ? Len(n) - off : 0, &d.apm);
  d.apmValid = true;
  return true;
}

bool DecodeDgpsStatus(CData& d, const u8* p, int n) {
  DgpsStatusRecord& r = d.dgpsStatus;
  const std::size_t len = Len(n);
  r.mid = p[0];
  r.source = GetU8(p, len, 1);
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
  d.mid = 255;
  d.SetText(reinterpret_cast<const char*>(p), n - 2);
  return true;
}

bool DecodeGeodNav(CData& d, const u8* p, int n) {
  Import(kGeodNavLayout, p, n, d.geodNav);
  return true;
}

bool DecodeSbasStatus(CData& d, const u8* p, int n) {
  Import(kSbasStatusLayout, p, n, d.sbasStatus);
  return true;
}

bool DecodePpsTime(CData& d, const u8* p, int n) {
  Import(kPpsTimeLayout, p, n, d.ppsTime);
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
  Import(kMeasTrackerHeadLayout, p, n, r);
  std::size_t off = LayoutSize(kMeasTrackerHeadLayout);
  for (TrackerChannel& ch : r.ch) {
    const std::size_t avail = Len(n) > off ? Len(n) - off : 0;
    ImportLayout(kTrackerChannelWireLayout, p + std::min(off, Len(n)), avail, &ch);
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
  if (comma - text != 8 || std::memcmp(text, "$ROVA150", 8) != 0) return false;
  store.okToSend.mid = 18;
  if (comma == end) {
    store.okToSend.ok = 1;  // no second field
  } else {
    store.okToSend.ok = (comma + 1 < end && comma[1] == '0') ? 0 : 1;
  }
  return true;
}

}  // namespace zelvo
