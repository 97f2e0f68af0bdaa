// Fuzz target: the EE file reader, on the bytes as given and on the same
// bytes with both checks made right (to reach the blocks), and the store's
// loader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "aiding/ee_file.h"
#include "aiding/ee_store.h"
#include "aiding/ee_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2 * zelvo::kEeReadLimit) return 0;
  static auto* file = new zelvo::EeFileData;
  static auto* store = new zelvo::CEeStore;
  const int n = static_cast<int>(size);

  std::memset(file, 0, sizeof *file);
  zelvo::ParseEeImage(data, n, *file);

  std::vector<std::uint8_t> sealed(data, data + size);
  zelvo::SealEeImage(sealed);
  std::memset(file, 0, sizeof *file);
  const bool parsed = zelvo::ParseEeImage(sealed.data(), n, *file) == 0;
  if (parsed && size >= zelvo::kEeMinFileBytes && size <= zelvo::kEeReadLimit) {
    // Whatever the reader accepts, the store loads, and its text fits.
    if (store->LoadImage(sealed.data(), sealed.size()) != 1) __builtin_trap();
    char text[256];
    store->FormatInfo(text, sizeof text, 1700000000);
  }
  store->LoadImage(data, size);
  return 0;
}
