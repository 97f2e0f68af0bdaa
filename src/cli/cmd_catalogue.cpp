// The receiver commands of `zelvocli cmd`, each built by the core's
// builders from KEY=VALUE texts.
#include "cmd_catalogue.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "commands/almanac_upload.h"
#include "commands/init_commands.h"
#include "commands/misc_commands.h"
#include "commands/nav_commands.h"
#include "commands/power_commands.h"
#include "commands/send_text.h"
#include "messages/frame.h"
#include "platform/clock.h"

namespace zelvo::cli {
namespace {

using Kind = CliMessage::Kind;

// Reads the key texts into typed values; the first fault is kept.
class Keys {
 public:
  // Only a reference to the map is kept, so the KeyValues must outlive this object.
  explicit Keys(const KeyValues& values) : m_Values(values) {}

  // The first Usage or Refuse sets m_Exit. Every reader then returns at once, so only the first
  // fault's message survives and later keys go unchecked.
  bool Failed() const { return m_Exit != 0; }
  // The aggregate is exit code, error, note, messages: 2 for a usage error or 1 for a refusal,
  // with its message and no messages.
  CliOutcome Fault() const { return {m_Exit, m_Error, {}, {}}; }

  // A key absent from the map reads as an empty text. The function-local static keeps the returned
  // reference valid.
  const std::string& Text(const char* key) const {
    static const std::string kEmpty;
    const auto it = m_Values.find(key);
    return it == m_Values.end() ? kEmpty : it->second;
  }

  // A decimal number, or hexadecimal with 0x, that must fit T.
  template <typename T>
  void Int(const char* key, T& out) {
    if (Failed()) return;
    const std::string& text = Text(key);
    long long v = 0;
    // Empty text, a lone sign, "0x" alone, spaces or stray characters are usage errors (exit 2). A
    // well-formed number outside T's range is a refusal (exit 1).
    if (!ParseInteger(text, v)) {
      Usage(key, "needs a whole number (decimal, or hexadecimal with 0x)");
      return;
    }
    // The upper bound is compared as unsigned long long, because a 64-bit unsigned maximum cast to
    // long long would turn negative. With T uint8_t, 300 fails the upper test and -1 fails the
    // lower one (minimum 0).
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<unsigned long long>(v) >
                      static_cast<unsigned long long>(std::numeric_limits<T>::max()))) {
      // 96 bytes hold two numbers of up to 20 digits, a sign and " to ". For uint8_t the text
      // reads "0 to 255".
      char range[96];
      std::snprintf(range, sizeof range, "%lld to %llu",
                    static_cast<long long>(std::numeric_limits<T>::min()),
                    static_cast<unsigned long long>(std::numeric_limits<T>::max()));
      Refuse(std::string(key) + "=" + text + " is out of range (" + range + ")");
      return;
    }
    out = static_cast<T>(v);
  }

  void Bool(const char* key, bool& out) {
    if (Failed()) return;
    const std::string& text = Text(key);
    // Only "0" and "1" are accepted; "true", "yes" or an empty text are usage errors.
    if (text == "0" || text == "1")
      out = text == "1";
    else
      Usage(key, "needs 0 or 1");
  }

  void Real(const char* key, double& out) {
    if (Failed()) return;
    const std::string& text = Text(key);
    char* end = nullptr;
    // errno is cleared so that ERANGE comes from this strtod alone. "1e999" (overflow), "nan" or
    // "inf" (not finite) and "7.5x" (trailing text) all give "needs a number".
    errno = 0;
    const double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v)) {
      Usage(key, "needs a number");
      return;
    }
    out = v;
  }

  // One of the names (compared without case): its index.
  void Choice(const char* key, int& out, std::initializer_list<const char*> names) {
    if (Failed()) return;
    const std::string& text = Text(key);
    // The loop stops at the first name that matches without case and stores its position, so
    // parity=even gives 2. Without a match, list collects every name for the message.
    int i = 0;
    std::string list;
    for (const char* n : names) {
      if (strcasecmp(text.c_str(), n) == 0) {
        out = i;
        return;
      }
      // After a full pass, list reads "NONE, ODD, EVEN" for the parity choice.
      list += (i == 0 ? "" : ", ") + std::string(n);
      ++i;
    }
    Usage(key, ("needs one of: " + list).c_str());
  }

  void Required(const char* key) {
    // Only emptiness is tested, and a missing key counts as empty. Calling this before Int makes
    // an empty value report "is required" rather than "needs a whole number".
    if (!Failed() && Text(key).empty()) Usage(key, "is required");
  }

  // Accepts an optional sign, an optional 0x or 0X, and then only digits of that base; "-0x10"
  // gives -16, while " 12", "12abc" and "+" fail. Since strtoull only ever sees digits, its own
  // sign and space handling never applies.
  static bool ParseInteger(const std::string& text, long long& out) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s += 2;
    }
    if (*s == '\0') return false;
    for (const char* c = s; *c != '\0'; ++c) {
      const bool digit = (*c >= '0' && *c <= '9') ||
                         (base == 16 && ((*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F')));
      if (!digit) return false;
    }
    errno = 0;
    const unsigned long long v = std::strtoull(s, nullptr, base);
    // Values above 2^62 fail here, which keeps the negation in range. Such a number therefore
    // reads as "needs a whole number" rather than as out of range for T.
    if (errno != 0 || v > (1ULL << 62)) return false;
    out = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
  }

 private:
  // The message has the form "key=text: key what", for example "baud=abc: baud needs a whole
  // number (decimal, or hexadecimal with 0x)".
  void Usage(const char* key, const char* what) {
    m_Exit = 2;
    m_Error = std::string(key) + "=" + Text(key) + ": " + key + " " + what;
  }
  // A refusal is a value that is well formed but not accepted; it exits 1, not 2.
  void Refuse(std::string message) {
    m_Exit = 1;
    m_Error = std::move(message);
  }

  const KeyValues& m_Values;
  int m_Exit = 0;
  std::string m_Error;
};

// A success: exit 0, no error and no note, with the given messages in sending order.
CliOutcome Messages(std::vector<CliMessage> messages) {
  return {0, {}, {}, std::move(messages)};
}

// One binary message holding the bare payload; FormatCliMessage wraps it in a frame when printing.
CliOutcome Binary(const Payload& payload) {
  return Messages({{Kind::kBinary, payload, {}}});
}

// The check's message, or the messages.
CliOutcome Checked(const CheckMessage& check, CliOutcome outcome) {
  // A non-empty check replaces the outcome with a refusal and drops the built messages. The
  // builder has already run by then, because arguments are evaluated before the call.
  if (!check.empty()) return {1, check, {}, {}};
  return outcome;
}

// ---- initialisation and protocol ------------------------------------------

const std::vector<CliKey> kInitKeys = {
    {"x", "0"},       {"y", "0"},           {"z", "0"},         {"clock", "0"},
    {"week", "0"},    {"tow", "0"},         {"channels", "12"}, {"reset", "0x40"},
    {"pc-time", "0"}, {"utc-offset", "18"}, {"utc", "now"},
};
// The start keys leave out reset, pc-time, utc-offset and utc, because ReadInit reads those only
// when withClock is true.
const std::vector<CliKey> kStartKeys = {
    {"x", "0"},    {"y", "0"},   {"z", "0"},         {"clock", "0"},
    {"week", "0"}, {"tow", "0"}, {"channels", "12"},
};

// "YYYY-MM-DDTHH:MM:SS.mmm" (the milliseconds may be left out), or "now".
bool ParseUtc(const std::string& text, UtcTime& out) {
  // "now" takes the system clock's Unix milliseconds.
  if (text == "now") {
    out = UtcFromUnixMs(IClock::System().NowMs());
    return true;
  }
  UtcTime t;
  int n = 0;
  // %n records how far the fixed part reached, so that only an optional fraction may follow it.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &n) != 6)
    return false;
  const char* rest = text.c_str() + n;
  if (*rest == '.') {
    int m = 0;
    // m must be 4, a dot and exactly three digits, with nothing after them: ".500" gives 500,
    // while ".5" or ".5000" fail.
    if (std::sscanf(rest, ".%3d%n", &t.millisecond, &m) != 1 || rest[m] != '\0' || m != 4)
      return false;
  } else if (*rest != '\0') {
    return false;
  }
  // February is listed with 29 days. The check below refuses the 29th in years not divisible by 4,
  // which within 1981..2099 are exactly the common years.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Seconds stop at 59, so a leap-second 60 is refused.
  if (t.year < 1981 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > kDays[t.month - 1] || t.hour > 23 || t.minute > 59 || t.second > 59)
    return false;
  if (t.month == 2 && t.day == 29 && t.year % 4 != 0) return false;
  out = t;
  return true;
}

// Reads the position, clock, week, time-of-week and channel keys, and with withClock also reset,
// pc-time and utc-offset. Keys stops at the first fault, and the result is false when one
// occurred.
bool ReadInit(Keys& k, RcvrInitParams& p, bool withClock) {
  k.Int("x", p.x);
  k.Int("y", p.y);
  k.Int("z", p.z);
  k.Int("clock", p.clockOffset);
  k.Int("week", p.week);
  k.Int("tow", p.tow);
  k.Int("channels", p.channels);
  if (withClock) {
    k.Int("reset", p.cfgBits);
    k.Bool("pc-time", p.usePcTime);
    k.Int("utc-offset", p.utcOffset);
  }
  return !k.Failed();
}

// Keys come first (exit 2), then utc (exit 2), then CheckRcvrInit (exit 1), and only then the
// builders. The builders may leave a note in out.note, which RunCmd prints to standard error.
CliOutcome InitCommon(const KeyValues& v, bool nmea) {
  Keys k(v);
  RcvrInitParams p;
  if (!ReadInit(k, p, true)) return k.Fault();
  UtcTime utc;
  // utc is parsed even with pc-time=0, so a malformed utc is refused whether or not it is used.
  if (!ParseUtc(k.Text("utc"), utc))
    return {2,
            "utc=" + k.Text("utc") + ": utc needs YYYY-MM-DDTHH:MM:SS.mmm (1981..2099) or now",
            {},
            {}};
  if (CheckMessage m = CheckRcvrInit(p); !m.empty()) return {1, m, {}, {}};
  CliOutcome out;
  if (nmea) {
    for (std::string& text : BuildRcvrInitNmea(p, utc, &out.note))
      out.messages.push_back({Kind::kNmea, {}, std::move(text)});
  } else {
    // The binary form is a single payload, while the NMEA form above is a list of sentences, each
    // its own message in sending order.
    out.messages.push_back({Kind::kBinary, BuildRcvrInit(p, utc, &out.note), {}});
  }
  return out;
}

CliOutcome Init(const KeyValues& v) {
  return InitCommon(v, false);
}
CliOutcome InitNmea(const KeyValues& v) {
  return InitCommon(v, true);
}

CliOutcome StartCommon(const KeyValues& v, bool hot) {
  Keys k(v);
  RcvrInitParams p;
  // Errors from ReadInit's keys are reported before CheckRcvrInit runs.
  if (!ReadInit(k, p, false)) return k.Fault();
  return Checked(CheckRcvrInit(p), Binary(hot ? BuildHotStart(p) : BuildColdStart(p)));
}
CliOutcome HotStart(const KeyValues& v) {
  return StartCommon(v, true);
}
CliOutcome ColdStart(const KeyValues& v) {
  return StartCommon(v, false);
}

CliOutcome NmeaMode(const KeyValues& v) {
  Keys k(v);
  NmeaModeParams p;
  // The key order matches p.rates: gga goes to rates[0] and user10 to rates[9].
  static constexpr const char* kKeys[10] = {"gga", "gll", "gsa",   "gsv",   "rmc",
                                            "vtg", "mss", "user8", "user9", "user10"};
  for (int i = 0; i < 10; ++i) k.Int(kKeys[i], p.rates[static_cast<std::size_t>(i)]);
  k.Bool("checksums", p.checksums);
  k.Int("baud", p.baud);
  if (k.Failed()) return k.Fault();
  return Checked(CheckNmeaMode(p), Binary(BuildNmeaMode(p)));
}

CliOutcome BinaryMode(const KeyValues& v) {
  Keys k(v);
  // baud stays text and is never parsed here. CheckSwitchToBinary alone decides whether it is
  // accepted.
  const std::string& baud = k.Text("baud");
  return Checked(CheckSwitchToBinary(baud),
                 Messages({{Kind::kNmea, {}, BuildSwitchToBinaryNmea(baud)}}));
}

CliOutcome SerialCommon(const KeyValues& v, bool dgps) {
  Keys k(v);
  SerialPortParams p;
  k.Int("baud", p.baud);
  k.Int("data", p.dataBits);
  k.Int("stop", p.stopBits);
  int parity = 0;
  // The Choice names and kParity below share one order, so the index maps back to the upper-case
  // name: "odd" gives 1, which gives "ODD".
  k.Choice("parity", parity, {"NONE", "ODD", "EVEN"});
  if (k.Failed()) return k.Fault();
  static constexpr const char* kParity[] = {"NONE", "ODD", "EVEN"};
  // parity stays 0 unless Choice matched, and a failed Choice has already returned, so the index
  // is always 0..2.
  p.parity = kParity[parity];
  return Checked(CheckSerialPort(p),
                 Binary(dgps ? BuildSetDgpsSerialPort(p) : BuildSetSerialPort(p)));
}
CliOutcome SerialPort(const KeyValues& v) {
  return SerialCommon(v, false);
}
CliOutcome DgpsSerialPort(const KeyValues& v) {
  return SerialCommon(v, true);
}

// "Zelvo Binary,115200,8,1,NONE" into one UART's selections.
bool ParseUart(const std::string& text, UartSetting& u) {
  // Splits at every comma and keeps empty fields, so "a,,b" gives three parts. Nothing is trimmed,
  // so spaces around commas stay in the fields.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  // A lone protocol whose code is 5 is padded with four empty fields so that it passes the count
  // below.
  if (parts.size() == 1 && UartProtocolCode(parts[0]) == 5) parts.resize(5);  // "No I/O" alone
  if (parts.size() != 5) return false;
  // set marks this UART for the message. A UART whose key is empty is skipped above and keeps its
  // default.
  u.set = true;
  u.protocol = parts[0];
  u.baud = parts[1];
  u.dataBits = parts[2];
  u.stopBits = parts[3];
  u.parity = parts[4];
  return true;
}

CliOutcome Uart(const KeyValues& v) {
  Keys k(v);
  UartParams p;
  // Keys uart0..uart3 fill p.uarts[0..3]. A malformed one stops at once with exit 2, naming its
  // own key.
  for (int i = 0; i < 4; ++i) {
    const std::string key = "uart" + std::to_string(i);
    const std::string& text = k.Text(key.c_str());
    if (text.empty()) continue;
    if (!ParseUart(text, p.uarts[static_cast<std::size_t>(i)]))
      return {2,
              key + "=" + text + ": " + key +
                  " needs PROTOCOL,BAUD,DATA,STOP,PARITY, e.g. \"Zelvo Binary,115200,8,1,NONE\"",
              {},
              {}};
  }
  return Checked(CheckUart(p), Binary(BuildUart(p)));
}

CliOutcome OpMode(const KeyValues& v) {
  Keys k(v);
  OpModeParams p;
  k.Choice("mode", p.mode, {"normal", "test1", "test2", "test3", "test4", "test5"});
  k.Int("sv", p.satellite);
  k.Int("period", p.period);
  if (k.Failed()) return k.Fault();
  // Any non-empty stage2 turns on the longer form, so "stage2=0" still sets icdAbove23, with
  // test5Stage2 false.
  if (!k.Text("stage2").empty()) {
    p.icdAbove23 = true;
    k.Bool("stage2", p.test5Stage2);
    if (k.Failed()) return k.Fault();
  }
  return Checked(CheckOpMode(p), Binary(BuildOpMode(p)));
}

CliOutcome Kc2x(const KeyValues& v) {
  Keys k(v);
  Kc2xParams p;
  bool nmea = false;
  k.Int("config", p.config);
  k.Bool("nmea", nmea);
  if (k.Failed()) return k.Fault();
  // The nmea flag picks the sentence form or the binary payload; both pass the same CheckKc2x.
  if (nmea) return Checked(CheckKc2x(p), Messages({{Kind::kNmea, {}, BuildKc2xNmea(p)}}));
  return Checked(CheckKc2x(p), Binary(BuildKc2x(p)));
}

// ---- fixed commands and polls ---------------------------------------------

template <FixedCommand C>
CliOutcome Fixed(const KeyValues&) {
  // The keys are ignored, so a fixed command has no KEY=VALUE of its own; RunCmd refuses any key
  // that the catalogue does not list.
  return Binary(BuildFixed(C));
}

CliOutcome BtPaired(const KeyValues& v) {
  Keys k(v);
  BtPairedParams p;
  k.Int("index", p.index);
  if (k.Failed()) return k.Fault();
  return Checked(CheckBtPaired(p), Binary(BuildBtPaired(p)));
}

CliOutcome PollCmdParams(const KeyValues& v) {
  Keys k(v);
  PollCmdParamsParams p;
  // Checked before Int, so an empty mid (the catalogue default) reads "is required".
  k.Required("mid");
  k.Int("mid", p.mid);
  if (k.Failed()) return k.Fault();
  return Checked(CheckPollCmdParams(p), Binary(BuildPollCmdParams(p)));
}

CliOutcome IfBw(const KeyValues& v) {
  Keys k(v);
  IfBwParams p;
  bool nmea = false;
  k.Choice("mode", p.mode, {"wide", "narrow"});
  k.Bool("nmea", nmea);
  if (k.Failed()) return k.Fault();
  // There is no Check here; Choice has already limited mode to its two names.
  if (nmea) return Messages({{Kind::kNmea, {}, BuildIfBwNmea(p)}});
  return Binary(BuildIfBw(p));
}

CliOutcome RfPower(const KeyValues& v) {
  Keys k(v);
  RfPowerParams p;
  bool nmea = false;
  k.Choice("mode", p.mode, {"normal", "low"});
  k.Bool("nmea", nmea);
  if (k.Failed()) return k.Fault();
  if (nmea) return Messages({{Kind::kNmea, {}, BuildRfPowerNmea(p)}});
  return Binary(BuildRfPower(p));
}

CliOutcome IfTestPoint(const KeyValues& v) {
  Keys k(v);
  IfTestPointParams p;
  k.Int("index", p.index);
  if (k.Failed()) return k.Fault();
  return Checked(CheckIfTestPoint(p), Binary(BuildIfTestPoint(p)));
}

CliOutcome Agc(const KeyValues& v) {
  Keys k(v);
  // The value is passed on as typed, with no parsing here; CheckAgc judges it.
  const AgcParams p{k.Text("value")};
  return Checked(CheckAgc(p), Binary(BuildAgc(p)));
}

// ---- power -----------------------------------------------------------------

CliOutcome LowPower(const KeyValues& v) {
  Keys k(v);
  LowPowerParams p;
  // target is only handed to CheckLowPower and never enters the parameters used by the builders.
  int target = 0;
  k.Choice("mode", p.mode, {"continuous", "pulse", "fod"});
  // update-rate and on-time stay text for CheckLowPower and BuildLowPower to interpret.
  p.updateRate = k.Text("update-rate");
  p.onTime = k.Text("on-time");
  k.Int("max-off", p.maxOffTime);
  k.Int("max-search", p.maxSearchTime);
  k.Int("fod-period", p.fodPeriod);
  k.Bool("adaptive", p.adaptive);
  k.Int("target", target);
  if (k.Failed()) return k.Fault();
  CliOutcome out;
  // BuildLowPower may give several payloads, each becoming a binary message in its order. A failed
  // check drops them all.
  for (Payload& payload : BuildLowPower(p)) out.messages.push_back({Kind::kBinary, payload, {}});
  return Checked(CheckLowPower(p, target), std::move(out));
}

CliOutcome Apm(const KeyValues& v) {
  Keys k(v);
  ApmParams p;
  k.Bool("enabled", p.enabled);
  k.Int("cycles", p.cycles);
  k.Int("tbf", p.timeBetweenFixes);
  k.Int("response", p.responseTime);
  if (k.Failed()) return k.Fault();
  // These five remain text, read only after the numeric keys have passed.
  p.horizError = k.Text("herr");
  p.vertError = k.Text("verr");
  p.accuracy = k.Text("accuracy");
  p.dutyCycle = k.Text("duty");
  p.timing = k.Text("timing");
  return Checked(CheckApm(p), Binary(BuildApm(p)));
}

// ---- navigation ------------------------------------------------------------

CliOutcome MsgRate(const KeyValues& v) {
  Keys k(v);
  MsgRateParams p;
  k.Int("index", p.index);
  k.Int("rate", p.rate);
  k.Bool("now", p.sendNow);
  if (k.Failed()) return k.Fault();
  return Checked(CheckMsgRate(p), Binary(BuildMsgRate(p)));
}

CliOutcome ModeMask(const KeyValues& v) {
  Keys k(v);
  ModeMaskParams p;
  k.Int("degraded", p.degradedMode);
  k.Bool("dr", p.drEnabled);
  k.Int("alt", p.altitude);
  k.Int("hold", p.altHoldMode);
  k.Int("source", p.altSource);
  k.Int("degraded-timeout", p.degradedTimeout);
  k.Int("dr-timeout", p.drTimeout);
  k.Bool("smoothing", p.trackSmoothing);
  if (k.Failed()) return k.Fault();
  return Checked(CheckModeMask(p), Binary(BuildModeMask(p)));
}

CliOutcome DopMask(const KeyValues& v) {
  Keys k(v);
  DopMaskParams p;
  k.Int("mode", p.mode);
  k.Int("gdop", p.gdop);
  k.Int("pdop", p.pdop);
  k.Int("hdop", p.hdop);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDopMask(p), Binary(BuildDopMask(p)));
}

CliOutcome DgpsMode(const KeyValues& v) {
  Keys k(v);
  DgpsModeParams p;
  k.Int("mode", p.mode);
  k.Int("timeout", p.timeout);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDgpsMode(p), Binary(BuildDgpsMode(p)));
}

CliOutcome ElevationMask(const KeyValues& v) {
  Keys k(v);
  ElevationMaskParams p;
  // A real number, so the default "7.5" is accepted; Int would refuse it.
  k.Real("nav", p.navigation);
  if (k.Failed()) return k.Fault();
  return Checked(CheckElevationMask(p), Binary(BuildElevationMask(p)));
}

CliOutcome PowerMask(const KeyValues& v) {
  Keys k(v);
  PowerMaskParams p;
  k.Int("nav", p.navigation);
  if (k.Failed()) return k.Fault();
  return Checked(CheckPowerMask(p), Binary(BuildPowerMask(p)));
}

CliOutcome StaticNav(const KeyValues& v) {
  Keys k(v);
  StaticNavParams p;
  k.Bool("enable", p.enable);
  if (k.Failed()) return k.Fault();
  return Binary(BuildStaticNav(p));
}

CliOutcome DgpsSource(const KeyValues& v) {
  Keys k(v);
  DgpsSourceParams p;
  k.Int("source", p.source);
  k.Int("freq", p.frequency);
  k.Int("bitrate", p.bitRate);
  if (k.Failed()) return k.Fault();
  // A frequency or bit rate of 0 selects automatic scanning for that value.
  p.frequencyAutoScan = p.frequency == 0;
  p.bitRateAutoScan = p.bitRate == 0;
  return Checked(CheckDgpsSource(p), Binary(BuildDgpsSource(p)));
}

CliOutcome Sbas(const KeyValues& v) {
  Keys k(v);
  SbasParams p;
  k.Int("prn", p.prn);
  k.Int("mode", p.mode);
  k.Int("timeout-source", p.timeoutSource);
  if (k.Failed()) return k.Fault();
  return Checked(CheckSbas(p), Binary(BuildSbas(p)));
}

// ---- ZelvoDR ---------------------------------------------------------------

CliOutcome DrNavMode(const KeyValues& v) {
  Keys k(v);
  DrNavModeParams p;
  k.Int("mode", p.mode);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDrNavMode(p), Binary(BuildDrNavMode(p)));
}

CliOutcome DrGyroCal(const KeyValues& v) {
  Keys k(v);
  DrGyroCalParams p;
  k.Int("choice", p.choice);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDrGyroCal(p), Binary(BuildDrGyroCal(p)));
}

CliOutcome DrSensorParamsCmd(const KeyValues& v) {
  Keys k(v);
  DrSensorParams p;
  k.Int("speed-scale", p.speedScale);
  k.Real("gyro-bias", p.gyroBias);
  k.Real("gyro-scale", p.gyroScale);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDrSensorParams(p), Binary(BuildDrSensorParams(p)));
}

CliOutcome DrInit(const KeyValues& v) {
  Keys k(v);
  DrInitParams p;
  k.Int("lat", p.lat);
  k.Int("lon", p.lon);
  k.Int("alt", p.alt);
  k.Int("hdg", p.heading);
  k.Int("clock", p.clockOffset);
  k.Int("tow", p.tow);
  k.Int("week", p.week);
  k.Int("channels", p.channels);
  k.Int("reset", p.cfgBits);
  if (k.Failed()) return k.Fault();
  return Checked(CheckDrInit(p), Binary(BuildDrInit(p)));
}

// ---- memory ----------------------------------------------------------------

// A peek or poke series of up to this many messages is built at once.
constexpr std::int64_t kMaxPrintedSeries = 100000;

// addr and value stay text for CheckPeekPoke. The check runs before counting, and then each of the
// n messages is built separately by its index i.
CliOutcome PeekPokeCommon(const KeyValues& v, bool poke) {
  Keys k(v);
  PeekPokeParams p;
  p.poke = poke;
  p.address = k.Text("addr");
  if (poke) p.value = k.Text("value");
  k.Int("size", p.size);
  k.Int("count", p.count);
  if (k.Failed()) return k.Fault();
  if (CheckMessage m = CheckPeekPoke(p); !m.empty()) return {1, m, {}, {}};
  const std::int64_t n = PeekPokeMessageCount(p);
  // The limit is tested before any message is built, so a huge count never fills memory. The
  // message text repeats the constant's value.
  if (n > kMaxPrintedSeries)
    return {1,
            "count=" + k.Text("count") + " makes more than 100000 messages; send it in parts",
            {},
            {}};
  CliOutcome out;
  for (std::int64_t i = 0; i < n; ++i)
    out.messages.push_back({Kind::kBinary, BuildPeekPoke(p, i), {}});
  return out;
}
CliOutcome Peek(const KeyValues& v) {
  return PeekPokeCommon(v, false);
}
CliOutcome Poke(const KeyValues& v) {
  return PeekPokeCommon(v, true);
}

// ---- files and typed messages ---------------------------------------------

CliOutcome Uploaded(const UploadMessages& upload) {
  // Payloads that loaded before a failure are kept, with exit 1 and the error. RunCmd prints them,
  // and with --to sends them, before reporting that error.
  CliOutcome out;
  for (const std::vector<std::uint8_t>& payload : upload.payloads)
    out.messages.push_back({Kind::kBinary, payload, {}});
  if (!upload.ok()) {
    out.exit = 1;
    out.error = upload.error;
  }
  return out;
}

CliOutcome SetAlmanac(const KeyValues& v) {
  Keys k(v);
  // A file value of "-" has already been replaced by RunCmd with the path of its standard-input
  // copy.
  k.Required("file");
  if (k.Failed()) return k.Fault();
  return Uploaded(LoadAlmanacFile(k.Text("file")));
}

CliOutcome SetEphemeris(const KeyValues& v) {
  Keys k(v);
  k.Required("file");
  if (k.Failed()) return k.Fault();
  return Uploaded(LoadEphemerisFile(k.Text("file")));
}

CliOutcome Send(const KeyValues& v) {
  Keys k(v);
  int wrapper = 0;
  k.Choice("as", wrapper, {"binary", "nmea", "hex", "ascii"});
  if (k.Failed()) return k.Fault();
  // A copy, because the text may be replaced by the command file's contents.
  std::string text = k.Text("text");
  const std::string& file = k.Text("file");
  if (!file.empty()) {
    // Both text= and file= given is a usage error (exit 2); only one source of text is taken.
    if (!text.empty()) return {2, "send takes text= or file=, not both", {}, {}};
    CommandFileText loaded = LoadCommandFile(file);
    if (!loaded.ok()) return {1, loaded.error, {}, {}};
    text = std::move(loaded.text);
  }
  const SendTextResult r = BuildSendText(text, static_cast<SendWrapper>(wrapper), false, false);
  if (!r.ok()) return {1, r.error, {}, {}};
  // A framed plan becomes a binary message. The hex wrapper gives raw bytes printed as hex, and
  // the others give raw text printed as itself with one trailing CRLF removed.
  const Kind kind = r.plan.framed                                            ? Kind::kBinary
                    : static_cast<SendWrapper>(wrapper) == SendWrapper::kHex ? Kind::kRaw
                                                                             : Kind::kRawText;
  return Messages({{kind, r.plan.bytes, {}}});
}

CliOutcome User1(const KeyValues& v) {
  return Fixed<FixedCommand::kUser1Protocol>(v);
}

// Each entry gives the name, its keys with default texts, the help line and the builder. RunCmd
// seeds values from these defaults before the given KEY=VALUE pairs overwrite them. An empty
// default is listed as "(none)".
std::vector<CliCommand> MakeCommands() {
  return {
      {"init", kInitKeys,
       "Receiver initialisation (MID 128); pc-time=1 takes week and time of week from the "
       "clock (utc=YYYY-MM-DDTHH:MM:SS.mmm or now) with utc-offset",
       Init},
      {"hot-start", kStartKeys, "MID 128 with reset byte 0x40", HotStart},
      {"cold-start", kStartKeys, "MID 128 with reset byte 0x04", ColdStart},
      {"init-nmea", kInitKeys, "The NMEA initialisation: ROVA101, then ROVA105", InitNmea},
      {"nmea-mode",
       {{"gga", "1"},
        {"gll", "0"},
        {"gsa", "1"},
        {"gsv", "5"},
        {"rmc", "1"},
        {"vtg", "0"},
        {"mss", "0"},
        {"user8", "0"},
        {"user9", "0"},
        {"user10", "0"},
        {"checksums", "1"},
        {"baud", "9600"}},
       "Switch to NMEA (MID 129)",
       NmeaMode},
      {"binary-mode", {{"baud", "57600"}}, "Switch back to binary: ROVA100", BinaryMode},
      {"user1", {}, "Switch to the User 1 protocol (MID 135)", User1},
      {"serial-port",
       {{"baud", "57600"}, {"data", "8"}, {"stop", "1"}, {"parity", "NONE"}},
       "Main serial port (MID 134); parity NONE, ODD or EVEN",
       SerialPort},
      {"dgps-serial-port",
       {{"baud", "9600"}, {"data", "8"}, {"stop", "1"}, {"parity", "NONE"}},
       "DGPS serial port (MID 145)",
       DgpsSerialPort},
      {"uart",
       {{"uart0", ""}, {"uart1", ""}, {"uart2", ""}, {"uart3", ""}},
       "UART configuration (MID 165): uartN=\"PROTOCOL,BAUD,DATA,STOP,PARITY\"; a UART not "
       "given is not set",
       Uart},
      {"op-mode",
       {{"mode", "normal"}, {"sv", "1"}, {"period", "10"}, {"stage2", ""}},
       "Operating mode (MID 150): normal, test1 .. test5; stage2=0/1 adds the eighth byte",
       OpMode},
      {"kc2x",
       {{"config", "0"}, {"nmea", "0"}},
       "KC2x software configuration (MID 180 or ROVA200)",
       Kc2x},
      {"disable-broadcast-eph",
       {},
       "Disable broadcast ephemeris (MID 232 SID 255)",
       Fixed<FixedCommand::kDisableBroadcastEph>},
      {"eph-state",
       {},
       "Ephemeris state of every satellite (MID 232 SID 2)",
       Fixed<FixedCommand::kEphemerisState>},
      {"poll-version", {}, "Poll software version (MID 132)", Fixed<FixedCommand::kPollSwVersion>},
      {"poll-clock", {}, "Poll clock status (MID 144)", Fixed<FixedCommand::kPollClockStatus>},
      {"poll-nav",
       {},
       "Poll navigation parameters (MID 152)",
       Fixed<FixedCommand::kPollNavParameters>},
      {"poll-almanac", {}, "Poll almanac (MID 146)", Fixed<FixedCommand::kPollAlmanac>},
      {"poll-ephemeris",
       {},
       "Poll ephemeris of every satellite (MID 147)",
       Fixed<FixedCommand::kPollEphemeris>},
      {"bt-address", {}, "Bluetooth address (MID 201)", Fixed<FixedCommand::kBtAddress>},
      {"bt-paired-count",
       {},
       "Bluetooth number of paired devices",
       Fixed<FixedCommand::kBtPairedCount>},
      {"bt-dynamic-config",
       {},
       "Bluetooth dynamic configuration",
       Fixed<FixedCommand::kBtDynamicConfig>},
      {"bt-paired", {{"index", "0"}}, "Bluetooth paired device by rank", BtPaired},
      {"agc-if-bw-poll",
       {},
       "AGC IF bandwidth mode poll (MID 233)",
       Fixed<FixedCommand::kAgcIfBandwidthPoll>},
      {"agc-rf-power-poll", {}, "AGC RF power mode poll", Fixed<FixedCommand::kAgcRfPowerPoll>},
      {"dr-poll-valid",
       {},
       "ZelvoDR poll validity (MID 172 SID 5)",
       Fixed<FixedCommand::kDrPollValidity>},
      {"dr-poll-gyro-cal",
       {},
       "ZelvoDR poll gyro factory calibration",
       Fixed<FixedCommand::kDrPollGyroCal>},
      {"dr-poll-sensor-params",
       {},
       "ZelvoDR poll sensor parameters",
       Fixed<FixedCommand::kDrPollSensorParams>},
      {"poll-cmd-params",
       {{"mid", ""}},
       "Poll the current parameters of command MID (MID 168)",
       PollCmdParams},
      {"if-bw", {{"mode", "narrow"}, {"nmea", "0"}}, "IF bandwidth mode: wide or narrow", IfBw},
      {"rf-power", {{"mode", "normal"}, {"nmea", "0"}}, "RF power mode: normal or low", RfPower},
      {"if-test-point", {{"index", "0"}}, "IF test point access mode, 0..15", IfTestPoint},
      {"agc", {{"value", ""}}, "External/internal AGC, value in hexadecimal as typed", Agc},
      {"low-power",
       {{"mode", "continuous"},
        {"update-rate", "1"},
        {"on-time", "200"},
        {"max-off", "30000"},
        {"max-search", "120000"},
        {"fod-period", "1800"},
        {"adaptive", "0"},
        {"target", "0"}},
       "Low power (MID 151 then MID 167): continuous, pulse or fod",
       LowPower},
      {"apm",
       {{"enabled", "0"},
        {"cycles", "0"},
        {"tbf", "20"},
        {"herr", "20 Meters"},
        {"verr", "No Maximum"},
        {"response", "0"},
        {"accuracy", "No Preference"},
        {"duty", "50%"},
        {"timing", "Time Between Fixes"}},
       "Advanced power management (MID 53)",
       Apm},
      {"msg-rate",
       {{"index", "0"}, {"rate", "0"}, {"now", "0"}},
       "Message rate (MID 166) of the message at combo index 0..49",
       MsgRate},
      {"mode-mask",
       {{"degraded", "1"},
        {"dr", "1"},
        {"alt", "0"},
        {"hold", "0"},
        {"source", "0"},
        {"degraded-timeout", "30"},
        {"dr-timeout", "5"},
        {"smoothing", "0"}},
       "Navigation moding (MID 136)",
       ModeMask},
      {"dop-mask",
       {{"mode", "4"}, {"gdop", "10"}, {"pdop", "10"}, {"hdop", "10"}},
       "DOP mask (MID 137)",
       DopMask},
      {"dgps-mode", {{"mode", "0"}, {"timeout", "30"}}, "DGPS mode (MID 138)", DgpsMode},
      {"elevation-mask", {{"nav", "7.5"}}, "Elevation mask in degrees (MID 139)", ElevationMask},
      {"power-mask", {{"nav", "28"}}, "Power mask in dBHz (MID 140)", PowerMask},
      {"static-nav", {{"enable", "0"}}, "Static navigation (MID 143)", StaticNav},
      {"dgps-source",
       {{"source", "2"}, {"freq", "0"}, {"bitrate", "0"}},
       "DGPS source (MID 133); freq and bitrate 0 scan automatically",
       DgpsSource},
      {"sbas",
       {{"prn", "0"}, {"mode", "0"}, {"timeout-source", "0"}},
       "SBAS (MID 170); prn 0 scans automatically",
       Sbas},
      {"dr-nav-mode", {{"mode", "0"}}, "ZelvoDR navigation mode 0..3", DrNavMode},
      {"dr-gyro-cal", {{"choice", "0"}}, "ZelvoDR gyro factory calibration", DrGyroCal},
      {"dr-sensor-params",
       {{"speed-scale", "0"}, {"gyro-bias", "0"}, {"gyro-scale", "0"}},
       "ZelvoDR sensor parameters",
       DrSensorParamsCmd},
      {"dr-init",
       {{"lat", "0"},
        {"lon", "0"},
        {"alt", "0"},
        {"hdg", "0"},
        {"clock", "0"},
        {"tow", "0"},
        {"week", "0"},
        {"channels", "12"},
        {"reset", "0x40"}},
       "ZelvoDR initialisation (MID 172 SID 1)",
       DrInit},
      {"peek",
       {{"addr", ""}, {"size", "1"}, {"count", "1"}},
       "Read memory (MID 224), address in hexadecimal, size 1, 2 or 4",
       Peek},
      {"poke",
       {{"addr", ""}, {"value", ""}, {"size", "1"}, {"count", "1"}},
       "Write memory (MID 224), address and value in hexadecimal",
       Poke},
      {"set-almanac",
       {{"file", ""}},
       "Load an almanac file into the receiver (MID 130)",
       SetAlmanac},
      {"set-ephemeris",
       {{"file", ""}},
       "Load an ephemeris file into the receiver (MID 149 per satellite; the lines before a "
       "format error are still sent)",
       SetEphemeris},
      {"send",
       {{"text", ""}, {"as", "binary"}, {"file", ""}},
       "A typed message as the Send Data dialog sends it: as binary (hex text in a frame), "
       "nmea, hex (raw bytes) or ascii; file= takes the text from a command file (.cmd)",
       Send},
  };
}

}  // namespace

const std::vector<CliCommand>& CliCommands() {
  // Built on the first call and kept for the program's life, so the pointers that FindCliCommand
  // returns stay valid.
  static const std::vector<CliCommand> commands = MakeCommands();
  return commands;
}

const CliCommand* FindCliCommand(std::string_view name) {
  // A linear search for an exact, case-sensitive name; an unknown name gives nullptr.
  for (const CliCommand& c : CliCommands())
    if (name == c.name) return &c;
  return nullptr;
}

std::string FormatCliMessage(const CliMessage& m) {
  std::string out;
  // Four bytes hold " XX" and the terminator.
  char hex[4];
  const auto bytes = [&](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Only the first byte has no leading space, so two bytes print as "A0 A2".
      std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", p[i]);
      out += hex;
    }
  };
  switch (m.kind) {
    case Kind::kBinary: {
      // The buffer allows the payload plus the frame overhead. BuildFrame returns the count it
      // wrote, and only that many bytes are printed.
      std::vector<std::uint8_t> frame(m.bytes.size() + kFrameOverhead);
      const std::size_t n = BuildFrame(m.bytes.data(), m.bytes.size(), frame.data(), frame.size());
      bytes(frame.data(), n);
      break;
    }
    case Kind::kNmea: {
      char sum[8];
      // The stored text has neither "$" nor a checksum. The body's checksum is appended as "*" and
      // two upper-case hex digits.
      std::snprintf(sum, sizeof sum, "*%02X", NmeaChecksum(m.text.data(), m.text.size()));
      out = "$" + m.text + sum;
      break;
    }
    case Kind::kRaw:
      bytes(m.bytes.data(), m.bytes.size());
      break;
    case Kind::kRawText:
      out.assign(m.bytes.begin(), m.bytes.end());
      // Only a final CR LF pair is removed, so a line ending in a lone LF keeps it.
      if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
        out.resize(out.size() - 2);
      break;
  }
  return out;
}

}  // namespace zelvo::cli
