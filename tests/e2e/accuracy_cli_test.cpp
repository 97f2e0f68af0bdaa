// zelvocli stats and compare against recordings of the simulated receiver
// standing still, and their command lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_program.h"

namespace {

using zelvo::test::Program;
using zelvo::test::ScratchDir;

constexpr double kOriginLat = 47.3769, kOriginLon = 8.5417, kHeight = 430.0;

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Records what a stationary simulated receiver sends until the capture holds
// about `bytes` (some 650 bytes per second of the receiver's time).
bool RecordStaticReceiver(const ScratchDir& dir, const std::string& name, int seed,
                          long long bytes) {
  const std::string pty = dir.File(name + ".pty");
  const std::string capture = dir.File(name);
  Program sim(ZELVOSIM_EXECUTABLE,
              {"--pty", pty, "--static", "--speed", "50", "--seed", std::to_string(seed),
               "--origin", "47.3769,8.5417", "--capture", capture},
              dir.File(name + ".sim.out"), dir.File(name + ".sim.err"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < until) {
    fd = ::open(pty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return false;
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  char buffer[4096];
  while (FileSize(capture) < bytes && std::chrono::steady_clock::now() < until) {
    if (::read(fd, buffer, sizeof buffer) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  sim.Signal(SIGTERM);
  sim.Wait(30);
  return FileSize(capture) >= bytes;
}

struct CliRun {
  int code;
  std::string out, err;
};

CliRun Cli(const ScratchDir& dir, const std::vector<std::string>& args) {
  Program p(ZELVOCLI_EXECUTABLE, args, dir.File("cli.out"), dir.File("cli.err"));
  const int code = p.Wait(120);
  return {code, p.Out(), p.Err()};
}

class StaticReceiver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_Dir = new ScratchDir;
    s_Recorded = RecordStaticReceiver(*s_Dir, "a.bin", 3, 200000) &&
                 RecordStaticReceiver(*s_Dir, "b.bin", 4, 200000);
  }
  static void TearDownTestSuite() {
    delete s_Dir;
    s_Dir = nullptr;
  }
  static ScratchDir* s_Dir;
  static bool s_Recorded;
};
ScratchDir* StaticReceiver::s_Dir = nullptr;
bool StaticReceiver::s_Recorded = false;

// The simulator draws each fix's north and east from a normal distribution of
// 0.8 m and its height from one of 1.2 m round the true point, and the MID 2
// carries whole metres of ECEF. Over some 300 fixes the mean then lies within
// a few centimetres of the point, and CEP50 near 1.0 m, CEP95 near 2.0 m,
// V95 near 2.4 m: the bounds leave room for any seed.
TEST_F(StaticReceiver, StatsFindTheSimulatedPositionWithinItsNoise) {
  ASSERT_TRUE(s_Recorded);
  const CliRun r =
      Cli(*s_Dir, {"stats", s_Dir->File("a.bin"), "--ref", "47.3769,8.5417,430", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  const std::vector<std::string> keys{
      "epochs", "fix3d",    "availability_pct", "cep50_m",  "cep95_m", "drms2_m", "v50_m",
      "v95_m",  "mean_e_m", "mean_n_m",         "mean_u_m", "ref_lat", "ref_lon", "ref_h"};
  std::vector<std::string> got;
  for (const auto& [key, value] : j.items()) got.push_back(key);
  EXPECT_EQ(got, keys);
  EXPECT_GE(j["epochs"].get<int>(), 250);
  EXPECT_GE(j["availability_pct"].get<double>(), 95.0);
  EXPECT_LT(std::fabs(j["mean_e_m"].get<double>()), 0.3);
  EXPECT_LT(std::fabs(j["mean_n_m"].get<double>()), 0.3);
  EXPECT_LT(std::fabs(j["mean_u_m"].get<double>()), 0.5);
  EXPECT_GT(j["cep50_m"].get<double>(), 0.6);
  EXPECT_LT(j["cep50_m"].get<double>(), 1.4);
  EXPECT_GT(j["cep95_m"].get<double>(), 1.4);
  EXPECT_LT(j["cep95_m"].get<double>(), 2.8);
  EXPECT_GT(j["v95_m"].get<double>(), 1.6);
  EXPECT_LT(j["v95_m"].get<double>(), 3.4);
  EXPECT_DOUBLE_EQ(j["ref_lat"].get<double>(), kOriginLat);
  EXPECT_DOUBLE_EQ(j["ref_lon"].get<double>(), kOriginLon);
  EXPECT_DOUBLE_EQ(j["ref_h"].get<double>(), kHeight);

  // Without a reference the mean of the fixes is within the same noise of the point.
  const CliRun m = Cli(*s_Dir, {"stats", s_Dir->File("a.bin"), "--json"});
  ASSERT_EQ(m.code, 0) << m.err;
  const auto k = nlohmann::json::parse(m.out);
  EXPECT_NEAR(k["ref_lat"].get<double>(), kOriginLat, 0.3 / 111000);
  EXPECT_NEAR(k["ref_lon"].get<double>(), kOriginLon, 0.3 / 75000);
  EXPECT_NEAR(k["ref_h"].get<double>(), kHeight, 0.5);
  EXPECT_NEAR(k["mean_e_m"].get<double>(), 0.0, 0.001);
}

// The same recording as a text log, as a hex dump and from standard input gives the same figures.
TEST_F(StaticReceiver, EveryRecordingKindGivesTheSameStatistics) {
  ASSERT_TRUE(s_Recorded);
  const std::string raw = s_Dir->File("a.bin");
  ASSERT_EQ(Cli(*s_Dir, {"log", raw, s_Dir->File("a.gps")}).code, 0);
  ASSERT_EQ(Cli(*s_Dir, {"log", "--hex-dump", raw, s_Dir->File("a.gpx")}).code, 0);
  const CliRun fromRaw = Cli(*s_Dir, {"stats", raw, "--json"});
  ASSERT_EQ(fromRaw.code, 0) << fromRaw.err;
  for (const char* name : {"a.gps", "a.gpx"}) {
    const CliRun r = Cli(*s_Dir, {"stats", s_Dir->File(name), "--json"});
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, fromRaw.out) << name;
  }
  Program piped("/bin/sh", {"-c", std::string(ZELVOCLI_EXECUTABLE) + " stats - --json < " + raw},
                s_Dir->File("pipe.out"), s_Dir->File("pipe.err"));
  EXPECT_EQ(piped.Wait(120), 0) << piped.Err();
  EXPECT_EQ(piped.Out(), fromRaw.out);
}

// Two receivers at one point, each with its own noise: the same GPS times, different satellites.
TEST_F(StaticReceiver, CompareTwoReceiversOnOneAntenna) {
  ASSERT_TRUE(s_Recorded);
  const CliRun r = Cli(*s_Dir, {"compare", s_Dir->File("a.bin"), s_Dir->File("b.bin"), "--ref",
                                "47.3769,8.5417,430", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["captures"].size(), 2u);
  EXPECT_GE(j["common_epochs"].get<int>(), 250);
  EXPECT_GT(j["captures"][1]["used_mean"].get<double>(), 3.0);
  EXPECT_GE(j["captures"][0]["tracked_mean"].get<double>(), 8.0);
  ASSERT_EQ(j["distance"].size(), 1u);
  // The difference of two fixes with 0.8 m per axis each: about 1.1 m per axis.
  const double median = j["distance"][0]["median_m"].get<double>();
  EXPECT_GT(median, 0.8);
  EXPECT_LT(median, 2.0);
  EXPECT_GT(j["distance"][0]["p95_m"].get<double>(), median);
  ASSERT_FALSE(j["satellites"].empty());
  for (const auto& sv : j["satellites"]) {
    ASSERT_EQ(sv["mean_cno_dbhz"].size(), 2u);
    EXPECT_TRUE(sv["cno_diff_db"][0].is_null());
    const bool both = !sv["mean_cno_dbhz"][0].is_null() && !sv["mean_cno_dbhz"][1].is_null();
    EXPECT_EQ(both, !sv["cno_diff_db"][1].is_null()) << sv.dump();
  }

  // A receiver against itself: no distance, no C/No difference.
  const CliRun self =
      Cli(*s_Dir, {"compare", s_Dir->File("a.bin"), s_Dir->File("a.bin"), "--json"});
  ASSERT_EQ(self.code, 0) << self.err;
  const auto s = nlohmann::json::parse(self.out);
  EXPECT_EQ(s["distance"][0]["p95_m"].get<double>(), 0.0);
  for (const auto& sv : s["satellites"]) EXPECT_EQ(sv["cno_diff_db"][1].get<double>(), 0.0);

  const CliRun text = Cli(*s_Dir, {"compare", s_Dir->File("a.bin"), s_Dir->File("b.bin")});
  EXPECT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("Common GPS times"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("B to A: median"), std::string::npos) << text.out;
}

TEST(AccuracyCli, CommandLines) {
  ScratchDir dir;
  const std::string none = dir.File("missing.bin");
  {
    std::FILE* f = std::fopen(dir.File("empty.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* inOut;  // expected in standard output ("" for none)
    const char* inErr;  // expected in standard error
  };
  const Case cases[] = {
      {{"stats", "--help"}, 0, "Usage: zelvocli stats", ""},
      {{"compare", "--help"}, 0, "Usage: zelvocli compare", ""},
      {{"stats"}, 2, "", "stats takes one recording"},
      {{"stats", "a", "b"}, 2, "", "stats takes one recording"},
      {{"compare", "a"}, 2, "", "at least two recordings"},
      {{"compare", "-", "-"}, 2, "", "only one recording"},
      {{"stats", "x", "--ref"}, 2, "", "--ref needs LAT,LON,H"},
      {{"stats", "x", "--ref", "47,8"}, 2, "", "--ref needs LAT,LON,H"},
      {{"stats", "x", "--ref", "91,8,0"}, 2, "", "--ref needs LAT,LON,H"},
      {{"stats", "x", "--ref", "47,8,0x"}, 2, "", "--ref needs LAT,LON,H"},
      {{"stats", "x", "--ref", "nan,8,0"}, 2, "", "--ref needs LAT,LON,H"},
      {{"stats", "x", "--bogus"}, 2, "", "unknown option"},
      {{"stats", none}, 1, "", "cannot open"},
      {{"stats", dir.File("empty.bin")}, 1, "Epochs (MID 2)     0", "no navigation solution"},
      {{"stats", dir.File("empty.bin"), "--json"}, 1, "\"cep50_m\":null", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const CliRun r = Cli(dir, c.args);
    EXPECT_EQ(r.code, c.code) << line << r.err;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << line << "\n" << r.err;
    if (c.code == 0) {
      EXPECT_EQ(r.err, "") << line;
    }
  }
}

}  // namespace
