/*
 * Turns receiver messages into the scene the radar view draws. In binary mode a tracker record
 * (mid 3 or 4) is held until the next navigation record (mid 2), and the scene is built from the
 * pair. In NMEA mode GSV sentences fill a stored table without redrawing, and each GSA sentence
 * rebuilds the scene from that table. Satellite state messages (mid 30) feed the ephemeris flags
 * that the binary colours read. OnMessage returns true only when it rebuilt the scene.
 */
#include "views_model/radar_model.h"

#include "messages/cdata.h"
#include "views_model/geodesy.h"
#include "views_model/signal_model.h"

namespace zelvo::views {

void NavVelocity(const zelvo::MeasNavRecord& nav, double& speed, double& heading) {
  const std::int32_t x = nav.x, y = nav.y, z = nav.z;
  const std::int16_t vx = nav.vx, vy = nav.vy, vz = nav.vz;
  const GroundVelocity v = ToGroundVelocity(EcefToGeodetic(x, y, z), vx, vy, vz);
  // The velocity components are in 1/8 m/s, so dividing by 8 gives m/s.
  speed = v.speed / 8;
  heading = v.heading;
}

bool CRadarModel::OnMessage(const CData& store, std::int64_t nowMs) {
  switch (store.mid) {
    case 2:
      // A navigation record with no new tracker record before it is ignored. Each binary scene
      // therefore pairs the latest tracker record with the first navigation record after it.
      if (!m_TrackerPending) return false;
      m_TrackerPending = false;
      m_Nav = store.measNav;
      SceneFromBinary(nowMs);
      return true;
    case 3:
    case 4:
      m_Tracker = store.measTracker;
      m_TrackerPending = true;
      return false;
    case 30:
      m_Flags.OnSvState(store.nlSvState.svid, store.nlSvState.ephemerisFlag, nowMs);
      return false;
    case 255: {
      const TextCopy copy = CopyText(store);
      if (IsSentence(copy.text, "$GPGSV")) {
        ParseGsv(copy.text, m_Gsv);
        // GSV sentences add their entries across a set. Entries beyond the count in view are
        // emptied so the next GSA does not draw satellites that have gone.
        ClearGsvBeyondCount(m_Gsv);
        return false;
      }
      if (IsSentence(copy.text, "$GPGSA")) {
        ParseGsa(copy.text, m_Gsa);
        SceneFromNmea();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void CRadarModel::SceneFromBinary(std::int64_t nowMs) {
  m_Scene = RadarScene{};
  NavVelocity(m_Nav, m_Scene.speed, m_Scene.heading);
  // Flags are expired before the colours read them.
  m_Flags.Expire(nowMs);
  for (const zelvo::TrackerChannel& ch : m_Tracker.ch) {
    const std::uint8_t svid = ch.svid;
    // An svid of 0 marks an empty channel.
    if (svid == 0) continue;
    const std::uint16_t state = ch.state;
    RadarSatellite s;
    s.svid = svid;
    s.colour = BinaryColour(svid, state, ch.avgCno, m_Nav, m_Flags);
    // The bytes hold elevation in half degrees and azimuth in steps of 1.5 degrees. An azimuth
    // byte of 60 gives 90 degrees.
    s.elevationDeg = ch.elevation * 0.5;
    s.azimuthDeg = ch.azimuth * 1.5;
    s.cno = ch.avgCno;
    s.hasState = true;
    s.state = state;
    s.usedInFix = UsedInSolution(svid, m_Nav);
    m_Scene.satellites.push_back(s);
  }
}

void CRadarModel::SceneFromNmea() {
  m_Scene = RadarScene{};
  m_Scene.nmea = true;
  // Only the first twelve entries are drawn, matching the range that ClearGsvBeyondCount empties.
  // A PRN of 0 or below marks an empty entry.
  for (int j = 0; j < 12; ++j) {
    const GsvEntry& e = m_Gsv.entry[j];
    if (e.prn <= 0) continue;
    RadarSatellite s;
    s.svid = e.prn;
    s.usedInFix = GsaUses(m_Gsa, e.prn);
    s.colour = NmeaColour(s.usedInFix, e.snr);
    s.elevationDeg = e.elevation;
    s.azimuthDeg = e.azimuth;
    s.cno = e.snr;
    m_Scene.satellites.push_back(s);
  }
}

}  // namespace zelvo::views
