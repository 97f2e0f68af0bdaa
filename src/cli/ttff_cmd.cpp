// zelvocli ttff: time-to-first-fix runs against a live receiver. It opens
// the receiver through the program's own sources, waits for its first
// navigation message, then runs the core's TTFF runner for the cycles asked
// for, with a progress line on standard error, and prints the cycles and
// the statistics (or one JSON object), optionally writing the cycles as CSV.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli_conventions.h"
#include "evaluation/ttff.h"
#include "evaluation/ttff_link.h"
#include "live_session.h"
#include "messages/cdata.h"
#include "platform/host.h"
#include "transport/message_sinks.h"
#include "transport/source_address.h"
#include "transport/src_meas.h"

int RunTtff(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelvo::eval;

constexpr char kTtffUsage[] =
    "Usage: zelvocli ttff SOURCE --start hot|warm|cold|factory --cycles N [OPTIONS]\n"
    "\n"
    "Time to first fix: initialises the receiver on SOURCE N times with the chosen\n"
    "start and measures, from the moment each initialisation was written, the time\n"
    "to the first navigation solution that qualifies. Between cycles it waits a\n"
    "settle time. SOURCE is a serial device (/dev/ttyUSB0, ttyUSB0, COM3),\n"
    "TCP:HOST:PORT (TCP:127.0.0.1:7555, TCP:[::1]:7555) or a receiver that gpsd owns\n"
    "(gpsd://127.0.0.1:2947/dev/ttyUSB0?control=/run/gpsd.sock; the initialisations\n"
    "go through gpsd's control socket). The receiver may speak\n"
    "binary or NMEA (then GGA and GSA must be on). A cycle cut by a lost link is\n"
    "marked and repeated once the receiver is back.\n"
    "\n"
    "Options:\n"
    "  --start TYPE       hot, warm, cold or factory (required)\n"
    "  --cycles N         number of cycles measured (required, 1 to 100000)\n"
    "  --timeout S        a cycle without a qualifying solution after S seconds is\n"
    "                     a timeout (default 120)\n"
    "  --settle S         seconds between the end of a cycle and the next\n"
    "                     initialisation (default 10)\n"
    "  --fix 3d|2d        what qualifies: a 3-D fix (default) or a 2-D or 3-D fix\n"
    "  --ref LAT,LON,H    reference position (degrees, metres above the ellipsoid):\n"
    "                     each cycle's position error is given\n"
    "  --within M         a fix counts only within M metres of the reference\n"
    "  --csv FILE         write the cycles as CSV to FILE (- for standard output)\n"
    "  --json             print one JSON object with the statistics and every TTFF\n"
    "  --baud B           serial speed (default 57600)\n"
    "\n"
    "Without --json the cycles and then the statistics (cycles, timeouts, min, mean,\n"
    "median, 95th percentile by nearest rank, max) are printed as a table. Exits 0\n"
    "when every cycle ran (timeouts included), 1 when the receiver could not be\n"
    "reached, refused the initialisation or the run was interrupted, 2 on a usage\n"
    "error.\n";

// How long the receiver may stay silent before the first cycle.
constexpr double kFirstMessageS = 30;

// Settings from the command line. haveStart and haveCycles record the two required options so
// their absence can be reported; an empty csv means no CSV, and baud is passed on as text.
struct Options {
  std::string source;
  TtffPlan plan;
  bool haveStart = false;
  bool haveCycles = false;
  std::string csv;
  bool json = false;
  std::string baud = "57600";
};

// Usage errors exit 2 and point to --help instead of printing the whole usage.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "zelvocli: %s\nTry 'zelvocli ttff --help'.\n", problem.c_str());
  return 2;
}

// The whole string must be one finite number: trailing text, overflow (errno set) and inf or nan
// fail. strtod still skips leading whitespace, so ' 5' passes.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

// The first two parts must each be followed by a comma and the third must not. So '1,2,3' passes,
// while '1,2' fails at the second part and '1,2,3,4' fails at the third. Range checks are left to
// the caller.
bool ParseRef(const std::string& text, Lla& ref) {
  double v[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = text.find(',', at);
    if ((i < 2) != (comma != std::string::npos)) return false;
    const std::string part = text.substr(at, i < 2 ? comma - at : std::string::npos);
    if (!ParseNumber(part.c_str(), v[i])) return false;
    // After the third part comma is npos and at wraps to 0, but the loop ends there.
    at = comma + 1;
  }
  ref = Lla{v[0], v[1], v[2]};
  return true;
}

// Returns 0 when o is complete, or 2 after printing the reason; the first bad argument ends
// parsing.
int ParseOptions(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A valued option always takes the next argument, even one starting with '-', so '--csv
    // --json' writes the CSV to a file named --json.
    const bool valued = a == "--start" || a == "--cycles" || a == "--timeout" || a == "--settle" ||
                        a == "--fix" || a == "--ref" || a == "--within" || a == "--csv" ||
                        a == "--baud";
    if (valued && i + 1 >= argc) return UsageError(std::string(a) + " needs a value");
    const char* value = valued ? argv[++i] : nullptr;
    double number = 0;
    if (a == "--start") {
      const std::optional<TtffStart> start = ParseTtffStart(value);
      if (!start) return UsageError("--start needs hot, warm, cold or factory");
      o.plan.start = *start;
      o.haveStart = true;
    } else if (a == "--cycles") {
      // The value is parsed as a double and only checked to be whole, so '10', '10.0' and '1e1'
      // all give 10 cycles.
      if (!ParseNumber(value, number) || number != std::floor(number) || number < 1 ||
          number > 100000)
        return UsageError("--cycles needs a whole number from 1 to 100000");
      o.plan.cycles = static_cast<int>(number);
      o.haveCycles = true;
    } else if (a == "--timeout") {
      // The timeout must be above 0 and at most 86400 s, while settle may be 0.
      if (!ParseNumber(value, number) || !(number > 0) || number > 86400)
        return UsageError("--timeout needs seconds above 0 and at most 86400");
      o.plan.timeoutS = number;
    } else if (a == "--settle") {
      if (!ParseNumber(value, number) || number < 0 || number > 86400)
        return UsageError("--settle needs seconds from 0 to 86400");
      o.plan.settleS = number;
    } else if (a == "--fix") {
      if (std::string_view(value) == "3d")
        o.plan.criterion = TtffCriterion::Fix3d;
      else if (std::string_view(value) == "2d")
        o.plan.criterion = TtffCriterion::Fix2d;
      else
        return UsageError("--fix needs 3d or 2d");
    } else if (a == "--ref") {
      Lla ref;
      // Latitude must be within ±90, longitude within ±180 and height within ±1e6 m.
      if (!ParseRef(value, ref) || std::fabs(ref.latDeg) > 90 || std::fabs(ref.lonDeg) > 180 ||
          std::fabs(ref.h) > 1e6)
        return UsageError(
            "--ref needs LAT,LON,H: degrees north and east and metres above the ellipsoid, for "
            "example 47.3769,8.5417,430");
      o.plan.reference = ref;
    } else if (a == "--within") {
      if (!ParseNumber(value, number) || !(number > 0))
        return UsageError("--within needs metres above 0");
      o.plan.withinM = number;
    } else if (a == "--csv") {
      o.csv = value;
    } else if (a == "--baud") {
      o.baud = value;
    } else if (a == "--json") {
      o.json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + std::string(a));
    } else {
      positional.emplace_back(a);
    }
  }
  if (positional.size() != 1) return UsageError("ttff needs one SOURCE");
  if (!o.haveStart) return UsageError("ttff needs --start hot|warm|cold|factory");
  if (!o.haveCycles) return UsageError("ttff needs --cycles N");
  // A positive withinM is a distance from the reference, so it requires --ref.
  if (o.plan.withinM > 0 && !o.plan.reference) return UsageError("--within needs --ref");
  // JSON and CSV would both go to standard output and mix, so this pair is refused.
  if (o.json && o.csv == "-") return UsageError("--json and --csv - both want standard output");
  o.source = positional[0];
  // The source syntax is checked here, so a malformed SOURCE is a usage error (2) before any
  // device is opened.
  if (const std::string refused = zelvo::SourceAddressError(o.source); !refused.empty()) {
    std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
    return 2;
  }
  return 0;
}

// The document: hands every message to the runner and tells binary from
// NMEA by what the receiver sends.
class TtffDocument : public zelvo::CQuietDocument {
 public:
  // Only message notifications with a store count. A MID 2, or an NMEA GGA sentence ('$' plus a
  // two-letter talker, then 'GGA,', e.g. '$GPGGA,'), marks the receiver as heard and sets
  // m_NmeaMode. Every message, navigation or not, then goes to the runner once one is attached.
  void Notify(int code, CData* store) override {
    if (code != kNotifyMessage || store == nullptr) return;
    if (store->mid == 2) {
      m_NmeaMode = false;
      heard = true;
    } else if (store->mid == 255 && store->textLen > 6 && store->text[0] == '$' &&
               std::strncmp(store->text + 3, "GGA,", 4) == 0) {
      m_NmeaMode = true;
      heard = true;
    }
    if (runner != nullptr) runner->OnMessage(*store);
  }
  // Set by RunTtff while the runner exists and cleared before it goes out of scope, so messages
  // outside that window reach no runner.
  CTtffRunner* runner = nullptr;
  bool heard = false;  // a navigation message has come
};

// Rounds to milliseconds, e.g. 12.34567 gives 12.346.
double Round3(double v) {
  return std::round(v * 1000.0) / 1000.0;
}

// A value with 3 decimals, or null when there is none (no fixed cycle).
nlohmann::json Seconds(double v) {
  return std::isfinite(v) ? nlohmann::json(Round3(v)) : nlohmann::json(nullptr);
}

// The result of fwrite is not looked at here; RunTtff checks the flush or close afterwards.
void WriteCsv(std::FILE* out, const std::vector<TtffCycle>& cycles) {
  const std::string text = TtffCsv(cycles);
  std::fwrite(text.data(), 1, text.size(), out);
}

// Only Fixed cycles have TTFF, satellites, HDOP and error; other outcomes show '-' in those
// columns. The summary adds the timing figures only when SummariseTtff counted at least one value
// (st.ttff.n > 0).
void PrintTable(std::FILE* out, const TtffPlan& plan, const std::vector<TtffCycle>& cycles) {
  std::fprintf(out, "%5s  %-7s  %-9s  %9s  %3s  %5s  %9s\n", "cycle", "start", "result", "ttff [s]",
               "svs", "hdop", "error [m]");
  for (const TtffCycle& c : cycles) {
    std::fprintf(out, "%5d  %-7s  %-9s  ", c.number, TtffStartName(c.start),
                 TtffOutcomeName(c.outcome));
    if (c.outcome == TtffOutcome::Fixed) {
      std::fprintf(out, "%9.3f  %3d  %5.1f  ", c.ttffS, c.svs, c.hdop);
      if (c.errorM)
        std::fprintf(out, "%9.3f", *c.errorM);
      else
        std::fprintf(out, "%9s", "-");
    } else {
      std::fprintf(out, "%9s  %3s  %5s  %9s", "-", "-", "-", "-");
    }
    std::fputc('\n', out);
  }
  const TtffStatistics st = SummariseTtff(cycles);
  std::fprintf(out, "\n%s start: %d cycles, %d timeouts", TtffStartName(plan.start), st.cycles,
               st.timeouts);
  if (st.ttff.n > 0)
    std::fprintf(out, "; min %.3f s, mean %.3f s, median %.3f s, p95 %.3f s, max %.3f s",
                 st.ttff.min, st.ttff.mean, st.ttff.median, st.ttff.p95, st.ttff.max);
  std::fputc('\n', out);
}

// The same summary as PrintTable. The timing fields become null when there is no value, and ttff_s
// lists every value SummariseTtff collected, rounded to milliseconds.
nlohmann::json JsonOf(const TtffPlan& plan, const std::vector<TtffCycle>& cycles) {
  const TtffStatistics st = SummariseTtff(cycles);
  nlohmann::json values = nlohmann::json::array();
  for (double v : st.values) values.push_back(Round3(v));
  return nlohmann::json{{"start", TtffStartName(plan.start)},
                        {"cycles", st.cycles},
                        {"timeouts", st.timeouts},
                        {"min_s", Seconds(st.ttff.min)},
                        {"mean_s", Seconds(st.ttff.mean)},
                        {"median_s", Seconds(st.ttff.median)},
                        {"p95_s", Seconds(st.ttff.p95)},
                        {"max_s", Seconds(st.ttff.max)},
                        {"ttff_s", values}};
}

// The progress line: the cycle, what the runner does, the last result.
std::string ProgressText(const CTtffRunner& r, bool heard) {
  // Fixed buffers filled by snprintf, so a longer text is cut at 199 characters. A running cycle
  // is shown as counted + 1, a finished one as counted: after 3 of 10, 'cycle 4/10' while waiting
  // and '3/10 done' while settling.
  char text[200];
  const int counted = r.CountedCycles();
  const int total = r.Plan().cycles;
  const char* start = TtffStartName(r.Plan().start);
  std::string last;
  if (!r.Cycles().empty()) {
    const TtffCycle& c = r.Cycles().back();
    char l[64];
    if (c.outcome == TtffOutcome::Fixed)
      std::snprintf(l, sizeof l, "; last %.3f s", c.ttffS);
    else
      std::snprintf(l, sizeof l, "; last %s", TtffOutcomeName(c.outcome));
    last = l;
  }
  // Idle covers both the wait for the receiver and the end of the run, and heard tells them apart.
  // The change callback always passes true.
  switch (r.GetState()) {
    case CTtffRunner::State::Idle:
      std::snprintf(text, sizeof text, "ttff %s: %s", start,
                    heard ? "done" : "waiting for the receiver");
      break;
    case CTtffRunner::State::Sending:
      std::snprintf(text, sizeof text, "ttff %s: cycle %d/%d, initialisation held by the receiver",
                    start, counted + 1, total);
      break;
    case CTtffRunner::State::Waiting:
      std::snprintf(text, sizeof text, "ttff %s: cycle %d/%d, waiting for a fix (%.1f s)", start,
                    counted + 1, total, r.PhaseElapsedS());
      break;
    case CTtffRunner::State::Settling:
      std::snprintf(text, sizeof text, "ttff %s: %d/%d done, settling (%.1f s)", start, counted,
                    total, r.PhaseElapsedS());
      break;
    case CTtffRunner::State::LinkDown:
      std::snprintf(text, sizeof text, "ttff %s: %d/%d done, link lost, waiting for it", start,
                    counted, total);
      break;
  }
  // Adds the last cycle's result, e.g. '; last 31.204 s' or '; last' followed by the outcome name.
  return text + last;
}

}  // namespace

// Parses the options, prepares the session and opens the source, then loops. Each turn runs the
// timers, starts the runner once a navigation message has been heard, and sleeps until the next
// timer. The loop ends when the runner stops, the session is stopped, or no message comes within
// kFirstMessageS. The cycles are copied out before the runner is destroyed, then the CSV and the
// table or JSON are written.
int RunTtff(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kTtffUsage, code)) return code;
  Options o;
  if (const int bad = ParseOptions(argc, argv, o); bad != 0) return bad;

  zelvo::cli::CLiveSession live("ttff");
  // Exits 1 before the CSV file is created when the session cannot be prepared.
  if (!live.Prepare(o.source, o.baud)) return 1;
  std::FILE* csv = nullptr;
  if (!o.csv.empty()) {
    // The CSV file is opened before the run, so an unwritable path fails before any cycle is
    // spent.
    csv = o.csv == "-" ? stdout : std::fopen(o.csv.c_str(), "w");
    if (csv == nullptr) {
      std::fprintf(stderr, "zelvocli: cannot write %s: %s\n", o.csv.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // isatty(2) chooses between a progress line rewritten in place and one line per change.
  const bool terminal = ::isatty(2) != 0;
  zelvo::cli::CStderrOncePrompt prompt;
  // statusShown is shared with the prompt, so both know whether an unfinished progress line is on
  // stderr. open lives in the session and is set from Open and cleared before Close.
  bool& statusShown = prompt.statusShown;
  TtffDocument document;
  bool& open = live.open;

  int result = 0;
  std::vector<TtffCycle> cycles;
  {
    CSrcMeas meas(SourceServices{&live.Ini(), &document, nullptr, &prompt, nullptr, nullptr});
    CTtffMeasLink link(meas);
    CTtffRunner runner(link, IClock::System());
    document.runner = &runner;
    // On a terminal the progress line is rewritten in place; otherwise a
    // line at every change (a cycle begun or ended, settling, the link).
    runner.SetOnChange([&] {
      if (!terminal) std::fprintf(stderr, "%s\n", ProgressText(runner, true).c_str());
    });

    // When the open fails the loop does not run and control reaches the common end with result 1.
    // interrupted stays false because open is false.
    open = meas.Open() != 0;
    if (!open) {
      std::fprintf(stderr, "zelvocli: cannot open %s\n", o.source.c_str());
      meas.Close();
      result = 1;
    }
    const Clock::time_point begun = Clock::now();
    bool started = false;
    Clock::time_point nextProgress = begun;
    while (open && !live.Stopped()) {
      // The loop sleeps until the time point RunTimers returns, so timers fire on time without
      // busy waiting.
      Clock::time_point next = live.RunTimers();
      if (!started) {
        // Cycles begin only once a MID 2 or GGA has shown that the receiver is sending.
        if (document.heard) {
          started = runner.Start(o.plan);
          // Start refuses a plan it cannot run; TtffPlanError gives the reason, and the exit is 2
          // as for a usage error.
          if (!started) {
            std::fprintf(stderr, "zelvocli: %s\n", TtffPlanError(o.plan).c_str());
            result = 2;
            break;
          }
        } else if (Clock::now() - begun > std::chrono::duration<double>(kFirstMessageS)) {
          // An unfinished progress line may be on stderr, and the leading newline keeps this
          // message on a line of its own.
          std::fprintf(stderr, "%szelvocli: no navigation message from %s within %.0f s\n",
                       statusShown ? "\n" : "", o.source.c_str(), kFirstMessageS);
          statusShown = false;
          result = 1;
          break;
        }
      } else if (!runner.Running()) {
        break;
      }
      const Clock::time_point now = Clock::now();
      // Rewritten at most every 200 ms: '\r' goes back to the start of the line and '\033[K'
      // clears what is left of an older, longer text.
      if (terminal && now >= nextProgress) {
        std::fprintf(stderr, "\r%s\033[K", ProgressText(runner, document.heard).c_str());
        statusShown = true;
        nextProgress = now + std::chrono::milliseconds(200);
      }
      live.WaitUntil(next);
    }
    // Interrupted means the loop ended while the runner was still going (a stop), or the source
    // was open but the run never started with no other error set.
    const bool interrupted = runner.Running() || (open && !started && result == 0);
    runner.Stop();
    if (statusShown) std::fputc('\n', stderr);
    // Any end reason reported by the runner makes the exit 1.
    if (!runner.EndReason().empty()) {
      std::fprintf(stderr, "zelvocli: %s\n", runner.EndReason().c_str());
      result = 1;
    }
    if (interrupted && result == 0) {
      std::fprintf(stderr, "zelvocli: interrupted after %d of %d cycles\n", runner.CountedCycles(),
                   o.plan.cycles);
      result = 1;
    }
    // The cycles are copied before the runner is destroyed, and the document drops its pointer
    // before Close, so no message can reach a destroyed runner.
    cycles = runner.Cycles();
    document.runner = nullptr;
    open = false;
    meas.Close();
  }
  if (csv != nullptr) {
    WriteCsv(csv, cycles);
    // Standard output is only flushed and a file is closed. Either failure makes the exit 1 unless
    // an earlier code is already set.
    const bool failed = csv == stdout ? std::fflush(csv) != 0 : std::fclose(csv) != 0;
    if (failed) {
      std::fprintf(stderr, "zelvocli: writing %s failed\n", o.csv.c_str());
      result = result == 0 ? 1 : result;
    }
  }
  // With '--csv -' the CSV is already on standard output, so the table is left out, as it is when
  // there are no cycles. JSON is printed even with no cycles.
  if (o.json)
    std::printf("%s\n", JsonOf(o.plan, cycles).dump().c_str());
  else if (o.csv != "-" && !cycles.empty())
    PrintTable(stdout, o.plan, cycles);
  return result;
}
