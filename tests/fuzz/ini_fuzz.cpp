// The settings file's text: look-ups, writes and removals on whatever a
// settings file holds. A write that is accepted must read back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/inifile.h"

namespace zelvo::ini {
namespace {

// Input: three NUL-separated names (section, key, value), then the file text.
void Split(std::string_view in, std::string_view (&parts)[4]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t nul = in.find('\0');
    parts[i] = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
  }
  parts[3] = in;
}

}  // namespace
}  // namespace zelvo::ini

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ini = zelvo::ini;
  std::string_view parts[4];
  ini::Split(std::string_view(reinterpret_cast<const char*>(data), size), parts);
  const std::string_view section = parts[0], key = parts[1], value = parts[2];
  std::string text(parts[3]);

  (void)ini::FindValue(text, section, key);
  (void)ini::ParseInt(value);
  std::string edited = text;
  if (ini::SetValue(edited, section, key, value)) {
    const auto back = ini::FindValue(edited, section, key);
    // Values are read back with surrounding blanks removed.
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    std::string_view trimmed = value;
    while (!trimmed.empty() && kBlanks.find(trimmed.front()) != std::string_view::npos)
      trimmed.remove_prefix(1);
    while (!trimmed.empty() && kBlanks.find(trimmed.back()) != std::string_view::npos)
      trimmed.remove_suffix(1);
    if (!back || *back != trimmed) __builtin_trap();
    if (!ini::RemoveKey(edited, section, key)) __builtin_trap();
    if (ini::FindValue(edited, section, key)) __builtin_trap();
  }
  ini::RemoveSection(text, section);
  if (ini::FindValue(text, section, key)) __builtin_trap();
  return 0;
}
