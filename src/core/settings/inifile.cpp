#include "settings/inifile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace zelvo::ini {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// One line of the text: [begin, end) is its content without the line break,
// next is where the following line begins.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
  bool HasBreak() const { return next > end; }
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  while (pos < text.size()) {
    const auto nl = text.find('\n', pos);
    Line line{};
    line.begin = pos;
    if (nl == std::string_view::npos) {
      line.end = line.next = text.size();
    } else {
      line.end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
      line.next = nl + 1;
    }
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

enum class Kind { Other, Section, Key };

struct Parsed {
  Kind kind = Kind::Other;
  std::string_view name;
  std::string_view value;
};

Parsed Classify(std::string_view text, const Line& line) {
  const std::string_view s = text.substr(line.begin, line.end - line.begin);
  const auto start = s.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  Parsed p;
  if (s[start] == '[') {
    const std::string_view rest = s.substr(start + 1);
    p.kind = Kind::Section;
    p.name = Trim(rest.substr(0, rest.find(']')));
    return p;
  }
  const auto eq = s.find('=');
  if (eq == std::string_view::npos) return {};
  p.kind = Kind::Key;
  p.name = Trim(s.substr(0, eq));
  p.value = Trim(s.substr(eq + 1));
  return p;
}

// The line break the file already uses, so that added lines match it.
std::string_view LineBreakOf(std::string_view text) {
  const auto nl = text.find('\n');
  return (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool ValidSection(std::string_view section) {
  return !section.empty() && !HasLineBreakOrNul(section) &&
         section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
  return !key.empty() && key.front() != '[' && !HasLineBreakOrNul(key) &&
         key.find('=') == std::string_view::npos;
}

// Calls visit(line, parsed) for every line that belongs to a section named
// section (its header included, reported with Kind::Section).
template <class Visit>
void ForEachInSection(std::string_view text, const std::vector<Line>& lines,
                      std::string_view section, Visit visit) {
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Classify(text, lines[i]);
    if (p.kind == Kind::Section) inSection = EqualNoCase(p.name, section);
    if (inSection && !visit(i, p)) return;
  }
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return std::nullopt;
  const auto lines = SplitLines(text);
  std::optional<std::string> found;
  ForEachInSection(text, lines, section, [&](std::size_t, const Parsed& p) {
    if (p.kind == Kind::Key && EqualNoCase(p.name, key)) {
      found = std::string(p.value);
      return false;
    }
    return true;
  });
  return found;
}

int ParseInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && kBlanks.find(value[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    if (n <= kLimit) n = n * 10 + (value[i] - '0');
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

bool SetValue(std::string& text, std::string_view section, std::string_view key,
              std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreakOrNul(value)) return false;
  const std::string br(LineBreakOf(text));
  const auto lines = SplitLines(text);

  // The existing key anywhere in a section of that name; otherwise the last
  // non-blank line of the first such section, where the new key goes.
  std::optional<std::size_t> keyLine;
  std::optional<std::size_t> lastLine;
  std::string keyName;
  int headers = 0;
  ForEachInSection(text, lines, section, [&](std::size_t i, const Parsed& p) {
    if (p.kind == Kind::Section) ++headers;
    if (p.kind == Kind::Key && EqualNoCase(p.name, key)) {
      keyLine = i;
      keyName = p.name;  // the spelling already in the file stays
      return false;
    }
    if (headers == 1 &&
        !Trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin))
             .empty()) {
      lastLine = i;
    }
    return true;
  });

  std::string entry = (keyName.empty() ? std::string(key) : keyName) + "=" + std::string(value);
  if (keyLine) {
    const Line& l = lines[*keyLine];
    text.replace(l.begin, l.end - l.begin, entry);
  } else if (lastLine) {
    const Line& l = lines[*lastLine];
    text.insert(l.next, l.HasBreak() ? entry + br : br + entry + br);
  } else {
    if (!text.empty() && text.back() != '\n') text += br;
    const bool endsBlank = text.empty() || text.ends_with("\n\n") || text.ends_with("\n\r\n");
    if (!endsBlank) text += br;
    text += "[" + std::string(section) + "]" + br + entry + br;
  }
  return true;
}

bool RemoveKey(std::string& text, std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return false;
  const auto lines = SplitLines(text);
  std::vector<std::size_t> doomed;
  ForEachInSection(text, lines, section, [&](std::size_t i, const Parsed& p) {
    if (p.kind == Kind::Key && EqualNoCase(p.name, key)) doomed.push_back(i);
    return true;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    text.erase(lines[*it].begin, lines[*it].next - lines[*it].begin);
  }
  return !doomed.empty();
}

bool RemoveSection(std::string& text, std::string_view section) {
  section = Trim(section);
  if (section.empty()) return false;
  const auto lines = SplitLines(text);
  std::vector<std::size_t> doomed;
  ForEachInSection(text, lines, section, [&](std::size_t i, const Parsed&) {
    doomed.push_back(i);
    return true;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    text.erase(lines[*it].begin, lines[*it].next - lines[*it].begin);
  }
  return !doomed.empty();
}

}  // namespace zelvo::ini

namespace {

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. A path that does not exist (or whose folder does not)
// is Missing; anything that exists but cannot be read is Failed.
ReadStatus ReadAll(const std::string& path, std::string& out) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadStatus::Failed;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      out.clear();
      return ReadStatus::Failed;
    }
  }
  close(fd);
  return ReadStatus::Ok;
}

bool WriteAllFd(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file a write must replace: a symbolic link is followed so that the link
// itself survives.
std::string ResolveTarget(const std::string& path) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Serialises the read-modify-write cycles on one folder: among the threads of
// this process with a mutex, among processes with an advisory lock on the
// folder (the file itself is replaced, so it cannot carry the lock).
class CFolderLock {
 public:
  explicit CFolderLock(const std::string& dir) : m_Guard(Mutex()) {
    m_Fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Fd >= 0) {
      while (flock(m_Fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~CFolderLock() {
    if (m_Fd >= 0) close(m_Fd);
  }
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;

  int Fd() const { return m_Fd; }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  std::lock_guard<std::mutex> m_Guard;
  int m_Fd = -1;
};

// Writes content to a new file beside target, syncs it and renames it over
// target. On any failure the temporary file is removed and target is left
// as it was.
bool ReplaceFile(const std::string& target, std::string_view content, int dirFd) {
  struct stat old {};
  const bool hadFile = stat(target.c_str(), &old) == 0;
  if (hadFile && !S_ISREG(old.st_mode)) return false;
  // A file its owner made read-only is not ours to replace, even though the
  // folder would allow the rename (and even for root).
  if (hadFile && ((old.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) return false;

  const std::string dir = DirectoryOf(target);
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    temp = dir + "/." + base + "." + std::to_string(getpid()) + "." +
           std::to_string(counter.fetch_add(1)) + "." + std::to_string(stamp % 1000000);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = WriteAllFd(fd, content);
  if (ok && hadFile) {
    // Keep the owner and the permissions of the file being replaced, where
    // allowed; a failure here does not endanger the content.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) {
    }
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  if (dirFd >= 0) fsync(dirFd);
  return true;
}

enum class Edit { Abandon, Unchanged, Changed };

// One read-modify-write cycle on the file at path. edit receives the current
// content ("" when the file does not exist yet, or always when fresh is set)
// and says what became of it: Abandon fails the call, Unchanged succeeds
// without touching the file.
bool Modify(const std::string& path, bool fresh, const std::function<Edit(std::string&)>& edit) {
  const std::string target = ResolveTarget(path);
  CFolderLock lock(DirectoryOf(target));
  std::string text;
  if (!fresh && ReadAll(target, text) == ReadStatus::Failed) return false;
  if (fresh) text.clear();
  switch (edit(text)) {
    case Edit::Abandon:
      return false;
    case Edit::Unchanged:
      return true;
    case Edit::Changed:
      break;
  }
  return ReplaceFile(target, text, lock.Fd());
}

}  // namespace

std::optional<std::string> CIniFile::Lookup(std::string_view section, std::string_view key) const {
  std::string text;
  if (ReadAll(m_Path, text) != ReadStatus::Ok) return std::nullopt;
  return zelvo::ini::FindValue(text, section, key);
}

std::string CIniFile::GetString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  auto value = Lookup(section, key);
  return value ? std::move(*value) : std::string(def);
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int def) const {
  const auto value = Lookup(section, key);
  if (!value || value->empty()) return def;
  return zelvo::ini::ParseInt(*value);
}

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Written even when the value is already there: the write is also how a
  // caller finds out whether the file can be changed at all.
  return Modify(m_Path, false, [&](std::string& text) {
    return zelvo::ini::SetValue(text, section, key, value) ? Edit::Changed : Edit::Abandon;
  });
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool CIniFile::Write(std::span<const CIniEntry> entries) {
  return Modify(m_Path, false, [&](std::string& text) {
    for (const auto& e : entries) {
      if (!zelvo::ini::SetValue(text, e.section, e.key, e.value)) return Edit::Abandon;
    }
    return Edit::Changed;
  });
}

bool CIniFile::DeleteKey(std::string_view section, std::string_view key) {
  return Modify(m_Path, false, [&](std::string& text) {
    return zelvo::ini::RemoveKey(text, section, key) ? Edit::Changed : Edit::Unchanged;
  });
}

bool CIniFile::DeleteSection(std::string_view section) {
  return Modify(m_Path, false, [&](std::string& text) {
    return zelvo::ini::RemoveSection(text, section) ? Edit::Changed : Edit::Unchanged;
  });
}

bool CIniFile::Recreate(std::span<const CIniEntry> entries) {
  return Modify(m_Path, true, [&](std::string& text) {
    for (const auto& e : entries) {
      if (!zelvo::ini::SetValue(text, e.section, e.key, e.value)) return Edit::Abandon;
    }
    return Edit::Changed;
  });
}

namespace zelvo::ini {

std::optional<std::string> ReadFileText(const std::string& path) {
  std::string text;
  if (ReadAll(path, text) != ReadStatus::Ok) return std::nullopt;
  return text;
}

bool WriteFileText(const std::string& path, std::string_view content) {
  return Modify(path, true, [&](std::string& text) {
    text.assign(content);
    return Edit::Changed;
  });
}

}  // namespace zelvo::ini
