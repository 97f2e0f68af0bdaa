// The text lines are written without the C library's printf where that gives
// the same bytes; these tests compare the fast writers with snprintf (the
// reference mode of TextOut) conversion by conversion and line by line over
// every message kind.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "messages/text_out.h"

namespace {

using zelvo::FmtArg;
using zelvo::FmtArgList;
using zelvo::TextOut;

// Switches to the reference for the life of the object.
struct ReferenceFormatting {
  ReferenceFormatting() { TextOut::SetReferenceFormatting(true); }
  ~ReferenceFormatting() { TextOut::SetReferenceFormatting(false); }
};

std::string Format(const char* format, const FmtArg& arg, std::size_t size, bool reference) {
  std::vector<char> buffer(size + 1, '\x7F');
  if (reference) TextOut::SetReferenceFormatting(true);
  TextOut out(buffer.data(), size);
  FmtArgList args(&arg, 1);
  out.Format(format, args);
  TextOut::SetReferenceFormatting(false);
  // Everything the writer touched, NUL included, and the length it counts.
  return std::string(buffer.data(), size) + "|" + std::to_string(out.length());
}

void ExpectSameAsReference(const char* format, const FmtArg& arg) {
  for (std::size_t size : {std::size_t{400}, std::size_t{1}, std::size_t{4}, std::size_t{9}}) {
    ASSERT_EQ(Format(format, arg, size, false), Format(format, arg, size, true))
        << format << " size " << size;
  }
}

TEST(TextIdentity, IntegerConversionsMatchSnprintf) {
  const char* const formats[] = {
      "%d",     "%ld",   "%5d",  "%-5d", "%05d", "%+d", "% d",   "%+ d",   "%.3d", "%.0d",  "%8.3d",
      "%08.3d", "%-08d", "%03d", "%02d", "%04d", "%i",  "%u",    "%lu",    "%10u", "%-10u", "%.0u",
      "%x",     "%lx",   "%02x", "%02X", "%2X",  "%X",  "%-08x", "%08X",   "%.5x", "%.0x",  "%o",
      "%06o",   "%c",    "%3c",  "%-3c", "%#x",  "%#o", "%05c",  "[%d|%u]"};
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 7,
                                 9,
                                 10,
                                 -10,
                                 99,
                                 255,
                                 -255,
                                 4095,
                                 65535,
                                 -32768,
                                 1000000,
                                 -2147483647 - 1,
                                 2147483647,
                                 4294967295LL,
                                 0x1FFFFFFFFLL,
                                 -4294967296LL};
  for (const char* f : formats) {
    for (std::int64_t v : values) ExpectSameAsReference(f, FmtArg(v));
  }
}

TEST(TextIdentity, RealConversionsMatchSnprintf) {
  const char* const formats[] = {
      "%f",    "%lf",   "%.0f",    "%.1f",  "%.2f", "%.3f",  "%.6f",   "%.7f",    "%.9f",
      "%.10e", "%.11e", "%.14e",   "%e",    "%E",   "%.0e",  "%12.3f", "%-12.3f", "%012.3f",
      "%+.2f", "% .2f", "%-+9.1f", "%#.0f", "%g",   "%.45f", "%015.4e"};
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.375,
                                0.005,
                                0.045,
                                1.0 / 3,
                                -123.456,
                                9.9999995,
                                999999.9999999,
                                1e-300,
                                5e-324,
                                1e300,
                                DBL_MAX,
                                -DBL_MAX,
                                4294967295.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // And values of every magnitude, as random record bytes give them.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 400; ++i) {
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    values.push_back(d);
    values.push_back(static_cast<double>(static_cast<float>(rng() % 2000000) / 1000.0f));
  }
  for (const char* f : formats) {
    for (double v : values) ExpectSameAsReference(f, FmtArg(v));
  }
}

// Every message kind, with random record contents: the whole text line of
// the fast writers equals the reference's, byte for byte.
TEST(TextIdentity, EveryMessageKindGivesTheSameLine) {
  auto d = std::make_unique<CData>();
  std::vector<char> fast(CData::kFormatTextCapacity), reference(CData::kFormatTextCapacity);
  std::mt19937 rng(2024);
  int lines = 0;
  for (int mid = 0; mid < 256; ++mid) {
    for (int sid = 0; sid < 256; ++sid) {
      for (int round = 0; round < 2; ++round) {
        std::vector<std::uint8_t> p(2 + rng() % 500);
        for (auto& b : p) b = static_cast<std::uint8_t>(round == 0 ? rng() : rng() % 4);
        p[0] = static_cast<std::uint8_t>(mid);
        p[1] = static_cast<std::uint8_t>(sid);
        d->Decode(p.data(), static_cast<int>(p.size()));
        const int hasLine = d->FormatText(fast.data(), fast.size());
        int referenceHasLine;
        {
          ReferenceFormatting on;
          referenceHasLine = d->FormatText(reference.data(), reference.size());
        }
        ASSERT_EQ(hasLine, referenceHasLine) << "MID " << mid << " SID " << sid;
        if (hasLine == 0) continue;
        ++lines;
        ASSERT_STREQ(fast.data(), reference.data()) << "MID " << mid << " SID " << sid;
      }
    }
  }
  EXPECT_GT(lines, 10000);
}

// A line cut off by a small buffer ends where the reference's ends, for the
// lines written with the number writers (MID 2, 4 and 255) and one written
// from a format (MID 41), at every buffer size.
TEST(TextIdentity, CutOffLinesEndWhereTheReferenceEnds) {
  auto d = std::make_unique<CData>();
  std::mt19937 rng(77);
  for (int mid : {2, 4, 41, 255}) {
    std::vector<std::uint8_t> p(200);
    for (auto& b : p) b = static_cast<std::uint8_t>(rng());
    p[0] = static_cast<std::uint8_t>(mid);
    d->Decode(p.data(), static_cast<int>(p.size()));
    std::vector<char> whole(CData::kFormatTextCapacity);
    ASSERT_EQ(d->FormatText(whole.data(), whole.size()), 1);
    const std::size_t length = std::strlen(whole.data());
    for (std::size_t size = 1; size <= length + 1; ++size) {
      std::vector<char> fast(size + 1, '\x7F'), reference(size + 1, '\x7F');
      d->FormatText(fast.data(), size);
      {
        ReferenceFormatting on;
        d->FormatText(reference.data(), size);
      }
      ASSERT_EQ(fast, reference) << "MID " << mid << " size " << size;
    }
  }
}

}  // namespace
