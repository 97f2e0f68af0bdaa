/*
 * Supplies the version line and the --help/--version scan, which runs before a command parses its
 * own arguments. It also copies a file to an open stream.
 */
#include "cli_conventions.h"

#include <cerrno>
#include <cstring>

#ifndef ZELVO_VERSION
// Without a version defined at build time, the text reads "zelvocli (ZelvoDemo) 0".
#define ZELVO_VERSION "0"
#endif

namespace zelvo::cli {

const char* VersionText() {
  return "zelvocli (ZelvoDemo) " ZELVO_VERSION "\n";
}

bool HelpOrVersion(int argc, char* const* argv, const char* usage, int& exitCode) {
  // The first --help, -h or --version wins wherever it stands, so "x --version -h" prints the
  // version. A null entry ends the scan before argc.
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    std::fputs(help ? usage : VersionText(), stdout);
    // The exit code is 1 when flushing standard output fails, for example on a closed pipe.
    exitCode = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
  }
  return false;
}

bool CopyFileTo(const std::string& path, std::FILE* out) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  static char buffer[1 << 16];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, n, out) != n) {
      ok = false;
      break;
    }
  if (std::ferror(in) != 0) ok = false;
  // errno is kept across fclose so the caller sees the error of the failed read or write, not one
  // from closing.
  const int saved = errno;
  std::fclose(in);
  errno = saved;
  return ok && std::fflush(out) == 0;
}

}  // namespace zelvo::cli
