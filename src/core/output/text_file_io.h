// Whole-file reading with a size bound and whole-file replacement that never
// leaves a half-written file, for the small text files the user loads and
// saves: command files, almanac and ephemeris files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

enum class ReadFileStatus {
  kOk,
  kCannotOpen,  // missing, unreadable, or not a regular file
  kTooLarge,    // more than maxBytes; out holds the first maxBytes
};

// Reads the regular file at path into out (bytes unchanged). Devices, pipes
// and folders are refused without blocking.
ReadFileStatus ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out);

// Writes content to a new file beside path, syncs it and renames it over
// path. On any failure path is left as it was (missing or with its old
// content) and false is returned. An existing file keeps its permissions.
// A symbolic link is followed (the file it names is replaced), a device or
// FIFO is written in place, anything else is refused (see output_path.h).
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace zelvo
