// Internal to the line parsers: a bounded reader over one line of text and
// the layout-driven reading of a record's comma-separated fields. Nothing
// here reads past the end of the line it is given, and nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace zelvo::parse {

// One line of text, cut at its first NUL.
std::string_view LineView(const char* line, int length);

// True when text begins with prefix, letters compared case-insensitively.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// A scanf-like matcher for the few fixed forms of the recordings. The format
// knows "%d" (an optionally signed decimal), "%x" (hexadecimal, with an
// optional "0x"), white space (any amount of white space in the text, also
// none) and literal characters (matched exactly). Conversions skip leading
// white space. Returns the number of conversions made before the first
// mismatch; the values of the others are left as they were.
int Scan(std::string_view text, const char* format, long long* values, int count);

// The local calendar time as seconds since 1970 (the PC's time zone).
std::int64_t LocalTimeToEpoch(int year, int month, int day, int hour, int minute, int second);

// How an integer field of a layout is read: as an integer (scale 0), or as a
// decimal that is multiplied by mul and divided by div, the result cut
// towards zero.
struct FieldScale {
  double mul = 0.0;
  double div = 1.0;
  // To the nearest integer rather than cut: for a value printed cut from an
  // integer times a fraction, the nearest is the integer it was printed from.
  bool nearest = false;
};

// A cursor over the comma-separated fields of a line.
class FieldReader {
 public:
  explicit FieldReader(std::string_view line) : text_(line) {}

  // Reads one field at the cursor, then moves past the next comma. A field
  // without a number reads as 0; so does every field after the last comma.
  std::int64_t Integer();
  double Real();

  // Reads the fields of a layout (see layout.h) into a packed record in
  // order, each number stored cut to its field's width. scales, when given,
  // holds one entry per field of the layout.
  void Record(std::string_view layout, void* record, const FieldScale* scales = nullptr,
              std::size_t scaleCount = 0);

 private:
  void NextField();

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace zelvo::parse
