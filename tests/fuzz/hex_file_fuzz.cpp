// A hex-dump capture file as the hex-file source reads it: the line reader
// (long lines, CR LF, no final line end) and every line through the hex-line
// parser into the store, whose text line is formed again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "transport/src_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto store = std::make_unique<CData>();
  static std::vector<char> text(CData::kFormatTextCapacity);
  static auto reader = std::make_unique<CLineFile>();
  static const int fd = ::memfd_create("hex_file_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  std::int64_t fileSize = 0;
  if (!reader->Open("/proc/self/fd/" + std::to_string(fd), fileSize)) return 0;
  std::string_view line;
  std::int64_t consumed = 0;
  std::int64_t total = 0;
  for (;;) {
    const CLineFile::Result r = reader->Next(line, consumed);
    if (r == CLineFile::Result::kEnd || r == CLineFile::Result::kError) break;
    total += consumed;
    if (consumed <= 0 || total > fileSize) __builtin_trap();
    if (r != CLineFile::Result::kLine) continue;
    // Handed over exactly as long as it is.
    const std::vector<char> copy(line.begin(), line.end());
    if (store->ParseHexLine(copy.data(), static_cast<int>(copy.size())) >= 0)
      store->FormatText(text.data(), text.size());
  }
  reader->Close();
  return 0;
}
