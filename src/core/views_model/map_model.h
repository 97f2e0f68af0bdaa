// The map view's data: the solution fields above the map from MID 2 or from
// NMEA GGA, GSA and RMC, the positions to plot, and the receiver's accuracy
// estimate of the current fix from MID 41. The plot's geometry is in
// map_plot.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "messages/records.h"
#include "settings/settings.h"
#include "views_model/map_plot.h"
#include "views_model/nmea_sentences.h"

class CData;

namespace zelvo::views {

// The control bar's fields.
struct MapFields {
  std::string timeLabel;  // "GPS Time" or "UTC Time"
  std::string altLabel;   // the altitude's reference: ellipsoid (binary) or MSL (NMEA)
  std::string time, week, lat, lon, alt, heading, speed, mode, hdop, fix, svCount, svList;
  bool operator==(const MapFields&) const = default;
};

// "3d(AltFilter)+Dgps;SensDr" and the like; mode bits 0..2 = 0 give "NoNav".
std::string MapModeText(std::uint8_t mode1, std::uint8_t mode2);

class CMapModel {
 public:
  struct Result {
    bool fields = false;              // the fields changed
    std::optional<MapPosition> plot;  // a position to plot
  };
  // A message (update hint 1) with the target-software number.
  Result OnMessage(const CData& store, int targetSoftware);
  const MapFields& Fields() const { return m_Fields; }
  // The latitude and longitude texts ("%9.5f") of the last MID 2 position,
  // empty before the first.
  const std::string& LatText() const { return m_LatText; }
  const std::string& LonText() const { return m_LonText; }
  // The receiver's estimated horizontal position error of the current fix
  // [m], from MID 41; none without a fix, in NMEA mode, or when MID 41 has
  // not followed the last fixes.
  std::optional<double> Ehpe() const;

 private:
  Result FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware);
  Result FromText(const char* text);

  MapFields m_Fields;
  std::string m_LatText, m_LonText;
  std::optional<double> m_Ehpe;
  int m_FixesSinceEhpe = 0;
  GgaRecord m_Gga;
  GsaRecord m_Gsa;
  RmcRecord m_Rmc;
};

}  // namespace zelvo::views
