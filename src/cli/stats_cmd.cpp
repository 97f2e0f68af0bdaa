// zelvocli stats and compare: the position accuracy of a static receiver from
// a recording, and receivers compared on the same antenna.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_reader.h"
#include "cli_conventions.h"
#include "evaluation/accuracy.h"
#include "evaluation/comparison.h"
#include "evaluation/geodetic.h"
#include "messages/cdata.h"
#include "ref_option.h"

namespace zelvo::cli {

int RunStats(int argc, char** argv);
int RunCompare(int argc, char** argv);

namespace {

using zelvo::eval::AccuracyStats;
using zelvo::eval::Lla;

constexpr char kStatsUsage[] =
    "Usage: zelvocli stats CAPTURE [--ref LAT,LON,H] [--json]\n"
    "\n"
    "The position accuracy of a receiver standing still, from a recording\n"
    "(a raw capture, - for standard input, a hex-dump recording or a text log).\n"
    "Every MID 2 is an epoch; those with a 3-D fix are measured against the\n"
    "reference, given as WGS-84 latitude and longitude in degrees and height\n"
    "above the ellipsoid in metres, or else the mean of the fixes. Prints the\n"
    "epochs, the 3-D fixes and their availability, CEP50, CEP95, 2DRMS, V50,\n"
    "V95 and the mean east, north and up offsets; --json prints one object\n"
    "with the keys epochs, fix3d, availability_pct, cep50_m, cep95_m, drms2_m,\n"
    "v50_m, v95_m, mean_e_m, mean_n_m, mean_u_m, ref_lat, ref_lon, ref_h.\n"
    "Exits 1 when the recording cannot be read or holds no MID 2.\n";

constexpr char kCompareUsage[] =
    "Usage: zelvocli compare CAPTURE_A CAPTURE_B [CAPTURE ...] [--ref LAT,LON,H] [--json]\n"
    "\n"
    "Receivers compared on the same antenna, from one recording of each. For\n"
    "each recording the statistics of zelvocli stats; over the GPS times at\n"
    "which every receiver sent a MID 2: per satellite the mean C/No of each\n"
    "receiver and its difference to the first receiver's, the satellites\n"
    "tracked and used per epoch on average, and the horizontal distance\n"
    "between each receiver's 3-D fix and the first receiver's (median and 95th\n"
    "percentile). Without --ref every receiver is measured against the mean of\n"
    "its own fixes. --json prints one object.\n";

// Metres and other figures with 3 decimals, degrees with 9; NaN stays NaN (null in JSON).
double Round(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  const double scale = std::pow(10.0, decimals);
  // For example, -0.0004 with 3 decimals: scale 1000, round(-0.4) gives -0.0, and adding 0.0 turns
  // it into +0.0.
  return std::round(v * scale) / scale + 0.0;  // no "-0"
}

bool IsHelp(std::string_view a) {
  return a == "--help" || a == "-h";
}

// Command line shared by stats and compare. ref stays empty without --ref, and PrintStats then
// labels the reference as the mean of the fixes.
struct Options {
  std::vector<const char*> inputs;
  std::optional<Lla> ref;
  bool json = false;
};

// 0: parsed; else the exit code (help printed: 0 through *done).
int ParseOptions(int argc, char** argv, const char* usage, Options& o, bool& done) {
  // done is reset first, so after a usage error the caller sees false.
  done = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Help or version ends parsing at once: later arguments are not checked, but an error earlier
    // on the line has already returned 2.
    if (IsHelp(a) || a == "--version") {
      std::fputs(IsHelp(a) ? usage : VersionText(), stdout);
      done = true;
      return 0;
    }
    if (a == "--json") {
      o.json = true;
    } else if (a == "--ref" || a.starts_with("--ref=")) {
      // Accepts both '--ref VALUE' and '--ref=VALUE'; 6 is the length of '--ref=', so
      // '--ref=1,2,3' yields '1,2,3'. A bare --ref at the end gives nullptr and the same error as
      // a bad value.
      const char* value = a == "--ref" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 6;
      Lla ref;
      if (value == nullptr || !ParseRefOption(value, ref)) {
        std::fputs(kRefOptionError, stderr);
        return 2;
      }
      o.ref = ref;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "zelvocli: unknown option '%s'\n\n%s", argv[i], usage);
      return 2;
    } else {
      o.inputs.push_back(argv[i]);
    }
  }
  // The number of inputs is checked by each command, since stats wants exactly one and compare at
  // least two.
  return 0;
}

// ordered_json keeps insertion order, so the keys come out in the order the stats usage lists
// them.
nlohmann::ordered_json StatsJson(const AccuracyStats& s) {
  nlohmann::ordered_json j;
  j["epochs"] = s.epochs;
  j["fix3d"] = s.fix3d;
  j["availability_pct"] = Round(s.availabilityPct, 3);
  j["cep50_m"] = Round(s.cep50, 3);
  j["cep95_m"] = Round(s.cep95, 3);
  j["drms2_m"] = Round(s.drms2, 3);
  j["v50_m"] = Round(s.v50, 3);
  j["v95_m"] = Round(s.v95, 3);
  j["mean_e_m"] = Round(s.meanE, 3);
  j["mean_n_m"] = Round(s.meanN, 3);
  j["mean_u_m"] = Round(s.meanU, 3);
  // A reference exists only when one was given or at least one 3-D fix allowed a mean; otherwise
  // the three ref keys are null rather than whatever s.ref holds.
  const bool hasRef = s.refGiven || s.fix3d > 0;
  j["ref_lat"] = hasRef ? nlohmann::ordered_json(Round(s.ref.latDeg, 9)) : nullptr;
  j["ref_lon"] = hasRef ? nlohmann::ordered_json(Round(s.ref.lonDeg, 9)) : nullptr;
  j["ref_h"] = hasRef ? nlohmann::ordered_json(Round(s.ref.h, 3)) : nullptr;
  return j;
}

// Non-finite values print as '-'. Otherwise 1.23456 prints as '1.235 m'.
std::string Metres(double v) {
  if (!std::isfinite(v)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.3f m", Round(v, 3));
  return text;
}

// Text block for one receiver; indent lets compare nest it under the receiver's heading. The
// reference line and mean offset follow the same presence rules as StatsJson.
void PrintStats(std::FILE* out, const AccuracyStats& s, const char* indent) {
  std::fprintf(out, "%sEpochs (MID 2)     %zu\n", indent, s.epochs);
  std::fprintf(out, "%s3-D fixes          %zu (%.1f %%)\n", indent, s.fix3d, s.availabilityPct);
  if (s.refGiven || s.fix3d > 0)
    std::fprintf(out, "%sReference          %.9f, %.9f, %.3f m (%s)\n", indent, s.ref.latDeg,
                 s.ref.lonDeg, s.ref.h, s.refGiven ? "given" : "mean of the fixes");
  else
    std::fprintf(out, "%sReference          - (no 3-D fix)\n", indent);
  std::fprintf(out, "%sCEP50              %s\n", indent, Metres(s.cep50).c_str());
  std::fprintf(out, "%sCEP95              %s\n", indent, Metres(s.cep95).c_str());
  std::fprintf(out, "%s2DRMS              %s\n", indent, Metres(s.drms2).c_str());
  std::fprintf(out, "%sV50                %s\n", indent, Metres(s.v50).c_str());
  std::fprintf(out, "%sV95                %s\n", indent, Metres(s.v95).c_str());
  if (s.fix3d > 0)
    std::fprintf(out, "%sMean offset E N U  %.3f %.3f %.3f m\n", indent, Round(s.meanE, 3),
                 Round(s.meanN, 3), Round(s.meanU, 3));
  else
    std::fprintf(out, "%sMean offset E N U  -\n", indent);
}

// One line of JSON. The capture names come from the command line and need
// not be UTF-8: bytes that are not are written as U+FFFD.
std::string Dump(const nlohmann::ordered_json& j) {
  // indent -1 gives compact one-line output, and error_handler_t::replace keeps dump from throwing
  // on invalid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Output goes through stdio, so only the flush reveals a failed write such as a closed pipe.
// Callers use WriteOut("") after printf output just for that check.
bool WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zelvocli: error writing the output\n");
    return false;
  }
  return true;
}

// Reads one recording into a receiver log; false (said on stderr) when it
// cannot be read.
bool ReadInto(const char* path, zelvo::eval::CReceiverLog& log) {
  // ReadCaptureMessages reports failure through problem; every decoded message goes into log as it
  // arrives.
  std::string problem;
  if (!ReadCaptureMessages(
          path, [&log](const CData& store) { log.OnMessage(store); }, &problem)) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return false;
  }
  // A recording without MID 2 only gets a warning here; callers decide the exit code from the
  // epoch count.
  if (log.Accuracy().Epochs() == 0)
    std::fprintf(stderr, "zelvocli: %s holds no navigation solution (MID 2)\n",
                 std::strcmp(path, "-") == 0 ? "standard input" : path);
  return true;
}

// One decimal; sign adds '+' for differences, so 3.0 gives '+3.0' and -1.46 gives '-1.5'. An empty
// or non-finite value gives '-'.
std::string Cno(const std::optional<double>& v, bool sign) {
  if (!v || !std::isfinite(*v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, sign ? "%+.1f" : "%.1f", *v);
  return text;
}

}  // namespace

int RunStats(int argc, char** argv) {
  Options o;
  bool done = false;
  if (const int code = ParseOptions(argc, argv, kStatsUsage, o, done); code != 0 || done)
    return code;
  // Zero inputs and more than one are both usage errors (exit 2).
  if (o.inputs.size() != 1) {
    std::fprintf(stderr, "zelvocli: stats takes one recording\n\n%s", kStatsUsage);
    return 2;
  }
  zelvo::eval::CReceiverLog log;
  if (!ReadInto(o.inputs[0], log)) return 1;
  const AccuracyStats s = log.Accuracy().Compute(o.ref);
  bool written;
  if (o.json) {
    written = WriteOut(Dump(StatsJson(s)));
  } else {
    PrintStats(stdout, s, "");
    // The text went out through fprintf; this empty write only flushes and checks stdout.
    written = WriteOut("");
  }
  if (!written) return 1;
  // Even when printing succeeded, a recording with no epoch exits 1, as the usage says for a
  // recording without MID 2.
  return s.epochs > 0 ? 0 : 1;
}

int RunCompare(int argc, char** argv) {
  Options o;
  bool done = false;
  if (const int code = ParseOptions(argc, argv, kCompareUsage, o, done); code != 0 || done)
    return code;
  if (o.inputs.size() < 2) {
    std::fprintf(stderr, "zelvocli: compare needs at least two recordings\n\n%s", kCompareUsage);
    return 2;
  }
  int fromStdin = 0;
  // Counts '-' directly, the same spelling ParseOptions leaves as an input.
  for (const char* in : o.inputs) fromStdin += std::strcmp(in, "-") == 0;
  if (fromStdin > 1) {
    std::fprintf(stderr, "zelvocli: only one recording can come from standard input\n");
    return 2;
  }
  // logs owns each receiver log and receivers holds raw pointers for Compare. The pointers stay
  // valid because each log lives on the heap.
  std::vector<std::unique_ptr<zelvo::eval::CReceiverLog>> logs;
  std::vector<const zelvo::eval::CReceiverLog*> receivers;
  bool empty = false;
  for (const char* in : o.inputs) {
    logs.push_back(std::make_unique<zelvo::eval::CReceiverLog>());
    // Stops at the first unreadable recording. An empty one only marks the run for exit 1 and is
    // still compared.
    if (!ReadInto(in, *logs.back())) return 1;
    empty = empty || logs.back()->Accuracy().Epochs() == 0;
    receivers.push_back(logs.back().get());
  }
  // c.accuracy, c.meanTracked and c.meanUsed are indexed like o.inputs, and each distance names
  // its receiver by that same index.
  const zelvo::eval::Comparison c = zelvo::eval::Compare(receivers, o.ref);
  const std::size_t count = receivers.size();
  if (o.json) {
    nlohmann::ordered_json j;
    j["captures"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) {
      nlohmann::ordered_json r;
      r["capture"] = o.inputs[i];
      // update merges the stats keys after 'capture', giving one flat object per recording.
      r.update(StatsJson(c.accuracy[i]));
      r["tracked_mean"] = Round(c.meanTracked[i], 3);
      r["used_mean"] = Round(c.meanUsed[i], 3);
      j["captures"].push_back(r);
    }
    j["common_epochs"] = c.commonEpochs;
    j["satellites"] = nlohmann::ordered_json::array();
    for (const auto& sv : c.satellites) {
      nlohmann::ordered_json s;
      s["svid"] = sv.svid;
      s["mean_cno_dbhz"] = nlohmann::ordered_json::array();
      s["cno_diff_db"] = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < count; ++i) {
        // One entry per receiver in input order, null where that receiver has no value for this
        // satellite.
        s["mean_cno_dbhz"].push_back(sv.meanCno[i]
                                         ? nlohmann::ordered_json(Round(*sv.meanCno[i], 3))
                                         : nlohmann::ordered_json(nullptr));
        s["cno_diff_db"].push_back(sv.diffToFirst[i]
                                       ? nlohmann::ordered_json(Round(*sv.diffToFirst[i], 3))
                                       : nlohmann::ordered_json(nullptr));
      }
      j["satellites"].push_back(s);
    }
    j["distance"] = nlohmann::ordered_json::array();
    for (const auto& d : c.distances) {
      nlohmann::ordered_json r;
      r["capture"] = o.inputs[d.receiver];
      r["epochs"] = d.epochs;
      r["median_m"] = Round(d.median, 3);
      r["p95_m"] = Round(d.p95, 3);
      j["distance"].push_back(r);
    }
    // A failed write exits 1 before the empty-recording rule is applied.
    if (!WriteOut(Dump(j))) return 1;
    return empty ? 1 : 0;
  }

  for (std::size_t i = 0; i < count; ++i) {
    // Receivers are lettered from A. The index is capped at 25, so the 27th and later receivers
    // are all shown as 'Z'.
    std::printf("Receiver %c: %s\n", static_cast<char>('A' + (i < 26 ? i : 25)), o.inputs[i]);
    PrintStats(stdout, c.accuracy[i], "  ");
  }
  std::printf("\nCommon GPS times   %zu\n", c.commonEpochs);
  std::printf("Per epoch, mean    ");
  // Means are formatted by Cno: one decimal, or '-' when a receiver has none.
  for (std::size_t i = 0; i < count; ++i)
    std::printf("%s%c: %s used, %s tracked", i > 0 ? "; " : "",
                static_cast<char>('A' + (i < 26 ? i : 25)), Cno(c.meanUsed[i], false).c_str(),
                Cno(c.meanTracked[i], false).c_str());
  std::printf("\n");
  // The C/No table is left out entirely when Compare lists no satellite.
  if (!c.satellites.empty()) {
    std::printf("\nMean C/No [dB-Hz] over the common times, and the difference to A\n");
    std::printf("  SV");
    for (std::size_t i = 0; i < count; ++i)
      std::printf("  %6c", static_cast<char>('A' + (i < 26 ? i : 25)));
    // Difference columns start at B because A is the baseline; '%4c-A' is six characters wide,
    // matching the '%6s' cells below.
    for (std::size_t i = 1; i < count; ++i)
      std::printf("  %4c-A", static_cast<char>('A' + (i < 26 ? i : 25)));
    std::printf("\n");
    for (const auto& sv : c.satellites) {
      std::printf("  %2d", sv.svid);
      for (std::size_t i = 0; i < count; ++i)
        std::printf("  %6s", Cno(sv.meanCno[i], false).c_str());
      for (std::size_t i = 1; i < count; ++i)
        std::printf("  %6s", Cno(sv.diffToFirst[i], true).c_str());
      std::printf("\n");
    }
  }
  std::printf("\nHorizontal distance between the 3-D fixes\n");
  // One line per entry of c.distances, each measured against receiver A.
  for (const auto& d : c.distances)
    std::printf("  %c to A: median %s, 95 %% %s (%zu epochs)\n",
                static_cast<char>('A' + (d.receiver < 26 ? d.receiver : 25)),
                Metres(d.median).c_str(), Metres(d.p95).c_str(), d.epochs);
  // Flushes and checks stdout for all the printf output above.
  if (!WriteOut("")) return 1;
  return empty ? 1 : 0;
}

}  // namespace zelvo::cli
