// Where the settings file lives: the file named by the command line
// (--ini PATH) or the environment (ZELVODEMO_INI); else beside the
// executable, named after it with ".ini" appended, when the program's folder
// may be written (a copy in a folder of the user's own); else, as for an
// installed program, $XDG_CONFIG_HOME/zelvodemo/ZelvoDemo.ini.
#pragma once

#include <optional>
#include <string>

namespace zelvo {

inline constexpr char kIniPathEnv[] = "ZELVODEMO_INI";
inline constexpr char kIniPathOption[] = "--ini";
inline constexpr char kUserFolderName[] = "zelvodemo";
inline constexpr char kUserIniName[] = "ZelvoDemo.ini";

// The running executable's full path with ".ini" appended; "ZelvoDemo.ini" in
// the working folder when the executable cannot be found.
std::string ExecutableIniPath();

// The file named by "--ini PATH" or "--ini=PATH" (the last one wins).
// Arguments after "--" are not options. Nothing when the option is absent,
// has no path, or the path is empty.
std::optional<std::string> IniPathFromArgs(int argc, const char* const* argv);

// Whether the program keeps its files in its own folder: never in the
// system's program folders (/usr/bin and the like), whose files belong to
// the package manager (even for root), else when the user may write the
// folder.
bool ProgramFolderWritable(const std::string& folder);

// $XDG_CONFIG_HOME/zelvodemo and $XDG_DATA_HOME/zelvodemo, with the
// defaults ~/.config and ~/.local/share where the variable is unset, empty or
// not an absolute path. Empty when no home folder is known either.
std::string UserConfigFolder();
std::string UserDataFolder();

// Creates folder and its missing parents; the folders made are private to
// the user (0700). True when the folder exists afterwards.
bool MakeUserFolder(const std::string& folder);

enum class IniOrigin {
  Option,         // --ini
  Environment,    // ZELVODEMO_INI
  BesideProgram,  // beside the executable
  UserConfig,     // the user's configuration folder
};

struct IniLocation {
  std::string path;
  IniOrigin origin = IniOrigin::BesideProgram;
};

// The settings file for an executable whose own settings file would be
// besideIni (normally ExecutableIniPath()). Creates the user's configuration
// folder when it chooses it. Falls back to besideIni when there is no
// user folder to use (the start-up warning then says the file cannot be
// edited).
IniLocation ResolveIniLocation(int argc, const char* const* argv, const std::string& besideIni);
IniLocation ResolveIniLocation(int argc, const char* const* argv);

// The path of ResolveIniLocation(argc, argv).
std::string ResolveIniPath(int argc, const char* const* argv);

// The folder where log, KML and command files named without a folder go:
// the user's data folder when the program's own folder may not be written,
// empty (the working folder, as always) when it may.
std::string OutputFolder(const std::string& besideIni);

}  // namespace zelvo
