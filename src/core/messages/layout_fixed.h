// Wire bytes -> record for a layout known at compile time (see layout.h):
// the decoders' fast path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "messages/layout.h"

namespace zelvo {

// ImportLayout for a layout known at compile time: the compiler reads the
// layout once and every field becomes a fixed load and store (adjacent single
// bytes one copy). A source shorter than the layout goes to ImportLayout,
// which zero-fills what is missing; the result is the same either way.
template <const char* Layout>
std::size_t ImportFixed(const std::uint8_t* src, std::size_t srcLen, void* dst);

namespace layout_detail {

// One step of a compiled layout: width 1 copies count bytes as they are; the
// other widths convert one field.
struct Step {
  std::uint16_t offset = 0;
  std::uint8_t width = 0;
  std::uint16_t count = 0;
};

template <std::size_t N>
struct Steps {
  Step step[N == 0 ? 1 : N]{};
};

// Calls fn(width, count) once per field (count 1), or once per text field
// (width 1, count its length), in layout order. A code's bytes are what
// LayoutSize adds for it: the size of the layout up to and including the
// code less the size of the layout before it.
template <typename Fn>
constexpr void ForEachCode(std::string_view layout, Fn&& fn) {
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const char c = layout[k];
    const std::size_t width = c == 's' ? 1 : LayoutCodeWidth(c);
    if (width == 0) continue;  // a repeat count or a separator
    const std::size_t bytes = LayoutSize(layout.substr(0, k + 1)) - LayoutSize(layout.substr(0, k));
    if (c == 's') {
      fn(width, bytes);
    } else {
      for (std::size_t i = 0; i < bytes / width; ++i) fn(width, std::size_t{1});
    }
  }
}

// Adjacent bytes (b, B and text fields) become one step. Returns the number
// of steps; out must have room for one per field.
template <std::size_t N>
constexpr std::size_t Compile(std::string_view layout, Steps<N>& out) {
  std::size_t steps = 0;
  std::size_t offset = 0;
  ForEachCode(layout, [&](std::size_t width, std::size_t count) {
    if (width == 1 && steps > 0 && out.step[steps - 1].width == 1) {
      out.step[steps - 1].count = static_cast<std::uint16_t>(out.step[steps - 1].count + count);
    } else {
      out.step[steps++] = Step{static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(width),
                               static_cast<std::uint16_t>(count)};
    }
    offset += width * count;
  });
  return steps;
}

template <const char* Layout>
constexpr std::size_t StepCount() {
  // Counted by compiling into a table as large as the number of fields.
  Steps<LayoutFieldCount(Layout)> all{};
  return Compile(Layout, all);
}

template <const char* Layout>
constexpr Steps<StepCount<Layout>()> MakeSteps() {
  Steps<StepCount<Layout>()> s{};
  Compile(Layout, s);
  return s;
}

template <const char* Layout>
inline constexpr auto kSteps = MakeSteps<Layout>();

inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

template <Step S>
inline void Convert(const std::uint8_t* src, std::uint8_t* dst) {
  const std::uint8_t* p = src + S.offset;
  std::uint8_t* q = dst + S.offset;
  if constexpr (S.width == 1) {
    std::memcpy(q, p, S.count);
  } else if constexpr (S.width == 2) {
    const auto v = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    std::memcpy(q, &v, 2);
  } else if constexpr (S.width == 4) {
    const std::uint32_t v = LoadU32(p);
    std::memcpy(q, &v, 4);
  } else {
    // Low-order half first, each half big-endian.
    const std::uint64_t v = (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32) | LoadU32(p);
    std::memcpy(q, &v, 8);
  }
}

template <const char* Layout, std::size_t... I>
inline void ConvertAll(const std::uint8_t* src, std::uint8_t* dst, std::index_sequence<I...>) {
  (Convert<kSteps<Layout>.step[I]>(src, dst), ...);
}

}  // namespace layout_detail

template <const char* Layout>
std::size_t ImportFixed(const std::uint8_t* src, std::size_t srcLen, void* dst) {
  constexpr std::size_t size = LayoutSize(Layout);
  if (srcLen < size) return ImportLayout(Layout, src, srcLen, dst);
  layout_detail::ConvertAll<Layout>(src, static_cast<std::uint8_t*>(dst),
                                    std::make_index_sequence<layout_detail::StepCount<Layout>()>{});
  return size;
}

}  // namespace zelvo
