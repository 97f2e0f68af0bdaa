// zelvosim: a simulated Zelvo receiver on a pseudo-terminal or a loopback TCP
// port, for demonstrations and end-to-end tests.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "rx_simulator.h"

namespace {

// The default version text is inserted from kDefaultVersionText, so the help shows the value the
// simulator really uses.
std::string HelpText() {
  return std::string(
             "Usage: zelvosim (--pty PATH | --tcp PORT) [options]\n"
             "\n"
             "A simulated Zelvo receiver. It sends binary navigation data (or NMEA after a\n"
             "switch to NMEA) for a vehicle driving a circle, and answers polls and commands\n"
             "like a receiver would.\n"
             "\n"
             "Endpoint (one of):\n"
             "  --pty PATH           create a pseudo-terminal and publish its slave as a\n"
             "                       symbolic link at PATH; open PATH as a serial port\n"
             "  --tcp PORT           listen on 127.0.0.1:PORT (the program's default is 7555;\n"
             "                       0 picks a free port, which is printed)\n"
             "\n"
             "Options:\n"
             "  --speed N            run the clock N times faster (default 1)\n"
             "  --version-text TEXT  software version text sent in answer to a version poll\n"
             "                       (default \"") +
         zelvosim::kDefaultVersionText +
         "\")\n"
         "  --origin LAT,LON     centre of the vehicle's circle in degrees\n"
         "                       (default 47.3769,8.5417)\n"
         "  --static             stand still at the origin, 430 m above the ellipsoid\n"
         "                       (the fixes scatter round it by their noise)\n"
         "  --ee-requests        ask for extended-ephemeris aiding like a receiver that\n"
         "                       wants it\n"
         "  --dr                 dead-reckoning receiver: every second also the DR\n"
         "                       status, state and sensor messages, wheel ticks and\n"
         "                       gyroscope and accelerometer data\n"
         "  --oktosend-gaps      now and then withhold OkToSend for a few seconds and\n"
         "                       ignore input meanwhile\n"
         "  --corrupt P          damage a fraction P (0 to 1) of the frames sent: a bad\n"
         "                       checksum, a bad tail or stray bytes\n"
         "  --seed N             repeatable run: the same N gives the same satellites,\n"
         "                       noise, faults and start time (2025-06-01 12:00 UTC)\n"
         "  --record-host FILE   write every byte received from the host (the commands\n"
         "                       sent to the receiver) to FILE; --record is the same\n"
         "  --capture FILE       write every byte the receiver sends (its output, as the\n"
         "                       hosts receive it before any line noise) to FILE\n"
         "  --baud N             the receiver's line speed on the pty; a host at another\n"
         "                       speed receives line noise and is not understood. MID 134,\n"
         "                       MID 129, MID 165 (UART 0's record), $ROVA100 and a\n"
         "                       factory reset (which comes back at 38400) change it,\n"
         "                       after their acknowledgement. Without it any speed is understood\n"
         "                       until a command sets one\n"
         "  --nmea               start in NMEA (GGA, GSA, RMC every second, GSV every fifth)\n"
         "  --ttff hot=S,warm=S,cold=S,factory=S\n"
         "                       simulated seconds without a fix after each kind of\n"
         "                       initialisation (any of them; default hot=1.5,warm=30,\n"
         "                       cold=40,factory=40); the channels lock again one by one\n"
         "                       with their C/No rising, then the 3-D fix comes back\n"
         "  --ttff-jitter F      make each of those times uniformly up to F times longer\n"
         "                       or shorter (0 to below 1, default 0), from --seed\n"
         "  --help               show this help\n"
         "\n"
         "Stop it with Ctrl+C (SIGINT) or SIGTERM.\n";
}

// The string_view is copied to get a NUL-terminated string for strtod. The whole text must be
// consumed: "1.5x" fails because end stops at 'x'. An empty string fails, and so does an overflow
// that sets errno.
bool ParseDouble(std::string_view text, double& out) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end != nullptr && *end == '\0' && errno == 0;
}

// Parses in base 10 and only then checks the range. "70000" with a maximum of 65535 parses but is
// rejected.
bool ParseInteger(std::string_view text, long long min, long long max, long long& out) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0' && errno == 0 && out >= min && out <= max;
}

// "hot=S,warm=S,cold=S,factory=S", any of them in any order.
bool ParseTtff(std::string_view text, zelvosim::TtffTimes& out) {
  // Each pass takes one comma-separated item. With "hot=2,cold=30" the first item is "hot=2" and
  // text becomes "cold=30". Names that are not given keep the values out already had.
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view name = item.substr(0, eq);
    double seconds = 0;
    // !(seconds >= 0) rejects NaN as well as negative numbers.
    if (!ParseDouble(item.substr(eq + 1), seconds) || !(seconds >= 0) || seconds > 86400)
      return false;
    if (name == "hot")
      out.hot = seconds;
    else if (name == "warm")
      out.warm = seconds;
    else if (name == "cold")
      out.cold = seconds;
    else if (name == "factory")
      out.factory = seconds;
    else
      return false;
    // Rejects a trailing comma: with "hot=2," the text is empty after the first item even though a
    // comma was found. An empty item in the middle has no '=' and has already failed.
    if (comma != std::string_view::npos && text.empty()) return false;
  }
  return true;
}

// Exit status 2 marks a usage error, while 1 is used when the endpoint cannot be started.
int UsageError(const std::string& problem) {
  std::cerr << "zelvosim: " << problem << "\nTry 'zelvosim --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zelvosim::SimOptions options;
  std::string ptyPath;
  long long tcpPort = -1;

  // Options that take no value are handled first and skip the rest of the loop. A repeated option
  // overrides the earlier one.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << HelpText();
      return 0;
    }
    if (arg == "--ee-requests") {
      options.eeRequests = true;
      continue;
    }
    if (arg == "--dr") {
      options.deadReckoning = true;
      continue;
    }
    if (arg == "--oktosend-gaps") {
      options.okToSendGaps = true;
      continue;
    }
    if (arg == "--nmea") {
      options.nmea = true;
      continue;
    }
    if (arg == "--static") {
      options.stationary = true;
      continue;
    }
    // Every other option takes a value.
    const bool known = arg == "--pty" || arg == "--tcp" || arg == "--speed" ||
                       arg == "--version-text" || arg == "--corrupt" || arg == "--seed" ||
                       arg == "--record" || arg == "--record-host" || arg == "--capture" ||
                       arg == "--origin" || arg == "--baud" || arg == "--ttff" ||
                       arg == "--ttff-jitter";
    // The name is checked before the value, so an unknown last argument is reported as unknown and
    // not as missing its value.
    if (!known) return UsageError("unknown option " + std::string(arg));
    if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];
    if (arg == "--pty") {
      ptyPath = value;
    } else if (arg == "--tcp") {
      if (!ParseInteger(value, 0, 65535, tcpPort))
        return UsageError("--tcp needs a port number from 0 to 65535");
    } else if (arg == "--speed") {
      // !(speed > 0) rejects NaN as well as 0.
      if (!ParseDouble(value, options.speed) || !(options.speed > 0) || options.speed > 1000)
        return UsageError("--speed needs a number above 0 and at most 1000");
    } else if (arg == "--version-text") {
      options.versionText = value;
    } else if (arg == "--corrupt") {
      if (!ParseDouble(value, options.corrupt) || options.corrupt < 0 || options.corrupt > 1)
        return UsageError("--corrupt needs a fraction from 0 to 1");
    } else if (arg == "--seed") {
      long long seed = 0;
      // Negative seeds are refused, so the cast to unsigned keeps the value unchanged.
      if (!ParseInteger(value, 0, 0x7FFFFFFFFFFFFFFFll, seed))
        return UsageError("--seed needs a non-negative whole number");
      options.seed = static_cast<std::uint64_t>(seed);
    } else if (arg == "--baud") {
      long long baud = 0;
      // Both conditions must hold: the number must be in range and the receiver must accept it as
      // a line speed.
      if (!ParseInteger(value, 1, 921600, baud) || !zelvosim::SimReceiver::KnownBaud(baud))
        return UsageError("--baud needs a line speed from 1200 to 921600, such as 4800 or 57600");
      options.baud = static_cast<long>(baud);
    } else if (arg == "--ttff") {
      // An empty value is refused here because ParseTtff would accept it: its loop would not run
      // and it would return true.
      if (value.empty() || !ParseTtff(value, options.ttff))
        return UsageError(
            "--ttff needs hot=S,warm=S,cold=S,factory=S (any of them, seconds from 0 to 86400)");
    } else if (arg == "--ttff-jitter") {
      if (!ParseDouble(value, options.ttffJitter) || !(options.ttffJitter >= 0) ||
          options.ttffJitter >= 1)
        return UsageError("--ttff-jitter needs a fraction from 0 to below 1");
    } else if (arg == "--record" || arg == "--record-host") {
      // --record and --record-host set the same path, so the last one given wins.
      options.recordPath = value;
    } else if (arg == "--capture") {
      options.capturePath = value;
    } else if (arg == "--origin") {
      const std::size_t comma = value.find(',');
      double lat = 0, lon = 0;
      // The value is split at the first comma. Latitude is limited to ±89 and longitude to ±180.
      if (comma == std::string_view::npos || !ParseDouble(value.substr(0, comma), lat) ||
          !ParseDouble(value.substr(comma + 1), lon) || lat < -89 || lat > 89 || lon < -180 ||
          lon > 180)
        return UsageError("--origin needs LAT,LON in degrees, for example 47.3769,8.5417");
      options.originLat = lat;
      options.originLon = lon;
    }
  }
  // The two sides are equal when both endpoints or neither are given. With neither, ptyPath is
  // empty (true) and tcpPort is -1 (true), so the command is rejected.
  if (ptyPath.empty() == (tcpPort < 0))
    return UsageError("give exactly one of --pty PATH and --tcp PORT");

  // SIGINT and SIGTERM are taken by this thread alone (sigwait), so the
  // simulator's thread must start with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask is set before the simulator is built, so any thread it starts inherits the blocked
  // signals and only sigwait below receives them. Ignoring SIGPIPE turns a write to a closed host
  // connection into an error instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  zelvosim::RxSimulator sim(options);
  sim.SetStatusSink(
      [](const std::string& line) { std::cerr << "zelvosim: " << line << std::endl; });
  const bool started =
      ptyPath.empty() ? sim.StartTcp(static_cast<int>(tcpPort)) : sim.StartPty(ptyPath);
  if (!started) {
    std::cerr << "zelvosim: " << sim.Error() << "\n";
    return 1;
  }
  // With --tcp 0, Port() reports the port that was actually bound.
  if (ptyPath.empty())
    std::cout << "zelvosim: listening on 127.0.0.1:" << sim.Port() << std::endl;
  else
    std::cout << "zelvosim: " << sim.LinkPath() << " -> " << sim.DevicePath() << std::endl;

  int signal = 0;
  // Blocks the main thread until SIGINT or SIGTERM arrives, then stops the simulator before
  // exiting.
  sigwait(&stopSignals, &signal);
  sim.Stop();
  std::cout << "zelvosim: stopped (" << strsignal(signal) << ")" << std::endl;
  return 0;
}
