/*
 * Turns the DR navigation status, DR navigation state and navigation subsystem records into the DR
 * status view's validity lines and label, value and error rows. Each record is copied into Fields
 * and read by byte offset, driven by constant tables. StatusLine entries give each validity line's
 * byte and bit letters. ValueSpec entries give each value's offset, kind, scale and optional error
 * word. DrStatusInitialTexts builds label-only texts from the same tables, so labels and values
 * line up by index, and layout version 2 adds the DWS lines and the state rows from 8 on.
 */
#include "views_model/dr_status_model.h"

#include <cstdint>
#include <cstring>

#include "views_model/text_format.h"

namespace zelvo::views {
namespace {

// A validity line: the bits it reads, highest first, and one letter each.
struct StatusLine {
  const char* name;       // "DR Nav"
  const char* validName;  // the name in the "Valid" text, where it differs
  int offset;             // record offset of the byte (or 16-bit word)
  // A wide line reads a 16-bit word at its offset instead of one byte.
  bool wide;
  const char* bits;  // bit numbers, highest first, as letters 'a' + n
  // Mask uses every listed bit but LineText only as many as there are letters: "DR Nav State Upd"
  // tests bit 7 yet shows no letters.
  const char* letters;
};

// Bit numbers are written as characters: 'a' is bit 0, 'k' is bit 10.
constexpr StatusLine kLines[20] = {
    {"DR Nav", nullptr, 2, false, "gfedcba", "CDCHPSG"},
    {"DR Data", nullptr, 3, true, "kjihgfedcba", "TMIWBTDCMSG"},
    {"DR Cal", nullptr, 5, false, "dcba", "GSGG"},
    {"Gyro Bias Cal", nullptr, 5, false, "gfe", "HCD"},
    {"Gyro SF Cal", nullptr, 6, false, "dcba", "HPDH"},
    {"Odo Speed SF Cal", nullptr, 6, false, "hgfe", "SVPD"},
    {"DR Nav across Reset", nullptr, 7, false, "ba", "SN"},
    {"DR Pos", nullptr, 7, false, "gfed", "DCPS"},
    {"DR Hdg", nullptr, 8, false, "gfedcba", "DCTHSPS"},
    {"Gyro Subsys Op", nullptr, 9, false, "cba", "RLH"},
    {"Odo Speed Subsys Op", nullptr, 9, false, "gfe", "RDG"},
    {"DR Nav St Int Ran", nullptr, 10, false, "cba", "DHP"},
    {"0-Spd Gyro Bias Cal Upd", nullptr, 10, false, "gfe", "PDG"},
    {"Gyro Bias && SF Cal Upd", nullptr, 11, false, "dcba", "HVPD"},
    {"Odo Speed Cal Upd", nullptr, 11, false, "gfe", "VPD"},
    {"DR Nav State Upd", nullptr, 11, false, "h", ""},
    {"Gps Pos Upd", nullptr, 12, false, "edcba", "DGPEM"},
    {"Gps Hdg Upd", nullptr, 13, false, "gfedcba", "IKHVFSM"},
    {"GPS Pos for DR", "Gps Pos for DR", 14, false, "cba", "PEF"},
    {"GPS Vel for DR", "Gps Vel for DR", 14, false, "hgfe", "HSEF"},
};

// The lines of layout version 2: "Invalid" whenever the value is non-zero.
constexpr StatusLine kDwsLines[4] = {
    {"DWS Hdg Rate SF Cal", nullptr, 0, false, "a", "S"},
    {"DWS Hdg Rate SF Upd", nullptr, 0, false, "gfedcba", "GPRLHLV"},
    {"DWS Speed SF Cal", nullptr, 0, true, "miea", "LRLR"},
    {"DWS Speed SF Upd", nullptr, 0, false, "fedcba", "DAEAHS"},
};

// Valid lines use validName where one is set; only the two GPS-for-DR lines have one, differing in
// case.
std::string LineText(const StatusLine& line, unsigned value, bool invalid) {
  if (!invalid) return std::string(line.validName ? line.validName : line.name) + ": Valid";
  std::string text = std::string(line.name) + ": Invalid";
  const std::size_t n = std::strlen(line.letters);
  // A line with no letters shows "Invalid" without a bracket.
  if (n == 0) return text;
  text += " (";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += ' ';
    const int bit = line.bits[i] - 'a';
    const char letter = line.letters[i];
    // Set bits show their letter in upper case, clear bits in lower case: Gyro Bias Cal with byte
    // 0x20 gives "Gyro Bias Cal: Invalid (h C d)".
    text += ((value >> bit) & 1) != 0 ? letter : static_cast<char>(letter - 'A' + 'a');
  }
  return text + ")";
}

unsigned Mask(const StatusLine& line) {
  unsigned mask = 0;
  // "miea" becomes bits 12, 8, 4 and 0, so the mask is 0x1111.
  for (const char* b = line.bits; *b != '\0'; ++b) mask |= 1u << (*b - 'a');
  return mask;
}

// Fields of a record read by their wire offset: the records keep wire
// order, so a field's bytes sit at its offset.
template <typename Record>
class Fields {
 public:
  // Every read copies bytes out with memcpy, so values come out in host byte order and need no
  // alignment.
  explicit Fields(const Record& r) { std::memcpy(m_Bytes, &r, sizeof r); }
  unsigned U8(int offset) const { return m_Bytes[offset]; }
  unsigned U16(int offset) const {
    std::uint16_t v;
    std::memcpy(&v, m_Bytes + offset, 2);
    return v;
  }
  int I16(int offset) const { return static_cast<std::int16_t>(U16(offset)); }
  // Returned as double, so a 32-bit value reaches the scaling in Row exactly.
  double U32(int offset) const {
    std::uint32_t v;
    std::memcpy(&v, m_Bytes + offset, 4);
    return v;
  }

 private:
  unsigned char m_Bytes[sizeof(Record)];
};

enum class Kind { U16, I16, U32 };

struct ValueSpec {
  const char* format;
  int offset;
  Kind kind;
  double scale;
  const char* errorFormat;  // null: no error beside it
  int errorOffset;
  double errorScale;
};

template <typename Record>
double Value(const Fields<Record>& f, int offset, Kind kind) {
  switch (kind) {
    case Kind::I16:
      return f.I16(offset);
    case Kind::U32:
      return f.U32(offset);
    default:
      return f.U16(offset);
  }
}

template <typename Record>
DrValueRow Row(const Fields<Record>& f, const ValueSpec& s) {
  DrValueRow row;
  // Raw value times scale fills the format: DR Spd raw 1234 at offset 2 gives "DR Spd: 12.34". The
  // error is always read as an unsigned 16-bit word.
  row.value = Format(s.format, Value(f, s.offset, s.kind) * s.scale);
  if (s.errorFormat != nullptr)
    row.error = Format(s.errorFormat, f.U16(s.errorOffset) * s.errorScale);
  return row;
}

// Bare label of a format: the text before its conversion.
std::string Label(const char* format) {
  // "DR Spd: %.2f" gives "DR Spd:"; a format without % comes back whole, minus trailing spaces.
  std::string text(format);
  const std::size_t p = text.find('%');
  if (p != std::string::npos) text.erase(p);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

constexpr ValueSpec kStateV1[] = {
    {"DR Spd: %.2f", 2, Kind::U16, 0.01, "Error: %.2f", 4, 0.01},
    {"DR Spd SF: %.4f", 6, Kind::I16, 0.0001, "Error: %.4f", 8, 0.0001},
    {"DR Hdg Rte: %.2f", 10, Kind::I16, 0.01, "Error: %.2f", 12, 0.01},
    {"DR Hdg Rte SF: %.4f", 18, Kind::I16, 0.0001, "Error: %.4f", 20, 0.0001},
    {"Total DR Pos Error: %.2f", 22, Kind::U32, 0.01, nullptr, 0, 0},
    {"Total DR Hdg Error: %.2f", 26, Kind::U16, 0.01, nullptr, 0, 0},
};
// Row 6 is the direction, row 7 the heading.
constexpr ValueSpec kHeading = {"DR Hdg: %.2f", 30, Kind::U16, 0.01, nullptr, 0, 0};
// Version 2, after the package line (row 8).
constexpr ValueSpec kStateV2[] = {
    {"Odo Speed: %.2f", 33, Kind::U16, 0.01, nullptr, 0, 0},
    {"Odo Spd SF: %.2f", 35, Kind::I16, 0.0001, "Error: %.2f", 37, 0.0001},
    {"LF Wheel Spd SF: %.2f", 39, Kind::I16, 0.0001, "Error: %.2f", 41, 0.0001},
    {"RF Wheel Spd SF: %.2f", 43, Kind::I16, 0.0001, "Error: %.2f", 45, 0.0001},
    {"LR Wheel Spd SF: %.2f", 47, Kind::I16, 0.0001, "Error: %.2f", 49, 0.0001},
    {"RR Wheel Spd SF: %.2f", 51, Kind::I16, 0.0001, "Error: %.2f", 53, 0.0001},
    {"R-Axle Spd Delta: %.2f", 55, Kind::I16, 0.01, nullptr, 0, 0},
    {"R-Axle Avg Spd: %.2f", 57, Kind::U16, 0.01, "Error: %.2f", 59, 0.01},
    {"R-Axle Hdg Rte: %.2f", 61, Kind::I16, 0.01, "Error: %.2f", 63, 0.01},
    {"Gyro Bias: %.2f", 14, Kind::I16, 0.01, "Error: %.2f", 16, 0.01},
    {"F-Axle Spd Delta: %.2f", 65, Kind::I16, 0.01, nullptr, 0, 0},
    {"F-Axle Avg Spd: %.2f", 67, Kind::U16, 0.01, "Error: %.2f", 69, 0.01},
    {"F-Axle Hdg Rte: %.2f", 71, Kind::I16, 0.01, "Error: %.2f", 73, 0.01},
};
// Six V1 rows, Dir and heading, the package line and the V2 rows must fill kDrStateRows exactly,
// since rows from 9 on are indexed from kStateV2.
static_assert(6 + 2 + 1 + std::size(kStateV2) == kDrStateRows);

constexpr ValueSpec kSubsys[kDrSubsysRows] = {
    {"Gps Hdg Rte: %.4f", 2, Kind::I16, 0.01, "Error: %.2f", 4, 0.01},
    {"Gps Hdg (T): %.2f", 6, Kind::U16, 0.01, "Error: %.2f", 8, 0.01},
    {"Gps Spd: %.2f", 10, Kind::U16, 0.01, "Error: %.2f", 12, 0.01},
    {"Gps Pos Error: %.2f", 14, Kind::U32, 0.01, nullptr, 0, 0},
    {"DR Hdg Rte: %.4f", 18, Kind::I16, 0.01, "Error: %.2f", 20, 0.01},
    {"DR Hdg (T): %.2f", 22, Kind::U16, 0.01, "Error: %.2f", 24, 0.01},
    {"DR Spd: %.2f", 26, Kind::U16, 0.01, "Error: %.2f", 28, 0.01},
    {"DR Pos Error: %.2f", 30, Kind::U32, 0.01, nullptr, 0, 0},
};

DrValueRow LabelRow(const ValueSpec& s) {
  return {Label(s.format), s.errorFormat != nullptr ? Label(s.errorFormat) : std::string()};
}

const char* PackageText(unsigned package) {
  switch (package) {
    case 0:
      return "Sensor Package: Gyro && Odo";
    case 1:
      return "Sensor Package: Wheel Speed && Odo";
    default:
      return "Sensor Package: Unknown";
  }
}

}  // namespace

// Labels shown before any record arrives: status lines end in a colon, and value rows carry only
// the label part of each format.
DrStatusTexts DrStatusInitialTexts() {
  DrStatusTexts t;
  for (std::size_t i = 0; i < 20; ++i) t.status[i] = std::string(kLines[i].name) + ":";
  for (std::size_t i = 0; i < 4; ++i) t.status[20 + i] = std::string(kDwsLines[i].name) + ":";
  for (std::size_t i = 0; i < std::size(kStateV1); ++i) t.state[i] = LabelRow(kStateV1[i]);
  t.state[6] = {"Dir:", ""};
  t.state[7] = LabelRow(kHeading);
  t.state[8] = {"Sensor Package:", ""};
  for (std::size_t i = 0; i < std::size(kStateV2); ++i) t.state[9 + i] = LabelRow(kStateV2[i]);
  for (std::size_t i = 0; i < kDrSubsysRows; ++i) t.subsys[i] = LabelRow(kSubsys[i]);
  return t;
}

std::array<std::string, kDrStatusLines> DrNavStatusLines(const zelvo::DrNavStatusRecord& r) {
  const Fields<zelvo::DrNavStatusRecord> f(r);
  std::array<std::string, kDrStatusLines> lines;
  for (std::size_t i = 0; i < 20; ++i) {
    const StatusLine& line = kLines[i];
    const unsigned value = line.wide ? f.U16(line.offset) : f.U8(line.offset);
    // A line is Invalid when any of its listed bits is set.
    lines[i] = LineText(line, value, (value & Mask(line)) != 0);
  }
  const double version = r.layoutVersion;
  if (version < 2.0) return lines;
  const unsigned dws[4] = {r.dwsHdgRateSfCal, r.dwsHdgRateSfUpd, r.dwsSpeedSfCal, r.dwsSpeedSfUpd};
  // DWS lines are Invalid for any non-zero value, not only for their listed bits.
  for (std::size_t i = 0; i < 4; ++i) lines[20 + i] = LineText(kDwsLines[i], dws[i], dws[i] != 0);
  return lines;
}

std::array<DrValueRow, kDrStateRows> DrNavStateRows(const zelvo::DrNavStateRecord& r) {
  const Fields<zelvo::DrNavStateRecord> f(r);
  std::array<DrValueRow, kDrStateRows> rows;
  for (std::size_t i = 0; i < std::size(kStateV1); ++i) rows[i] = Row(f, kStateV1[i]);
  // Byte 29 non-zero shows R, zero shows F.
  rows[6].value = Format("Dir: %s", f.U8(29) != 0 ? "R" : "F");
  rows[7] = Row(f, kHeading);
  const double version = r.layoutVersion;
  // Older layouts leave rows 8 on as default-constructed rows.
  if (version < 2.0) return rows;
  // Package byte 32: 0 and 1 are named, any other value shows Unknown.
  rows[8].value = PackageText(f.U8(32));
  for (std::size_t i = 0; i < std::size(kStateV2); ++i) rows[9 + i] = Row(f, kStateV2[i]);
  return rows;
}

std::array<DrValueRow, kDrSubsysRows> NavSubsysRows(const zelvo::NavSubsysRecord& r) {
  const Fields<zelvo::NavSubsysRecord> f(r);
  std::array<DrValueRow, kDrSubsysRows> rows;
  for (std::size_t i = 0; i < kDrSubsysRows; ++i) rows[i] = Row(f, kSubsys[i]);
  return rows;
}

}  // namespace zelvo::views
