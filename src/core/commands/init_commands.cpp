// Receiver initialisation, protocol switching and port commands.
#include "commands/init_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "settings/settings.h"

namespace zelvo {
namespace {

// Upper bound for the channel count in CheckCommonInit.
constexpr int kMaxChannels = 12;
constexpr std::int64_t kU32Max = 0xFFFFFFFFLL;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A stored text read as an integer: leading blanks and a sign, digits up to
// the first other character, 0 when there are none; clamped to 32 bits.
long StoredInt(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<long>(v);
}

// Unlike StoredInt, the upper clamp is the u32 maximum, since time of week is unsigned; negative
// values are kept so that CheckCommonInit can refuse them.
std::int64_t StoredTow(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < INT_MIN) v = INT_MIN;
  if (v > kU32Max) v = kU32Max;
  return v;
}

// Sends a signed value's two's-complement bits through the unsigned writer.
void PutI32(Payload& p, std::int32_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
}

// Week and time of week that an initialisation carries.
struct WeekTow {
  int week;
  std::uint32_t tow;
};

WeekTow ResolveWeekTow(const RcvrInitParams& p, const UtcTime& pcUtc, std::string* log) {
  // Without the PC clock the typed week and time of week are sent as they are; the check has
  // already limited tow to 0..4294967295, so the cast keeps its value.
  if (!p.usePcTime) return {p.week, static_cast<std::uint32_t>(p.tow)};
  PcWeekTow pc = WeekTowFromPcClock(pcUtc, p.utcOffset);
  // The line is empty unless the offset had to be replaced.
  if (log != nullptr) *log = pc.logLine;
  return {pc.week, pc.tow};
}

CheckMessage CheckCommonInit(int channels, int week, std::int64_t tow, int cfgBits) {
  // Fields are tested in order and the first failure returns, so the dialog gets a single message.
  if (channels < 1 || channels > kMaxChannels) return "Number of channels is out of range.";
  if (week < 0 || week > 0xFFFF) return "Week number is out of range (0 to 65535).";
  if (tow < 0 || tow > kU32Max) return "Time of week is out of range (0 to 4294967295).";
  if (cfgBits < 0 || cfgBits > 0xFF) return "Reset configuration bits are out of range (0 to 255).";
  return {};
}

}  // namespace

// The integer-range message that the other command files' checks share through CheckIntRange.
CheckMessage IntRangeMessage(long long lo, long long hi) {
  char text[96];
  std::snprintf(text, sizeof text, "Please enter an integer between %lld and %lld.", lo, hi);
  return text;
}

CheckMessage CheckIntRange(long long value, long long lo, long long hi) {
  if (value < lo || value > hi) return IntRangeMessage(lo, hi);
  return {};
}

UtcTime UtcFromUnixMs(std::int64_t unixMs) {
  std::int64_t seconds = unixMs / 1000;
  int ms = static_cast<int>(unixMs % 1000);
  // Division truncates toward zero, so a negative input leaves a negative remainder: -1 ms gives
  // seconds 0 and ms -1, corrected to second -1 and 999 ms.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r is the POSIX reentrant form: it fills the caller's tm in UTC instead of shared static
  // storage.
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

PcWeekTow WeekTowFromPcClock(const UtcTime& utc, int utcOffset) {
  PcWeekTow out;
  // Offsets of 60 s or more are replaced by 14 and reported through logLine; negative offsets pass
  // here and are refused by CheckRcvrInit instead.
  if (utcOffset > 59) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "ZelvoDemo: UTC offset > 59 seconds.  UTC offset = %d, using UTC offset = 14 "
                  "instead.\n",
                  utcOffset);
    out.logLine = line;
    utcOffset = 14;
  }
  // Days before each month in a non-leap year; February's leap day for the current year is added
  // separately below.
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Clamping keeps the table index within 0..11 even for an out-of-range month.
  const int month = utc.month < 1 ? 1 : (utc.month > 12 ? 12 : utc.month);
  // Days counted so that the GPS epoch (Sunday 6 January 1980) starts week 0.
  long days = static_cast<long>(utc.year) * 365 - 722705;
  // One extra day for each leap year from 1984 up to, but not including, the current year; the
  // current year's own leap day counts only from March on.
  for (int y = 1984; y < utc.year; y += 4)
    if (IsLeapYear(y)) ++days;
  days += kDaysBefore[month - 1];
  if (month > 2 && IsLeapYear(utc.year)) ++days;
  days += utc.day;
  long week = days / 7;
  const long dayOfWeek = days % 7;  // Sunday = 0
  // Seconds into the GPS week, with the GPS-UTC offset included.
  long seconds = utcOffset + utc.second + 60L * (utc.minute + 60L * utc.hour + 1440L * dayOfWeek);
  // The offset can push the time past the end of the week: Saturday 23:59:50 with an offset of 18
  // gives 6 x 86400 + 86390 + 18 = 604808, so the week advances and the seconds become 8.
  if (seconds > 604799) {
    seconds -= 604800;
    ++week;
  }
  out.week = static_cast<int>(week);
  // TOW is in hundredths of a second: 37 s and 456 ms give 3700 + 45 = 3745.
  out.tow = static_cast<std::uint32_t>(seconds * 100 + utc.millisecond / 10);
  return out;
}

RcvrInitParams RcvrInitFromSettings(const CRcvrInitSettings& s) {
  RcvrInitParams p;
  // Each stored text is parsed leniently, so text that is not a number becomes 0 instead of an
  // error.
  p.x = static_cast<std::int32_t>(StoredInt(s.posX));
  p.y = static_cast<std::int32_t>(StoredInt(s.posY));
  p.z = static_cast<std::int32_t>(StoredInt(s.posZ));
  p.clockOffset = static_cast<std::int32_t>(StoredInt(s.clkOffset));
  p.usePcTime = s.usePcTime != 0;
  p.utcOffset = s.utcOffset;
  p.week = s.wk;
  p.tow = StoredTow(s.tow);
  p.channels = s.chnlCnt;
  p.cfgBits = s.cfgBits;
  return p;
}

CheckMessage CheckRcvrInit(const RcvrInitParams& p) {
  // With the PC clock the typed week and time of week are replaced when the message is built, so 0
  // is checked in their place and only the offset must be valid.
  if (p.usePcTime && p.utcOffset < 0) return "UTC offset must not be negative.";
  return CheckCommonInit(p.channels, p.usePcTime ? 0 : p.week, p.usePcTime ? 0 : p.tow, p.cfgBits);
}

Payload BuildRcvrInit(const RcvrInitParams& p, const UtcTime& pcUtc, std::string* log) {
  const WeekTow wt = ResolveWeekTow(p, pcUtc, log);
  Payload out;
  // One MID byte, four 4-byte position and clock fields, a 4-byte TOW, a 2-byte week and two
  // single bytes: 25 bytes.
  out.reserve(25);
  PutU8(out, 128);
  PutI32(out, p.x);
  PutI32(out, p.y);
  PutI32(out, p.z);
  PutI32(out, p.clockOffset);
  PutU32(out, wt.tow);
  PutU16(out, static_cast<unsigned>(wt.week));
  PutU8(out, static_cast<unsigned>(p.channels));
  PutU8(out, static_cast<unsigned>(p.cfgBits));
  return out;
}

Payload BuildHotStart(const RcvrInitParams& p) {
  RcvrInitParams q = p;
  // Forcing the stored week and TOW means the empty UtcTime passed below is never read.
  q.usePcTime = false;
  // The two starts differ only in the reset byte: 0x40 here, 0x04 for the cold start.
  q.cfgBits = 0x40;
  return BuildRcvrInit(q, UtcTime{});
}

Payload BuildColdStart(const RcvrInitParams& p) {
  RcvrInitParams q = p;
  q.usePcTime = false;
  q.cfgBits = 0x04;
  return BuildRcvrInit(q, UtcTime{});
}

int NmeaResetType(int cfgBits) {
  // Test order settles overlapping bits: 0x40 beats everything, so 0x43 gives 1; 0x03 gives 3
  // before 0x02 alone is tested; 0x01 on its own matches nothing and gives 0.
  if (cfgBits & 0x40) return 1;
  if ((cfgBits & 0x03) == 0x03) return 3;
  if (cfgBits & 0x02) return 2;
  if (cfgBits & 0x04) return 4;
  if (cfgBits & 0x08) return 8;
  return 0;
}

std::vector<std::string> BuildRcvrInitNmea(const RcvrInitParams& p, const UtcTime& pcUtc,
                                           std::string* log) {
  char text[160];
  const int type = NmeaResetType(p.cfgBits);
  // Only a full initialisation carries position and time, so the PC clock and its log line are
  // consulted only for type 3.
  if (type == 3) {
    const WeekTow wt = ResolveWeekTow(p, pcUtc, log);
    // The NMEA form writes 12 channels, the value of kMaxChannels, and does not use p.channels.
    std::snprintf(text, sizeof text, "ROVA101,%d,%d,%d,%d,%lu,%d,%d,%d", static_cast<int>(p.x),
                  static_cast<int>(p.y), static_cast<int>(p.z), static_cast<int>(p.clockOffset),
                  static_cast<unsigned long>(wt.tow), wt.week, 12, 3);
  } else {
    // Every other reset type sends zeros for position, clock, time and week.
    std::snprintf(text, sizeof text, "ROVA101,0,0,0,0,0,0,%d,%d", 12, type);
  }
  std::vector<std::string> out;
  out.emplace_back(text);
  // Bit 0x20 of the reset byte chooses the argument of the second sentence.
  out.emplace_back((p.cfgBits & 0x20) ? "ROVA105,1" : "ROVA105,0");
  return out;
}

DrInitParams DrInitFromSettings(const CRcvrInitDrSettings& s) {
  DrInitParams p;
  p.lat = static_cast<std::int32_t>(StoredInt(s.drLat));
  p.lon = static_cast<std::int32_t>(StoredInt(s.drLong));
  p.alt = static_cast<std::int32_t>(StoredInt(s.drAlt));
  p.heading = static_cast<int>(StoredInt(s.drHdg));
  p.clockOffset = static_cast<std::int32_t>(StoredInt(s.clkOffset));
  p.tow = StoredTow(s.tow);
  p.week = s.wk;
  p.channels = s.chnlCnt;
  p.cfgBits = s.cfgBits;
  return p;
}

CheckMessage CheckDrInit(const DrInitParams& p) {
  // The heading goes into a 16-bit field, so both signed and unsigned 16-bit readings of it are
  // accepted.
  if (p.heading < -32768 || p.heading > 0xFFFF)
    return "Heading is out of range for its 16-bit field (-32768 to 65535).";
  return CheckCommonInit(p.channels, p.week, p.tow, p.cfgBits);
}

Payload BuildDrInit(const DrInitParams& p) {
  Payload out;
  // MID, SID, three 4-byte position fields, a 2-byte heading, clock offset, TOW, week, channels
  // and reset byte: 28 bytes.
  out.reserve(28);
  PutU8(out, 172);
  PutU8(out, 1);
  PutI32(out, p.lat);
  PutI32(out, p.lon);
  PutI32(out, p.alt);
  PutU16(out, static_cast<unsigned>(p.heading));
  PutI32(out, p.clockOffset);
  PutU32(out, static_cast<std::uint32_t>(p.tow));
  PutU16(out, static_cast<unsigned>(p.week));
  PutU8(out, static_cast<unsigned>(p.channels));
  PutU8(out, static_cast<unsigned>(p.cfgBits));
  return out;
}

CheckMessage CheckNmeaMode(const NmeaModeParams& p) {
  for (int rate : p.rates)
    if (rate < 0 || rate > 255) return "Update Rate must be 0 to 255";
  if (p.baud < 1 || p.baud > 0xFFFF) return "Baud rate must be 1 to 65535.";
  return {};
}

Payload BuildNmeaMode(const NmeaModeParams& p) {
  Payload out;
  out.reserve(24);
  PutU8(out, 129);
  PutU8(out, 2);
  // Each of the ten messages takes a rate byte and a checksum-flag byte, so with the MID, the mode
  // byte 2 and the 2-byte baud the payload is 24 bytes.
  for (int rate : p.rates) {
    PutU8(out, static_cast<unsigned>(rate));
    PutU8(out, p.checksums ? 1 : 0);
  }
  PutU16(out, static_cast<unsigned>(p.baud));
  return out;
}

CheckMessage CheckSwitchToBinary(std::string_view baud) {
  // Empty or one-character text is allowed because the builder substitutes 57600; otherwise only 2
  // to 7 decimal digits pass.
  if (baud.size() < 2) return {};  // the default rate is used
  if (baud.size() > 7) return "Baud rate must be a number.";
  for (char c : baud)
    if (c < '0' || c > '9') return "Baud rate must be a number.";
  return {};
}

std::string BuildSwitchToBinaryNmea(std::string_view baud) {
  // Uses the same threshold as the check, so a single digit such as "9" goes out as 57600.
  if (baud.size() < 2) baud = "57600";
  char text[64];
  std::snprintf(text, sizeof text, "ROVA100,0,%.*s,8,1,0",
                static_cast<int>(baud.size() > 16 ? 16 : baud.size()), baud.data());
  return text;
}

int ParityCode(std::string_view parity) {
  // Matching is exact and case-sensitive; CheckSerialPort refuses other strings, and here they
  // give 0, the same code as NONE.
  if (parity == "ODD") return 1;
  if (parity == "EVEN") return 2;
  return 0;
}

CheckMessage CheckSerialPort(const SerialPortParams& p) {
  if (p.baud < 1 || p.baud > kU32Max) return "Baud rate must be 1 to 4294967295.";
  if (p.dataBits != 7 && p.dataBits != 8) return "Data bits must be 7 or 8.";
  if (p.stopBits != 1 && p.stopBits != 2) return "Stop bits must be 1 or 2.";
  if (p.parity != "NONE" && p.parity != "ODD" && p.parity != "EVEN")
    return "Parity must be NONE, ODD or EVEN.";
  return {};
}

namespace {
// MID, 4-byte baud, data bits, stop bits, parity code and a trailing 0 byte: 9 bytes; only the MID
// tells the main and DGPS forms apart.
Payload BuildSerialPortMessage(int mid, const SerialPortParams& p) {
  Payload out;
  out.reserve(9);
  PutU8(out, static_cast<unsigned>(mid));
  PutU32(out, static_cast<std::uint32_t>(p.baud));
  PutU8(out, static_cast<unsigned>(p.dataBits));
  PutU8(out, static_cast<unsigned>(p.stopBits));
  PutU8(out, static_cast<unsigned>(ParityCode(p.parity)));
  PutU8(out, 0);
  return out;
}
}  // namespace

Payload BuildSetSerialPort(const SerialPortParams& p) {
  return BuildSerialPortMessage(134, p);
}
Payload BuildSetDgpsSerialPort(const SerialPortParams& p) {
  return BuildSerialPortMessage(145, p);
}

CheckMessage CheckKc2x(const Kc2xParams& p) {
  if (CheckMessage m = CheckIntRange(p.config, 0, 255); !m.empty()) return m;
  // The baud is checked but not sent: it is the rate the program's own port moves to afterwards.
  if (p.baud < 1) return "Baud rate must be a positive number.";
  return {};
}

Payload BuildKc2x(const Kc2xParams& p) {
  // Config was range-checked to 0..255, so the byte cast keeps it.
  return {180, static_cast<std::uint8_t>(p.config)};
}

std::string BuildKc2xNmea(const Kc2xParams& p) {
  char text[32];
  std::snprintf(text, sizeof text, "ROVA200,%d", p.config);
  return text;
}

}  // namespace zelvo
