// Commands in words: each family's payload is read back into its builder's
// parameter struct, built again, and described only when the two agree.
#include "commands/command_words.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/almanac_upload.h"
#include "commands/dr_commands.h"
#include "commands/init_commands.h"
#include "commands/misc_commands.h"
#include "commands/nav_commands.h"
#include "commands/power_commands.h"
#include "messages/catalogue.h"

namespace zelvo {
namespace {

// The bytes of one payload, read big-endian.
class Reader {
 public:
  // Keeps a borrowed pointer and length: the caller's buffer must outlive the Reader, and nothing
  // is copied.
  Reader(const std::uint8_t* p, std::size_t n) : m_P(p), m_N(n) {}
  std::size_t Size() const { return m_N; }
  // Any offset at or past the end reads as 0. A short payload then yields zero fields instead of
  // an out-of-bounds read, and the later Is() check rejects it because the rebuilt size differs.
  unsigned U8(std::size_t at) const { return at < m_N ? m_P[at] : 0; }
  unsigned U16(std::size_t at) const { return U8(at) << 8 | U8(at + 1); }
  std::uint32_t U32(std::size_t at) const {
    // Two U16 reads, high half first: bytes 12 34 56 78 give 0x12345678.
    return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2);
  }
  // Reinterprets the big-endian word as two's complement, so 0xFFFFFFFF reads as -1.
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  // True when the builder's payload is exactly these bytes.
  bool Is(const Payload& built) const {
    // Size is compared first, so memcmp never runs past either buffer. A payload one byte longer
    // or shorter than the builder's output never matches.
    return built.size() == m_N && std::memcmp(built.data(), m_P, m_N) == 0;
  }

 private:
  const std::uint8_t* m_P;
  std::size_t m_N;
};

// The attribute lets the compiler check each call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf stops at the buffer, so any description longer than 255 characters comes back cut
  // short.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

template <std::size_t N>
const char* Pick(const char* const (&names)[N], unsigned i) {
  // An index past the table gives "?" instead of reading out of bounds, so any byte from a payload
  // can be passed in.
  return i < N ? names[i] : "?";
}

// The reset the configuration bits ask for, as the initialisation dialog
// names it.
std::string ResetText(int cfgBits, int channels) {
  // "snap start" is what remains when none of the mode bits below is set.
  const char* mode = "snap start";
  // The tests run in priority order, so the first match wins: 0x40 beats everything, and both low
  // bits together (0x03) are checked before 0x02 alone. For example, cfgBits 0x13 with 12 channels
  // gives "warm start (init), 12 channels, nav lib data".
  if (cfgBits & 0x40)
    mode = "hot start";
  else if ((cfgBits & 0x03) == 0x03)
    mode = "warm start (init)";
  else if (cfgBits & 0x02)
    mode = "warm start (no init)";
  else if (cfgBits & 0x04)
    mode = "cold start";
  else if (cfgBits & 0x08)
    mode = "factory reset";
  // The flags 0x10, 0x20 and 0x80 below are independent of the mode and are appended in that fixed
  // order.
  std::string s = Format("%s, %d channels", mode, channels);
  if (cfgBits & 0x10) s += ", nav lib data";
  if (cfgBits & 0x20) s += ", debug data";
  if (cfgBits & 0x80) s += ", system reset";
  return s;
}

std::string Parity(unsigned code) {
  // Only codes 1 and 2 have names; every other code, 0 included, reads as "no".
  return code == 1 ? "odd" : code == 2 ? "even" : "no";
}

// ---- one describer per family: the parameters, or "" ----------------------

std::string RcvrInit(const Reader& r) {
  // Each field is read from its fixed offset after the MID. The parameters are then rebuilt, and
  // the payload is described only if the rebuild reproduces it byte for byte.
  RcvrInitParams p;
  p.x = r.I32(1);
  p.y = r.I32(5);
  p.z = r.I32(9);
  p.clockOffset = r.I32(13);
  p.tow = r.U32(17);
  p.week = static_cast<int>(r.U16(21));
  p.channels = static_cast<int>(r.U8(23));
  p.cfgBits = static_cast<int>(r.U8(24));
  // The rebuild passes a default-constructed UtcTime, so a payload is described only when the
  // builder's output under that argument equals it.
  if (!r.Is(BuildRcvrInit(p, UtcTime{}))) return {};
  std::string s = ResetText(p.cfgBits, p.channels);
  // Only the warm-start-with-init case (both low bits set) adds the position and week to the text.
  if ((p.cfgBits & 0x03) == 0x03)
    s += Format(", position %d, %d, %d m, week %d", static_cast<int>(p.x), static_cast<int>(p.y),
                static_cast<int>(p.z), p.week);
  return s;
}

std::string DrInit(const Reader& r) {
  DrInitParams p;
  // The offsets start at 2 because byte 1 holds the SID that DrIn dispatched on.
  p.lat = r.I32(2);
  p.lon = r.I32(6);
  p.alt = r.I32(10);
  p.heading = static_cast<int>(r.U16(14));
  p.clockOffset = r.I32(16);
  p.tow = r.U32(20);
  p.week = static_cast<int>(r.U16(24));
  p.channels = static_cast<int>(r.U8(26));
  p.cfgBits = static_cast<int>(r.U8(27));
  if (!r.Is(BuildDrInit(p))) return {};
  return ResetText(p.cfgBits, p.channels);
}

std::string NmeaMode(const Reader& r) {
  NmeaModeParams p;
  // Rates sit in every other byte from offset 2, and checksums is taken from byte 3, the byte
  // after the first rate. The rebuild then confirms the layout as a whole.
  for (std::size_t i = 0; i < p.rates.size(); ++i) p.rates[i] = static_cast<int>(r.U8(2 + 2 * i));
  p.checksums = r.U8(3) != 0;
  p.baud = static_cast<int>(r.U16(22));
  if (!r.Is(BuildNmeaMode(p))) return {};
  std::string s;
  for (std::size_t i = 0; i < p.rates.size(); ++i)
    if (p.rates[i] != 0) s += Format("%s %d s, ", kNmeaRateNames[i], p.rates[i]);
  s += Format("%d baud", p.baud);
  if (!p.checksums) s += ", no checksums";
  return s;
}

std::string SerialPort(const Reader& r) {
  SerialPortParams p;
  p.baud = r.U32(1);
  p.dataBits = static_cast<int>(r.U8(5));
  p.stopBits = static_cast<int>(r.U8(6));
  const unsigned parity = r.U8(7);
  // Byte 7 is turned back into the parity text the builder takes. Any code other than 1 or 2
  // becomes "NONE", so the rebuild fails unless that byte matches what "NONE" encodes.
  p.parity = parity == 1 ? "ODD" : parity == 2 ? "EVEN" : "NONE";
  // MIDs 134 and 145 share this layout; the MID byte picks which builder must reproduce the
  // payload.
  const Payload built = r.U8(0) == 134 ? BuildSetSerialPort(p) : BuildSetDgpsSerialPort(p);
  if (!r.Is(built)) return {};
  return Format("%lld baud, %d data bits, %s parity, %d stop bit%s", static_cast<long long>(p.baud),
                p.dataBits, Parity(parity).c_str(), p.stopBits, p.stopBits == 1 ? "" : "s");
}

std::string ModeMask(const Reader& r) {
  // The receiver's report has the payload's layout.
  if (r.Size() != 14) return {};
  std::uint8_t body[14];
  for (std::size_t i = 0; i < sizeof body; ++i) body[i] = static_cast<std::uint8_t>(r.U8(i));
  ModeMaskParams p;
  // Parsing alone does not prove the payload well formed: the rebuilt payload must match too.
  if (!ModeMaskFromReport(body, sizeof body, p) || !r.Is(BuildModeMask(p))) return {};
  static const char* const kDegraded[] = {"direction then clock hold", "clock then direction hold",
                                          "direction hold only", "clock hold only", "disabled"};
  static const char* const kHold[] = {"automatic", "always", "disabled"};
  // Modes past the end of kDegraded, or of kHold below, read as "?" through Pick.
  std::string s = Format("degraded %s, %d s",
                         Pick(kDegraded, static_cast<unsigned>(p.degradedMode)), p.degradedTimeout);
  if (p.drEnabled)
    s += Format(", dead reckoning %d s", p.drTimeout);
  else
    s += ", no dead reckoning";
  s += Format(", altitude hold %s", Pick(kHold, static_cast<unsigned>(p.altHoldMode)));
  // The altitude is printed when the hold mode is 1 or the altitude source is 1; otherwise it is
  // omitted.
  if (p.altHoldMode == 1 || p.altSource == 1) s += Format(" at %d m", p.altitude);
  s += Format(", track smoothing %s", OnOff(p.trackSmoothing));
  return s;
}

std::string DopMask(const Reader& r) {
  DopMaskParams p;
  p.mode = static_cast<int>(r.U8(1));
  p.gdop = static_cast<int>(r.U8(2));
  p.pdop = static_cast<int>(r.U8(3));
  p.hdop = static_cast<int>(r.U8(4));
  if (!r.Is(BuildDopMask(p))) return {};
  // Each mode names only the masks it uses. Mode 0 prints both PDOP and HDOP, and any mode above 3
  // reads as "no DOP mask".
  switch (p.mode) {
    case 0:
      return Format("auto PDOP/HDOP, PDOP %d, HDOP %d", p.pdop, p.hdop);
    case 1:
      return Format("PDOP %d", p.pdop);
    case 2:
      return Format("HDOP %d", p.hdop);
    case 3:
      return Format("GDOP %d", p.gdop);
    default:
      return "no DOP mask";
  }
}

std::string DgpsMode(const Reader& r) {
  DgpsModeParams p;
  p.mode = static_cast<int>(r.U8(1));
  p.timeout = static_cast<int>(r.U8(2));
  if (!r.Is(BuildDgpsMode(p))) return {};
  // A mode byte above 2 falls outside this table and shows as "?".
  static const char* const kModes[] = {"automatic", "exclusive", "never use"};
  return Format("%s, timeout %d s", Pick(kModes, static_cast<unsigned>(p.mode)), p.timeout);
}

std::string ElevationMask(const Reader& r) {
  ElevationMaskParams p;
  // Angles travel as signed tenths of a degree: 0xFF9C reads as -100, which is -10.0. Only the
  // navigation angle is shown, although both must survive the rebuild.
  p.tracking = static_cast<std::int16_t>(r.U16(1)) / 10.0;
  p.navigation = static_cast<std::int16_t>(r.U16(3)) / 10.0;
  if (!r.Is(BuildElevationMask(p))) return {};
  return Format("elevation mask %.1f deg", p.navigation);
}

std::string PowerMask(const Reader& r) {
  PowerMaskParams p;
  p.tracking = static_cast<int>(r.U8(1));
  p.navigation = static_cast<int>(r.U8(2));
  if (!r.Is(BuildPowerMask(p))) return {};
  return Format("power mask %d dBHz", p.navigation);
}

std::string StaticNav(const Reader& r) {
  StaticNavParams p;
  p.enable = r.U8(1) != 0;
  if (!r.Is(BuildStaticNav(p))) return {};
  return p.enable ? "enabled" : "disabled";
}

std::string DgpsSource(const Reader& r) {
  DgpsSourceParams p;
  p.source = static_cast<int>(r.U8(1));
  p.frequency = r.U32(2);
  // A zero frequency or bit rate is read back as auto scan, so the rebuild sees the same flag the
  // builder would have been given.
  p.frequencyAutoScan = p.frequency == 0;
  p.bitRate = static_cast<int>(r.U8(6));
  p.bitRateAutoScan = p.bitRate == 0;
  if (!r.Is(BuildDgpsSource(p))) return {};
  static const char* const kSources[] = {"none", "SBAS", "external RTCM", "internal beacon"};
  std::string s = Pick(kSources, static_cast<unsigned>(p.source));
  // Frequency and bit rate are printed only for source 3, the internal beacon.
  if (p.source == 3) {
    s += p.frequencyAutoScan ? ", frequency auto scan"
                             : Format(", %lld Hz", static_cast<long long>(p.frequency));
    s += p.bitRateAutoScan ? ", bit rate auto scan" : Format(", %d bps", p.bitRate);
  }
  return s;
}

std::string Sbas(const Reader& r) {
  SbasParams p;
  p.prn = static_cast<int>(r.U8(1));
  p.mode = static_cast<int>(r.U8(2));
  // Only bit 0 of byte 3 is kept. A payload with other bits set fails the rebuild unless the
  // builder sets them too.
  p.timeoutSource = static_cast<int>(r.U8(3) & 1);
  if (!r.Is(BuildSbas(p))) return {};
  std::string s = p.prn == 0 ? "PRN auto scan" : Format("PRN %d", p.prn);
  s += p.mode == 1 ? ", integrity mode" : ", testing mode";
  s += p.timeoutSource == 1 ? ", user timeout" : ", default timeout";
  return s;
}

std::string MsgRate(const Reader& r) {
  MsgRateParams p;
  p.sendNow = r.U8(1) != 0;
  p.rate = static_cast<int>(r.U8(3));
  p.index = -1;
  // Searches the whole table for the entry whose MID equals byte 2. If several entries match, the
  // last one wins; if none match, the index stays -1 and the payload is not described.
  for (int i = 0; i < kMsgRateEntries; ++i)
    if (MsgRateMid(i) == static_cast<int>(r.U8(2))) p.index = i;
  if (p.index < 0 || !r.Is(BuildMsgRate(p))) return {};
  const int mid = MsgRateMid(p.index);
  std::string s = p.index == kMsgRateDebugIndex ? Format("debug data %s", OnOff(p.rate != 0))
                                                : Format("MID %d every %d s", mid, p.rate);
  // A zero rate on an ordinary entry replaces the "every 0 s" text with "off"; the debug entry has
  // already said on or off.
  if (p.index != kMsgRateDebugIndex && p.rate == 0) s = Format("MID %d off", mid);
  if (p.sendNow) s += ", send now";
  return s;
}

std::string PollCmdParams(const Reader& r) {
  PollCmdParamsParams p;
  p.mid = static_cast<int>(r.U8(1));
  if (!r.Is(BuildPollCmdParams(p))) return {};
  // The catalogue label, when there is one, is added in parentheses after the MID number.
  const char* label = GetMidLabelText(p.mid, 0);
  return label != nullptr ? Format("MID %d (%s)", p.mid, label) : Format("MID %d", p.mid);
}

std::string OpMode(const Reader& r) {
  OpModeParams p;
  const unsigned word = r.U16(1);
  // Word 0 means mode 0; any other word is offset by 0x1E50, so 0x1E53 reads as mode 3. Words
  // outside the resulting 0..5 are rejected on the next lines.
  p.mode = word == 0 ? 0 : static_cast<int>(word) - 0x1E50;
  p.satellite = static_cast<int>(r.U16(3));
  p.period = static_cast<int>(r.U16(5));
  // An 8-byte payload is taken as the longer layout that carries the stage-2 byte; the rebuild
  // confirms the choice.
  p.icdAbove23 = r.Size() == 8;
  p.test5Stage2 = r.U8(7) != 0;
  if (p.mode < 0 || p.mode > 5 || !r.Is(BuildOpMode(p))) return {};
  if (p.mode == 0) return "normal";
  std::string s = Format("test %d, SV %d, %d s", p.mode, p.satellite, p.period);
  if (p.icdAbove23 && p.mode == 5) s += Format(", stage 2 %s", OnOff(p.test5Stage2));
  return s;
}

std::string PulsePower(const Reader& r) {
  // MID 151 alone: mode, duty cycle and on-time.
  const unsigned fod = r.U16(1);
  const unsigned duty = r.U16(3);
  const std::uint32_t onTime = r.U32(5);
  // The size is checked here, after the reads; reads past a short payload return 0 through U8.
  if (r.Size() != 9) return {};
  // Fix-On-Demand and a duty of 1000 are named without rebuilding, since neither passes through
  // the builder here.
  if (fod == 1) return "Fix-On-Demand";
  if (duty == 1000) return "continuous power";
  LowPowerParams p;
  p.mode = 1;
  p.onTime = std::to_string(onTime);
  // The update rate is recovered only when on-time divides evenly by duty: on-time 300 with duty
  // 100 gives "3", while 250 with duty 100 gives "0".
  p.updateRate = duty > 0 && onTime % duty == 0 ? std::to_string(onTime / duty) : "0";
  // BuildLowPower yields more than one payload. This MID is compared with the first one, and MID
  // 167 in LpAcq with the last.
  if (!r.Is(BuildLowPower(p).front())) return {};
  return Format("PulsePower, %u ms on every %s s", static_cast<unsigned>(onTime),
                p.updateRate.c_str());
}

std::string LpAcq(const Reader& r) {
  LowPowerParams p;
  p.maxOffTime = r.U32(1);
  p.maxSearchTime = r.U32(5);
  p.fodPeriod = static_cast<int>(r.U32(9));
  p.adaptive = r.U16(13) != 0;
  if (!r.Is(BuildLowPower(p).back())) return {};
  return Format("max off %lld ms, max search %lld ms, Fix-On-Demand period %d s, adaptive %s",
                static_cast<long long>(p.maxOffTime), static_cast<long long>(p.maxSearchTime),
                p.fodPeriod, OnOff(p.adaptive));
}

std::string Apm(const Reader& r) {
  // A 12-byte payload holds the MID, a 10-byte record from offset 1, and one byte that only the
  // rebuild checks.
  if (r.Size() != 12) return {};
  std::uint8_t record[10];
  for (std::size_t i = 0; i < 10; ++i) record[i] = static_cast<std::uint8_t>(r.U8(1 + i));
  const ApmParams p = ApmFromRecord(record);
  // A disabled record still has to rebuild exactly before it is called "disabled".
  if (!p.enabled) return r.Is(BuildApm(p)) ? "disabled" : "";
  if (!r.Is(BuildApm(p))) return {};
  return Format("enabled, %d s between fixes, horizontal error %s, duty cycle %s",
                p.timeBetweenFixes, p.horizError.c_str(), p.dutyCycle.c_str());
}

std::string Uart(const Reader& r) {
  // Four 12-byte blocks follow the MID, one per UART, 49 bytes in all.
  if (r.Size() != 1 + 4 * 12) return {};
  std::string s;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = 1 + 12 * i;
    // A block whose first byte is 255 is left out; when all four are, the result is "no UART set".
    if (r.U8(at) == 255) continue;
    if (!s.empty()) s += "; ";
    const unsigned protocol = r.U8(at + 1);
    s +=
        Format("UART %zu %s", i, protocol < kUartProtocols.size() ? kUartProtocols[protocol] : "?");
    // Protocol 5 prints no line settings. For the others, data bits come from byte 7, stop bits
    // from byte 8, and the parity letter from byte 9, where 0, 1 and 2 select N, O and E and any
    // other value falls back to N.
    if (protocol != 5)
      s += Format(" %lu baud %u%c%u", static_cast<unsigned long>(r.U32(at + 3)), r.U8(at + 7),
                  "NOE"[r.U8(at + 9) <= 2 ? r.U8(at + 9) : 0], r.U8(at + 8));
  }
  return s.empty() ? "no UART set" : s;
}

std::string SetEphemeris(const Reader& r) {
  // The size check comes first, so the word loop below only reads inside the payload.
  if (r.Size() != kSetEphemerisBytes) return {};
  EphemerisWords words{};
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(r.U16(1 + 2 * i));
  if (!r.Is(BuildSetEphemeris(words))) return {};
  // The first word of a satellite's line is its number.
  return Format("SV %u", static_cast<unsigned>(words[0]));
}

std::string SetAlmanac(const Reader& r) {
  // Only the size is checked here; there is no rebuild comparison.
  if (r.Size() != kSetAlmanacBytes) return {};
  int satellites = 0;
  // A slot counts when any of its 14 words is non-zero, so an all-zero record is taken as an empty
  // slot.
  for (int slot = 0; slot < kAlmanacSlots; ++slot) {
    bool any = false;
    for (int w = 0; w < kAlmanacWords; ++w)
      any = any || r.U16(1 + 2 * static_cast<std::size_t>(slot * kAlmanacWords + w)) != 0;
    if (any) ++satellites;
  }
  return Format("%d satellites", satellites);
}

std::string PollEphemeris(const Reader& r) {
  // Both 2- and 3-byte polls are accepted; satellite 0 asks for every satellite.
  if (r.Size() != 2 && r.Size() != 3) return {};
  const unsigned sv = r.U8(1);
  return sv == 0 ? "all satellites" : Format("SV %u", sv);
}

std::string PeekPoke(const Reader& r) {
  if (r.Size() != 11) return {};
  PeekPokeParams p;
  p.poke = r.U8(1) != 0;
  p.size = static_cast<int>(r.U8(2));
  // Address and value are turned into hex text because that is the form the builder takes. The
  // rebuild therefore also checks that they round-trip.
  p.address = Format("%X", static_cast<unsigned>(r.U32(3)));
  p.value = Format("%X", static_cast<unsigned>(r.U32(7)));
  if (!r.Is(BuildPeekPoke(p, 0))) return {};
  if (p.poke)
    return Format("poke %d bytes at 0x%s = 0x%s", p.size, p.address.c_str(), p.value.c_str());
  return Format("peek %d byte%s at 0x%s", p.size, p.size == 1 ? "" : "s", p.address.c_str());
}

std::string DrIn(const Reader& r) {
  // Byte 1 is the SID, and each sub-command has its own layout after it.
  switch (r.U8(1)) {
    case 1:
      return DrInit(r);
    case 2: {
      static const char* const kModes[] = {
          "GPS navigation only", "DR navigation with stored or default calibration",
          "DR navigation with current GPS calibration", "DR navigation only"};
      // The mode is never decoded from a byte: each of the four modes is built, and the first
      // exact match is named.
      for (int mode = 0; mode < 4; ++mode)
        if (r.Is(BuildDrNavMode({mode}))) return Pick(kModes, static_cast<unsigned>(mode));
      return {};
    }
    case 3: {
      const DrGyroCalParams p{static_cast<int>(r.U8(2))};
      if (!r.Is(BuildDrGyroCal(p))) return {};
      if (p.choice == 0) return "start gyro bias calibration";
      if (p.choice == 1) return "start gyro scale factor calibration";
      // Choices other than 0 and 1 rebuild fine but have no name, so only the number is shown.
      return Format("choice %d", p.choice);
    }
    case 4: {
      DrSensorParams p;
      p.speedScale = static_cast<int>(r.U8(2));
      // Bias travels in units of 0.0001 V and scale in units of 0.001 mV/(deg/s); the rebuild
      // checks the round trip through double.
      p.gyroBias = r.U16(3) / 10000.0;
      p.gyroScale = r.U16(5) / 1000.0;
      if (!r.Is(BuildDrSensorParams(p))) return {};
      return Format("speed scale %d, gyro bias %.4f V, gyro scale %.3f mV/(deg/s)", p.speedScale,
                    p.gyroBias, p.gyroScale);
    }
    case 16: {
      // No builder is compared here, only the length, so every field is read at a fixed offset.
      if (r.Size() != kDrInitialUserInputBytes) return {};
      const unsigned flags = r.U8(2);
      std::string s;
      // Bit 0 adds position (degrees times 1e7, altitude in centimetres) and bit 1 adds heading in
      // hundredths; with neither bit set the text is "nothing given".
      if (flags & 1)
        s = Format("position %.7f, %.7f deg, %.2f m", r.I32(3) / 1e7, r.I32(7) / 1e7,
                   r.I32(11) / 100.0);
      if (flags & 2) s += Format("%sheading %.2f deg", s.empty() ? "" : ", ", r.U16(19) / 100.0);
      return s.empty() ? "nothing given" : s;
    }
    case 17: {
      DrGenericSensorParams p;
      for (std::size_t g = 0; g < p.groups.size(); ++g) {
        // Each group is 13 bytes: one kind byte, then three 32-bit values.
        const std::size_t at = 2 + 13 * g;
        p.groups[g].kind = static_cast<int>(r.U8(at));
        for (std::size_t v = 0; v < 3; ++v) p.groups[g].values[v] = r.U32(at + 1 + 4 * v);
      }
      if (!r.Is(BuildDrGenericSensorSet(p))) return {};
      // Only the first five kinds are named; the values are checked through the rebuild alone.
      return Format("kinds %d, %d, %d, %d, %d", p.groups[0].kind, p.groups[1].kind,
                    p.groups[2].kind, p.groups[3].kind, p.groups[4].kind);
    }
    default:
      return {};
  }
}

std::string Agc(const Reader& r) {
  switch (r.U8(1)) {
    case 1: {
      const IfBwParams p{static_cast<int>(r.U8(2))};
      // A mode that rebuilds but is neither 0 nor 1 still yields an empty description.
      return r.Is(BuildIfBw(p)) ? (p.mode == 0 ? "wide" : p.mode == 1 ? "narrow" : "") : "";
    }
    case 2: {
      const RfPowerParams p{static_cast<int>(r.U8(2))};
      return r.Is(BuildRfPower(p)) ? (p.mode == 0 ? "normal" : p.mode == 1 ? "low" : "") : "";
    }
    case 165: {
      const IfTestPointParams p{static_cast<int>(r.U8(2))};
      // The test-point byte is bounds-checked against kIfTestPoints before it is used as an index.
      return r.Is(BuildIfTestPoint(p)) && r.U8(2) < kIfTestPoints.size() ? kIfTestPoints[r.U8(2)]
                                                                         : "";
    }
    case 166: {
      AgcParams p;
      p.value = Format("%X", static_cast<unsigned>(r.U32(2)));
      return r.Is(BuildAgc(p)) ? "value 0x" + p.value : "";
    }
    default:
      return {};
  }
}

std::string SeaInput(const Reader& r) {
  // Only SID 2 at exactly 6 bytes is described; all 32 mask bits set reads as "all satellites".
  if (r.U8(1) == 2 && r.Size() == 6) {
    const std::uint32_t mask = r.U32(2);
    return mask == 0xFFFFFFFFu ? "all satellites" : Format("satellites 0x%08X", mask);
  }
  return {};
}

// Names of the families whose catalogue labels are symbolic, as the menus
// call them.
struct SidLabel {
  int mid;
  int sid;
  const char* label;
};
// Searched before the catalogue, so these names take precedence for the listed MID and SID pairs.
constexpr SidLabel kSidLabels[] = {
    {172, 1, "ZelvoDR Initialization"},
    {172, 2, "Navigation Mode Control"},
    {172, 3, "Gyro Factory Calibration"},
    {172, 4, "DR Sensor's Parameters"},
    {172, 5, "Poll DR Validity"},
    {172, 6, "Poll Gyro Factory Calibration"},
    {172, 7, "Poll Sensor's Parameters"},
    {172, 16, "Set DR Initial User Input"},
    {172, 17, "Set Generic Sensor Parameters"},
    {172, 18, "Poll Generic Sensor Parameters"},
    {201, 0, "Poll Bluetooth Address"},
    {201, 1, "Poll Num Paired Devices"},
    {201, 2, "Get Paired Device"},
    {201, 3, "Get Dynamic Config"},
    {232, 0, "Set Receiver Configuration"},
    {232, 1, "Provide Ephemeris and Iono"},
    {232, 2, "Poll Ephemeris State"},
    {232, 255, "Disable Broadcast Ephemeris"},
    {233, 1, "IF BW Mode"},
    {233, 2, "RF Power Mode"},
    {233, 10, "Poll AGC IF Bandwidth Mode"},
    {233, 11, "Poll AGC RF Power Mode"},
    {233, 165, "IF Test Point Access Mode"},
    {233, 166, "External/Internal AGC"},
};

std::string Label(const Reader& r) {
  const int mid = static_cast<int>(r.U8(0));
  // BT input carries its SID in the third byte, the others in the second.
  const int sid = static_cast<int>(mid == 201 ? r.U8(2) : r.U8(1));
  for (const SidLabel& l : kSidLabels)
    if (l.mid == mid && l.sid == sid) return l.label;
  switch (mid) {
    case 53:
      return "Advanced Power Management";
    case 180:
      return "Switch KC2x SW Config";
    case 224:
      return "Peek/Poke Memory";
    default:
      break;
  }
  // Fallback order: the table above, the three fixed MIDs, then the catalogue, and last the bare
  // "MID n".
  if (const char* label = GetMidLabelText(mid, sid)) return label;
  return Format("MID %d", mid);
}

std::string Parameters(const Reader& r) {
  // Dispatch is on the MID byte alone. An empty result means the payload did not match what the
  // matching builder would send, or that the MID has no describer.
  switch (r.U8(0)) {
    case 53:
      return Apm(r);
    case 128:
      return RcvrInit(r);
    case 129:
      return NmeaMode(r);
    case 130:
      return SetAlmanac(r);
    case 133:
      return DgpsSource(r);
    case 134:
    case 145:
      return SerialPort(r);
    case 135:
      // A fixed command: the payload must equal the builder's output exactly.
      return r.Is(BuildFixed(FixedCommand::kUser1Protocol)) ? "User1" : "";
    case 136:
      return ModeMask(r);
    case 137:
      return DopMask(r);
    case 138:
      return DgpsMode(r);
    case 139:
      return ElevationMask(r);
    case 140:
      return PowerMask(r);
    case 143:
      return StaticNav(r);
    case 147:
      return PollEphemeris(r);
    case 149:
      return SetEphemeris(r);
    case 150:
      return OpMode(r);
    case 151:
      return PulsePower(r);
    case 165:
      return Uart(r);
    case 166:
      return MsgRate(r);
    case 167:
      return LpAcq(r);
    case 168:
      return PollCmdParams(r);
    case 170:
      return Sbas(r);
    case 172:
      return DrIn(r);
    case 180: {
      Kc2xParams p;
      p.config = static_cast<int>(r.U8(1));
      return r.Is(BuildKc2x(p)) ? Format("config %d", p.config) : "";
    }
    case 201:
      // Only SID 2 (paired device) at 4 bytes carries a parameter; other MID 201 payloads get a
      // label but no parameters.
      if (r.Size() == 4 && r.U8(2) == 2) {
        const BtPairedParams p{static_cast<int>(r.U8(3))};
        return r.Is(BuildBtPaired(p)) ? Format("device %d", p.index) : "";
      }
      return {};
    case 224:
      return PeekPoke(r);
    case 232:
      return SeaInput(r);
    case 233:
      return Agc(r);
    default:
      return {};
  }
}

// The comma-separated fields of a sentence, without "$", checksum and line end.
std::vector<std::string> Fields(std::string_view sentence) {
  // Strips "$", then cuts at the first "*", "\r" or "\n", so the checksum and line end never
  // become part of a field.
  if (!sentence.empty() && sentence.front() == '$') sentence.remove_prefix(1);
  const std::size_t end = sentence.find_first_of("*\r\n");
  if (end != std::string_view::npos) sentence = sentence.substr(0, end);
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = sentence.find(',', start);
    // When no comma is left, comma - start wraps to a huge count and substr takes the rest. Even
    // an empty sentence therefore yields one empty field, so the result is never empty.
    fields.emplace_back(sentence.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

int Int(const std::vector<std::string>& f, std::size_t i) {
  // A missing field or non-numeric text reads as 0 through atoi.
  return i < f.size() ? std::atoi(f[i].c_str()) : 0;
}

}  // namespace

CommandWords DescribeBinaryCommand(const std::uint8_t* payload, std::size_t length) {
  // A null or empty payload returns a default CommandWords, with no label read.
  if (payload == nullptr || length == 0) return {};
  const Reader r(payload, length);
  return {Label(r), Parameters(r)};
}

CommandWords DescribeNmeaCommand(std::string_view sentence) {
  const std::vector<std::string> f = Fields(sentence);
  // Always present: Fields returns at least one element, even for empty input.
  const std::string& address = f.front();
  static const char* const kQueried[] = {"GGA", "GLL", "GSA", "GSV", "RMC", "VTG"};
  // Each address is recognised only with its exact field count; any other count falls through to
  // the final return, which keeps the bare address as the label.
  if (address == "ROVA100" && f.size() == 6)
    return {"Switch to Zelvo Protocol",
            Format("%d baud, %d data bits, %s parity, %d stop bit%s", Int(f, 2), Int(f, 3),
                   Parity(static_cast<unsigned>(Int(f, 5))).c_str(), Int(f, 4),
                   Int(f, 4) == 1 ? "" : "s")};
  if (address == "ROVA101" && f.size() == 9) {
    const int type = Int(f, 8);
    // The type is an index into this table; the "?" entries and types past 8 have no name.
    static const char* const kTypes[] = {
        "snap start", "hot start", "warm start (no init)", "warm start (init)", "cold start", "?",
        "?",          "?",         "factory reset"};
    std::string s = Format("%s, %d channels", Pick(kTypes, static_cast<unsigned>(type)), Int(f, 7));
    // Only type 3 carries a position and week in fields 1 to 3 and 6.
    if (type == 3)
      s += Format(", position %d, %d, %d m, week %d", Int(f, 1), Int(f, 2), Int(f, 3), Int(f, 6));
    return {"Initialize Data Source", s};
  }
  if (address == "ROVA103" && f.size() >= 4) {
    const int which = Int(f, 1);
    const char* name = Pick(kQueried, static_cast<unsigned>(which));
    // Field 2 equal to 1 means a one-off query; otherwise field 3 is the rate in seconds.
    if (Int(f, 2) == 1) return {"NMEA Query/Rate Control", Format("query %s", name)};
    return {"NMEA Query/Rate Control", Format("%s every %d s", name, Int(f, 3))};
  }
  if (address == "ROVA105" && f.size() == 2)
    return {"NMEA Debug Messages", Int(f, 1) != 0 ? "on" : "off"};
  if (address == "ROVA113" && f.size() == 3) {
    const int mode = Int(f, 2);
    // A first field that is neither 1 nor 2 falls through to the final return.
    if (Int(f, 1) == 1) return {"IF BW Mode", mode == 0 ? "wide" : "narrow"};
    if (Int(f, 1) == 2) return {"RF Power Mode", mode == 0 ? "normal" : "low"};
  }
  if (address == "ROVA200" && f.size() == 2)
    return {"Switch KC2x SW Config", Format("config %d", Int(f, 1))};
  // Unknown or malformed sentences keep their address as the label, with no parameters.
  return {address, {}};
}

}  // namespace zelvo
