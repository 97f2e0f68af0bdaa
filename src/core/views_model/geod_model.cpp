/*
 * Builds the geodetic view's texts from one MID 41 record, with no state kept between calls. The
 * validity and mode words become letter codes, and each integer field is multiplied into its unit
 * and formatted. GeodFieldsFrom reads the additional-mode byte for the DR direction and
 * map-matching texts, and it writes "N/A" instead when interpretation by target is on and the
 * target number is not in the matching set.
 */
#include "views_model/geod_model.h"

#include <cstdio>

#include "views_model/nav_model.h"

namespace zelvo::views {
namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Output longer than 159 characters is cut off, and snprintf always ends it with a NUL; the
  // arguments go through C varargs, so each must match its conversion.
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// The DR direction bit is shown for these target numbers; any other gives "N/A" while
// interpretation by target is on.
bool IsDrTarget(int target) {
  return target == 4 || target == 7 || target == 10;
}
bool IsMapMatchingTarget(int target) {
  return target == 98 || target == 99;
}

}  // namespace

GeodFields GeodInitialFields() {
  GeodFields f;
  f.validity = "Nav Validity:";
  f.mode = "Nav Mode:";
  f.weekTow = "GPS Wk: ; TOW:";
  f.utc = "UTC:";
  f.lat = "Lat:";
  f.lon = "Lon:";
  f.altEllipsoid = "Alt(ellip):";
  f.altMsl = "Alt(msl):";
  f.datum = "Map Datum:";
  f.sog = "SOG:";
  f.heading = "Hdg:";
  f.magVar = "Mag Var:";
  f.climbRate = "Clmb Rte:";
  f.headingRate = "Hdg Rte:";
  f.ehpe = "EHPE:";
  f.evpe = "EVPE:";
  f.ete = "ETE:";
  f.ehve = "EHVE:";
  f.clockBias = "Clk Bias:";
  f.clockDrift = "Clk Drft:";
  f.distance = "Traveled:";
  f.clockBiasErr = f.clockDriftErr = f.distanceErr = "Error:";
  f.headingErr = "Hdg Error:";
  f.svsInFix = "00 of SVs in Fix:";
  f.hdop = "HDOP:";
  f.drDirection = "DR Direction:";
  f.mmInput = "Map Matching Feedback Input:";
  f.mmReceived = "Map Matching Feedback Rcvd:";
  f.mmUsed = "Map Matching Feedback Used in Solution:";
  f.svList = "  ";
  return f;
}

std::string GeodValidityText(std::uint16_t navValid) {
  // The high byte is ignored. Example: 0x0081 sets bits 7 and 0, giving "Nav Validity: Invalid (H
  // p g c d v h F)".
  const unsigned low = navValid & 0xFF;
  if (low == 0) return "Nav Validity: Valid";
  static const char kLetters[] = "HPGCDVHF";  // bits 7..0
  std::string text = "Nav Validity: Invalid (";
  for (int bit = 7; bit >= 0; --bit) {
    const char letter = kLetters[7 - bit];
    // A cleared bit shows its letter in lower case, shifted from the upper-case range.
    text += (low >> bit) & 1 ? letter : static_cast<char>(letter - 'A' + 'a');
    text += bit > 0 ? ' ' : ')';
  }
  return text;
}

std::string GeodModeText(std::uint16_t navType) {
  // Bits 0..2 give the fix code, and bits 4..5 index the altitude suffix: 0x0094 gives fix 4, then
  // ";AltFil" from (0x94 >> 4) & 3 = 1, then ";Dgps" from bit 7.
  const int fix = navType & 7;
  std::string text = std::string("Nav Mode: ") + NavFixCode(fix);
  static const char* const kAltitude[] = {"", ";AltFil", ";AltUsr", ";AltFrc"};
  text += kAltitude[(navType >> 4) & 3];
  if (navType & 0x08) text += ";Tp";
  if (navType & 0x40) text += ";DopExd";
  if (navType & 0x80) text += ";Dgps";
  // The else means that with bit 8 set, a fix code of 7 shows only ";SensDr".
  if (navType & 0x100)
    text += ";SensDr";
  else if (fix == 7)
    text += ";VelDr";
  if (navType & 0x400) text += ";VelDrTimeout";
  return text;
}

std::string GeodSatelliteList(std::uint32_t svidList) {
  std::string text;
  // Bit i stands for satellite i + 1, so 0x80000005 gives "1 3 32 ".
  for (int i = 0; i < 32; ++i)
    if ((svidList >> i) & 1u) text += Format("%d ", i + 1);
  return text;
}

GeodFields GeodFieldsFrom(const zelvo::GeodNavRecord& nav, bool interpretByTarget, int target) {
  // Every field is read by value: the record is packed.
  const std::uint16_t navValid = nav.navValid, navType = nav.navType, week = nav.week;
  const std::uint32_t tow = nav.tow;
  const std::uint16_t year = nav.utcYear, second = nav.utcSecond;
  const int month = nav.utcMonth, day = nav.utcDay, hour = nav.utcHour, minute = nav.utcMinute;
  const std::int32_t lat = nav.lat, lon = nav.lon, altE = nav.altEllipsoid, altM = nav.altMsl;
  const std::uint16_t sog = nav.sog, cog = nav.cog, ehve = nav.ehve;
  const std::int16_t magVar = nav.magVar, climb = nav.climbRate, hdgRate = nav.headingRate;
  const std::uint32_t ehpe = nav.ehpe, evpe = nav.evpe, ete = nav.ete;
  const std::int32_t bias = nav.clockBias, drift = nav.clockDrift;
  const std::uint32_t biasErr = nav.clockBiasErr, driftErr = nav.clockDriftErr;
  const std::uint32_t distance = nav.distance, svidList = nav.svidList;
  const std::uint16_t distanceErr = nav.distanceErr, headingErr = nav.headingErr;
  const int svs = nav.svsInFix, hdop = nav.hdop, datum = nav.datum;
  const unsigned add = nav.addModeInfo;

  GeodFields f;
  f.validity = GeodValidityText(navValid);
  f.mode = GeodModeText(navType);
  // The TOW is in milliseconds: 123456789 prints "TOW: 123456.789".
  f.weekTow = Format("GPS Wk: %d; TOW: %.3f (sec)", week, tow * 0.001);
  // The seconds are in milliseconds, and the width 6 pads them, so 5250 prints "05.250".
  f.utc = Format("UTC: %.4d.%.2d.%.2d %.2d:%.2d:%06.3f", year, month, day, hour, minute,
                 second * 0.001);
  f.svsInFix = Format("%02d SVs in Fix: ", svs);
  f.lat = Format("Lat: %.7f (deg)", lat * 1e-7);
  f.lon = Format("Lon: %.7f (deg)", lon * 1e-7);
  f.altEllipsoid = Format("Alt(ellip): %.2f (m)", altE * 0.01);
  f.altMsl = Format("Alt(msl): %.2f (m)", altM * 0.01);
  f.datum = Format("Map Datum: %d", datum);
  // HDOP is in units of 0.2, so 6 prints "HDOP: 1.2"; most other fields are in hundredths, and lat
  // and lon are in 1e-7 degrees.
  f.hdop = Format("HDOP: %3.1f", hdop * 0.2);
  f.sog = Format("SOG: %.2f (m/sec)", sog * 0.01);
  f.heading = Format("Hdg: %.2f (deg)", cog * 0.01);
  f.magVar = Format("Mag Var: %.2f (deg)", magVar * 0.01);
  f.climbRate = Format("Clmb Rte: %.2f (m/sec)", climb * 0.01);
  f.headingRate = Format("Hdg Rte: %.2f (deg/sec)", hdgRate * 0.01);
  f.ehpe = Format("EHPE: %.2f (m)", ehpe * 0.01);
  f.evpe = Format("EVPE: %.2f (m)", evpe * 0.01);
  f.ete = Format("ETE: %.2f (m)", ete * 0.01);
  f.ehve = Format("EHVE: %.2f (m/sec)", ehve * 0.01);
  f.clockBias = Format("Clk Bias: %.2f (m)", bias * 0.01);
  f.clockBiasErr = Format("Error: %.2f (m)", biasErr * 0.01);
  f.clockDrift = Format("Clk Drft: %.2f (m/sec)", drift * 0.01);
  f.clockDriftErr = Format("Error: %.2f (m)", driftErr * 0.01);
  // Cast so that the argument matches %lu on every platform.
  f.distance = Format("Traveled: %lu (m)", static_cast<unsigned long>(distance));
  f.distanceErr = Format("Error: %d (m)", distanceErr);
  f.headingErr = Format("Hdg Error: %.2f (deg)", headingErr * 0.01);
  f.svList = GeodSatelliteList(svidList);

  // With interpretation by target off, the bit is read for any target.
  const bool reverse = (add & 0x80) != 0;
  if (interpretByTarget && !IsDrTarget(target))
    f.drDirection = "DR Direction: N/A";
  else
    f.drDirection = reverse ? "DR Direction: Reverse" : "DR Direction: Forward";

  if (interpretByTarget && !IsMapMatchingTarget(target)) {
    f.mmInput = "Map Matching Feedback Input: N/A";
    f.mmReceived = "Map Matching Feedback Rcvd: N/A";
    f.mmUsed = "Map Matching Feedback Used in Solution: N/A";
  } else {
    // Bits 0, 1 and 2 of the same byte give input, received and used.
    f.mmInput = (add & 1) ? "Map Matching Feedback Input: Enabled"
                          : "Map Matching Feedback Input: Disabled";
    f.mmReceived =
        (add & 2) ? "Map Matching Feedback Rcvd: True" : "Map Matching Feedback Rcvd: False";
    f.mmUsed = (add & 4) ? "Map Matching Feedback Used in Solution: True"
                         : "Map Matching Feedback Used in Solution: False";
  }
  return f;
}

}  // namespace zelvo::views
