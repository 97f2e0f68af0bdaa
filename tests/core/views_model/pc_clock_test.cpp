/*
 * Tests for turning a GPS week and time of week into a calendar date and a UTC target, and for
 * CPcClockUpdater, which compares that target with the PC clock and sets the clock when the two
 * differ. The updater reads the time through an IClock, writes it through an IClockSetter and
 * reports to an optional log. The fixtures stand in for all three, so each outcome and each log
 * line can be checked. Ten-bit week numbers are brought into the current era, either by a fixed
 * roll-over or by ResolveGpsWeek using the PC clock.
 */
#include "output/pc_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fakes.h"
#include "platform/clock.h"

namespace {

using zelvo::CPcClockUpdater;
using zelvo::GpsCalendar;

TEST(GpsToCalendar, DatesAndTimesOfWeekAndTimeOfWeek) {
  struct Case {
    const char* name;
    unsigned week;
    std::uint32_t tow;
    GpsCalendar expected;
  };
  // Time of week is in hundredths of a second: 8640000 is 86400 s, one day, and 38880000 is 388800
  // s, 4.5 days, which is noon on the Thursday of week 1513.
  const Case cases[] = {
      {"10-bit week 500 is week 1524", 500, 0, {2009, 3, 22, 0, 0, 0, 0}},
      {"first week after the roll-over, one day in", 1024, 8640000, {1999, 8, 23, 0, 0, 0, 0}},
      {"Thursday noon", 1513, 38880000, {2009, 1, 8, 12, 0, 0, 0}},
      {"day 366 of a leap year", 1512, 25920000, {2008, 12, 31, 0, 0, 0, 0}},
      {"the day after it", 1512, 34560000, {2009, 1, 1, 0, 0, 0, 0}},
      {"day 366 of a leap century year", 1095, 0, {2000, 12, 31, 0, 0, 0, 0}},
      {"29 February", 1051, 17280000, {2000, 2, 29, 0, 0, 0, 0}},
      {"hundredths become milliseconds", 1513, 38880057, {2009, 1, 8, 12, 0, 0, 570}},
      {"last second of a day", 2347, 25919999, {2024, 12, 31, 23, 59, 59, 990}},
  };
  // The hundredths below a second become milliseconds: 38880057 leaves 0.57 s past noon, or 570
  // ms, and 25919999 is 259199.99 s, the last hundredth before three full days, so 23:59:59 and
  // 990 ms.
  for (const Case& c : cases) {
    const GpsCalendar got = zelvo::GpsToCalendar(static_cast<std::uint16_t>(c.week), c.tow);
    EXPECT_EQ(got, c.expected) << c.name << ": " << got.year << "-" << got.month << "-" << got.day
                               << " " << got.hour << ":" << got.minute << ":" << got.second << "."
                               << got.millisecond;
  }
}

TEST(ResolveGpsWeek, TenBitWeeksFollowThePcClock) {
  constexpr std::int64_t k2009 = 1231459200;  // 2009-01-09
  constexpr std::int64_t k2025 = 1748779200;  // 2025-06-01
  // Weeks of 1024 and up are returned unchanged whatever the PC clock says; only the smaller,
  // 10-bit weeks get roll-overs added.
  EXPECT_EQ(zelvo::ResolveGpsWeek(2347, k2009), 2347) << "full weeks stay";
  EXPECT_EQ(zelvo::ResolveGpsWeek(1024, k2025), 1024);
  EXPECT_EQ(zelvo::ResolveGpsWeek(500, k2009), 1524);
  // 324 + 2 × 1024 = 2372, the epoch that puts the week near the 2025 clock.
  EXPECT_EQ(zelvo::ResolveGpsWeek(324, k2025), 2372) << "third epoch of the 10-bit week";
  EXPECT_EQ(zelvo::ResolveGpsWeek(500, 0), 1524) << "a PC clock at 1970 still moves one roll-over";
}

// Lets a test set the PC clock's time, in milliseconds, directly.
class ManualClock : public IClock {
 public:
  std::int64_t ms = 0;
  std::int64_t NowMs() const override { return ms; }
};

// Records every UTC time the updater asks to set and answers with allow, so a test can make the
// system refuse.
class RecordingSetter : public zelvo::IClockSetter {
 public:
  bool allow = true;
  std::vector<std::int64_t> set;
  bool SetUtcMs(std::int64_t unixMs) override {
    set.push_back(unixMs);
    return allow;
  }
};

class PcClockTest : public ::testing::Test {
 protected:
  // Week 2347, Tuesday 2024-12-31 00:00:00 GPS, 23:59:42 UTC the day before.
  static constexpr std::uint16_t kWeek = 2347;
  // 17280000 hundredths is 172800 s, two days after the week's Sunday start.
  static constexpr std::uint32_t kTow = 17280000;
  // GPS time leads UTC by 18 s here, so the target is the GPS instant, taken as Unix seconds, less
  // 18 s, in milliseconds.
  static constexpr std::int64_t kUtcMs = (1735603200LL - 18) * 1000;

  ManualClock clock;
  RecordingSetter setter;
  zelvo::test::RecordingLog log;
  // Members are built in declaration order, so clock, setter and log exist before the updater that
  // is handed them.
  CPcClockUpdater updater{clock, setter, &log};
};

TEST_F(PcClockTest, TargetIsUtcNotGpsTime) {
  EXPECT_EQ(CPcClockUpdater::TargetUtcMs(kWeek, kTow), kUtcMs);
  // 25 hundredths of a second add 250 ms to the target.
  EXPECT_EQ(CPcClockUpdater::TargetUtcMs(kWeek, kTow + 25), kUtcMs + 250);
  // 2009: GPS - UTC was 15 s.
  EXPECT_EQ(CPcClockUpdater::TargetUtcMs(1513, 38880000), (1231416000LL - 15) * 1000);
}

TEST_F(PcClockTest, OneSecondOffIsLeftAloneTwoAreCorrected) {
  // Differences of up to one second either way, including 999 ms, count as in step: there is no
  // set call and no log line.
  for (std::int64_t offMs : {1000, -1000, 999}) {
    clock.ms = kUtcMs + offMs;
    EXPECT_EQ(updater.Update(kWeek, kTow), CPcClockUpdater::Outcome::kInStep) << offMs;
  }
  EXPECT_TRUE(setter.set.empty());
  EXPECT_TRUE(log.lines.empty());

  // Two seconds slow is corrected: the setter gets exactly the target, and the log shows the
  // difference in whole seconds.
  clock.ms = kUtcMs - 2000;
  EXPECT_EQ(updater.Update(kWeek, kTow), CPcClockUpdater::Outcome::kUpdated);
  ASSERT_EQ(setter.set.size(), 1u);
  EXPECT_EQ(setter.set[0], kUtcMs);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], ":System Time Updated.  Secs Difference: 2\n");

  clock.ms = kUtcMs + 3600 * 1000;
  EXPECT_EQ(updater.Update(kWeek, kTow), CPcClockUpdater::Outcome::kUpdated);
  EXPECT_EQ(log.lines.back(), ":System Time Updated.  Secs Difference: 3600\n");
}

TEST_F(PcClockTest, RefusedUpdateIsLoggedAsFailure) {
  // With the setter refusing, the outcome is kFailed and the log line says the time was not
  // updated, again giving the difference in seconds.
  setter.allow = false;
  clock.ms = kUtcMs + 5000;
  EXPECT_EQ(updater.Update(kWeek, kTow), CPcClockUpdater::Outcome::kFailed);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            ":SetSystemTime( ) Failed  !!! .  System Time NOT Updated.  Secs Difference: 5\n");
  // And again on the next message: the program carries on and keeps telling.
  EXPECT_EQ(updater.Update(kWeek, kTow), CPcClockUpdater::Outcome::kFailed);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(PcClockTest, TenBitWeekSetsTheClockToThisEraNotTwoDecadesBack) {
  clock.ms = kUtcMs + 10000;
  // kWeek - 2048 is 299, a 10-bit week; the updater resolves it against the PC clock back to 2347,
  // so the target matches the full week's.
  EXPECT_EQ(updater.Update(kWeek - 2048, kTow), CPcClockUpdater::Outcome::kUpdated);
  ASSERT_EQ(setter.set.size(), 1u);
  EXPECT_EQ(setter.set[0], kUtcMs);
}

TEST_F(PcClockTest, WorksWithoutALog) {
  // A null log is accepted and the update still happens.
  CPcClockUpdater quiet(clock, setter, nullptr);
  clock.ms = kUtcMs + 10000;
  EXPECT_EQ(quiet.Update(kWeek, kTow), CPcClockUpdater::Outcome::kUpdated);
}

}  // namespace
