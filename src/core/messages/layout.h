// Wire layouts: a record's fields described as a short code string, so that
// one routine converts any record from the wire (big-endian) to host order and
// back. Records are packed structs whose fields follow the wire exactly.
//
// Field codes, each optionally preceded by a decimal repeat count:
//   b  one byte (U8 or a character)       B  signed byte (I8)
//   w  16-bit big-endian integer (U16)    W  signed 16-bit integer (I16)
//   l  32-bit big-endian integer (U32)    L  signed 32-bit integer (I32)
//   f  32-bit float sent big-endian
//   d  64-bit float sent as two big-endian 32-bit halves, low-order half first
//   s  fixed-length text field; its count is the length in bytes and the
//      field is one field of that many bytes ("12s"), copied as it is
// Signedness and floats do not change the conversion between wire and record
// (l, L and f move the same four bytes); they tell the text formatter and the
// log-line parser how to read the field.
// Example: "b3l3W" is a byte, three 32-bit integers and three signed 16-bit
// integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvo {

// Width in bytes of one field of a code, 0 for anything that is not a code
// (blanks and separators are allowed for readability).
constexpr std::size_t LayoutCodeWidth(char code) {
  switch (code) {
    case 'b':
    case 'B':
      return 1;
    case 'w':
    case 'W':
      return 2;
    case 'l':
    case 'L':
    case 'f':
      return 4;
    case 'd':
      return 8;
    default:
      return 0;
  }
}

// Number of bytes the layout occupies on the wire (and in its packed record).
constexpr std::size_t LayoutSize(std::string_view layout) {
  std::size_t total = 0;
  std::size_t count = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    const std::size_t n = count == 0 ? 1 : count;
    total += c == 's' ? n : LayoutCodeWidth(c) * n;
    count = 0;
  }
  return total;
}

// Number of fields the layout describes (a text field counts once).
constexpr std::size_t LayoutFieldCount(std::string_view layout) {
  std::size_t fields = 0;
  std::size_t count = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    if (c == 's') {
      fields += 1;
    } else if (LayoutCodeWidth(c) != 0) {
      fields += count == 0 ? 1 : count;
    }
    count = 0;
  }
  return fields;
}

// A layout text built at compile time (see RepeatLayout).
template <std::size_t N>
struct LayoutText {
  char text[N]{};
  constexpr const char* c_str() const { return text; }
  constexpr operator std::string_view() const { return {text, N - 1}; }  // NOLINT
};

inline constexpr char kNoLayout[] = "";

// The layout of a record made of a head, count entries of one layout and a
// tail: RepeatLayout<kHead, kEntry, 10>() describes a head and ten entries.
template <const char* Head, const char* Entry, std::size_t Count, const char* Tail = kNoLayout>
constexpr auto RepeatLayout() {
  constexpr std::size_t h = std::string_view(Head).size();
  constexpr std::size_t e = std::string_view(Entry).size();
  constexpr std::size_t t = std::string_view(Tail).size();
  LayoutText<h + Count*(e + 1) + t + 2> out{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < h; ++i) out.text[pos++] = Head[i];
  for (std::size_t c = 0; c < Count; ++c) {
    out.text[pos++] = ' ';
    for (std::size_t i = 0; i < e; ++i) out.text[pos++] = Entry[i];
  }
  out.text[pos++] = ' ';
  for (std::size_t i = 0; i < t; ++i) out.text[pos++] = Tail[i];
  out.text[pos] = '\0';
  return out;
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
