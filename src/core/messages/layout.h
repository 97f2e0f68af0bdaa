// Wire layouts: a record's fields described as a short code string, so that
// one routine converts any record from the wire (big-endian) to host order and
// back. Records are packed structs whose fields follow the wire exactly.
//
// Field codes, each optionally preceded by a decimal repeat count:
//   b  one byte (U8/I8 or a character)
//   w  16-bit big-endian integer (U16/I16)
//   l  32-bit big-endian integer (U32/I32), or a 32-bit float sent big-endian
//   d  64-bit float sent as two big-endian 32-bit halves, low-order half first
// Example: "b3l3w" is a byte, three 32-bit integers and three 16-bit integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvo {

// Number of bytes the layout occupies on the wire (and in its packed record).
constexpr std::size_t LayoutSize(std::string_view layout) {
  std::size_t total = 0;
  std::size_t count = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    std::size_t width = 0;
    switch (c) {
      case 'b':
        width = 1;
        break;
      case 'w':
        width = 2;
        break;
      case 'l':
        width = 4;
        break;
      case 'd':
        width = 8;
        break;
      default:
        width = 0;
        break;  // blanks and separators are allowed for readability
    }
    total += width * (count == 0 ? 1 : count);
    count = 0;
  }
  return total;
}

// Wire bytes -> host-order record. Reads at most srcLen bytes; fields beyond
// the end of the source are zero, so a short payload never reads past its end.
// Returns the number of wire bytes the layout covers.
std::size_t ImportLayout(std::string_view layout, const std::uint8_t* src, std::size_t srcLen,
                         void* dst);

// Host-order record -> wire bytes; the exact inverse of ImportLayout.
std::size_t ExportLayout(std::string_view layout, const void* src, std::uint8_t* dst);

// Big-endian reads with a bound: a field that does not fit reads as zero.
inline std::uint8_t GetU8(const std::uint8_t* p, std::size_t len, std::size_t off) {
  return off < len ? p[off] : 0;
}
inline std::uint16_t GetU16(const std::uint8_t* p, std::size_t len, std::size_t off) {
  return static_cast<std::uint16_t>((GetU8(p, len, off) << 8) | GetU8(p, len, off + 1));
}
inline std::uint32_t GetU32(const std::uint8_t* p, std::size_t len, std::size_t off) {
  return (static_cast<std::uint32_t>(GetU16(p, len, off)) << 16) | GetU16(p, len, off + 2);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, static_cast<std::uint16_t>(v >> 16));
  PutU16(p + 2, static_cast<std::uint16_t>(v));
}

}  // namespace zelvo
