/*
 * Turns a receiver's GPS week and centisecond time of week into a calendar date or a UTC instant,
 * and sets the system clock from it. ResolveGpsWeek lifts a 10-bit week to the full week nearest
 * the PC clock. Update reads the PC clock, resolves the week and compares whole seconds; it calls
 * its IClockSetter only when they differ by 2 or more, then logs the result if a log was given.
 */
#include "output/pc_clock.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "aiding/gps_time.h"
#include "platform/clock.h"
#include "platform/host.h"

namespace zelvo {
namespace {

// The receiver's 10-bit week count wraps at this value.
constexpr int kWeekRollover = 1024;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Shifts the count so each year runs from March and any leap day comes last; era counts whole
  // 400-year cycles of 146097 days, floored for days before the shift.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

class SystemClockSetter : public IClockSetter {
 public:
  bool SetUtcMs(std::int64_t unixMs) override {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(unixMs / 1000);
    // 1234 ms gives tv_sec 1 and tv_nsec 234000000.
    ts.tv_nsec = static_cast<long>(unixMs % 1000) * 1000000L;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
  }
};

}  // namespace

GpsCalendar GpsToCalendar(std::uint16_t week, std::uint32_t towCs) {
  int fullWeek = week;
  // Week 200 becomes 1224; towCs 12345 gives 123 s here and millisecond 450 below.
  if (fullWeek < kWeekRollover) fullWeek += kWeekRollover;
  const std::int64_t seconds = towCs / 100;
  const std::int64_t gps = kGpsEpochUnix + fullWeek * kSecondsPerWeek + seconds;
  GpsCalendar c{};
  CivilFromDays(gps / kSecondsPerDay, c.year, c.month, c.day);
  const int r = static_cast<int>(gps % kSecondsPerDay);
  c.hour = r / 3600;
  c.minute = r % 3600 / 60;
  c.second = r % 60;
  c.millisecond = static_cast<int>(towCs % 100) * 10;
  return c;
}

int ResolveGpsWeek(std::uint16_t week, std::int64_t pcUnixSeconds) {
  if (week >= kWeekRollover) return week;
  const std::int64_t pcWeek = (pcUnixSeconds - kGpsEpochUnix) / kSecondsPerWeek;
  // Week 200 with the PC in week 2300: 1224, then 2248, which is within 512 of 2300, so 2248 is
  // returned.
  std::int64_t full = week + kWeekRollover;
  while (full + kWeekRollover / 2 < pcWeek) full += kWeekRollover;
  return static_cast<int>(full);
}

std::int64_t CPcClockUpdater::TargetUtcMs(int fullWeek, std::uint32_t towCs) {
  const std::int64_t seconds = towCs / 100;
  // The leftover centiseconds become milliseconds: towCs 12345 adds 450 ms.
  return GpsToUnixUtc(fullWeek, seconds) * 1000 + static_cast<std::int64_t>(towCs % 100) * 10;
}

CPcClockUpdater::Outcome CPcClockUpdater::Update(std::uint16_t week, std::uint32_t towCs) {
  const std::int64_t nowMs = m_Clock.NowMs();
  const std::int64_t nowSeconds = nowMs / 1000;
  const std::int64_t targetMs = TargetUtcMs(ResolveGpsWeek(week, nowSeconds), towCs);
  // Both sides are cut to whole seconds first: a target of 1000.9 s against a clock at 999.0 s
  // gives 1, so the clock counts as in step.
  const long difference = static_cast<long>(std::llabs(targetMs / 1000 - nowSeconds));
  if (difference < 2) return Outcome::kInStep;
  const bool ok = m_Setter.SetUtcMs(targetMs);
  if (m_Log != nullptr) {
    char line[160];
    if (ok)
      std::snprintf(line, sizeof line, ":System Time Updated.  Secs Difference: %ld\n", difference);
    else
      std::snprintf(line, sizeof line,
                    ":SetSystemTime( ) Failed  !!! .  System Time NOT Updated.  Secs "
                    "Difference: %ld\n",
                    difference);
    m_Log->WriteLine(line);
  }
  return ok ? Outcome::kUpdated : Outcome::kFailed;
}

IClockSetter& IClockSetter::System() {
  // A single setter, built on the first call and shared by every caller.
  static SystemClockSetter setter;
  return setter;
}

}  // namespace zelvo
