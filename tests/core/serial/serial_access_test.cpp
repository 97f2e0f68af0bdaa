// A serial device that the user may not open: the message names the group
// that owns the device and says how to join it.
#include "transport/serial_access.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "transport/open_failure.h"
#include "transport/serial_comm.h"

namespace {

namespace fs = std::filesystem;
using zelvo::serial::OpenErrorText;

struct TempFile {
  TempFile() {
    char pattern[] = "/tmp/zelvo-access-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) {
      ::close(fd);
      path = pattern;
    }
  }
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::string path;
};

std::string GroupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

TEST(SerialAccess, PermissionRefusalNamesTheDevicesGroupAndHowToJoinIt) {
  TempFile dev;
  ASSERT_FALSE(dev.path.empty());
  if (geteuid() != 0) GTEST_SKIP() << "giving the device another group needs root";
  // A group that this process is not in, as dialout is for a new user.
  gid_t gid = 0;
  for (const char* name : {"dialout", "uucp", "nogroup"}) {
    if (const group* g = getgrnam(name)) {
      gid = g->gr_gid;
      break;
    }
  }
  ASSERT_NE(gid, 0u) << "no group to give the device";
  ASSERT_EQ(::chown(dev.path.c_str(), 0, gid), 0);
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);

  const std::string text = OpenErrorText(CSerialComm::kOpenError, dev.path, EACCES);
  const std::string name = GroupName(gid);
  EXPECT_EQ(text.rfind(CSerialComm::kOpenError, 0), 0u) << "the port's own message comes first";
  EXPECT_NE(text.find(dev.path + " belongs to the group \"" + name + "\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("sudo usermod -a -G " + name + " " + me->pw_name), std::string::npos) << text;
  EXPECT_NE(text.find("log out and in again"), std::string::npos) << text;
}

TEST(SerialAccess, OnlyPermissionErrorsGetTheHint) {
  TempFile dev;
  ASSERT_FALSE(dev.path.empty());
  struct Case {
    int err;
    bool hint;
  };
  const Case cases[] = {{EACCES, true}, {EPERM, true}, {ENOENT, false}, {EBUSY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const std::string text = OpenErrorText(CSerialComm::kOpenError, dev.path, c.err);
    if (c.hint) {
      EXPECT_NE(text.find("Permission denied: " + dev.path), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, std::string(CSerialComm::kOpenError) + "\n\n" +
                          zelvo::DescribeSerialOpenFailure(dev.path, c.err).Text());
      EXPECT_EQ(text.find("belongs to the group"), std::string::npos) << text;
    }
  }
  // A device owned by root's group cannot be joined: the administrator is
  // asked instead.
  const std::string rootOwned = zelvo::serial::PermissionHint("/dev/null");
  EXPECT_NE(rootOwned.find("Ask the administrator"), std::string::npos) << rootOwned;
  EXPECT_EQ(rootOwned.find("usermod"), std::string::npos) << rootOwned;
}

TEST(SerialAccess, OpeningADeviceWithoutPermissionShowsTheHint) {
  // A real refusal: the device is only for its owner, and the open runs as
  // another user (root's child drops to "nobody"; anyone else just takes the
  // permission away from themselves).
  TempFile dev;
  ASSERT_FALSE(dev.path.empty());
  ASSERT_EQ(::chmod(dev.path.c_str(), 0), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0)
        ::_exit(3);
    }
    CSerialComm port;
    const std::string text = port.Open(nullptr, dev.path, {});
    const bool ok = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(ok && !port.IsOpen() ? 0 : 4);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, buffer + n);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(text.rfind(CSerialComm::kOpenError, 0), 0u) << text;
  EXPECT_NE(text.find("Permission denied: " + dev.path), std::string::npos) << text;
}

}  // namespace
