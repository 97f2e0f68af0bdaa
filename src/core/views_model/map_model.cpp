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
constexpr const char* kAltEllipsoid = "Alt ellipsoid (m):";
constexpr const char* kAltMsl = "Alt MSL (m):";
// MID 41 comes with every fix; after this many fixes without one its
// accuracy estimate no longer describes the current fix.
constexpr int kEhpeFixesAtMost = 2;

std::string DegreesText(double degrees) {
  return Format("%.0f", degrees) + kDegreeSign;
}

}  // namespace

std::string MapModeText(std::uint8_t mode1, std::uint8_t mode2) {
  return FixModeText(mode1, mode2, "NoNav");
}

CMapModel::Result CMapModel::OnMessage(const CData& store, int targetSoftware) {
  switch (store.mid) {
    case 2:
      return FromMeasNav(store.measNav, targetSoftware);
    case 41: {
      const zelvo::GeodNavRecord& geod = store.geodNav;
      const std::uint16_t navType = geod.navType;
      const std::uint32_t ehpe = geod.ehpe;
      m_FixesSinceEhpe = 0;
      if ((navType & 7) != 0)
        m_Ehpe = ehpe / 100.0;
      else
        m_Ehpe.reset();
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

  f.altLabel = kAltEllipsoid;
  Result result{true, std::nullopt};
  if ((m1 & 7) == 0) {
    f.lat = f.lon = f.alt = f.heading = f.speed = kNotAvailable;
    m_Ehpe.reset();
    return result;
  }
  ++m_FixesSinceEhpe;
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
  f.lat = Format("%.7f", lat);
  f.lon = Format("%.7f", lon);
  f.alt = Format("%.0f", g.height);
  result.plot = MapPosition{lat, lon, g.height};
  return result;
}

std::optional<double> CMapModel::Ehpe() const {
  if (m_FixesSinceEhpe > kEhpeFixesAtMost) return std::nullopt;
  return m_Ehpe;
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
  f.lat = Format("%.7f", m_Gga.lat);
  f.lon = Format("%.7f", m_Gga.lon);
  f.altLabel = kAltMsl;
  f.alt = Format("%.0f", m_Gga.altitude);
  m_Ehpe.reset();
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
