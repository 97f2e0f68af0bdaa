// zelvocli cmd --to against the simulated receiver program: the commands
// reach the receiver byte for byte (its --record-host file) through the real
// serial and TCP sources, and the receiver's acknowledgements are printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

enum class Link { Pty, Tcp };

std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Pty ? "Pty" : "Tcp";
}

// Waits for a condition, checking every few milliseconds.
template <typename F>
bool WaitFor(F done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class CmdSend : public ::testing::TestWithParam<Link> {
 protected:
  // Starts zelvosim with a record file; returns the PORT for --to.
  std::string StartReceiver() {
    std::vector<std::string> args = {"--record-host", dir.File("received.bin")};
    if (GetParam() == Link::Pty) {
      args.insert(args.begin(), {"--pty", dir.File("receiver")});
    } else {
      args.insert(args.begin(), {"--tcp", "0"});
    }
    sim = std::make_unique<Program>(ZELVOSIM_EXECUTABLE, args, dir.File("sim_out.txt"),
                                    dir.File("sim_err.txt"));
    if (!sim->Started()) return {};
    if (GetParam() == Link::Pty) {
      const std::string link = dir.File("receiver");
      if (!WaitFor([&] { return std::filesystem::exists(link); }, 30)) return {};
      return link;
    }
    std::smatch m;
    std::string out;
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    if (!WaitFor(
            [&] {
              out = sim->Out();
              return std::regex_search(out, m, listening);
            },
            30))
      return {};
    return "TCP:127.0.0.1:" + m[1].str();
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

  // Stops the receiver so that its record file is complete, once it holds at
  // least `expectedSize` bytes (the last command's process may have ended
  // before the receiver has read what it wrote).
  std::string Recorded(std::size_t expectedSize = 0) {
    const std::string path = dir.File("received.bin");
    WaitFor(
        [&] {
          std::error_code ec;
          const auto size = std::filesystem::file_size(path, ec);
          return !ec && size >= expectedSize;
        },
        30);
    sim->Signal(SIGTERM);
    EXPECT_EQ(sim->Wait(30), 0) << sim->Err();
    return ReadWholeFile(dir.File("received.bin"));
  }

  ScratchDir dir;
  std::unique_ptr<Program> sim;
};

TEST_P(CmdSend, CommandsReachTheReceiverAndItsAcknowledgementIsPrinted) {
  const std::string port = StartReceiver();
  ASSERT_FALSE(port.empty()) << sim->Err();

  // A binary command: the frame is printed, then the receiver's Ack.
  Result r = Cmd({"dgps-mode", "mode=1", "timeout=100", "--to", port, "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "A0 A2 00 03 8A 01 64 00 EF B0 B3\nAck: MID_SetDGPSMode\n");

  // Two messages in one command, each acknowledged.
  r = Cmd({"low-power", "--to", port, "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\nAck: MID_LowPower\nAck: MID_LPAcqParams\n"), std::string::npos) << r.out;

  // A poll whose answer is a report rather than an Ack.
  r = Cmd({"poll-version", "--to", port, "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\nSW Version: "), std::string::npos) << r.out;

  // An NMEA sentence goes out framed with its checksum and CR LF. Nothing
  // answers it: the wait gives the receiver time to read it before the port
  // closes.
  r = Cmd({"binary-mode", "baud=57600", "--to", port, "--wait-reply", "2"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "$ROVA100,0,57600,8,1,0*2A\n");

  using namespace std::string_literals;
  const std::string expected =
      "\xA0\xA2\x00\x03\x8A\x01\x64\x00\xEF\xB0\xB3"s                          // DGPS mode
      "\xA0\xA2\x00\x09\x97\x00\x00\x03\xE8\x00\x00\x00\xC8\x02\x4A\xB0\xB3"s  // low power
      "\xA0\xA2\x00\x0F\xA7\x00\x00\x75\x30\x00\x01\xD4\xC0\x00\x00\x07\x08\x00\x00\x02\xF0"
      "\xB0\xB3"s
      "\xA0\xA2\x00\x02\x84\x00\x00\x84\xB0\xB3"s  // version poll
      "$ROVA100,0,57600,8,1,0*2A\r\n"s;
  EXPECT_EQ(Recorded(expected.size()), expected);
}

// Polls answered with reports: the AGC modes as set last, and the ephemeris state.
TEST_P(CmdSend, PollsAreAnsweredWithTheirReports) {
  const std::string port = StartReceiver();
  ASSERT_FALSE(port.empty()) << sim->Err();
  const struct {
    std::vector<std::string> command;
    std::string reply;  // the last line printed
  } steps[] = {
      {{"agc-if-bw-poll"}, "233,255,1"},
      {{"if-bw", "mode=wide"}, "Ack: MID_AGC_Control"},
      {{"agc-if-bw-poll"}, "233,255,0"},
      {{"agc-rf-power-poll"}, "233,254,0"},
      {{"rf-power", "mode=low"}, "Ack: MID_AGC_Control"},
      {{"agc-rf-power-poll"}, "233,254,1"},
      // A report without a text line of its own shows its decoded values:
      // MID, SID, tracking mask 5.0 deg, navigation mask 12.5 deg (tenths).
      {{"elevation-mask", "nav=12.5"}, "Ack: MID_SetElevMask"},
      {{"poll-cmd-params", "mid=139"}, "043 (0x2B) MID_CMD_Param: 43,139,50,125"},
  };
  for (const auto& step : steps) {
    std::vector<std::string> args = step.command;
    args.insert(args.end(), {"--to", port, "--wait-reply", "30"});
    const Result r = Cmd(args);
    SCOPED_TRACE(step.command[0]);
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::size_t frameEnd = r.out.find('\n');
    ASSERT_NE(frameEnd, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(frameEnd + 1), step.reply + "\n");
  }
  // The ephemeris state of all 32 satellites: one line, an entry per satellite.
  const Result r = Cmd({"eph-state", "--to", port, "--wait-reply", "30"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\n56,3,"), std::string::npos) << r.out;
}

TEST_P(CmdSend, ARefusedValueSendsNothing) {
  const std::string port = StartReceiver();
  ASSERT_FALSE(port.empty()) << sim->Err();
  const Result r = Cmd({"dgps-mode", "timeout=251", "--to", port, "--wait-reply", "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Please enter an integer between 1 and 250.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Recorded(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, CmdSend, ::testing::Values(Link::Pty, Link::Tcp), LinkName);

TEST(CmdSendPort, APortThatCannotBeOpenedExits1) {
  ScratchDir dir;
  Program cli(ZELVOCLI_EXECUTABLE, {"cmd", "poll-version", "--to", dir.File("no-such-port")},
              dir.File("out.txt"), dir.File("err.txt"));
  EXPECT_EQ(cli.Wait(60), 1);
  EXPECT_NE(cli.Err().find("zelvocli: cannot open " + dir.File("no-such-port")), std::string::npos)
      << cli.Err();
}

}  // namespace
}  // namespace zelvo::test
