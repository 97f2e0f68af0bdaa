/*
 * Bounded readers over a string_view that work by position and never allocate. Scan matches fixed
 * formats with ReadInteger. FieldReader keeps one cursor, pos_, and each Integer, Real or Record
 * read consumes a field and steps past the next comma. Record follows a layout string in which
 * digits give a repeat count, 's' copies text, and other codes take their width from
 * LayoutCodeWidth. Numbers are read as integers, or as decimals scaled by a FieldScale, and stored
 * cut to the field's width by Store.
 */
#include "messages/parse_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "messages/layout.h"

namespace zelvo::parse {
namespace {

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipSpace(std::string_view s, std::size_t pos) {
  while (pos < s.size() && IsSpace(s[pos])) ++pos;
  return pos;
}

// An optionally signed number in base 10 or 16 at pos (after white space),
// saturated to the 64-bit range. Returns false, leaving pos alone, when there
// is no digit.
bool ReadInteger(std::string_view s, std::size_t& pos, int base, long long& value) {
  std::size_t p = SkipSpace(s, pos);
  bool negative = false;
  // The sign is taken before any "0x", so "-0x10" in base 16 reads -16.
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  // The prefix is skipped only when a hex digit follows it, so a bare "0x" reads as 0 and stops at
  // the 'x'.
  if (base == 16 && p + 1 < s.size() && s[p] == '0' && Lower(s[p + 1]) == 'x' && p + 2 < s.size() &&
      HexValue(s[p + 2]) >= 0) {
    p += 2;
  }
  constexpr unsigned long long kMax = std::numeric_limits<long long>::max();
  unsigned long long v = 0;
  bool any = false;
  for (; p < s.size(); ++p) {
    const int d = base == 16 ? HexValue(s[p]) : (s[p] >= '0' && s[p] <= '9' ? s[p] - '0' : -1);
    if (d < 0) break;
    any = true;
    // This tests v * base + d <= kMax without overflowing. Once it fails, v stays at kMax, so a
    // negative overflow gives -kMax.
    if (v <= (kMax - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    else
      v = kMax;
  }
  if (!any) return false;
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  pos = p;
  return true;
}

// A decimal number at pos (after white space), independent of the C locale.
// Returns false, leaving pos alone, when there is none.
bool ReadReal(std::string_view s, std::size_t& pos, double& value) {
  std::size_t p = SkipSpace(s, pos);
  // std::from_chars rejects a leading '+' but accepts '-', so only the plus sign is stepped over
  // here.
  if (p < s.size() && s[p] == '+') ++p;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), v);
  if (end == s.data() + p) return false;
  // Out of range: from_chars leaves v alone; take the infinity or zero that
  // the C library would give.
  if (ec == std::errc::result_out_of_range) {
    const bool negative = s[p] == '-';
    const std::string_view digits(s.data() + p, static_cast<std::size_t>(end - (s.data() + p)));
    // A negative exponent means the value underflowed: "1e-400" gives 0, and "1e400" gives
    // +infinity.
    const bool tiny =
        digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
    v = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  value = v;
  pos = static_cast<std::size_t>(end - s.data());
  return true;
}

// A decimal value cut towards zero into the 64-bit range (NaN reads as 0).
std::int64_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast below cannot overflow.
  if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

void Store(void* at, std::size_t width, std::int64_t v) {
  // Only the low bytes are kept in native byte order, so 300 stored with width 1 becomes 44. Any
  // other width leaves the destination untouched.
  switch (width) {
    case 1: {
      const auto b = static_cast<std::uint8_t>(v);
      std::memcpy(at, &b, 1);
      break;
    }
    case 2: {
      const auto w = static_cast<std::uint16_t>(v);
      std::memcpy(at, &w, 2);
      break;
    }
    case 4: {
      const auto l = static_cast<std::uint32_t>(v);
      std::memcpy(at, &l, 4);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::string_view LineView(const char* line, int length) {
  if (line == nullptr || length <= 0) return {};
  const auto n = static_cast<std::size_t>(length);
  // The search for a NUL never looks beyond length bytes.
  const void* nul = std::memchr(line, '\0', n);
  return {line,
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - line) : n};
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

int Scan(std::string_view text, const char* format, long long* values, int count) {
  std::size_t pos = 0;
  int done = 0;
  for (const char* f = format; *f != '\0'; ++f) {
    if (IsSpace(*f)) {
      pos = SkipSpace(text, pos);
    } else if (*f == '%' && (f[1] == 'd' || f[1] == 'x')) {
      // A "%d" or "%x" that has no free slot in values ends the scan.
      if (done >= count) break;
      long long v = 0;
      if (!ReadInteger(text, pos, f[1] == 'x' ? 16 : 10, v)) break;
      values[done++] = v;
      ++f;
    } else {
      // A literal mismatch ends the scan. For example, "12/5" against "%d:%d" returns 1.
      if (pos >= text.size() || text[pos] != *f) break;
      ++pos;
    }
  }
  return done;
}

std::int64_t LocalTimeToEpoch(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // mktime also normalises fields that are out of range, for example a day of 32, and returns -1
  // when the time cannot be represented.
  t.tm_isdst = -1;  // as the time zone says for that date
  return static_cast<std::int64_t>(std::mktime(&t));
}

void FieldReader::NextField() {
  const std::size_t comma = text_.find(',', pos_);
  // With no further comma the cursor rests at the end of the text, so every later read sees empty
  // text and gives 0.
  pos_ = comma == std::string_view::npos ? text_.size() : comma + 1;
}

std::int64_t FieldReader::Integer() {
  long long v = 0;
  std::size_t p = pos_;
  // Reading stops at the first non-digit, so "12abc" reads as 12, and "abc" or an empty field
  // reads as 0.
  if (!ReadInteger(text_, p, 10, v)) v = 0;
  NextField();
  return v;
}

double FieldReader::Real() {
  double v = 0.0;
  std::size_t p = pos_;
  if (!ReadReal(text_, p, v)) v = 0.0;
  NextField();
  return v;
}

void FieldReader::Record(std::string_view layout, void* record, const FieldScale* scales,
                         std::size_t scaleCount) {
  auto* out = static_cast<std::uint8_t*>(record);
  std::size_t offset = 0;
  std::size_t field = 0;
  std::size_t count = 0;
  for (char code : layout) {
    if (code >= '0' && code <= '9') {
      // Several digits build one count, so "12s" is a text field of 12 bytes.
      count = count * 10 + static_cast<std::size_t>(code - '0');
      continue;
    }
    const std::size_t n = count == 0 ? 1 : count;
    count = 0;
    if (code == 's') {
      // A text field: the characters up to the next comma, NUL-padded.
      const std::size_t comma = text_.find(',', pos_);
      const std::size_t end = comma == std::string_view::npos ? text_.size() : comma;
      // Longer text is cut to n bytes with no terminator. Shorter text is padded with NULs by the
      // memset.
      const std::size_t copy = std::min(end - pos_, n);
      std::memset(out + offset, 0, n);
      std::memcpy(out + offset, text_.data() + pos_, copy);
      NextField();
      offset += n;
      ++field;
      continue;
    }
    const std::size_t width = LayoutCodeWidth(code);
    // A separator consumes no field and no scale entry.
    if (width == 0) continue;  // a separator
    // field counts every repeated element, and an 's' field counts once, so scales is indexed by
    // element across the whole layout.
    for (std::size_t i = 0; i < n; ++i, ++field, offset += width) {
      if (code == 'f') {
        const auto v = static_cast<float>(Real());
        std::memcpy(out + offset, &v, sizeof v);
      } else if (code == 'd') {
        const double v = Real();
        std::memcpy(out + offset, &v, sizeof v);
      } else if (scales != nullptr && field < scaleCount && scales[field].mul != 0.0) {
        const double v = Real() * scales[field].mul / scales[field].div;
        // For example, mul 8 and div 1 turn "12.5" into 100. With mul 1, div 1.5 and nearest set,
        // "199" gives 132.67, which rounds to 133.
        Store(out + offset, width, scales[field].nearest ? Truncate(std::round(v)) : Truncate(v));
      } else {
        Store(out + offset, width, Integer());
      }
    }
  }
}

}  // namespace zelvo::parse
