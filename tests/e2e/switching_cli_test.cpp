// The protocol and speed switches from the command line: zelvocli cmd --to
// moves the simulated receiver between binary and NMEA and between line
// speeds, and the receiver is understood only at the speed it moved to.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

class CmdSwitch : public ::testing::Test {
 protected:
  // zelvosim on a pty at 57600; returns the link to pass to --to.
  std::string StartReceiver() {
    const std::string link = dir.File("receiver");
    sim = std::make_unique<Program>(
        ZELVOSIM_EXECUTABLE,
        std::vector<std::string>{"--pty", link, "--baud", "57600", "--speed", "5"},
        dir.File("sim_out.txt"), dir.File("sim_err.txt"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(link) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(link) ? link : std::string();
  }
  struct Result {
    int exit;
    std::string out, err;
  };
  Result Cmd(std::vector<std::string> args) {
    args.insert(args.begin(), "cmd");
    Program cli(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"));
    const int exit = cli.Wait(60);
    return {exit, cli.Out(), cli.Err()};
  }
  // Whether the receiver answers a version poll at this speed.
  bool AnswersAt(const std::string& port, const std::string& baud) {
    const Result r = Cmd({"poll-version", "--to", port, "--baud", baud, "--wait-reply", "3"});
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.out.find("\nSW Version: ") != std::string::npos;
  }

  ScratchDir dir;
  std::unique_ptr<Program> sim;
};

TEST_F(CmdSwitch, ToNmeaAndBackAndAFactoryResetMoveTheReceiversSpeed) {
  const std::string port = StartReceiver();
  ASSERT_FALSE(port.empty()) << sim->Err();
  ASSERT_TRUE(AnswersAt(port, "57600"));
  EXPECT_FALSE(AnswersAt(port, "9600")) << "understood at another speed";

  // To NMEA at 4800: acknowledged at 57600, then the receiver talks NMEA at 4800.
  Result r = Cmd({"nmea-mode", "baud=4800", "--to", port, "--baud", "57600", "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\nAck: "), std::string::npos) << r.out;
  EXPECT_FALSE(AnswersAt(port, "57600"));

  // Back to binary at 57600, sent at 4800.
  r = Cmd({"binary-mode", "baud=57600", "--to", port, "--baud", "4800", "--wait-reply", "2"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(AnswersAt(port, "57600"));

  // A factory reset comes back at 38400.
  r = Cmd({"init", "reset=0x88", "--to", port, "--baud", "57600", "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\nAck: "), std::string::npos) << r.out;
  EXPECT_FALSE(AnswersAt(port, "57600"));
  EXPECT_TRUE(AnswersAt(port, "38400"));

  // And MID 134 moves it back to 57600.
  r = Cmd({"serial-port", "baud=57600", "--to", port, "--baud", "38400", "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(AnswersAt(port, "57600"));
  sim->Signal(SIGTERM);
  EXPECT_EQ(sim->Wait(30), 0) << sim->Err();
}

}  // namespace
}  // namespace zelvo::test
