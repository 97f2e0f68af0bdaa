// The receiver's epochs of a capture written as a GPX 1.1 track or a CSV
// table. Epochs come from Geodetic Navigation Data (MID 41); a capture
// without any comes from its GGA sentences instead (time of day only).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CData;

namespace zelvo {

// One navigation epoch, values in their units.
struct TrackEpoch {
  bool fromGga = false;
  int week = 0;    // extended GPS week (MID 41 only)
  double tow = 0;  // GPS time of week [s] (MID 41 only)
  bool hasDate = false;
  int year = 0, month = 0, day = 0;
  bool hasTime = false;
  int hour = 0, minute = 0;
  double second = 0;        // UTC
  double lat = 0, lon = 0;  // [deg]
  bool hasEllipsoid = false;
  double height = 0;  // above the WGS-84 ellipsoid [m] (MID 41 only)
  double altMsl = 0;  // above mean sea level [m]
  bool fix = false;
  const char* fixKind = "none";  // none, 2d, 3d, dgps, dr
  int satellites = 0;
  double hdop = 0;
  bool hasVelocity = false;
  double speed = 0;   // over ground [m/s] (MID 41 only)
  double course = 0;  // over ground [deg] (MID 41 only)
};

// The fix kind of a navigation type word: "none" without a fix (bits 0-2
// zero), "dgps" with DGPS corrections (bit 7), "3d" for types 4 and 6,
// "dr" for dead reckoning (7), "2d" for the others.
const char* FixKindOf(unsigned navType);

// Collects the epochs of a capture from its messages.
class CTrackCollector {
 public:
  void OnMessage(const CData& message);
  // The MID 41 epochs, or the GGA ones when there were none.
  const std::vector<TrackEpoch>& Epochs() const;
  int Fixes() const;

 private:
  std::vector<TrackEpoch> m_Geod;
  std::vector<TrackEpoch> m_Gga;
};

// GPX 1.1: one track named name, one trkpt per fix with ele (above mean sea
// level), time, geoidheight, fix, sat and hdop where known. False when a
// write failed.
bool WriteGpx(std::FILE* out, const std::vector<TrackEpoch>& epochs, const std::string& name);

// CSV with a header row, one row per epoch (a row without a fix leaves the
// position empty).
bool WriteEpochCsv(std::FILE* out, const std::vector<TrackEpoch>& epochs);

// text with &, <, >, " and ' written as XML entities.
std::string XmlEscape(const std::string& text);

}  // namespace zelvo
