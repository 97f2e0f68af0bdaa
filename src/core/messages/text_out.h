// Bounded text output with printf-style formats, as the log file's line
// formats need them.
//
// The line formats were written for a platform where long is 32 bits, so a
// 32-bit field printed with "%ld" shows its 32-bit signed value and "%lu" or
// "%lx" its 32-bit unsigned value. TextOut::Format keeps those semantics on
// any host: every integer conversion works on 32 bits ("%d" and "%ld" alike
// print the value as a signed 32-bit number, "%u", "%x", "%X", "%o" as an
// unsigned one), and the length modifiers h, l, ll, ... are ignored. A value
// is first given its C promotion (an unsigned 16-bit field stays positive, a
// signed one keeps its sign), so "%u" of a signed 16-bit -1 prints
// 4294967295 and "%ld" of an unsigned 32-bit 0xFFFFFFFF prints -1.
//
// Arguments are pulled from an FmtArgs source one per conversion; a source
// that runs out supplies 0, so a format never reads past its arguments. "%s"
// takes a text with a length bound and never reads past it. "%n" writes
// nothing. Output stops at the buffer's end; the buffer always holds a
// NUL-terminated string. Nothing is allocated.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "messages/layout.h"

namespace zelvo {

// One printf argument: an integer, a floating-point value or a bounded text.
class FmtArg {
 public:
  enum class Kind : std::uint8_t { kInt, kReal, kText };

  constexpr FmtArg() = default;
  template <std::integral T>
  constexpr FmtArg(T v) : int_(static_cast<std::int64_t>(v)) {}  // NOLINT: implicit by design
  constexpr FmtArg(double v) : kind_(Kind::kReal), real_(v) {}   // NOLINT
  constexpr FmtArg(float v) : kind_(Kind::kReal), real_(v) {}    // NOLINT
  // A NUL-terminated text (null prints nothing).
  FmtArg(const char* s)  // NOLINT
      : kind_(Kind::kText), text_(s), textLen_(s != nullptr ? std::strlen(s) : 0) {}
  // A text of at most maxLen bytes that may lack its NUL.
  static FmtArg Text(const char* s, std::size_t maxLen) {
    FmtArg a;
    a.kind_ = Kind::kText;
    a.text_ = s;
    a.textLen_ = s != nullptr ? strnlen(s, maxLen) : 0;
    return a;
  }

  Kind kind() const { return kind_; }
  std::int64_t AsInt() const;
  double AsReal() const;
  std::string_view AsText() const;

 private:
  Kind kind_ = Kind::kInt;
  std::int64_t int_ = 0;
  double real_ = 0.0;
  const char* text_ = nullptr;
  std::size_t textLen_ = 0;
};

// A source of arguments, pulled one per conversion of a format.
class FmtArgs {
 public:
  virtual FmtArg Next() = 0;

 protected:
  ~FmtArgs() = default;
};

// Arguments from an array; 0 once the array is used up.
class FmtArgList final : public FmtArgs {
 public:
  FmtArgList(const FmtArg* args, std::size_t count) : args_(args), count_(count) {}
  FmtArg Next() override { return pos_ < count_ ? args_[pos_++] : FmtArg(); }

 private:
  const FmtArg* args_;
  std::size_t count_;
  std::size_t pos_ = 0;
};

// Fields of a packed record, read in order as its layout code describes them
// (see layout.h); 0 once the layout is used up. The record must be at least
// LayoutSize(layout) bytes long.
class FieldCursor final : public FmtArgs {
 public:
  FieldCursor(const void* record, std::string_view layout)
      : rec_(static_cast<const std::uint8_t*>(record)), layout_(layout) {}
  FmtArg Next() override;
  // The field of layout code code at p; width is a text field's length.
  static FmtArg Read(const std::uint8_t* p, char code, std::size_t width);

 private:
  const std::uint8_t* rec_;
  std::string_view layout_;
  std::size_t layoutPos_ = 0;  // next character of the layout to read
  std::size_t offset_ = 0;     // byte offset of the next field in the record
  std::size_t repeat_ = 0;     // fields of the current code still to read
  char code_ = 0;
};

// Bounded writer into a caller's buffer.
class TextOut {
 public:
  // size counts the NUL; a size of 0 writes nothing at all.
  TextOut(char* buffer, std::size_t size);

  void Put(char c) {
    if (len_ >= cap_) return;
    if (c == '\0') nul_ = true;
    buf_[len_++] = c;
    buf_[len_] = '\0';
  }
  void Put(std::string_view s) {
    const std::size_t n = std::min(s.size(), cap_ - len_);
    if (n == 0) return;
    char* out = buf_ + len_;
    if (n <= 16) {
      // Most pieces are a separator or a number: no call for them.
      for (std::size_t i = 0; i < n; ++i) out[i] = s[i];
    } else {
      std::memcpy(out, s.data(), n);
    }
    len_ += n;
    buf_[len_] = '\0';
  }
  // Put is for text without NUL characters (literals, names, numbers);
  // PutText for bytes that may hold them, such as a received text.
  void PutText(std::string_view s) {
    if (std::memchr(s.data(), '\0', s.size()) != nullptr) nul_ = true;
    Put(s);
  }
  // s with every carriage return and line feed written as a blank.
  void PutBlankingLineEnds(std::string_view s);
  // What "%d" and "%u" print for v, without reading a format: the text
  // lines' long runs of plain numbers.
  void PutInt(std::int64_t v) {
    if (s_reference) return PutReference("%d", v);
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    PutDecimal(x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x), x < 0);
  }
  void PutUInt(std::int64_t v) {
    if (s_reference) return PutReference("%u", v);
    PutDecimal(static_cast<std::uint32_t>(v), false);
  }
  // Writes the decimal digits of v so that they end at end; returns where
  // they begin. Two digits at a time.
  static char* WriteDecimal(char* end, std::uint32_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* d = end;
    while (v >= 100) {
      const std::uint32_t pair = (v % 100) * 2;
      v /= 100;
      *--d = kPairs[pair + 1];
      *--d = kPairs[pair];
    }
    if (v >= 10) {
      *--d = kPairs[v * 2 + 1];
      *--d = kPairs[v * 2];
    } else {
      *--d = static_cast<char>('0' + v);
    }
    return d;
  }
  // ",%d" for each value.
  template <typename... A>
  void PutCommaInts(A... values) {  // by value: record fields may be packed
    // ",-2147483648" is the longest: with room for all of them at their
    // longest, written without a test per character.
    constexpr std::size_t kLongest = sizeof...(A) * 12;
    if (!s_reference && cap_ - len_ >= kLongest) {
      char* p = buf_ + len_;
      ((*p++ = ',', p = WriteInt(p, static_cast<std::int64_t>(values))), ...);
      len_ = static_cast<std::size_t>(p - buf_);
      buf_[len_] = '\0';
      return;
    }
    ((Put(','), PutInt(static_cast<std::int64_t>(values))), ...);
  }
  void Format(const char* format, FmtArgs& args);
  template <typename... A>
  void Print(const char* format, A... args) {  // by value: record fields may be packed
    const std::array<FmtArg, sizeof...(A)> list{FmtArg(args)...};
    FmtArgList source(list.data(), list.size());
    Format(format, source);
  }
  // Formats with the fields of a record, read by its layout code.
  void Fields(const char* format, FieldCursor& fields) { Format(format, fields); }

  // Conversions are written without the C library's printf where the result
  // is the same (integers, characters, finite %f and %e through
  // std::to_chars); on, every one of them goes through snprintf, the
  // reference the fast writers are compared with. Not thread-safe: tests.
  // The lines printed from a record's fields then read them with a
  // FieldCursor through Format, not in their compiled form (format_text.cpp).
  static void SetReferenceFormatting(bool on);
  static bool ReferenceFormatting() { return s_reference; }

  std::size_t length() const { return len_; }
  const char* data() const { return buf_; }
  // The length of the text up to its first NUL, as strlen would measure it:
  // a NUL character printed (by "%c" of 0, a received text) ends it there.
  std::size_t TextLength() const { return nul_ ? strnlen(buf_, len_) : len_; }

 private:
  void PutReference(const char* conversion, std::int64_t v);
  // A minus sign when negative, then the digits of magnitude; written in
  // place when they fit.
  void PutDecimal(std::uint32_t magnitude, bool negative) {
    const std::size_t n = DecimalDigits(magnitude) + (negative ? 1u : 0u);
    if (cap_ - len_ < n) return PutDecimalCut(magnitude, negative);
    if (negative) buf_[len_] = '-';
    len_ += n;
    WriteDecimal(buf_ + len_, magnitude);
    buf_[len_] = '\0';
  }
  void PutDecimalCut(std::uint32_t magnitude, bool negative);
  // What "%d" prints for v, written at p (room for 11 characters); returns
  // the end.
  static char* WriteInt(char* p, std::int64_t v) {
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    std::uint32_t magnitude = static_cast<std::uint32_t>(x);
    if (x < 0) {
      *p++ = '-';
      magnitude = 0u - magnitude;
    }
    if (magnitude < 10) {  // most fields of the long lines: one digit or two
      *p = static_cast<char>('0' + magnitude);
      return p + 1;
    }
    if (magnitude < 100) {
      p[0] = static_cast<char>('0' + magnitude / 10);
      p[1] = static_cast<char>('0' + magnitude % 10);
      return p + 2;
    }
    char* end = p + DecimalDigits(magnitude);
    WriteDecimal(end, magnitude);
    return end;
  }
  static std::size_t DecimalDigits(std::uint32_t v) {
    std::size_t n = 1;
    for (; v >= 100; v /= 100) n += 2;
    return v >= 10 ? n + 1 : n;
  }

  static inline bool s_reference = false;  // see SetReferenceFormatting

  char* buf_;
  std::size_t cap_;  // characters that fit, NUL excluded
  std::size_t len_ = 0;
  bool nul_ = false;  // a NUL character may have been written
};

// Number of conversions (arguments taken) in a printf format; "%%" takes none.
constexpr std::size_t CountConversions(std::string_view format) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() &&
           std::string_view("-+ #0123456789.hlLqjzt").find(format[i]) != std::string_view::npos) {
      ++i;
    }
    if (i < format.size()) ++n;
  }
  return n;
}

}  // namespace zelvo
