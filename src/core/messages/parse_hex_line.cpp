// Reading a hex-dump capture back: every line holds the PC time, the line's
// type and either one complete binary frame in hexadecimal or a text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "messages/cdata.h"
#include "messages/parse_fields.h"

namespace zelvo {
namespace {

constexpr int kLineReceived = 0;
constexpr int kLineSent = 1;
constexpr int kLineText = 255;
constexpr std::size_t kBytesColumn = 28;  // where the bytes of a frame line start
constexpr int kMaxLineBytes = 10000;

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a frame line from the bytes column on, two digits each,
// white space skipped; reading ends at anything else.
int ReadBytes(std::string_view line, std::uint8_t* out, int capacity) {
  int n = 0;
  for (std::size_t p = kBytesColumn; p < line.size() && n < capacity;) {
    const char c = line[p];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    const int hi = HexDigit(c);
    if (hi < 0) break;
    const int lo = p + 1 < line.size() ? HexDigit(line[p + 1]) : -1;
    if (lo < 0) {
      out[n++] = static_cast<std::uint8_t>(hi);
      break;
    }
    out[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    p += 2;
  }
  return n;
}

// "Tx PC Time=" and "Tx: 0x" lines for a transmitted frame, as the log file
// writes them for the frames it sends.
void MakeTxText(CData& d, const std::uint8_t* bytes, int n) {
  std::int64_t seconds = d.pcTime;
  int ms = d.pcTimeMs;
  if (!d.pcTimeValid) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seconds = now.tv_sec;
    ms = static_cast<int>(now.tv_nsec / 1000000);
  }
  int pos = std::snprintf(d.txText, sizeof d.txText, "Tx PC Time=%d.%03d\nTx: 0x",
                          static_cast<int>(seconds), ms);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int count = std::min(n, CData::kTxBytesLimit);
  for (int i = 0; i < count; ++i) {
    d.txText[pos++] = kHex[bytes[i] >> 4];
    d.txText[pos++] = kHex[bytes[i] & 0x0F];
  }
  d.txText[pos++] = '\n';
  d.txText[pos] = '\0';
}

}  // namespace
}  // namespace zelvo

int CData::ParseHexLine(const char* text, int length) {
  MarkAllChanged();  // a line fills records field by field
  using namespace zelvo;
  const std::string_view line = parse::LineView(text, length);

  // month/day/year hour:minute:second.ms (type) and the first bytes
  long long v[13] = {};
  const int fields = parse::Scan(line, "%d/%d/%d %d:%d:%d.%d (%d) %x %x %x %x %x", v,
                                 static_cast<int>(std::size(v)));
  if (fields < 8) return -1;
  const long long type = v[7];
  // A text line carries no frame; a frame line needs its first bytes and its
  // frame end.
  if (type != kLineText) {
    if (fields < 13) return -1;
    if (line.find("B0 B3") == std::string_view::npos) return -2;
  }

  auto i = [](long long x) { return static_cast<int>(std::clamp<long long>(x, -100000, 100000)); };
  pcTime = parse::LocalTimeToEpoch(i(v[2]), i(v[0]), i(v[1]), i(v[3]), i(v[4]), i(v[5]));
  pcTimeMs = i(v[6]);
  pcTimeValid = true;
  lineDecoded = 0;

  if (type == kLineReceived || type == kLineSent) {
    std::uint8_t bytes[kMaxLineBytes];
    const int n = ReadBytes(line, bytes, kMaxLineBytes);
    if (type == kLineSent) MakeTxText(*this, bytes, n);
    const std::uint8_t* payload = bytes;
    int payloadLength = n;
    if (n > 0 && bytes[0] != '$') {
      // A0 A2 and the length, (the extra byte), payload, checksum, B0 B3.
      int skip = 4;
      if (n > 5 && bytes[4] == 0xBB && bytes[5] == 6) bytes[4] = 0xE1;  // engineering statistics
      if (n > 4 && bytes[4] == 0xEE) skip = 5;
      payload = bytes + skip;
      payloadLength = n - skip - 4;
    }
    if (payloadLength > 0) lineDecoded = Decode(payload, payloadLength);
  } else if (type == kLineText) {
    // The text after the type: from the first ")" and the blank after it.
    std::string_view shown = line;
    const std::size_t close = line.find(')');
    if (close != std::string_view::npos) {
      shown = line.substr(close + 1);
      if (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t')) shown.remove_prefix(1);
    }
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.remove_suffix(1);
    const std::size_t copy = std::min<std::size_t>(shown.size(), kUserTextCapacity);
    std::memcpy(userText, shown.data(), copy);
    userText[copy] = '\0';
  }
  return static_cast<int>(std::clamp<long long>(type, -2147483647LL, 2147483647LL));
}
