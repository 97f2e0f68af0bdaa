// Where the settings file lives: beside the executable, named after it with
// ".ini" appended, unless the command line (--ini PATH) or the environment
// (ZELVODEMO_INI) names another file.
#pragma once

#include <optional>
#include <string>

namespace zelvo {

inline constexpr char kIniPathEnv[] = "ZELVODEMO_INI";
inline constexpr char kIniPathOption[] = "--ini";

// The running executable's full path with ".ini" appended; "ZelvoDemo.ini" in
// the working folder when the executable cannot be found.
std::string ExecutableIniPath();

// The file named by "--ini PATH" or "--ini=PATH" (the last one wins).
// Arguments after "--" are not options. Nothing when the option is absent,
// has no path, or the path is empty.
std::optional<std::string> IniPathFromArgs(int argc, const char* const* argv);

// The command-line option, else the environment variable when set and not
// empty, else ExecutableIniPath().
std::string ResolveIniPath(int argc, const char* const* argv);

}  // namespace zelvo
