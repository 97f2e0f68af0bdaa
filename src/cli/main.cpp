// zelvocli: headless decoding and conversion of receiver captures.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture_reader.h"
#include "capture_source.h"
#include "cli_conventions.h"
#include "line_playback.h"
#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "monitor/link_report.h"
#include "monitor/no_message_watch.h"
#include "output/log_file.h"
#include "output/output_path.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "progress.h"
#include "transport/capture_format.h"
#include "transport/message_sinks.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

// The other commands' entry points; main passes each one the arguments after the command word.
int RunEeInfo(int argc, char** argv);
int RunEeMake(int argc, char** argv);
namespace zelvo::cli {
int RunCmd(int argc, char** argv);
int RunStats(int argc, char** argv);
int RunCompare(int argc, char** argv);
int RunReport(int argc, char** argv);
}  // namespace zelvo::cli
int RunNmea(int argc, char** argv);
int RunRecord(int argc, char** argv);
int RunTtff(int argc, char** argv);
int RunExport(int argc, char** argv);

namespace {

// Printed to stdout for help and to stderr when no command or an unknown command is given.
constexpr char kUsage[] =
    "Usage: zelvocli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  decode [--stats] [--allow-empty] [FILE|-]\n"
    "                    Frame and decode a recording (a raw receiver capture, also\n"
    "                    from standard input, a hex-dump recording or a text log;\n"
    "                    the kind is told from the content) and print the text\n"
    "                    line of every message found, the framing's diagnostic\n"
    "                    reports, and the \"Unk:\" text of messages without a\n"
    "                    decoder. --stats prints the link statistics (bytes,\n"
    "                    frames, faults, resync, epoch gaps, messages per MID) to\n"
    "                    standard error at the end. A recording without any\n"
    "                    message is said on standard error with what was found,\n"
    "                    and exits 1 unless --allow-empty is given.\n"
    "  log [--kml KMLFILE] [--filter MIDLIST] [--hex-dump] [--stats] [--allow-empty]\n"
    "      INPUT OUTPUT\n"
    "                    Convert a recording (as for decode) into a complete text\n"
    "                    log (banner, message lines, close line), as the program\n"
    "                    logs a receiver; every MID unless --filter lists some\n"
    "                    (e.g. \"2,4,41\" or \"1-60,255\"). --hex-dump writes the\n"
    "                    hex-dump recording instead; --kml writes the track too.\n"
    "                    An input without any message writes no log (and exits 1)\n"
    "                    unless --allow-empty is given.\n"
    "  ee-info FILE      Check an extended-ephemeris file and print what it holds;\n"
    "                    exits 1 with the reason when the file is not valid.\n"
    "  ee-make [OPTIONS] OUTPUT\n"
    "                    Write a demonstration extended-ephemeris file (see\n"
    "                    zelvocli ee-make --help).\n"
    "  cmd --list | cmd NAME [KEY=VALUE ...] [--to PORT [--baud N] [--wait-reply S]]\n"
    "                    Print the messages of a receiver command, or send them to\n"
    "                    a receiver and print its replies (see zelvocli cmd --help).\n"
    "  nmea INPUT [OUTPUT]\n"
    "                    The NMEA that the virtual serial port would carry for a\n"
    "                    raw capture (see zelvocli nmea --help).\n"
    "  record SOURCE OUTPUT [OPTIONS]\n"
    "                    Record a live receiver (serial or TCP) into a text log,\n"
    "                    optionally republishing its NMEA or writing a session\n"
    "                    bundle (see zelvocli record --help).\n"
    "  stats CAPTURE [--ref LAT,LON,H] [--json]\n"
    "                    Position accuracy of a receiver standing still: CEP50,\n"
    "                    CEP95, 2DRMS, V50, V95 (see zelvocli stats --help).\n"
    "  compare CAPTURE_A CAPTURE_B [...] [--ref LAT,LON,H] [--json]\n"
    "                    Receivers on the same antenna compared: accuracy, C/No per\n"
    "                    satellite, distance between fixes (see zelvocli compare --help).\n"
    "  ttff SOURCE --start hot|warm|cold|factory --cycles N [OPTIONS]\n"
    "                    Time to first fix of a live receiver over N initialisations,\n"
    "                    with statistics (see zelvocli ttff --help).\n"
    "  export CAPTURE --format gpx|csv|json [-o FILE]\n"
    "                    The track as GPX, the epochs as CSV, or every decoded\n"
    "                    message as a line of JSON (see zelvocli export --help).\n"
    "  report CAPTURE [CAPTURE ...] -o FILE [--ref LAT,LON,H] [--title T]\n"
    "                    A self-contained HTML test report with charts of one or\n"
    "                    more recordings (see zelvocli report --help).\n"
    "  --help            Show this text (COMMAND --help: the command's own).\n"
    "  --version         Show the program's version.\n"
    "\n"
    "Wherever a file is read or written, - means standard input or output.\n"
    "Wherever a recording is read, a session bundle (.zvs) gives its capture.\n";

constexpr char kDecodeUsage[] =
    "Usage: zelvocli decode [--stats] [--allow-empty] [FILE|-]\n"
    "\n"
    "Frames and decodes a recording (a raw receiver capture, also from standard\n"
    "input, a hex-dump recording, a text log or a session bundle; the kind is told\n"
    "from the content) and prints the text line of every message found, the\n"
    "framing's diagnostic reports, and the \"Unk:\" text of messages without a\n"
    "decoder.\n"
    "\n"
    "  --stats        print the link statistics to standard error at the end\n"
    "  --allow-empty  exit 0 also for a recording without any message\n";

constexpr char kLogUsage[] =
    "Usage: zelvocli log [--kml KMLFILE] [--filter MIDLIST] [--hex-dump] [--stats]\n"
    "                    [--allow-empty] INPUT OUTPUT\n"
    "\n"
    "Converts a recording (as for decode) into a complete text log (banner, message\n"
    "lines, close line), as the program logs a receiver. INPUT - reads standard\n"
    "input, OUTPUT - (or KMLFILE -) writes standard output.\n"
    "\n"
    "  --kml KMLFILE     write the KML track too\n"
    "  --filter MIDLIST  log only these MIDs (e.g. \"2,4,41\" or \"1-60,255\")\n"
    "  --hex-dump        write the hex-dump recording instead of the text log\n"
    "  --stats           print the link statistics to standard error at the end\n"
    "  --allow-empty     write the log also for an input without any message\n";

// The size of an input that is a regular file, else 0.
long long InputSize(std::FILE* in) {
  // A pipe, a terminal or a failed fstat gives 0, which leaves the progress line without a total.
  struct stat st {};
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<long long>(st.st_size);
}

// Prints every message the framing dispatches, and every report it makes,
// one line each. Lines are formatted straight into a large buffer that is
// written out whenever it may not hold the next line.
class PrintingHost : public IRxFramerHost {
 public:
  // The 4 MiB buffer is allocated once and reused after every flush.
  explicit PrintingHost(std::FILE* out) : m_Out(out), m_Buffer(new char[kBufferSize]) {}

  void ShowReport(CData& store) override { Print(store.text); }
  void OnMessage(CData& store, const std::uint8_t*, int) override {
    // A message without a decoder is printed as its "Unk:" text.
    if (store.lastWasUnknown) {
      Print(store.unknownText);
      return;
    }
    // The room reserved lets a line of full capacity plus its line end be formatted straight into
    // the buffer.
    MakeRoom(kLineCapacity + 1);
    char* line = m_Buffer.get() + m_Used;
    // A message without a text line is still listed, by its label.
    if (!store.FormatText(line, kLineCapacity)) GetMidLabel(store, line, kLineCapacity);
    // The formatted line ends at its terminator; the newline then overwrites that terminator.
    m_Used += std::strlen(line);
    m_Buffer[m_Used++] = '\n';
  }

  // One line of text of the program's own.
  void Line(const char* text) { Print(text); }

  // Writes what is buffered; false when the output refused it.
  bool Flush() {
    // A short write marks failure, and the failure stays marked. The buffer is emptied either way,
    // so the failed data is dropped.
    if (m_Used > 0 && std::fwrite(m_Buffer.get(), 1, m_Used, m_Out) != m_Used) m_Failed = true;
    m_Used = 0;
    return !m_Failed;
  }

 private:
  static constexpr std::size_t kLineCapacity = CData::kFormatTextCapacity;
  // 4 << 20 bytes is 4 MiB (4194304 bytes).
  static constexpr std::size_t kBufferSize = std::size_t{4} << 20;

  void MakeRoom(std::size_t bytes) {
    // A flush happens only when the free space is less than asked. For example, with 4194300 bytes
    // used, 10 bytes triggers a flush.
    if (kBufferSize - m_Used < bytes) Flush();
  }
  void Print(const char* text) {
    const std::size_t n = std::strlen(text);
    MakeRoom(n + 1);
    // After MakeRoom, a text that cannot fit even in an empty buffer is written directly. Its line
    // end still goes into the buffer.
    if (n + 1 > kBufferSize) {  // longer than the buffer: straight through
      if (std::fwrite(text, 1, n, m_Out) != n) m_Failed = true;
    } else {
      std::memcpy(m_Buffer.get() + m_Used, text, n);
      m_Used += n;
    }
    m_Buffer[m_Used++] = '\n';
  }

  std::FILE* m_Out;
  std::unique_ptr<char[]> m_Buffer;
  std::size_t m_Used = 0;
  bool m_Failed = false;
};

// After a recording: the statistics when asked for, and why nothing came out
// when nothing did (why: "" when messages came). Returns the exit code: 1
// for a recording without any message unless that is allowed.
int ReportCapture(const zelvo::CLinkCounters& counters, const std::string& why, bool stats,
                  bool allowEmpty) {
  // The statistics are printed before any reason, and whether messages came or not.
  if (stats) std::fputs(zelvo::LinkStatsText(counters).c_str(), stderr);
  if (why.empty()) return 0;
  std::fprintf(stderr, "zelvocli: %s\n", why.c_str());
  // The reason is printed even when --allow-empty turns the exit code to 0.
  return allowEmpty ? 0 : 1;
}

// What the playback sources ask of the program, for a playback without
// views: messages and reports go to the printer, if there is one.
class PlaybackDocument : public zelvo::CQuietDocument {
 public:
  explicit PlaybackDocument(PrintingHost* printer) : m_Printer(printer) {}
  // Only message notifications are printed. The log command passes a null printer, so nothing is
  // printed there.
  void Notify(int code, CData* store) override {
    if (code == kNotifyMessage && store != nullptr && m_Printer != nullptr)
      m_Printer->OnMessage(*store, nullptr, 0);
  }
  void ReportText(const char* text) override {
    if (m_Printer != nullptr) m_Printer->Line(text);
  }

 private:
  PrintingHost* m_Printer;
};

// Message boxes of the core go to standard error.
class StderrPrompt : public IPrompt {
 public:
  // Unlike CStderrOncePrompt, every text is printed, repeats included.
  int MessageBox(const char* text, const char*, unsigned) override {
    std::fprintf(stderr, "zelvocli: %s\n", text);
    return kIdOk;
  }
};

// decode of a hex-dump recording or a text log.
int DecodeLines(const char* path, zelvo::CaptureFormat format, bool stats, bool allowEmpty) {
  // The buffer is static because stdout keeps using it until the program exits. setvbuf must come
  // before anything is written to stdout.
  static char outBuffer[1 << 20];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
  PrintingHost host(stdout);
  PlaybackDocument doc(&host);
  StderrPrompt prompt;
  CSrcMeas meas(SourceServices{nullptr, &doc, nullptr, &prompt});
  CLinePlayback playback(meas, path, format);
  // The source says why it could not open through the prompt, so only the exit code is set here.
  if (!playback.Open()) return 1;
  // The file is opened again just to learn its size for the progress line.
  std::FILE* sized = std::fopen(path, "rb");
  const long long total = sized != nullptr ? InputSize(sized) : 0;
  if (sized != nullptr) std::fclose(sized);
  // Wanted decides from the total and the stderr descriptor whether a progress line is shown.
  CProgressLine progress(stderr, total, CProgressLine::Wanted(total, STDERR_FILENO));
  playback.Run([&progress](long long done) { progress.Update(done); });
  progress.Finish();
  // The printer's buffer goes into stdout first, then stdout is flushed, so a failure in either is
  // caught.
  if (!host.Flush() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zelvocli: error writing the output: %s\n", std::strerror(errno));
    return 1;
  }
  return ReportCapture(playback.Counters(), playback.NoMessageReason(), stats, allowEmpty);
}

// The rate of a terminal speed constant; empty when it is none of these.
std::string BaudOf(speed_t speed) {
  static const struct {
    speed_t constant;
    const char* baud;
  } kSpeeds[] = {{B1200, "1200"},     {B2400, "2400"},     {B4800, "4800"},    {B9600, "9600"},
                 {B19200, "19200"},   {B38400, "38400"},   {B57600, "57600"},  {B115200, "115200"},
                 {B230400, "230400"}, {B460800, "460800"}, {B921600, "921600"}};
  // For example, B115200 gives "115200"; a speed not in the table gives "".
  for (const auto& s : kSpeeds)
    if (s.constant == speed) return s.baud;
  return std::string();
}

// A live input (a pipe, a serial device, a terminal): whatever arrives is
// decoded at once, and bytes that give no valid message for a few seconds
// are told on standard error, once until messages come. A serial device is
// read raw at the speed it is set to. False after a read error.
bool DecodeLive(zelvo::cli::CCaptureInput& in, CRxFramer& framer, PrintingHost& host) {
  using Steady = std::chrono::steady_clock;
  std::string baud;
  termios tio{};
  const int fd = in.Fd();
  // Only a terminal or serial device is switched to raw mode. Its speed stays as set, and its rate
  // is passed to the watch. A pipe leaves baud empty.
  if (::isatty(fd) && ::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    baud = BaudOf(::cfgetispeed(&tio));
  }
  const Steady::time_point start = Steady::now();
  const auto ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
  };
  zelvo::CNoMessageWatch watch;
  // The watch starts from the framer's current totals at time 0.
  watch.Reset(ms(), framer.Counters().Totals(), baud);
  // The watch is ticked at most once a second, and only after a read returns. While a read blocks,
  // no warning can come.
  std::int64_t nextTick = 1000;
  static std::uint8_t buffer[1 << 16];
  for (;;) {
    const std::size_t n = in.Read(buffer, sizeof buffer);
    // Zero bytes means end of input or a read error; ReadFailed tells which.
    if (n == 0) return !in.ReadFailed();
    framer.ProcessReceivedData(buffer, static_cast<long>(n));
    const std::int64_t now = ms();
    if (now < nextTick) continue;
    nextTick = now + 1000;
    if (watch.Tick(now, framer.Counters().Totals()) == zelvo::CNoMessageWatch::Event::Raised) {
      // Decoded output is flushed first, so the warning follows the lines printed before it.
      host.Flush();
      std::fflush(stdout);
      std::fprintf(stderr, "zelvocli: %s\n", watch.Warning().c_str());
    }
  }
}

int Decode(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kDecodeUsage, code)) return code;
  bool stats = false;
  bool allowEmpty = false;
  const char* path = nullptr;
  // argv starts after the command word. A lone "-" is taken as the input.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--stats") {
      stats = true;
    } else if (a == "--allow-empty") {
      allowEmpty = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "zelvocli: unknown option '%s'\n\n%s", argv[i], kDecodeUsage);
      return 2;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      std::fprintf(stderr, "zelvocli: decode takes one input\n\n%s", kDecodeUsage);
      return 2;
    }
  }
  zelvo::cli::CCaptureInput in;
  std::string problem;
  if (!in.Open(path, &problem)) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }
  // Line-based recordings go through the program's playback. A raw capture is framed here.
  if (in.Lines()) return DecodeLines(in.FilePath().c_str(), in.Format(), stats, allowEmpty);
  static char outBuffer[1 << 20];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
  // The store is filled by the framer for each message and must outlive it.
  auto store = std::make_unique<CData>();
  PrintingHost host(stdout);
  CRxFramer framer(*store, host);
  // A known size greater than 0 means a regular file, read to its end with progress. Anything else
  // is decoded live.
  const long long total = in.Size();
  CProgressLine progress(stderr, total, CProgressLine::Wanted(total, STDERR_FILENO));
  static std::uint8_t buffer[1 << 16];
  bool failed = false;
  // Each chunk read is framed at once, and the progress advances by its byte count.
  if (total > 0) {
    std::size_t n;
    long long done = 0;
    while ((n = in.Read(buffer, sizeof buffer)) > 0) {
      framer.ProcessReceivedData(buffer, static_cast<long>(n));
      done += static_cast<long long>(n);
      progress.Update(done);
    }
    progress.Finish();
    failed = in.ReadFailed();
  } else {
    failed = !DecodeLive(in, framer, host);
  }
  // The flush comes before the read-error check, so a read failure still prints what was decoded.
  const bool written = host.Flush();  // what was decoded is printed even after a read error
  if (failed) {
    std::fprintf(stderr, "zelvocli: error reading %s\n", in.Name().c_str());
    return 1;
  }
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zelvocli: error writing the output: %s\n", std::strerror(errno));
    return 1;
  }
  // The reason is derived from the framer's totals and is empty when messages came.
  return ReportCapture(framer.Counters(), zelvo::NoMessageReason(framer.Counters().Totals()), stats,
                       allowEmpty);
}

// "2,4,41" or "1-60,255": the MIDs to log, as the log filter's 256 characters.
bool ParseFilter(const char* list, std::string& msgs) {
  // The result has one character per MID 0 to 255, '1' for logged, starting with none.
  msgs.assign(256, '0');
  const char* p = list;
  while (*p != '\0') {
    char* end = nullptr;
    // For example, "1-60,255" reads 1, then "-60" makes the range 1 to 60, the comma is skipped,
    // and then 255 stands alone.
    const long first = std::strtol(p, &end, 10);
    // No digits where a number must be, or a value outside 0 to 255, rejects the whole list.
    if (end == p || first < 0 || first > 255) return false;
    long last = first;
    p = end;
    if (*p == '-') {
      last = std::strtol(p + 1, &end, 10);
      // A reversed range such as "60-1" is rejected, as is a dash without a number after it.
      if (end == p + 1 || last < first || last > 255) return false;
      p = end;
    }
    for (long m = first; m <= last; ++m) msgs[static_cast<std::size_t>(m)] = '1';
    if (*p == ',') {
      ++p;
    } else if (*p != '\0') {
      return false;
    }
  }
  return true;
}

int Log(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kLogUsage, code)) return code;
  zelvo::CLogSettings settings;
  // Without --filter, all 256 MIDs are logged.
  settings.msgs.assign(256, '1');
  std::vector<const char*> positional;
  bool stats = false;
  bool allowEmpty = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--kml" && i + 1 < argc) {
      // --kml sets both the option and the path. A later --kml replaces the path.
      settings.kmlOption = 1;
      settings.kmlPath = argv[++i];
    } else if (a == "--filter" && i + 1 < argc) {
      // argv[i] is already the list here, after the increment, so the error message shows the
      // list.
      if (!ParseFilter(argv[++i], settings.msgs)) {
        std::fprintf(stderr, "zelvocli: bad MID list '%s' (use e.g. 2,4,41 or 1-60)\n", argv[i]);
        return 2;
      }
    } else if (a == "--hex-dump") {
      // --hex-dump is selected through logGpx set to "1".
      settings.logGpx = "1";
    } else if (a == "--stats") {
      stats = true;
    } else if (a == "--allow-empty") {
      allowEmpty = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "zelvocli: unknown option '%s'\n\n%s", argv[i], kLogUsage);
      return 2;
    } else {
      positional.push_back(argv[i]);
    }
  }
  // Exactly two positionals are needed; a lone "-" counts as one.
  if (positional.size() != 2) {
    std::fprintf(stderr, "zelvocli: log needs INPUT and OUTPUT\n\n%s", kLogUsage);
    return 2;
  }
  zelvo::cli::CCaptureInput in;
  std::string problem;
  if (!in.Open(positional[0], &problem)) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }
  const long long total = in.Size();

  settings.file = positional[1];
  // "-" writes the log or the track to standard output (not both).
  const bool logToStdout = zelvo::cli::IsStdio(settings.file);
  const bool kmlToStdout = settings.kmlOption && zelvo::cli::IsStdio(settings.kmlPath);
  if (logToStdout && kmlToStdout) {
    std::fprintf(stderr, "zelvocli: the log and the KML track cannot both go to standard output\n");
    return 2;
  }
  // A link is followed, a device or FIFO written in place, a folder refused.
  std::string refused;
  // PrepareOutput fills refused with why an output cannot be used. Both outputs are checked before
  // anything is opened.
  if ((!logToStdout && !zelvo::PrepareOutput(settings.file, &refused)) ||
      (settings.kmlOption && !kmlToStdout && !zelvo::PrepareOutput(settings.kmlPath, &refused))) {
    std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
    return 1;
  }
  // The names used in messages; standard output has no path.
  const std::string logName = logToStdout ? "standard output" : settings.file;
  const std::string kmlName = kmlToStdout ? "standard output" : settings.kmlPath;

  // A file-size limit shows as a failed write, which marks the log
  // incomplete, rather than ending the program where it stands.
  std::signal(SIGXFSZ, SIG_IGN);
  StderrPrompt prompt;
  CLogFile log;
  log.SetServices(nullptr, nullptr, &prompt);
  log.SetMarkFailure(true);
  // -1 leaves that output to its path in settings.
  log.SetOutputStreams(logToStdout ? STDOUT_FILENO : -1, kmlToStdout ? STDOUT_FILENO : -1);
  if (!log.Open(settings)) {
    std::fprintf(stderr, "zelvocli: cannot open the log %s\n", logName.c_str());
    return 1;
  }
  CProgressLine progress(stderr, total, CProgressLine::Wanted(total, STDERR_FILENO));
  const auto update = [&progress](long long done) { progress.Update(done); };
  // No printer: for log, the messages reach the log file through the services, not the screen.
  PlaybackDocument doc(nullptr);
  CSrcMeas meas(SourceServices{nullptr, &doc, &log, &prompt});
  bool ok = true;
  int code = 0;
  if (in.Lines()) {
    // A hex-dump recording or a text log, through the program's playback.
    CLinePlayback playback(meas, in.FilePath(), in.Format());
    ok = playback.Open();
    if (ok) playback.Run(update);
    progress.Finish();
    // A failed open or run skips the report; the read failure is handled below instead.
    if (ok)
      code = ReportCapture(playback.Counters(), playback.NoMessageReason(), stats, allowEmpty);
  } else {
    CCaptureSource* capture = nullptr;
    // meas.Open calls the factory to make the source. Ownership passes to meas, and capture keeps
    // a plain pointer for the run.
    meas.SetFactory([&](const SourceSpec&, CSrcMeas* owner) {
      auto source = std::make_unique<CCaptureSource>(owner, in, update);
      capture = source.get();
      return std::unique_ptr<CSrcData>(std::move(source));
    });
    // capture stays null when Open never called the factory.
    if (!meas.Open() || capture == nullptr) return 1;
    ok = capture->Run();
    progress.Finish();
    if (ok)
      code = ReportCapture(capture->Counters(),
                           zelvo::NoMessageReason(capture->Counters().Totals()), stats, allowEmpty);
  }
  // The source is closed before the log is abandoned or closed.
  meas.Close();
  // A run that failed leaves a log that says so (no close line), or none
  // at all when nothing but the banner had been written.
  if (!ok) {
    const std::string why = std::string("error reading ") + positional[0];
    log.Abandon(why.c_str());
  }
  log.Close();
  // ok with a non-zero code means no message, with --allow-empty absent.
  if (ok && code != 0) {
    // No message at all: no log that looks complete is left behind (a
    // device or FIFO written in place stays as it is).
    for (const std::string* path :
         {logToStdout ? nullptr : &settings.file,
          settings.kmlOption && !kmlToStdout ? &settings.kmlPath : nullptr}) {
      // lstat checks the path itself, without following a link, and only regular files are
      // removed. A device, FIFO or link target stays.
      struct stat st {};
      if (path != nullptr && ::lstat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode))
        std::remove(path->c_str());
    }
    return code;
  }
  // The read failure is reported here because the empty-input case already returned.
  if (!ok) std::fprintf(stderr, "zelvocli: error reading %s\n", positional[0]);
  if (log.Failed()) {
    // A failure code of 0 means no system error to show.
    if (log.FailError() != 0)
      std::fprintf(stderr, "zelvocli: writing %s failed: %s\n", logName.c_str(),
                   std::strerror(log.FailError()));
    struct stat st {};
    // A log file that kept no lines is removed and said to be removed. Otherwise it is said to be
    // incomplete.
    if (!logToStdout && !log.KeptLines() && ::lstat(settings.file.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && std::remove(settings.file.c_str()) == 0)
      std::fprintf(stderr, "zelvocli: %s removed, nothing was logged\n", settings.file.c_str());
    else
      std::fprintf(stderr, "zelvocli: %s is incomplete\n", logName.c_str());
  }
  if (log.KmlFailed())
    std::fprintf(stderr, "zelvocli: writing %s failed, the track is incomplete\n", kmlName.c_str());
  // Exit code 1 covers a read failure and a failed log or track write alike.
  return ok && !log.Failed() && !log.KmlFailed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a command, the usage goes to stderr with exit code 2.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  // Asked-for help goes to stdout with exit code 0.
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::fputs(zelvo::cli::VersionText(), stdout);
    return 0;
  }
  // argc - 2 and argv + 2 drop the program name and the command word.
  if (command == "decode") return Decode(argc - 2, argv + 2);
  if (command == "log") return Log(argc - 2, argv + 2);
  if (command == "ee-info") return RunEeInfo(argc - 2, argv + 2);
  if (command == "ee-make") return RunEeMake(argc - 2, argv + 2);
  if (command == "cmd") return zelvo::cli::RunCmd(argc - 2, argv + 2);
  if (command == "nmea") return RunNmea(argc - 2, argv + 2);
  if (command == "record") return RunRecord(argc - 2, argv + 2);
  if (command == "stats") return zelvo::cli::RunStats(argc - 2, argv + 2);
  if (command == "compare") return zelvo::cli::RunCompare(argc - 2, argv + 2);
  if (command == "report") return zelvo::cli::RunReport(argc - 2, argv + 2);
  if (command == "ttff") return RunTtff(argc - 2, argv + 2);
  if (command == "export") return RunExport(argc - 2, argv + 2);
  // An unknown command prints the general usage with exit code 2.
  std::fprintf(stderr, "zelvocli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
