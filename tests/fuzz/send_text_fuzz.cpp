// What the user types or loads into Send Data: the four wrappers and the
// command-file reader. Refused text sends nothing; accepted text builds
// bounded messages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/send_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto wrapper = static_cast<zelvo::SendWrapper>(control & 3);
  (void)zelvo::BuildSendText(text, wrapper, (control & 4) != 0, (control & 8) != 0);
  std::vector<std::uint8_t> bytes;
  if (zelvo::ParseHexText(text, bytes).empty() && bytes.size() > text.size() / 2) __builtin_trap();
  (void)zelvo::WrapNmeaText(text);

  // The same bytes as a command file.
  static const int fd = ::memfd_create("send_text_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return 0;
  const zelvo::CommandFileText file = zelvo::LoadCommandFile("/proc/self/fd/" + std::to_string(fd));
  if (file.ok() && file.text.size() > text.size()) __builtin_trap();
  return 0;
}
