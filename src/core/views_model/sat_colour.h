// The satellite-state colours shared by the signal and radar views, and the
// rules that choose them: used in the solution or not, locked or not, SBAS,
// and the ephemeris flags that MID 30 reports for the last two seconds.
#pragma once

#include <cstdint>

#include "messages/records.h"

namespace zelvo::views {

enum class SatColour { kRed, kGreen, kBlue, kTeal, kMagenta };

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The pens of the views: red 255,0,0; green 20,210,20; blue 0,0,255;
// teal 20,210,210; magenta 255,0,255.
Rgb ColourRgb(SatColour colour);

// Ephemeris-flag tables A and B (SV id 1..32) from MID 30, with the time of
// the last MID 30. Both tables are forgotten when no MID 30 has arrived for
// more than two seconds. Times are milliseconds of a clock that never jumps.
class CEphemerisFlags {
 public:
  static constexpr std::int64_t kExpiryMs = 2000;

  explicit CEphemerisFlags(std::int64_t nowMs) : m_LastMs(nowMs) {}

  // A MID 30: A = bit 4, B = bit 5 of the ephemeris-flag byte.
  void OnSvState(std::uint8_t svid, std::uint8_t ephemerisFlag, std::int64_t nowMs);
  // Clears both tables when the last MID 30 is more than two seconds old.
  void Expire(std::int64_t nowMs);
  // A or B set for the SV id (always false outside 1..32).
  bool Flagged(int svid) const;

 private:
  bool m_A[33]{};
  bool m_B[33]{};
  std::int64_t m_LastMs;
};

// True when svid is one of the twelve PRNs of the navigation solution.
bool UsedInSolution(std::uint8_t svid, const zelvo::MeasNavRecord& nav);

// The rule for binary-protocol data (signal and radar views): green when used
// and the DOP is not exceeded (magenta instead while its ephemeris flags are
// set); otherwise red without lock, teal for SBAS while the solution is
// differential, blue for the rest.
SatColour BinaryColour(std::uint8_t svid, std::uint16_t state, std::uint8_t avgCno,
                       const zelvo::MeasNavRecord& nav, const CEphemerisFlags& flags);

// The rule of the signal view fed by the tracker alone.
SatColour TrackerColour(std::uint8_t svid, std::uint16_t state, std::uint8_t avgCno);

// The rule for NMEA data: green when the GSA lists the PRN, else blue with a
// signal, red without.
SatColour NmeaColour(bool inGsa, int snr);

}  // namespace zelvo::views
