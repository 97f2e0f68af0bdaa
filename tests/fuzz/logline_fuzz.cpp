// Recordings read back: every line of a text log or a hex-dump capture goes
// through its parser into the store, and the store's text line is formed
// again. Nothing may crash or read past a line, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "messages/cdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static auto store = std::make_unique<CData>();
  static std::vector<char> line(CData::kFormatTextCapacity);
  const int selector = data[0] & 1;  // 0 hex-dump line, 1 text-log line
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] != '\n') continue;
    // Each line is handed over exactly as long as it is, without a NUL.
    std::vector<char> copy(text + start, text + i);
    if (store->ParseLine(selector, copy.data(), static_cast<int>(copy.size())) >= 0)
      store->FormatText(line.data(), line.size());
    start = i + 1;
  }
  return 0;
}
