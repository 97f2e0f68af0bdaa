#include "settings/inipath.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace zelvo {

std::string ExecutableIniPath() {
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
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
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == kOption) {
      if (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '\0') {
        path = argv[i + 1];
      }
      ++i;
    } else if (arg.starts_with(kOption) && arg.size() > kOption.size() &&
               arg[kOption.size()] == '=') {
      const std::string_view value = arg.substr(kOption.size() + 1);
      if (!value.empty()) path = std::string(value);
    }
  }
  return path;
}

std::string ResolveIniPath(int argc, const char* const* argv) {
  if (auto fromArgs = IniPathFromArgs(argc, argv)) return *fromArgs;
  const char* env = std::getenv(kIniPathEnv);
  if (env != nullptr && env[0] != '\0') return env;
  return ExecutableIniPath();
}

}  // namespace zelvo
