/*
 * Writes KML placemarks for position fixes, taken from binary geodetic records or from GGA
 * sentences parsed here, and on a finished close a track line built from the points gathered. Open
 * picks the target: a duplicate of a given stream, a device or FIFO written in place, or an
 * existing file appended to. Every write goes through Put, which records a failure in m_Good
 * instead of stopping. Each AddPoint checks that the file is open and that there is a fix, then
 * formats a description, remembers the point for the track and writes one placemark. Only
 * Close(true) adds the track line and footer; the destructor closes without them.
 */
#include "output/kml_file.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "messages/records.h"
#include "output/output_path.h"

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.1\">\n"
    "<Document>\n"
    "  <Style id=\"red\"><IconStyle><color>ff0000ff</color><scale>.3</scale></IconStyle></Style>\n"
    "  <Style "
    "id=\"green\"><IconStyle><color>ff00ff00</color><scale>.3</scale></IconStyle></Style>\n"
    "  <Style id=\"blue\"><IconStyle><color>ffff0000</color><scale>.3</scale></IconStyle></Style>\n"
    "  <Style "
    "id=\"cyan\"><IconStyle><color>ffff41b0</color><scale>.3</scale></IconStyle></Style>\n";
constexpr char kFooter[] = "</Document>\n</kml>\n";
// The most characters of a text message that ParseGga looks at; longer text is cut there.
constexpr int kMaxTextTaken = 512;

}  // namespace

CKmlFile::~CKmlFile() {
  Close(false);
}

bool CKmlFile::Open(const std::string& path, bool writeHeader) {
  // Closing first means a second Open without a Close drops the old file without its footer.
  Close(false);
  if (m_StreamFd >= 0) {
    // A duplicate of the stream, numbered 3 or above, so that fclose later closes only the copy
    // and the caller's descriptor stays open.
    const int fd = ::fcntl(m_StreamFd, F_DUPFD_CLOEXEC, 3);
    m_File = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // When fdopen fails the new descriptor would otherwise stay open with nothing owning it.
    if (m_File == nullptr && fd >= 0) ::close(fd);
  } else {
    const zelvo::OutputTarget target = zelvo::ResolveOutput(path);
    if (target.kind == zelvo::OutputKind::kInPlace) {
      // A device or a FIFO is written as it is, write-only: a FIFO waits
      // for its reader here, so nothing is written into a pipe nobody reads
      // (and lost when it is closed again).
      const int fd = zelvo::OpenOutput(target);
      m_File = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
      if (m_File == nullptr && fd >= 0) ::close(fd);
    } else if (!target.Refused()) {
      m_File = std::fopen(path.c_str(), "r+b");  // the file must exist
      // Positioned at the end so placemarks follow what the file already holds; with writeHeader
      // false this continues a document begun earlier.
      if (m_File != nullptr) std::fseek(m_File, 0, SEEK_END);
    }
  }
  if (m_File == nullptr) return false;
  // Each open starts a fresh success record for Good.
  m_Good = true;
  if (writeHeader) {
    Put(kHeader);
    // A new header starts a new document, so the track points of an earlier one are dropped; a
    // reopen without the header keeps them, so the final line spans both openings.
    m_GeodTrack.clear();
    m_GgaTrack.clear();
  }
  return true;
}

void CKmlFile::Close(bool writeFooter) {
  if (m_File == nullptr) return;
  if (writeFooter) {
    // The track line is written before the footer so that it sits inside the Document element.
    PutTrackLine();
    Put(kFooter);
  }
  // fclose flushes what is buffered, so a late write failure shows up here.
  if (std::fclose(m_File) != 0) m_Good = false;
  m_File = nullptr;
}

void CKmlFile::Flush() {
  if (m_File != nullptr && std::fflush(m_File) != 0) m_Good = false;
}

void CKmlFile::Put(const char* text) {
  // Callers check m_File first; a failed write is only recorded, and Good reports it.
  if (std::fputs(text, m_File) < 0) m_Good = false;
}

bool CKmlFile::Placemark(const char* description, const char* style, double lon, double lat) {
  // The descriptions handed in fit in 1024 bytes, so the description line fits in this buffer.
  char line[1200];
  Put("  <Placemark>\n");
  std::snprintf(line, sizeof line, "    <description>%s</description>\n", description);
  Put(line);
  // "#" names a style of this document (without it a viewer looks for a
  // file of that name and loses the colour).
  std::snprintf(line, sizeof line, "    <styleUrl>#%s</styleUrl>\n", style);
  Put(line);
  std::snprintf(line, sizeof line, "    <Point><coordinates>%0.7f,%0.7f,0</coordinates></Point>\n",
                lon, lat);
  Put(line);
  Put("  </Placemark>\n");
  // True even when a write failed; Good carries that.
  return true;
}

bool CKmlFile::AddPoint(const zelvo::GeodNavRecord& g) {
  if (m_File == nullptr) return false;
  const unsigned type = g.navType;
  if ((type & 7) == 0) return false;  // no fix
  // The 0x100 bit picks blue or green over cyan or red, and all three low bits set picks blue or
  // cyan. For example, 0x104 gives green, 0x007 gives cyan and 0x004 gives red.
  const char* style =
      (type & 0x100) ? ((type & 7) == 7 ? "blue" : "green") : ((type & 7) == 7 ? "cyan" : "red");
  // Fixed-point fields are scaled: latitude and longitude in 1e-7 deg, so 374221234 becomes
  // 37.4221234; altitude, speed and heading in hundredths; TOW and UTC seconds in milliseconds;
  // HDOP in fifths.
  const double lat = g.lat * 1e-7;
  const double lon = g.lon * 1e-7;
  char desc[1024];
  std::snprintf(desc, sizeof desc,
                "Nav mode = 0x%X<br/> GPS Week = %u<br/> TOW = %.3f s<br/> UTC = "
                "%02u/%02u/%u %u:%02u:%06.3f<br/> SV Cnt = %u<br/> Lat = %0.7f deg<br/> Lon = "
                "%0.7f deg<br/> Alt (msl)= %.2f m<br/> Sog = %.2f m/s<br/> Hdg = %.2f deg<br/> "
                "Hdop = %.2f<br/> Additional Mode Info = 0x%X<br/>",
                type, unsigned{g.week}, g.tow * 0.001, unsigned{g.utcMonth}, unsigned{g.utcDay},
                unsigned{g.utcYear}, unsigned{g.utcHour}, unsigned{g.utcMinute},
                g.utcSecond * 0.001, unsigned{g.svsInFix}, lat, lon, g.altMsl * 0.01, g.sog * 0.01,
                g.cog * 0.01, g.hdop * 0.2, unsigned{g.addModeInfo});
  // Kept with its altitude for the track line, even when the placemark write fails.
  m_GeodTrack.push_back({lon, lat, g.altMsl * 0.01});
  return Placemark(desc, style, lon, lat);
}

void CKmlFile::PutTrackLine() {
  // GGA points are drawn only when no geodetic point came since the header, so the two sources
  // never mix in one line.
  const std::vector<TrackPoint>& track = m_GeodTrack.empty() ? m_GgaTrack : m_GeodTrack;
  if (track.size() < 2) return;  // a line needs two points
  Put("  <Placemark>\n"
      "    <name>Track</name>\n"
      "    <Style><LineStyle><color>ff00ffff</color><width>2</width></LineStyle></Style>\n"
      "    <LineString>\n"
      "      <altitudeMode>absolute</altitudeMode>\n"
      "      <coordinates>\n");
  char line[96];
  for (const TrackPoint& p : track) {
    std::snprintf(line, sizeof line, "        %0.7f,%0.7f,%.2f\n", p.lon, p.lat, p.alt);
    Put(line);
  }
  Put("      </coordinates>\n"
      "    </LineString>\n"
      "  </Placemark>\n");
}

bool CKmlFile::AddPoint(const GgaRecord& r) {
  // Quality 0 marks a sentence without a fix and adds nothing.
  if (m_File == nullptr || r.quality == 0) return false;
  // The time of day is split by truncation: 45319.5 s gives 12 h, 35 min and 19.500 s.
  const int tod = static_cast<int>(r.utcSeconds);
  const int hours = tod / 3600;
  const int minutes = (tod % 3600) / 60;
  const double seconds = r.utcSeconds - hours * 3600 - minutes * 60;
  char desc[1024];
  std::snprintf(desc, sizeof desc,
                "GPS Quality Indicator = %d<br/> UTC = %d:%02d:%06.3f<br/> SV Cnt = %d<br/> Lat = "
                "%0.7f deg<br/> Lon = %0.7f deg<br/> Alt (msl)= %.2f m<br/> Hdop = %.2f<br/>",
                r.quality, hours, minutes, seconds, r.satellites, r.lat, r.lon, r.altitude, r.hdop);
  m_GgaTrack.push_back({r.lon, r.lat, r.altitude});
  // GGA points always use the red style.
  return Placemark(desc, "red", r.lon, r.lat);
}

namespace {

// ddmm.mmmm / dddmm.mmmm read in single precision: the integer part of
// value / 100 is degrees, the rest of the minutes is added as degrees.
double NmeaDegrees(const char* field) {
  // For example, "4807.038" gives deg 48 and minutes 7.038, so the result is 48.1173 deg.
  const float value = std::strtof(field, nullptr);
  const float deg = static_cast<float>(static_cast<int>(value / 100));
  const float minutes = value - deg * 100;
  return static_cast<double>(deg + minutes / 60.0f);
}

}  // namespace

bool CKmlFile::ParseGga(const char* text, GgaRecord& out) {
  // Reset first, so that a false return leaves a zeroed record and fields missing from the
  // sentence stay 0.
  out = {};
  if (text == nullptr) return false;
  char buf[kMaxTextTaken + 1];
  // strncpy leaves a text of 512 characters or more unterminated, hence the explicit end.
  std::strncpy(buf, text, kMaxTextTaken);
  buf[kMaxTextTaken] = '\0';
  // The match ignores case, so "$gpgga" is taken too; any other sentence returns false.
  if (strncasecmp(buf, "$GPGGA", 6) != 0) return false;
  const std::size_t len = std::strlen(buf);
  // Time of day: "hhmmss.ss" right after "$GPGGA,".
  auto digits2 = [&](std::size_t at) {
    // A digit pair that is cut short or not made of digits counts as 0 rather than failing the
    // parse.
    if (at + 1 >= len || !std::isdigit(static_cast<unsigned char>(buf[at])) ||
        !std::isdigit(static_cast<unsigned char>(buf[at + 1])))
      return 0;
    return (buf[at] - '0') * 10 + (buf[at + 1] - '0');
  };
  if (len > 7) {
    // Positions 7..8 hold hours, 9..10 minutes, and from 11 the seconds up to the comma:
    // "$GPGGA,123519.50," gives 12*3600 + 35*60 + 19.5 = 45319.5.
    out.utcSeconds = digits2(7) * 3600 + digits2(9) * 60 + (len > 11 ? std::atof(buf + 11) : 0.0);
  }
  // The fields after the time, each read only when not empty; parsing stops
  // at the first missing comma.
  const char* p = std::strchr(buf + 7 <= buf + len ? buf + 7 : buf + len, ',');
  double lat = 0, lon = 0;
  char ns = 0, ew = 0;
  // Fields 0 to 7 after the time are latitude, N/S, longitude, E/W, quality, satellites, HDOP and
  // altitude.
  for (int field = 0; field < 8 && p != nullptr; ++field) {
    const char* v = p + 1;
    // A comma, the end, or the checksum's '*' right away means the field is empty and keeps its
    // zero.
    const bool empty = (*v == ',' || *v == '\0' || *v == '*');
    if (!empty) {
      switch (field) {
        case 0:
          lat = NmeaDegrees(v);
          break;
        case 1:
          ns = *v;
          break;
        case 2:
          lon = NmeaDegrees(v);
          break;
        case 3:
          ew = *v;
          break;
        case 4:
          out.quality = std::atoi(v);
          break;
        case 5:
          out.satellites = std::atoi(v);
          break;
        case 6:
          out.hdop = std::atof(v);
          break;
        case 7:
          out.altitude = std::atof(v);
          break;
      }
    }
    p = std::strchr(v, ',');
  }
  // The hemisphere letters apply the sign after all fields are read; a missing letter leaves the
  // value positive.
  out.lat = (ns == 'S') ? -lat : lat;
  out.lon = (ew == 'W') ? -lon : lon;
  // True for any $GPGGA sentence, even one with no fields.
  return true;
}

bool CKmlFile::AddPointFromText(const char* text) {
  GgaRecord r;
  if (!ParseGga(text, r)) return false;
  // AddPoint then drops a sentence without a fix, or any sentence when no file is open.
  return AddPoint(r);
}
