// A private temporary folder per test, removed with everything in it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace zelvo::test {

// Owns one folder made at construction and removed, with everything in it, at destruction; copying
// is deleted so no two objects ever remove the same folder.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, and mkdtemp overwrites the six X characters in
    // place, which is why the pattern is a writable string.
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zelvo-settings-XXXXXX";
    // If mkdtemp fails, m_Path stays empty, so Ok() is false and the destructor does nothing.
    if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
  }
  ~TempDir() {
    if (m_Path.empty()) return;
    std::error_code ec;
    // Permissions a test took away must not stop the clean-up.
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Both calls report errors through ec instead of throwing, so a failed clean-up never throws
    // out of the destructor.
    std::filesystem::remove_all(m_Path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Ok() const { return !m_Path.empty(); }
  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

  // Names of everything in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form turns a missing folder into an empty list, and sorting makes the result
    // independent of directory order.
    for (const auto& e : std::filesystem::directory_iterator(m_Path, ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string m_Path;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace zelvo::test
