// zelvocli cmd: prints the messages of a receiver command, or sends them
// through the program's own serial or TCP source and prints the replies.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "cli_conventions.h"
#include "cmd_catalogue.h"
#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "output/message_json.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "platform/timer.h"
#include "transport/source_address.h"
#include "transport/src_data_serial.h"
#include "transport/src_data_tcp.h"
#include "transport/src_meas.h"

namespace zelvo::cli {
namespace {

constexpr char kCmdUsage[] =
    "Usage: zelvocli cmd --list\n"
    "       zelvocli cmd NAME [KEY=VALUE ...]\n"
    "       zelvocli cmd NAME [KEY=VALUE ...] --to PORT [--baud N] [--wait-reply S]\n"
    "\n"
    "Prints the messages of a receiver command, one line per message in sending order:\n"
    "a binary message as its whole frame in hex, an NMEA sentence from \"$\" to its\n"
    "checksum. With --to it sends them to PORT (a serial device, TCP:host:port, or\n"
    "gpsd://host:port/DEVICE?control=SOCKET for a receiver that gpsd owns, written\n"
    "through gpsd's control socket) at N baud (default 57600) and, with --wait-reply,\n"
    "prints the text line of every acknowledgement, refusal or answer that comes back\n"
    "within S seconds (an answer without a text line of its own: its label and its\n"
    "decoded values).\n"
    "Numbers are decimal, or hexadecimal with 0x. --list names every command with\n"
    "its keys and their defaults. A refused value exits 1, a usage error 2.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "zelvocli: %s\n\n%s", problem.c_str(), kCmdUsage);
  return 2;
}

// "Usage: zelvocli cmd NAME [KEY=VALUE ...] ...", the keys with their
// defaults, and what the command sends.
std::string CommandHelp(const CliCommand& c) {
  std::string text = std::string("Usage: zelvocli cmd ") + c.name + " [KEY=VALUE ...]" +
                     " [--to PORT [--baud N] [--wait-reply S]]\n\n" + c.help + "\n";
  if (!c.keys.empty()) text += "\nKeys (default):\n";
  for (const CliKey& k : c.keys)
    text += std::string("  ") + k.name + "=" + (*k.def ? k.def : "(none)") + "\n";
  text += "\nSee zelvocli cmd --help for --to, --baud and --wait-reply.\n";
  return text;
}

void List() {
  for (const CliCommand& c : CliCommands()) {
    std::printf("%s", c.name);
    for (const CliKey& k : c.keys) std::printf(" %s=%s", k.name, *k.def ? k.def : "(none)");
    std::printf("\n    %s\n", c.help);
  }
}

// The timer table's ticks, taken from the wall clock.
class WallClockTimers : public ITimerBackend {
 public:
  using Clock = std::chrono::steady_clock;
  void StartTimer(int id, int periodMs) override {
    m_Running[id] = {periodMs, Clock::now() + std::chrono::milliseconds(periodMs)};
  }
  void StopTimer(int id) override { m_Running.erase(id); }
  // Delivers every tick that is due.
  void Step(CTimerTable& table) {
    for (bool again = true; again;) {
      again = false;
      const auto now = Clock::now();
      for (auto& [id, r] : m_Running) {
        if (r.next > now) continue;
        r.next += std::chrono::milliseconds(r.period);
        if (r.next < now) r.next = now + std::chrono::milliseconds(r.period);
        const int tick = id;
        table.OnTick(tick);
        again = true;
        break;  // the tick may have started or stopped timers
      }
    }
  }

 private:
  struct Running {
    int period;
    Clock::time_point next;
  };
  std::map<int, Running> m_Running;
};

// Message boxes of the core go to standard error.
class StderrPrompt : public IPrompt {
 public:
  int MessageBox(const char* text, const char*, unsigned) override {
    std::fprintf(stderr, "zelvocli: %s\n", text);
    return kIdOk;
  }
};

// Whether a message answers a command: acknowledgements, refusals, polled
// reports (the Response view's messages and the parameter, almanac and
// ephemeris reports), and the receiver's own proprietary sentences.
bool IsReply(const CData& m) {
  switch (m.mid) {
    case 6:   // software version
    case 7:   // clock status
    case 11:  // acknowledgement
    case 12:  // refusal
    case 14:  // almanac
    case 15:  // ephemeris
    case 19:  // navigation parameters
    case 43:  // command parameters
    case 45:
    case 96:
    case 233:
      return true;
    case 48:
      return m.sid == 5 || m.sid == 6 || m.sid == 7 || m.sid == 14;
    case 56:  // ephemeris state; disable broadcast ephemeris acknowledged
      return m.sid == 3 || m.sid == 255;
    case 59:
      return m.sid <= 3;
    case 255:
      return m.TextSource() >= 0 && strncasecmp(m.text, "$ROVA", 5) == 0;
    default:
      return false;
  }
}

// Prints the text line of every reply the source delivers; a reply without
// one prints its label and its payload in hex.
class ReplyPrinter : public ILogSink {
 public:
  void WriteMessage(const CData& m, const std::uint8_t* frame, int frameLength) override {
    if (!IsReply(m)) return;
    ++m_Replies;
    if (m.mid == 255) {
      std::printf("%s\n", m.text);
    } else if (m.FormatText(m_Line.get(), CData::kFormatTextCapacity)) {
      std::printf("%s\n", m_Line.get());
    } else if (const std::string values = zelvo::DecodedValuesLine(m); !values.empty()) {
      // No text line of its own: the decoded values of its record.
      std::printf("%s\n", values.c_str());
    } else {
      GetMidLabel(m, m_Line.get(), CData::kFormatTextCapacity);
      std::printf("%s:", m_Line.get());
      // The frame: A0 A2, two length bytes, the payload, checksum, B0 B3.
      for (int i = 4; frame != nullptr && i < frameLength - 4; ++i) std::printf(" %02X", frame[i]);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  void WriteTx(const std::uint8_t*, int, bool) override {}
  bool WriteLine(const char*) override { return true; }
  void WriteRawData(const std::uint8_t*, int) override {}
  bool LogMainToAux() const override { return false; }
  bool LogAuxToMain() const override { return false; }

  int Replies() const { return m_Replies; }

 private:
  int m_Replies = 0;
  std::unique_ptr<char[]> m_Line{new char[CData::kFormatTextCapacity]};
};

// Standard input copied into a file of a private folder, removed with it.
class StdinCopy {
 public:
  ~StdinCopy() {
    if (m_Dir.empty()) return;
    std::remove(Path().c_str());
    ::rmdir(m_Dir.c_str());
  }
  bool Make() {
    char dir[] = "/tmp/zelvocli-stdin-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return false;
    m_Dir = dir;
    std::FILE* out = std::fopen(Path().c_str(), "wb");
    if (out == nullptr) return false;
    static char buffer[1 << 16];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
      ok = std::fwrite(buffer, 1, n, out) == n && ok;
    ok = std::ferror(stdin) == 0 && ok;
    return std::fclose(out) == 0 && ok;
  }
  std::string Path() const { return m_Dir + "/stdin"; }

 private:
  std::string m_Dir;
};

struct SendOptions {
  std::string port;
  std::string baud = "57600";
  double waitReply = 0;
};

// Sends through the core's serial or TCP source. Returns the exit code.
int SendAll(const CliOutcome& outcome, const SendOptions& options) {
  WallClockTimers backend;
  CTimerTable table(backend, [] { return true; });
  CTimerTable::SetCurrent(&table);
  StderrPrompt prompt;
  CTimerTable::SetPrompt(&prompt);
  ReplyPrinter printer;
  auto meas = std::make_unique<CSrcMeas>(SourceServices{nullptr, nullptr, &printer, &prompt});
  meas->SetFactory([&](const SourceSpec& given, CSrcMeas* owner) {
    SourceSpec spec = given;
    spec.name = options.port;
    spec.kind = strncasecmp(options.port.c_str(), "TCP:", 4) == 0 ? SourceSpec::Kind::Tcp
                : zelvo::IsGpsdSource(options.port)               ? SourceSpec::Kind::Gpsd
                                                                  : SourceSpec::Kind::Serial;
    spec.baud = options.baud;
    std::unique_ptr<CSrcData> source = CreateSource(spec, owner);
    // A command is not left waiting for attempts that follow a failure.
    if (auto* tcp = dynamic_cast<CSrcDataTCP*>(source.get())) tcp->SetRetryFirstConnection(false);
    return source;
  });
  const auto finish = [&](int code) {
    meas->Close();
    meas.reset();
    CTimerTable::SetCurrent(nullptr);
    CTimerTable::SetPrompt(nullptr);
    return code;
  };
  auto* source = meas->Open() == 1 ? dynamic_cast<CSrcDataSerial*>(meas->MainSource()) : nullptr;
  // A TCP server that did not answer has been named with its cause.
  if (const auto* tcp = dynamic_cast<const CSrcDataTCP*>(source); tcp && !tcp->Connected())
    source = nullptr;
  if (source == nullptr) {
    std::fprintf(stderr, "zelvocli: cannot open %s\n", options.port.c_str());
    return finish(1);
  }

  using Clock = std::chrono::steady_clock;
  bool held = false;
  for (const CliMessage& m : outcome.messages) {
    bool written = false;
    switch (m.kind) {
      case CliMessage::Kind::kBinary:
        written = source->SendData(m.bytes.data(), static_cast<int>(m.bytes.size()));
        break;
      case CliMessage::Kind::kNmea:
        written = source->SendNMEAData(m.text.c_str(), static_cast<int>(m.text.size()), true);
        break;
      case CliMessage::Kind::kRaw:
      case CliMessage::Kind::kRawText:
        written = source->SendNMEAData(reinterpret_cast<const char*>(m.bytes.data()),
                                       static_cast<int>(m.bytes.size()), false);
        break;
    }
    if (!written && source->SerCom().HeldSize() == 0) {
      std::fprintf(stderr, "zelvocli: %s was not sent\n", FormatCliMessage(m).c_str());
      return finish(1);
    }
    held = held || !written;
    // Replies that arrive while a long series goes out are delivered too.
    backend.Step(table);
  }
  if (held) std::fprintf(stderr, "zelvocli: held until the receiver signals OkToSend\n");

  // Deliver what comes back; held commands go out when OkToSend arrives.
  double seconds = std::max(options.waitReply, 0.3);
  if (held) seconds = std::max(seconds, 5.0);
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds));
  bool answered = false;
  const int expected = static_cast<int>(outcome.messages.size());
  while (Clock::now() < deadline) {
    backend.Step(table);
    if (meas->MainSource() != source) break;  // the port went away
    const bool drained = source->SerCom().HeldSize() == 0;
    // Done once everything is written (without --wait-reply) or every
    // message has had a reply; the port then stays open a moment more for
    // answers that follow an acknowledgement, and because closing a
    // pseudo-terminal discards what the other end has not read yet.
    if (!answered && drained && (options.waitReply <= 0 || printer.Replies() >= expected)) {
      answered = true;
      deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (meas->MainSource() == source && source->SerCom().HeldSize() > 0) {
    std::fprintf(stderr, "zelvocli: the receiver withheld OkToSend; %d bytes were not sent\n",
                 source->SerCom().HeldSize());
    return finish(1);
  }
  return finish(0);
}

}  // namespace

int RunCmd(int argc, char** argv) {
  // "cmd NAME --help" tells the command NAME, anything else the usage.
  const CliCommand* named = argc >= 1 ? FindCliCommand(argv[0]) : nullptr;
  const std::string usage = named != nullptr ? CommandHelp(*named) : std::string(kCmdUsage);
  if (int code = 0; HelpOrVersion(argc, argv, usage.c_str(), code)) return code;
  if (argc < 1) return Usage("cmd needs a NAME or --list");
  const std::string_view first = argv[0];
  if (first == "--list") {
    if (argc > 1) return Usage("--list takes nothing more");
    List();
    return 0;
  }
  const CliCommand* command = FindCliCommand(first);
  if (command == nullptr)
    return Usage("unknown command name '" + std::string(first) + "' (zelvocli cmd --list)");

  KeyValues values;
  for (const CliKey& k : command->keys) values[k.name] = k.def;
  SendOptions send;
  bool sending = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const auto needValue = [&](const char* option) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)option;
      return argv[++i];
    };
    if (a == "--to") {
      const char* v = needValue("--to");
      if (v == nullptr || *v == '\0') return Usage("--to needs a PORT");
      if (const std::string refused = zelvo::SourceAddressError(v); !refused.empty()) {
        std::fprintf(stderr, "zelvocli: %s\n", refused.c_str());
        return 2;
      }
      send.port = v;
      sending = true;
    } else if (a == "--baud") {
      const char* v = needValue("--baud");
      char* end = nullptr;
      const long baud = v != nullptr ? std::strtol(v, &end, 10) : 0;
      if (v == nullptr || *end != '\0' || baud < 50 || baud > 921600)
        return Usage("--baud needs a rate from 50 to 921600");
      send.baud = v;
    } else if (a == "--wait-reply") {
      const char* v = needValue("--wait-reply");
      char* end = nullptr;
      const double s = v != nullptr ? std::strtod(v, &end) : -1;
      if (v == nullptr || *end != '\0' || !(s >= 0 && s <= 3600))
        return Usage("--wait-reply needs seconds from 0 to 3600");
      send.waitReply = s;
    } else {
      const std::size_t eq = a.find('=');
      if (eq == std::string_view::npos || eq == 0)
        return Usage("'" + std::string(a) + "' is not KEY=VALUE");
      const std::string key(a.substr(0, eq));
      const auto it = values.find(key);
      if (it == values.end())
        return Usage("'" + std::string(first) + "' has no key '" + key + "' (zelvocli cmd --list)");
      it->second = std::string(a.substr(eq + 1));
    }
  }
  if (!sending && (send.waitReply > 0 || send.baud != "57600"))
    return Usage("--baud and --wait-reply go with --to");

  // file=- reads the file from standard input, through a private copy (the
  // loaders read regular files only).
  StdinCopy stdinCopy;
  if (const auto it = values.find("file"); it != values.end() && IsStdio(it->second)) {
    if (!stdinCopy.Make()) {
      std::fprintf(stderr, "zelvocli: cannot read standard input: %s\n", std::strerror(errno));
      return 1;
    }
    it->second = stdinCopy.Path();
  }
  const CliOutcome outcome = command->build(values);
  if (outcome.exit != 0 && outcome.messages.empty()) {
    std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return outcome.exit;
  }
  if (!outcome.note.empty()) std::fputs(outcome.note.c_str(), stderr);
  for (const CliMessage& m : outcome.messages) std::printf("%s\n", FormatCliMessage(m).c_str());
  std::fflush(stdout);
  int code = 0;
  if (sending) code = SendAll(outcome, send);
  if (outcome.exit != 0) {
    // A file whose first part was good: that part went out, the rest did not.
    std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return outcome.exit;
  }
  return code;
}

}  // namespace zelvo::cli
