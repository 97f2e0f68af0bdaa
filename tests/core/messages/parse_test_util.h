// Helpers of the line-parser tests: sample records filled by their layouts,
// a comma-separated line of all fields of a layout, wire images to compare
// records by, and a fixed local time zone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "messages/layout.h"
#include "messages/text_out.h"

namespace zelvo::test {

// Calls fn(code, offset, index) for every field of a layout; a text field
// ("12s") is one field of count bytes.
template <typename Fn>
void ForEachLayoutField(std::string_view layout, Fn&& fn) {
  std::size_t count = 0, offset = 0, index = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    const std::size_t n = count == 0 ? 1 : count;
    count = 0;
    if (c == 's') {
      fn(c, offset, index++);
      offset += n;
      continue;
    }
    const std::size_t width = LayoutCodeWidth(c);
    for (std::size_t i = 0; width != 0 && i < n; ++i, offset += width) fn(c, offset, index++);
  }
}

// Fills every field of a record with a value that varies with seed: integers
// take all bits of their width (so signed fields go negative), floating-point
// fields a value that prints exactly with ten significant digits.
inline void FillByLayout(std::string_view layout, void* record, unsigned seed) {
  auto* out = static_cast<std::uint8_t*>(record);
  std::uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  ForEachLayoutField(layout, [&](char code, std::size_t offset, std::size_t) {
    const std::uint32_t v = next();
    switch (code) {
      case 'f': {
        const float f = static_cast<float>(static_cast<int>(v % 200001) - 100000) * 0.25f;
        std::memcpy(out + offset, &f, sizeof f);
        break;
      }
      case 'd': {
        const double d = (static_cast<double>(v % 2000001) - 1000000.0) * 0.125;
        std::memcpy(out + offset, &d, sizeof d);
        break;
      }
      case 's':
        break;
      default:
        std::memcpy(out + offset, &v, LayoutCodeWidth(code));
        break;
    }
  });
}

// All fields of a record as one comma-separated line, integers with their
// signedness, floating-point values exactly.
inline std::string LayoutLine(std::string_view layout, const void* record) {
  FieldCursor fields(record, layout);
  std::string line;
  char buf[64];
  for (std::size_t i = 0; i < LayoutFieldCount(layout); ++i) {
    const FmtArg a = fields.Next();
    if (a.kind() == FmtArg::Kind::kReal)
      std::snprintf(buf, sizeof buf, "%.17g", a.AsReal());
    else
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.AsInt()));
    if (i != 0) line += ',';
    line += buf;
  }
  return line;
}

// The wire image of a record, to compare records field by field.
inline std::vector<std::uint8_t> Wire(std::string_view layout, const void* record) {
  std::vector<std::uint8_t> bytes(LayoutSize(layout));
  ExportLayout(layout, record, bytes.data());
  return bytes;
}

// Sets TZ for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace zelvo::test
