/*
 * Works out where the settings file and the program's output go. ResolveIniLocation takes the
 * first that applies: the command-line option, the environment variable, the file beside the
 * executable when its folder is writable and not a system program folder, or a file in the user's
 * config folder. The XDG helpers take the variable when it is absolute, else the home folder plus
 * the fallback, and append kUserFolderName. OutputFolder makes the same writability test.
 */
#include "settings/inipath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace zelvo {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // HOME counts only when absolute; otherwise the password entry's home is used, and "" means
  // neither gave an absolute path.
  if (home != nullptr && home[0] == '/') return home;
  const passwd* pw = getpwuid(getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};
}

// $variable when it is an absolute path, else home + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string base;
  if (value != nullptr && value[0] == '/') {
    base = value;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    base = home + fallback;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + kUserFolderName;
}

}  // namespace

std::string ExecutableIniPath() {
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  // A result that fills the whole buffer may be truncated, so it is treated as a failure and a
  // bare file name is used instead.
  if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return "ZelvoDemo.ini";
  exe.resize(static_cast<std::size_t>(n));
  // An executable replaced while running (a rebuild) is reported with this
  // suffix; the settings belong to the path, not to the old file.
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
  return exe + ".ini";
}

std::optional<std::string> IniPathFromArgs(int argc, const char* const* argv) {
  constexpr std::string_view kOption = kIniPathOption;
  std::optional<std::string> path;
  // A later occurrence of the option overrides an earlier one, and nothing after "--" is looked
  // at.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == kOption) {
      if (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '\0') {
        path = argv[i + 1];
      }
      // The next argument is skipped even when it is empty, so it is never read as an option
      // itself.
      ++i;
    } else if (arg.starts_with(kOption) && arg.size() > kOption.size() &&
               arg[kOption.size()] == '=') {
      const std::string_view value = arg.substr(kOption.size() + 1);
      if (!value.empty()) path = std::string(value);
    }
  }
  return path;
}

bool ProgramFolderWritable(const std::string& folder) {
  // The system's program folders belong to the package manager.
  static constexpr std::string_view kSystemFolders[] = {
      "/usr/bin",        "/usr/sbin",        "/usr/games", "/usr/local/bin",
      "/usr/local/sbin", "/usr/local/games", "/bin",       "/sbin"};
  std::string_view f = folder;
  while (f.size() > 1 && f.back() == '/') f.remove_suffix(1);
  for (std::string_view system : kSystemFolders)
    if (f == system) return false;
  return access(folder.c_str(), W_OK) == 0;
}

std::string UserConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string UserDataFolder() {
  return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

bool MakeUserFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // Each prefix ending before a slash is created in turn, then the whole path. For "/a/b" that is
  // "/a", then "/a/b". Starting at 1 avoids creating "" for the leading slash.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // EEXIST also passes for a non-folder, so the final stat confirms that a folder is there.
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

IniLocation ResolveIniLocation(int argc, const char* const* argv, const std::string& besideIni) {
  if (auto fromArgs = IniPathFromArgs(argc, argv)) return {*fromArgs, IniOrigin::Option};
  const char* env = std::getenv(kIniPathEnv);
  if (env != nullptr && env[0] != '\0') return {env, IniOrigin::Environment};
  if (ProgramFolderWritable(FolderOf(besideIni))) return {besideIni, IniOrigin::BesideProgram};
  const std::string folder = UserConfigFolder();
  // Without a usable config folder, the beside-program path is used even though its folder failed
  // the test.
  if (!MakeUserFolder(folder)) return {besideIni, IniOrigin::BesideProgram};
  return {folder + "/" + kUserIniName, IniOrigin::UserConfig};
}

IniLocation ResolveIniLocation(int argc, const char* const* argv) {
  return ResolveIniLocation(argc, argv, ExecutableIniPath());
}

std::string ResolveIniPath(int argc, const char* const* argv) {
  return ResolveIniLocation(argc, argv).path;
}

std::string OutputFolder(const std::string& besideIni) {
  // "" means output goes beside the program.
  if (ProgramFolderWritable(FolderOf(besideIni))) return {};
  return UserDataFolder();
}

}  // namespace zelvo
