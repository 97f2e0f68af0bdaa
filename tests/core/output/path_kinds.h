// Output paths of every kind, made in a test's folder: links, FIFOs (with a
// reader), character devices, folders, sockets. For the tests of writers
// that must follow links, write devices and FIFOs in place and refuse the
// rest.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>

namespace zelvo::test {

enum class FileType { kMissing, kRegular, kLink, kFifo, kCharDevice, kFolder, kSocket, kOther };

inline FileType TypeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return FileType::kMissing;
  if (S_ISREG(st.st_mode)) return FileType::kRegular;
  if (S_ISLNK(st.st_mode)) return FileType::kLink;
  if (S_ISFIFO(st.st_mode)) return FileType::kFifo;
  if (S_ISCHR(st.st_mode)) return FileType::kCharDevice;
  if (S_ISDIR(st.st_mode)) return FileType::kFolder;
  if (S_ISSOCK(st.st_mode)) return FileType::kSocket;
  return FileType::kOther;
}

// A character device node like /dev/null (minor 3) or /dev/full (minor 7);
// false where device nodes cannot be made (not root, or a container).
inline bool MakeMemDevice(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// A bound UNIX socket's file (the socket itself is closed again).
inline bool MakeSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Reads a FIFO to its end on a thread of its own: everything its writers
// wrote. Also opens the FIFO for writing once, so that a writer that never
// comes does not leave the reader waiting forever (nothing is written then).
class FifoReader {
 public:
  explicit FifoReader(std::string path) : m_Path(std::move(path)) {
    m_Result = std::async(std::launch::async, [this] {
      std::string got;
      const int fd = ::open(m_Path.c_str(), O_RDONLY);
      if (fd < 0) return got;
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
      ::close(fd);
      return got;
    });
  }
  // What was read; when no writer came, unblocks the reader first.
  std::string Finish() {
    if (m_Result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      const int fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    return m_Result.get();
  }

 private:
  std::string m_Path;
  std::future<std::string> m_Result;
};

}  // namespace zelvo::test
