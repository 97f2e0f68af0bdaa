// Output paths of every kind, made in a test's folder: links, FIFOs (with a
// reader), character devices, folders, sockets. For the tests of writers
// that must follow links, write devices and FIFOs in place and refuse the
// rest.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// wrote. The FIFO is opened for reading at once, before any writer comes, so
// a writer never waits for the reader nor writes into a pipe nobody holds.
// Finish() never waits for a writer that does not come: once called, what is
// in the pipe is read and the reading ends.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : m_Path(std::move(path)) {
    m_Fd = ::open(m_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_Result = std::async(std::launch::async, [this] {
      std::string got;
      if (m_Fd < 0) return got;
      char buf[4096];
      for (;;) {
        const bool stopping = m_Stop.load();
        pollfd p{m_Fd, POLLIN, 0};
        ::poll(&p, 1, stopping ? 0 : 20);
        const ssize_t n = ::read(m_Fd, buf, sizeof buf);
        if (n > 0) {
          got.append(buf, static_cast<std::size_t>(n));
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The writers came and went (before any writer came, a read gives 0
        // too, without the hang-up), or the pipe is empty and Finish() was
        // called, or the FIFO cannot be read.
        if ((n == 0 && (p.revents & POLLHUP) != 0) || stopping || (n < 0 && errno != EAGAIN)) break;
      }
      return got;
    });
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() {
    m_Stop = true;
    if (m_Result.valid()) m_Result.wait();
    if (m_Fd >= 0) ::close(m_Fd);
  }
  // What was read. Called when the writers are done (or never came).
  std::string Finish() {
    m_Stop = true;
    return m_Result.get();
  }

 private:
  std::string m_Path;
  int m_Fd = -1;
  std::atomic<bool> m_Stop{false};
  std::future<std::string> m_Result;
};

}  // namespace zelvo::test
