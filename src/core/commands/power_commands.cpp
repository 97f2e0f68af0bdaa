// Operating mode, low-power, advanced power management and UART commands.
#include "commands/power_commands.h"

#include <cstdio>
#include <cstdlib>

namespace zelvo {
namespace {

// Largest value of an unsigned 32-bit field; parsed numbers are compared against it before they
// are cast to std::uint32_t.
constexpr std::int64_t kU32Max = 0xFFFFFFFFLL;

// A whole decimal number without sign or blanks; false for anything else.
bool ParseDecimal(std::string_view text, std::int64_t& out) {
  // Ten digits at most keeps the result below 10^10, well inside std::int64_t, so callers can
  // compare it with kU32Max without overflow. Empty text fails, and so does any sign, blank or
  // other non-digit.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Exact text match against a fixed list, returning the entry's position or -1; this is how combo
// selections are turned back into codes.
template <std::size_t N>
int IndexOf(const std::array<const char*, N>& list, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == list[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

CheckMessage CheckOpMode(const OpModeParams& p) {
  if (p.mode < 0 || p.mode > 5) return "Operating mode must be normal or test 1 to 5.";
  if (CheckMessage m = CheckIntRange(p.period, 1, 60000); !m.empty()) return m;
  return CheckIntRange(p.satellite, 1, 32);
}

Payload BuildOpMode(const OpModeParams& p) {
  Payload out{150};
  // Normal mode sends 0, and test modes 1..5 send 0x1E51..0x1E55, so test 3 gives 0x1E53.
  // Satellite and period follow as 16-bit fields.
  PutU16(out, p.mode == 0 ? 0 : 0x1E50 + static_cast<unsigned>(p.mode));
  PutU16(out, static_cast<unsigned>(p.satellite));
  PutU16(out, static_cast<unsigned>(p.period));
  // The stage-2 flag byte is added only when icdAbove23 is set, so the payload is 7 bytes
  // otherwise and 8 with it.
  if (p.icdAbove23) PutU8(out, p.test5Stage2 ? 1 : 0);
  return out;
}

CheckMessage CheckLowPower(const LowPowerParams& p, int targetSoftware) {
  if (p.mode < 0 || p.mode > 2) return "Low power mode must be 0 to 2.";
  std::int64_t updateRate = 0;
  std::int64_t onTime = 0;
  if (p.mode == 1) {
    // In mode 1 both texts must be list entries, and the numeric checks below rely on this.
    if (IndexOf(kLowPowerUpdateRates, p.updateRate) < 0) return "Select update rate from list";
    if (IndexOf(kLowPowerOnTimes, p.onTime) < 0) return "Select on-time from list";
  }
  // The on-time must parse as a 32-bit number in every mode, because BuildLowPower sends it
  // whatever the mode.
  if (!ParseDecimal(p.onTime, onTime) || onTime > kU32Max) return "Select on-time from list";
  if (p.fodPeriod < 10 || p.fodPeriod > 7200)
    return "Fix-On-Demand off time is out of range (10 to 7200-s).";
  if (p.mode == 1) {
    ParseDecimal(p.updateRate, updateRate);
    const bool restricted =
        targetSoftware == 8 || targetSoftware == 9 || targetSoftware == 10 || targetSoftware == 13;
    bool valid = true;
    // Target software 8, 9, 10 and 13 allow only rate 1 with an on-time of at most 300, or rate 2
    // with exactly 400. Other targets limit only rate 1, to 600, and accept any on-time for other
    // rates. So rate 2 with 400 passes everywhere, while rate 1 with 500 passes only outside the
    // restricted set.
    if (restricted)
      valid = (updateRate == 1 && onTime <= 300) || (updateRate == 2 && onTime == 400);
    else if (updateRate == 1)
      valid = onTime <= 600;
    if (!valid) return "PulserPower on-time is invalid with update rate.";
  }
  if (p.maxOffTime < 0 || p.maxOffTime > kU32Max)
    return "Maximum off time must be 0 to 4294967295 ms.";
  if (p.maxSearchTime < 0 || p.maxSearchTime > kU32Max)
    return "Maximum search time must be 0 to 4294967295 ms.";
  return {};
}

std::vector<Payload> BuildLowPower(const LowPowerParams& p) {
  std::int64_t onTime = 0;
  std::int64_t updateRate = 0;
  ParseDecimal(p.onTime, onTime);
  ParseDecimal(p.updateRate, updateRate);
  unsigned duty = 1000;
  // Duty is 1000 in mode 0 and 10 in mode 2. In mode 1 it is the on-time divided by the update
  // rate, so 400 at rate 2 gives 200; a zero rate gives 0 instead of dividing.
  if (p.mode == 1) duty = updateRate > 0 ? static_cast<unsigned>(onTime / updateRate) : 0;
  if (p.mode == 2) duty = 10;
  Payload pulse{151};
  // MID 151 gets the mode-2 flag, the duty and the on-time. MID 167 gets the off, search and
  // Fix-On-Demand times and the adaptive flag. The two are returned in that order.
  PutU16(pulse, p.mode == 2 ? 1 : 0);
  PutU16(pulse, duty);
  PutU32(pulse, static_cast<std::uint32_t>(onTime));
  Payload params{167};
  PutU32(params, static_cast<std::uint32_t>(p.maxOffTime));
  PutU32(params, static_cast<std::uint32_t>(p.maxSearchTime));
  PutU32(params, static_cast<std::uint32_t>(p.fodPeriod));
  PutU16(params, p.adaptive ? 1 : 0);
  return {pulse, params};
}

bool LowPowerStopsAutoDetect(const LowPowerParams& p) {
  std::int64_t updateRate = 0;
  // True only when the update rate text is a number above 4; text that does not parse gives false.
  return ParseDecimal(p.updateRate, updateRate) && updateRate > 4;
}

int ApmErrorCode(std::string_view text) {
  return IndexOf(kApmErrorTexts, text);
}

int ApmDutyCycleCode(std::string_view text) {
  // Accepts only digits followed by '%' and returns percent / 5, so "5%" gives 1, "50%" gives 10
  // and "95%" gives 19. Values off the 5% grid, outside 5..95 or with a leading zero give -1.
  if (text.size() < 2 || text.back() != '%') return -1;
  std::int64_t percent = 0;
  if (!ParseDecimal(text.substr(0, text.size() - 1), percent)) return -1;
  if (percent < 5 || percent > 95 || percent % 5 != 0) return -1;
  if (text[0] == '0') return -1;  // "05%" is not an entry
  return static_cast<int>(percent / 5);
}

// The record is the APM payload without its MID byte, so r[3] is the zero byte and is skipped.
// Codes outside the text lists leave the field at its initialiser. A time between fixes below 10
// is raised to 10, the lowest value CheckApm accepts.
ApmParams ApmFromRecord(const std::uint8_t r[10]) {
  ApmParams p;
  p.enabled = r[0] != 0;
  p.cycles = r[1];
  p.timeBetweenFixes = r[2] < 10 ? 10 : r[2];
  if (r[4] < kApmErrorTexts.size()) p.horizError = kApmErrorTexts[r[4]];
  if (r[5] < kApmErrorTexts.size()) p.vertError = kApmErrorTexts[r[5]];
  p.responseTime = r[6];
  if (r[7] < kApmAccuracyTexts.size()) p.accuracy = kApmAccuracyTexts[r[7]];
  // Duty code n maps back to n x 5 percent, the inverse of ApmDutyCycleCode.
  if (r[8] >= 1 && r[8] <= 19) p.dutyCycle = std::to_string(r[8] * 5) + "%";
  // Timing codes are 1-based in the record, matching the +1 in BuildApm.
  if (r[9] >= 1 && r[9] <= 2) p.timing = kApmTimingTexts[r[9] - 1];
  return p;
}

CheckMessage CheckApm(const ApmParams& p) {
  if (CheckMessage m = CheckIntRange(p.cycles, 0, 255); !m.empty()) return m;
  if (CheckMessage m = CheckIntRange(p.timeBetweenFixes, 10, 180); !m.empty()) return m;
  if (ApmErrorCode(p.horizError) < 0)
    return "Please select a maximum horizontal error from the list.";
  if (ApmErrorCode(p.vertError) < 0) return "Please select a maximum vertical error from the list.";
  if (CheckMessage m = CheckIntRange(p.responseTime, 0, 255); !m.empty()) return m;
  if (IndexOf(kApmAccuracyTexts, p.accuracy) < 0)
    return "Please select an accuracy priority from the list.";
  if (ApmDutyCycleCode(p.dutyCycle) < 0)
    return "Invalid value for Power Duty Cycle.\nPlease enter a value from 5-95% in 5% "
           "increments.";
  if (IndexOf(kApmTimingTexts, p.timing) < 0)
    return "Please select a timing priority from the list.";
  return {};
}

Payload BuildApm(const ApmParams& p) {
  // A disabled APM sends this constant payload whatever the other fields hold.
  if (!p.enabled) return {53, 0, 0, 10, 0, 0, 0, 0, 0, 20, 2, 0};
  // Each text field is turned back into its list position, so CheckApm must pass first, because a
  // -1 from a lookup would be cast to a byte.
  return {53,
          1,
          static_cast<std::uint8_t>(p.cycles),
          static_cast<std::uint8_t>(p.timeBetweenFixes),
          0,
          static_cast<std::uint8_t>(ApmErrorCode(p.horizError)),
          static_cast<std::uint8_t>(ApmErrorCode(p.vertError)),
          static_cast<std::uint8_t>(p.responseTime),
          static_cast<std::uint8_t>(IndexOf(kApmAccuracyTexts, p.accuracy)),
          static_cast<std::uint8_t>(ApmDutyCycleCode(p.dutyCycle)),
          static_cast<std::uint8_t>(IndexOf(kApmTimingTexts, p.timing) + 1),
          0};
}

// Paragraphs without hard line breaks inside sentences: the message box
// wraps them to its width.
const char* const kUartWarning =
    "THESE CONFIGURATION ITEMS ARE INTENDED FOR SDK USERS ONLY.\n\n"
    "Many settings are not supported in the default Zelvo reference designs. It is possible to "
    "lose communication with the receiver through improper use of this UART configuration "
    "screen. To regain communication, you can always remove the battery backup so that the ROM "
    "communication defaults are used.\n\n"
    "ASIC UARTs are not available during PulsePower 'CPU only' time periods.\n"
    "Identical protocols can not be used concurrently on multiple serial ports.\n"
    "HW reference designs support two serial ports.\n"
    "SW reference designs don't support User protocols.\n"
    "UARTs for which the 'Set' checkbox is not enabled will remain at their current settings.\n"
    "At least one command must be enabled to 'Set' for the command to be sent.\n\n"
    "The ZelvoDemo <--> Receiver UART selection is selectable so that ZelvoDemo can adjust "
    "communication parameters to match. Of course, if you have selected a protocol other than "
    "Zelvo Binary or NMEA, ZelvoDemo will not be able to decode the information.";

// Position of the text in kUartProtocols, which is also the protocol code sent; -1 when the text
// is not listed.
int UartProtocolCode(std::string_view text) {
  return IndexOf(kUartProtocols, text);
}

namespace {

// Index in kUartProtocols of the entry that marks a UART as unused; inactive UARTs are sent with
// this code.
constexpr int kNoIo = 5;

// A UART counts only when its Set box is ticked and its protocol is not the kNoIo entry. Only such
// UARTs are validated, checked for clashes and sent with their settings.
bool UartActive(const UartSetting& u) {
  return u.set && u.protocol != kUartProtocols[kNoIo];
}

// All five fields must be valid: a listed protocol, a baud of 1..kU32Max, 5..8 data bits, stop
// bits "1" or "2", and parity NONE, ODD or EVEN.
bool UartComplete(const UartSetting& u) {
  std::int64_t baud = 0;
  std::int64_t bits = 0;
  return UartProtocolCode(u.protocol) >= 0 && ParseDecimal(u.baud, baud) && baud > 0 &&
         baud <= kU32Max && ParseDecimal(u.dataBits, bits) && bits >= 5 && bits <= 8 &&
         (u.stopBits == "1" || u.stopBits == "2") &&
         (u.parity == "NONE" || u.parity == "ODD" || u.parity == "EVEN");
}

int ParityCodeOf(std::string_view parity) {
  if (parity == "ODD") return 1;
  if (parity == "EVEN") return 2;
  return 0;
}

}  // namespace

// The checks run in this order: field completeness for every active UART, duplicate protocols
// among active UARTs, at least one Set box, then the PC UART index. The first failure is returned.
CheckMessage CheckUart(const UartParams& p) {
  bool allValid = true;
  for (const UartSetting& u : p.uarts) allValid = allValid && (!UartActive(u) || UartComplete(u));
  // The message marks each UART as Valid or Invalid so the user sees which one to fix; inactive
  // UARTs always read Valid.
  if (!allValid) {
    std::string m =
        "Protocol, Baud, Data Bits, Stop Bits, and Parity must be Selected for\neach UART command "
        "that is 'Set' and Protocol selection is Not 'No I/O'.\n\n";
    for (std::size_t i = 0; i < p.uarts.size(); ++i) {
      const UartSetting& u = p.uarts[i];
      m += "Uart " + std::to_string(i) + ":  ";
      m += (!UartActive(u) || UartComplete(u)) ? "Valid\n" : "Invalid\n";
    }
    return m;
  }
  for (std::size_t i = 0; i < p.uarts.size(); ++i)
    for (std::size_t j = i + 1; j < p.uarts.size(); ++j)
      if (UartActive(p.uarts[i]) && UartActive(p.uarts[j]) &&
          p.uarts[i].protocol == p.uarts[j].protocol)
        return "Identical protocols can not be used concurrently on multiple UARTs.";
  // A UART that is Set with the kNoIo protocol counts here even though it is inactive, so a
  // command that only switches a port off can still be sent.
  bool anySet = false;
  for (const UartSetting& u : p.uarts) anySet = anySet || u.set;
  if (!anySet) return "At least one command must be enabled to 'Set' for the command to be sent.\n";
  if (p.pcUart < 0 || p.pcUart > 3) return "The PC's UART must be 0 to 3.";
  return {};
}

// Appends one 13-byte block per UART, in order: port number, or 255 when not Set; the protocol
// code twice; baud as u32; data bits; stop bits; parity; and two zero bytes. An inactive UART
// sends protocol kNoIo with zero baud, bits, stop bits and parity.
Payload BuildUart(const UartParams& p) {
  Payload out{165};
  for (std::size_t i = 0; i < p.uarts.size(); ++i) {
    const UartSetting& u = p.uarts[i];
    const bool active = UartActive(u);
    std::int64_t baud = 0;
    std::int64_t bits = 0;
    if (active) {
      ParseDecimal(u.baud, baud);
      ParseDecimal(u.dataBits, bits);
    }
    const unsigned protocol = active ? static_cast<unsigned>(UartProtocolCode(u.protocol)) : kNoIo;
    PutU8(out, u.set ? static_cast<unsigned>(i) : 255);
    PutU8(out, protocol);
    PutU8(out, protocol);
    PutU32(out, static_cast<std::uint32_t>(baud));
    PutU8(out, static_cast<unsigned>(bits));
    PutU8(out, active ? static_cast<unsigned>(u.stopBits == "2" ? 2 : 1) : 0);
    PutU8(out, active ? static_cast<unsigned>(ParityCodeOf(u.parity)) : 0);
    PutU16(out, 0);
  }
  return out;
}

// Baud of the UART chosen as the PC's link. It is 0 when the index is outside 0..3, when that UART
// is inactive, or when its baud does not parse.
std::int64_t UartPcBaud(const UartParams& p) {
  if (p.pcUart < 0 || p.pcUart > 3) return 0;
  const UartSetting& u = p.uarts[static_cast<std::size_t>(p.pcUart)];
  std::int64_t baud = 0;
  if (!UartActive(u) || !ParseDecimal(u.baud, baud)) return 0;
  return baud;
}

}  // namespace zelvo
