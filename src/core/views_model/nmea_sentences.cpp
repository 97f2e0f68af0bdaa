#include "views_model/nmea_sentences.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zelvo::views {
namespace {

// Reads comma-separated fields of a sentence, each bounded by its separator.
class FieldReader {
 public:
  explicit FieldReader(const char* at) : m_At(at) {}

  // The next field, which must end at a comma. False (and nothing consumed)
  // when there is no comma.
  bool Next(const char*& begin, std::size_t& length) {
    const char* comma = std::strchr(m_At, ',');
    if (comma == nullptr) return false;
    begin = m_At;
    length = static_cast<std::size_t>(comma - m_At);
    m_At = comma + 1;
    return true;
  }

  // The last field of a group, which may end at a comma, '*' or the end of
  // the text. Returns whether it ended at a comma (more fields follow).
  bool Last(const char*& begin, std::size_t& length) {
    begin = m_At;
    const char* end = m_At + std::strcspn(m_At, ",*");
    length = static_cast<std::size_t>(end - m_At);
    if (*end == ',') {
      m_At = end + 1;
      return true;
    }
    m_At = end;
    return false;
  }

 private:
  const char* m_At;
};

// The leading decimal integer of a field; 0 when it has none.
int IntOf(const char* begin, std::size_t length) {
  char buf[24];
  const std::size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
  std::memcpy(buf, begin, n);
  buf[n] = '\0';
  const long v = std::strtol(buf, nullptr, 10);
  if (v > 1000000) return 1000000;
  if (v < -1000000) return -1000000;
  return static_cast<int>(v);
}

double RealOf(const char* begin, std::size_t length) {
  char buf[40];
  const std::size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
  std::memcpy(buf, begin, n);
  buf[n] = '\0';
  const double v = std::strtod(buf, nullptr);
  return std::isfinite(v) ? v : 0.0;
}

bool ReadInt(FieldReader& r, int& out) {
  const char* b;
  std::size_t n;
  if (!r.Next(b, n)) return false;
  out = IntOf(b, n);
  return true;
}

bool ReadReal(FieldReader& r, double& out) {
  const char* b;
  std::size_t n;
  if (!r.Next(b, n)) return false;
  out = RealOf(b, n);
  return true;
}

// ddmm.mmmm to degrees. Read in double precision: a single-precision
// reading of ddmm.mmmm is off by up to a metre, which the views' seven
// decimals would show.
double DegreesOf(const char* begin, std::size_t length) {
  const double v = RealOf(begin, length);
  // A field far beyond any coordinate reads as an unreadable one.
  if (!(std::fabs(v / 100) < 2147483647.0)) return 0.0;
  const int degrees = static_cast<int>(v / 100);
  return degrees + (v - degrees * 100.0) / 60.0;
}

std::uint8_t ClampByte(long v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// The first field of a sentence starts after "$GPxxx,".
constexpr std::size_t kFirstField = 7;

const char* FirstField(const char* text) {
  return std::strlen(text) >= kFirstField ? text + kFirstField : nullptr;
}

}  // namespace

bool IsSentence(const char* text, const char* name) {
  return std::strncmp(text, name, std::strlen(name)) == 0;
}

bool ParseGsa(const char* text, GsaRecord& gsa) {
  gsa = GsaRecord{};
  const char* first = FirstField(text);
  if (first == nullptr) return false;
  FieldReader r(first);
  const char* b;
  std::size_t n;
  if (!r.Next(b, n)) return false;  // the mode letter
  if (!r.Next(b, n)) return false;
  if (n > 0) gsa.fixMode = IntOf(b, n);
  for (int i = 0; i < 12; ++i) {
    if (!r.Next(b, n)) return false;
    if (n > 0) {
      gsa.prn[i] = IntOf(b, n);
      ++gsa.prnCount;
    }
  }
  return true;
}

bool GsaUses(const GsaRecord& gsa, int prn) {
  for (int p : gsa.prn)
    if (p == prn) return true;
  return false;
}

bool ParseGsv(const char* text, GsvRecord& gsv) {
  const char* first = FirstField(text);
  if (first == nullptr) return false;
  FieldReader r(first);
  if (!ReadInt(r, gsv.sentences) || gsv.sentences <= 0) return false;
  if (!ReadInt(r, gsv.number) || gsv.number <= 0) return false;
  const char* b;
  std::size_t n;
  const bool more = r.Last(b, n);
  gsv.inView = n > 0 ? IntOf(b, n) : 0;
  if (!more) return false;
  const long begin = 4L * (gsv.number - 1);
  const long end = gsv.number < gsv.sentences ? 4L * gsv.number : gsv.inView;
  for (long i = begin; i < end; ++i) {
    // A sentence may announce more satellites than the table holds; those
    // entries are read past, never stored.
    GsvEntry scratch;
    GsvEntry& e = i < GsvRecord::kEntries ? gsv.entry[i] : scratch;
    e = GsvEntry{};
    if (!ReadInt(r, e.prn) || !ReadInt(r, e.elevation) || !ReadInt(r, e.azimuth)) return false;
    const bool next = r.Last(b, n);
    e.snr = IntOf(b, n);
    if (!next) return i + 1 == end;
  }
  return true;
}

void ClearGsvBeyondCount(GsvRecord& gsv) {
  if (gsv.inView > 11) return;
  for (int i = gsv.inView < 0 ? 0 : gsv.inView; i < 12; ++i) gsv.entry[i] = GsvEntry{};
}

bool ParseGga(const char* text, GgaRecord& gga) {
  gga = GgaRecord{};
  const char* first = FirstField(text);
  if (first == nullptr) return false;
  FieldReader r(first);
  const char* b;
  std::size_t n;
  if (!r.Next(b, n)) return false;
  if (n >= 4) {
    const int hours = IntOf(b, 2);
    const int minutes = IntOf(b + 2, 2);
    gga.timeOfDay = hours * 3600 + minutes * 60 + RealOf(b + 4, n - 4);
  }
  const char* hemisphere;
  std::size_t hn;
  if (!r.Next(b, n)) return false;
  if (!r.Next(hemisphere, hn)) return false;
  gga.lat = DegreesOf(b, n);
  if (hn > 0 && hemisphere[0] == 'S') gga.lat = -gga.lat;
  if (!r.Next(b, n)) return false;
  if (!r.Next(hemisphere, hn)) return false;
  gga.lon = DegreesOf(b, n);
  if (hn > 0 && hemisphere[0] == 'W') gga.lon = -gga.lon;
  return ReadInt(r, gga.fixQuality) && ReadInt(r, gga.satellites) && ReadReal(r, gga.hdop) &&
         ReadReal(r, gga.altitude);
}

bool ParseRmc(const char* text, RmcRecord& rmc) {
  rmc = RmcRecord{};
  const char* first = FirstField(text);
  if (first == nullptr) return false;
  FieldReader r(first);
  const char* b;
  std::size_t n;
  if (!r.Next(b, n)) return false;  // time
  if (!r.Next(b, n)) return false;
  rmc.status = n > 0 ? b[0] : 0;
  for (int i = 0; i < 4; ++i)  // latitude, N/S, longitude, E/W
    if (!r.Next(b, n)) return false;
  double knots = 0;
  if (!ReadReal(r, knots)) return false;
  rmc.speed = knots * 1852.0 / 3600.0;
  return ReadReal(r, rmc.course);
}

std::uint8_t AzimuthByte(int degrees) {
  // Half up: 100 degrees / 1.5 = 66.67 gives 67.
  return ClampByte(static_cast<long>(std::floor(degrees / 1.5 + 0.5)));
}

zelvo::TrackerChannel ChannelFromGsv(const GsvEntry& entry) {
  zelvo::TrackerChannel ch{};
  ch.svid = ClampByte(entry.prn);
  ch.elevation = ClampByte(2L * entry.elevation);
  ch.azimuth = AzimuthByte(entry.azimuth);
  ch.state = 0;
  const std::uint8_t snr = ClampByte(entry.snr);
  for (int k = 0; k < 10; ++k) ch.cno[k] = snr;
  ch.avgCno = snr;
  return ch;
}

}  // namespace zelvo::views
