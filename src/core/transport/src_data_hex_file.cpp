#include "transport/src_data_hex_file.h"

#include <cstdint>
#include <cstring>

#include "messages/frame.h"

CSrcDataHexFile::CSrcDataHexFile(CSrcMeas* owner, std::string name)
    : CSrcDataLineFile(owner, std::move(name)) {}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The frame bytes of a received or sent frame line; 0 for other lines.
int FrameBytes(std::string_view line, std::uint8_t* bytes, int capacity) {
  constexpr std::size_t kBytesColumn = 28;
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos || open + 2 >= line.size() || line[open + 2] != ')' ||
      (line[open + 1] != '0' && line[open + 1] != '1'))
    return 0;
  int n = 0;
  for (std::size_t p = kBytesColumn; p + 1 < line.size() && n < capacity;) {
    if (line[p] == ' ' || line[p] == '\t') {
      ++p;
      continue;
    }
    const int hi = HexDigit(line[p]);
    const int lo = HexDigit(line[p + 1]);
    if (hi < 0 || lo < 0) break;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    p += 2;
  }
  return n;
}

// A frame that is whole (its length field matches its bytes) but whose
// checksum is wrong: the line was damaged after it was written.
bool HasBadChecksum(const std::uint8_t* bytes, int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  if (n < zelvo::kFrameOverhead || bytes[0] != 0xA0 || bytes[1] != 0xA2 || bytes[4] == 0xEE)
    return false;
  const std::size_t length = static_cast<std::size_t>(bytes[2]) << 8 | bytes[3];
  if (length + zelvo::kFrameOverhead != n) return false;
  const unsigned sum = static_cast<unsigned>(bytes[n - 4]) << 8 | bytes[n - 3];
  return zelvo::FrameChecksum(bytes + 4, length) != sum;
}

}  // namespace

bool CSrcDataHexFile::TakeLine(std::string_view line) {
  const int frameLength = FrameBytes(line, m_Bytes, kMaxLineBytes);
  if (HasBadChecksum(m_Bytes, frameLength)) {
    // Never decoded, as a live frame with a bad checksum is not.
    m_Counters.AddBadChecksum();
    return false;
  }
  const int type = m_Data.ParseHexLine(line.data(), static_cast<int>(line.size()));
  if (type == -1) m_Counters.AddSkipped(static_cast<int>(line.size()));
  if (type == -2) m_Counters.AddTailFault();
  if (type == 255) {
    char text[CData::kUserTextCapacity + 2];
    const std::size_t n = std::strlen(m_Data.userText);
    std::memcpy(text, m_Data.userText, n);
    text[n] = '\n';
    text[n + 1] = '\0';
    LogLine(text);
    return false;
  }
  if (type < 0) return false;
  if (type == 1) LogLine(m_Data.txText);
  if (m_Data.lineDecoded != 1) return false;
  if (m_Data.mid == 255) {
    RunNmeaSideEffects();
  } else {
    RunBinarySideEffects(false);
    // The frame goes with the message, as a live frame's does.
    if (frameLength >= zelvo::kFrameOverhead && m_Bytes[0] == 0xA0 && m_Bytes[1] == 0xA2) {
      m_LineFrame = m_Bytes;
      m_LineFrameLength = frameLength;
    }
  }
  return true;
}
