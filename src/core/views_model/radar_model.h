// What the radar view does with each message: the records it keeps, when
// it redraws, and the scene it draws (velocity and satellites).
#pragma once

#include <cstdint>
#include <vector>

#include "messages/records.h"
#include "views_model/nmea_sentences.h"
#include "views_model/sat_colour.h"

class CData;

namespace zelvo::views {

struct RadarSatellite {
  int svid = 0;
  SatColour colour = SatColour::kRed;
  double elevationDeg = 0;
  double azimuthDeg = 0;
  int cno = 0;              // average C/No (binary) or SNR (NMEA) [dBHz]
  bool hasState = false;    // NMEA sentences carry no state word
  std::uint16_t state = 0;  // the channel's tracking state word
  bool usedInFix = false;   // one of the solution's PRNs (GSA in NMEA)
};

struct RadarScene {
  bool nmea = false;   // NMEA plots are north up and have no velocity
  double speed = 0;    // horizontal [m/s]
  double heading = 0;  // [rad] clockwise from north
  std::vector<RadarSatellite> satellites;
};

// The velocity of a navigation record: position converted on WGS-84,
// velocity (1/8 m/s) split into north and east.
void NavVelocity(const zelvo::MeasNavRecord& nav, double& speed, double& heading);

class CRadarModel {
 public:
  explicit CRadarModel(std::int64_t nowMs) : m_Flags(nowMs) {}

  // A message (update hint 1); true when the scene was redrawn. nowMs is a
  // clock that never jumps.
  bool OnMessage(const CData& store, std::int64_t nowMs);
  const RadarScene& Scene() const { return m_Scene; }

  void ClearPending() { m_TrackerPending = false; }

 private:
  void SceneFromBinary(std::int64_t nowMs);
  void SceneFromNmea();

  zelvo::MeasTrackerRecord m_Tracker{};
  zelvo::MeasNavRecord m_Nav{};
  bool m_TrackerPending = false;
  CEphemerisFlags m_Flags;
  GsaRecord m_Gsa;
  GsvRecord m_Gsv;
  RadarScene m_Scene;
};

}  // namespace zelvo::views
