// Almanac and ephemeris text files as the upload commands read them: any
// text gives either a message or payloads of the fixed sizes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/almanac_upload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zelvo::UploadMessages almanac = zelvo::AlmanacMessagesFromText(text);
  if (almanac.ok() && almanac.payloads.empty()) __builtin_trap();
  for (const auto& p : almanac.payloads)
    if (p.empty()) __builtin_trap();
  const zelvo::UploadMessages ephemeris = zelvo::EphemerisMessagesFromText(text);
  if (ephemeris.payloads.size() > 32) __builtin_trap();
  for (const auto& p : ephemeris.payloads)
    if (p.empty()) __builtin_trap();
  return 0;
}
