/*
 * Turns receiver messages into the navigation view's text fields. OnMessage dispatches on the
 * store's message id. MID 2 fills the fields from the binary solution and updates the running
 * availability counts; MID 41 gives the heading for some target-software selections; MID 225
 * sub-id 6 gives the time to first fix. Text lines of MID 255 feed the NMEA path or the self-test
 * TTFF. In the NMEA path GGA and RMC only store their records, and a GSA sentence rebuilds the
 * fields from all three, so the last GGA and RMC before it are what show.
 */
#include "views_model/nav_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "messages/cdata.h"
#include "views_model/geodesy.h"
#include "views_model/signal_model.h"

namespace zelvo::views {
namespace {

constexpr const char* kNotAvailable = "n/a";

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[128];
  // snprintf cuts output longer than 127 characters.
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

std::string DegreesText(double degrees) {
  return Format("%.0f", degrees) + kDegreeSign;
}

}  // namespace

std::string TimeOfDayText(double seconds) {
  // Negative, NaN and infinite seconds give n/a.
  if (!std::isfinite(seconds) || seconds < 0) return kNotAvailable;
  // Cut, not rounded: the last hundredth of a day stays 23:59:59.99.
  const long long hundredths = static_cast<long long>(std::floor(seconds * 100.0 + 1e-6));
  // 45296.789 s gives 4529678 hundredths, shown as 12:34:56.78; hours are not wrapped, so 86400 s
  // gives 24:00:00.00.
  return Format("%02lld:%02lld:%02lld.%02lld", hundredths / 360000, hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
}

void CNavAvailability::AddPosition(std::uint8_t mode2, int tow) {
  ++m_Positions;
  if ((mode2 & 0x07) != 0) {
    ++m_Valid;
    m_LastValid = tow;
    // Set once, while it still reads 0.
    if (m_FirstValid == 0) m_FirstValid = tow;
  } else {
    m_LastNoNav = tow;
  }
}

double CNavAvailability::AvailabilityPercent() const {
  // No positions yet gives 0% instead of a division by zero.
  if (m_Positions == 0) return 0.0;
  return m_Valid * 100.0 / m_Positions;
}

const char* NavFixCode(int bits) {
  static const char* const kCodes[] = {"NoGps", "1Sv", "2Sv", "3Sv", "3d", "Ls2d", "Ls3d", "Dr"};
  // Only the low three bits index the table, so any int picks one of the eight codes.
  return kCodes[bits & 7];
}

std::string FixModeText(std::uint8_t mode1, std::uint8_t mode2, const char* noFix) {
  std::string text;
  const int fix = mode1 & 7;
  // Bit 6 of mode 1 replaces the fix, altitude, DGPS and Tp parts with "Bad DOP"; the mode 2
  // suffixes are still added.
  if ((mode1 & 0x40) != 0) {
    text = "Bad DOP";
  } else {
    text = fix == 0 ? noFix : NavFixCode(fix);
    static const char* const kAltitude[] = {"", "(AltFilter)", "(AltUsr)", "(AltForced)"};
    text += kAltitude[(mode1 >> 4) & 3];
    if ((mode1 & 0x80) != 0) text += "+Dgps";
    if ((mode1 & 0x08) != 0) text += ";Tp";
  }
  // Bit 0 of mode 2 wins over the fix-code 7 suffix, so only one of the two appears. Example:
  // mode1 0x84 and mode2 0x01 give "3d+Dgps;SensDr".
  if ((mode2 & 0x01) != 0)
    text += ";SensDr";
  else if (fix == 7)
    text += ";VelDr";
  if ((mode2 & 0x04) != 0) text += ";DrTimeout";
  return text;
}

std::string NavModeText(std::uint8_t mode1, std::uint8_t mode2) {
  std::string text = FixModeText(mode1, mode2, NavFixCode(0));
  if ((mode2 & 0x08) != 0) text += ";EditedByMI";
  return text;
}

std::optional<std::string> CNavModel::GeodeticHeading(const CData& store, int target) {
  if (!HeadingFromGeodetic(target)) return std::nullopt;
  const std::uint16_t navType = store.geodNav.navType;
  const std::uint16_t cog = store.geodNav.cog;
  // cog is in hundredths of a degree: 12345 gives "123°". navType bits 0..2 of zero give n/a.
  return (navType & 7) != 0 ? DegreesText(cog / 100.0) : std::string(kNotAvailable);
}

bool CNavModel::OnMessage(const CData& store, int targetSoftware) {
  switch (store.mid) {
    case 2:
      FromMeasNav(store.measNav, targetSoftware);
      return true;
    case 41: {
      const auto heading = GeodeticHeading(store, targetSoftware);
      if (heading) m_Fields.heading = *heading;
      return heading.has_value();
    }
    case 225: {
      // The TTFF is in tenths of a second in the first stats value: 325 gives "32.5 sec".
      if (store.sid != 6) return false;
      const std::uint16_t ttff = static_cast<std::uint16_t>(store.stats.value[0]);
      m_Fields.ttff = Format("%.1f sec", ttff / 10.0);
      return true;
    }
    case 255: {
      const TextCopy copy = CopyText(store);
      FromText(copy.text);
      // Every text line is parsed, but only GSA reports a change, because FromGsa is the step that
      // rebuilds the fields; a self-test TTFF waits for the next shown update.
      return IsSentence(copy.text, "$GPGSA");
    }
    default:
      return false;
  }
}

void CNavModel::FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware) {
  const std::uint8_t m1 = nav.mode1, m2 = nav.mode2, hdop = nav.hdop;
  const std::uint16_t week = nav.week;
  const std::uint32_t tow = nav.tow;
  NavFields& f = m_Fields;
  f.mode = NavModeText(m1, m2);
  // hdop is in fifths: 9 gives "1.800".
  f.dop = Format("%.3f", hdop * 0.2);
  f.fix = (m2 & 0x03) != 0 ? "Validated" : "Unvalidated";
  f.week = Format("%d", week);
  // tow arrives in hundredths of a second.
  f.time = Format("%.2f s", tow / 100.0);
  f.timeCaption = kTowCaption;
  f.altCaption = kEllipsoidalAltitudeCaption;

  int count = nav.svsInFix;
  // At most 12 PRNs are read and zeros are skipped, while the heading shows the count as sent.
  if (count > 12) count = 12;
  f.svs = Format("%d SVs used in fix:", static_cast<int>(nav.svsInFix));
  for (int i = 0; i < count; ++i)
    if (nav.prn[i] != 0) f.svs += Format(" %d", nav.prn[i]);

  // A position shows with any fix code or with sensor dead reckoning (mode 2 bit 0).
  if ((m1 & 7) != 0 || (m2 & 1) != 0) {
    const std::int32_t x = nav.x, y = nav.y, z = nav.z;
    const std::int16_t vx = nav.vx, vy = nav.vy, vz = nav.vz;
    f.posX = Format("%ld", static_cast<long>(x));
    f.posY = Format("%ld", static_cast<long>(y));
    f.posZ = Format("%ld", static_cast<long>(z));
    // Velocities arrive in eighths.
    f.velX = Format("%.3f", vx / 8.0);
    f.velY = Format("%.3f", vy / 8.0);
    f.velZ = Format("%.3f", vz / 8.0);
    const Geodetic g = EcefToGeodetic(x, y, z);
    f.lat = Format("%.7f", RadToDeg(g.lat)) + kDegreeSign;
    f.lon = Format("%.7f", RadToDeg(g.lon)) + kDegreeSign;
    f.alt = Format("%.0f m", g.height);
    if (!HeadingFromGeodetic(targetSoftware)) {
      double heading = RadToDeg(ToGroundVelocity(g, vx, vy, vz).heading);
      // Negative headings are moved up a full turn so the text reads 0..360.
      if (heading < 0) heading += 360;
      f.heading = DegreesText(heading);
    }
  } else {
    // Without a fix every solution field reads n/a and the TTFF is cleared.
    f.posX = f.posY = f.posZ = f.velX = f.velY = f.velZ = kNotAvailable;
    f.lat = f.lon = f.alt = f.heading = kNotAvailable;
    f.ttff.clear();
  }

  m_Availability.AddPosition(m2, static_cast<int>(tow / 100));
  f.availability = Format("%.1f%% (%d positions with valid nav/%d positions)",
                          m_Availability.AvailabilityPercent(), m_Availability.ValidPositions(),
                          m_Availability.Positions());
  f.lastNoNav = Format("TOW of last NoNav Position: %d", m_Availability.LastNoNavTow());
}

void CNavModel::FromText(const char* text) {
  if (IsSentence(text, "$GPGGA")) {
    ParseGga(text, m_Gga);
  } else if (IsSentence(text, "$GPGSA")) {
    ParseGsa(text, m_Gsa);
    FromGsa();
  } else if (IsSentence(text, "$GPRMC")) {
    ParseRmc(text, m_Rmc);
  } else if (auto ttff = SelfTestTtff(text)) {
    m_Fields.ttff = *ttff;
  }
}

void CNavModel::FromGsa() {
  NavFields& f = m_Fields;
  f.svs = Format("%d SVs used in fix:", m_Gsa.prnCount);
  for (int prn : m_Gsa.prn)
    if (prn > 0) f.svs += Format(" %d", prn);
  // GSA fix mode below 2 means no fix, 3 means 3d, anything else 2d; GGA quality 2 adds "+Dgps".
  f.mode = m_Gsa.fixMode < 2 ? "NoGps" : m_Gsa.fixMode == 3 ? "3d" : "2d";
  if (m_Gga.fixQuality == 2) f.mode += "+Dgps";
  f.lat = Format("%.7f", m_Gga.lat) + kDegreeSign;
  f.lon = Format("%.7f", m_Gga.lon) + kDegreeSign;
  f.alt = Format("%.0f m", m_Gga.altitude);
  f.altCaption = kMslAltitudeCaption;
  f.heading = DegreesText(m_Rmc.course);
  f.dop = Format("%.3f", m_Gga.hdop);
  f.time = TimeOfDayText(m_Gga.timeOfDay);
  f.timeCaption = kUtcCaption;
  // NMEA gives no week, validation or earth-centred values, so those read n/a.
  f.fix = f.week = kNotAvailable;
  f.posX = f.posY = f.posZ = f.velX = f.velY = f.velZ = kNotAvailable;
}

std::optional<std::string> SelfTestTtff(const char* line) {
  struct Form {
    const char* prefix;
    std::size_t offset;
  };
  static const Form kForms[] = {
      {"$PQZVTXT,EXEC: SpecCheck", 33}, {"EXEC: SpecCheck", 24}, {"SpecCheck", 18}};
  for (const Form& form : kForms) {
    if (!IsSentence(line, form.prefix)) continue;
    // A line shorter than its offset has no words to read.
    if (std::strlen(line) < form.offset) return std::nullopt;
    const char* p = line + form.offset;
    std::string word;
    // Seven words are read and the last is kept; a missing word gives none.
    for (int i = 0; i < 7; ++i) {
      p += std::strspn(p, " \t\r\n");
      const std::size_t n = std::strcspn(p, " \t\r\n");
      if (n == 0) return std::nullopt;
      word.assign(p, n);
      p += n;
    }
    return word;
  }
  return std::nullopt;
}

}  // namespace zelvo::views
