// zelvocli export: a capture's track as GPX, its epochs as CSV, or every
// decoded message as a line of JSON.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "capture_reader.h"
#include "cli_conventions.h"
#include "messages/cdata.h"
#include "output/message_json.h"
#include "output/output_path.h"
#include "output/track_export.h"

// Declared outside the anonymous namespace so that it has external linkage; main hands it the
// arguments after the command word.
int RunExport(int argc, char** argv);

namespace {

// Printed after every usage error, and by HelpOrVersion for --help.
constexpr char kExportUsage[] =
    "Usage: zelvocli export CAPTURE --format gpx|csv|json [-o FILE] [--allow-empty]\n"
    "\n"
    "Writes what a recording holds (a raw receiver capture, - for standard input, a\n"
    "hex-dump recording or a text log) to FILE (default, or -: standard output):\n"
    "  gpx   a GPX 1.1 track, one point per fix with its height above mean sea\n"
    "        level, time, geoid height, fix kind, satellites and HDOP\n"
    "  csv   one row per navigation epoch: GPS week, time of week, UTC, latitude,\n"
    "        longitude, ellipsoidal height, height above mean sea level, fix kind,\n"
    "        satellites, HDOP, speed and course, after a header row\n"
    "  json  one JSON object per line for every decoded message: MID, SID, name,\n"
    "        label, text line and the decoded fields by name\n"
    "Epochs come from Geodetic Navigation Data (MID 41), or from GGA sentences in a\n"
    "recording without it. A recording without any message is said on standard\n"
    "error and exits 1, writing no FILE, unless --allow-empty is given.\n"
    "\n"
    "Options:\n"
    "  --format F, -f F  gpx, csv or json\n"
    "  -o FILE           the output file\n"
    "  --allow-empty     exit 0 also for a recording without any message\n";

// Chosen once from --format. It decides whether messages are written one by one (kJson) or
// collected and written at the end.
enum class Format { kGpx, kCsv, kJson };

// Hands every decoded message to the exporter.
class ExportSink {
 public:
  // out is not owned here: RunExport closes it, or leaves it open when it is stdout.
  ExportSink(Format format, std::FILE* out) : m_Format(format), m_Out(out) {}
  void OnMessage(const CData& m) {
    // For gpx and csv a message only feeds the track collector; nothing is written until Finish.
    if (m_Format != Format::kJson) {
      m_Track.OnMessage(m);
      return;
    }
    // dump(-1, ...) gives one line without indentation, and error_handler_t::replace puts a
    // replacement character in place of invalid UTF-8 instead of throwing. This keeps one object
    // per line even for damaged text.
    const std::string line =
        zelvo::MessageJson(m).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A failed write only sets the flag. Reading goes on, and the failure is reported by Finish.
    if (std::fputs(line.c_str(), m_Out) < 0 || std::fputc('\n', m_Out) == EOF) m_Failed = true;
  }
  // Writes the track or table; false when a write failed.
  bool Finish(const std::string& name) {
    // For json nothing is left to write, so only the flush and the error checks below apply.
    if (m_Format == Format::kGpx)
      m_Failed = !zelvo::WriteGpx(m_Out, m_Track.Epochs(), name) || m_Failed;
    if (m_Format == Format::kCsv)
      m_Failed = !zelvo::WriteEpochCsv(m_Out, m_Track.Epochs()) || m_Failed;
    // fflush and ferror catch errors of buffered writes that fputs and fputc did not report.
    return !m_Failed && std::fflush(m_Out) == 0 && std::ferror(m_Out) == 0;
  }

 private:
  Format m_Format;
  std::FILE* m_Out;
  zelvo::CTrackCollector m_Track;
  bool m_Failed = false;
};

// Exit code 2 marks a usage error, as in the other commands; the full usage text follows the
// problem.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "zelvocli: %s\n\n%s", problem.c_str(), kExportUsage);
  return 2;
}

// The track's name: the capture's file name without its folder.
std::string TrackName(const std::string& input) {
  // "-" reads standard input, which has no file name to take.
  if (zelvo::cli::IsStdio(input)) return "standard input";
  // For example "logs/run1.bin" gives "run1.bin"; a name without a slash is used as it is.
  const std::size_t slash = input.rfind('/');
  return slash == std::string::npos ? input : input.substr(slash + 1);
}

}  // namespace

int RunExport(int argc, char** argv) {
  // When --help or --version is among the arguments, HelpOrVersion prints and sets code, and the
  // command ends with it.
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kExportUsage, code)) return code;
  std::string input;
  std::string output = "-";
  std::string formatName;
  bool allowEmpty = false;
  bool haveInput = false;
  // argv starts after the command word, so index 0 is already an argument.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    // "--format" or "-f" as the last argument has no value. It falls through to the unknown or
    // incomplete option error.
    if ((a == "--format" || a == "-f") && i + 1 < argc) {
      formatName = argv[++i];
    } else if (a.starts_with("--format=")) {
      // "--format=" is 9 characters long, so "--format=csv" leaves "csv". "--format=" alone leaves
      // an empty name, which is reported as a missing format.
      formatName = a.substr(9);
    } else if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--allow-empty") {
      allowEmpty = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError("unknown or incomplete option '" + std::string(a) + "'");
    } else if (!haveInput) {
      input = argv[i];
      haveInput = true;
    } else {
      return UsageError("export takes one CAPTURE");
    }
  }
  if (!haveInput) return UsageError("export needs a CAPTURE");
  // Only the exact lowercase names are accepted; "GPX" counts as an unknown format.
  Format format;
  if (formatName == "gpx")
    format = Format::kGpx;
  else if (formatName == "csv")
    format = Format::kCsv;
  else if (formatName == "json")
    format = Format::kJson;
  else
    return UsageError(formatName.empty()
                          ? "export needs --format gpx, csv or json"
                          : "unknown format '" + formatName + "' (use gpx, csv or json)");

  // The input: a recording of any kind, a bundle, or standard input.
  zelvo::cli::CCaptureInput in;
  std::string problem;
  // problem is reused below for a read failure from ReadCaptureMessages.
  if (!in.Open(input.c_str(), &problem)) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }

  // The output: a file is written beside its place and renamed when
  // complete; a device or FIFO is written in place.
  const bool toStdout = zelvo::cli::IsStdio(output);
  // For stdout the target is default-built and never consulted.
  const zelvo::OutputTarget target =
      toStdout ? zelvo::OutputTarget{} : zelvo::ResolveOutput(output);
  // By rename, the data goes to path + ".part" and reaches path only after a complete run. A
  // failed or refused run therefore never replaces an existing file.
  const bool byRename = !toStdout && target.ByRename();
  const std::string temp = byRename ? target.path + ".part" : std::string();
  std::FILE* out = nullptr;
  if (toStdout) {
    out = stdout;
  } else if (!target.Refused()) {
    // O_TRUNC empties a ".part" left by an earlier run. The mode 0666 is narrowed by the process
    // umask.
    const int fd = byRename ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                            : zelvo::OpenOutput(target);
    // fdopen takes over the descriptor. When fdopen fails, the descriptor is closed by hand on the
    // next line.
    out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && out == nullptr) ::close(fd);
  }
  // errno here comes from the failed open or fdopen, or is left over when the target was refused;
  // OutputError turns it into the message.
  if (out == nullptr) {
    std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(output, target, errno).c_str());
    return 1;
  }

  ExportSink sink(format, out);
  std::string why;
  // problem receives the read error when the read fails. why receives a non-empty reason when the
  // recording gave no message.
  const bool readFailed = !zelvo::cli::ReadCaptureMessages(
      in, [&sink](const CData& m) { sink.OnMessage(m); }, &problem, &why);
  // An empty recording is refused only when the read itself succeeded and --allow-empty is absent.
  const bool refuseEmpty = !readFailed && !why.empty() && !allowEmpty;
  // Finish runs even after a read failure, so that what was decoded is flushed before fclose.
  bool writeFailed = !sink.Finish(TrackName(input));
  // stdout is not closed; a failing fclose of a file counts as a write failure.
  if (!toStdout) writeFailed = std::fclose(out) != 0 || writeFailed;
  // The rename happens only when everything succeeded. For example, an empty capture without
  // --allow-empty leaves an existing FILE untouched.
  if (byRename && !readFailed && !writeFailed && !refuseEmpty &&
      std::rename(temp.c_str(), target.path.c_str()) != 0)
    writeFailed = true;
  // Any failure or refusal deletes the partial ".part" file.
  if (byRename && (readFailed || writeFailed || refuseEmpty)) std::remove(temp.c_str());
  // The no-message reason is shown even with --allow-empty, but it ends the run with 1 only when
  // refused.
  if (!readFailed && !why.empty()) {
    std::fprintf(stderr, "zelvocli: %s\n", why.c_str());
    if (refuseEmpty) return 1;
  }
  if (readFailed) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }
  if (writeFailed) {
    std::fprintf(stderr, "zelvocli: error writing %s\n", toStdout ? "the output" : output.c_str());
    return 1;
  }
  return 0;
}
