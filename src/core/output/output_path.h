// Where an output goes and how it may be written. Every file the program and
// zelvocli write is checked here first, so that writing never replaces a
// device, a FIFO or a symbolic link with a regular file:
// - a symbolic link is followed, and the file it names is written;
// - a regular file (or nothing yet) may be replaced as a whole, through a
//   temporary file beside it that is renamed over it;
// - a character or block device or a FIFO is opened and written in place;
// - anything else (a folder, a socket, a loop of links) is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

enum class OutputKind {
  kNewFile,  // nothing there yet: created
  kRegular,  // a regular file
  kInPlace,  // a device or a FIFO: written as it is, never replaced
  kRefused,  // not written; OutputTarget::error says why
};

struct OutputTarget {
  std::string path;  // what to write: the named path after its symbolic links
  OutputKind kind = OutputKind::kRefused;
  std::string error;  // why it is refused, e.g. "it is a folder"
  bool Refused() const { return kind == OutputKind::kRefused; }
  // A file that may be written beside and renamed over.
  bool ByRename() const { return kind == OutputKind::kNewFile || kind == OutputKind::kRegular; }
};

// Follows path's symbolic links (also one that names a file not made yet)
// and tells what is there.
OutputTarget ResolveOutput(const std::string& path);

// Opens target for writing from its start: a file is created or emptied, a
// device or FIFO opened as it is (a FIFO waits for its reader). flags adds to
// O_WRONLY (e.g. O_RDWR instead is not allowed; O_APPEND is). -1 with errno
// set on failure; a refused target gives -1 with errno EINVAL.
int OpenOutput(const OutputTarget& target, int flags = 0);

// Checks that path may be written and, for a file, creates it empty, so that
// a writer that opens it later finds it. A device or FIFO is left alone
// (opening a FIFO now would end its reader's stream at once). False with
// error set ("cannot write PATH: REASON") when it may not be written.
bool PrepareOutput(const std::string& path, std::string* error);

// "cannot write PATH: REASON" for a refused target or a failed errno.
std::string OutputError(const std::string& path, const OutputTarget& target, int error = 0);

// Creates a file of this process's own in the temporary folder ($TMPDIR,
// else /tmp), named PREFIX-XXXXXX; its open descriptor (close-on-exec), or
// -1 with the reason in *problem. Its path goes to *path.
int CreateTempFile(const char* prefix, std::string* path, std::string* problem);

// Writes all size bytes to fd; false (errno set, 0 when nothing was said)
// when they could not all be written.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace zelvo
