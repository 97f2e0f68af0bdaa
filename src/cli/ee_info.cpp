// zelvocli ee-info / ee-make: check an extended-ephemeris file, or write a
// demonstration one. Both take the arguments that follow the command name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "aiding/ee_store.h"
#include "aiding/ee_writer.h"
#include "aiding/gps_time.h"
#include "cli_conventions.h"
#include "output/output_path.h"

int RunEeInfo(int argc, char** argv);
int RunEeMake(int argc, char** argv);

namespace {

// Succeeds only when the whole string is a base-10 number within [low, high]; "7x", "" and null
// all fail, and value is left untouched on failure.
bool ParseInt(const char* text, int low, int high, int& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The range is checked on the long before narrowing, so a huge value such as "99999999999" is
  // refused instead of wrapping into range.
  if (*end != '\0' || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

constexpr char kEeMakeUsage[] =
    "Usage: zelvocli ee-make [--days N] [--week W --day D] [--plain|--compressed] OUT\n"
    "\n"
    "Writes a demonstration extended-ephemeris file OUT (- for standard output),\n"
    "valid from the current GPS day or from week W and day D (0 to 6) for N days\n"
    "(default 7), enciphered unless --plain or --compressed is given.\n";

constexpr char kEeInfoUsage[] =
    "Usage: zelvocli ee-info FILE\n"
    "\n"
    "Checks an extended-ephemeris file (- for standard input) and prints what it\n"
    "holds; exits 1 with the reason when the file is not valid.\n";

// Standard input, up to the most a file may hold.
std::vector<std::uint8_t> ReadStdin() {
  // Reads until the buffer is full or fread returns 0 (end of file or an error), then shrinks to
  // the bytes read; input beyond kEeReadLimit is never read.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(zelvo::kEeReadLimit));
  std::size_t n = 0;
  while (n < image.size()) {
    const std::size_t got = std::fread(image.data() + n, 1, image.size() - n, stdin);
    if (got == 0) break;
    n += got;
  }
  image.resize(n);
  return image;
}

}  // namespace

// zelvocli ee-info FILE: prints the file's information text; exit status 1
// with the reason when the file is rejected, 2 on a usage error.
int RunEeInfo(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kEeInfoUsage, code)) return code;
  // argv starts after the command name, so exactly one argument, the file or "-", is accepted.
  if (argc != 1 || argv == nullptr || argv[0] == nullptr) {
    std::fputs(kEeInfoUsage, stderr);
    return 2;
  }
  zelvo::CEeStore store;
  const char* reason = nullptr;
  int loaded = 0;
  if (zelvo::cli::IsStdio(argv[0])) {
    const std::vector<std::uint8_t> image = ReadStdin();
    loaded = store.LoadImage(image.data(), image.size(), &reason);
  } else {
    loaded = store.Load(argv[0], &reason);
  }
  // A zero from either loader means rejection; reason may still be null, hence the "rejected"
  // fallback.
  if (loaded == 0) {
    std::fprintf(stderr, "zelvocli: %s: %s (%s)\n", argv[0], zelvo::kEeInvalidText,
                 reason != nullptr ? reason : "rejected");
    return 1;
  }
  char text[256];
  // The current Unix time is passed in, so the printed text can differ from run to run for the
  // same file.
  store.FormatInfo(text, sizeof text, static_cast<std::int64_t>(std::time(nullptr)));
  std::printf("%s\n", text);
  return 0;
}

// zelvocli ee-make OUT: writes a file with synthetic entries, valid from the
// current GPS day (or the given week and day), enciphered unless asked
// otherwise.
int RunEeMake(int argc, char** argv) {
  if (int code = 0; zelvo::cli::HelpOrVersion(argc, argv, kEeMakeUsage, code)) return code;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // The defaults come from the current GPS time, e.g. 3 weeks + 2 days + 500 s gives week 3 and
  // day 2, and both can be overridden by flags.
  const std::int64_t gps = zelvo::UnixUtcToGpsSeconds(now);
  int week = static_cast<int>(gps / zelvo::kSecondsPerWeek);
  int day = static_cast<int>(gps % zelvo::kSecondsPerWeek / 86400);
  int days = 7;
  zelvo::EeWriteOptions options;
  options.form = zelvo::EeBlockForm::Enciphered;
  const char* out = nullptr;
  // Options taking a value skip it with ++i; when the value is missing it is null, so ParseInt
  // fails and usage is printed. A later --plain or --compressed overrides an earlier one.
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (arg == "--days") {
      ok = ParseInt(value, 1, zelvo::kEeMaxDays, days);
      ++i;
    } else if (arg == "--week") {
      ok = ParseInt(value, 1300, 65535, week);
      ++i;
    } else if (arg == "--day") {
      ok = ParseInt(value, 0, 6, day);
      ++i;
    } else if (arg == "--plain") {
      options.form = zelvo::EeBlockForm::Plain;
    } else if (arg == "--compressed") {
      options.form = zelvo::EeBlockForm::Compressed;
    } else if (out == nullptr && !arg.empty() && (arg[0] != '-' || arg == "-")) {
      out = argv[i];
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(kEeMakeUsage, stderr);
      return 2;
    }
  }
  if (out == nullptr) {
    std::fputs(kEeMakeUsage, stderr);
    return 2;
  }
  static zelvo::EeFileData data;
  zelvo::MakeDemoEeData(week, day, days, now, data);
  const char* reason = nullptr;
  // For standard output the whole image is built in memory first, so nothing is written when
  // building fails; the fflush check turns a late buffered write failure into exit 1.
  if (zelvo::cli::IsStdio(out)) {
    std::vector<std::uint8_t> image;
    if (!zelvo::BuildEeImage(data, options, image, &reason)) {
      std::fprintf(stderr, "zelvocli: %s\n", reason != nullptr ? reason : "not written");
      return 1;
    }
    if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() ||
        std::fflush(stdout) != 0) {
      std::fputs("zelvocli: error writing the output\n", stderr);
      return 1;
    }
    return 0;
  }
  // A link is followed, a device or FIFO written in place, a folder refused.
  if (const zelvo::OutputTarget target = zelvo::ResolveOutput(out); target.Refused()) {
    std::fprintf(stderr, "zelvocli: %s\n", zelvo::OutputError(out, target).c_str());
    return 1;
  }
  // Files go through WriteEeFile, which takes the data and options directly rather than a prebuilt
  // image.
  if (!zelvo::WriteEeFile(out, data, options, &reason)) {
    std::fprintf(stderr, "zelvocli: %s: %s\n", out, reason != nullptr ? reason : "not written");
    return 1;
  }
  return 0;
}
