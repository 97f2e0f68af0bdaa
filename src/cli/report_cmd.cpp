// zelvocli report: the HTML test report of one or more recordings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_reader.h"
#include "cli_conventions.h"
#include "output/output_path.h"
#include "output/text_file_io.h"
#include "ref_option.h"
#include "report/capture_input.h"
#include "report/html_report.h"

#ifndef ZELVO_VERSION
// Fallback so that the generator string built in RunReport still compiles when the build does not
// define ZELVO_VERSION.
#define ZELVO_VERSION "0"
#endif

namespace zelvo::cli {

int RunReport(int argc, char** argv);

namespace {

constexpr char kReportUsage[] =
    "Usage: zelvocli report CAPTURE [CAPTURE ...] -o FILE [--ref LAT,LON,H] [--title T]\n"
    "\n"
    "Writes the test report of one or more recordings (a raw receiver capture, - for\n"
    "standard input, a hex-dump recording, a text log or a session bundle) as one\n"
    "self-contained HTML file that opens offline in any browser and prints: a\n"
    "summary table (receiver software, time span, messages, link faults,\n"
    "availability, TTFF events, accuracy statistics) and, over time, C/No per\n"
    "satellite, satellites tracked and used, HDOP, the horizontal scatter with its\n"
    "CEP50 and CEP95 circles, the horizontal and vertical error, speed and the\n"
    "navigation mode. With several recordings a comparison of the receivers\n"
    "follows (as zelvocli compare).\n"
    "\n"
    "Options:\n"
    "  -o FILE, --output FILE  the report (- for standard output); written whole\n"
    "                          or not at all\n"
    "  --ref LAT,LON,H         the reference point (degrees, metres above the\n"
    "                          WGS-84 ellipsoid); else each receiver's mean position\n"
    "  --title T               the report's title\n"
    "Exits 1 when a recording cannot be read or holds no message, or the report\n"
    "cannot be written; 2 for a usage error.\n";

// Prints the problem, a blank line and the whole usage on stderr, then returns 2, the exit code
// for usage errors.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "zelvocli: %s\n\n%s", text.c_str(), kReportUsage);
  return 2;
}

// Creation time for the report in UTC, to the minute. If gmtime_r fails, text keeps its empty
// initial value and an empty string is returned.
std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  char text[40] = "";
  if (::gmtime_r(&t, &tm) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
  return text;
}

}  // namespace

int RunReport(int argc, char** argv) {
  int code = 0;
  // Help and version are handled before any option is parsed; code carries the exit status to
  // return.
  if (HelpOrVersion(argc, argv, kReportUsage, code)) return code;
  std::vector<const char*> inputs;
  const char* output = nullptr;
  zelvo::report::ReportOptions options;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Options that take the next argument. Checking them together gives one message for any of
    // them when it comes last with no value.
    const bool valued = a == "-o" || a == "--output" || a == "--ref" || a == "--title";
    if (valued && i + 1 >= argc) return UsageError(std::string(a) + " needs a value");
    if (a == "-o" || a == "--output") {
      output = argv[++i];
    } else if (a == "--ref") {
      zelvo::eval::Lla ref;
      if (!ParseRefOption(argv[++i], ref)) {
        std::fputs(kRefOptionError, stderr);
        return 2;
      }
      options.ref = ref;
    } else if (a == "--title") {
      options.title = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option '" + std::string(a) + "'");
    } else {
      // Every other argument is a recording, kept in command-line order, which is the order of the
      // report.
      inputs.push_back(argv[i]);
    }
  }
  if (inputs.empty()) return UsageError("report needs at least one recording");
  if (output == nullptr) return UsageError("report needs -o FILE (- for standard output)");
  int fromStdin = 0;
  // Standard input can be read only once, so at most one input may name it.
  for (const char* in : inputs) fromStdin += IsStdio(in);
  if (fromStdin > 1) return UsageError("only one recording can come from standard input");
  const bool toStdout = IsStdio(output);
  // The output target is checked before any recording is read, so a refused path fails without
  // reading input.
  if (!toStdout) {
    const zelvo::OutputTarget target = zelvo::ResolveOutput(output);
    if (target.Refused()) {
      std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(output, target).c_str());
      return 1;
    }
  }

  // read owns each ReportInput and report holds raw pointers to the same objects for
  // BuildHtmlReport. The pointers stay valid because moving a unique_ptr into the vector does not
  // move the object it points to.
  std::vector<std::unique_ptr<zelvo::report::ReportInput>> read;
  std::vector<const zelvo::report::ReportInput*> report;
  for (const char* in : inputs) {
    auto input = std::make_unique<zelvo::report::ReportInput>();
    input->name = IsStdio(in) ? "standard input" : in;
    // A bundle gives its capture, and standard input is read from a file
    // so that its kind is told from its content.
    zelvo::cli::CCaptureInput capture;
    std::string problem;
    // Either step failing leaves its reason in problem. The run stops at the first unusable
    // recording, so no partial report is written.
    if (!capture.Open(in, &problem) || !capture.MakeFile(&problem)) {
      std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
      return 1;
    }
    const std::string& path = capture.FilePath();
    zelvo::report::CCaptureDigest& digest = input->digest;
    // Each message decoded from the file is passed to this input's digest as it is read.
    const zelvo::report::CaptureReadResult r =
        zelvo::report::ReadCapture(path, [&digest](const CData& m) { digest.OnMessage(m); });
    if (!r.ok) {
      std::fprintf(stderr, "zelvocli: %s\n", r.problem.c_str());
      return 1;
    }
    input->link = r.link;
    // A recording with no message at all is fatal. One without navigation solutions only gets a
    // warning and still goes into the report.
    if (digest.Messages() == 0) {
      std::fprintf(stderr, "zelvocli: %s holds no message; no report written\n",
                   input->name.c_str());
      return 1;
    }
    if (digest.Nav().empty())
      std::fprintf(stderr, "zelvocli: %s holds no navigation solution (MID 2)\n",
                   input->name.c_str());
    report.push_back(input.get());
    read.push_back(std::move(input));
  }
  // Adjacent string literals, so the version macro is joined in at compile time.
  options.generator = "zelvocli (ZelvoDemo) " ZELVO_VERSION;
  options.created = Now();
  const std::string html = zelvo::report::BuildHtmlReport(report, options);
  if (toStdout) {
    // Both the byte count and the flush are checked, so a full disk or a closed pipe gives exit 1.
    if (std::fwrite(html.data(), 1, html.size(), stdout) != html.size() ||
        std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zelvocli: error writing the report to standard output\n");
      return 1;
    }
    return 0;
  }
  // errno is cleared so that the message adds strerror only when ReplaceFileContent's failure set
  // it.
  errno = 0;
  if (!zelvo::ReplaceFileContent(output, html)) {
    std::fprintf(stderr, "zelvocli: cannot write %s%s%s\n", output, errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
    return 1;
  }
  return 0;
}

}  // namespace zelvo::cli
