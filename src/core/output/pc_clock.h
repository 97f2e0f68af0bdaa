// Keeping the PC clock in step with the receiver: the calendar date and time
// of a GPS week and time of week, and the update that sets the system clock
// when it is 2 seconds or more away from the receiver's time, logging the
// outcome.
#pragma once

#include <cstdint>

class IClock;
class ILogSink;

namespace zelvo {

struct GpsCalendar {
  int year, month, day;      // month 1..12, day 1..31
  int hour, minute, second;  // GPS time of day, no leap-second correction
  int millisecond;
  bool operator==(const GpsCalendar&) const = default;
};

// The calendar date and time of a GPS week and time of week (1/100 s). A
// week below 1024 is taken as one roll-over of the 10-bit week later.
GpsCalendar GpsToCalendar(std::uint16_t week, std::uint32_t towCs);

// The full GPS week of a receiver's week number. Weeks of 1024 and above
// are full weeks already. A 10-bit week (below 1024) is moved on by whole
// roll-overs (at least one) to the week nearest the PC clock's week, so a
// receiver that counts weeks modulo 1024 does not set the clock decades
// back.
int ResolveGpsWeek(std::uint16_t week, std::int64_t pcUnixSeconds);

// Sets the system clock; false when the system refuses.
class IClockSetter {
 public:
  virtual ~IClockSetter() = default;
  virtual bool SetUtcMs(std::int64_t unixMs) = 0;
  // clock_settime(CLOCK_REALTIME); needs the privilege to set the time.
  static IClockSetter& System();
};

class CPcClockUpdater {
 public:
  enum class Outcome { kInStep, kUpdated, kFailed };

  // log may be null.
  CPcClockUpdater(const IClock& clock, IClockSetter& setter, ILogSink* log)
      : m_Clock(clock), m_Setter(setter), m_Log(log) {}

  // The receiver's week and time of week (1/100 s). The target is the UTC
  // instant of that GPS time (GPS - UTC leap seconds taken off, since the
  // system clock keeps UTC); the clock is set when the whole seconds differ
  // by 2 or more, and the outcome is logged with the difference.
  Outcome Update(std::uint16_t week, std::uint32_t towCs);

  // The UTC instant (ms since 1970) the clock is set to for a GPS time.
  static std::int64_t TargetUtcMs(int fullWeek, std::uint32_t towCs);

 private:
  const IClock& m_Clock;
  IClockSetter& m_Setter;
  ILogSink* m_Log;
};

}  // namespace zelvo
