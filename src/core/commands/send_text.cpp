/*
 * Turns the Send Data dialog's typed text into a SendPlan. The NMEA and ASCII wrappers add their
 * framing, and the hex and binary wrappers parse hex digits into bytes. A refusal comes back as
 * the dialog's message with an empty plan. Command files are read as one string with their line
 * breaks removed, and are written back unchanged.
 */
#include "commands/send_text.h"

#include <cstdio>

#include "output/text_file_io.h"

namespace zelvo {
namespace {

// Only upper-case hex digits count; any other character, lower case included, gives -1, which
// ParseHexText takes as invalid.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

std::string ParseHexText(std::string_view text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::string digits;
  digits.reserve(text.size());
  bool invalid = false;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') continue;
    if (HexDigit(c) < 0) invalid = true;
    digits.push_back(c);
  }
  // Emptiness is tested before validity, so blank input reports empty while a text of only invalid
  // characters reports invalid.
  if (digits.empty()) return kCommandStringEmpty;
  if (invalid) return kCommandStringInvalid;
  bytes.reserve(digits.size() / 2);
  // Digits are read two at a time; with an odd count the last digit is left out, so "A1F" gives
  // the single byte 0xA1.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(digits[i]) << 4 | HexDigit(digits[i + 1])));
  return {};
}

std::string WrapNmeaText(std::string_view text) {
  std::uint8_t sum = 0;
  // Example: for "AB" the checksum is 0x41 ^ 0x42 = 0x03, giving "$AB*03\r\n".
  for (char c : text) sum ^= static_cast<std::uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  std::string sentence;
  sentence.reserve(text.size() + 6);
  sentence += '$';
  sentence += text;
  sentence += tail;
  return sentence;
}

SendTextResult BuildSendText(std::string_view text, SendWrapper wrapper, bool toAux,
                             bool auxExists) {
  SendTextResult result;
  SendPlan& plan = result.plan;
  // The binary wrapper always hands its payload to the main source.
  const bool aux = toAux && wrapper != SendWrapper::kBinary;
  if (aux && !auxExists) {
    result.error = kAuxNotInitialized;
    return result;
  }
  plan.target = aux ? SendTarget::kAux : SendTarget::kMain;
  switch (wrapper) {
    case SendWrapper::kNmea:
      plan.bytes = Bytes(WrapNmeaText(text));
      break;
    case SendWrapper::kAscii: {
      std::string line(text);
      line += "\r\n";
      plan.bytes = Bytes(line);
      break;
    }
    case SendWrapper::kBinary:
    case SendWrapper::kHex:
      result.error = ParseHexText(text, plan.bytes);
      // Only the binary wrapper sets framed, so the caller hands these bytes to the main source's
      // SendData instead of writing them raw.
      plan.framed = wrapper == SendWrapper::kBinary;
      break;
    default:
      result.error = kCommandStringInvalid;
      break;
  }
  // On any error the plan is cleared, so a caller that ignores the message has nothing to send.
  if (!result.ok()) plan = SendPlan{};
  return result;
}

CommandFileText LoadCommandFile(const std::string& path) {
  CommandFileText result;
  std::string content;
  switch (ReadFileBounded(path, kMaxCommandFileBytes, content)) {
    case ReadFileStatus::kCannotOpen:
      result.error = kCannotOpenCommandFile;
      return result;
    case ReadFileStatus::kTooLarge:
      result.error = kCommandFileTooLarge;
      return result;
    case ReadFileStatus::kOk:
      break;
  }
  result.text.reserve(content.size());
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    const std::size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    // A carriage return is dropped only before a line feed, so a last line without "\n" keeps a
    // trailing '\r'. Example: "A0\r\nB1\n" gives "A0B1".
    if (end > start && end < content.size() && content[end - 1] == '\r') --end;
    result.text.append(content, start, end - start);
    start = next;
  }
  return result;
}

std::string SaveCommandFile(const std::string& path, std::string_view text) {
  if (text.empty()) return kNotSavingEmptyCommand;
  if (!ReplaceFileContent(path, text)) return kCannotOpenCommandFile;
  return {};
}

}  // namespace zelvo
