// The map view without its drawing: the map's size, centre and rings from
// the preferences, where a position falls on it (clamped to its edge), the
// ring of the last eight positions with their colours from blue (oldest) to
// red (newest), and the solution fields above the map from MID 2 or from
// NMEA GGA, GSA and RMC.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "messages/records.h"
#include "settings/settings.h"
#include "views_model/nmea_sentences.h"
#include "views_model/sat_colour.h"

class CData;

namespace zelvo::views {

inline constexpr double kMetresPerDegreeLat = 111199.233;
// The widest map drawn, in pixels: a tiny scale must not ask for a bitmap of
// gigabytes. Rings beyond it are cut at the edge.
inline constexpr int kMapMaxSize = 4001;

// A number of a preferences text: leading blanks and '+' allowed, '.' as the
// decimal point in any locale; an empty or non-numeric text gives 0.
double ParseNumberText(const std::string& text);

struct MapGeometry {
  double metresPerPixel = 0.3;
  double pixelsPerMetre = 1 / 0.3;
  int size = 0;  // width and height of the map
  int cx = 0, cy = 0;
  std::array<int, 3> ringRadius{};      // pixels; 0: the ring is not drawn
  double originLat = 0, originLon = 0;  // [deg]
};

// The map laid out from the preferences. A scale that is not a positive
// number is taken as the default 0.3 m per pixel.
MapGeometry LayoutMap(const zelvo::CMapViewSettings& settings);

struct MapPixel {
  int x = 0, y = 0;
  bool operator==(const MapPixel&) const = default;
};

// Where a position falls: metres per degree of longitude from the
// position's own latitude, coordinates clamped to 0..size-1.
MapPixel MapPixelOf(const MapGeometry& map, double lat, double lon);
// One coordinate limited to the map: below 1 gives 0, at or beyond limit
// gives limit.
int ClampMapCoordinate(double value, int limit);

// Colours of the point ring, oldest to newest.
inline constexpr std::array<Rgb, 8> kMapDotColours = {{{0, 0, 255},
                                                       {32, 0, 220},
                                                       {64, 0, 160},
                                                       {96, 0, 140},
                                                       {120, 0, 120},
                                                       {160, 0, 32},
                                                       {220, 0, 20},
                                                       {255, 0, 0}}};

struct MapDot {
  MapPixel at;
  int colour = 0;  // index into kMapDotColours
};

// The last eight plotted positions. Each plot redraws them in age order,
// the newest red; a dot that drops out of the ring keeps the colour it was
// last drawn with.
class CMapTrack {
 public:
  void Clear();
  // Adds a position; the dots to draw now, oldest first, are in Dots().
  void Plot(const MapGeometry& map, double lat, double lon, double alt);
  int Count() const { return m_Count; }
  const std::array<MapDot, 8>& Dots() const { return m_Dots; }
  int DotCount() const { return m_DotCount; }
  // The first position since the ring was emptied and the extremes of the
  // north and east offsets from it [m].
  double FirstLat() const { return m_FirstLat; }
  double FirstLon() const { return m_FirstLon; }
  double MinNorth() const { return m_MinNorth; }
  double MaxNorth() const { return m_MaxNorth; }
  double MinEast() const { return m_MinEast; }
  double MaxEast() const { return m_MaxEast; }

 private:
  std::array<MapPixel, 8> m_Points{};
  int m_Write = 0, m_Count = 0, m_Start = 0;
  std::array<MapDot, 8> m_Dots{};
  int m_DotCount = 0;
  double m_FirstLat = 0, m_FirstLon = 0, m_FirstAlt = 0;
  double m_MinNorth = 0, m_MaxNorth = 0, m_MinEast = 0, m_MaxEast = 0;
};

// The control bar's fields.
struct MapFields {
  std::string timeLabel;  // "GPS Time" or "UTC Time"
  std::string time, week, lat, lon, alt, heading, speed, mode, hdop, fix, svCount, svList;
  bool operator==(const MapFields&) const = default;
};

struct MapPosition {
  double lat, lon, alt;  // [deg], [deg], [m]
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

 private:
  Result FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware);
  Result FromText(const char* text);

  MapFields m_Fields;
  std::string m_LatText, m_LonText;
  GgaRecord m_Gga;
  GsaRecord m_Gsa;
  RmcRecord m_Rmc;
};

}  // namespace zelvo::views
