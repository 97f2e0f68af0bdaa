// zelvocli report end to end: a recording of the simulated receiver, polled
// for its version and cold-started on the way, made into a report that reads
// as XML, shows what happened, and opens in a real browser (headless
// Chromium, whose screenshots go to artifacts/report/ for people to look at).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_program.h"
#include "frames.h"

namespace {

using zelvo::test::Bytes;
using zelvo::test::Program;
using zelvo::test::ReadWholeFile;
using zelvo::test::ScratchDir;

constexpr double kColdStartS = 6.0;  // simulated seconds without a fix after the cold start

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Reads (and drops) what the receiver sends until its capture holds `bytes`
// or the ceiling is reached.
bool DrainUntil(int fd, const std::string& capture, long long bytes,
                std::chrono::steady_clock::time_point until) {
  char buffer[4096];
  while (FileSize(capture) < bytes && std::chrono::steady_clock::now() < until)
    if (::read(fd, buffer, sizeof buffer) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return FileSize(capture) >= bytes;
}

bool Send(int fd, const Bytes& frame) {
  return ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

// A moving simulated receiver with a few damaged frames: some epochs with a
// fix, a version poll and a cold start, then the epochs until the fix is
// back and some more.
bool RecordColdStart(const ScratchDir& dir, const std::string& capture) {
  const std::string pty = dir.File("rx.pty");
  Program sim(ZELVOSIM_EXECUTABLE,
              {"--pty", pty, "--speed", "10", "--seed", "11", "--corrupt", "0.005", "--ttff",
               "cold=" + std::to_string(kColdStartS), "--ttff-jitter", "0", "--capture", capture},
              dir.File("sim.out"), dir.File("sim.err"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < until) {
    fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return false;
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  bool ok = DrainUntil(fd, capture, 20000, until);
  // Poll the software version; initialise for a cold start (reset bits 0x04, 12 channels).
  Bytes init(25, 0);
  init[0] = 128;
  init[23] = 12;
  init[24] = 0x04;
  ok = ok && Send(fd, zelvo::test::Frame({132, 0})) && Send(fd, zelvo::test::Frame(init));
  ok = ok && DrainUntil(fd, capture, FileSize(capture) + 40000, until);
  ::close(fd);
  sim.Signal(SIGTERM);
  sim.Wait(30);
  return ok;
}

std::string Artifacts() {
  const char* env = std::getenv("ZELVO_ARTIFACTS");
  return std::string(env != nullptr && *env ? env : ZELVO_ARTIFACTS_DIR) + "/report";
}

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class ReportEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_Dir = new ScratchDir;
    s_Recorded = RecordColdStart(*s_Dir, s_Dir->File("rx.bin"));
  }
  static void TearDownTestSuite() {
    delete s_Dir;
    s_Dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_Recorded) << "the simulated receiver gave no recording"; }

  // zelvocli report ARGS; its exit code.
  static int Report(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<std::string> all = {"report"};
    all.insert(all.end(), args.begin(), args.end());
    Program p(ZELVOCLI_EXECUTABLE, all, s_Dir->File("cli.out"), s_Dir->File("cli.err"));
    const int code = p.Wait(120);
    if (err != nullptr) *err = p.Err();
    return code;
  }

  static ScratchDir* s_Dir;
  static bool s_Recorded;
};

ScratchDir* ReportEndToEnd::s_Dir = nullptr;
bool ReportEndToEnd::s_Recorded = false;

TEST_F(ReportEndToEnd, ReportOfTheSimulatorReadsAsXmlAndShowsWhatHappened) {
  const std::string html = s_Dir->File("report.html");
  std::string err;
  ASSERT_EQ(Report({s_Dir->File("rx.bin"), "--title", "Simulated receiver, cold start", "-o", html},
                   &err),
            0)
      << err;
  const std::string text = ReadWholeFile(html);

  // An XML parser reads it whole.
  ASSERT_TRUE(Installed("xmllint")) << "xmllint (libxml2-utils) is needed";
  Program lint("/usr/bin/env", {"xmllint", "--noout", html}, s_Dir->File("lint.out"),
               s_Dir->File("lint.err"));
  EXPECT_EQ(lint.Wait(60), 0) << lint.Err();

  // The receiver's version, the damaged frames and the cold start's time to fix.
  EXPECT_NE(text.find("ZLV-TGA3.2.0_ZELVOSIM-1.0"), std::string::npos);
  EXPECT_NE(text.find("<th>Link faults</th><td>bad checksums"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("<th>TTFF events seen</th><td>1: ([0-9.]+) s")))
      << text.substr(0, 4000);
  const double ttff = std::stod(m[1]);
  EXPECT_GE(ttff, kColdStartS - 1.0);
  EXPECT_LE(ttff, kColdStartS + 2.5);
  for (const char* chart :
       {"C/No of satellite", "Satellites tracked and used over time", "HDOP over time",
        "CEP50 and CEP95 circles", "Horizontal and vertical error over time",
        "Speed over ground over time", "Navigation mode over time"})
    EXPECT_NE(text.find(chart), std::string::npos) << chart;

  std::filesystem::create_directories(Artifacts());
  std::filesystem::copy_file(html, Artifacts() + "/simulator_report.html",
                             std::filesystem::copy_options::overwrite_existing);
}

// The report opens in a real browser: headless Chromium draws it (a few
// pictures of the whole page, for people to look at).
TEST_F(ReportEndToEnd, OpensInABrowser) {
  const std::string one = s_Dir->File("one.html"), html = s_Dir->File("pair.html");
  std::string err;
  ASSERT_EQ(Report({s_Dir->File("rx.bin"), "-o", one}, &err), 0) << err;
  // Two recordings: the comparison section too.
  ASSERT_EQ(Report({s_Dir->File("rx.bin"), s_Dir->File("rx.bin"), "--ref", "47.3769,8.5417,430",
                    "-o", html},
                   &err),
            0)
      << err;
  if (!Installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  std::filesystem::create_directories(Artifacts());
  const struct {
    std::string file, page, size;
  } shots[] = {
      {"simulator_report_top.png", one, "1200,3000"},
      {"simulator_report.png", one, "1200,4200"},
      {"comparison_report.png", html, "1200,9000"},
  };
  for (const auto& s : shots) {
    const std::string png = Artifacts() + "/" + s.file;
    std::filesystem::remove(png);
    Program chromium("/usr/bin/env",
                     {"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                      "--hide-scrollbars", "--user-data-dir=" + s_Dir->File("chromium-profile"),
                      "--screenshot=" + png, "--window-size=" + s.size, "file://" + s.page},
                     s_Dir->File("chromium.out"), s_Dir->File("chromium.err"), "/dev/null",
                     std::string(), {"HOME=" + s_Dir->Path()});
    EXPECT_EQ(chromium.Wait(120), 0) << chromium.Err();
    // A drawn page, not an empty one: a PNG of a white page is a few kilobytes.
    EXPECT_GT(FileSize(png), 100 * 1024) << s.file;
  }
}

}  // namespace
