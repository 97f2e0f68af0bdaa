// End to end: the program's measured-data source reads the simulated
// receiver through the real serial (pseudo-terminal) and TCP sources, logs
// and reports what it decodes, and its commands reach the receiver and are
// answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "aiding/aiding_service.h"
#include "aiding/ee_writer.h"
#include "aiding/gps_time.h"
#include "e2e/e2e_rig.h"
#include "messages/cdata.h"

namespace zelvo::e2e {
namespace {

Bytes Cat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Cat(const Bytes& a, const std::string& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Whether every text appears in the log, in this order.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::size_t found = log.find(texts[i], at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure()
             << "text " << i << " of " << texts.size() << " is not in the log after offset " << at
             << ": " << texts[i];
    at = found + texts[i].size();
  }
  return ::testing::AssertionSuccess();
}

class EndToEnd : public ::testing::TestWithParam<Endpoint> {};

// A receiver epoch is a tracker message first, the geodetic solution and the
// navigation solution last, all of one GPS second; epochs follow each other
// second by second at the simulated clock's pace. Every message is told to
// the document and written to the log.
TEST_P(EndToEnd, EpochsArriveDecodedAtTheSimulatedRateInReceiverOrder) {
  zelvosim::SimOptions options;
  options.speed = 10;
  Rig rig(GetParam(), options);
  ASSERT_TRUE(rig.Open());
  constexpr int kEpochs = 12;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2) >= kEpochs; }, 60.0))
      << rig.Count(2) << " navigation messages";
  const std::vector<Seen> seen = rig.seen;

  // The epochs: MID 4, 41 and 2 of one second, in that order, one second
  // after the other.
  std::vector<const Seen*> epoch;
  for (const Seen& s : seen)
    if (s.mid == 2 || s.mid == 4 || s.mid == 41) epoch.push_back(&s);
  ASSERT_GE(epoch.size(), 3u * kEpochs);
  ASSERT_EQ(epoch[0]->mid, 4) << "the first epoch arrived incomplete";
  const std::uint32_t first = epoch[0]->second;
  for (std::size_t i = 0; i + 3 <= epoch.size(); i += 3) {
    SCOPED_TRACE("epoch " + std::to_string(i / 3));
    EXPECT_EQ(epoch[i]->mid, 4);
    EXPECT_EQ(epoch[i + 1]->mid, 41);
    EXPECT_EQ(epoch[i + 2]->mid, 2);
    const std::uint32_t second = first + static_cast<std::uint32_t>(i / 3);
    EXPECT_EQ(epoch[i]->second, second);
    EXPECT_EQ(epoch[i + 1]->second, second);
    EXPECT_EQ(epoch[i + 2]->second, second);
  }
  // Nothing of an epoch follows its navigation solution: the next message
  // is the next epoch's tracker.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    if (seen[i].mid != 2) continue;
    EXPECT_EQ(seen[i + 1].mid, 4) << "after message " << i;
  }

  // The pace: epoch k leaves the receiver k simulated seconds after it was
  // switched on, which happened after the source opened; and it is not held
  // back for long.
  for (std::size_t i = 2; i < epoch.size(); i += 3) {
    const double k = static_cast<double>(epoch[i]->second - first);
    EXPECT_GE(epoch[i]->at, k / options.speed - 0.005) << "epoch " << k << " came early";
    EXPECT_LE(epoch[i]->at, k / options.speed + 1.5) << "epoch " << k << " came late";
  }

  EXPECT_EQ(std::count(rig.doc.notifications.begin(), rig.doc.notifications.end(),
                       static_cast<int>(kNotifyMessage)),
            static_cast<long>(seen.size()));
  EXPECT_NE(std::find(rig.doc.notifications.begin(), rig.doc.notifications.end(),
                      static_cast<int>(kNotifyDataArrived)),
            rig.doc.notifications.end());
  EXPECT_TRUE(rig.prompt.texts.empty()) << rig.prompt.texts.front();
  EXPECT_TRUE(rig.doc.viewTexts.empty()) << rig.doc.viewTexts.front();

  // The log holds the line of every epoch message in the order received,
  // and a PC-time line before every geodetic solution.
  rig.Finish();
  const std::string log = rig.LogText();
  std::vector<std::string> lines;
  for (const Seen* s : epoch) {
    ASSERT_FALSE(s->line.empty()) << "MID " << s->mid << " has no text line";
    lines.push_back(s->line + "\n");
  }
  EXPECT_TRUE(InOrder(log, lines));
  std::size_t pcTimes = 0;
  for (std::size_t at = log.find("VuzAdi PC Time="); at != std::string::npos;
       at = log.find("VuzAdi PC Time=", at + 1))
    ++pcTimes;
  EXPECT_EQ(pcTimes, static_cast<std::size_t>(std::count_if(
                         epoch.begin(), epoch.end(), [](const Seen* s) { return s->mid == 41; })));
}

// The version poll goes out as soon as the port can take it, before the
// receiver has said anything, and the receiver's version text comes back to
// the document.
TEST_P(EndToEnd, PollGoesOutAndItsAnswerComesBack) {
  zelvosim::SimOptions options;
  options.speed = 10;
  options.versionText = "ZLV-E2E-4.2.1_TEST";
  Rig rig(GetParam(), options);
  ASSERT_TRUE(rig.Open());
  if (GetParam() == Endpoint::Pty) {
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Source()->SerCom().IsReady(); }, 60.0));
  }
  const Bytes poll = {132, 0};
  EXPECT_TRUE(rig.Send(poll));
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.doc.versions.empty(); }, 60.0)) << rig.Summary();
  EXPECT_EQ(rig.doc.versions, std::vector<std::string>{options.versionText});
  const int answer = rig.Find(6);
  ASSERT_GE(answer, 0);
  EXPECT_EQ(rig.seen[static_cast<std::size_t>(answer)].text, options.versionText);

  rig.Finish();
  EXPECT_EQ(Hex(rig.Recorded()), Hex(Frame(poll))) << "what the receiver got";
  const std::string sent = Hex(Frame(poll)) + "\n";
  EXPECT_TRUE(
      InOrder(rig.LogText(), {GetParam() == Endpoint::Pty ? "Tx: 0x" + sent : "TCPx: 0x" + sent,
                              rig.seen[static_cast<std::size_t>(answer)].line}));
}

// The switch to NMEA as the NMEA Setup dialog builds it, the program
// following the receiver to the new baud rate; NMEA sentences at the rates
// asked for, with good checksums; then $ROVA100 and the receiver speaks
// binary again.
TEST_P(EndToEnd, SwitchesToNmeaAndBack) {
  zelvosim::SimOptions options;
  options.speed = 10;
  Rig rig(GetParam(), options);
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2) >= 1; }, 60.0)) << rig.Summary();

  const Bytes setup = NmeaSetupPayload(9600);
  ASSERT_EQ(setup.size(), 24u);
  ASSERT_TRUE(rig.Send(setup));
  const auto acked = [&](int mid) {
    for (const Seen& s : rig.seen)
      if (s.mid == 11 && s.ackMid == mid) return true;
    return false;
  };
  ASSERT_TRUE(rig.RunUntil([&] { return acked(129); }, 60.0)) << rig.Summary();
  ASSERT_TRUE(rig.Reopen("9600"));

  const std::size_t nmeaFrom = rig.seen.size();
  const auto count = [&](const std::string& type) {
    int n = 0;
    for (std::size_t i = nmeaFrom; i < rig.seen.size(); ++i)
      n += rig.seen[i].mid == 255 && SentenceType(rig.seen[i].text) == type;
    return n;
  };
  // GSV comes every fifth second.
  ASSERT_TRUE(rig.RunUntil([&] { return count("GGA") >= 6 && count("GSV") >= 1; }, 60.0))
      << rig.Summary();
  std::set<std::string> types;
  for (std::size_t i = nmeaFrom; i < rig.seen.size(); ++i) {
    const Seen& s = rig.seen[i];
    ASSERT_EQ(s.mid, 255) << "binary message " << i << " in NMEA mode";
    EXPECT_NE(s.textSource, -1) << s.text;
    EXPECT_NE(s.textSource, -2) << s.text;
    EXPECT_TRUE(ChecksumValid(s.text)) << s.text;
    types.insert(SentenceType(s.text));
  }
  EXPECT_EQ(types, (std::set<std::string>{"GGA", "GSA", "GSV", "RMC"}));
  // The last epoch may still be arriving.
  EXPECT_LE(std::abs(count("GSA") - count("GGA")), 1);
  EXPECT_LE(std::abs(count("RMC") - count("GGA")), 1);
  EXPECT_TRUE(rig.doc.nmeaMode);
  EXPECT_EQ(rig.doc.nmeaHooks, 1);

  const std::size_t mark = rig.seen.size();
  const std::string back = "ROVA100,0,115200,8,1,0";
  ASSERT_TRUE(rig.Source()->SendNMEAData(back.c_str(), -1, true));
  // The receiver has taken the sentence at 9600 before the program follows.
  ASSERT_TRUE(rig.RunUntil(
      [&] { return rig.Recorded().size() >= Frame(setup).size() + Sentence(back).size(); }, 60.0));
  ASSERT_TRUE(rig.Reopen("115200"));
  const auto firstBinary = [&] {
    for (std::size_t i = mark; i < rig.seen.size(); ++i)
      if (rig.seen[i].mid != 255) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(rig.RunUntil([&] { return firstBinary() >= 0; }, 60.0)) << rig.Summary();
  const std::size_t binaryFrom = rig.seen.size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, binaryFrom) >= 3; }, 60.0)) << rig.Summary();
  for (std::size_t i = static_cast<std::size_t>(firstBinary()); i < rig.seen.size(); ++i)
    EXPECT_NE(rig.seen[i].text.rfind('$', 0), 0u) << "sentence after the switch back";
  EXPECT_GE(rig.Count(4, binaryFrom), 2);
  EXPECT_GE(rig.Count(41, binaryFrom), 2);
  EXPECT_FALSE(rig.doc.nmeaMode);
  EXPECT_TRUE(rig.prompt.texts.empty()) << rig.prompt.texts.front();

  rig.Finish();
  EXPECT_EQ(rig.Recorded(), Cat(Frame(setup), Sentence(back)));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, EndToEnd, ::testing::Values(Endpoint::Pty, Endpoint::Tcp),
                         [](const auto& info) { return EndpointName(info.param); });

// While the receiver withholds OkToSend the serial source holds the
// commands; the receiver's TRUE releases them in one write, in order, and
// the receiver answers each.
TEST(EndToEndSerial, CommandsHeldWhileOkToSendIsFalseReachTheReceiverInOrderAfterTrue) {
  zelvosim::SimOptions options;
  options.speed = 5;
  options.okToSendGaps = true;
  Rig rig(Endpoint::Pty, options);
  // Version, navigation parameters, elevation-mask parameters.
  const std::vector<Bytes> commands = {{132, 0}, {152, 0}, {168, 139}};
  const std::vector<int> answers = {6, 19, 43};
  Bytes frames;
  for (const Bytes& c : commands) frames = Cat({frames, Frame(c)});
  std::vector<bool> written;
  int held = -1;
  // Sent as soon as the FALSE has been handled, whatever else arrives in
  // the same chunk.
  rig.doc.onMessage = [&](const Seen& s) {
    if (s.mid != 18 || s.ok != 0 || !written.empty()) return;
    for (const Bytes& c : commands) written.push_back(rig.Send(c));
    held = rig.Source()->SerCom().HeldSize();
  };
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Find(answers.back()) >= 0; }, 60.0)) << rig.Summary();
  EXPECT_EQ(written, std::vector<bool>(commands.size(), false));
  EXPECT_EQ(held, static_cast<int>(frames.size()));
  EXPECT_EQ(rig.Source()->SerCom().HeldSize(), 0);
  EXPECT_TRUE(rig.Source()->SerCom().OkToSend());

  int withheld = -1, released = -1;
  for (std::size_t i = 0; i < rig.seen.size(); ++i) {
    if (rig.seen[i].mid != 18) continue;
    if (rig.seen[i].ok == 0 && withheld < 0) withheld = static_cast<int>(i);
    if (rig.seen[i].ok == 1 && withheld >= 0 && released < 0) released = static_cast<int>(i);
  }
  ASSERT_GE(withheld, 0);
  ASSERT_GT(released, withheld);
  int previous = released;
  for (int mid : answers) {
    EXPECT_EQ(rig.Find(mid), rig.Find(mid, static_cast<std::size_t>(released)))
        << "MID " << mid << " came before the receiver allowed input";
    const int at = rig.Find(mid);
    EXPECT_GT(at, previous) << "MID " << mid << " out of order";
    previous = at;
  }
  const int report = rig.Find(43);
  ASSERT_GE(report, 0);
  EXPECT_EQ(rig.seen[static_cast<std::size_t>(report)].sid, 139);

  rig.Finish();
  EXPECT_EQ(Hex(rig.Recorded()), Hex(frames)) << "what the receiver got";
  EXPECT_TRUE(InOrder(rig.LogText(),
                      {"OkToSend: FALSE\n", "OkToSend: TRUE\n", "Tx: 0x" + Hex(frames) + "\n"}));
}

// ---------------------------------------------------------------------------
// Extended-ephemeris aiding: the receiver asks, the program answers from the
// loaded EE file through the open source, batch after batch as the receiver
// acknowledges, in binary and in NMEA.

// The responder is one per process and keeps an unfinished batch for
// whichever receiver comes next: each case acknowledges what is left away
// before the service stops.
class EeService {
 public:
  ~EeService() {
    auto decoder = std::make_unique<CData>();
    const Bytes ack = {56, 255, 232, 1};
    for (int k = 0; k < kAidingBuffers; ++k)
      decoder->Decode(ack.data(), static_cast<int>(ack.size()));
    ShutdownEeService();
  }
};

class EndToEndAiding : public ::testing::TestWithParam<Endpoint> {};

TEST_P(EndToEndAiding, ReceiverRequestsAreAnsweredFromTheLoadedFile) {
  struct Case {
    const char* name;
    bool nmea;
  };
  for (const Case c : {Case{"binary", false}, Case{"NMEA", true}}) {
    SCOPED_TRACE(c.name);
    zelvosim::SimOptions options;
    options.speed = 4;  // the first request comes in the fourth second
    options.seed = 7;   // a known start time, for the file to cover
    options.eeRequests = true;
    const EeService service;
    Rig rig(GetParam(), options);

    const std::int64_t gps = UnixUtcToGpsSeconds(zelvosim::kSeededStartUnix);
    const int week = static_cast<int>(gps / kSecondsPerWeek);
    const int day = static_cast<int>(gps % kSecondsPerWeek / 86400);
    auto data = std::make_unique<EeFileData>();
    MakeDemoEeData(week, day, 2, zelvosim::kSeededStartUnix - 86400, *data);
    const std::string file = rig.dir + "/demo.ee";
    const char* reason = nullptr;
    ASSERT_TRUE(WriteEeFile(file.c_str(), *data, EeWriteOptions{}, &reason)) << reason;
    ASSERT_EQ(LoadEeFile(file.c_str(), &reason), 1) << reason;

    const Bytes setup = NmeaSetupPayload(9600);
    if (c.nmea) {
      rig.doc.onMessage = [&](const Seen&) {
        if (rig.seen.size() == 1) rig.Send(setup);
      };
    }
    ASSERT_TRUE(rig.Open());

    // The request, and the satellites it names.
    std::uint32_t mask = 0;
    const auto request = [&] {
      for (const Seen& s : rig.seen) {
        if (!c.nmea && s.mid == 56 && s.sid == 1) {
          mask = s.svMask;
          return true;
        }
        unsigned week10 = 0, tow = 0, m = 0;
        if (c.nmea && s.mid == 255 &&
            std::sscanf(s.text.c_str(), "$ROVA151,3,%u,%u,0x%x*", &week10, &tow, &m) == 3) {
          mask = m;
          return true;
        }
      }
      return false;
    };
    // On a serial line the program follows the receiver to the new speed.
    bool followed = !c.nmea || GetParam() != Endpoint::Pty;
    const auto followThenRequest = [&] {
      if (!followed) {
        for (const Seen& s : rig.seen)
          if (s.mid == 11 && s.ackMid == 129) followed = true;
        if (followed && !rig.Reopen("9600")) ADD_FAILURE() << "reopening at 9600 failed";
        return false;
      }
      return request();
    };
    ASSERT_TRUE(rig.RunUntil(followThenRequest, 60.0)) << rig.Summary();
    ASSERT_NE(mask, 0u);
    const int perResponse = c.nmea ? 2 : 8;
    const int expected = (std::popcount(mask) + perResponse - 1) / perResponse;

    const auto acks = [&] {
      int n = 0;
      for (const Seen& s : rig.seen)
        n += c.nmea ? s.mid == 255 && s.text.rfind("$ROVA154,107", 0) == 0
                    : s.mid == 56 && s.sid == 255 && s.ackMid == 232 && s.ackSid == 1;
      return n;
    };
    ASSERT_TRUE(rig.RunUntil([&] { return acks() >= expected; }, 60.0))
        << acks() << " of " << expected << " responses acknowledged";
    EXPECT_TRUE(rig.prompt.texts.empty()) << rig.prompt.texts.front();

    rig.Finish();
    // What reached the receiver: one response per batch, each well formed.
    const Cut cut = CutStream(rig.Recorded());
    int responses = 0;
    std::uint32_t answered = 0;
    if (c.nmea) {
      EXPECT_EQ(cut.payloads, std::vector<Bytes>{setup});
      for (const std::string& s : cut.sentences) {
        ASSERT_EQ(s.rfind("$ROVA107,", 0), 0u) << s;
        EXPECT_TRUE(ChecksumValid(s)) << s;
        // Week, then two entries of 26 values, each beginning with its PRN.
        std::vector<long> fields;
        for (std::size_t at = s.find(','); at != std::string::npos; at = s.find(',', at + 1))
          fields.push_back(std::strtol(s.c_str() + at + 1, nullptr, 10));
        EXPECT_EQ(fields[0], week);
        for (std::size_t k : {std::size_t{1}, std::size_t{27}})
          if (k < fields.size() && fields[k] >= 1 && fields[k] <= 32)
            answered |= 1u << (fields[k] - 1);
        ++responses;
      }
    } else {
      EXPECT_TRUE(cut.sentences.empty());
      for (const Bytes& p : cut.payloads) {
        ASSERT_EQ(p.size(), 500u);
        ASSERT_EQ(p[0], 232);
        ASSERT_EQ(p[1], 1);
        EXPECT_EQ(p[2] << 8 | p[3], week);
        for (int k = 0; k < 8; ++k) {
          const int prn = p[4 + 61 * k];
          if (prn >= 1 && prn <= 32) answered |= 1u << (prn - 1);
        }
        ++responses;
      }
    }
    EXPECT_EQ(answered, mask) << "the satellites answered are the ones asked for";
    EXPECT_EQ(responses, expected);

    // The closed source is no longer where answers go: a request decoded
    // now has nowhere to be sent.
    auto decoder = std::make_unique<CData>();
    Bytes again = {56, 1, 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    again[3] = static_cast<std::uint8_t>(week >> 8);
    again[4] = static_cast<std::uint8_t>(week);
    decoder->Decode(again.data(), static_cast<int>(again.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, EndToEndAiding, ::testing::Values(Endpoint::Pty, Endpoint::Tcp),
                         [](const auto& info) { return EndpointName(info.param); });

}  // namespace
}  // namespace zelvo::e2e
