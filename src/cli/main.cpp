// zelvocli: headless decoding and conversion of receiver captures.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "transport/rxframer.h"

namespace {

constexpr char kUsage[] =
    "Usage: zelvocli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  decode [FILE|-]   Frame and decode a raw receiver capture (or standard input)\n"
    "                    and print one line per message found, including the\n"
    "                    framing's diagnostic reports.\n"
    "  --help            Show this text.\n";

// Prints every message the framing dispatches, and every report it makes.
class PrintingHost : public IRxFramerHost {
 public:
  explicit PrintingHost(std::FILE* out) : m_Out(out) {}

  void ShowReport(CData& store) override { PrintLine(store.text); }
  void OnMessage(CData& store, const std::uint8_t*, int) override {
    char label[128];
    GetMidLabel(store, label, sizeof label);
    if (store.mid == 255) {
      std::fprintf(m_Out, "%s: %s\n", label, store.text);
    } else if (store.lastWasUnknown) {
      std::fprintf(m_Out, "%s: %s\n", label, store.unknownText);
    } else {
      std::fprintf(m_Out, "%s\n", label);
    }
  }

 private:
  void PrintLine(const char* text) { std::fprintf(m_Out, "%s\n", text); }
  std::FILE* m_Out;
};

int Decode(const char* path) {
  std::FILE* in = stdin;
  if (path != nullptr && std::strcmp(path, "-") != 0) {
    in = std::fopen(path, "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "zelvocli: cannot open %s: %s\n", path, std::strerror(errno));
      return 1;
    }
  }
  static CData store;
  PrintingHost host(stdout);
  CRxFramer framer(store, host);
  static std::uint8_t buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    framer.ProcessReceivedData(buffer, static_cast<long>(n));
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "zelvocli: error reading %s\n", path ? path : "standard input");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string_view command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "decode") return Decode(argc > 2 ? argv[2] : nullptr);
  std::fprintf(stderr, "zelvocli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
