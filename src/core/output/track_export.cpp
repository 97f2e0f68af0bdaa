/*
 * Turns decoded messages into TrackEpoch values and writes them as a GPX track or a CSV table.
 * CTrackCollector keeps MID 41 epochs and GGA epochs in two separate vectors, and Epochs() hands
 * out the MID 41 set unless it is empty, so one export never mixes the two sources. WriteGpx
 * writes only epochs with a fix, while WriteEpochCsv writes every epoch; both go on writing after
 * a failed Put and report the failure in their result.
 */
#include "output/track_export.h"

#include <string_view>

#include "messages/cdata.h"
#include "messages/records.h"
#include "output/kml_file.h"

namespace zelvo {

// No fix is checked first, so bit 7 with type 0 still gives "none". DGPS then overrides the type:
// 0x84 (type 4, bit 7) gives "dgps", while 0x04 gives "3d". Types 1, 2, 3 and 5 fall through to
// "2d".
const char* FixKindOf(unsigned navType) {
  const unsigned type = navType & 7;
  if (type == 0) return "none";
  if ((navType & 0x80) != 0) return "dgps";
  if (type == 4 || type == 6) return "3d";
  if (type == 7) return "dr";
  return "2d";
}

namespace {

// Scales the record's integer fields: tow from ms to s, lat and lon from 1e-7 degree units
// (473977000 becomes 47.3977), heights, speed and course by 0.01, and hdop by 0.2 (5 becomes 1.0).
TrackEpoch FromGeodNav(const GeodNavRecord& g) {
  TrackEpoch e;
  e.week = g.week;
  e.tow = g.tow * 0.001;
  e.hasDate =
      g.utcYear != 0 && g.utcMonth >= 1 && g.utcMonth <= 12 && g.utcDay >= 1 && g.utcDay <= 31;
  e.year = g.utcYear;
  e.month = g.utcMonth;
  e.day = g.utcDay;
  // utcSecond is in milliseconds, and the bound of 61000 lets a leap second through. A time is
  // never used without a valid date.
  e.hasTime = e.hasDate && g.utcHour < 24 && g.utcMinute < 60 && g.utcSecond < 61000;
  e.hour = g.utcHour;
  e.minute = g.utcMinute;
  e.second = g.utcSecond * 0.001;
  e.lat = g.lat * 1e-7;
  e.lon = g.lon * 1e-7;
  e.hasEllipsoid = true;
  e.height = g.altEllipsoid * 0.01;
  e.altMsl = g.altMsl * 0.01;
  e.fixKind = FixKindOf(g.navType);
  e.fix = (g.navType & 7) != 0;
  e.satellites = g.svsInFix;
  e.hdop = g.hdop * 0.2;
  e.hasVelocity = true;
  e.speed = g.sog * 0.01;
  e.course = g.cog * 0.01;
  return e;
}

bool FromGga(const char* text, TrackEpoch& e) {
  GgaRecord r;
  if (!CKmlFile::ParseGga(text, r)) return false;
  e = TrackEpoch{};
  e.fromGga = true;
  // Splits the seconds of day: 45296.5 gives tod 45296, hour 12 and minute 34, and second keeps
  // the fraction as 56.5. Exactly 0 counts as no time. hasDate stays false, so the epoch carries
  // the time of day only.
  const int tod = static_cast<int>(r.utcSeconds);
  e.hasTime = r.utcSeconds > 0 && r.utcSeconds < 86401;
  e.hour = tod / 3600;
  e.minute = tod % 3600 / 60;
  e.second = r.utcSeconds - e.hour * 3600 - e.minute * 60;
  e.lat = r.lat;
  e.lon = r.lon;
  e.altMsl = r.altitude;
  e.fix = r.quality != 0;
  // Quality 1 and any other unlisted nonzero value count as "3d"; quality 6 is dead reckoning, but
  // it still counts as a fix.
  e.fixKind = r.quality == 0 ? "none" : r.quality == 2 ? "dgps" : r.quality == 6 ? "dr" : "3d";
  e.satellites = r.satellites;
  e.hdop = r.hdop;
  return true;
}

// "2009-01-08T12:00:00.000Z", or "12:00:00.000" without a date, or "".
std::string UtcText(const TrackEpoch& e) {
  char text[64] = "";
  if (e.hasTime && e.hasDate)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%06.3fZ", e.year, e.month, e.day,
                  e.hour, e.minute, e.second);
  else if (e.hasTime)
    std::snprintf(text, sizeof text, "%02d:%02d:%06.3f", e.hour, e.minute, e.second);
  return text;
}

bool Put(std::FILE* out, const char* text) {
  return std::fputs(text, out) >= 0;
}

}  // namespace

// A TextSource of -1 marks the program's own report texts, so only received sentences are parsed
// as GGA.
void CTrackCollector::OnMessage(const CData& m) {
  if (m.lastWasUnknown) return;
  if (m.mid == 41) {
    m_Geod.push_back(FromGeodNav(m.geodNav));
  } else if (m.mid == 255 && m.TextSource() >= 0) {
    TrackEpoch e;
    if (FromGga(m.text, e)) m_Gga.push_back(e);
  }
}

// The choice is made on each call: the first MID 41 epoch switches the result from the GGA set to
// the MID 41 set.
const std::vector<TrackEpoch>& CTrackCollector::Epochs() const {
  return m_Geod.empty() ? m_Gga : m_Geod;
}

int CTrackCollector::Fixes() const {
  int n = 0;
  for (const TrackEpoch& e : Epochs()) n += e.fix ? 1 : 0;
  return n;
}

// One character can grow to six, so reserve gives only a lower bound. Bytes of 0x80 and above pass
// through unchanged.
std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Control characters other than tab and line ends are not XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += '?';
        else
          out += c;
    }
  }
  return out;
}

// Each write is done as Put(...) && ok, so Put still runs after an earlier failure, and the result
// is false if any write failed.
bool WriteGpx(std::FILE* out, const std::vector<TrackEpoch>& epochs, const std::string& name) {
  bool ok = Put(out,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"ZelvoDemo\" "
                "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
                "  <trk>\n");
  ok = Put(out, ("    <name>" + XmlEscape(name) + "</name>\n    <trkseg>\n").c_str()) && ok;
  char line[160];
  for (const TrackEpoch& e : epochs) {
    if (!e.fix) continue;
    std::snprintf(line, sizeof line, "      <trkpt lat=\"%.7f\" lon=\"%.7f\">\n", e.lat, e.lon);
    ok = Put(out, line) && ok;
    std::snprintf(line, sizeof line, "        <ele>%.2f</ele>\n", e.altMsl);
    ok = Put(out, line) && ok;
    // GGA epochs have no date, so they never get a time element.
    if (e.hasTime && e.hasDate)
      ok = Put(out, ("        <time>" + UtcText(e) + "</time>\n").c_str()) && ok;
    // An ellipsoid height of 100.50 m with 52.30 m above sea level gives a geoid height of 48.20.
    if (e.hasEllipsoid) {
      // The geoid's height above the ellipsoid.
      std::snprintf(line, sizeof line, "        <geoidheight>%.2f</geoidheight>\n",
                    e.height - e.altMsl);
      ok = Put(out, line) && ok;
    }
    // GPX knows no dead reckoning: such a point has no fix element.
    if (std::string_view(e.fixKind) != "dr") {
      std::snprintf(line, sizeof line, "        <fix>%s</fix>\n", e.fixKind);
      ok = Put(out, line) && ok;
    }
    std::snprintf(line, sizeof line, "        <sat>%d</sat>\n        <hdop>%.1f</hdop>\n",
                  e.satellites, e.hdop);
    ok = Put(out, line) && ok;
    ok = Put(out, "      </trkpt>\n") && ok;
  }
  ok = Put(out, "    </trkseg>\n  </trk>\n</gpx>\n") && ok;
  return ok;
}

bool WriteEpochCsv(std::FILE* out, const std::vector<TrackEpoch>& epochs) {
  bool ok = Put(out,
                "gps_week,tow_s,utc,lat_deg,lon_deg,height_m,alt_msl_m,fix,satellites,hdop,"
                "speed_mps,course_deg\n");
  char line[320];
  for (const TrackEpoch& e : epochs) {
    // Placeholders fill the empty columns: "," stands for two empty fields and ",,," for four, so
    // every row has the header's twelve columns. GGA rows leave the week and tow empty.
    char gps[48] = ",";
    if (!e.fromGga) std::snprintf(gps, sizeof gps, "%d,%.3f", e.week, e.tow);
    char position[96] = ",,,";
    if (e.fix) {
      if (e.hasEllipsoid)
        std::snprintf(position, sizeof position, "%.7f,%.7f,%.2f,%.2f", e.lat, e.lon, e.height,
                      e.altMsl);
      else
        std::snprintf(position, sizeof position, "%.7f,%.7f,,%.2f", e.lat, e.lon, e.altMsl);
    }
    char velocity[48] = ",";
    if (e.hasVelocity) std::snprintf(velocity, sizeof velocity, "%.2f,%.2f", e.speed, e.course);
    std::snprintf(line, sizeof line, "%s,%s,%s,%s,%d,%.1f,%s\n", gps, UtcText(e).c_str(), position,
                  e.fixKind, e.satellites, e.hdop, velocity);
    ok = Put(out, line) && ok;
  }
  return ok;
}

}  // namespace zelvo
