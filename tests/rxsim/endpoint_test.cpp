// The simulated receiver as a host sees it: on a pseudo-terminal link and on
// loopback TCP, read through the core's receive framing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>

#include "rx_simulator.h"
#include "sim_client.h"

namespace zelvosim::test {
namespace {

enum class Endpoint { Pty, Tcp };
// Lets gtest print the parameter as "pty" or "tcp" in failure messages.
void PrintTo(Endpoint e, std::ostream* os) {
  *os << (e == Endpoint::Pty ? "pty" : "tcp");
}

// Reads four bytes big-endian starting at `at`, so p must hold at least at + 4 bytes. For example,
// bytes 00 00 01 2C give 300.
std::uint32_t U32(const Bytes& p, std::size_t at) {
  return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) |
         (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}
// Reads two bytes big-endian. For example, 07 E8 gives 2024.
unsigned U16(const Bytes& p, std::size_t at) {
  return (unsigned{p[at]} << 8) | p[at + 1];
}

// Every TEST_P runs once per Endpoint. sims_ keeps each launched simulator alive until the fixture
// ends, so one test can run several at a time, and Sim(i) picks one by launch order.
class SimulatorEndpointTest : public ::testing::TestWithParam<Endpoint> {
 protected:
  // Starts a simulator on the endpoint under test and connects a host to it.
  // beforeStart: what to set on the simulator before it starts.
  std::unique_ptr<HostLink> Launch(const SimOptions& options,
                                   const std::function<void(RxSimulator&)>& beforeStart = {}) {
    // The fixture owns the simulator, so it outlives the HostLink returned to the test body.
    sims_.push_back(std::make_unique<RxSimulator>(options));
    RxSimulator& sim = *sims_.back();
    // Runs before StartPty or StartTcp, so anything it installs is in place before the simulator's
    // first write.
    if (beforeStart) beforeStart(sim);
    if (GetParam() == Endpoint::Pty) {
      // The name is built from the count of simulators, so three launches in one test get three
      // separate links.
      const std::string link = dir_.File("rx" + std::to_string(sims_.size()));
      if (!sim.StartPty(link)) {
        // A failed start adds a gtest failure with the simulator's reason and returns null.
        // Callers then stop at ASSERT_NE.
        ADD_FAILURE() << sim.Error();
        return nullptr;
      }
      return HostLink::OpenPty(link);
    }
    // Port 0 lets the system choose a port, and Port() reports which one was chosen.
    if (!sim.StartTcp(0)) {
      ADD_FAILURE() << sim.Error();
      return nullptr;
    }
    return HostLink::ConnectTcp(sim.Port());
  }
  // at() throws on an index past the last launch instead of reading out of range.
  RxSimulator& Sim(std::size_t i = 0) { return *sims_.at(i); }

  // Members are destroyed in reverse order of declaration, so sims_ goes before dir_.
  TempDir dir_;
  std::vector<std::unique_ptr<RxSimulator>> sims_;
};

// Reads until a byte with the high bit set arrives after `from`: the
// receiver has left NMEA (a binary frame follows, or line noise while the
// two ends run at different speeds); NMEA text never holds one.
bool ReadUntilNmeaEnds(HostLink& host, std::size_t from) {
  return host.ReadUntil(
      [&] {
        // Scans host.raw from `from` on each check, so bytes read before the mark cannot end the
        // wait. The limit is 60 s.
        return std::any_of(host.raw.begin() + static_cast<std::ptrdiff_t>(from), host.raw.end(),
                           [](std::uint8_t b) { return b >= 0x80; });
      },
      60.0);
}

// The name generator turns the parameter into "Pty" or "Tcp" as the test name suffix.
INSTANTIATE_TEST_SUITE_P(Endpoints, SimulatorEndpointTest,
                         ::testing::Values(Endpoint::Pty, Endpoint::Tcp), [](const auto& info) {
                           return std::string(info.param == Endpoint::Pty ? "Pty" : "Tcp");
                         });

TEST_P(SimulatorEndpointTest, StreamsEpochsInOrderAtTheChosenSpeed) {
  SimOptions options;
  options.speed = 10;
  options.seed = 1;
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 12; }, 60.0));
  const StreamReader& r = host->reader;
  // gtest evaluates the streamed message only when the check fails, so front() is read only when
  // reports is not empty.
  EXPECT_TRUE(r.reports.empty()) << r.reports.front();

  // Every epoch runs from the tracker (MID 4) to the navigation solution
  // (MID 2), with the geodetic solution (MID 41) in between, all three for
  // the same time of week.
  std::vector<double> navAt;
  std::vector<std::uint32_t> navTow;
  int trackerAt = -1;
  int geodAt = -1;
  // trackerAt and geodAt are reset after each MID 2, so every epoch is checked on its own. A
  // second MID 4 before a MID 2 fails the first EXPECT.
  for (std::size_t i = 0; i < r.msgs.size(); ++i) {
    const Msg& m = r.msgs[i];
    ASSERT_FALSE(m.nmea) << m.text;
    if (m.Mid() == 4) {
      EXPECT_EQ(trackerAt, -1) << "a tracker message inside an epoch at " << i;
      trackerAt = static_cast<int>(i);
    } else if (m.Mid() == 41) {
      geodAt = static_cast<int>(i);
    } else if (m.Mid() == 2) {
      ASSERT_NE(trackerAt, -1) << "navigation data before the tracker at " << i;
      ASSERT_GT(geodAt, trackerAt) << "no geodetic solution in the epoch at " << i;
      const std::uint32_t tow = U32(m.payload, 24);  // 1/100 s
      // The tracker message carries the same time at offset 3, and the geodetic message carries it
      // at offset 7 in units ten times finer. For example, tow 12345 must appear there as 123450.
      EXPECT_EQ(U32(r.msgs[trackerAt].payload, 3), tow);
      EXPECT_EQ(U32(r.msgs[geodAt].payload, 7), tow * 10);  // ms
      navAt.push_back(m.at);
      navTow.push_back(tow);
      trackerAt = geodAt = -1;
    }
  }
  // Consecutive epochs must be exactly 100 apart, which is one second of receiver time. This is
  // unsigned subtraction, so time going backwards shows up as a huge value.
  for (std::size_t k = 1; k < navTow.size(); ++k) EXPECT_EQ(navTow[k] - navTow[k - 1], 100u);
  // Ten epochs at ten times the speed take one second of wall time.
  ASSERT_GE(navAt.size(), 12u);
  EXPECT_NEAR(navAt[11] - navAt[1], 1.0, 0.25);
}

TEST_P(SimulatorEndpointTest, AnswersPollsAndCommands) {
  SimOptions options;
  options.speed = 20;
  options.versionText = "ZLV-TGA3.3.1 test build";
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  // Waiting for the first navigation message gives a GPS week, read at offset 22, that the clock
  // status answer must repeat.
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 1; }, 60.0));
  const std::vector<Msg>& msgs = host->reader.msgs;
  const unsigned week = U16(msgs[static_cast<std::size_t>(host->reader.Find(2))].payload, 22);

  // This is a 500-byte payload for MID 232 sub-ID 1, zero except for byte 4. Its check expects an
  // acknowledgement whose last two bytes are 232 and 1.
  Bytes aiding(500, 0);
  aiding[0] = 232;
  aiding[1] = 1;
  aiding[4] = 5;  // PRN of the first entry

  struct Exchange {
    const char* name;
    Bytes command;
    int answerMid;
    std::function<void(const Msg&)> check;
  };
  // Each exchange sends its command payload, waits for the first message with answerMid after the
  // send, and checks that message. The order matters, because "command parameters" must read back
  // what "configuration command" set just before it.
  const Exchange exchanges[] = {
      {"software version",
       {132, 0},
       6,
       [&](const Msg& m) {
         const std::string text = options.versionText;
         // The expected payload is the MID byte 6, the version text, and a closing zero byte.
         Bytes expected{6};
         expected.insert(expected.end(), text.begin(), text.end());
         expected.push_back(0);
         EXPECT_EQ(m.payload, expected);
       }},
      {"clock status",
       {144, 0},
       7,
       [&](const Msg& m) {
         ASSERT_EQ(m.payload.size(), 20u);
         EXPECT_EQ(U16(m.payload, 1), week);
       }},
      {"navigation parameters",
       {152, 0},
       19,
       [&](const Msg& m) {
         ASSERT_EQ(m.payload.size(), 65u);
         auto store = std::make_unique<CData>();
         // Decode fills rxMgrParams and the APM record from this answer. apmValid must be set
         // before apm is read.
         store->Decode(m.payload.data(), static_cast<int>(m.payload.size()));
         EXPECT_EQ(+store->rxMgrParams.subId, 1);
         ASSERT_TRUE(store->apmValid);
         const zelvo::ApmRecord apm = store->apm;
         EXPECT_LE(apm.enableDuty & 0x7F, 19);  // 5 % steps up to 95 %
         EXPECT_GE(+apm.timeBetweenFixes, 10);
         EXPECT_LE(+apm.timeBetweenFixes, 180);
         EXPECT_LT(apm.errMax >> 4, 8);
         EXPECT_EQ(apm.errMax & 0x08, 0);
         EXPECT_LE((apm.priorities >> 2) & 3, 2);
         EXPECT_GE(apm.priorities & 3, 1);
         EXPECT_LE(apm.priorities & 3, 2);
       }},
      {"unknown message",
       {0x77, 1, 2},
       12,
       [](const Msg& m) {
         // The rejection echoes the unknown MID 0x77 after its own MID 12.
         EXPECT_EQ(m.payload, (Bytes{12, 0x77, 0}));
       }},
      {"configuration command",
       {137, 1, 8, 8, 8},
       11,
       [](const Msg& m) {
         EXPECT_EQ(m.payload, (Bytes{11, 137, 0}));
       }},
      {"command parameters",
       {168, 137},
       43,
       [](const Msg& m) {
         // The parameters echo the 137 command and the values 1, 8, 8, 8 that the previous
         // exchange sent.
         EXPECT_EQ(m.payload, (Bytes{43, 137, 1, 8, 8, 8}));
       }},
      {"ephemeris state",
       {232, 2, 0xFF, 0xFF, 0xFF, 0xFF},
       56,
       [](const Msg& m) {
         ASSERT_EQ(m.payload.size(), 258u);
         EXPECT_EQ(m.payload[1], 3);
         // There are 32 entries of 8 bytes from offset 2, giving 2 + 8 × 32 = 258 bytes. Each
         // entry starts with its satellite number, from 1 to 32 in order.
         for (int i = 0; i < 32; ++i) EXPECT_EQ(m.payload[2 + 8 * i], i + 1);
       }},
      {"disable broadcast ephemeris",
       {232, 255, 1, 0, 0, 0},
       56,
       [](const Msg& m) {
         EXPECT_EQ(m.payload, (Bytes{56, 255, 232, 255}));
       }},
      {"aiding response", aiding, 56,
       [](const Msg& m) {
         EXPECT_EQ(m.payload, (Bytes{56, 255, 232, 1}));
       }},
  };
  for (const Exchange& x : exchanges) {
    SCOPED_TRACE(x.name);
    // Three exchanges are answered with MID 56. Searching only after mark keeps each of them from
    // matching the answer to an earlier one.
    const std::size_t mark = msgs.size();
    host->SendPayload(x.command);
    ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Find(x.answerMid, mark) >= 0; }, 60.0));
    // msgs refers to host->reader.msgs, which grows while ReadUntil reads, so the index found here
    // is valid in it.
    x.check(msgs[static_cast<std::size_t>(host->reader.Find(x.answerMid, mark))]);
  }

  // Collections: 32 almanac messages, one ephemeris message per satellite
  // the receiver has.
  std::size_t mark = msgs.size();
  host->SendPayload({146, 0});
  // Count(14) counts from the start of the stream, and no MID 14 appeared before this poll.
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(14) >= 32; }, 60.0));
  int svid = 0;
  for (std::size_t i = mark; i < msgs.size(); ++i)
    if (msgs[i].Mid() == 14) {
      // The almanac messages must name satellites 1, 2, 3 and so on, in order, with no gap.
      EXPECT_EQ(msgs[i].payload[1], ++svid);
    }

  mark = msgs.size();
  host->SendPayload({147, 0, 0});
  // The answer is a burst of MID 15 messages: wait for the whole of it.
  const auto answered = [&] {
    std::set<int> svs;
    for (std::size_t i = mark; i < msgs.size(); ++i)
      if (msgs[i].Mid() == 15 && msgs[i].payload.size() > 1) svs.insert(msgs[i].payload[1]);
    // The wait ends at eight distinct satellites. This is the same lower bound checked below, not
    // the full size of the burst.
    return svs.size() >= 8;
  };
  ASSERT_TRUE(host->ReadUntil(answered, 60.0));
  std::set<int> ephemerides;
  for (std::size_t i = mark; i < msgs.size(); ++i) {
    if (msgs[i].Mid() != 15) continue;
    ASSERT_EQ(msgs[i].payload.size(), 92u);
    EXPECT_EQ(U16(msgs[i].payload, 2), msgs[i].payload[1]) << "first word is the satellite";
    ephemerides.insert(msgs[i].payload[1]);
  }
  EXPECT_GE(ephemerides.size(), 8u);
  EXPECT_TRUE(host->reader.reports.empty()) << host->reader.reports.front();
}

TEST_P(SimulatorEndpointTest, SwitchesToNmeaAndBack) {
  SimOptions options;
  options.speed = 20;
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  const StreamReader& r = host->reader;
  ASSERT_TRUE(host->ReadUntil([&] { return r.Count(2) >= 1; }, 60.0));

  std::size_t mark = r.msgs.size();
  // The acknowledgement is a MID 11 whose payload[1] is 129, the MID of the command, just as the
  // configuration command above is acknowledged with 137.
  host->SendPayload(NmeaModeCommand({1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 9600));
  const auto ackAt = [&] {
    for (std::size_t i = mark; i < r.msgs.size(); ++i)
      if (r.msgs[i].Mid() == 11 && r.msgs[i].payload[1] == 129) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(host->ReadUntil([&] { return ackAt() >= 0; }, 60.0));
  host->SetBaud(9600);  // the receiver now talks at the speed asked for
  const auto ack = static_cast<std::size_t>(ackAt());
  // Counts only sentences from the acknowledgement onward, so NMEA output before the switch cannot
  // satisfy the wait.
  const auto countType = [&](const std::string& type) {
    int n = 0;
    for (std::size_t i = ack; i < r.msgs.size(); ++i)
      n += r.msgs[i].nmea && SentenceType(r.msgs[i].text) == type;
    return n;
  };
  ASSERT_TRUE(host->ReadUntil([&] { return countType("GGA") >= 3; }, 60.0));
  std::set<std::string> types;
  // Everything after the acknowledgement must be NMEA with a valid checksum, and exactly these six
  // sentence types must appear.
  for (std::size_t i = ack + 1; i < r.msgs.size(); ++i) {
    ASSERT_TRUE(r.msgs[i].nmea) << "binary MID " << r.msgs[i].Mid() << " in NMEA mode";
    EXPECT_TRUE(SentenceChecksumValid(r.msgs[i].text)) << r.msgs[i].text;
    types.insert(SentenceType(r.msgs[i].text));
  }
  EXPECT_EQ(types, (std::set<std::string>{"GGA", "GLL", "GSA", "GSV", "RMC", "VTG"}));

  mark = r.msgs.size();
  const std::size_t rawMark = host->raw.size();
  // After this sentence the test expects binary navigation messages at 57600.
  host->SendSentence("ROVA100,0,57600,8,1,0");
  // The host follows only once the receiver took the sentence at 9600.
  ASSERT_TRUE(ReadUntilNmeaEnds(*host, rawMark));
  host->SetBaud(57600);
  ASSERT_TRUE(host->ReadUntil([&] { return r.Find(2, mark) >= 0; }, 60.0));
  const std::size_t back = static_cast<std::size_t>(r.Find(2, mark));
  // Line noise sent at the new speed before the host followed may still be
  // read up to here; from the first clean frame on there is none.
  const std::size_t reports = r.reports.size();
  // Count(2) also counts the navigation messages read before the switch to NMEA.
  ASSERT_TRUE(host->ReadUntil([&] { return r.Count(2) >= 3 + 1; }, 60.0));
  for (std::size_t i = back; i < r.msgs.size(); ++i)
    EXPECT_FALSE(r.msgs[i].nmea) << r.msgs[i].text << " after the switch back";
  // Once both ends run at the same speed again the stream is clean.
  EXPECT_EQ(r.reports.size(), reports) << r.reports.back();
}

TEST_P(SimulatorEndpointTest, WithholdsOkToSendAndIgnoresInputMeanwhile) {
  SimOptions options;
  options.speed = 10;
  options.okToSendGaps = true;
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  const StreamReader& r = host->reader;
  // Returns the index of the first MID 18 at or after `from` whose payload[1] equals flag, or -1
  // if there is none.
  const auto okToSend = [&](int flag, std::size_t from) {
    for (std::size_t i = from; i < r.msgs.size(); ++i)
      if (r.msgs[i].Mid() == 18 && r.msgs[i].payload[1] == flag) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(host->ReadUntil([&] { return okToSend(0, 0) >= 0; }, 60.0));
  // The poll is sent after a FALSE was read, and the TRUE that follows is searched for only from
  // this mark.
  const std::size_t gap = r.msgs.size();
  host->SendPayload({132, 0});
  ASSERT_TRUE(host->ReadUntil([&] { return okToSend(1, gap) >= 0; }, 60.0));
  EXPECT_EQ(r.Find(6, gap), -1) << "answered a poll sent while OkToSend was FALSE";
  // Ignored, not held: nothing comes later either.
  host->ReadFor(0.3);
  EXPECT_EQ(r.Find(6, gap), -1);

  host->SendPayload({132, 0});
  ASSERT_TRUE(host->ReadUntil([&] { return r.Find(6, gap) >= 0; }, 60.0));
  host->ReadFor(0.2);
  // Count(6) covers the whole stream, so exactly one version answer means only the second poll was
  // served.
  EXPECT_EQ(r.Count(6), 1);
}

TEST_P(SimulatorEndpointTest, RecordsEveryByteReceived) {
  SimOptions options;
  options.speed = 20;
  options.recordPath = dir_.File("received.bin");
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 1; }, 60.0));

  // A poll, stray bytes, a sentence (not read in binary mode), another poll.
  Bytes sent;
  const auto send = [&](const Bytes& b) {
    host->Send(b);
    sent.insert(sent.end(), b.begin(), b.end());
  };
  // Send writes raw bytes, so the file must hold each of these byte runs, including stray bytes
  // and the sentence, exactly and in order.
  send({0xA0, 0xA2, 0x00, 0x02, 132, 0, 0x00, 0x84, 0xB0, 0xB3});
  send({0x00, 0xFF, 0xA0});
  const std::string sentence = "$ROVA105,1*23\r\n";
  send(Bytes(sentence.begin(), sentence.end()));
  send({0xA0, 0xA2, 0x00, 0x02, 152, 0, 0x00, 0x98, 0xB0, 0xB3});
  // The answer to the last poll shows every sent byte has reached the simulator, and the file is
  // read only after Stop.
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(19) >= 1; }, 60.0));
  Sim().Stop();

  std::ifstream file(options.recordPath, std::ios::binary);
  const Bytes recorded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(recorded, sent);
}

// What measurements see of the simulator: every byte a host reads passed the
// write observer first, in order, and the simulator's thread has a CPU time
// while it runs and none once stopped.
TEST_P(SimulatorEndpointTest, ObserverSeesEveryWrittenByteAndThreadCpuTimeIsKept) {
  SimOptions options;
  options.speed = 20;
  std::mutex lock;
  Bytes observed;
  // Runs before the start. The CPU time must be zero while no thread exists, and the observer is
  // in place before the first byte is written.
  auto host = Launch(options, [&](RxSimulator& sim) {
    EXPECT_EQ(sim.ThreadCpuTime().count(), 0);
    sim.SetWriteObserver([&](const std::uint8_t* bytes, std::size_t count) {
      // The observer runs on the simulator's thread, so appends take the lock.
      const std::lock_guard<std::mutex> hold(lock);
      observed.insert(observed.end(), bytes, bytes + count);
    });
  });
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 3; }, 60.0));
  EXPECT_GT(Sim().ThreadCpuTime().count(), 0);
  Sim().Stop();
  EXPECT_EQ(Sim().ThreadCpuTime().count(), 0);

  // The host may not have read the last writes yet; what it read came first.
  const Bytes& read = host->raw;
  ASSERT_FALSE(read.empty());
  // The host can only lag behind the observer. What it read must therefore be no longer than what
  // was observed, and must equal its first bytes.
  ASSERT_GE(observed.size(), read.size());
  EXPECT_TRUE(std::equal(read.begin(), read.end(), observed.begin()));
}

TEST_P(SimulatorEndpointTest, DamagedFramesAreReportedByTheFraming) {
  SimOptions options;
  options.speed = 20;
  options.seed = 5;
  // With seed 5, about a quarter of frames are damaged. Every framing report must be one of three
  // known kinds.
  options.corrupt = 0.25;
  auto host = Launch(options);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 10; }, 60.0));
  const std::vector<std::string>& reports = host->reader.reports;
  ASSERT_FALSE(reports.empty());
  for (const std::string& text : reports) {
    const bool known = text.find("bad chksum") != std::string::npos ||
                       text.find("bad tail sync") != std::string::npos ||
                       text.rfind("Comm: Unknown char", 0) == 0;
    EXPECT_TRUE(known) << text;
  }
}

TEST_P(SimulatorEndpointTest, SameSeedRepeatsTheStream) {
  SimOptions options;
  options.speed = 50;
  options.seed = 11;
  auto first = Launch(options);
  auto second = Launch(options);
  // The first two launches share seed 11, and the third uses 12.
  options.seed = 12;
  auto other = Launch(options);
  ASSERT_TRUE(first && second && other);
  // Each host waits until it holds 5000 bytes, and only those first bytes are compared.
  constexpr std::size_t kBytes = 5000;
  for (HostLink* h : {first.get(), second.get(), other.get()})
    ASSERT_TRUE(h->ReadUntil([&] { return h->raw.size() >= kBytes; }, 60.0));
  // The same seed must give byte-identical streams. A different seed must differ somewhere within
  // those 5000 bytes.
  EXPECT_TRUE(std::equal(first->raw.begin(), first->raw.begin() + kBytes, second->raw.begin()));
  EXPECT_FALSE(std::equal(first->raw.begin(), first->raw.begin() + kBytes, other->raw.begin()));
}

// ---------------------------------------------------------------------------
// Endpoint specifics

TEST(SimulatorTcpTest, KeepsTheReceiverAcrossConnectionsAndFeedsEveryClient) {
  SimOptions options;
  options.speed = 20;
  RxSimulator sim(options);
  ASSERT_TRUE(sim.StartTcp(0)) << sim.Error();
  EXPECT_GT(sim.Port(), 0);
  {
    // This host is closed at the end of the block, after the switch to NMEA has been acknowledged.
    auto host = HostLink::ConnectTcp(sim.Port());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 1; }, 60.0));
    host->SendPayload(NmeaModeCommand({1}, {1}, 9600));
    ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(11) >= 1; }, 60.0));
  }
  // A program that reconnects after the switch finds the receiver in NMEA.
  auto a = HostLink::ConnectTcp(sim.Port());
  // Two clients connected at the same time must both receive the stream.
  auto b = HostLink::ConnectTcp(sim.Port());
  ASSERT_TRUE(a && b);
  for (HostLink* h : {a.get(), b.get()}) {
    // Neither host calls SetBaud, yet both read NMEA after the switch to 9600.
    ASSERT_TRUE(h->ReadUntil([&] { return h->reader.msgs.size() >= 3; }, 60.0));
    for (const Msg& m : h->reader.msgs) EXPECT_EQ(SentenceType(m.text), "GGA") << m.Mid();
  }
}

// On a pty the receiver has a line speed of its own: a host at another
// speed receives only line noise and is not understood, until it follows.
TEST(SimulatorPtyTest, AHostAtAnotherSpeedGetsNoiseUntilItFollows) {
  TempDir dir;
  SimOptions options;
  options.speed = 20;
  // The receiver starts in NMEA at 4800, while the host opens the link at another speed.
  options.baud = 4800;
  options.nmea = true;
  RxSimulator sim(options);
  ASSERT_TRUE(sim.StartPty(dir.File("rx"))) << sim.Error();
  auto host = HostLink::OpenPty(sim.LinkPath());  // at 57600
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(sim.HostBaud(), 57600);
  ASSERT_TRUE(host->ReadUntil([&] { return host->raw.size() >= 64; }, 60.0));
  EXPECT_TRUE(host->reader.msgs.empty());
  ASSERT_FALSE(host->raw.empty()) << "a receiver at another speed still sends something";
  // Every byte read at the wrong speed has its high bit set and none is 0xA0. The reader therefore
  // finds neither NMEA text nor the byte that begins each frame sent in this file.
  for (std::uint8_t b : host->raw) {
    EXPECT_GE(b, 0x80);
    EXPECT_NE(b, 0xA0);
  }
  // Not understood: the switch to binary is lost.
  host->SendSentence("ROVA100,0,57600,8,1,0");
  // Waiting 0.3 s gives the receiver time to act on the sentence. It must not have switched to
  // binary, so nothing is decoded.
  host->ReadFor(0.3);
  EXPECT_TRUE(host->reader.msgs.empty());

  // The host moves to the receiver's speed of 4800 so that its NMEA can be read.
  host->SetBaud(4800);
  const StreamReader& r = host->reader;
  ASSERT_TRUE(host->ReadUntil([&] { return r.msgs.size() >= 3; }, 60.0));
  for (const Msg& m : r.msgs) EXPECT_TRUE(m.nmea && SentenceChecksumValid(m.text)) << m.Mid();
  // Understood now; the receiver answers at 4800, then moves to 57600.
  const std::size_t rawMark = host->raw.size();
  host->SendSentence("ROVA100,0,57600,8,1,0");
  // The answer comes at 4800, so the host changes speed only after the first high byte shows the
  // receiver has moved on.
  ASSERT_TRUE(ReadUntilNmeaEnds(*host, rawMark));
  host->SetBaud(57600);
  const std::size_t mark = r.msgs.size();
  ASSERT_TRUE(host->ReadUntil([&] { return r.Find(2, mark) >= 0; }, 60.0));
  for (std::size_t i = mark; i < r.msgs.size(); ++i) EXPECT_FALSE(r.msgs[i].nmea);
}

TEST(SimulatorPtyTest, ServesAHostThatReopensTheLinkAndRemovesItOnStop) {
  TempDir dir;
  const std::string link = dir.File("ttyZelvo");
  // This stale link must be replaced by StartPty, not reported as an error.
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);  // left behind by an earlier run
  SimOptions options;
  options.speed = 20;
  RxSimulator sim(options);
  ASSERT_TRUE(sim.StartPty(link)) << sim.Error();
  // readlink does not add a terminating zero. The zeroed buffer and the size limit of 127 keep
  // target a valid string.
  char target[128] = "";
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  // The link must point at the pty device that the simulator reports.
  EXPECT_EQ(sim.DevicePath(), target);

  std::uint32_t lastTow = 0;
  {
    auto host = HostLink::OpenPty(link);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 2; }, 60.0));
    // Time of week from the first host, which is closed when the block ends.
    lastTow = U32(host->reader.msgs[static_cast<std::size_t>(host->reader.Find(2))].payload, 24);
  }
  auto host = HostLink::OpenPty(link);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->ReadUntil([&] { return host->reader.Count(2) >= 2; }, 60.0));
  const Msg& nav = host->reader.msgs[static_cast<std::size_t>(host->reader.Find(2))];
  // A larger time of week on the reopened link shows the receiver kept running while no host was
  // connected.
  EXPECT_GT(U32(nav.payload, 24), lastTow) << "the receiver kept running";
  host->SendPayload({132, 0});
  EXPECT_TRUE(host->ReadUntil([&] { return host->reader.Count(6) >= 1; }, 60.0));

  sim.Stop();
  struct stat st {};
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link outlived the simulator";
}

TEST(SimulatorStartTest, FailuresAreExplained) {
  TempDir dir;
  const std::string plainFile = dir.File("plain");
  // The file's content is read back at the end to show that the refused StartPty left it
  // untouched.
  std::ofstream(plainFile) << "keep me";

  // A port that is taken.
  const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(busy, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(busy, reinterpret_cast<sockaddr*>(&addr), &len);
  const int busyPort = ntohs(addr.sin_port);

  struct Case {
    const char* name;
    std::function<bool(RxSimulator&)> start;
    std::string record;
    std::string expected;
  };
  // The first three cases fail at the endpoint. The last one starts TCP on a free port and fails
  // on the record file in a missing folder.
  const Case cases[] = {
      {"busy port", [&](RxSimulator& s) { return s.StartTcp(busyPort); }, "",
       "TCP port " + std::to_string(busyPort) + " is already in use"},
      {"link in a missing folder",
       [&](RxSimulator& s) { return s.StartPty(dir.File("missing/tty")); }, "",
       "cannot create " + dir.File("missing/tty") + ": No such file or directory"},
      {"path taken by a file", [&](RxSimulator& s) { return s.StartPty(plainFile); }, "",
       plainFile + " exists and is not a symbolic link"},
      {"unwritable record file", [&](RxSimulator& s) { return s.StartTcp(0); },
       dir.File("missing/rec.bin"), "cannot write " + dir.File("missing/rec.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options;
    // The record path is empty in the first three cases.
    options.recordPath = c.record;
    RxSimulator sim(options);
    EXPECT_FALSE(c.start(sim));
    EXPECT_FALSE(sim.Running());
    // Only the start of the error must match, so any text after it is accepted.
    EXPECT_EQ(sim.Error().substr(0, c.expected.size()), c.expected);
  }
  ::close(busy);
  std::ifstream kept(plainFile);
  std::string content;
  std::getline(kept, content);
  // The plain file still holds its content after StartPty refused it.
  EXPECT_EQ(content, "keep me");
}

}  // namespace
}  // namespace zelvosim::test
