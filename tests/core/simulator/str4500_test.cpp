// The signal simulator's remote control against a loopback listener that
// records every connection: one command per connection, exact texts, no line
// ends, and the message boxes of a simulator that does not answer.
#include "simulator/str4500.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/fakes.h"
#include "core/simulator/recording_listener.h"

namespace zelvo::test {
namespace {

// A loopback port that nothing listens on.
int ClosedPort() {
  // Binding to port 0 lets the system choose a free loopback port, and the socket is closed
  // without ever listening, so a connection to the returned port is expected to be refused, as
  // NoSimulatorGivesTheErrorBoxes checks.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

CSTR4500::Channels DefaultChannels() {
  CSTR4500::Channels channels;
  // Every channel starts with svid "0", meaning no satellite; the other channel fields keep their
  // defaults.
  for (CSTR4500::Channel& c : channels) c.svid = "0";
  return channels;
}

TEST(STR4500, CommandTextsWithTheDefaultLevels) {
  const CSTR4500 sim("127.0.0.1", 2.4f);
  // The expected levels match level + 130 + the second constructor argument: -137 + 130 + 2.4 =
  // -4.6 and -140.5 + 130 + 2.4 = -8.1.
  EXPECT_EQ(sim.Port(), 15650);
  EXPECT_EQ(CSTR4500::StartCommand(), "RU");
  EXPECT_EQ(CSTR4500::StopRewindCommand(), "-,EN,1");
  EXPECT_EQ(sim.BulkLevelCommand(-137.0f), "-,POW_LEV,v1_a1,-4.600000,0,1,1,1");
  EXPECT_EQ(sim.ChannelLevelCommand(-137.0f, 11), "-,POW_LEV,v1_a1,-4.600000,11,1,0,1");
  EXPECT_EQ(sim.SvLevelCommand(-140.5f, 32), "-,POW_LEV,v1_a1,-8.100000,32,0,0,1");
  EXPECT_EQ(CSTR4500::ChannelOnCommand(false, 0), "-,POW_ON,v1_a1,0,0,1,0");
  EXPECT_EQ(CSTR4500::SvOnCommand(true, 1), "-,POW_ON,v1_a1,1,1,0,0");
  EXPECT_EQ(CSTR4500::ScenarioCommand("/data/run 1.sim"), "SC,/data/run 1.sim");
  // Out of range: nothing to send.
  for (const std::string& none :
       {sim.ChannelLevelCommand(-137.0f, -1), sim.ChannelLevelCommand(-137.0f, 12),
        sim.SvLevelCommand(-137.0f, 0), sim.SvLevelCommand(-137.0f, 33),
        CSTR4500::ChannelOnCommand(true, 12), CSTR4500::SvOnCommand(true, 0),
        CSTR4500::SvOnCommand(true, 33)})
    EXPECT_EQ(none, "");
}

TEST(STR4500, SetLevelSkipsZeroLevelsSetOnOffDoesNot) {
  const CSTR4500 sim("127.0.0.1", 0.0f);
  CSTR4500::Channels ch = DefaultChannels();
  // Channels 0 to 11 get svids 1 to 12 before the exceptions below, so the per-SV forms address
  // satellites 1 to 12.
  for (int i = 0; i < 12; ++i) ch[static_cast<std::size_t>(i)].svid = std::to_string(i + 1);
  ch[2].level = 0.0f;  // skipped by Set Level only
  ch[3].on = false;
  ch[5].svid = "0";   // no satellite: skipped by the per-SV forms
  ch[6].svid = "33";  // beyond 32: skipped too
  ch[7].svid = "";    // no number: 0

  // Only channel 2, at level 0, is dropped, which leaves 11, so byChannel[2] is channel 3; channel
  // 3 being switched off does not stop its level command.
  const std::vector<std::string> byChannel = sim.SetLevelCommands(ch, true);
  ASSERT_EQ(byChannel.size(), 11u);
  EXPECT_EQ(byChannel[0], "-,POW_LEV,v1_a1,-7.000000,0,1,0,1");
  EXPECT_EQ(byChannel[2], "-,POW_LEV,v1_a1,-7.000000,3,1,0,1");

  // The SV form drops channel 2 (level 0) and channels 5, 6 and 7 (svids 0, 33 and empty), which
  // leaves svids 1, 2, 4, 5, 9, 10, 11 and 12.
  const std::vector<std::string> bySv = sim.SetLevelCommands(ch, false);
  EXPECT_EQ(bySv, (std::vector<std::string>{
                      "-,POW_LEV,v1_a1,-7.000000,1,0,0,1", "-,POW_LEV,v1_a1,-7.000000,2,0,0,1",
                      "-,POW_LEV,v1_a1,-7.000000,4,0,0,1", "-,POW_LEV,v1_a1,-7.000000,5,0,0,1",
                      "-,POW_LEV,v1_a1,-7.000000,9,0,0,1", "-,POW_LEV,v1_a1,-7.000000,10,0,0,1",
                      "-,POW_LEV,v1_a1,-7.000000,11,0,0,1", "-,POW_LEV,v1_a1,-7.000000,12,0,0,1"}));

  const std::vector<std::string> onByChannel = CSTR4500::SetOnOffCommands(ch, true);
  ASSERT_EQ(onByChannel.size(), 12u);
  EXPECT_EQ(onByChannel[2], "-,POW_ON,v1_a1,1,2,1,0") << "the level-0 channel is still switched";
  EXPECT_EQ(onByChannel[3], "-,POW_ON,v1_a1,0,3,1,0");
  const std::vector<std::string> onBySv = CSTR4500::SetOnOffCommands(ch, false);
  // The on/off SV form drops only the three svid exceptions, 12 - 3 = 9, so entry 2 is svid 3 from
  // the level-0 channel and entry 3 is the switched-off svid 4.
  ASSERT_EQ(onBySv.size(), 9u);
  EXPECT_EQ(onBySv[2], "-,POW_ON,v1_a1,1,3,0,0");
  EXPECT_EQ(onBySv[3], "-,POW_ON,v1_a1,0,4,0,0");
}

TEST(STR4500, EachCommandTravelsOnItsOwnConnectionWithoutLineEnd) {
  RecordingListener listener;
  ASSERT_GT(listener.Port(), 0);
  RecordingPrompt prompt;
  const CSTR4500 sim("127.0.0.1", 2.4f, listener.Port());
  EXPECT_TRUE(sim.Send(CSTR4500::StartCommand(), &prompt));
  // Two scenario files: two commands, two connections, in order.
  EXPECT_TRUE(sim.SendAll(
      {CSTR4500::ScenarioCommand("/sims/a.sim"), CSTR4500::ScenarioCommand("/sims/b.sim")},
      &prompt));
  EXPECT_TRUE(sim.Send(sim.BulkLevelCommand(-137.0f), &prompt));
  EXPECT_TRUE(sim.Test(&prompt));
  // Test() opens a connection and sends nothing, which gives the empty fifth text. The listener
  // stores a connection's bytes only after the client closes it, so one entry per command means
  // one connection per command.
  EXPECT_EQ(listener.Wait(5), (std::vector<std::string>{"RU", "SC,/sims/a.sim", "SC,/sims/b.sim",
                                                        "-,POW_LEV,v1_a1,-4.600000,0,1,1,1", ""}));
  // Only Test() puts up a box on success; Send and SendAll show nothing when they connect.
  EXPECT_EQ(prompt.texts, (std::vector<std::string>{"connection Established"}));
}

TEST(STR4500, NoSimulatorGivesTheErrorBoxes) {
  RecordingPrompt prompt;
  const CSTR4500 sim("127.0.0.1", 2.4f, ClosedPort());
  EXPECT_FALSE(sim.Send("RU", &prompt));
  EXPECT_FALSE(sim.Test(&prompt));
  const std::string refused = std::to_string(ECONNREFUSED);
  // A refused connection gives one box from Send and two from Test, each carrying the errno value.
  EXPECT_EQ(prompt.texts,
            (std::vector<std::string>{"error : " + refused, "Error Connecting : " + refused,
                                      "Could not connect"}));
  prompt.texts.clear();
  // Every command of a batch is tried and each failure is shown.
  EXPECT_FALSE(sim.SendAll({"RU", "-,EN,1"}, &prompt));
  // One box per failed command shows that SendAll does not stop at the first failure.
  EXPECT_EQ(prompt.texts.size(), 2u);
  prompt.texts.clear();
  const CSTR4500 bad("not an address", 2.4f);
  EXPECT_FALSE(bad.Send("RU", &prompt));
  // An address that cannot be parsed is reported as EINVAL in the same "error :" form, with a
  // single box.
  EXPECT_EQ(prompt.texts, (std::vector<std::string>{"error : " + std::to_string(EINVAL)}));
}

}  // namespace
}  // namespace zelvo::test
