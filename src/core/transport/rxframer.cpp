#include "transport/rxframer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "messages/cdata.h"

namespace {

constexpr std::uint8_t kSync0 = 0xA0;
constexpr std::uint8_t kSync1 = 0xA2;
constexpr std::uint8_t kTail0 = 0xB0;
constexpr std::uint8_t kTail1 = 0xB3;
constexpr std::uint8_t kMid52 = 0x34;
constexpr int kMid52ImpliedLength = 19;
constexpr int kDumpSplit = 100;  // a dump line is reported once it grows past this

// Printable as the C library's isprint classifies it in the "C" locale.
constexpr bool IsPrint(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

// A byte that continues a sentence: printable and not '$'.
constexpr bool IsSentenceChar(std::uint8_t b) {
  return IsPrint(b) && b != '$';
}

// The scans below look at 16 bytes at a time where the processor allows it;
// the plain loops after them do the rest (and everything elsewhere).

// The first byte in [p, end) that can start a message (0xA0 or '$'), or end.
const std::uint8_t* FindStart(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i sync = _mm_set1_epi8(static_cast<char>(kSync0));
  const __m128i dollar = _mm_set1_epi8('$');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, sync), _mm_cmpeq_epi8(v, dollar)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (p != end && *p != kSync0 && *p != '$') ++p;
  return p;
}

// The first byte in [p, end) that does not continue a sentence, or end.
const std::uint8_t* FindSentenceEnd(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  // As signed bytes, everything below 0x20 and above 0x7E is less than 0x20
  // or equal to 0x7F.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i dollar = _mm_set1_epi8('$');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i bad = _mm_or_si128(
        _mm_cmplt_epi8(v, space), _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, dollar)));
    const int hits = _mm_movemask_epi8(bad);
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (p != end && IsSentenceChar(*p)) ++p;
  return p;
}

// Copies n bytes from src to dst and returns their sum.
std::uint32_t CopyAndSum(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    acc = _mm_add_epi64(acc, _mm_sad_epu8(v, zero));  // two sums of eight bytes
  }
  sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc)) +
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; ++i) {
    dst[i] = src[i];
    sum += src[i];
  }
  return sum;
}

}  // namespace

CRxFramer::CRxFramer(CData& store, IRxFramerHost& host, Variant variant)
    : m_Store(store),
      m_Host(host),
      m_Variant(variant),
      m_RxFrame(new std::uint8_t[kFrameCapacity]()),
      m_RxMessage(m_RxFrame.get() + kMessageOffset) {
  // Every write of the framing and of its hosts' side effects goes through
  // the store's methods, so the owner copies only what each message changed.
  m_Store.TrackChanges(true);
}

void CRxFramer::Reset() {
  m_RxState = RxHunt;
  m_Synced = 0;
}

void CRxFramer::ProcessReceivedData(const std::uint8_t* data, long count) {
  if (data == nullptr || count <= 0) return;
  m_Host.LogRawData(data, static_cast<int>(count));
  m_Host.NotifyDataArrived();
  m_Counters.AddBytes(count);
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + count;
  while (p != end) {
    // Most bytes are payload, sentence text or (before the first message)
    // noise: those are taken in bulk. Every byte that changes the state or
    // makes a report goes through HandleByte.
    switch (m_RxState) {
      case RxHunt:
        if (!m_Synced) {
          p = SkipToStart(p, end);
          if (p == end) return;
        }
        break;
      case RxPayload:
        if (m_RxIndex >= 0) {  // the first byte may be a zero-length MID 52's
          p = TakePayload(p, end);
          continue;
        }
        break;
      case RxNmeaBody:
        p = TakeSentence(p, end);
        if (p == end) return;
        break;
      default:
        break;
    }
    HandleByte(*p++);
  }
}

const std::uint8_t* CRxFramer::SkipToStart(const std::uint8_t* p, const std::uint8_t* end) {
  // Unsynced, a byte that starts nothing is only counted.
  constexpr long kMostAtOnce = 1L << 30;  // what one count of skipped bytes carries
  const std::uint8_t* start = FindStart(p, end - p > kMostAtOnce ? p + kMostAtOnce : end);
  if (start != p) m_Counters.AddSkipped(static_cast<int>(start - p));
  return start;
}

const std::uint8_t* CRxFramer::TakePayload(const std::uint8_t* p, const std::uint8_t* end) {
  // The length is known (and the first byte taken): the rest of the payload
  // up to the length, all of it summed.
  const std::size_t missing = static_cast<std::size_t>(m_RxLength - (m_RxIndex + 1));
  const std::size_t n = std::min(missing, static_cast<std::size_t>(end - p));
  m_RxSum += CopyAndSum(m_RxMessage + m_RxIndex + 1, p, n);
  m_RxIndex += static_cast<std::int32_t>(n);
  if (m_RxIndex + 1 >= m_RxLength) m_RxState = RxSumHigh;
  return p + n;
}

const std::uint8_t* CRxFramer::TakeSentence(const std::uint8_t* p, const std::uint8_t* end) {
  // Sentence characters while the sentence stays within the limit; the byte
  // that ends it, breaks it or goes past the limit is left to HandleByte.
  const long room = Limit() - m_RxIndex;
  if (room <= 0) return p;
  const std::uint8_t* stop = end - p > room ? p + room : end;
  const std::uint8_t* last = FindSentenceEnd(p, stop);
  const std::size_t n = static_cast<std::size_t>(last - p);
  std::memcpy(m_RxMessage + m_RxIndex + 1, p, n);
  m_RxIndex += static_cast<std::int32_t>(n);
  return last;
}

void CRxFramer::StartNmea() {
  m_RxMessage[0] = '$';
  m_RxIndex = 0;
  m_RxState = RxNmeaBody;
}

void CRxFramer::HandleByte(std::uint8_t b) {
  char text[64];
  switch (m_RxState) {
    case RxHunt:
      if (b == kSync0) {
        m_RxFrame[0] = b;
        m_RxState = RxSync2;
      } else if (b == '$') {
        StartNmea();
      } else {
        m_Counters.AddSkipped();
        if (m_Synced && Admit(true)) {
          std::snprintf(text, sizeof text, "Comm: Unknown char: %02X", b);
          Report(text);
        }
      }
      break;

    case RxSync2:
      if (b == kSync1) {
        m_RxFrame[1] = b;
        m_RxState = RxLenHigh;
      } else {
        m_Counters.AddSkipped(2);  // the A0 and this byte
        if (m_Synced && Admit(true)) {
          std::snprintf(text, sizeof text, "Comm: Unknown chars: A0 %02X", b);
          Report(text);
        }
        m_RxState = RxHunt;
      }
      break;

    case RxLenHigh:
      m_RxLength = b;
      m_RxFrame[2] = b;
      m_RxState = RxLenLow;
      break;

    case RxLenLow:
      m_RxLength = static_cast<std::uint16_t>(m_RxLength * 256 + b);
      if (m_RxLength > Limit()) {
        m_Counters.AddLengthFault();
        // Only the serial limit is below what 16 bits can carry.
        if (m_Synced && Admit(false)) {
          std::snprintf(text, sizeof text, "Comm: Msg len > %04X: %02X %02X", kSerialLimit,
                        m_RxLength >> 8, b);
          Report(text);
        }
        m_RxState = RxHunt;
      } else {
        m_RxFrame[3] = b;
        m_RxIndex = -1;
        m_RxSum = 0;
        m_RxState = RxPayload;
      }
      break;

    case RxPayload:
      ++m_RxIndex;
      m_RxMessage[m_RxIndex] = b;  // also byte 4 + m_RxIndex of the frame image
      // A zero-length MID 52 frame carries a 19-byte payload.
      if (m_RxMessage[0] == kMid52 && m_RxLength == 0) m_RxLength = kMid52ImpliedLength;
      if (m_RxIndex < m_RxLength) m_RxSum += b;  // the checksum covers the first N bytes
      if (m_RxIndex + 1 >= m_RxLength) m_RxState = RxSumHigh;
      break;

    case RxSumHigh:
      m_RxChecksum = b;
      m_RxFrame[4 + m_RxIndex + 1] = b;
      m_RxState = RxSumLow;
      break;

    case RxSumLow: {
      m_RxChecksum = static_cast<std::uint16_t>(m_RxChecksum * 256 + b);
      const int payloadBytes = m_RxIndex + 1;  // one more than the length for length 0
      m_RxFrame[4 + payloadBytes + 1] = b;
      m_RxFrame[4 + payloadBytes + 2] = kTail0;
      m_RxFrame[4 + payloadBytes + 3] = kTail1;
      if ((m_RxSum & 0x7FFF) != m_RxChecksum) {
        m_Counters.AddBadChecksum();
        if (m_Synced && Admit(false)) {
          std::snprintf(text, sizeof text, "Comm: Msg 0x%02X bad chksum: %02X %02X", m_RxMessage[0],
                        m_RxChecksum >> 8, m_RxChecksum & 0xFF);
          Report(text);
        }
        m_RxState = RxHunt;
      } else {
        DispatchBinary();
        m_RxState = RxEnd1;
      }
      break;
    }

    case RxEnd1:
      if (b == kTail0) {
        m_RxState = RxEnd2;
      } else {
        m_Counters.AddTailFault();
        if (Admit(false)) {
          std::snprintf(text, sizeof text, "Comm: Msg 0x%02X bad tail sync: %02X", m_RxMessage[0],
                        b);
          Report(text);
        }
        m_RxState = RxHunt;
      }
      break;

    case RxEnd2:
      if (b != kTail1) {
        m_Counters.AddTailFault();
        if (Admit(false)) {
          std::snprintf(text, sizeof text, "Comm: Msg 0x%02X bad tail sync: B0 %02X",
                        m_RxMessage[0], b);
          Report(text);
        }
      }
      m_RxState = RxHunt;
      break;

    case RxAfterNmea:
      if (b == '$') {
        StartNmea();
      } else if (b == kSync0) {
        m_RxFrame[0] = b;
        m_RxState = RxSync2;
      } else {
        m_Counters.AddSkipped();
        if (m_Synced && Admit(true)) {
          std::snprintf(text, sizeof text, "Comm: NMEA unknown char: %02X", b);
          Report(text);
        }
        m_RxState = RxHunt;
      }
      break;

    case RxNmeaBody:
      ++m_RxIndex;
      m_RxMessage[m_RxIndex] = b;
      if (IsPrint(b) && b != '$') {
        if (m_RxIndex > Limit()) {
          m_Counters.AddLengthFault();
          if (m_Synced && Admit(false)) {
            if (m_Variant == Variant::Serial)
              std::snprintf(text, sizeof text, "Comm: NMEA msg len > %04X:", kSerialLimit);
            else
              std::snprintf(text, sizeof text, "Comm: NMEA msg len > %d:", kTcpLimit);
            ReportWithDump(text);
          }
          m_RxState = RxHunt;
        }
      } else if (b == '\r') {
        m_RxState = RxNmeaLf;
      } else {
        m_Counters.AddBrokenNmea(b);
        if (m_Synced && Admit(false)) ReportWithDump("Comm: Unknown chars:");
        m_RxState = RxHunt;
      }
      break;

    case RxNmeaLf:
      ++m_RxIndex;
      m_RxMessage[m_RxIndex] = b;
      if (b == '\n') {
        DispatchNmea();
        m_RxState = RxAfterNmea;
      } else {
        m_Counters.AddTailFault();
        if (m_Synced && Admit(false)) ReportWithDump("Comm: NMEA bad tail sync:");
        m_RxState = RxHunt;
      }
      break;

    default:
      m_RxState = RxHunt;
      break;
  }
}

void CRxFramer::DispatchBinary() {
  m_Synced = 1;
  const std::uint8_t* payload = m_RxMessage;
  const int length = m_RxLength;
  m_Counters.AddFrame(payload, length);
  m_Host.RelayBinary(m_IsAux != 0, payload, length);
  if (m_Variant == Variant::Serial) {
    m_Store.Decode(payload, length);
    m_Host.UpdateVspSnapshots(m_Store);
    m_Host.BinarySideEffects(m_Store);
    m_Host.OnMessage(m_Store, m_RxFrame.get(), length + 8);
  } else if (!m_IsAux) {
    // The TCP source decodes only as a main source. Its frame goes with the
    // message too: without it a hex-dump log of a TCP receiver stays empty.
    m_Store.Decode(payload, length);
    m_Host.UpdateVspSnapshots(m_Store);
    m_Host.OnMessage(m_Store, m_RxFrame.get(), length + 8);
    m_Host.BinarySideEffects(m_Store);
  }
  m_Host.DetectTargetSoftware();
}

void CRxFramer::DispatchNmea() {
  m_Synced = 1;
  const int length = m_RxIndex + 1;  // from '$' to LF inclusive
  m_Counters.AddNmea();
  const char* sentence = reinterpret_cast<const char*>(m_RxMessage);
  m_Store.DecodeText(sentence, length);
  m_Host.WriteVsp(m_RxMessage, length);
  // Only the serial source relays sentences between its ports.
  if (m_Variant == Variant::Serial) m_Host.RelayNmea(m_IsAux != 0, m_Store.text, m_Store.textLen);
  m_Host.NmeaSideEffects(m_Store);
  m_Host.OnMessage(m_Store, nullptr, 0);
  m_Host.EndTargetDetectionRequest();
}

bool CRxFramer::Admit(bool unknownChar) {
  if (!m_LimitReports || m_ReportsThisSecond < kReportsPerSecond) {
    ++m_ReportsThisSecond;
    return true;
  }
  ++(unknownChar ? m_UnshownUnknown : m_UnshownFaults);
  return false;
}

void CRxFramer::EndSecond() {
  m_ReportsThisSecond = 0;
  if (m_UnshownUnknown == 0 && m_UnshownFaults == 0) return;
  char text[120];
  const auto unknown = static_cast<unsigned long long>(m_UnshownUnknown);
  const auto faults = static_cast<unsigned long long>(m_UnshownFaults);
  if (faults == 0)
    std::snprintf(text, sizeof text, "Comm: %llu more unknown chars in the last second", unknown);
  else if (unknown == 0)
    std::snprintf(text, sizeof text, "Comm: %llu more framing faults in the last second", faults);
  else
    std::snprintf(text, sizeof text,
                  "Comm: %llu more unknown chars and %llu more framing faults in the last second",
                  unknown, faults);
  m_UnshownUnknown = 0;
  m_UnshownFaults = 0;
  Report(text);
}

void CRxFramer::Report(const char* text) {
  m_Store.ShowAsErrorText(text, static_cast<int>(std::strlen(text)),
                          [this](CData& store) { m_Host.ShowReport(store); });

  char line[160];
  std::snprintf(line, sizeof line, "%s\n", text);
  m_Host.LogLine(line);
}

void CRxFramer::ReportWithDump(const char* header) {
  // Header, then " %02X" per byte collected; reported whenever the text has
  // grown past 100 characters, the remainder at the end.
  char text[160];
  int len = std::snprintf(text, sizeof text, "%s", header);
  for (int i = 0; i <= m_RxIndex; ++i) {
    len += std::snprintf(text + len, sizeof text - static_cast<std::size_t>(len), " %02X",
                         m_RxMessage[i]);
    if (len > kDumpSplit) {
      Report(text);
      len = 0;
      text[0] = '\0';
    }
  }
  if (len > 0) Report(text);
}
