/*
 * Implements the bounded printf-style writer. FmtArg turns a stored value into the integer, real
 * or text form a conversion asks for. FieldCursor walks a record's layout code and yields its
 * fields one at a time. TextOut::Format parses each conversion and writes it into the caller's
 * buffer. Integers, characters and finite %f/%e go through local writers (FormatInteger,
 * FormatReal, PutPadded) built to match snprintf; what they do not cover, and every conversion
 * while reference formatting is on, is rebuilt as a spec without length modifiers and passed to
 * snprintf. Each write is clipped to cap_ and followed by a NUL at buf_[len_].
 */
#include "messages/text_out.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zelvo {

// s_reference is static, so this switch changes every TextOut at once.
void TextOut::SetReferenceFormatting(bool on) {
  s_reference = on;
}

// Text arguments give 0; reals are truncated toward zero.
std::int64_t FmtArg::AsInt() const {
  switch (kind_) {
    case Kind::kInt:
      return int_;
    case Kind::kReal: {
      // Out-of-range and NaN values would be undefined in a plain cast.
      if (!(std::fabs(real_) < 9.2e18)) return 0;
      return static_cast<std::int64_t>(real_);
    }
    case Kind::kText:
      break;
  }
  return 0;
}

// Text arguments give 0.0; integers beyond 2^53 lose low bits here.
double FmtArg::AsReal() const {
  switch (kind_) {
    case Kind::kInt:
      return static_cast<double>(int_);
    case Kind::kReal:
      return real_;
    case Kind::kText:
      break;
  }
  return 0.0;
}

std::string_view FmtArg::AsText() const {
  // A non-text argument, or a null text, prints as an empty string under %s.
  if (kind_ != Kind::kText || text_ == nullptr) return {};
  return {text_, textLen_};
}

// Each layout token is an optional decimal count followed by a code; "3W" sets code_ to 'W' and
// repeat_ to 3, so the next three calls return three int16 fields two bytes apart.
FmtArg FieldCursor::Next() {
  while (repeat_ == 0) {
    if (layoutPos_ >= layout_.size()) return {};
    std::size_t count = 0;
    char c = layout_[layoutPos_++];
    while (c >= '0' && c <= '9' && layoutPos_ < layout_.size()) {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      c = layout_[layoutPos_++];
    }
    if (c == 's') {
      // One text field of count bytes.
      const std::size_t width = count == 0 ? 1 : count;
      FmtArg text = FmtArg::Text(reinterpret_cast<const char*>(rec_ + offset_), width);
      offset_ += width;
      return text;
    }
    // A count written before such a character is dropped.
    if (LayoutCodeWidth(c) == 0) continue;  // a separator
    code_ = c;
    repeat_ = count == 0 ? 1 : count;
  }
  // No bounds check here: the record must be as long as the layout describes.
  --repeat_;
  const std::uint8_t* p = rec_ + offset_;
  offset_ += LayoutCodeWidth(code_);
  return Read(p, code_, 0);
}

// memcpy reads fields that are unaligned in packed records, in host byte order. 'B', 'W' and 'L'
// are read as signed, so the value keeps the sign its C promotion gives. An unknown code yields
// the default argument, the integer 0.
FmtArg FieldCursor::Read(const std::uint8_t* p, char code, std::size_t width) {
  switch (code) {
    case 's':
      return FmtArg::Text(reinterpret_cast<const char*>(p), width);
    case 'b':
      return FmtArg(*p);
    case 'B':
      return FmtArg(static_cast<std::int8_t>(*p));
    case 'w': {
      std::uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    case 'W': {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    case 'l': {
      std::uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    case 'L': {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    case 'f': {
      float v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    case 'd': {
      double v;
      std::memcpy(&v, p, sizeof v);
      return FmtArg(v);
    }
    default:
      return {};
  }
}

// cap_ keeps one byte for the NUL; a null buffer or a size of 0 gives cap_ 0, so every Put returns
// at once and Format writes nothing.
TextOut::TextOut(char* buffer, std::size_t size)
    : buf_(buffer), cap_(size > 0 && buffer != nullptr ? size - 1 : 0) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

void TextOut::PutBlankingLineEnds(std::string_view s) {
  const std::size_t n = std::min(s.size(), cap_ - len_);
  if (n == 0) return;
  char* out = buf_ + len_;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[i];
    out[i] = c == '\r' || c == '\n' ? ' ' : c;
  }
  // Received bytes may hold a NUL; nul_ lets TextLength stop there.
  if (std::memchr(out, '\0', n) != nullptr) nul_ = true;
  len_ += n;
  buf_[len_] = '\0';
}

namespace {

// One parsed printf conversion: flags, width, precision, length and type.
struct Spec {
  // Five distinct flags exist, so five slots hold them all; the sixth stays zero.
  char flags[6] = {};
  int flagCount = 0;
  // -1 means absent, which is not the same as an explicit 0 (".0" prints no digits for 0).
  int width = -1;
  int precision = -1;
  char conv = 0;
};

// Reads a decimal number, bounded so that it cannot overflow.
int ReadNumber(const char*& f) {
  int v = 0;
  while (*f >= '0' && *f <= '9') {
    // Growth stops once v reaches 100000, so the result is at most 999999. That keeps BuildSpec's
    // snprintf calls within their 8 and 9 bytes, while every digit is still consumed.
    if (v < 100000) v = v * 10 + (*f - '0');
    ++f;
  }
  return v;
}

// Builds "%<flags><width>.<precision><conv>" with no length modifier.
void BuildSpec(const Spec& s, char conv, bool starPrecision, char* out) {
  char* p = out;
  *p++ = '%';
  for (int i = 0; i < s.flagCount; ++i) *p++ = s.flags[i];
  if (s.width >= 0) p += std::snprintf(p, 8, "%d", s.width);
  // For %s the precision is taken from an argument, the text's length, so snprintf is bounded even
  // for text without a NUL.
  if (starPrecision) {
    *p++ = '.';
    *p++ = '*';
  } else if (s.precision >= 0) {
    p += std::snprintf(p, 9, ".%d", s.precision);
  }
  *p++ = conv;
  *p = '\0';
}

bool HasFlag(const Spec& s, char flag) {
  return std::memchr(s.flags, flag, static_cast<std::size_t>(s.flagCount)) != nullptr;
}

// Writes what snprintf writes for a conversion whose characters are sign (a
// sign or space, or nothing), then zeros (the precision's leading zeros),
// then body, padded to the width: left-justified with '-', with zeros after
// the sign when padWithZeros, else with spaces before. Returns the length it
// would have (printed up to room - 1 characters, NUL-terminated like
// snprintf).
int PutPadded(char* out, std::size_t room, const Spec& s, char sign, std::size_t zeros,
              std::string_view body, bool padWithZeros) {
  // Example: width 6, sign '-', no zeros, body "42". Content is 3 and pad is 3, giving "-00042"
  // with padWithZeros, "   -42" without it, and "-42   " with the '-' flag.
  const std::size_t content = (sign != 0 ? 1u : 0u) + zeros + body.size();
  const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
  const std::size_t pad = width > content ? width - content : 0;
  const bool left = HasFlag(s, '-');
  const std::size_t total = content + pad;
  // As with snprintf into no room, only the full length is reported.
  if (room == 0) return static_cast<int>(total);
  const std::size_t cap = room - 1;
  std::size_t n = 0;
  auto put = [&](char c, std::size_t count) {
    // Each piece is clipped to what is left, so the output truncates like snprintf while the
    // returned total keeps the full length.
    const std::size_t k = std::min(count, cap - n);
    std::memset(out + n, c, k);
    n += k;
  };
  if (!left && !padWithZeros) put(' ', pad);
  if (sign != 0) put(sign, 1);
  if (!left && padWithZeros) put('0', pad);
  put('0', zeros);
  const std::size_t k = std::min(body.size(), cap - n);
  std::memcpy(out + n, body.data(), k);
  n += k;
  if (left) put(' ', pad);
  out[n] = '\0';
  return static_cast<int>(total);
}

// An integer conversion as snprintf writes it; false for what this does not
// cover (the '#' flag).
bool FormatInteger(char* out, std::size_t room, const Spec& s, std::uint32_t magnitude,
                   bool negative, int& written) {
  if (HasFlag(s, '#')) return false;
  // 12 bytes hold the 11 octal digits of the largest 32-bit value.
  char digits[12];
  char* end = digits + sizeof digits;
  char* d = end;
  const char* hex = s.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned base = s.conv == 'x' || s.conv == 'X' ? 16u : s.conv == 'o' ? 8u : 10u;
  // A precision of 0 prints no digits for the value 0.
  if (!(magnitude == 0 && s.precision == 0)) {
    do {
      *--d = hex[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
  }
  const std::string_view body(d, static_cast<std::size_t>(end - d));
  char sign = 0;
  // Only d and i take a sign; u, x and o ignore '+' and ' ' as printf does.
  if (s.conv == 'd' || s.conv == 'i') {
    if (negative)
      sign = '-';
    else if (HasFlag(s, '+'))
      sign = '+';
    else if (HasFlag(s, ' '))
      sign = ' ';
  }
  // Example: precision 5 with body "42" adds 3 leading zeros.
  const std::size_t zeros = s.precision > 0 && static_cast<std::size_t>(s.precision) > body.size()
                                ? static_cast<std::size_t>(s.precision) - body.size()
                                : 0;
  // As in printf, a precision or the '-' flag cancels the '0' flag for integers.
  const bool padWithZeros = HasFlag(s, '0') && !HasFlag(s, '-') && s.precision < 0;
  written = PutPadded(out, room, s, sign, zeros, body, padWithZeros);
  return true;
}

// A finite value with %f or %e: std::to_chars with a precision rounds the
// exact binary value as printf does; false for what this does not cover
// (infinities, NaN, the '#' flag, and very long results).
bool FormatReal(char* out, std::size_t room, const Spec& s, double v, int& written) {
  if (!std::isfinite(v) || HasFlag(s, '#')) return false;
  const int precision = s.precision < 0 ? 6 : s.precision;
  // With at most 40 decimals, the fixed form of the largest double (309 integer digits, a point
  // and the decimals) fits in the 400-byte body.
  if (precision > 40) return false;
  char body[400];
  // signbit rather than v < 0, so -0.0 prints "-0.000000" as printf does.
  const bool negative = std::signbit(v);
  const double magnitude = negative ? -v : v;
  const auto format =
      s.conv == 'f' || s.conv == 'F' ? std::chars_format::fixed : std::chars_format::scientific;
  const auto r = std::to_chars(body, body + sizeof body, magnitude, format, precision);
  if (r.ec != std::errc()) return false;
  if (s.conv == 'E') {
    for (char* c = body; c != r.ptr; ++c)
      if (*c == 'e') *c = 'E';
  }
  char sign = 0;
  if (negative)
    sign = '-';
  else if (HasFlag(s, '+'))
    sign = '+';
  else if (HasFlag(s, ' '))
    sign = ' ';
  // For reals a precision does not cancel the '0' flag.
  const bool padWithZeros = HasFlag(s, '0') && !HasFlag(s, '-');
  written = PutPadded(out, room, s, sign, 0,
                      std::string_view(body, static_cast<std::size_t>(r.ptr - body)), padWithZeros);
  return true;
}

// The plain "%d" of a value that has been given its 32-bit meaning.
std::string_view SignedDecimal(char (&digits)[12], std::int32_t v) {
  // Negating in unsigned arithmetic keeps INT32_MIN valid: its magnitude 2147483648 fits in 32
  // unsigned bits.
  const std::uint32_t mag =
      v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char* d = TextOut::WriteDecimal(digits + sizeof digits, mag);
  if (v < 0) *--d = '-';
  return {d, static_cast<std::size_t>(digits + sizeof digits - d)};
}

std::string_view UnsignedDecimal(char (&digits)[12], std::uint32_t v) {
  char* d = TextOut::WriteDecimal(digits + sizeof digits, v);
  return {d, static_cast<std::size_t>(digits + sizeof digits - d)};
}

}  // namespace

// The number is built in a local buffer, then Put clips it; with 3 characters left, -12345 becomes
// "-12".
void TextOut::PutDecimalCut(std::uint32_t magnitude, bool negative) {
  // The number does not fit: as much of it as does.
  char digits[12];
  char* end = digits + sizeof digits;
  char* d = WriteDecimal(end, magnitude);
  if (negative) *--d = '-';
  Put(std::string_view(d, static_cast<std::size_t>(end - d)));
}

// Going through Format means the reference path prints PutInt and PutUInt values with snprintf as
// well.
void TextOut::PutReference(const char* conversion, std::int64_t v) {
  const FmtArg arg(v);
  FmtArgList one(&arg, 1);
  Format(conversion, one);
}

void TextOut::Format(const char* format, FmtArgs& args) {
  if (format == nullptr) return;
  const char* f = format;
  // Once the buffer is full the loop ends, and the remaining arguments are never pulled.
  while (*f != '\0' && len_ < cap_) {
    if (*f != '%') {
      const char* start = f;
      while (*f != '\0' && *f != '%') ++f;
      Put(std::string_view(start, static_cast<std::size_t>(f - start)));
      continue;
    }
    ++f;
    if (*f == '%') {
      Put('%');
      ++f;
      continue;
    }
    Spec s;
    // A repeated flag is stored once; flagCount never passes 5.
    while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') {
      if (std::memchr(s.flags, *f, static_cast<std::size_t>(s.flagCount)) == nullptr &&
          s.flagCount < 5) {
        s.flags[s.flagCount++] = *f;
      }
      ++f;
    }
    // A '*' width is not read: '*' becomes the conversion character, hits the default case and
    // takes no argument.
    if (*f >= '0' && *f <= '9') s.width = ReadNumber(f);
    if (*f == '.') {
      ++f;
      s.precision = ReadNumber(f);
    }
    // Length modifiers are skipped, since every integer conversion below works on 32 bits.
    while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'q' || *f == 'j' || *f == 'z' ||
           *f == 't') {
      ++f;
    }
    s.conv = *f;
    if (s.conv == '\0') break;  // a format that ends inside a conversion
    ++f;

    char spec[40];
    char* out = buf_ + len_;
    // snprintf then writes at most cap_ - len_ characters plus the NUL, all within the buffer.
    const std::size_t room = cap_ - len_ + 1;  // snprintf counts the NUL
    int written = 0;
    switch (s.conv) {
      case 'd':
      case 'i': {
        // Truncated to 32 bits and taken as signed: an AsInt of 0xFFFFFFFF prints -1.
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(args.Next().AsInt()));
        if (!s_reference && s.flagCount == 0 && s.width < 0 && s.precision < 0) {
          // The common plain "%d".
          char digits[12];
          Put(SignedDecimal(digits, v));
          continue;
        }
        const std::uint32_t mag =
            v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        // FormatInteger declines only the '#' flag, which then goes to snprintf.
        if (!s_reference && FormatInteger(out, room, s, mag, v < 0, written)) break;
        BuildSpec(s, 'd', false, spec);
        written = std::snprintf(out, room, spec, static_cast<int>(v));
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const auto v = static_cast<std::uint32_t>(args.Next().AsInt());
        if (!s_reference && s.conv == 'u' && s.flagCount == 0 && s.width < 0 && s.precision < 0) {
          char digits[12];
          Put(UnsignedDecimal(digits, v));
          continue;
        }
        if (!s_reference && FormatInteger(out, room, s, v, false, written)) break;
        BuildSpec(s, s.conv, false, spec);
        written = std::snprintf(out, room, spec, static_cast<unsigned>(v));
        break;
      }
      case 'c': {
        const auto v = static_cast<unsigned char>(args.Next().AsInt());
        // A printed NUL ends the text for strlen, so TextLength must look for it.
        if (v == 0) nul_ = true;
        if (!s_reference && !HasFlag(s, '#') && !HasFlag(s, '0')) {
          const char c = static_cast<char>(v);
          written = PutPadded(out, room, s, 0, 0, std::string_view(&c, 1), false);
          break;
        }
        BuildSpec(s, 'c', false, spec);
        written = std::snprintf(out, room, spec, static_cast<int>(v));
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        const double v = args.Next().AsReal();
        // %g and %a, non-finite values and the '#' flag always go to snprintf.
        if (!s_reference && (s.conv == 'f' || s.conv == 'F' || s.conv == 'e' || s.conv == 'E') &&
            FormatReal(out, room, s, v, written))
          break;
        BuildSpec(s, s.conv, false, spec);
        written = std::snprintf(out, room, spec, v);
        break;
      }
      case 's': {
        std::string_view text = args.Next().AsText();
        // The precision cuts the text before any width pads it.
        if (s.precision >= 0 && static_cast<std::size_t>(s.precision) < text.size()) {
          text = text.substr(0, static_cast<std::size_t>(s.precision));
        }
        if (s.width < 0) {
          Put(text);
          continue;
        }
        BuildSpec(s, 's', true, spec);
        // An empty view may have a null data pointer, so "" is passed instead.
        written = std::snprintf(out, room, spec, static_cast<int>(text.size()),
                                text.empty() ? "" : text.data());
        break;
      }
      case 'p':
      case 'n':
        // The argument is still pulled, so later conversions stay matched to theirs.
        args.Next();
        continue;  // never print addresses, never write through %n
      default:
        continue;  // not a conversion: print nothing
    }
    // snprintf reports the untruncated length and may return a negative value on error; the min
    // keeps len_ within cap_, and a negative count adds nothing.
    if (written > 0) len_ += std::min(static_cast<std::size_t>(written), cap_ - len_);
    buf_[len_] = '\0';
  }
}

}  // namespace zelvo
