/*
 * Builds the text shown when a serial device fails to open. PermissionHint stats the device and
 * names its owning group, or gives the group's number when it has no name. It then picks one of
 * four pieces of advice: the root group cannot be joined, the process is already in the group, the
 * account lists the group but this session predates that, or the command that adds the user.
 * OpenErrorText appends that hint for EACCES or EPERM and a general failure description for any
 * other nonzero error.
 */
#include "transport/serial_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "transport/open_failure.h"

namespace zelvo::serial {

namespace {

// If the name cannot be found, the literal "$USER" is returned, so the suggested usermod command
// still reads as a template the user can fill in.
std::string UserName() {
  const passwd* pw = getpwuid(geteuid());
  if (pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
  return "$USER";
}

// Whether this process already has the group (it is effective or
// supplementary).
bool ProcessHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  // getgroups(0, nullptr) only reports the count. The second call may return fewer entries, so the
  // loop runs over got, not n.
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Whether the user's account lists the group (a membership that a new login
// would give the session).
bool AccountHasGroup(const std::string& user, gid_t primary, gid_t gid) {
  // getgrouplist returns -1 when the array is too small and sets n to the size it needs. The call
  // is retried up to four times. If n did not grow, the capacity is doubled instead, for example
  // 64 becomes 128. After four failures the user is treated as not a member.
  int n = 64;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int capacity = n;
    if (getgrouplist(user.c_str(), primary, groups.data(), &n) >= 0) {
      for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
      return false;
    }
    if (n <= capacity) n = capacity * 2;
  }
  return false;
}

}  // namespace

std::string PermissionHint(const std::string& path) {
  struct stat st {};
  // When stat fails there is no group to name, so only the generic denial is given.
  if (stat(path.c_str(), &st) != 0) return "Permission to open " + path + " was denied.";
  const group* gr = getgrgid(st.st_gid);
  const std::string name = gr != nullptr && gr->gr_name != nullptr
                               ? std::string(gr->gr_name)
                               : std::to_string(static_cast<unsigned long>(st.st_gid));
  const std::string owned = "Permission denied: " + path + " belongs to the group \"" + name + "\"";
  // gid 0 is checked before any membership test, because no advice to join that group is given.
  if (st.st_gid == 0)
    return owned + ", which users do not join. Ask the administrator for access to the device.";
  if (ProcessHasGroup(st.st_gid))
    return owned +
           ", of which you are a member, but the device does not let that group open "
           "it. Ask the administrator for access to the device.";
  const std::string user = UserName();
  const passwd* pw = getpwuid(geteuid());
  // The account's primary group goes to getgrouplist, which always includes it in the list it
  // returns.
  if (pw != nullptr && AccountHasGroup(user, pw->pw_gid, st.st_gid))
    return owned +
           ". You have joined that group, but this session started before: log out and "
           "in again.";
  return owned + ". To use it, add your user to that group:\n  sudo usermod -a -G " + name + " " +
         user + "\nthen log out and in again.";
}

std::string OpenErrorText(const char* openError, const std::string& path, int err) {
  std::string text = openError;
  if (err == EACCES || err == EPERM)
    text += "\n\n" + PermissionHint(path);
  else if (err != 0)
    text += "\n\n" + DescribeSerialOpenFailure(path, err).Text();
  return text;
}

}  // namespace zelvo::serial
