// The text line of every message: the log file's record format and the text
// that the output views show. Formats are exact; fields are printed in wire
// order from the records, with 32-bit "long" semantics (see text_out.h).
// Scales are applied here and nowhere in the decoders.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "messages/decoders.h"
#include "messages/text_blocks.h"
#include "messages/text_out.h"

namespace zelvo {
namespace {

using u8 = std::uint8_t;

// A formatter writes the text of the store's current message and returns
// false when that message has no text line.
using FormatFn = bool (*)(const CData& d, TextOut& o);

// Prints a record's fields, read in wire order by its layout, with one format.
void Fields(TextOut& o, const char* format, const void* record, std::string_view layout) {
  // The cursor hands out one field per conversion that Format asks for, so a format with fewer
  // conversions than the layout has fields stops early, leaving the remaining fields unread.
  FieldCursor c(record, layout);
  o.Format(format, c);
}

// A format for a record's fields, compiled once at build time: the literal
// text before each conversion, where its field lies in the record, and how
// it is printed. Plain "%d" and "%u" of an integer field are written with
// the number writers; every other conversion goes through Format with that
// one field.
enum class FieldPrint : std::uint8_t { kSigned, kUnsigned, kFormat };

// One compiled conversion. It holds offsets into the format string, not copies of its text, so a
// step is only meaningful with the exact format it was compiled from. Positions and sizes are held
// in 16 bits.
struct FieldStep {
  std::uint16_t literal = 0;  // the text before the conversion, in the format
  std::uint16_t literalLength = 0;
  std::uint16_t offset = 0;  // the field in the record
  std::uint16_t width = 0;   // bytes of a text field
  char code = 0;             // its layout code
  FieldPrint print = FieldPrint::kFormat;
  // Up to 13 characters plus the terminating NUL. CompileFields refuses a longer conversion;
  // "%.10e" or "%-08lx" fit.
  char conversion[14] = {};  // for kFormat: the conversion, NUL-terminated
};

// N is the number of conversions in the format, one step for each.
template <std::size_t N>
struct CompiledFields {
  std::array<FieldStep, N> steps{};
  // Offset and length of the literal text after the last conversion, written once after all the
  // steps.
  std::uint16_t tail = 0;  // the text after the last conversion
  std::uint16_t tailLength = 0;
};

// Compiles format against layout, reading the fields as FieldCursor reads
// them. A format that Format would not print the same way here (a "%%", a
// conversion it does not know, more conversions than fields) does not
// compile.
template <std::size_t N>
consteval CompiledFields<N> CompileFields(std::string_view format, std::string_view layout) {
  // Runs only at compile time. Each throw makes the evaluation non-constant, so a bad format stops
  // the build instead of printing wrong fields.
  CompiledFields<N> out{};
  std::size_t f = 0;       // next character of the format
  std::size_t l = 0;       // next character of the layout
  std::size_t offset = 0;  // of the next field in the record
  std::size_t repeat = 0;  // fields of the current code still to read
  char code = 0;
  // Gives step the next field in layout order. A counted code such as "3w" sets repeat to 3 and
  // yields three consecutive steps, each advancing offset by LayoutCodeWidth('w'), before another
  // code is read. A counted "s" yields a single step spanning count bytes.
  auto nextField = [&](FieldStep& step) {
    while (repeat == 0) {
      if (l >= layout.size()) throw "the format has more conversions than the layout has fields";
      std::size_t count = 0;
      char c = layout[l++];
      // Digits before a code accumulate into its count: "12b" gives count 12 and code 'b'. The
      // bound on l stops at the layout's last character, so that character is always taken as the
      // code.
      while (c >= '0' && c <= '9' && l < layout.size()) {
        count = count * 10 + static_cast<std::size_t>(c - '0');
        c = layout[l++];
      }
      if (c == 's') {
        step.code = 's';
        // A bare "s" is one byte of text.
        step.width = static_cast<std::uint16_t>(count == 0 ? 1 : count);
        step.offset = static_cast<std::uint16_t>(offset);
        offset += step.width;
        return;
      }
      // A code of width 0 other than 's' yields no field. The loop reads the next code, and any
      // count given to it is dropped.
      if (LayoutCodeWidth(c) == 0) continue;
      code = c;
      repeat = count == 0 ? 1 : count;
    }
    --repeat;
    step.code = code;
    step.offset = static_cast<std::uint16_t>(offset);
    offset += LayoutCodeWidth(code);
  };
  // Each step copies the range of literal text up to the next '%', parses the conversion as Format
  // would, then binds it to the next field of the layout.
  for (FieldStep& step : out.steps) {
    const std::size_t literal = f;
    while (f < format.size() && format[f] != '%') ++f;
    // Also reached when no '%' remains at all, which means the format has fewer conversions than
    // N.
    if (f + 1 >= format.size()) throw "a conversion is missing";
    if (format[f + 1] == '%') throw "%% is not compiled";
    step.literal = static_cast<std::uint16_t>(literal);
    step.literalLength = static_cast<std::uint16_t>(f - literal);
    // Read as Format reads it: flags, width, precision, length, type.
    const std::size_t start = f++;
    const auto skip = [&](std::string_view set) {
      const std::size_t from = f;
      while (f < format.size() && set.find(format[f]) != std::string_view::npos) ++f;
      return f > from;
    };
    // A conversion counts as plain only when it has no flags, no width and no precision. "%d" is
    // plain; "%02x" and "%5d" are not.
    bool plain = !skip("-+ #0");
    // skip runs first so that the width digits are consumed even when plain is already false. With
    // the operands swapped, && would skip the call and leave f inside the conversion.
    plain = !skip("0123456789") && plain;
    if (f < format.size() && format[f] == '.') {
      ++f;
      skip("0123456789");
      plain = false;
    }
    // Length modifiers are skipped and do not affect plain. "%ld" and "%lu" therefore still take
    // the number writers, and the value's width and sign come from the field's layout code, not
    // from the modifier.
    skip("hlLqjzt");
    if (f >= format.size()) throw "a format that ends inside a conversion";
    const char conv = format[f++];
    if (std::string_view("diuxXocfFeEgGaAspn").find(conv) == std::string_view::npos)
      throw "a conversion that Format does not know";
    // f - start is the conversion's length, which must leave room for the NUL in step.conversion.
    if (f - start >= sizeof step.conversion) throw "a conversion too long to compile";
    for (std::size_t i = start; i < f; ++i) step.conversion[i - start] = format[i];
    nextField(step);
    // Fields with codes 's', 'f' and 'd' always go through Format, even under a plain "%d".
    const bool integer = step.code != 's' && step.code != 'f' && step.code != 'd';
    // For example, "%ld" on an 'l' field becomes kSigned, while "%02x" on any field stays kFormat.
    if (plain && integer && (conv == 'd' || conv == 'i')) step.print = FieldPrint::kSigned;
    if (plain && integer && conv == 'u') step.print = FieldPrint::kUnsigned;
  }
  // All N steps are filled. A '%' still left in the rest of the format means it has more
  // conversions than N counted, so it does not compile.
  if (format.substr(f).find('%') != std::string_view::npos) throw "more conversions than counted";
  out.tail = static_cast<std::uint16_t>(f);
  out.tailLength = static_cast<std::uint16_t>(format.size() - f);
  return out;
}

// An integer field as FieldCursor gives it.
std::int64_t IntField(const std::uint8_t* p, char code) {
  // Widens the field to 64 bits with the signedness of its code. memcpy makes packed, unaligned
  // offsets readable. The bytes of -2 read as 'W' give -2, and as 'w' give 65534.
  switch (code) {
    case 'b':
      return *p;
    case 'B':
      return static_cast<std::int8_t>(*p);
    case 'w': {
      std::uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case 'W': {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case 'l': {
      std::uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    // Every other code is read as a signed 32-bit value.
    default: {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

// Walks the steps in order, writing each literal slice of format and then its field. format must
// be the same string the steps were compiled from, since the steps hold only offsets into it.
void PutCompiledFields(TextOut& o, const char* format, const FieldStep* steps, std::size_t count,
                       std::size_t tail, std::size_t tailLength, const void* record) {
  const auto* rec = static_cast<const std::uint8_t*>(record);
  for (std::size_t i = 0; i < count; ++i) {
    const FieldStep& s = steps[i];
    o.Put(std::string_view(format + s.literal, s.literalLength));
    const std::uint8_t* p = rec + s.offset;
    switch (s.print) {
      case FieldPrint::kSigned:
        o.PutInt(IntField(p, s.code));
        break;
      case FieldPrint::kUnsigned:
        // The field's value as IntField widened it, signed when its code is signed.
        o.PutUInt(IntField(p, s.code));
        break;
      case FieldPrint::kFormat: {
        // The one field is read with its code and, for text, its width, then printed through the
        // saved conversion as a one-argument list.
        const FmtArg field = FieldCursor::Read(p, s.code, s.width);
        FmtArgList one(&field, 1);
        o.Format(s.conversion, one);
        break;
      }
    }
  }
  // The text after the last conversion, possibly empty.
  o.Put(std::string_view(format + tail, tailLength));
}

// Prints a record's fields with a format compiled for its layout. In the
// reference mode of TextOut they are read by a FieldCursor through Format,
// so that the identity tests compare the compiled form with it.
template <const char* Format, const auto& Layout>
void Fields(TextOut& o, const void* record) {
  // Each instantiation compiles its own format and layout pair once, as a constant;
  // CountConversions(Format) fixes the number of steps.
  static constexpr std::string_view kLayout = Layout;
  static constexpr auto kCompiled = CompileFields<CountConversions(Format)>(Format, kLayout);
  // kCompiled is built regardless of the mode, so a format that does not compile fails the build
  // even when only the reference path would run.
  if (TextOut::ReferenceFormatting()) {
    Fields(o, Format, record, kLayout);
    return;
  }
  PutCompiledFields(o, Format, kCompiled.steps.data(), kCompiled.steps.size(), kCompiled.tail,
                    kCompiled.tailLength, record);
}

// Prints a head format once and a group format count times over one record.
void FieldsWithGroups(TextOut& o, const void* record, std::string_view layout, const char* head,
                      const char* group, int count, const char* tailGroup = nullptr,
                      int tailCount = 0) {
  // One cursor runs through the head, every group and the tail, so each format continues at the
  // field where the previous one stopped. A count of zero or less prints the head and then only
  // the tail repetitions.
  FieldCursor c(record, layout);
  o.Format(head, c);
  for (int i = 0; i < count; ++i) o.Format(group, c);
  for (int i = 0; i < tailCount; ++i) o.Format(tailGroup, c);
}

// Fields of a record where some integers are fixed-point values: a field with
// a non-zero scale is printed as value x scale.
class ScaledFields final : public FmtArgs {
 public:
  // scales must outlive this object. Only its first count entries are read, and fields past them
  // are printed raw.
  ScaledFields(const void* record, std::string_view layout, const double* scales, std::size_t count)
      : fields_(record, layout), scales_(scales), count_(count) {}
  // index_ advances once per field read, so scales[i] applies to the i-th field whatever its
  // conversion. For example, a raw 12345 with scale 1e-3 becomes the real 12.345, which "%.3f"
  // prints as 12.345.
  FmtArg Next() override {
    const FmtArg raw = fields_.Next();
    const double scale = index_ < count_ ? scales_[index_] : 0.0;
    ++index_;
    return scale != 0.0 ? FmtArg(raw.AsReal() * scale) : raw;
  }

 private:
  FieldCursor fields_;
  const double* scales_;
  std::size_t count_;
  std::size_t index_ = 0;
};

// A name from a table; an index beyond it gives the empty text.
template <std::size_t N>
const char* Name(const char* const (&table)[N], unsigned index) {
  // An index of N or more yields "" instead of reading past the table.
  return index < N ? table[index] : "";
}

// Formats printed with the fields of a record, read in wire order by its
// layout. Each is checked against its layout at compile time: a format that
// asked for more fields than the record has would print zeros.
constexpr bool Fits(std::string_view format, std::string_view layout, std::size_t groups = 0,
                    std::string_view group = {}) {
  // Fits allows the layout to have more fields than the formats print; the surplus fields are
  // simply not read.
  return CountConversions(format) + groups * CountConversions(group) <= LayoutFieldCount(layout);
}
constexpr bool Covers(std::string_view format, std::string_view layout, std::size_t groups = 0,
                      std::string_view group = {}, std::size_t tails = 0,
                      std::string_view tail = {}) {
  // Covers requires the head, the groups and the tail repetitions together to read every field of
  // the layout exactly once.
  return CountConversions(format) + groups * CountConversions(group) +
             tails * CountConversions(tail) ==
         LayoutFieldCount(layout);
}

constexpr char kRawTrkHead[] = "%d,%ld,%d,%02x,%ld,%d,%d,%ld,%ld,%ld,%ld,%d";
// 12 head fields, plus 10 groups of one, plus a 4-field tail, account for 26 fields.
static_assert(Covers(kRawTrkHead, kRawTrkLayout, 10, ",%d", 1, ",%d,%d,%d,%d"));

constexpr char kNlMeasHead[] = "%d,%d,%ld,%d,%.14e,%.10e,%.10e,%.10e,%d,%d";
constexpr char kNlMeasTail[] = ",%d,%d,%d,%d,%d";
// 10 head conversions, plus 10 single ones, plus a 5-field tail, give 25 fields.
static_assert(Covers(kNlMeasHead, kNlMeasLayout, 10, ",%d", 1, kNlMeasTail));
constexpr char kNlDgpsText[] = "%d,%d,%d,%d,%.10e,%.10e,%.10e,%.10e,%.10e";
static_assert(Covers(kNlDgpsText, kNlDgpsLayout));
constexpr char kNlSvStateTail[] = ",%.10e,%.10e,%d,%.10e,%.10e,%.10e";
static_assert(Covers("%d,%d,%.11e", kNlSvStateLayout, 6, ",%.10e", 1, kNlSvStateTail));
constexpr char kNlInitGroup1[] =
    ",%d,%d,%d,%.10e,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
// The five formats that FormatNavLib prints from one cursor must together read the whole
// initialisation record.
static_assert(CountConversions("%d") + CountConversions(kNlInitGroup1) +
                  CountConversions(",%.10e,%.10e,%.10e,%d") + CountConversions(",%.10e,%d,%d") +
                  CountConversions(",%.10e,%d") ==
              LayoutFieldCount(kNlInitLayout));

constexpr char kGeodNavText[] =
    "%d,%d,%d,%d,%lu,%d,%d,%d,%d,%d,%d,%ld,%ld,%ld,%ld,%ld,%d,%d,%d,%d,%d,%d,%lu,%lu,%lu,%d,%ld,"
    "%lu,%ld,%lu,%lu,%d,%d,%d,%d,%d";
static_assert(Covers(kGeodNavText, kGeodNavLayout));
constexpr char kPpsTimeText[] = "%d,%d,%d,%d,%d,%d,%d,%d,%lu,%d";
static_assert(Covers(kPpsTimeText, kPpsTimeLayout));
constexpr char kAdcOdoGroup[] = ",%lu,%d,%d,%d,%d";
static_assert(Covers("%d", kAdcOdoLayout, 10, kAdcOdoGroup));

constexpr char kDrNavStatusText[] = "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
// V1 need only have at least the 14 head fields, while V2 splits exactly into a head and a
// separate 4-field tail.
static_assert(Fits(kDrNavStatusText, kDrNavStatusV1Layout) &&
              Covers(kDrNavStatusText, kDrNavStatusV2HeadLayout) &&
              Covers(",%d,%d,%d,%d", kDrNavStatusV2TailLayout));
constexpr char kDrNavStateText[] = "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%lu,%d,%d,%d,%d";
static_assert(Covers(kDrNavStateText, kDrNavStateV1Layout) &&
              Covers(kDrNavStateText, kDrNavStateV2Layout, 22, ",%d"));
// MID 48 SID 4 prints the store's ADC/odometer record: its MID byte, the SID, then the ten
// samples, each group ending with a comma.
constexpr char kRawDrHead[] = "%d,4,";
// Each group ends with a comma, so the text line ends with one.
constexpr char kRawDrGroup[] = "%lu,%d,%d,%d,%d,";
static_assert(Covers(kRawDrHead, kAdcOdoLayout, 10, kRawDrGroup));
constexpr char kDrDataBlkText[] =
    "%d,%d,%d,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,%d,%lu,%d,"
    "%d,%lu,%d,%d,%lu,%d,%d";
static_assert(Covers(kDrDataBlkText, kDrDataBlkLayout));
constexpr char kDrNav10Text[] =
    "%d,%d,%.3f,%.7f,%.7f,%.2f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.2f,%.2f,%.2f,"
    "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%u,%lu,%ld,%ld,%ld,%ld";
static_assert(Covers(kDrNav10Text, kDrNav10Layout));
constexpr char kDrNav11Text[] =
    "%d,%d,%.3f,%.7f,%.7f,%.2f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.2f,%.2f,%.2f,"
    "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%u,%lu";
// The SID 11 layout may carry fields past the printed ones.
static_assert(Fits(kDrNav11Text, kDrNav11Layout));
constexpr char kDrFilter13Text[] =
    "%d,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.2f,%.2f,%.2f,%.3f,%ld,"
    "%.7f,%.7f,%.2f,%u,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.9f,%.9f,%.9f,%.2f,%.2f,%.2f";
static_assert(Covers(kDrFilter13Text, kDrFilter13Layout));
constexpr char kDrSensorParamsGroup[] = ",%d,%d,%d,%d";
static_assert(Covers("%d,%d", kDrSensorParams14Layout, 5, kDrSensorParamsGroup));
constexpr char kNavSubsysText[] = "%d,%d,%d,%d,%d,%d,%d,%d,%lu,%d,%d,%d,%d,%d,%d,%lu";
static_assert(Fits(kNavSubsysText, kNavSubsysLayout));
constexpr char kDrValidText[] = "%d,%d,%lu";
static_assert(Covers(kDrValidText, kDrValidLayout));
constexpr char kGyrFactCalText[] = "%d,%d,%d,%d";
static_assert(Covers(kGyrFactCalText, kGyrFactCalLayout));
constexpr char kDrSensParamText[] = "%d,%d,%d,%d,%d";
static_assert(Covers(kDrSensParamText, kDrSensParamLayout));
constexpr char kDrCounters12Text[] =
    "%d,%d,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,%lu,"
    "%lu,%lu,%lu";
static_assert(Covers(kDrCounters12Text, kDrCounters12Layout));
constexpr char kMmfStatusText[] = "%d,%d,%lu,%lu,%d,%d,%d,%lu,%lu,%d,%d,%d,%lu";
static_assert(Covers(kMmfStatusText, kMmfStatusLayout));

constexpr char kNavCompleteText[] = "%u,%u,%u";
static_assert(Covers(kNavCompleteText, kNavCompleteLayout));
constexpr char kNavTimeTagsText[] = "%u,%u,%lu,%u,%lu,%u,%u,%u,%u,%u,%u,%u,%lu";
static_assert(Covers(kNavTimeTagsText, kNavTimeTagsLayout));
constexpr char kPseudoRangeHead[] = "%u,%u,%lu,%lu,%u,%u";
constexpr char kPseudoRangeGroup[] = ",%u,%u,%d,%u,%u,%u,%u,%u,%u";
static_assert(Covers(kPseudoRangeHead, kPseudoRangeLayout, kMaxPseudoRangeMeas, kPseudoRangeGroup));
constexpr char kTestMode4TrackText[] = ",%d,%u,%u,%d,%d,%d,%d,%d,%.3f,%u,%u,%u,%u";
// The layout's first field is consumed without being printed, hence the + 1.
static_assert(CountConversions(kTestMode4TrackText) + 1 == LayoutFieldCount(kTestMode4TrackLayout));

constexpr char kEeRequestText[] = "%u,%u,%u,%u,%lu,%lu";
static_assert(Covers(kEeRequestText, kEeRequestLayout));
constexpr char kEeIntegrityText[] = "%u,%u,%lu,%lu,%lu";
static_assert(Covers(kEeIntegrityText, kEeIntegrityLayout));
constexpr char kEphStateGroup[] = ",%u,%u,%u,%u,%u,%u";
static_assert(Covers("%u,%u", kEphStateLayout, 32, kEphStateGroup));
constexpr char kEeAckText[] = "%u,%u,%u,%u";
static_assert(Covers(kEeAckText, kEeAckLayout));

// The six address bytes print as hex with no separators between them.
constexpr char kBtAddressText[] = "%u,%u,%u,%02x%02x%02x%02x%02x%02x";
static_assert(Covers(kBtAddressText, kBtAddressLayout));
constexpr char kBtNumPairedText[] = "%u,%u,%u,%u";
static_assert(Covers(kBtNumPairedText, kBtNumPairedLayout));
constexpr char kBtPairedDeviceText[] =
    "%u,%u,%u,%u,%02x%02x%02x%02x%02x%02x,%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x"
    "%02x%02x";
static_assert(Covers(kBtPairedDeviceText, kBtPairedDeviceLayout));
constexpr char kBtDynParamHead[] =
    "%u,%u,%u,%lu,%s,%s,%u,%u,%u,%u,%u,%u"
    ",%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u"
    ",%s,%s,%s,%s";
constexpr char kBtDynParamGroup[] = ",%d,%d,%d,%d,%d,%d,%d,%d";
constexpr char kBtDynParamTail[] = ",%d,%d,%d,%d";
static_assert(Covers(kBtDynParamHead, kBtDynParamLayout, 4, kBtDynParamGroup, 1, kBtDynParamTail));

constexpr char kAuxTime1Text[] = "%u,%u,%lu,%u,%lu,%u,%u,%u,%u,%u,%lu,%lu,%lu,%lu";
static_assert(Covers(kAuxTime1Text, kAuxTime1Layout));
constexpr char kAuxTime2Text[] =
    "%u,%u,%u,%u,%u,%u,%lu,%lu,%ld,%ld,%d,%d,%ld,%ld,%ld,%ld,%d,%d,%d,%d,%u,%u,%ld,%d,%d,%u,%lu";
static_assert(Covers(kAuxTime2Text, kAuxTime2Layout));
constexpr char kAuxTime3Text[] = "%u,%u,%ld,%ld,%ld,%lu,%u,%lu";
static_assert(Covers(kAuxTime3Text, kAuxTime3Layout));

constexpr char kDrInHead[] = "%d,%d,%d,%d,%d";
constexpr char kDrInGroup[] = ",%d,%lu,%d,%d,%d,%d,%d,%d";
static_assert(Covers(kDrInHead, kWheelTickLayout, kMaxDrInEntries, kDrInGroup) &&
              Covers(kDrInHead, kSensorDataLayout, kMaxDrInEntries, kDrInGroup));

constexpr char kStatsText[] = "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
static_assert(Covers(kStatsText, kStatsLayout));
constexpr char kMultipathGroup[] = ",%d,%lu,%d,%d,%d";
// The four ",%d" tail repetitions must match the trailer count that FormatEngineering passes.
static_assert(Covers("%d,%d", kMultipathLayout, kMultipathEntries, kMultipathGroup, 4, ",%d"));

constexpr char kEeSlotGroup[] =
    ",%u,%u,%u,%u,%d,%d,%d,%d,%lu,%d,%lu,%u,%d,%d,%d,%d,%d,%d,%d,%d,%u,%u,%u,%d,%d,%u";
constexpr char kEeIonoTail[] = ",%u,%u,%u,%u,%u,%u,%u,%u";
static_assert(Covers("%u,%u,%u", kEeProvideLayout, 8, kEeSlotGroup, 1, kEeIonoTail));
static_assert(Covers("%u,%u,%lu", kEeWordLayout) && Covers("%d,%d,%d", kAgcByteLayout));

// ---------------------------------------------------------------- MID 1-15

bool FormatMeasNav(const CData& d, TextOut& o) {
  const MeasNavRecord& r = d.measNav;
  // Velocities are divided by 8 and HDOP by 5. For example, vx 100 prints 12.500 and hdop 7 prints
  // 1.4.
  o.Print("%d,%ld,%ld,%ld,%.3f,%.3f,%.3f,%d,%.1f,%d,%d,%ld,%d", r.mid, r.x, r.y, r.z, r.vx / 8.0,
          r.vy / 8.0, r.vz / 8.0, r.mode1, r.hdop / 5.0, r.mode2, r.week, r.tow, r.svsInFix);
  // One ",%d" for each entry of the PRN array, whatever svsInFix holds.
  for (u8 prn : r.prn) o.PutCommaInts(prn);
  return true;
}

// "%d,%d,%ld,%d" and per channel ",%d,%d,%d,%d" and ten ",%d": all plain
// numbers, written without reading a format.
void FormatTracker(const MeasTrackerRecord& r, TextOut& o) {
  // The head and every channel are plain numbers, so no format string is read.
  o.PutInt(r.mid);
  o.PutCommaInts(r.week, r.tow, r.chans);
  for (const TrackerChannel& ch : r.ch) {
    // Azimuth x 1.5 and elevation / 2, the fractions cut off.
    static_assert(std::extent_v<decltype(TrackerChannel::cno)> == 10);
    // An azimuth of 101 gives 151.5 and prints 151.
    o.PutCommaInts(ch.svid, static_cast<int>(ch.azimuth * 1.5), ch.elevation / 2, ch.state,
                   ch.cno[0], ch.cno[1], ch.cno[2], ch.cno[3], ch.cno[4], ch.cno[5], ch.cno[6],
                   ch.cno[7], ch.cno[8], ch.cno[9]);
  }
}

bool FormatMeasTracker(const CData& d, TextOut& o) {
  FormatTracker(d.measTracker, o);
  return true;
}

bool FormatRawTrk(const CData& d, TextOut& o) {
  // The head is followed by ten ",%d" groups and one four-field tail.
  FieldsWithGroups(o, &d.rawTrk, kRawTrkLayout, kRawTrkHead, ",%d", 10, ",%d,%d,%d,%d", 1);
  return true;
}

bool FormatSwVersion(const CData& d, TextOut& o) {
  o.Print("SW Version: %s", FmtArg::Text(d.swVersion, sizeof d.swVersion));
  return true;
}

bool FormatClockStatus(const CData& d, TextOut& o) {
  const ClockStatusRecord& r = d.clockStatus;
  o.Print("Week:%u  TOW:%lu  EstGPSTime:%lu ms  SVCnt:%u  Clock Drift:%lu Hz  Clock Bias:%lu ns",
          r.week, r.tow, r.estGpsTime, r.svs, r.drift, r.bias);
  return true;
}

bool FormatBps50(const CData& d, TextOut& o) {
  const Bps50Record& r = d.bps50;
  // Returns true with nothing written, so the message still counts as having a text line, of
  // length zero.
  if (r.svid == 0) return true;  // an empty line
  o.Print(": %02d %02d ", r.channel, r.svid);
  for (std::size_t i = 0; i < std::extent_v<decltype(Bps50Record::word)>; ++i)
    o.Print("%-08lx ", r.word[i]);
  return true;
}

bool FormatThroughput(const CData& d, TextOut& o) {
  const ThroughputRecord& r = d.throughput;
  o.Print("ThrPut(186=1ms): Latency:%03d SegStatMax:%03d AveTrkTime:%03d Nav Complete:%04d ms",
          r.latency, r.segStatMax, r.aveTrkTime, r.navComplete);
  return true;
}

// The kept 32-bit parameters of a MID 10 message; 0 beyond them.
class ErrorParams final : public FmtArgs {
 public:
  // A count above kMaxErrorParams is cut to it, and a negative count gives no parameters.
  explicit ErrorParams(const ErrorRecord& r)
      : rec_(r), count_(std::min<int>(r.count, kMaxErrorParams)) {}
  // Once the kept parameters are used up, every further conversion gets 0.
  FmtArg Next() override { return index_ < count_ ? FmtArg(rec_.param[index_++]) : FmtArg(0); }

 private:
  const ErrorRecord& rec_;
  int count_;
  int index_ = 0;
};

bool FormatError(const CData& d, TextOut& o) {
  // The format comes from the error ID, and its conversions take the parameters in order.
  ErrorParams params(d.error);
  o.Format(GetErrorIdFormat(d.error.errorId), params);
  return true;
}

bool FormatAck(const CData& d, TextOut& o) {
  // MID 12 selects the nak record and the "Nak" prefix; any other MID reaching here uses the ack
  // record.
  const AckRecord& r = d.mid == 12 ? d.nak : d.ack;
  o.Print(d.mid == 12 ? "Nak: %s" : "Ack: %s", GetMidName(r.ackMid, r.ackSid));
  return true;
}

bool FormatVisList(const CData& d, TextOut& o) {
  const VisListRecord& r = d.visList;
  o.Put("Visible List\n");
  // The count is clamped to kMaxVisible, and a zero or negative count prints only the heading.
  for (int i = 0; i < std::min<int>(r.count, kMaxVisible); ++i) {
    o.Print("SVID:%02d  Az:%03d  El:%03d\n", r.entry[i].svid, r.entry[i].azimuth,
            r.entry[i].elevation);
  }
  return true;
}

bool FormatAlmanac(const CData& d, TextOut& o) {
  o.Print("ALMANAC SVID:%02d  ", d.almanac.svid);
  // Packed fields are read by value, never bound to a reference.
  for (std::size_t i = 0; i < std::extent_v<decltype(AlmanacRecord::word)>; ++i)
    o.Print("%d, ", static_cast<std::int16_t>(d.almanac.word[i]));
  return true;
}

bool FormatEphemeris(const CData& d, TextOut& o) {
  o.Print("EPHEMERIS SVID:%02d  ", d.ephemeris.svid);
  for (std::size_t i = 0; i < std::extent_v<decltype(EphemerisRecord::word)>; ++i)
    o.Print("%d, ", d.ephemeris.word[i]);
  return true;
}

// ---------------------------------------------------------------- MID 16-31

bool FormatTestMode(const CData& d, TextOut& o) {
  // Test mode 4 has its own record and a single comma line. Every other mode prints the labelled
  // lines below, adding more as the mode number grows.
  if (d.testModeNumber == 4) {
    const TestMode4Record& r = d.testMode4;
    o.Put("-----Test Mode 4 Results-----\n");
    o.Print("%d,4,1,%u,%u,%u,%d,%d,%d,%ld,%d,%ld,%ld,%lu,%lu,%lu", 20, r.svid, r.period,
            r.bitSyncTime, r.cnoMean, r.cnoSigma, r.clockDrift, r.clockOffset, r.badBits,
            r.phaseNoiseI, r.phaseNoiseQ, r.extra[0], r.extra[1], r.extra[2]);
    return true;
  }
  const TestModeRecord& r = d.testMode;
  o.Put("-----Test Mode Results-----\n");
  o.Print("SVid: %u\n", r.svid);
  o.Print("Period(secs): %u\n", r.period);
  o.Print("Time to Bitsync  : %u\n", r.bitSyncTime);
  o.Print("Bit Count  : %u\n", r.bitCount);
  o.Print("Poor Status Count : %u\n", r.poorStatus);
  o.Print("Good Status Count : %u\n", r.goodStatus);
  o.Print("Parity Error Count: %u\n", r.parityErrors);
  o.Print("Lost VCO Count: %u\n", r.lostVco);
  if (d.testModeNumber >= 2) {
    o.Print("Time to Framesync: %u\n", r.frameSyncTime);
    // The values are tenths: a cnoMean of 423 prints 42.3.
    o.Print("CNO Mean: %.1f\n", r.cnoMean / 10.0);
    o.Print("CNO Sigma:%.1f\n", r.cnoSigma / 10.0);
    o.Print("Clock Drift: %.1f\n", r.clockDrift / 10.0);
    o.Print("Clock Offset:%.1f\n", r.clockOffset / 10.0);
  }
  if (d.testModeNumber >= 3) {
    o.Print("Bad Bit Count(per 10 secs * 1000 bps):%d\n", r.badBits);
    o.Print("Phase Noise I 20ms sum:%ld\n", r.phaseNoiseI);
    o.Print("Phase Noise Q 1ms sum:%ld\n", r.phaseNoiseQ);
    o.Print("CNo Effective:%.1f\n", r.cnoEffective / 10.0);
    o.Print("Phase Lock Indicator: %.3f\n", r.phaseLock * 0.001);
    o.Print("RTC Frequency: %d\n", r.rtcFrequency);
    // eclkRatio is scaled by 3 / 65535.
    o.Print("ECLK Ratio: %.3f\n", r.eclkRatio * 3 / 65535.0);
    // Bit 7 is the sync flag and the low seven bits are the AGC, so 0x85 prints TimerSynch 1 and
    // AGC 5.
    o.Print("TimerSynch: %d\n", (r.timerSyncAgc >> 7) & 1);
    o.Print("AGC: %d\n", r.timerSyncAgc & 0x7F);
    o.Print("rsvd 1: %d\n", r.reserved[0]);
    o.Print("rsvd 2: %d\n", r.reserved[1]);
    o.Print("rsvd 3: %d\n", r.reserved[2]);
  }
  return true;
}

bool FormatRawDgps(const CData& d, TextOut& o) {
  o.Print("%d,%s", d.rawDgps.mid, FmtArg::Text(d.rawDgps.hex, sizeof d.rawDgps.hex));
  return true;
}

bool FormatOkToSend(const CData& d, TextOut& o) {
  o.Print("OkToSend: %s", d.okToSend.ok != 0 ? "TRUE" : "FALSE");
  return true;
}

bool FormatRxMgrParams(const CData& d, TextOut& o) {
  static constexpr const char* kAltMode[] = {"auto", "always", "never use"};
  static constexpr const char* kAltSource[] = {"last KF alt", "fixed", "dynamic"};
  static constexpr const char* kDegraded[] = {"DThenT", "TThenD", "DirOnly", "TimeOnly",
                                              "Disabled"};
  static constexpr const char* kOnOff[] = {"disabled", "enabled"};
  static constexpr const char* kDopMode[] = {"auto", "PDOP", "HDOP", "GDOP", "disabled"};
  static constexpr const char* kDgpsSource[] = {"None", "WAAS", "Serial", "Internal Beacon",
                                                "Software"};
  static constexpr const char* kDgpsMode[] = {"auto", "exclusive", "never use", "mixed"};
  const RxMgrParamsRecord& r = d.rxMgrParams;
  // Out-of-range enumeration values print as empty names through Name.
  o.Print(
      "Polling Navigation Parameters\nAltMode: %s\nAltSource: %s\nAltitude: %d\n"
      "DegradedMode: %s\nDegradedTimeout: %d s\nDRTimeout: %d s\nTrkSmoothMode: %s\n"
      "StaticNav: %s\n3SV LSQ: %s\nDOPMaskMode: %s\nElevMask:%.1f deg\nPwrMask: %d dBHz\n"
      "DGPSSrc: %s\nDGPSMode: %s\nDGPSTimeout: %d s\n",
      Name(kAltMode, r.altHoldMode), Name(kAltSource, r.altHoldSource), r.altitude,
      Name(kDegraded, r.degradedMode), r.degradedTimeout, r.drTimeout,
      Name(kOnOff, r.trackSmoothing), Name(kOnOff, r.staticNav), Name(kOnOff, r.threeSvLsq),
      Name(kDopMode, r.dopMaskMode), r.elevMask / 10.0, r.powerMask,
      Name(kDgpsSource, r.dgpsSource), Name(kDgpsMode, r.dgpsMode), r.dgpsTimeout);
  // false suppresses the "User tasks disabled" line; the APM text follows only for sub-ID 1.
  FormatPowerText(r, o, false);
  if (r.subId == 1) FormatApmText(r, o);
  return true;
}

bool FormatDgpsStatus(const CData& d, TextOut& o) {
  const DgpsStatusRecord& r = d.dgpsStatus;
  o.Print("%u,%u", r.mid, r.source);
  // Source 3 prints the beacon fields in place of the correction ages.
  if (r.source == 3) {
    o.Print(",%lu, %u, %u, %ld, %d, %d", r.beaconFreq, r.beaconBitRate, r.beaconStatus,
            r.beaconMagnitude, r.beaconStrength, r.beaconSnr);
  } else {
    for (u8 age : r.age) o.Print(",%u", age);
  }
  // Always twelve SV/correction pairs.
  for (int i = 0; i < 12; ++i) o.Print(",%u,%d", r.svid[i], r.correction[i]);
  return true;
}

bool FormatNavLib(const CData& d, TextOut& o) {
  switch (d.mid) {
    case 28:
      FieldsWithGroups(o, &d.nlMeas, kNlMeasLayout, kNlMeasHead, ",%d", 10, kNlMeasTail, 1);
      return true;
    case 29:
      Fields<kNlDgpsText, kNlDgpsLayout>(o, &d.nlDgps);
      return true;
    case 30:
      FieldsWithGroups(o, &d.nlSvState, kNlSvStateLayout, "%d,%d,%.11e", ",%.10e", 6,
                       kNlSvStateTail, 1);
      return true;
    // MID 31, the only other MID the table routes here, is printed as five formats over one shared
    // cursor.
    default: {
      FieldCursor c(&d.nlInit, kNlInitLayout);
      o.Format("%d", c);
      o.Format(kNlInitGroup1, c);
      o.Format(",%.10e,%.10e,%.10e,%d", c);
      o.Format(",%.10e,%d,%d", c);
      o.Format(",%.10e,%d", c);
      return true;
    }
  }
}

// ---------------------------------------------------------------- MID 41-68

bool FormatGeodNav(const CData& d, TextOut& o) {
  Fields<kGeodNavText, kGeodNavLayout>(o, &d.geodNav);
  return true;
}

bool FormatAdcOdo(const CData& d, TextOut& o) {
  FieldsWithGroups(o, &d.adcOdo, kAdcOdoLayout, "%d", kAdcOdoGroup, 10);
  return true;
}

// MID 48 SIDs 10, 11 and 13: fixed-point fields and their scales, in field
// order (0: printed raw).
constexpr double kDrNavScales[] = {0,    0,    1e-3, 1e-7, 1e-7, 1e-2, 1e-6, 1e-6, 1e-6,
                                   1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-2, 1e-2,
                                   1e-2, 1e-2, 1e-2, 1e-2, 1e-2, 1e-2, 1e-2};
constexpr double kDrFilterScales[] = {0,    0,    1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6,
                                      1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-2, 1e-2, 1e-2, 1e-3,
                                      0,    1e-7, 1e-7, 1e-2, 0,    1e-2, 1e-2, 1e-2, 1e-2,
                                      1e-2, 1e-2, 1e-9, 1e-9, 1e-9, 1e-2, 1e-2, 1e-2};

static_assert(std::size(kDrNavScales) <= CountConversions(kDrNav11Text) &&
              std::size(kDrFilterScales) == CountConversions(kDrFilter13Text));

void FormatScaled(TextOut& o, const char* format, const void* record, std::string_view layout,
                  const double* scales, std::size_t count) {
  ScaledFields fields(record, layout, scales, count);
  o.Format(format, fields);
}

// MID 48 formats of the records that one layout describes.
struct DrOutLine {
  u8 sid;
  const char* format;
};
constexpr DrOutLine kDrOutLines[] = {
    {3, kNavSubsysText},   {5, kDrValidText},       {6, kGyrFactCalText},
    {7, kDrSensParamText}, {12, kDrCounters12Text}, {80, kMmfStatusText},
};

bool FormatDrOut(const CData& d, TextOut& o) {
  const u8 sid = d.sid;
  // A message with no decoder prints only its MID and SID, whichever SID it had.
  if (d.lastWasUnknown) {
    o.Print("%d,%d", d.mid, sid);  // a SID (or a length) that has no decoder
    return true;
  }
  switch (sid) {
    case 1: {
      const DrNavStatusRecord& r = d.drNavStatus;
      // Only a version equal to 2.0 selects the V2 split; any other value uses the V1 layout.
      if (r.layoutVersion == 2.0) {
        Fields<kDrNavStatusText, kDrNavStatusV2HeadLayout>(o, &r);
        // The tail is read with its own layout, starting kDrNavStatusTailOffset bytes into the
        // record.
        Fields(o, ",%d,%d,%d,%d", reinterpret_cast<const u8*>(&r) + kDrNavStatusTailOffset,
               kDrNavStatusV2TailLayout);
      } else {
        // Only the first ten of the twelve status bytes.
        Fields<kDrNavStatusText, kDrNavStatusV1Layout>(o, &r);
      }
      return true;
    }
    case 2: {
      const DrNavStateRecord& r = d.drNavState;
      if (r.layoutVersion == 2.0) {
        // V2 prints the shared format and then 22 more single fields.
        FieldsWithGroups(o, &r, kDrNavStateV2Layout, kDrNavStateText, ",%d", 22);
      } else {
        Fields<kDrNavStateText, kDrNavStateV1Layout>(o, &r);
      }
      return true;
    }
    case 4:
      // The message's own samples are not kept: the line shows the last ADC/odometer message.
      FieldsWithGroups(o, &d.adcOdo, kAdcOdoLayout, kRawDrHead, kRawDrGroup, 10);
      return true;
    case 8:
      Fields<kDrDataBlkText, kDrDataBlkLayout>(o, &d.drDataBlk);
      return true;
    case 10:
      // SIDs 10 and 11 share one scale table; SID 11's extra conversions past the table print raw.
      FormatScaled(o, kDrNav10Text, &d.drNav10, kDrNav10Layout, kDrNavScales,
                   std::size(kDrNavScales));
      return true;
    case 11:
      FormatScaled(o, kDrNav11Text, &d.drNav11, kDrNav11Layout, kDrNavScales,
                   std::size(kDrNavScales));
      return true;
    case 13:
      FormatScaled(o, kDrFilter13Text, &d.drFilter13, kDrFilter13Layout, kDrFilterScales,
                   std::size(kDrFilterScales));
      return true;
    case 14:
      // Two head fields followed by five four-field groups.
      FieldsWithGroups(o, &d.drSensorParams, kDrSensorParams14Layout, "%d,%d", kDrSensorParamsGroup,
                       5);
      return true;
    default:
      break;
  }
  // SIDs 3, 5, 6, 7, 12 and 80 each take their record and layout from FixedSidRecord and their
  // format from the table.
  for (const DrOutLine& line : kDrOutLines) {
    if (line.sid != sid) continue;
    const ConstRecordRef ref = FixedSidRecord(d, 48, sid);
    Fields(o, line.format, ref.record, ref.layout);
    return true;
  }
  // Any SID not matched above prints only its MID and SID.
  o.Print("%d,%d", d.mid, sid);
  return true;
}

bool FormatNavNotification(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 1:
      Fields<kNavCompleteText, kNavCompleteLayout>(o, &d.navComplete);
      return true;
    case 4:
      Fields<kNavTimeTagsText, kNavTimeTagsLayout>(o, &d.navTimeTags);
      return true;
    case 5:
      FieldsWithGroups(o, &d.pseudoRange, kPseudoRangeLayout, kPseudoRangeHead, kPseudoRangeGroup,
                       std::min<int>(d.pseudoRange.count, kMaxPseudoRangeMeas));
      return true;
    default:
      // Any other SID has no text line, so FormatText reports none.
      return false;
  }
}

bool FormatPpsTime(const CData& d, TextOut& o) {
  Fields<kPpsTimeText, kPpsTimeLayout>(o, &d.ppsTime);
  return true;
}

bool FormatTestMode4Track(const CData& d, TextOut& o) {
  FieldCursor c(&d.testMode4Track, kTestMode4TrackLayout);
  c.Next();  // the first field is always printed as 55
  // The skipped first field is replaced by the literal 55.
  o.Put("55");
  o.Format(kTestMode4TrackText, c);
  return true;
}

bool FormatSeaOutput(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 1:
      Fields<kEeRequestText, kEeRequestLayout>(o, &d.eeRequest);
      return true;
    case 2:
      Fields<kEeIntegrityText, kEeIntegrityLayout>(o, &d.eeIntegrity);
      return true;
    case 3:
      FieldsWithGroups(o, &d.ephState, kEphStateLayout, "%u,%u", kEphStateGroup, 32);
      return true;
    case 255:
      Fields<kEeAckText, kEeAckLayout>(o, &d.eeAck);
      return true;
    default:
      return false;
  }
}

bool FormatBtOutput(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 0:
      Fields<kBtAddressText, kBtAddressLayout>(o, &d.btAddress);
      return true;
    case 1:
      Fields<kBtNumPairedText, kBtNumPairedLayout>(o, &d.btNumPaired);
      return true;
    case 2:
      Fields<kBtPairedDeviceText, kBtPairedDeviceLayout>(o, &d.btPairedDevice);
      return true;
    case 3:
      FieldsWithGroups(o, &d.btDynParam, kBtDynParamLayout, kBtDynParamHead, kBtDynParamGroup, 4,
                       kBtDynParamTail, 1);
      return true;
    default:
      return false;
  }
}

bool FormatAuxTime(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 1:
      Fields<kAuxTime1Text, kAuxTime1Layout>(o, &d.auxTime1);
      return true;
    case 2:
      Fields<kAuxTime2Text, kAuxTime2Layout>(o, &d.auxTime2);
      return true;
    case 3:
      Fields<kAuxTime3Text, kAuxTime3Layout>(o, &d.auxTime3);
      return true;
    default:
      return false;
  }
}

bool FormatMeasEngine(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 4:
      o.Put("68,");
      FormatTracker(d.meTracker, o);
      return true;
    case 255:
      o.Put("68,255,");
      // A negative text length is treated as zero.
      o.PutText(std::string_view(d.text, static_cast<std::size_t>(std::max(d.textLen, 0))));
      return true;
    case 225: {
      const RawBytesRecord& r = d.meData;
      // At most kRxPayloadLimit bytes print. With a count of 0 or less, the line still shows one
      // 00 byte after the SID.
      const int count = std::min<int>(r.count, kRxPayloadLimit);
      o.Print("68,%d,%02X", r.sid, count > 0 ? r.data[0] : 0);
      for (int i = 1; i < count; ++i) o.Print(",%02X", r.data[i]);
      return true;
    }
    default:
      // Any other SID prints only its number followed by "...".
      o.Print("68,%d,...", d.sid);
      return true;
  }
}

// ---------------------------------------------------------------- MID 96-255

bool FormatPeekPoke(const CData& d, TextOut& o) {
  o.Print("Peek/Poke: Address:0x%lX  = 0x%lX", d.peekPoke.address, d.peekPoke.value);
  return true;
}

bool FormatDrIn(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 9:
      // Both SIDs share the head and group formats; each count is clamped to kMaxDrInEntries.
      FieldsWithGroups(o, &d.wheelTick, kWheelTickLayout, kDrInHead, kDrInGroup,
                       std::min<int>(d.wheelTick.count, kMaxDrInEntries));
      return true;
    case 14:
      FieldsWithGroups(o, &d.sensorData, kSensorDataLayout, kDrInHead, kDrInGroup,
                       std::min<int>(d.sensorData.count, kMaxDrInEntries));
      return true;
    case 80:
      // The same format as MID 48 SID 80, applied to this MID's own record.
      Fields<kMmfStatusText, kMmfStatusLayout>(o, &d.drInMmfStatus);
      return true;
    default:
      return false;
  }
}

bool FormatEngineering(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 6:
      Fields<kStatsText, kStatsLayout>(o, &d.stats);
      return true;
    case 8:
      // The tail repeats once for each byte of the trailer, which Covers above expects to be four.
      FieldsWithGroups(o, &d.multipath, kMultipathLayout, "%d,%d", kMultipathGroup,
                       kMultipathEntries, ",%d", sizeof d.multipath.trailer);
      return true;
    default:
      return false;
  }
}

bool FormatSeaInput(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 1:
      FieldsWithGroups(o, &d.eeProvide, kEeProvideLayout, "%u,%u,%u", kEeSlotGroup, 8, kEeIonoTail,
                       1);
      return true;
    case 2:
      // SIDs 2 and 255 share one layout and format but print separate records.
      Fields(o, "%u,%u,%lu", &d.eePollEphState, kEeWordLayout);
      return true;
    case 255:
      Fields(o, "%u,%u,%lu", &d.eeDisableBroadcast, kEeWordLayout);
      return true;
    default:
      return false;
  }
}

bool FormatAgcControl(const CData& d, TextOut& o) {
  switch (d.sid) {
    case 254:
      Fields(o, "%d,%d,%d", &d.agcPowerModeStatus, kAgcByteLayout);
      return true;
    case 255:
      Fields(o, "%d,%d,%d", &d.agcIfBandwidthStatus, kAgcByteLayout);
      return true;
    default:
      return false;
  }
}

// MID 255: the text, every carriage return and line feed made a blank.
bool FormatAsciiData(const CData& d, TextOut& o) {
  // The length is clamped into 0 through kTextCapacity, so a negative or oversized textLen cannot
  // read outside the text.
  const int n = std::clamp(d.textLen, 0, CData::kTextCapacity);
  o.PutBlankingLineEnds(std::string_view(d.text, static_cast<std::size_t>(n)));
  return true;
}

constexpr std::array<FormatFn, 256> MakeFormatterTable() {
  // Every MID not assigned below keeps a null entry, so FormatText returns 0 for it.
  std::array<FormatFn, 256> t{};
  t[1] = t[2] = FormatMeasNav;
  t[3] = t[4] = FormatMeasTracker;
  t[5] = FormatRawTrk;
  t[6] = FormatSwVersion;
  t[7] = FormatClockStatus;
  t[8] = FormatBps50;
  t[9] = FormatThroughput;
  t[10] = FormatError;
  t[11] = t[12] = FormatAck;
  t[13] = FormatVisList;
  t[14] = FormatAlmanac;
  t[15] = FormatEphemeris;
  // These three MIDs share one formatter, which chooses its output by testModeNumber, not by the
  // MID.
  t[16] = t[20] = t[46] = FormatTestMode;
  t[17] = FormatRawDgps;
  t[18] = FormatOkToSend;
  t[19] = FormatRxMgrParams;
  t[27] = FormatDgpsStatus;
  t[28] = t[29] = t[30] = t[31] = FormatNavLib;
  t[41] = FormatGeodNav;
  t[45] = FormatAdcOdo;
  t[48] = FormatDrOut;
  t[51] = FormatNavNotification;
  t[52] = FormatPpsTime;
  t[55] = FormatTestMode4Track;
  t[56] = FormatSeaOutput;
  t[59] = FormatBtOutput;
  t[64] = FormatAuxTime;
  t[68] = FormatMeasEngine;
  t[96] = FormatPeekPoke;
  t[172] = FormatDrIn;
  t[225] = FormatEngineering;
  t[232] = FormatSeaInput;
  t[233] = FormatAgcControl;
  t[255] = FormatAsciiData;
  return t;
}

constexpr std::array<FormatFn, 256> kFormatters = MakeFormatterTable();

}  // namespace

// MID 19: the power text.
void FormatPowerText(const RxMgrParamsRecord& r, TextOut& o, bool sayTasksDisabled) {
  // When fix-on-demand is set, it replaces the power-mode line entirely.
  if (r.fixOnDemand != 0) {
    o.Put("Fix-On-Demand enabled\n");
  } else {
    // Duty is the on time as a percentage of the interval, and 0 when either is zero. For example,
    // 200 ms on in a 1000 ms interval gives 20.0.
    const double duty =
        r.lpOnTime != 0 && r.lpInterval != 0 ? r.lpOnTime * 100.0 / r.lpInterval : 0.0;
    switch (r.lpMode) {
      case 0:
        o.Put("Continuous power enabled\n");
        break;
      case 1:
        o.Print("PulsePower enabled with %ld ms on, %f%% duty cycle\n", r.lpOnTime, duty);
        break;
      case 2:
        o.Print("Adaptive PulsePower enabled with %ld ms on, %f%% duty cycle\n", r.lpOnTime, duty);
        break;
      default:
        // A mode other than 0, 1 or 2 prints as a number.
        o.Print("Power Mode=%d\n", r.lpMode);
        break;
    }
  }
  // sayTasksDisabled decides whether the disabled case prints anything.
  if (r.userTasksEnabled != 0) {
    o.Print("User tasks enabled, period = %d\n", r.userTaskInterval);
  } else if (sayTasksDisabled) {
    o.Put("User tasks disabled\n");
  }
  o.Print("MaxAcqTime = %d ms; MaxOffTime = %d ms\n", r.maxAcqTime, r.maxOffTime);
}

// MID 19: the low-power (APM) text.
void FormatApmText(const RxMgrParamsRecord& r, TextOut& o) {
  static constexpr const char* kErrMax[] = {"1 Meter",   "5 Meters",  "10 Meters",  "20 Meters",
                                            "40 Meters", "80 Meters", "160 Meters", "No Max"};
  static constexpr const char* kAccuracyPriority[] = {"No priority imposed",
                                                      "RESP_TIME_MAX has higher priority",
                                                      "HORI_ERR_MAX has higher priority"};
  static constexpr const char* kDutyPriority[] = {"0x00",
                                                  "Time between two consecutive fixes has priority",
                                                  "Power Duty cycle has higher priority"};
  // Bit 7 is the enable flag, and the low seven bits count the duty cycle in steps of 5 percent:
  // 0x84 means enabled at 20 %.
  o.Put((r.apmEnableDuty & 0x80) != 0 ? "APM Enabled Flag = Enabled\n"
                                      : "APM Enabled Flag = Disabled\n");
  o.Print("APM Power Duty Cycle = %d %%\n", (r.apmEnableDuty & 0x7F) * 5);
  o.Print("APM Num Fixes = %d\n", r.apmNumFixes);
  o.Print("APM Time Between Fixes (sec) = %d\n", r.apmTimeBetweenFixes);
  // The high nibble is the horizontal index. Values 8 to 15 fall past the eight names and print as
  // unknown.
  const unsigned horz = r.apmErrMax >> 4;
  if (horz >= 8) {
    o.Print("APM Horz Err Max = Unknown index(%d)\n", horz);
  } else {
    o.Print("APM Horz Err Max = %s\n", kErrMax[horz]);
  }
  const unsigned vert = r.apmErrMax & 0x0F;
  // A low nibble with bit 3 set is 8 or more, which is outside the table.
  if ((vert & 0x08) != 0) {
    o.Print("APM Vert Err Max = Unknown index(%d)\n", vert);
  } else {
    o.Print("APM Vert Err Max = %s\n", kErrMax[vert]);
  }
  o.Print("APM Response Time Max (sec) = %d\n", r.apmRespTimeMax);
  // Bits 2 and 3 hold the accuracy priority and bits 0 and 1 the duty priority. The value 3 has no
  // name in either table.
  const unsigned accuracy = (r.apmPriorities >> 2) & 0x03;
  if (accuracy == 3) {
    o.Print("APM Time Accuracy Priority = Unknown Flag(%d)\n", accuracy);
  } else {
    o.Print("APM Time Accuracy Priority = %s\n", kAccuracyPriority[accuracy]);
  }
  const unsigned duty = r.apmPriorities & 0x03;
  if (duty == 3) {
    o.Print("APM Time Duty Cycle = Unknown Flag(%d)\n", duty);
  } else {
    o.Print("APM Time Duty Cycle = %s\n", kDutyPriority[duty]);
  }
}
}  // namespace zelvo

int CData::FormatText(char* buffer, std::size_t size) const {
  std::size_t length = 0;
  // The same as the three-argument form with the text length discarded.
  return FormatText(buffer, size, length);
}

int CData::FormatText(char* buffer, std::size_t size, std::size_t& length) const {
  length = 0;
  // Returns 0 without touching a missing or zero-size buffer.
  if (buffer == nullptr || size == 0) return 0;
  // The current MID indexes the 256-entry table directly; a null entry means the message has no
  // text line.
  const zelvo::FormatFn fn = zelvo::kFormatters[mid];
  if (fn == nullptr) return 0;
  // Format into the caller's buffer; a message without a line leaves it as it was.
  const char saved = buffer[0];
  zelvo::TextOut out(buffer, size);
  if (!fn(*this, out)) {
    buffer[0] = saved;
    return 0;
  }
  // On success, length is the length of the text TextOut wrote, and the call returns 1.
  length = out.TextLength();
  return 1;
}
