#include "commands/almanac_upload.h"

#include <cstdio>

#include "output/text_file_io.h"

namespace zelvo {
namespace {

constexpr int kHeaderLines = 5;
// The files are about 10 KB; only their first 37 lines are ever read.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Hands out the lines of a text one at a time, without their "\n" or "\r\n".
class LineReader {
 public:
  explicit LineReader(std::string_view text) : m_Text(text) {}
  bool Next(std::string_view& line) {
    if (m_Pos >= m_Text.size()) return false;
    std::size_t end = m_Text.find('\n', m_Pos);
    const std::size_t next = end == std::string_view::npos ? m_Text.size() : end + 1;
    if (end == std::string_view::npos) end = m_Text.size();
    line = m_Text.substr(m_Pos, end - m_Pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_Pos = next;
    return true;
  }

 private:
  std::string_view m_Text;
  std::size_t m_Pos = 0;
};

bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == '\t';
}

// Reads count integers from line into words. Runs of spaces and commas
// separate them; words beyond count are ignored. Each must be a decimal
// number that fits 16 bits, signed or unsigned.
bool ReadWords(std::string_view line, int count, int* words) {
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    if (pos >= line.size()) return false;
    bool negative = false;
    if (line[pos] == '-' || line[pos] == '+') negative = line[pos++] == '-';
    const std::size_t digitsStart = pos;
    long value = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
      value = value * 10 + (line[pos++] - '0');
      if (value > 65535) return false;
    }
    if (pos == digitsStart) return false;
    if (pos < line.size() && !IsSeparator(line[pos])) return false;
    if (negative) value = -value;
    if (value < -32768) return false;
    words[i] = static_cast<int>(value);
  }
  return true;
}

bool SkipHeader(LineReader& reader) {
  std::string_view line;
  for (int i = 0; i < kHeaderLines; ++i)
    if (!reader.Next(line)) return false;
  return true;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word >> 8));
  out.push_back(static_cast<std::uint8_t>(word));
}

// Reads the file; a file cut by the size bound keeps only its whole lines.
bool ReadText(const std::string& path, std::string& text) {
  switch (ReadFileBounded(path, kMaxFileBytes, text)) {
    case ReadFileStatus::kCannotOpen:
      return false;
    case ReadFileStatus::kTooLarge: {
      const std::size_t lastBreak = text.rfind('\n');
      text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
      return true;
    }
    case ReadFileStatus::kOk:
      break;
  }
  return true;
}

// The format error with the line that is wrong: line > 0 is a line that does
// not hold count numbers, line < 0 the line -line that the file lacks, 0 a
// file shorter than its header.
std::string FormatError(const char* message, int line, int count) {
  char where[96];
  if (line > 0)
    std::snprintf(where, sizeof where, "\nLine %d: not %d numbers of 16 bits", line, count);
  else if (line < 0)
    std::snprintf(where, sizeof where, "\nLine %d: missing, the file ends before it", -line);
  else
    std::snprintf(where, sizeof where, "\nThe file ends within its %d header lines", kHeaderLines);
  return std::string(message) + where;
}

}  // namespace

std::string ParseAlmanacText(std::string_view text, AlmanacTable& table) {
  LineReader reader(text);
  if (!SkipHeader(reader)) return FormatError(kAlmanacFormatError, 0, kAlmanacWords);
  AlmanacTable read{};
  std::string_view line;
  int number = kHeaderLines;
  for (auto& record : read) {
    ++number;
    int words[kAlmanacWords];
    if (!reader.Next(line)) return FormatError(kAlmanacFormatError, -number, kAlmanacWords);
    if (!ReadWords(line, kAlmanacWords, words))
      return FormatError(kAlmanacFormatError, number, kAlmanacWords);
    for (int w = 0; w < kAlmanacWords; ++w) record[w] = static_cast<std::int16_t>(words[w]);
  }
  table = read;
  return {};
}

std::string ParseEphemerisText(std::string_view text, std::vector<EphemerisWords>& satellites) {
  satellites.clear();
  LineReader reader(text);
  if (!SkipHeader(reader)) return FormatError(kEphemerisFormatError, 0, kEphemerisWords);
  // Every line is checked before any is kept: a file with a bad line loads
  // nothing, so the receiver never holds half of it.
  std::vector<EphemerisWords> read;
  std::string_view line;
  int number = kHeaderLines;
  for (int slot = 0; slot < kEphemerisSlots; ++slot) {
    ++number;
    int words[kEphemerisWords];
    if (!reader.Next(line)) return FormatError(kEphemerisFormatError, -number, kEphemerisWords);
    if (!ReadWords(line, kEphemerisWords, words))
      return FormatError(kEphemerisFormatError, number, kEphemerisWords);
    if (words[0] < 1 || words[0] > kEphemerisSlots) continue;  // an empty slot
    EphemerisWords& sat = read.emplace_back();
    for (int w = 0; w < kEphemerisWords; ++w) sat[w] = static_cast<std::uint16_t>(words[w]);
  }
  satellites = std::move(read);
  return {};
}

std::vector<std::uint8_t> BuildSetAlmanac(const AlmanacTable& table) {
  std::vector<std::uint8_t> out;
  out.reserve(kSetAlmanacBytes);
  out.push_back(kMidSetAlmanac);
  for (const auto& record : table)
    for (std::int16_t word : record) PutWord(out, static_cast<std::uint16_t>(word));
  return out;
}

std::vector<std::uint8_t> BuildSetAlmanac(
    const std::int16_t (&words)[kAlmanacSlots][kAlmanacWords]) {
  AlmanacTable table;
  for (int sv = 0; sv < kAlmanacSlots; ++sv)
    for (int w = 0; w < kAlmanacWords; ++w) table[sv][w] = words[sv][w];
  return BuildSetAlmanac(table);
}

std::vector<std::uint8_t> BuildSetEphemeris(const EphemerisWords& words) {
  std::vector<std::uint8_t> out;
  out.reserve(kSetEphemerisBytes);
  out.push_back(kMidSetEphemeris);
  for (std::uint16_t word : words) PutWord(out, word);
  return out;
}

UploadMessages AlmanacMessagesFromText(std::string_view text) {
  UploadMessages result;
  AlmanacTable table;
  result.error = ParseAlmanacText(text, table);
  if (result.ok()) result.payloads.push_back(BuildSetAlmanac(table));
  return result;
}

UploadMessages EphemerisMessagesFromText(std::string_view text) {
  UploadMessages result;
  std::vector<EphemerisWords> satellites;
  result.error = ParseEphemerisText(text, satellites);
  if (result.ok())
    for (const EphemerisWords& sat : satellites) result.payloads.push_back(BuildSetEphemeris(sat));
  return result;
}

UploadMessages LoadAlmanacFile(const std::string& path) {
  std::string text;
  if (!ReadText(path, text)) return UploadMessages{kCannotReadAlmanacFile, {}};
  return AlmanacMessagesFromText(text);
}

UploadMessages LoadEphemerisFile(const std::string& path) {
  std::string text;
  if (!ReadText(path, text)) return UploadMessages{kCannotReadEphemerisFile, {}};
  return EphemerisMessagesFromText(text);
}

}  // namespace zelvo
