// zelvocli ttff against the simulated receiver over TCP: with fixed times
// to first fix each start type is measured within one epoch plus 0.2 s of
// the receiver's time, in binary and in NMEA; a receiver that goes away in
// the middle of a cycle costs that cycle only; a run of timeouts alone gives
// null statistics.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/temp_dir.h"
#include "rx_simulator.h"

extern char** environ;

namespace zelvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// zelvocli ttff with its output going to files.
class Cli {
 public:
  Cli(const TempDir& dir, const std::vector<std::string>& args)
      : m_Out(dir.File("out.txt")), m_Err(dir.File("err.txt")) {
    std::remove(m_Out.c_str());
    std::remove(m_Err.c_str());
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(ZELVOCLI_EXECUTABLE), const_cast<char*>("ttff")};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_Out.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, m_Err.c_str(), O_WRONLY | O_CREAT, 0644);
    if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Cli() {
    if (m_Pid > 0) {
      ::kill(m_Pid, SIGKILL);
      ::waitpid(m_Pid, nullptr, 0);
    }
  }
  // The exit code; -1 when it died of a signal or did not end in time.
  int Wait(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (m_Pid > 0 && Clock::now() < end) {
      int status = 0;
      if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string Out() const { return ReadFile(m_Out); }
  std::string Err() const { return ReadFile(m_Err); }

 private:
  std::string m_Out, m_Err;
  pid_t m_Pid = -1;
};

constexpr double kSpeed = 10;
constexpr double kEpoch = 1 / kSpeed;  // [s] of the host's clock

zelvosim::SimOptions Options(bool nmea) {
  zelvosim::SimOptions o;
  o.speed = kSpeed;
  o.seed = 11;
  o.nmea = nmea;
  o.ttff = {4, 12, 20, 16};  // simulated seconds
  o.ttffJitter = 0;
  return o;
}

double Configured(const zelvosim::TtffTimes& t, const std::string& start) {
  const double s = start == "hot"    ? t.hot
                   : start == "warm" ? t.warm
                   : start == "cold" ? t.cold
                                     : t.factory;
  return s / kSpeed;
}

TEST(TtffCommand, MeasuresEveryStartTypeWithinAnEpochOfTheReceiversTime) {
  for (bool nmea : {false, true}) {
    SCOPED_TRACE(nmea ? "NMEA" : "binary");
    const zelvosim::SimOptions options = Options(nmea);
    zelvosim::RxSimulator sim(options);
    ASSERT_TRUE(sim.StartTcp(0)) << sim.Error();
    const std::string source = "TCP:127.0.0.1:" + std::to_string(sim.Port());
    for (const std::string start : {"hot", "warm", "cold", "factory"}) {
      SCOPED_TRACE(start);
      TempDir dir;
      Cli cli(dir, {source, "--start", start, "--cycles", "2", "--settle", "0.3", "--timeout", "10",
                    "--json", "--csv", dir.File("cycles.csv")});
      ASSERT_EQ(cli.Wait(90), 0) << cli.Err();
      const nlohmann::json j = nlohmann::json::parse(cli.Out());
      EXPECT_EQ(j.size(), 9u) << j.dump();
      EXPECT_EQ(j.at("start"), start);
      EXPECT_EQ(j.at("cycles"), 2);
      EXPECT_EQ(j.at("timeouts"), 0);
      const double expected = Configured(options.ttff, start);
      ASSERT_EQ(j.at("ttff_s").size(), 2u) << j.dump();
      for (const auto& v : j.at("ttff_s")) {
        EXPECT_GE(v.get<double>(), expected - 0.05) << j.dump();
#ifndef ZELVO_SANITIZED
        EXPECT_LE(v.get<double>(), expected + kEpoch + 0.2) << j.dump();
#endif
      }
      EXPECT_LE(j.at("min_s").get<double>(), j.at("median_s").get<double>());
      EXPECT_LE(j.at("p95_s").get<double>(), j.at("max_s").get<double>());
      // The CSV has a line per cycle; the progress went to standard error.
      const std::string csv = ReadFile(dir.File("cycles.csv"));
      EXPECT_EQ(csv.rfind("cycle,start,result,ttff_s,svs,hdop,error_m\n", 0), 0u) << csv;
      EXPECT_NE(csv.find("\n1," + start + ",fixed,"), std::string::npos) << csv;
      EXPECT_NE(csv.find("\n2," + start + ",fixed,"), std::string::npos) << csv;
      EXPECT_NE(cli.Err().find("ttff " + start + ": cycle 2/2"), std::string::npos) << cli.Err();
    }
    sim.Stop();
  }
}

// The receiver is gone for a while during the first cycle: that cycle is
// marked, and the run measures its two cycles after the receiver is back.
TEST(TtffCommand, ALostLinkCostsTheCycleInProgressOnly) {
  zelvosim::SimOptions options = Options(false);
  options.ttff.cold = 30;
  auto sim = std::make_unique<zelvosim::RxSimulator>(options);
  ASSERT_TRUE(sim->StartTcp(0)) << sim->Error();
  const int port = sim->Port();
  TempDir dir;
  Cli cli(dir, {"TCP:127.0.0.1:" + std::to_string(port), "--start", "cold", "--cycles", "2",
                "--settle", "0.5", "--timeout", "20"});
  // Wait until the first cycle is under way, then take the receiver away.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (cli.Err().find("cycle 1/2") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(cli.Err().find("cycle 1/2"), std::string::npos) << cli.Err();
  sim->Stop();
  sim.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  sim = std::make_unique<zelvosim::RxSimulator>(options);
  ASSERT_TRUE(sim->StartTcp(port)) << sim->Error();
  ASSERT_EQ(cli.Wait(90), 0) << cli.Err();
  const std::string out = cli.Out();
  EXPECT_NE(out.find("    1  cold     link lost"), std::string::npos) << out;
  EXPECT_NE(out.find("    2  cold     fixed"), std::string::npos) << out;
  EXPECT_NE(out.find("    3  cold     fixed"), std::string::npos) << out;
  EXPECT_NE(out.find("cold start: 2 cycles, 0 timeouts"), std::string::npos) << out;
  EXPECT_NE(cli.Err().find("link lost"), std::string::npos) << cli.Err();
}

// No cycle finds a fix before its timeout: the JSON still parses, with the
// timeouts counted and the statistics null rather than NaN.
TEST(TtffCommand, OnlyTimeoutsGiveNullStatistics) {
  zelvosim::SimOptions options = Options(false);
  options.ttff.cold = 3000;  // far beyond the timeout
  zelvosim::RxSimulator sim(options);
  ASSERT_TRUE(sim.StartTcp(0)) << sim.Error();
  TempDir dir;
  Cli cli(dir, {"TCP:127.0.0.1:" + std::to_string(sim.Port()), "--start", "cold", "--cycles", "2",
                "--settle", "0", "--timeout", "0.5", "--json"});
  ASSERT_EQ(cli.Wait(90), 0) << cli.Err();
  ASSERT_TRUE(nlohmann::json::accept(cli.Out())) << cli.Out();
  const nlohmann::json j = nlohmann::json::parse(cli.Out());
  EXPECT_EQ(j.at("cycles"), 2) << j.dump();
  EXPECT_EQ(j.at("timeouts"), 2) << j.dump();
  EXPECT_EQ(j.at("ttff_s"), nlohmann::json::array()) << j.dump();
  for (const char* key : {"min_s", "mean_s", "median_s", "p95_s", "max_s"})
    EXPECT_TRUE(j.at(key).is_null()) << key << " in " << j.dump();
  sim.Stop();
}

TEST(TtffCommand, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"TCP:127.0.0.1:1", "--cycles", "3"}, "ttff needs --start"},
      {{"TCP:127.0.0.1:1", "--start", "cold"}, "ttff needs --cycles"},
      {{"TCP:127.0.0.1:1", "--start", "tepid", "--cycles", "3"}, "--start needs hot, warm"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "0"}, "--cycles needs a whole number"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "2.5"}, "--cycles needs a whole number"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--fix", "4d"}, "--fix needs"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--within", "5"},
       "--within needs --ref"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--ref", "47,8"}, "--ref needs"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--ref", "95,8,400"}, "--ref needs"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--timeout", "0"},
       "--timeout needs"},
      {{"TCP:127.0.0.1:1", "--start", "cold", "--cycles", "3", "--json", "--csv", "-"},
       "--json and --csv - both want standard output"},
      {{"--start", "cold", "--cycles", "3"}, "ttff needs one SOURCE"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    TempDir dir;
    Cli cli(dir, c.args);
    EXPECT_EQ(cli.Wait(30), 2);
    EXPECT_NE(cli.Err().find("zelvocli: " + c.message), std::string::npos) << cli.Err();
  }
  TempDir dir;
  Cli help(dir, {"--help"});
  EXPECT_EQ(help.Wait(30), 0);
  EXPECT_NE(help.Out().find("Usage: zelvocli ttff SOURCE"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::test
