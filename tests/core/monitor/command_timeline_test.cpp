// The command timeline on its own, with a clock stepped by hand: outcomes
// matched by MID, polls and their answers, held then released, time-outs,
// NMEA commands, the ring's bound and the CSV.
#include "monitor/command_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames.h"
#include "platform/clock.h"

namespace {

using zelvo::CCommandTimeline;
using zelvo::CommandOutcome;
using zelvo::test::Bytes;
using zelvo::test::Frame;
using zelvo::test::Text;
using Send = CCommandTimeline::Send;

class StepClock : public IClock {
 public:
  std::int64_t now = 1'700'000'000'000;
  std::int64_t NowMs() const override { return now; }
};

int g_Main, g_Other;  // two sources, by their addresses
const void* const kSource = &g_Main;
const void* const kOtherSource = &g_Other;

struct Rig {
  StepClock clock;
  CCommandTimeline timeline{clock};

  void Command(const Bytes& payload, Send result = Send::Written, const void* src = kSource) {
    const Bytes f = Frame(payload);
    timeline.OnSend(src, false, false, f.data(), static_cast<int>(f.size()), result);
  }
  void Nmea(const std::string& sentence, Send result = Send::Written) {
    const Bytes t = Text(sentence);
    timeline.OnSend(kSource, false, true, t.data(), static_cast<int>(t.size()), result);
  }
  void Receive(const Bytes& payload, const void* src = kSource) {
    timeline.OnBinaryMessage(src, payload.data(), static_cast<int>(payload.size()));
  }
  void Pass(int ms) {
    clock.now += ms;
    timeline.Tick();
  }
  std::vector<std::string> Outcomes() const {
    std::vector<std::string> out;
    for (const auto& r : timeline.Rows()) out.push_back(r.OutcomeColumn());
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST(CommandTimeline, AckAndNakAreMatchedByMidOldestFirst) {
  Rig rig;
  rig.Command({166, 0, 2, 1});  // message rate
  rig.Command({136, 3, 0});     // navigation mode
  rig.Command({166, 0, 4, 1});  // message rate again
  EXPECT_TRUE(rig.timeline.Waiting());

  rig.Receive({11, 132});                // an Ack for something not sent: nothing
  rig.Receive({11, 166, 0});             // the first rate command
  rig.Receive({12, 136}, kOtherSource);  // another source: not ours
  EXPECT_EQ(rig.Outcomes(), (Strings{"Ack", "sent", "sent"}));
  rig.Receive({12, 136});
  rig.Receive({12, 166});
  EXPECT_EQ(rig.Outcomes(), (Strings{"Ack", "Nak", "Nak"}));
  EXPECT_FALSE(rig.timeline.Waiting());

  const auto rows = rig.timeline.Rows();
  EXPECT_EQ(rows[0].name, std::string("MID_SetMsgRate"));
  EXPECT_EQ(rows[0].MidSid(), "166");
  EXPECT_EQ(rows[0].length, 12);
  EXPECT_EQ(rows[0].Hex(6), "A0 A2 00 04 A6 00 ...");
}

TEST(CommandTimeline, NoAnswerAfterTheTimeOutAndNotBefore) {
  Rig rig;
  rig.Command({166, 0, 2, 1});
  rig.Pass(4999);
  EXPECT_EQ(rig.Outcomes(), (Strings{"sent"}));
  rig.Pass(1);
  EXPECT_EQ(rig.Outcomes(), (Strings{"no answer"}));
  // A late Ack changes nothing any more.
  rig.Receive({11, 166});
  EXPECT_EQ(rig.Outcomes(), (Strings{"no answer"}));
  EXPECT_FALSE(rig.timeline.Waiting());
}

TEST(CommandTimeline, PollsWaitForTheirAnswer) {
  Rig rig;
  rig.Command({132, 0});     // software version: MID 6
  rig.Command({168, 0x88});  // command parameters: MID 43
  rig.Command({152, 0});     // navigation parameters: MID 19
  rig.Receive({11, 132});
  EXPECT_EQ(rig.Outcomes(), (Strings{"Ack, answer awaited", "sent", "sent"}));
  rig.Receive({6, 'G', 'S', 'W'});
  rig.Receive({43, 0x88, 1});  // answered without an Ack
  EXPECT_EQ(rig.Outcomes(), (Strings{"answered MID 6", "answered MID 43", "sent"}));

  // Acked but never answered: it stays acknowledged.
  rig.Receive({11, 152});
  rig.Pass(5000);
  EXPECT_EQ(rig.Outcomes(), (Strings{"answered MID 6", "answered MID 43", "Ack"}));
  EXPECT_FALSE(rig.timeline.Waiting());
}

TEST(CommandTimeline, HeldThenReleasedThenAnswered) {
  Rig rig;
  rig.Command({132, 0}, Send::Held);
  rig.Command({166, 0, 2, 1}, Send::Held);
  rig.Nmea("$PSRF105,1*3E\r\n", Send::Held);
  // Held commands wait for OkToSend however long it takes, and an answer
  // cannot belong to them yet.
  rig.Pass(60000);
  rig.Receive({11, 166});
  EXPECT_EQ(rig.Outcomes(), (Strings{"held", "held", "held"}));

  rig.timeline.OnReleased(kOtherSource);
  EXPECT_EQ(rig.Outcomes(), (Strings{"held", "held", "held"}));
  rig.Pass(1500);
  rig.timeline.OnReleased(kSource);
  EXPECT_EQ(rig.Outcomes(),
            (Strings{"sent (held 61.5 s)", "sent (held 61.5 s)", "sent (held 61.5 s)"}));
  const auto rows = rig.timeline.Rows();
  EXPECT_EQ(rows[0].outcomeMs, rig.clock.now);  // the time-out starts at the release

  rig.Receive({11, 166});
  rig.Pass(4000);
  rig.Receive({6, 'v'});
  rig.Pass(1000);
  EXPECT_EQ(rig.Outcomes(),
            (Strings{"answered MID 6 (held 61.5 s)", "Ack (held 61.5 s)", "sent (held 61.5 s)"}));
}

TEST(CommandTimeline, RefusedAndFailedSendsAreFinal) {
  Rig rig;
  rig.Command({166, 0, 2, 1}, Send::Refused);
  rig.Command({132, 0}, Send::Failed);
  EXPECT_FALSE(rig.timeline.Waiting());
  rig.Receive({11, 166});
  rig.Pass(10000);
  EXPECT_EQ(rig.Outcomes(), (Strings{"dropped: buffer full", "write failed"}));
}

TEST(CommandTimeline, AClosedSourceNoLongerMatches) {
  Rig rig;
  rig.Command({132, 0}, Send::Held);
  rig.Command({166, 0, 2, 1});
  rig.timeline.OnSourceClosed(kSource);
  // The close wrote the held command out.
  EXPECT_EQ(rig.Outcomes(), (Strings{"sent (held 0.0 s)", "sent"}));
  // A new source at the same address must not pick up old rows.
  rig.Receive({11, 166});
  rig.Pass(5000);
  EXPECT_EQ(rig.Outcomes(), (Strings{"no answer (held 0.0 s)", "no answer"}));
}

TEST(CommandTimeline, NmeaCommands) {
  Rig rig;
  rig.Nmea("$PSRF100,0,9600,8,1,0*0C\r\n");
  rig.Nmea("$ROVA103,04,01,00,01*21\r\n");  // query: one RMC
  rig.Nmea("$ROVA103,00,01,00,01*25\r\n");  // query: one GGA
  rig.Nmea("$ROVA103,00,00,01,01*24\r\n");  // a rate, not a query
  const char gga[] = "$GPGGA,120000.00,4724.0,N*00\r\n";
  rig.timeline.OnNmeaSentence(kSource, gga, static_cast<int>(sizeof gga - 1));
  EXPECT_EQ(rig.Outcomes(), (Strings{"sent", "sent", "answered GGA", "sent"}));
  rig.Pass(5000);
  // Only the query expected something back.
  EXPECT_EQ(rig.Outcomes(), (Strings{"sent", "no answer", "answered GGA", "sent"}));
  const auto rows = rig.timeline.Rows();
  EXPECT_EQ(rows[0].name, std::string("PSRF100"));
  EXPECT_EQ(rows[1].name, std::string("ROVA103"));
  EXPECT_EQ(rows[0].MidSid(), "");
  EXPECT_TRUE(rows[0].nmea);
}

TEST(CommandTimeline, SubIdentifiersAndNames) {
  Rig rig;
  rig.Command({172, 80, 1});         // dead-reckoning input, SID 80
  rig.Command({232, 255, 1, 0, 0});  // SID in the second byte as well
  rig.Command({250});                // a MID without a name
  const auto rows = rig.timeline.Rows();
  EXPECT_EQ(rows[0].MidSid(), "172/80");
  EXPECT_EQ(rows[1].MidSid(), "232/255");
  EXPECT_EQ(rows[2].MidSid(), "250");
  EXPECT_NE(rows[2].name[0], '\0');
}

// Hot and cold start differ in their parameters; every row of a series of
// uploads names its satellite; a long command is kept whole for copying and
// the CSV, the view's hex column cuts it.
TEST(CommandTimeline, RowsNameTheCommandAndItsParameters) {
  Rig rig;
  rig.Command({128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0x40});
  rig.Command({128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0x04});
  Bytes eph(91, 0);
  eph[0] = 149;
  for (std::uint8_t sv : {3, 17}) {
    eph[2] = sv;
    rig.Command(eph);
  }
  rig.Nmea("$ROVA101,0,0,0,0,0,0,12,1*18\r\n");
  const auto rows = rig.timeline.Rows();
  ASSERT_EQ(rows.size(), 5u);
  const Strings labels = {rows[0].label, rows[1].label, rows[2].label, rows[3].label,
                          rows[4].label};
  const Strings parameters = {rows[0].parameters, rows[1].parameters, rows[2].parameters,
                              rows[3].parameters, rows[4].parameters};
  EXPECT_EQ(labels,
            (Strings{"Initialize Data Source", "Initialize Data Source", "Set Ephemeris (upload)",
                     "Set Ephemeris (upload)", "Initialize Data Source"}));
  EXPECT_EQ(parameters, (Strings{"hot start, 12 channels", "cold start, 12 channels", "SV 3",
                                 "SV 17", "hot start, 12 channels"}));
  EXPECT_EQ(rows[2].length, 99);
  EXPECT_EQ(rows[2].Hex(4), "A0 A2 00 5B ...");
  const std::string whole = rows[2].Text();
  EXPECT_EQ(whole.size(), 99u * 3 - 1);
  EXPECT_EQ(whole.substr(whole.size() - 5), "B0 B3");
  EXPECT_NE(CCommandTimeline::RowText(rows[2]).find(whole), std::string::npos);
  EXPECT_NE(rig.timeline.Csv().find(whole), std::string::npos);
  EXPECT_EQ(rows[4].Text(), "$ROVA101,0,0,0,0,0,0,12,1*18");
}

TEST(CommandTimeline, TheOldestRowsGoWhenFull) {
  Rig rig;
  const int n = CCommandTimeline::kCapacity + 5;
  for (int i = 0; i < n; ++i) rig.Command({166, 0, static_cast<std::uint8_t>(i), 1});
  const auto rows = rig.timeline.Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(CCommandTimeline::kCapacity));
  EXPECT_EQ(rows.front().seq, 6u);
  EXPECT_EQ(rows.back().seq, static_cast<std::uint64_t>(n));
  // Every overwritten row stopped waiting: after the time-out none is left.
  rig.Pass(5000);
  EXPECT_FALSE(rig.timeline.Waiting());
}

TEST(CommandTimeline, CsvAndRowText) {
  Rig rig;
  rig.Command({166, 0, 2, 1});
  rig.Receive({11, 166});
  rig.Nmea("$PSRF105,1*3E\r\n");
  const std::string csv = rig.timeline.Csv();
  const std::string t = zelvo::TimeOfDay(rig.clock.now);
  EXPECT_EQ(csv,
            "time,port,kind,name,parameters,mid_sid,length,hex,outcome,outcome_time\r\n" + t +
                ",main,binary,Set Message Rate,,166,12,A0 A2 00 04 A6 00 02 01 00 A9 B0 B3,Ack," +
                t + "\r\n" + t +
                ",main,NMEA,PSRF105,,,15,24 50 53 52 46 31 30 35 2C 31 2A 33 45 0D " + "0A,sent," +
                t + "\r\n");
  const auto rows = rig.timeline.Rows();
  EXPECT_EQ(CCommandTimeline::RowText(rows[0]),
            t + "\tmain\tSet Message Rate\t\t166\t12\tA0 A2 00 04 A6 00 02 01 00 A9 B0 B3\tAck");
  // An NMEA command is copied as its text.
  EXPECT_EQ(CCommandTimeline::RowText(rows[1]), t + "\tmain\tPSRF105\t\t\t15\t$PSRF105,1*3E\tsent");
  rig.timeline.Clear();
  EXPECT_TRUE(rig.timeline.Rows().empty());
  EXPECT_FALSE(rig.timeline.Waiting());
}

}  // namespace
