// What every zelvocli command has in common: --help and --version wherever
// they stand, and "-" for standard input or output.
#pragma once

#include <cstdio>
#include <string>

namespace zelvo::cli {

// "zelvocli (ZelvoDemo) VERSION\n".
const char* VersionText();

// When the arguments hold --help (or -h) or --version, prints the usage or
// the version to standard output and returns true, with the exit code (0)
// in exitCode.
bool HelpOrVersion(int argc, char* const* argv, const char* usage, int& exitCode);

// Whether a file argument means standard input or output.
inline bool IsStdio(const char* path) {
  return path != nullptr && path[0] == '-' && path[1] == '\0';
}
inline bool IsStdio(const std::string& path) {
  return path == "-";
}

// Copies everything from the file at path to out; false on a read or write
// error (errno set).
bool CopyFileTo(const std::string& path, std::FILE* out);

}  // namespace zelvo::cli
