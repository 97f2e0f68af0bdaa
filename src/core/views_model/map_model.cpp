#include "views_model/map_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "messages/cdata.h"
#include "views_model/geodesy.h"
#include "views_model/nav_model.h"
#include "views_model/signal_model.h"
#include "views_model/text_format.h"

namespace zelvo::views {
namespace {

constexpr const char* kNotAvailable = "n/a";
constexpr double kRadPerDeg = 0.017453292519943295;

std::string DegreesText(double degrees) {
  return Format("%.0f", degrees) + kDegreeSign;
}

}  // namespace

double ParseNumberText(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double value = 0;
  const auto r = std::from_chars(p, end, value);
  if (r.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

MapGeometry LayoutMap(const zelvo::CMapViewSettings& settings) {
  MapGeometry m;
  double scale = ParseNumberText(settings.scale);
  if (!(scale > 0)) scale = 0.3;
  m.metresPerPixel = scale;
  m.pixelsPerMetre = 1.0 / scale;
  m.originLat = ParseNumberText(settings.lat);
  m.originLon = ParseNumberText(settings.lon);
  const int rings[3] = {settings.ring0, settings.ring1, settings.ring2};
  const double largest = std::max({rings[0], rings[1], rings[2]});
  const double side = 2 * largest * m.pixelsPerMetre + 5;
  m.size = static_cast<int>(std::clamp(side, 1.0, static_cast<double>(kMapMaxSize)));
  m.cx = m.size / 2;
  m.cy = m.size / 2;
  for (int i = 0; i < 3; ++i) {
    const double r = rings[i] * m.pixelsPerMetre;
    m.ringRadius[static_cast<std::size_t>(i)] =
        rings[i] > 0 ? static_cast<int>(std::min(r, static_cast<double>(kMapMaxSize))) : 0;
  }
  return m;
}

int ClampMapCoordinate(double value, int limit) {
  if (std::isnan(value) || std::min(value, static_cast<double>(limit)) < 1) return 0;
  if (value >= limit) return limit;
  return static_cast<int>(value);
}

MapPixel MapPixelOf(const MapGeometry& map, double lat, double lon) {
  const double metresPerDegLon = kMetresPerDegreeLat * std::cos(lat * kRadPerDeg);
  const double x =
      std::trunc((lon - map.originLon) * metresPerDegLon * map.pixelsPerMetre) + map.cx;
  const double y =
      map.cy - std::trunc(map.pixelsPerMetre * (lat - map.originLat) * kMetresPerDegreeLat);
  return {ClampMapCoordinate(x, map.size - 1), ClampMapCoordinate(y, map.size - 1)};
}

void CMapTrack::Clear() {
  m_Write = m_Count = m_Start = 0;
  m_DotCount = 0;
}

void CMapTrack::Plot(const MapGeometry& map, double lat, double lon, double alt) {
  if (m_Count == 0) {
    m_FirstLat = lat;
    m_FirstLon = lon;
    m_FirstAlt = alt;
    m_MinNorth = m_MaxNorth = m_MinEast = m_MaxEast = 0;
  } else {
    const double north = (lat - m_FirstLat) * kMetresPerDegreeLat;
    const double east = (lon - m_FirstLon) * kMetresPerDegreeLat * std::cos(lat * kRadPerDeg);
    m_MinNorth = std::min(m_MinNorth, north);
    m_MaxNorth = std::max(m_MaxNorth, north);
    m_MinEast = std::min(m_MinEast, east);
    m_MaxEast = std::max(m_MaxEast, east);
  }
  m_Points[static_cast<std::size_t>(m_Write)] = MapPixelOf(map, lat, lon);
  m_Write = (m_Write + 1) % 8;
  m_Count = std::min(m_Count + 1, 8);
  m_DotCount = m_Count;
  for (int i = 0; i < m_Count; ++i)
    m_Dots[static_cast<std::size_t>(i)] = {m_Points[static_cast<std::size_t>((m_Start + i) % 8)],
                                           8 - m_Count + i};
  if (m_Count == 8) m_Start = (m_Start + 1) % 8;
}

std::string MapModeText(std::uint8_t mode1, std::uint8_t mode2) {
  return FixModeText(mode1, mode2, "NoNav");
}

CMapModel::Result CMapModel::OnMessage(const CData& store, int targetSoftware) {
  switch (store.mid) {
    case 2:
      return FromMeasNav(store.measNav, targetSoftware);
    case 41: {
      const auto heading = CNavModel::GeodeticHeading(store, targetSoftware);
      if (!heading) return {};
      m_Fields.heading = *heading;
      return {true, std::nullopt};
    }
    case 255:
      return FromText(CopyText(store).text);
    default:
      return {};
  }
}

CMapModel::Result CMapModel::FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware) {
  const std::uint8_t m1 = nav.mode1, m2 = nav.mode2, hdop = nav.hdop;
  const std::uint16_t week = nav.week;
  const std::uint32_t tow = nav.tow;
  MapFields& f = m_Fields;
  f.timeLabel = "GPS Time";
  f.time = Format("%10.2f", tow / 100.0);
  f.week = Format("%4d", week);
  f.fix = (m2 & 0x03) != 0 ? "Validated" : "Unvalidated";
  f.hdop = Format("%-3.1f", hdop * 0.2);
  f.mode = MapModeText(m1, m2);
  const int count = std::min<int>(nav.svsInFix, 12);
  f.svCount = Format("%d", static_cast<int>(nav.svsInFix));
  f.svList.clear();
  for (int i = 0; i < count; ++i) f.svList += Format("%d ", nav.prn[i]);

  Result result{true, std::nullopt};
  if ((m1 & 7) == 0) {
    f.lat = f.lon = f.alt = f.heading = f.speed = kNotAvailable;
    return result;
  }
  const std::int32_t x = nav.x, y = nav.y, z = nav.z;
  const std::int16_t vx = nav.vx, vy = nav.vy, vz = nav.vz;
  const Geodetic g = EcefToGeodetic(x, y, z);
  const GroundVelocity v = ToGroundVelocity(g, vx, vy, vz);
  if (!CNavModel::HeadingFromGeodetic(targetSoftware)) {
    double heading = RadToDeg(std::atan2(v.east, v.north));
    if (heading < 0) heading += 360;
    f.heading = DegreesText(heading);
  }
  f.speed = Format("%.3f", std::sqrt(v.east * v.east + v.north * v.north) / 8);
  const double lat = RadToDeg(g.lat), lon = RadToDeg(g.lon);
  m_LatText = Format("%9.5f", lat);
  m_LonText = Format("%9.5f", lon);
  f.lat = m_LatText;
  f.lon = m_LonText;
  f.alt = Format("%.0f", g.height);
  result.plot = MapPosition{lat, lon, g.height};
  return result;
}

CMapModel::Result CMapModel::FromText(const char* text) {
  if (IsSentence(text, "$GPGGA")) {
    ParseGga(text, m_Gga);
    return {};
  }
  if (IsSentence(text, "$GPRMC")) {
    ParseRmc(text, m_Rmc);
    return {};
  }
  if (!IsSentence(text, "$GPGSA")) return {};
  ParseGsa(text, m_Gsa);
  MapFields& f = m_Fields;
  f.svCount = Format("%d", m_Gsa.prnCount);
  f.svList.clear();
  for (int prn : m_Gsa.prn)
    if (prn > 0) f.svList += Format("%d ", prn);
  f.mode = m_Gsa.fixMode <= 1 ? "NoNav" : m_Gsa.fixMode == 2 ? "2d" : "3d";
  if (m_Gga.fixQuality == 2) f.mode += "+Dgps";
  f.lat = Format("%9.5f", m_Gga.lat);
  f.lon = Format("%9.5f", m_Gga.lon);
  f.alt = Format("%.0f", m_Gga.altitude);
  f.heading = DegreesText(m_Rmc.course);
  f.speed = Format("%.3f", m_Rmc.speed);
  f.hdop = Format("%-3.1f", m_Gga.hdop);
  f.fix = f.week = kNotAvailable;
  f.time = Format("%10.2f", m_Gga.timeOfDay);
  f.timeLabel = "UTC Time";
  Result result{true, std::nullopt};
  // A GGA without a fix carries no position: plotting it would put a dot
  // at latitude and longitude 0.
  if (m_Gga.fixQuality > 0) result.plot = MapPosition{m_Gga.lat, m_Gga.lon, m_Gga.altitude};
  return result;
}

}  // namespace zelvo::views
