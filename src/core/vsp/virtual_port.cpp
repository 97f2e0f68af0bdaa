/*
 * Builds a pseudo-terminal pair, publishes the slave's device path under a symbolic link, and
 * feeds data into the master through a CSendQueue. Open checks the link path and prepares the
 * program's own folder. It then sets the slave raw at 115200, makes the master non-blocking, marks
 * both descriptors close-on-exec and swaps the link in with a rename. Write and Flush go through
 * the queue: a broken master closes the port, and a full queue discards everything waiting. Close
 * removes the link only while it still points at this port's slave.
 */
#include "vsp/virtual_port.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// A folder that only this user can use: made when missing, refused when it is
// something else or belongs to someone else.
bool EnsurePrivateFolder(const std::string& path, std::string* error) {
  // EEXIST is accepted here, so an existing path passes on to the check below, which decides
  // whether it is usable.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError(error, ErrnoText("cannot create " + path));
    return false;
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link standing where the folder should be fails
  // S_ISDIR and is refused.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetError(error, path + " is not a folder of this user");
    return false;
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A path with no slash, or one directly under the root, gives "/"; "/a/b/COM3" gives "/a/b".
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string CVirtualPort::LinkPathFor(const std::string& vspPort) {
  // An absolute path is returned as given, with no further checks.
  if (!vspPort.empty() && vspPort[0] == '/') return vspPort;
  if (vspPort.size() < 4 || vspPort.size() > 5) return {};
  if (std::toupper(static_cast<unsigned char>(vspPort[0])) != 'C' ||
      std::toupper(static_cast<unsigned char>(vspPort[1])) != 'O' ||
      std::toupper(static_cast<unsigned char>(vspPort[2])) != 'M')
    return {};
  int n = 0;
  for (std::size_t i = 3; i < vspPort.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(vspPort[i]))) return {};
    n = n * 10 + (vspPort[i] - '0');
  }
  // A leading zero is refused, so "COM0" and "COM05" give empty text, as does "COM20" (n above
  // 19). "com12" gives n = 12.
  if (vspPort[3] == '0' || n < 1 || n > 19) return {};
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // The runtime folder is used only when it is absolute and names an existing folder.
  if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
    folder = std::string(runtime) + "/zelvodemo";
  else
    folder = "/tmp/zelvodemo-" + std::to_string(::geteuid());
  return folder + "/COM" + std::to_string(n);
}

CVirtualPort::CVirtualPort() = default;

CVirtualPort::~CVirtualPort() {
  Close();
}

bool CVirtualPort::Open(const std::string& linkPath, std::string* error) {
  Close();
  if (linkPath.empty() || linkPath[0] != '/' || linkPath.back() == '/') {
    SetError(error, "no usable link path");
    return false;
  }
  // A COMn link lives in the program's own folder, which it may create; any
  // other path needs an existing folder.
  const std::string folder = ParentOf(linkPath);
  // Every COMn link shares the folder of COM1's link, so only links in that folder get it created
  // and ownership-checked.
  const std::string own = LinkPathFor("COM1");
  if (folder == ParentOf(own) && !EnsurePrivateFolder(folder, error)) return false;

  struct stat st {};
  // A missing path is fine (lstat fails). An existing link is replaced by the rename below.
  if (::lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    SetError(error, linkPath + " exists and is not a link");
    return false;
  }

  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    SetError(error, ErrnoText("cannot create a pseudo-terminal"));
    return false;
  }
  termios tio{};
  // Raw mode turns off echo and character translation. If the attributes cannot be read, the port
  // still opens with the defaults.
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  // An empty slave path makes the link step below fail and the pair is closed.
  const char* name = ::ttyname(slave);
  const std::string slavePath = name != nullptr ? name : "";

  // The link appears in one step: made beside its place, then renamed over
  // a stale one.
  const std::string temp = linkPath + ".new" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (slavePath.empty() || ::symlink(slavePath.c_str(), temp.c_str()) != 0 ||
      ::rename(temp.c_str(), linkPath.c_str()) != 0) {
    SetError(error, ErrnoText("cannot create the link " + linkPath));
    ::unlink(temp.c_str());
    ::close(master);
    ::close(slave);
    return false;
  }
  m_Master = master;
  m_Slave = slave;
  m_LinkPath = linkPath;
  m_SlavePath = slavePath;
  // Bytes left from an earlier port must not reach the new one.
  m_Queue.Clear();
  return true;
}

void CVirtualPort::Close() {
  if (m_Master < 0) return;
  char target[256];
  // One byte is held back for the terminator, since readlink does not add one.
  const ssize_t n = ::readlink(m_LinkPath.c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    // A link that has since been pointed elsewhere is left in place.
    if (m_SlavePath == target) ::unlink(m_LinkPath.c_str());
  }
  ::close(m_Master);
  ::close(m_Slave);
  // IsOpen becomes false, and a second Close returns at once.
  m_Master = m_Slave = -1;
  m_Queue.Clear();
}

bool CVirtualPort::Write(const char* data, std::size_t length) {
  if (m_Master < 0 || length == 0) return false;
  switch (m_Queue.Write(m_Master, data, length, false)) {
    case CSendQueue::Result::Sent:
    case CSendQueue::Result::Queued:
      // Queued counts as written, because its rest goes out on later writes or flushes.
      m_Written += length;
      return true;
    case CSendQueue::Result::Dropped:
      // Nobody has read for a long time: what waits in the port is stale by
      // now. It is discarded, so a reader that comes later starts with
      // current sentences.
      m_Dropped += length + m_Queue.Pending();
      m_Queue.Clear();
      ::tcflush(m_Slave, TCIFLUSH);
      return false;
    case CSendQueue::Result::Failed:
      break;
  }
  // Failed: the piece is counted as dropped and the port is closed, so later writes return false
  // until Open.
  m_Dropped += length;
  Close();
  return false;
}

void CVirtualPort::Flush() {
  // A broken master found while flushing closes the port as well.
  if (m_Master >= 0 && m_Queue.Flush(m_Master, false) == CSendQueue::Result::Failed) Close();
}
