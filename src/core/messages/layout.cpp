/*
 * Converts packed records between big-endian wire bytes and host order, driven by a layout code
 * string. ForEachField expands the string into one width per field, and ImportLayout and
 * ExportLayout both walk it while advancing one offset that indexes the wire buffer and the record
 * alike, since the record's fields follow the wire exactly.
 */
#include "messages/layout.h"

#include <cstring>

namespace zelvo {
namespace {

// Walks a layout string and calls fn(width) once per field; a text field
// ("12s") is handed over as bytes, one call per byte.
template <typename Fn>
void ForEachField(std::string_view layout, Fn&& fn) {
  // A pending decimal repeat count; 0 means none was given, so a bare code runs once.
  std::size_t count = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    // A text field such as "12s" becomes twelve width-1 calls, so its bytes are copied one by one
    // with no conversion.
    const std::size_t width = c == 's' ? 1 : LayoutCodeWidth(c);
    if (width == 0) continue;
    for (std::size_t i = 0, n = count == 0 ? 1 : count; i < n; ++i) fn(width);
    count = 0;
  }
}

}  // namespace

std::size_t ImportLayout(std::string_view layout, const std::uint8_t* src, std::size_t srcLen,
                         void* dst) {
  auto* out = static_cast<std::uint8_t*>(dst);
  // The return value is the layout's full size even when srcLen is shorter, because missing fields
  // still advance off.
  std::size_t off = 0;
  ForEachField(layout, [&](std::size_t width) {
    switch (width) {
      case 1:
        out[off] = GetU8(src, srcLen, off);
        break;
      case 2: {
        std::uint16_t v = GetU16(src, srcLen, off);
        std::memcpy(out + off, &v, 2);
        break;
      }
      case 4: {
        std::uint32_t v = GetU32(src, srcLen, off);
        std::memcpy(out + off, &v, 4);
        break;
      }
      // Wire bytes 00 00 00 01 00 00 00 02 give low half 1 and high half 2, so v is
      // 0x0000000200000001.
      case 8: {
        // Low-order half first, each half big-endian.
        std::uint64_t v = (static_cast<std::uint64_t>(GetU32(src, srcLen, off + 4)) << 32) |
                          GetU32(src, srcLen, off);
        std::memcpy(out + off, &v, 8);
        break;
      }
    }
    off += width;
  });
  return off;
}

std::size_t ExportLayout(std::string_view layout, const void* src, std::uint8_t* dst) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  std::size_t off = 0;
  ForEachField(layout, [&](std::size_t width) {
    switch (width) {
      case 1:
        dst[off] = in[off];
        break;
      case 2: {
        std::uint16_t v;
        std::memcpy(&v, in + off, 2);
        PutU16(dst + off, v);
        break;
      }
      case 4: {
        std::uint32_t v;
        std::memcpy(&v, in + off, 4);
        PutU32(dst + off, v);
        break;
      }
      case 8: {
        std::uint64_t v;
        std::memcpy(&v, in + off, 8);
        // The low half goes out first, matching the import so a round trip restores the bytes.
        PutU32(dst + off, static_cast<std::uint32_t>(v));
        PutU32(dst + off + 4, static_cast<std::uint32_t>(v >> 32));
        break;
      }
    }
    off += width;
  });
  return off;
}

}  // namespace zelvo
