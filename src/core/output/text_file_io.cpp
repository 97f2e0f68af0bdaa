#include "output/text_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "output/output_path.h"

namespace zelvo {
namespace {

bool WriteAll(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ReadFileStatus ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out) {
  out.clear();
  // Non-blocking open: a pipe without a writer must not hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadFileStatus::kCannotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadFileStatus::kCannotOpen;
  }
  char chunk[8192];
  ReadFileStatus status = ReadFileStatus::kOk;
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = ReadFileStatus::kCannotOpen;
      break;
    }
    if (n == 0) break;
    const std::size_t room = maxBytes - out.size();
    if (static_cast<std::size_t>(n) > room) {
      out.append(chunk, room);
      status = ReadFileStatus::kTooLarge;
      break;
    }
    out.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  if (status == ReadFileStatus::kCannotOpen) out.clear();
  return status;
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  const OutputTarget out = ResolveOutput(path);
  if (out.Refused()) return false;
  if (!out.ByRename()) {
    // A device or FIFO is written as it is, never replaced by a file.
    const int fd = OpenOutput(out);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, content);
    return (close(fd) == 0) && ok;
  }
  // A link is replaced by writing to the file it names, so the link stays.
  const std::string& target = out.path;
  struct stat old {};
  const bool hadFile = out.kind == OutputKind::kRegular && stat(target.c_str(), &old) == 0;

  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + base + ".tmp" + std::to_string(getpid()) + "." +
           std::to_string(counter.fetch_add(1));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = WriteAll(fd, content);
  if (ok && hadFile) {
    // Keep the permissions of the file being replaced; failing to do so does
    // not endanger the content.
    if (fchmod(fd, old.st_mode & 07777) != 0) {
    }
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace zelvo
