/*
 * Builds the single display name of a message. A catalogue label that does not start with "MID_"
 * is returned unchanged. A label that does, or a symbol taken from GetMidName when there is no
 * label, is split into words by SymbolInWords.
 */
#include "messages/message_names.h"

#include <cctype>

#include "messages/catalogue.h"

namespace zelvo {

namespace {
bool Upper(char c) {
  return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool Lower(char c) {
  return std::islower(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

std::string SymbolInWords(std::string_view symbol) {
  for (std::string_view prefix : {"MID_", "SID_"})
    if (symbol.substr(0, prefix.size()) == prefix) symbol.remove_prefix(prefix.size());
  std::string words;
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    const char c = symbol[i];
    if (c == '_') {
      // An underscore adds at most one space, and none at the start, so "MID__X_" still reads "X".
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    // A word begins at a capital after a small letter, or at the last
    // capital of a run that a small letter follows ("CMDParam").
    const bool starts = i > 0 && Upper(c) && symbol[i - 1] != '_' &&
                        (Lower(symbol[i - 1]) ||
                         (Upper(symbol[i - 1]) && i + 1 < symbol.size() && Lower(symbol[i + 1])));
    if (starts && !words.empty() && words.back() != ' ') words += ' ';
    words += c;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::string MessageDisplayName(int mid, int sid) {
  const char* label = GetMidLabelText(mid, sid);
  if (label != nullptr && *label != '\0' && std::string_view(label).substr(0, 4) != "MID_")
    return label;
  // A label starting with "MID_" is a bare symbol, so it is converted like a symbol name.
  if (label != nullptr && *label != '\0') return SymbolInWords(label);
  const std::string symbol = GetMidName(mid, sid);
  // Any symbol beginning with "Unknown" collapses to one fixed text rather than being split into
  // words.
  if (symbol.rfind("Unknown", 0) == 0) return "Unknown MID";
  return SymbolInWords(symbol);
}

}  // namespace zelvo
