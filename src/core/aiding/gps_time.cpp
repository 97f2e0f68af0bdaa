#include "aiding/gps_time.h"

namespace zelvo {
namespace {

// UTC instant (00:00:00 of the day after an inserted leap second) from which
// GPS - UTC takes the value beside it. Source: IERS Bulletin C; no leap
// second has been announced after the end of 2016.
struct LeapSecond {
  std::int64_t unixUtc;
  int offset;
};

constexpr LeapSecond kLeapSeconds[] = {
    {362793600, 1},    // 1981-07-01
    {394329600, 2},    // 1982-07-01
    {425865600, 3},    // 1983-07-01
    {489024000, 4},    // 1985-07-01
    {567993600, 5},    // 1988-01-01
    {631152000, 6},    // 1990-01-01
    {662688000, 7},    // 1991-01-01
    {709948800, 8},    // 1992-07-01
    {741484800, 9},    // 1993-07-01
    {773020800, 10},   // 1994-07-01
    {820454400, 11},   // 1996-01-01
    {867715200, 12},   // 1997-07-01
    {915148800, 13},   // 1999-01-01
    {1136073600, 14},  // 2006-01-01
    {1230768000, 15},  // 2009-01-01
    {1341100800, 16},  // 2012-07-01
    {1435708800, 17},  // 2015-07-01
    {1483228800, 18},  // 2017-01-01
};

}  // namespace

int GpsUtcOffsetAtUtc(std::int64_t unixUtc) {
  int offset = 0;
  for (const LeapSecond& leap : kLeapSeconds)
    if (unixUtc >= leap.unixUtc) offset = leap.offset;
  return offset;
}

std::int64_t GpsToUnixUtc(int week, std::int64_t secondsOfWeek) {
  const std::int64_t gps = kGpsEpochUnix + week * kSecondsPerWeek + secondsOfWeek;
  // The GPS clock reads unixUtc + offset when UTC reaches a leap's instant,
  // and one second less during the inserted second itself.
  int offset = 0;
  for (const LeapSecond& leap : kLeapSeconds)
    if (gps >= leap.unixUtc + leap.offset - 1) offset = leap.offset;
  return gps - offset;
}

std::int64_t UnixUtcToGpsSeconds(std::int64_t unixUtc) {
  return unixUtc - kGpsEpochUnix + GpsUtcOffsetAtUtc(unixUtc);
}

}  // namespace zelvo
