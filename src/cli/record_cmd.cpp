// zelvocli record: a headless live recorder for machines without a display.
// It opens a receiver on a serial device or over TCP through the program's
// own sources, writes the text log (and optionally the KML track and the raw
// bytes), optionally republishes the NMEA on a virtual port and a TCP
// server, reconnects when the receiver goes away and comes back, and ends
// cleanly on SIGINT or SIGTERM with the log's close line written.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "cli_conventions.h"
#include "live_session.h"
#include "messages/cdata.h"
#include "monitor/command_timeline.h"
#include "monitor/link_report.h"
#include "output/log_file.h"
#include "output/output_path.h"
#include "output/session_bundle.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/settings.h"
#include "transport/message_sinks.h"
#include "transport/reconnect_backoff.h"
#include "transport/source_address.h"
#include "transport/src_data_tcp.h"
#include "transport/src_meas.h"
#include "vsp/nmea_publisher.h"

int RunRecord(int argc, char** argv);

namespace {

using zelvo::cli::IsStdio;
using Clock = std::chrono::steady_clock;

constexpr char kRecordUsage[] =
    "Usage: zelvocli record SOURCE OUTPUT [OPTIONS]\n"
    "\n"
    "Records a live receiver into the text log OUTPUT (banner, message lines, close\n"
    "line; flushed at least every second) until SIGINT or SIGTERM (or --duration).\n"
    "SOURCE is a serial device (/dev/ttyUSB0, ttyUSB0, COM3) or TCP:HOST:PORT, HOST\n"
    "being a name, an IPv4 address or an IPv6 address in brackets (TCP:127.0.0.1:7555,\n"
    "TCP:localhost:7555, TCP:[::1]:7555), or gpsd://HOST[:PORT][/DEVICE] for a\n"
    "receiver that gpsd owns (gpsd://127.0.0.1:2947/dev/ttyUSB0; port 2947 and gpsd's\n"
    "first device when left out). When the receiver goes away the recorder\n"
    "keeps trying, with pauses growing from 1 to 10 seconds, and goes on when it is\n"
    "back.\n"
    "\n"
    "Options:\n"
    "  --baud B                 serial speed (default 57600)\n"
    "  --kml FILE               write the KML track too\n"
    "  --raw FILE               write every byte received to FILE\n"
    "  --nmea-server [ADDR:]PORT\n"
    "                           offer the NMEA stream to TCP clients (ADDR defaults\n"
    "                           to 127.0.0.1)\n"
    "  --vsp PATH|COMn          publish the NMEA stream on a pseudo-terminal linked\n"
    "                           at PATH (COMn: in $XDG_RUNTIME_DIR/zelvodemo/)\n"
    "  --duration S             stop after S seconds\n"
    "  --bundle FILE.zvs        also write a session bundle at the end: one zip file\n"
    "                           with the raw capture, the log, the KML track, the\n"
    "                           settings, the receiver's software version, the\n"
    "                           command timeline, the link health summary and a\n"
    "                           manifest; every zelvocli command that reads a\n"
    "                           capture, and the program's playback, open it\n"
    "\n"
    "While standard error is a terminal, a status line shows the messages, the bad\n"
    "checksums and the fix (or that the link is lost) about once a second.\n";

// The document: counts the messages and keeps the fix for the status line.
class RecordDocument : public zelvo::CQuietDocument {
 public:
  void Notify(int code, CData* store) override {
    if (code != kNotifyMessage || store == nullptr) return;
    ++messages;
    if (store->mid == 41) {
      fix = (store->geodNav.navType & 0x7) != 0;
      satellites = store->geodNav.svsInFix;
      haveNav = true;
    }
  }
  void OnSoftwareVersion(const char* text) override {
    if (text != nullptr) softwareVersion = text;
  }

  std::uint64_t messages = 0;
  std::string softwareVersion;
  bool fix = false;
  bool haveNav = false;
  int satellites = 0;
};

// The log as the sources see it: the text log, the raw copies (the one
// asked for and the bundle's), and the count of frames with a bad checksum.
class RecordLog : public ILogSink {
 public:
  RecordLog(CLogFile& log, std::FILE* raw, std::FILE* bundleRaw)
      : m_Log(log), m_Raw(raw), m_BundleRaw(bundleRaw) {}
  void WriteMessage(const CData& message, const std::uint8_t* frame, int frameLength) override {
    m_Log.WriteMessage(message, frame, frameLength);
  }
  void WriteTx(const std::uint8_t* bytes, int length, bool aux) override {
    m_Log.WriteTx(bytes, length, aux);
  }
  bool WriteLine(const char* text) override {
    if (text != nullptr && std::strstr(text, "bad chksum") != nullptr) ++badChecksums;
    return m_Log.WriteLine(text);
  }
  void WriteRawData(const std::uint8_t* bytes, int length) override {
    if (bytes != nullptr && length > 0)
      for (std::FILE* raw : {m_Raw, m_BundleRaw})
        if (raw != nullptr && std::fwrite(bytes, 1, static_cast<std::size_t>(length), raw) !=
                                  static_cast<std::size_t>(length))
          (raw == m_Raw ? rawFailed : bundleRawFailed) = true;
    m_Log.WriteRawData(bytes, length);
  }
  bool LogMainToAux() const override { return m_Log.LogMainToAux(); }
  bool LogAuxToMain() const override { return m_Log.LogAuxToMain(); }

  std::uint64_t badChecksums = 0;
  bool rawFailed = false;
  bool bundleRawFailed = false;

 private:
  CLogFile& m_Log;
  std::FILE* m_Raw;
  std::FILE* m_BundleRaw;
};

struct Options {
  std::string source;
  std::string output;
  std::string baud = "57600";
  std::string kml;
  std::string raw;
  std::string serverAddress = "127.0.0.1";
  int serverPort = -1;
  std::string vsp;
  double duration = 0;  // 0: until a signal
  std::string bundle;
};

int UsageError(const char* problem, const char* arg = nullptr) {
  std::fprintf(stderr, "zelvocli: ");
  std::fprintf(stderr, problem, arg);
  std::fprintf(stderr, "\n\n%s", kRecordUsage);
  return 2;
}

bool ParsePort(const std::string& text, int& port) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
  port = static_cast<int>(v);
  return true;
}

int ParseOptions(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--baud" && hasValue) {
      o.baud = argv[++i];
    } else if (a == "--kml" && hasValue) {
      o.kml = argv[++i];
    } else if (a == "--raw" && hasValue) {
      o.raw = argv[++i];
    } else if (a == "--vsp" && hasValue) {
      o.vsp = argv[++i];
    } else if (a == "--bundle" && hasValue) {
      o.bundle = argv[++i];
    } else if (a == "--nmea-server" && hasValue) {
      const std::string v = argv[++i];
      const std::size_t colon = v.rfind(':');
      if (colon != std::string::npos) o.serverAddress = v.substr(0, colon);
      if (!ParsePort(colon == std::string::npos ? v : v.substr(colon + 1), o.serverPort))
        return UsageError("bad --nmea-server '%s' (use [ADDR:]PORT)", argv[i]);
    } else if (a == "--duration" && hasValue) {
      char* end = nullptr;
      o.duration = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(o.duration > 0)) return UsageError("bad --duration '%s'", argv[i]);
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("unknown or incomplete option '%s'", argv[i]);
    } else {
      positional.emplace_back(a);
    }
  }
  if (positional.size() != 2) return UsageError("record needs SOURCE and OUTPUT");
  o.source = positional[0];
  o.output = positional[1];
  if (const std::string refused = zelvo::SourceAddressError(o.source); !refused.empty()) {
    std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int RunRecord(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kRecordUsage, code)) return code;
  Options o;
  if (const int bad = ParseOptions(argc, argv, o); bad != 0) return bad;

  // SIGTERM and SIGINT end the recording loop, and the log is closed with
  // its close line; a file-size limit or a reader gone shows as a failed
  // write. A signal during the setup ends the loop before its first turn.
  // The sources reconnect a lost link themselves.
  zelvo::cli::CLiveSession live("record");
  if (!live.Prepare(o.source, o.baud)) return 1;

  zelvo::CLogSettings logSettings;
  logSettings.file = o.output;
  logSettings.msgs.assign(256, '1');
  if (!o.kml.empty()) {
    logSettings.kmlOption = 1;
    logSettings.kmlPath = o.kml;
  }
  // "-" is standard output, for one of the log, the track and the raw copy.
  int toStdout = 0;
  for (const std::string* path : {&o.output, &o.kml, &o.raw, &o.bundle})
    toStdout += IsStdio(*path) ? 1 : 0;
  if (toStdout > 1)
    return UsageError("only one of OUTPUT, --kml, --raw and --bundle can be standard output (-)");
  // The bundle takes the track from a file of its own when none is asked for.
  if (!o.bundle.empty() && o.kml.empty()) {
    logSettings.kmlOption = 1;
    logSettings.kmlPath = live.File("track.kml");
    std::string refused;
    if (!zelvo::PrepareOutput(logSettings.kmlPath, &refused)) {
      std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
      return 1;
    }
  }
  // A link is followed, a device or FIFO written in place, a folder refused.
  if (!o.bundle.empty() && !IsStdio(o.bundle)) {
    const zelvo::OutputTarget target = zelvo::ResolveOutput(o.bundle);
    if (target.Refused()) {
      std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(o.bundle, target).c_str());
      return 1;
    }
  }
  for (const std::string* path : {&o.output, &o.kml, &o.raw}) {
    if (path->empty() || IsStdio(*path)) continue;
    std::string refused;
    if (!zelvo::PrepareOutput(*path, &refused)) {
      std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
      return 1;
    }
  }
  std::FILE* raw = nullptr;
  if (IsStdio(o.raw)) {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || (raw = ::fdopen(fd, "wb")) == nullptr) {
      std::fprintf(stderr, "zelvocli: cannot write standard output: %s\n", std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return 1;
    }
  } else if (!o.raw.empty()) {
    const zelvo::OutputTarget target = zelvo::ResolveOutput(o.raw);
    const int fd = zelvo::OpenOutput(target);
    if (fd < 0 || (raw = ::fdopen(fd, "wb")) == nullptr) {
      std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(o.raw, target, errno).c_str());
      if (fd >= 0) ::close(fd);
      return 1;
    }
  }

  // The bundle's raw capture: the --raw file when it is a file that can be
  // read again, else a copy of its own.
  std::string bundleCapture;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> bundleRaw(nullptr, std::fclose);
  if (!o.bundle.empty()) {
    const zelvo::OutputTarget rawTarget = zelvo::ResolveOutput(o.raw);
    if (!o.raw.empty() && !IsStdio(o.raw) && rawTarget.ByRename()) {
      bundleCapture = rawTarget.path;
    } else {
      bundleCapture = live.File("capture.bin");
      bundleRaw.reset(std::fopen(bundleCapture.c_str(), "wbe"));
      if (bundleRaw == nullptr) {
        std::fprintf(stderr, "zelvocli: cannot write %s: %s\n", bundleCapture.c_str(),
                     std::strerror(errno));
        if (raw != nullptr) std::fclose(raw);
        return 1;
      }
    }
  }

  CNmeaPublisher nmea;
  std::string error;
  if (!o.vsp.empty()) {
    const std::string link = CVirtualPort::LinkPathFor(o.vsp);
    if (link.empty() || !nmea.Port().Open(link, &error)) {
      std::fprintf(stderr, "zelvocli: cannot create the virtual port %s: %s\n", o.vsp.c_str(),
                   link.empty() ? "use COM1 to COM19 or an absolute path" : error.c_str());
      if (raw != nullptr) std::fclose(raw);
      return 1;
    }
    std::fprintf(stderr, "zelvocli: NMEA on %s (%s)\n", link.c_str(),
                 nmea.Port().SlavePath().c_str());
  }
  if (o.serverPort >= 0) {
    if (!nmea.Server().Listen(o.serverAddress, o.serverPort, &error)) {
      std::fprintf(stderr, "zelvocli: %s\n", error.c_str());
      if (raw != nullptr) std::fclose(raw);
      return 1;
    }
    std::fprintf(stderr, "zelvocli: NMEA server on %s:%d\n", o.serverAddress.c_str(),
                 nmea.Server().Port());
  }

  zelvo::cli::CStderrOncePrompt prompt;
  RecordDocument document;
  CLogFile log;
  log.SetServices(nullptr, nullptr, &prompt);
  // A log whose writing failed ends with the failure's text, not with a
  // close line that would make it look complete.
  log.SetMarkFailure(true);
  log.SetOutputStreams(IsStdio(o.output) ? STDOUT_FILENO : -1, IsStdio(o.kml) ? STDOUT_FILENO : -1);
  if (!log.Open(logSettings)) {
    std::fprintf(stderr, "zelvocli: cannot open the log %s\n", o.output.c_str());
    if (raw != nullptr) std::fclose(raw);
    return 1;
  }
  RecordLog logSink(log, raw, bundleRaw.get());
  // What the bundle keeps of the session besides the files.
  zelvo::CCommandTimeline timeline(IClock::System());
  if (!o.bundle.empty()) zelvo::SetCommandTimeline(&timeline);
  std::string linkHealth;
  const std::int64_t startedUtc = static_cast<std::int64_t>(std::time(nullptr));

  bool& open = live.open;
  bool everOpened = false;  // the source opened (a TCP source: connected) at least once

  {
    CSrcMeas meas(SourceServices{&live.Ini(), &document, &logSink, &prompt, &nmea});
    const bool terminal = ::isatty(2) != 0;
    const Clock::time_point start = Clock::now();
    const auto ms = [start](Clock::time_point t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
    };
    // A source that cannot be opened (a serial device not there yet) is
    // tried again after pauses that grow to 10 s; once open, the source
    // reconnects a lost link itself, with the same pauses.
    zelvo::CReconnectBackoff openBackoff;
    Clock::time_point nextAttempt = start;
    Clock::time_point nextSecond = start + std::chrono::seconds(1);
    std::uint64_t messagesSeen = 0;
    std::string toldWarning;
    bool linkWasDown = false;

    // A log that failed (a full disk) ends the recording: nothing more
    // would reach it.
    while (!live.Stopped() && !log.Failed()) {
      Clock::time_point now = Clock::now();
      if (o.duration > 0 && now - start >= std::chrono::duration<double>(o.duration)) break;
      if (!open && now >= nextAttempt) {
        open = meas.Open() != 0;
        if (!open) {
          meas.Close();
          openBackoff.OnDown(ms(now));
          nextAttempt = start + std::chrono::milliseconds(openBackoff.DueMs());
        }
      }
      Clock::time_point next = live.RunTimers();
      if (open && !everOpened) {
        // A TCP source counts once a connection was made; a serial one once open.
        const auto* tcp = dynamic_cast<const CSrcDataTCP*>(meas.MainSource());
        everOpened = tcp == nullptr || tcp->EverConnected();
      }
      // Bytes without a valid message: said once, until messages come.
      const std::string& warning = meas.NoMessageWarning();
      if (warning != toldWarning) {
        toldWarning = warning;
        if (!warning.empty()) {
          std::fprintf(stderr, "%szelvocli: %s\n", prompt.statusShown ? "\n" : "", warning.c_str());
          prompt.statusShown = false;
        }
      }
      if (document.messages != messagesSeen) {
        messagesSeen = document.messages;
        openBackoff.OnValidMessage();
      }
      const CSrcData* source = open ? meas.MainSource() : nullptr;
      const bool linkDown = source != nullptr && source->LinkDown();
      if (linkDown && !linkWasDown) document.haveNav = false;  // no fix while the link is gone
      linkWasDown = linkDown;
      now = Clock::now();
      if (now >= nextSecond) {
        nextSecond = now + std::chrono::seconds(1);
        log.Flush();
        if (raw != nullptr) std::fflush(raw);
        nmea.Poll();
        timeline.Tick();
        if (terminal) {
          char fixText[64];
          if (linkDown)
            std::snprintf(fixText, sizeof fixText, "link lost, reconnecting (attempt %d)",
                          source->ReconnectAttempt());
          else if (!document.haveNav)
            std::snprintf(fixText, sizeof fixText, "no position yet");
          else if (document.fix)
            std::snprintf(fixText, sizeof fixText, "fix, %d SVs", document.satellites);
          else
            std::snprintf(fixText, sizeof fixText, "no fix");
          std::fprintf(stderr, "\r%s: %llu messages, %llu bad checksums, %s%s%s\033[K",
                       open && !linkDown ? "recording" : "waiting for the receiver",
                       static_cast<unsigned long long>(document.messages),
                       static_cast<unsigned long long>(logSink.badChecksums), fixText,
                       nmea.StatusText().empty() ? "" : "; ", nmea.StatusText().c_str());
          prompt.statusShown = true;
        }
      }
      if (!open) next = std::min(next, nextAttempt);
      next = std::min(next, nextSecond);
      live.WaitUntil(next);
    }
    if (prompt.statusShown) std::fputc('\n', stderr);
    if (open && !everOpened) {
      const auto* tcp = dynamic_cast<const CSrcDataTCP*>(meas.MainSource());
      everOpened = tcp == nullptr || tcp->EverConnected();
    }
    everOpened = everOpened || document.messages > 0;
    if (meas.MainSource() != nullptr && meas.MainSource()->LinkCounters() != nullptr)
      linkHealth = zelvo::LinkStatsText(*meas.MainSource()->LinkCounters());
    open = false;
    meas.Close();
  }
  if (!o.bundle.empty()) zelvo::SetCommandTimeline(nullptr);
  const std::int64_t endedUtc = static_cast<std::int64_t>(std::time(nullptr));

  log.Close();
  nmea.Server().Close();
  nmea.Port().Close();
  bool rawOk = !logSink.rawFailed;
  if (raw != nullptr) rawOk = std::fclose(raw) == 0 && rawOk;
  const bool bundleRawOk =
      !logSink.bundleRawFailed && (bundleRaw == nullptr || std::fclose(bundleRaw.release()) == 0);
  // Also a write that failed only while closing the log counts.
  if (log.Failed()) {
    std::fprintf(stderr, "zelvocli: writing %s failed: %s; the log is incomplete\n",
                 o.output.c_str(), std::strerror(log.FailError() != 0 ? log.FailError() : EIO));
    return 1;
  }
  if (!rawOk) {
    std::fprintf(stderr, "zelvocli: writing %s failed\n", o.raw.c_str());
    return 1;
  }
  if (!everOpened) {
    // Nothing was recorded: that is a failure, with the reason last told:
    // its line that names the cause ("No such device: ..."), else its first.
    std::string why;
    std::string first;
    std::size_t at = 0;
    const std::string& told = prompt.Last();
    for (int line = 0; at < told.size(); ++line) {
      std::size_t end = told.find('\n', at);
      if (end == std::string::npos) end = told.size();
      const std::string text = told.substr(at, end - at);
      at = end + 1;
      if (line == 0) first = text;
      if (line > 0 && text.find(": ") != std::string::npos) {
        why = text;
        break;
      }
    }
    if (why.empty()) why = first;
    std::fprintf(stderr, "zelvocli: the source %s never opened%s%s\n", o.source.c_str(),
                 why.empty() ? "" : ": ", why.c_str());
    return 1;
  }
  if (!o.bundle.empty()) {
    zelvo::SessionParts parts;
    parts.captureFile = bundleCapture;
    parts.logFile = IsStdio(o.output) ? "" : o.output;
    parts.kmlFile = IsStdio(logSettings.kmlPath) ? "" : logSettings.kmlPath;
    parts.settingsFile = live.IniPath();
    parts.softwareVersion = document.softwareVersion;
    parts.timelineCsv = timeline.Csv();
    parts.linkHealth = linkHealth;
    zelvo::BundleManifest manifest;
    manifest.programVersion = ZELVO_VERSION;
    manifest.source = o.source;
    manifest.startedUtc = startedUtc;
    manifest.endedUtc = endedUtc;
    manifest.softwareVersion = document.softwareVersion;
    std::string problem;
    if (!bundleRawOk) {
      std::fprintf(stderr, "zelvocli: writing the capture for %s failed\n", o.bundle.c_str());
      return 1;
    }
    if (!zelvo::WriteSessionBundle(o.bundle, manifest, zelvo::SessionMembers(parts), &problem)) {
      std::fprintf(stderr, "zelvocli: cannot write the bundle %s: %s\n", o.bundle.c_str(),
                   problem.c_str());
      return 1;
    }
  }
  return 0;
}
