#include "transport/capture_format.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "messages/frame.h"

namespace zelvo {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips one or more digits at p; false when there is none.
bool Digits(std::string_view s, std::size_t& p) {
  const std::size_t start = p;
  while (p < s.size() && IsDigit(s[p])) ++p;
  return p > start;
}

bool Char(std::string_view s, std::size_t& p, char c) {
  if (p >= s.size() || s[p] != c) return false;
  ++p;
  return true;
}

// "M/D/YYYY h:m:s.ms (type)": the front of every hex-dump line.
bool IsHexDumpLine(std::string_view line) {
  std::size_t p = 0;
  return Digits(line, p) && Char(line, p, '/') && Digits(line, p) && Char(line, p, '/') &&
         Digits(line, p) && Char(line, p, ' ') && Digits(line, p) && Char(line, p, ':') &&
         Digits(line, p) && Char(line, p, ':') && Digits(line, p) && Char(line, p, '.') &&
         Digits(line, p) && Char(line, p, ' ') && Char(line, p, '(') && Digits(line, p) &&
         Char(line, p, ')');
}

bool StartsWith(std::string_view s, std::string_view prefix, bool ignoreCase = false) {
  if (s.size() < prefix.size()) return false;
  if (ignoreCase) return strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
  return s.substr(0, prefix.size()) == prefix;
}

// Lines only the text log has: its banner and close line, user text, the
// times it writes before transmitted and geodetic messages, transmit lines
// and the software version.
bool IsTextLogMarker(std::string_view line) {
  return StartsWith(line, "ZelvoDemo Version ") || StartsWith(line, "Log file closed ") ||
         StartsWith(line, "User Text:", true) || StartsWith(line, "SW Version:", true) ||
         StartsWith(line, "Tx PC Time=") || StartsWith(line, "Tx: ") ||
         line.find("VuzAdi PC Time=") != std::string_view::npos;
}

// "MID,field,...": a message line of the text log.
bool IsMessageLine(std::string_view line) {
  std::size_t p = 0;
  return Digits(line, p) && p <= 3 && Char(line, p, ',');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "$...*hh": an NMEA sentence; checked: its checksum is right too.
bool IsSentence(std::string_view line, bool checked) {
  if (line.size() < 6 || line[0] != '$') return false;
  const std::size_t star = line.rfind('*');
  if (star == std::string_view::npos || star + 3 > line.size()) return false;
  if (!checked) return true;
  const int hi = HexValue(line[star + 1]);
  const int lo = HexValue(line[star + 2]);
  return hi >= 0 && lo >= 0 && NmeaChecksum(line.data() + 1, star - 1) == hi * 16 + lo;
}

// A binary frame with a good checksum and its end bytes starts at p.
bool IsFrameAt(const std::uint8_t* d, std::size_t size, std::size_t p) {
  if (p + kFrameOverhead > size || d[p] != 0xA0 || d[p + 1] != 0xA2) return false;
  const std::size_t length = static_cast<std::size_t>(d[p + 2]) << 8 | d[p + 3];
  if (length == 0 || p + length + kFrameOverhead > size) return false;
  const std::uint8_t* payload = d + p + 4;
  const std::size_t tail = p + 4 + length;
  const unsigned sum = static_cast<unsigned>(d[tail]) << 8 | d[tail + 1];
  return d[tail + 2] == 0xB0 && d[tail + 3] == 0xB3 && FrameChecksum(payload, length) == sum;
}

}  // namespace

CaptureFormat DetectCaptureFormat(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return CaptureFormat::kUnknown;
  if (size > kCaptureSampleSize) size = kCaptureSampleSize;

  std::size_t binaryBytes = 0;  // bytes no text file holds
  for (std::size_t p = 0; p < size; ++p) {
    const std::uint8_t b = data[p];
    if (b == 0xA0 && IsFrameAt(data, size, p)) return CaptureFormat::kBinary;
    if ((b < 0x20 || b > 0x7E) && b != '\t' && b != '\r' && b != '\n') ++binaryBytes;
  }
  // A text file: at most a stray byte in fifty that is not text.
  if (binaryBytes * 50 > size) return CaptureFormat::kUnknown;

  int hexLines = 0, logLines = 0, markers = 0, crSentences = 0, lfSentences = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    const bool complete = end != std::string_view::npos;
    if (!complete) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    if (IsHexDumpLine(line))
      ++hexLines;
    else if (IsTextLogMarker(line))
      ++markers;
    else if (IsMessageLine(line))
      ++logLines;
    else if (complete && cr && IsSentence(line, false))
      ++crSentences;
    else if (complete && !cr && IsSentence(line, true))
      ++lfSentences;
  }
  if (hexLines > 0 && hexLines >= logLines + markers) return CaptureFormat::kHexDump;
  if (markers > 0 || logLines > 0) return CaptureFormat::kTextLog;
  // Bare sentences: with CR LF as a receiver sends them, a raw capture; the
  // text log ends its lines with LF alone (those only count with a right
  // checksum: a capture cut into lines wrongly is still a capture).
  if (crSentences > 0 && crSentences >= lfSentences) return CaptureFormat::kBinary;
  if (lfSentences > 0) return CaptureFormat::kTextLog;
  return CaptureFormat::kUnknown;
}

CaptureFormat DetectCaptureFile(const std::string& path) {
  // Only a regular file is looked into: reading a pipe or a device would
  // take bytes that the playback then misses.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return CaptureFormat::kUnknown;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return CaptureFormat::kUnknown;
  }
  auto sample = std::make_unique<std::uint8_t[]>(kCaptureSampleSize);
  std::size_t have = 0;
  while (have < kCaptureSampleSize) {
    const ssize_t n = ::read(fd, sample.get() + have, kCaptureSampleSize - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return DetectCaptureFormat(sample.get(), have);
}

const char* CaptureFormatKey(CaptureFormat format) {
  switch (format) {
    case CaptureFormat::kBinary:
      return "Binary";
    case CaptureFormat::kHexDump:
      return "Hex";
    case CaptureFormat::kTextLog:
      return "Text";
    case CaptureFormat::kUnknown:
      break;
  }
  return "Auto";
}

CaptureFormat CaptureFormatFromKey(std::string_view key) {
  for (CaptureFormat f : {CaptureFormat::kBinary, CaptureFormat::kHexDump, CaptureFormat::kTextLog})
    if (key.size() == std::strlen(CaptureFormatKey(f)) &&
        strncasecmp(key.data(), CaptureFormatKey(f), key.size()) == 0)
      return f;
  return CaptureFormat::kUnknown;
}

const char* CaptureFormatWords(CaptureFormat format) {
  switch (format) {
    case CaptureFormat::kBinary:
      return "raw capture";
    case CaptureFormat::kHexDump:
      return "hex-dump recording";
    case CaptureFormat::kTextLog:
      return "text log";
    case CaptureFormat::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace zelvo
