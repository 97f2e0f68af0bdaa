// CIniFile: the settings file, read and written key by key.
//
// The format is the classic INI profile: "[Section]" lines and "Key=Value"
// lines. Section and key names compare case-insensitively (ASCII). A value is
// the rest of its line after the first '=', with surrounding blanks removed;
// there is no quoting and no escaping. Lines that are neither (comments, blank
// lines, anything else) are kept as they are. Integers are decimal.
//
// Every call goes to the file, as the settings functions of the original
// platform did: a read opens and parses the file, a write reads the current
// file, changes it in memory and replaces it. So several CIniFile objects (and
// several processes) on one path see each other's writes and never drop each
// other's keys. A write replaces the file atomically: the new content goes to
// a temporary file in the same folder, is synced and renamed over the old one.
// When anything fails the old file stays as it was and the write returns
// false. A file without any write permission (the user made it read-only) is
// never replaced: every write to it fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// One key to write.
struct CIniEntry {
  std::string section;
  std::string key;
  std::string value;
};

class CIniFile {
 public:
  explicit CIniFile(std::string path) : m_Path(std::move(path)) {}

  const std::string& Path() const { return m_Path; }

  // The key's value, or nothing when the key is absent or the file cannot be
  // read. A key that is present with an empty value gives "".
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;

  // The key's value, or def when it is absent.
  std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;

  // The key's value read as a decimal integer the way atoi does: leading
  // digits after an optional sign, so "12abc" reads 12 and "abc" reads 0;
  // out-of-range values are clamped to the int range. An absent key or an
  // empty value gives def.
  int GetInt(std::string_view section, std::string_view key, int def) const;

  // Sets one key: an existing key keeps its place, a new key goes to the end of
  // its section, a new section to the end of the file; every other line stays
  // untouched. Returns false when the file could not be replaced, or when a
  // name or value would break the line structure (a line break anywhere, '='
  // in a key, ']' in a section, an empty name, a key beginning with '[').
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);

  // Sets several keys in one replacement of the file: all or none.
  bool Write(std::span<const CIniEntry> entries);

  // Removes every line of the key in every section of that name. Nothing to
  // remove leaves the file alone and succeeds.
  bool DeleteKey(std::string_view section, std::string_view key);

  // Removes every section of that name with all its lines.
  bool DeleteSection(std::string_view section);

  // Replaces the whole file with one that holds only these keys, sections in
  // the order of their first appearance.
  bool Recreate(std::span<const CIniEntry> entries);

 private:
  std::string m_Path;
};

// The text operations behind CIniFile, on the file's content in memory.
namespace zelvo::ini {

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// atoi-style decimal parse with clamping (see CIniFile::GetInt).
int ParseInt(std::string_view value);

// False (text unchanged) when a name or value is not allowed.
bool SetValue(std::string& text, std::string_view section, std::string_view key,
              std::string_view value);

// True when anything was removed.
bool RemoveKey(std::string& text, std::string_view section, std::string_view key);
bool RemoveSection(std::string& text, std::string_view section);

// The whole file, or nothing when it is absent or cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);
// Replaces the whole file the way every write does (atomically, never over a
// read-only file).
bool WriteFileText(const std::string& path, std::string_view content);

}  // namespace zelvo::ini
