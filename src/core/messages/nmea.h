// Standard NMEA 0183 sentences made from decoded binary records: GGA, RMC,
// GLL, GSA and VTG from the geodetic navigation record (MID 41), GSV from
// the tracker record (MID 4). Every writer is bounded: it appends only whole
// sentences that fit, keeps the text NUL-terminated and returns the text's
// new length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messages/records.h"

namespace ZelvoProtocolLib {

// A latitude or longitude in units of 1e-7 degree, split for NMEA: whole
// degrees (towards zero, without sign) and minutes times 10^4, truncated.
// The split is done in integers, so 37.4 degrees gives exactly 24.0000
// minutes and the minutes never reach 60.
struct NmeaAngle {
  std::int32_t degrees;
  std::int32_t minutesE4;  // 0 .. 599999
};
NmeaAngle SplitNmeaAngle(std::int32_t value1e7);

// Writes minutes times 10^4 as "MM.MMMM": two integer digits with leading
// zeros kept, the decimal point, four decimals. out receives 7 characters
// and a NUL.
void FormatNmeaMinutes(std::int32_t minutesE4, char (&out)[8]);

// XOR of the characters after the leading '$' (all of them when the text
// does not start with '$'), up to length or a '*'.
std::uint8_t NmeaChecksum(const char* sentence, std::size_t length);

// Appends the five sentences of a geodetic navigation record, in the order
// GGA, RMC, GLL, GSA, VTG, to buffer (which holds used characters already).
std::size_t AppendGeodNavSentences(const zelvo::GeodNavRecord& nav, char* buffer, std::size_t size,
                                   std::size_t used);

// Appends the GSV sentences of a tracker record; nothing when no channel
// among the record's channel count has a satellite.
std::size_t AppendGsvSentences(const zelvo::MeasTrackerRecord& trk, char* buffer, std::size_t size,
                               std::size_t used);

}  // namespace ZelvoProtocolLib
