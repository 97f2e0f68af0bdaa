// The map view's data: the solution fields above the map from MID 2 or from
// NMEA GGA, GSA and RMC, the positions to plot, and the receiver's accuracy
// estimate of the current fix from MID 41. The plot's geometry is in
// map_plot.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
  // The fields after the last message. A fix's texts are written when they
  // are next asked for: a receiver sends many fixes between two refreshes
  // of the bar.
  const MapFields& Fields() const;
  // The latitude and longitude texts ("%9.5f") of the last MID 2 position,
  // empty before the first.
  const std::string& LatText() const;
  const std::string& LonText() const;
  // The receiver's estimated horizontal position error of the current fix
  // [m], from MID 41; none without a fix, in NMEA mode, or when MID 41 has
  // not followed the last fixes.
  std::optional<double> Ehpe() const;

 private:
  // What a MID 2 writes into the fields, kept until they are asked for.
  struct NavTexts {
    std::uint8_t mode1 = 0, mode2 = 0, hdop = 0, svs = 0;
    std::uint16_t week = 0;
    std::uint32_t tow = 0;
    std::array<std::uint8_t, 12> prn{};
    bool position = false;  // a fix: the position's texts below, else "n/a"
    bool heading = false;   // the heading from the velocity
    double headingDeg = 0, speed = 0, lat = 0, lon = 0, height = 0;
  };
  // The heading texts of MID 41 (the geodetic heading), kept likewise.
  struct GeodHeading {
    std::uint16_t navType = 0, cog = 0;
  };
  Result FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware);
  Result FromText(const char* text);
  // Writes what is kept into the fields, in the order it came.
  void Flush() const;

  mutable MapFields m_Fields;
  mutable std::optional<NavTexts> m_Nav;
  mutable std::optional<GeodHeading> m_Geod;
  mutable std::string m_LatText, m_LonText;
  std::optional<std::pair<double, double>> m_LastPosition;  // [deg] of the last MID 2 fix
  mutable bool m_LatLonStale = false;
  std::optional<double> m_Ehpe;
  int m_FixesSinceEhpe = 0;
  GgaRecord m_Gga;
  GsaRecord m_Gsa;
  RmcRecord m_Rmc;
};

}  // namespace zelvo::views
