/*
 * Keeps the map view's control-bar fields, the positions to plot and the receiver's horizontal
 * error estimate. OnMessage sends MID 2 to FromMeasNav, which converts the earth-centred fix and
 * keeps its texts pending in m_Nav; MID 41 updates the error estimate and may keep a pending
 * heading in m_Geod; and text messages go to FromText for NMEA. The accessors call Flush, which
 * formats m_Nav and then m_Geod into the mutable fields, so a later geodetic heading overrides a
 * fix's heading. m_FixesSinceEhpe counts MID 2 fixes since the last MID 41, which lets Ehpe
 * expire.
 */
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

// Rounds to whole degrees: 359.6 gives "360" followed by the degree sign.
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
      // Every MID 41 restarts the count; the estimate comes in centimetres, so 1234 gives 12.34 m,
      // and a record without a fix clears it.
      m_FixesSinceEhpe = 0;
      if ((navType & 7) != 0)
        m_Ehpe = ehpe / 100.0;
      else
        m_Ehpe.reset();
      // For other targets MID 41 changes only the error estimate and reports no change to the
      // fields.
      if (!CNavModel::HeadingFromGeodetic(targetSoftware)) return {};
      // Written after the kept fix, which came before it.
      m_Geod = GeodHeading{navType, geod.cog};
      return {true, std::nullopt};
    }
    case 255:
      return FromText(CopyText(store).text);
    default:
      return {};
  }
}

const MapFields& CMapModel::Fields() const {
  Flush();
  return m_Fields;
}

const std::string& CMapModel::LatText() const {
  Flush();
  return m_LatText;
}

const std::string& CMapModel::LonText() const {
  Flush();
  return m_LonText;
}

void CMapModel::Flush() const {
  if (m_Nav) {
    const NavTexts& n = *m_Nav;
    MapFields& f = m_Fields;
    f.timeLabel = "GPS Time";
    // The TOW is in hundredths of a second: 34567890 prints " 345678.90".
    f.time = Format("%10.2f", n.tow / 100.0);
    f.week = Format("%4d", n.week);
    // Either of mode2 bits 0..1 counts as validated.
    f.fix = (n.mode2 & 0x03) != 0 ? "Validated" : "Unvalidated";
    f.hdop = Format("%-3.1f", n.hdop * 0.2);
    f.mode = MapModeText(n.mode1, n.mode2);
    // At most 12 PRNs are listed, while the count shows the raw number even above 12.
    const int count = std::min<int>(n.svs, 12);
    f.svCount = Format("%d", static_cast<int>(n.svs));
    f.svList.clear();
    for (int i = 0; i < count; ++i) f.svList += Format("%d ", n.prn[static_cast<std::size_t>(i)]);
    f.altLabel = kAltEllipsoid;
    if (!n.position) {
      f.lat = f.lon = f.alt = f.heading = f.speed = kNotAvailable;
    } else {
      // Without its own heading the fix leaves the heading text as it was.
      if (n.heading) f.heading = DegreesText(n.headingDeg);
      f.speed = Format("%.3f", n.speed);
      f.lat = Format("%.7f", n.lat);
      f.lon = Format("%.7f", n.lon);
      f.alt = Format("%.0f", n.height);
    }
    m_Nav.reset();
  }
  if (m_Geod) {
    m_Fields.heading =
        (m_Geod->navType & 7) != 0 ? DegreesText(m_Geod->cog / 100.0) : std::string(kNotAvailable);
    m_Geod.reset();
  }
  // m_LatLonStale is only set together with m_LastPosition, so the dereference follows a fix.
  if (m_LatLonStale) {
    m_LatText = Format("%9.5f", m_LastPosition->first);
    m_LonText = Format("%9.5f", m_LastPosition->second);
    m_LatLonStale = false;
  }
}

CMapModel::Result CMapModel::FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware) {
  NavTexts n;
  n.mode1 = nav.mode1;
  n.mode2 = nav.mode2;
  n.hdop = nav.hdop;
  n.week = nav.week;
  n.tow = nav.tow;
  n.svs = nav.svsInFix;
  for (std::size_t i = 0; i < n.prn.size(); ++i) n.prn[i] = nav.prn[i];
  n.position = (n.mode1 & 7) != 0;
  // False only for a fix on a target whose heading comes from MID 41.
  n.heading = !n.position || !CNavModel::HeadingFromGeodetic(targetSoftware);
  // A kept fix whose heading this one leaves alone is written first; a
  // kept geodetic heading that this one overwrites goes.
  if (m_Nav && m_Nav->heading && !n.heading) Flush();
  // A pending MID 41 heading is dropped whenever this fix supplies its own heading or has no
  // position.
  if (n.heading) m_Geod.reset();

  Result result{true, std::nullopt};
  if (!n.position) {
    // Without a fix the estimate is cleared, the fix count is unchanged, and nothing is plotted.
    m_Ehpe.reset();
    m_Nav = n;
    return result;
  }
  // Ehpe gives none once this exceeds kEhpeFixesAtMost, that is, at the third fix with no MID 41.
  ++m_FixesSinceEhpe;
  const std::int32_t x = nav.x, y = nav.y, z = nav.z;
  const std::int16_t vx = nav.vx, vy = nav.vy, vz = nav.vz;
  const Geodetic g = EcefToGeodetic(x, y, z);
  const GroundVelocity v = ToGroundVelocity(g, vx, vy, vz);
  if (n.heading) {
    // The heading uses the velocity's direction only; atan2 gives -180..180, so -90 becomes 270.
    n.headingDeg = RadToDeg(std::atan2(v.east, v.north));
    if (n.headingDeg < 0) n.headingDeg += 360;
  }
  // The horizontal magnitude is divided by 8: a magnitude of 80 shows "10.000".
  n.speed = std::sqrt(v.east * v.east + v.north * v.north) / 8;
  n.lat = RadToDeg(g.lat);
  n.lon = RadToDeg(g.lon);
  n.height = g.height;
  m_LastPosition = std::make_pair(n.lat, n.lon);
  m_LatLonStale = true;
  m_Nav = n;
  // The plotted height is the ellipsoid height, not the MSL altitude.
  result.plot = MapPosition{n.lat, n.lon, g.height};
  return result;
}

std::optional<double> CMapModel::Ehpe() const {
  // MID 41 resets the count to 0, so the estimate returns with the next geodetic message.
  if (m_FixesSinceEhpe > kEhpeFixesAtMost) return std::nullopt;
  return m_Ehpe;
}

CMapModel::Result CMapModel::FromText(const char* text) {
  // GGA and RMC are only stored; the fields are rewritten on GSA from the latest stored GGA and
  // RMC.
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
  // Every field is written anew: what a fix kept goes, but for the
  // latitude and longitude texts of the last MID 2 position.
  m_Nav.reset();
  m_Geod.reset();
  MapFields& f = m_Fields;
  f.svCount = Format("%d", m_Gsa.prnCount);
  f.svList.clear();
  for (int prn : m_Gsa.prn)
    if (prn > 0) f.svList += Format("%d ", prn);
  // A GSA fix mode of 0 or 1 gives NoNav, 2 gives 2d, any other gives 3d, and GGA quality 2
  // appends "+Dgps".
  f.mode = m_Gsa.fixMode <= 1 ? "NoNav" : m_Gsa.fixMode == 2 ? "2d" : "3d";
  if (m_Gga.fixQuality == 2) f.mode += "+Dgps";
  f.lat = Format("%.7f", m_Gga.lat);
  f.lon = Format("%.7f", m_Gga.lon);
  f.altLabel = kAltMsl;
  f.alt = Format("%.0f", m_Gga.altitude);
  // NMEA carries no error estimate, so Ehpe gives none until the next MID 41 fix.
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
