// zelvocli nmea: the bytes that the virtual port would carry for a recorded
// binary capture: received sentences unchanged, and after every MID 2 the
// sentences built from the latest MID 41 and MID 4.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "capture_reader.h"
#include "cli_conventions.h"
#include "output/output_path.h"
#include "transport/rxframer.h"
#include "vsp/nmea_publisher.h"

int RunNmea(int argc, char** argv);

namespace {

constexpr char kNmeaUsage[] =
    "Usage: zelvocli nmea [--allow-empty] INPUT [OUTPUT]\n"
    "\n"
    "Writes the NMEA that the virtual serial port would carry for a raw receiver\n"
    "capture (INPUT, or - for standard input) to OUTPUT (default: standard\n"
    "output): received sentences unchanged, and after every MID 2 the sentences\n"
    "built from the latest MID 41 and MID 4 ($PQZVGGA, $PQZVGEO, $GPGGA, $GPGSA,\n"
    "$GPRMC, and $GPGSV every fifth time), each ending in CR LF. A capture\n"
    "without any message is said on standard error and exits 1, writing no\n"
    "OUTPUT file, unless --allow-empty is given.\n";

// The framing's virtual-port hooks, and nothing else.
class NmeaHost : public IRxFramerHost {
 public:
  explicit NmeaHost(CNmeaPublisher& out) : m_Out(out) {}
  void UpdateVspSnapshots(CData& store) override { m_Out.OnBinaryMessage(store); }
  void WriteVsp(const std::uint8_t* sentence, int length) override {
    m_Out.OnSentence(sentence, length);
  }

 private:
  CNmeaPublisher& m_Out;
};

}  // namespace

int RunNmea(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kNmeaUsage, code)) return code;
  bool allowEmpty = false;
  char* positional[2] = {};
  int count = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--allow-empty") {
      allowEmpty = true;
    } else if (count == 2) {
      count = 3;
      break;
    } else {
      positional[count++] = argv[i];
    }
  }
  if (count < 1 || count > 2) {
    std::fputs(kNmeaUsage, stderr);
    return 2;
  }
  argc = count;
  argv = positional;
  // The input is read as a raw capture; a bundle gives its capture.
  zelvo::cli::CCaptureInput in;
  std::string problem;
  if (!in.Open(argv[0], &problem, false)) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }
  // A file is written beside its place and renamed when complete, so that a
  // failed run never leaves half an output. A link is followed to the file
  // it names; a device or FIFO is written in place, never replaced.
  const bool toStdout = argc < 2 || std::strcmp(argv[1], "-") == 0;
  const zelvo::OutputTarget target =
      toStdout ? zelvo::OutputTarget{} : zelvo::ResolveOutput(argv[1]);
  const bool byRename = !toStdout && target.ByRename();
  const std::string temp = byRename ? target.path + ".part" : std::string();
  std::FILE* out = nullptr;
  if (toStdout) {
    out = stdout;
  } else if (!target.Refused()) {
    const int fd = byRename ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                            : zelvo::OpenOutput(target);
    out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && out == nullptr) ::close(fd);
  }
  if (out == nullptr) {
    std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(argv[1], target, errno).c_str());
    return 1;
  }

  CNmeaPublisher publisher;
  publisher.SetCopy(
      [out](const char* data, std::size_t length) { std::fwrite(data, 1, length, out); });
  NmeaHost host(publisher);
  // A capture without any message gives no output file unless allowed.
  std::string why;
  const bool readFailed = !zelvo::cli::FrameCapture(in, host, &problem, &why);
  const bool refuseEmpty = !readFailed && !why.empty() && !allowEmpty;
  bool writeFailed = std::fflush(out) != 0 || std::ferror(out) != 0;
  if (!toStdout) writeFailed = std::fclose(out) != 0 || writeFailed;
  if (byRename && !readFailed && !writeFailed && !refuseEmpty &&
      std::rename(temp.c_str(), target.path.c_str()) != 0)
    writeFailed = true;
  if (byRename && (readFailed || writeFailed || refuseEmpty)) std::remove(temp.c_str());
  if (!readFailed && !why.empty()) {
    std::fprintf(stderr, "zelvocli: %s\n", why.c_str());
    if (refuseEmpty) return 1;
  }
  if (readFailed) {
    std::fprintf(stderr, "zelvocli: %s\n", problem.c_str());
    return 1;
  }
  if (writeFailed) {
    std::fprintf(stderr, "zelvocli: error writing %s\n", toStdout ? "the output" : argv[1]);
    return 1;
  }
  return 0;
}
