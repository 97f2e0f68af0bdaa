// What the receiver told about itself: the value a command dialog opens on
// follows the latest of the receiver's reports, answers and acknowledgements;
// what Receiver Initialization opens on; which resets ask first.
#include "commands/receiver_reports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/init_commands.h"
#include "commands/nav_commands.h"
#include "messages/cdata.h"
#include "messages/layout.h"
#include "messages/records.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes the buffer from the layout and has ExportLayout write the record's fields into it, giving
// the bytes the receiver would send.
template <typename Record>
Bytes Wire(std::string_view layout, const Record& r) {
  Bytes b(LayoutSize(layout));
  ExportLayout(layout, &r, b.data());
  return b;
}

// Builds a MID 19 navigation-parameters answer with the given elevation mask in tenths, DGPS
// source and DOP mask mode; the other fields are fixed, so the commands rebuilt from it have known
// bytes.
Bytes NavParams(int elevMaskTenths, int dgpsSource = 1, int dopMode = 0) {
  RxMgrParamsRecord r{};
  r.mid = 19;
  r.subId = 1;
  r.degradedMode = 2;
  r.degradedTimeout = 40;
  r.drTimeout = 0;  // dead reckoning off
  r.altitude = -50;
  r.altHoldMode = 1;
  r.altHoldSource = 1;
  r.trackSmoothing = 1;
  r.staticNav = 1;
  r.dopMaskMode = static_cast<std::uint8_t>(dopMode);
  r.elevMask = static_cast<std::int16_t>(elevMaskTenths);
  r.powerMask = 33;
  r.dgpsSource = static_cast<std::uint8_t>(dgpsSource);
  r.dgpsMode = 1;
  r.dgpsTimeout = 90;
  return Wire(kRxMgrParamsLayout, r);
}

// A MID 2 navigation message; in these tests mode1 0x04 marks it as a fix and 0x00 as none.
Bytes Nav(bool fix, std::int32_t x, int week, std::uint32_t tow) {
  MeasNavRecord r{};
  r.mid = 2;
  r.x = x;
  r.y = -4306000;
  r.z = 3851000;
  r.mode1 = fix ? 0x04 : 0x00;
  r.week = static_cast<std::uint16_t>(week);
  r.tow = tow;
  return Wire(kMeasNavLayout, r);
}

// The navigation mask of the receiver's current elevation masks, or -999.
int NavMask(const CReceiverReports& r) {
  // Current looks values up by the command's second byte; 139 is the byte of the elevation mask
  // command.
  const Bytes* v = r.Current(139);
  if (v == nullptr) return -999;
  EXPECT_EQ(v->size(), 6u);
  // Bytes 4 and 5 form a big-endian signed 16-bit value: {43, 139, 0, 50, 0, 150} gives 150, which
  // is 15.0 degrees.
  return static_cast<std::int16_t>((*v)[4] << 8 | (*v)[5]);
}

struct Step {
  enum Kind { kSend, kReceive } kind;
  Bytes bytes;
};

class Reports : public ::testing::Test {
 protected:
  // The steps run in their given order because the outcome depends on it: sends reach
  // OnCommandSent as raw command bytes, and receives are first decoded by CData and then reach
  // OnMessage stamped with nowMs.
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.kind == Step::kSend) {
        reports.OnCommandSent(s.bytes.data(), static_cast<int>(s.bytes.size()));
      } else {
        CData d;
        d.Decode(s.bytes.data(), static_cast<int>(s.bytes.size()));
        reports.OnMessage(d, nowMs);
      }
    }
  }
  CReceiverReports reports;
  // Every received message is stamped with this same time, so the ages Fix checks are measured
  // from it.
  std::int64_t nowMs = 1'000'000;
};

Step Send(Bytes b) {
  return {Step::kSend, std::move(b)};
}
Step Receive(Bytes b) {
  return {Step::kReceive, std::move(b)};
}
// Builds a command that sets only the navigation mask; 20.5 degrees reads back from Current as 205
// tenths.
Bytes ElevMask(double nav) {
  ElevationMaskParams p;
  p.navigation = nav;
  return BuildElevationMask(p);
}

TEST_F(Reports, TheLatestWordOfTheReceiverIsTheCurrentValue) {
  // A MID 43 report carries 43 followed by the command's second byte; an Ack (11) or a Nak (12)
  // names the command it answers in its second byte.
  const Bytes report150 = {43, 139, 0, 50, 0, 150};
  const Bytes ack139 = {11, 139, 0};
  const Bytes nak139 = {12, 139, 0};
  // An Ack makes the last command sent current, so sends of 10 and 12 followed by two Acks give
  // 120; a Nak keeps the earlier report, and an RcvrInit with cfgBits 0x88 drops it.
  const struct {
    const char* name;
    std::vector<Step> steps;
    int navMask;  // tenths of a degree; -999: not known
  } cases[] = {
      {"nothing heard", {}, -999},
      {"parameter report", {Receive(report150)}, 150},
      {"sent and acknowledged", {Send(ElevMask(20.5)), Receive(ack139)}, 205},
      {"sent, no answer yet", {Send(ElevMask(20.5))}, -999},
      {"a report is uncertain while a command is on its way",
       {Receive(report150), Send(ElevMask(20.5))},
       -999},
      {"a report after the command holds",
       {Receive(report150), Send(ElevMask(20.5)), Receive({43, 139, 0, 50, 0, 205})},
       205},
      {"navigation parameters after the command hold",
       {Send(ElevMask(20.5)), Receive(NavParams(205))},
       205},
      {"sent and refused keeps the report",
       {Receive(report150), Send(ElevMask(20.5)), Receive(nak139)},
       150},
      {"an Ack for another command", {Send(ElevMask(20.5)), Receive({11, 140, 0})}, -999},
      {"navigation parameters after the Ack",
       {Send(ElevMask(20.5)), Receive(ack139), Receive(NavParams(100))},
       100},
      {"Ack after the navigation parameters",
       {Receive(NavParams(100)), Send(ElevMask(20.5)), Receive(ack139)},
       205},
      {"one Ack takes the last command sent",
       {Send(ElevMask(10)), Send(ElevMask(12)), Receive(ack139), Receive(ack139)},
       120},
      {"a factory reset forgets",
       {Receive(report150),
        Send(BuildRcvrInit(RcvrInitParams{0, 0, 0, 0, false, 18, 0, 0, 12, 0x88}, UtcTime{}))},
       -999},
      {"a hot start forgets nothing",
       {Receive(report150), Send(BuildHotStart(RcvrInitParams{}))},
       150},
  };
  // Assigning a fresh object resets the fixture's reports, so no case sees what an earlier case
  // sent or received.
  for (const auto& c : cases) {
    CReceiverReports fresh;
    reports = fresh;
    Run(c.steps);
    EXPECT_EQ(NavMask(reports), c.navMask) << c.name;
  }
}

TEST_F(Reports, NavigationParametersGiveWholeCommandsOnly) {
  // Elevation mask 7.5 degrees, DGPS source 1 and DOP mode 3; this one answer fills several
  // commands at once.
  Run({Receive(NavParams(75, 1, 3))});
  // Mode mask: degraded mode 2, dead reckoning off (its timeout is 0),
  // altitude -50 held always from the fixed altitude, timeout 40, smoothing.
  ModeMaskParams mode;
  const Bytes* m = reports.Current(136);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(ModeMaskFromReport(m->data(), m->size(), mode));
  EXPECT_EQ(mode.degradedMode, 2);
  EXPECT_FALSE(mode.drEnabled);
  EXPECT_EQ(mode.altitude, -50);
  EXPECT_EQ(mode.altHoldMode, 1);
  EXPECT_EQ(mode.altSource, 1);
  EXPECT_EQ(mode.degradedTimeout, 40);
  EXPECT_TRUE(mode.trackSmoothing);
  // Command 138 comes from dgpsMode 1 and dgpsTimeout 90; 140 ends with the power mask 33, and 143
  // holds static navigation 1.
  EXPECT_EQ(*reports.Current(138), (Bytes{43, 138, 1, 90}));
  EXPECT_EQ(*reports.Current(140), (Bytes{43, 140, 28, 33}));
  EXPECT_EQ(*reports.Current(143), (Bytes{43, 143, 1}));
  EXPECT_EQ(*reports.Current(133), (Bytes{43, 133, 1, 0, 0, 0, 0, 0}));  // SBAS
  // Neither the DOP thresholds nor the SBAS settings are in the answer.
  EXPECT_EQ(reports.Current(137), nullptr);
  EXPECT_EQ(reports.Current(170), nullptr);

  // A known DOP mask stands while the receiver's mode is the same; a known
  // beacon setting while the source is the same.
  Run({Receive({43, 137, 3, 8, 9, 10}), Receive({43, 133, 3, 0, 4, 0x93, 0xE0, 100}),
       Receive(NavParams(75, 3, 3))});
  EXPECT_EQ(*reports.Current(137), (Bytes{43, 137, 3, 8, 9, 10}));
  EXPECT_EQ(*reports.Current(133), (Bytes{43, 133, 3, 0, 4, 0x93, 0xE0, 100}));
  // Changing the DOP mode to 1 drops the DOP report, and source 2 rebuilds command 133 from the
  // answer alone, with zeros after the source byte.
  Run({Receive(NavParams(75, 2, 1))});
  EXPECT_EQ(reports.Current(137), nullptr);
  EXPECT_EQ(*reports.Current(133), (Bytes{43, 133, 2, 0, 0, 0, 0, 0}));
  // The beacon without its frequency is not a whole DGPS source.
  Run({Receive(NavParams(75, 3, 1))});
  EXPECT_EQ(reports.Current(133), nullptr);
}

TEST_F(Reports, AnAcknowledgedModeMaskReadsLikeItsReport) {
  ModeMaskParams sent;
  sent.degradedMode = 3;
  sent.altitude = 500;
  sent.drTimeout = 9;
  // The Ack for 136 turns the last mode mask sent into the current value.
  Run({Send(BuildModeMask(sent)), Receive({11, 136, 0})});
  const Bytes* m = reports.Current(136);
  ASSERT_NE(m, nullptr);
  ModeMaskParams back;
  ASSERT_TRUE(ModeMaskFromReport(m->data(), m->size(), back));
  EXPECT_EQ(back.degradedMode, 3);
  EXPECT_EQ(back.altitude, 500);
  EXPECT_EQ(back.drTimeout, 9);
  // Rebuilding from the read-back parameters gives the same bytes, so no field is lost on its way
  // through the report.
  EXPECT_EQ(BuildModeMask(back), BuildModeMask(sent));
}

TEST_F(Reports, FixTimeAndUtcOffset) {
  // A navigation message without the fix bit leaves Fix empty.
  Run({Receive(Nav(false, 1, 2300, 500))});
  EXPECT_FALSE(reports.Fix(nowMs));
  Run({Receive(Nav(true, -2682000, 2300, 34567800))});
  ASSERT_TRUE(reports.Fix(nowMs));
  EXPECT_EQ(reports.Fix(nowMs)->x, -2682000);
  EXPECT_EQ(reports.Fix(nowMs)->z, 3851000);
  EXPECT_EQ(reports.Fix(nowMs)->week, 2300);
  EXPECT_EQ(reports.Fix(nowMs)->tow, 34567800u);
  // A fix counts until exactly kFixMaxAgeMs after it was received; one millisecond later Fix is
  // empty.
  EXPECT_TRUE(reports.Fix(nowMs + CReceiverReports::kFixMaxAgeMs));
  EXPECT_FALSE(reports.Fix(nowMs + CReceiverReports::kFixMaxAgeMs + 1)) << "an old fix";
  // A fix lost is no fix.
  Run({Receive(Nav(false, 1, 2300, 500))});
  EXPECT_FALSE(reports.Fix(nowMs));

  // A week given modulo 1024 takes its whole value from a valid geodetic solution.
  GeodNavRecord g{};
  g.mid = 41;
  g.week = 2300;
  // The MID 2 week, 2300 % 1024 = 252, is completed to 2300 from the MID 41 geodetic solution
  // heard just before it.
  Run({Receive(Wire(kGeodNavLayout, g)), Receive(Nav(true, 7, 2300 % 1024, 100))});
  EXPECT_EQ(reports.Fix(nowMs)->week, 2300);

  PpsTimeRecord pps{};
  pps.mid = 52;
  pps.utcOffsetInt = 17;
  pps.status = 0x03;  // the offset is not current
  Run({Receive(Wire(kPpsTimeLayout, pps))});
  EXPECT_FALSE(reports.GpsUtcOffset());
  // 0x07 adds bit 0x04 to 0x03, and only then is the offset of 17 reported.
  pps.status = 0x07;
  Run({Receive(Wire(kPpsTimeLayout, pps))});
  EXPECT_EQ(reports.GpsUtcOffset(), 17);
}

TEST(RcvrInitOpening, SafeChoiceReceiverValuesThenStored) {
  CRcvrInitSettings stored;
  stored.posX = "11";
  stored.posY = "22";
  stored.posZ = "33";
  stored.wk = 1500;
  stored.tow = "777";
  stored.cfgBits = 0x88;  // a factory reset stored by an earlier run
  stored.seaBits = 1;
  stored.utcOffset = 13;
  stored.chnlCnt = 8;
  const ReceiverFix fix{-2682000, -4306000, 3851000, 2300, 34567800};
  const ResetChoice cold{0x84, 0};

  // With no choice, no fix and no offsets, cfgBits and seaBits open on 0x40 and 0 and the offset
  // on 18, while the position, week, time and channel count stay as stored.
  CRcvrInitSettings s = RcvrInitOpening(stored, nullptr, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(s.cfgBits, 0x40) << "a new run opens on a hot start";
  EXPECT_EQ(s.seaBits, 0);
  EXPECT_EQ(s.utcOffset, 18);
  EXPECT_EQ(s.posX, "11");
  EXPECT_EQ(s.wk, 1500);
  EXPECT_EQ(s.tow, "777");
  EXPECT_EQ(s.chnlCnt, 8);

  // With a choice, a fix and both offsets, the position, week and time come from the fix as text,
  // and the first offset argument is taken over the second.
  s = RcvrInitOpening(stored, &cold, fix, 17, 16);
  EXPECT_EQ(s.cfgBits, 0x84) << "the choice made earlier in this run";
  EXPECT_EQ(s.posX, "-2682000");
  EXPECT_EQ(s.posY, "-4306000");
  EXPECT_EQ(s.posZ, "3851000");
  EXPECT_EQ(s.wk, 2300);
  EXPECT_EQ(s.tow, "34567800");
  EXPECT_EQ(s.utcOffset, 17) << "the receiver's offset first";
  // When only the last offset is given, it is used instead of 18.
  EXPECT_EQ(RcvrInitOpening(stored, nullptr, std::nullopt, std::nullopt, 16).utcOffset, 16);
}

TEST(ResetConfirmation, EveryResetThatClearsStoredDataAsksNamingTheLoss) {
  const struct {
    int cfgBits;
    const char* names;  // a part of the question, or null: no question
  } cases[] = {
      {0x00, nullptr},         {0x40, nullptr},         {0x60, nullptr},
      {0x02, "ephemerides"},   {0x03, "ephemerides"},   {0x04, "almanac"},
      {0x84, "almanac"},       {0x08, "every setting"}, {0x88, "factory baud rate"},
      {0xB8, "factory reset"},
  };
  for (const auto& c : cases) {
    // Returns null when no question is needed, otherwise a question that must name what the reset
    // clears; 0x00, 0x40 and 0x60 ask nothing.
    const char* q = ResetConfirmation(c.cfgBits);
    if (c.names == nullptr) {
      EXPECT_EQ(q, nullptr) << c.cfgBits;
    } else {
      ASSERT_NE(q, nullptr) << c.cfgBits;
      EXPECT_NE(std::strstr(q, c.names), nullptr) << c.cfgBits << ": " << q;
    }
  }
}

}  // namespace
}  // namespace zelvo
