// GPS time <-> UTC with the leap seconds that IERS has announced.
#pragma once

#include <cstdint>

namespace zelvo {

constexpr std::int64_t kGpsEpochUnix = 315964800;  // 1980-01-06 00:00:00 UTC
constexpr std::int64_t kSecondsPerWeek = 604800;

// GPS - UTC in seconds at a UTC instant (seconds since 1970-01-01 UTC, leap
// seconds not counted). 0 before the first leap second of the GPS era.
int GpsUtcOffsetAtUtc(std::int64_t unixUtc);

// A GPS instant (full week number, seconds of week) as UTC seconds since
// 1970. An instant inside an inserted leap second maps to 23:59:59.
std::int64_t GpsToUnixUtc(int week, std::int64_t secondsOfWeek);

// A UTC instant as GPS seconds since the GPS epoch.
std::int64_t UnixUtcToGpsSeconds(std::int64_t unixUtc);

}  // namespace zelvo
