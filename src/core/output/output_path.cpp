/*
 * Resolves an output path by following its symbolic links one at a time with lstat and readlink,
 * then classifies what it reaches as a new file, a regular file, a device or FIFO written in
 * place, or a refusal with a reason. OpenOutput opens a path according to that kind, and
 * PrepareOutput combines the two to check a path ahead of writing. The rest creates temporary
 * files and writes whole buffers.
 */
#include "output/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace zelvo {
namespace {

// As the kernel allows when it follows links itself.
constexpr int kMaxLinks = 40;

OutputTarget Refuse(std::string path, std::string why) {
  OutputTarget t;
  t.path = std::move(path);
  t.kind = OutputKind::kRefused;
  t.error = std::move(why);
  return t;
}

}  // namespace

// lstat examines each link itself rather than its target, so the loop walks the chain step by
// step. The kind and path returned belong to its last element, and a missing final name yields
// kNewFile, not an error.
OutputTarget ResolveOutput(const std::string& path) {
  if (path.empty()) return Refuse(path, "no file name");
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) return OutputTarget{at, OutputKind::kNewFile, {}};
      return Refuse(at, std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
      // After 40 links have been followed, the next one is refused, so a loop of links ends.
      if (links >= kMaxLinks) return Refuse(at, "too many levels of symbolic links");
      char target[PATH_MAX];
      // At most PATH_MAX-1 bytes are read, so the terminating zero always fits.
      const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
      if (n <= 0) return Refuse(at, n < 0 ? std::strerror(errno) : "an empty symbolic link");
      target[n] = '\0';
      if (target[0] == '/') {
        at = target;
      } else {
        // A relative link names a file beside the link.
        const std::size_t slash = at.rfind('/');
        // For example, the link "out/log" pointing to "a.txt" gives "out/a.txt"; a link name
        // without a slash keeps the target as it stands.
        at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
      }
      continue;
    }
    if (S_ISREG(st.st_mode)) return OutputTarget{at, OutputKind::kRegular, {}};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
      return OutputTarget{at, OutputKind::kInPlace, {}};
    if (S_ISDIR(st.st_mode)) return Refuse(at, "it is a folder");
    if (S_ISSOCK(st.st_mode)) return Refuse(at, "it is a socket");
    return Refuse(at, "it is neither a file, a device nor a FIFO");
  }
}

int OpenOutput(const OutputTarget& target, int flags) {
  switch (target.kind) {
    case OutputKind::kNewFile:
    case OutputKind::kRegular:
      return ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | flags, 0666);
    case OutputKind::kInPlace:
      // Neither created nor emptied: a device or FIFO is written as it is.
      return ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    case OutputKind::kRefused:
      break;
  }
  // A refused target fails like open does, returning -1 with errno set.
  errno = EINVAL;
  return -1;
}

bool PrepareOutput(const std::string& path, std::string* error) {
  const OutputTarget target = ResolveOutput(path);
  int fd = -1;
  if (target.ByRename()) fd = OpenOutput(target);
  // For a refused target, OutputError uses the stored reason and ignores errno; otherwise errno
  // comes from the failed open.
  if (target.Refused() || (target.ByRename() && fd < 0)) {
    if (error != nullptr) *error = OutputError(path, target, errno);
    return false;
  }
  // The descriptor is closed at once, and a failing close also fails the check.
  if (fd >= 0 && ::close(fd) != 0) {
    if (error != nullptr) *error = OutputError(path, target, errno);
    return false;
  }
  return true;
}

std::string OutputError(const std::string& path, const OutputTarget& target, int error) {
  std::string text = "cannot write " + path + ": ";
  if (target.Refused())
    text += target.error;
  else
    text += std::strerror(error);
  return text;
}

int CreateTempFile(const char* prefix, std::string* path, std::string* problem) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  // If no temporary directory can be found, /tmp is used.
  if (ec) dir = "/tmp";
  std::string pattern = (dir / (std::string(prefix) + "-XXXXXX")).string();
  // mkostemp replaces the X's in place, so pattern then holds the created file's name.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    if (problem != nullptr)
      *problem = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
    return -1;
  }
  if (path != nullptr) *path = pattern;
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    errno = 0;
    const ssize_t n = ::write(fd, data, size);
    // An interrupted write is retried, and a short write advances past what was written. A
    // zero-byte write returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zelvo
