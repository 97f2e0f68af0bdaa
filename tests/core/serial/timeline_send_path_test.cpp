// The command timeline fed by a serial source on a real pty: every send goes
// in, whoever makes it; held commands become "sent" when the receiver's
// OkToSend releases them; the receiver's Ack settles them; the housekeeping
// tick runs the time-outs and the health counters.
#include <gtest/gtest.h>

#include "monitor/command_timeline.h"
#include "serial_support.h"

namespace {

using namespace zelvo::test;
using zelvo::CCommandTimeline;

class StepClock : public IClock {
 public:
  std::int64_t now = 1'700'000'000'000;
  std::int64_t NowMs() const override { return now; }
};

struct TimelineScope {
  explicit TimelineScope(CCommandTimeline& t) { zelvo::SetCommandTimeline(&t); }
  ~TimelineScope() { zelvo::SetCommandTimeline(nullptr); }
};

std::vector<std::string> Outcomes(const CCommandTimeline& t) {
  std::vector<std::string> out;
  for (const auto& r : t.Rows()) out.push_back(r.OutcomeColumn());
  return out;
}

TEST(TimelineSendPath, HeldReleasedAndAcknowledged) {
  StepClock clock;
  CCommandTimeline timeline(clock);
  TimelineScope scope(timeline);
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  rig.source->SetClock(&clock);

  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  EXPECT_FALSE(rig.Send({166, 0, 2, 1}));
  EXPECT_FALSE(rig.source->SendNMEAData("PSRF105,1", -1, true));
  EXPECT_EQ(Outcomes(timeline), (std::vector<std::string>{"held", "held"}));

  clock.now += 2000;
  ASSERT_TRUE(rig.Receive(OkToSendFrame(true)));
  EXPECT_EQ(Outcomes(timeline),
            (std::vector<std::string>{"sent (held 2.0 s)", "sent (held 2.0 s)"}));
  ASSERT_TRUE(rig.Receive(Frame({11, 166})));
  EXPECT_EQ(Outcomes(timeline),
            (std::vector<std::string>{"Ack (held 2.0 s)", "sent (held 2.0 s)"}));

  // A poll nobody answers: "no answer" once the tick sees 5 s have passed.
  EXPECT_TRUE(rig.Send({132, 0}));
  clock.now += 5000;
  rig.source->OnTimer(kTimerHousekeeping);
  EXPECT_EQ(Outcomes(timeline),
            (std::vector<std::string>{"Ack (held 2.0 s)", "sent (held 2.0 s)", "no answer"}));

  const auto rows = timeline.Rows();
  EXPECT_EQ(rows[1].name, std::string("PSRF105"));
  EXPECT_TRUE(rows[1].nmea);
  EXPECT_FALSE(rows[0].aux);
  // The same tick took a snapshot of the counters.
  int seconds = 0;
  rig.source->Framer().Counters().Recent(&seconds);
  EXPECT_GE(seconds, 1);
  EXPECT_EQ(rig.source->Framer().Counters().Totals().frames, 3u);
}

TEST(TimelineSendPath, TheProgramsOwnSendsAreRecordedToo) {
  StepClock clock;
  CCommandTimeline timeline(clock);
  TimelineScope scope(timeline);
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  // The repeated Disable Broadcast Ephemeris command of the one-second tick.
  rig.source->SetDisableBroadcastEphCountdown(1);
  rig.source->OnTimer(kTimerHousekeeping);
  const auto rows = timeline.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].MidSid(), "232/255");
  EXPECT_EQ(rows[0].OutcomeColumn(), "sent");
  rig.source->SetDisableBroadcastEphCountdown(0);
}

}  // namespace
