#include "messages/nmea.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ZelvoProtocolLib {
namespace {

// Longest sentence body made here (a GSA that lists all 32 satellites) with
// room to spare.
constexpr std::size_t kSentenceCapacity = 256;

// Collects sentences into the caller's buffer, whole ones only.
class SentenceWriter {
 public:
  SentenceWriter(char* buffer, std::size_t size, std::size_t used)
      : buffer_(buffer), size_(size), used_(used) {
    if (buffer_ != nullptr && used_ < size_) buffer_[used_] = '\0';
  }

  // Formats one sentence body ("$..." up to the checksum), adds the checksum
  // and line end and appends it when it fits.
  __attribute__((format(printf, 2, 3))) void Sentence(const char* format, ...) {
    char s[kSentenceCapacity];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(s, sizeof s, format, args);
    va_end(args);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof s - 6) {
      full_ = true;
      return;
    }
    const auto len = static_cast<std::size_t>(n);
    const unsigned sum = NmeaChecksum(s, len);
    n += std::snprintf(s + len, sizeof s - len, "*%02X\r\n", sum);
    Append(s, static_cast<std::size_t>(n));
  }

  std::size_t Used() const { return used_; }

 private:
  // Once a sentence does not fit, the later ones are dropped too, so the
  // text never skips a sentence.
  void Append(const char* s, std::size_t n) {
    if (full_ || buffer_ == nullptr || used_ >= size_ || n >= size_ - used_) {
      full_ = true;
      return;
    }
    std::memcpy(buffer_ + used_, s, n);
    used_ += n;
    buffer_[used_] = '\0';
  }

  char* buffer_;
  std::size_t size_;
  std::size_t used_;
  bool full_ = false;
};

// Degrees and minutes text of one coordinate.
struct Coordinate {
  int degrees;
  char minutes[8];
};

Coordinate MakeCoordinate(std::int32_t value1e7) {
  NmeaAngle a = SplitNmeaAngle(value1e7);
  Coordinate c{a.degrees, {}};
  FormatNmeaMinutes(a.minutesE4, c.minutes);
  return c;
}

int FixQuality(unsigned navType) {
  if ((navType & 7) == 0) return 0;
  if ((navType & 7) == 7) return 6;
  if (navType & 0x80) return 2;
  return 1;
}

char ModeLetter(unsigned navType) {
  if ((navType & 7) == 0) return 'N';
  if ((navType & 7) == 7) return 'E';
  if (navType & 0x80) return 'D';
  return 'A';
}

char StatusLetter(unsigned navType) {
  return (navType & 7) == 0 ? 'V' : 'A';
}

int FixType(unsigned navType) {
  unsigned bits = navType & 7;
  if (bits == 0) return 1;
  if (bits == 4 || bits == 6) return 3;
  return 2;
}

}  // namespace

NmeaAngle SplitNmeaAngle(std::int32_t value1e7) {
  // In 64 bits, so that the most negative value has a magnitude too.
  std::int64_t magnitude = value1e7 < 0 ? -static_cast<std::int64_t>(value1e7) : value1e7;
  NmeaAngle a;
  a.degrees = static_cast<std::int32_t>(magnitude / 10000000);
  // Fraction of a degree (1e-7) * 60 minutes * 1e4 = fraction * 6 / 100.
  a.minutesE4 = static_cast<std::int32_t>(magnitude % 10000000 * 6 / 100);
  return a;
}

void FormatNmeaMinutes(std::int32_t minutesE4, char (&out)[8]) {
  std::uint32_t v = minutesE4 < 0 ? 0u : static_cast<std::uint32_t>(minutesE4) % 1000000u;
  // Digits from the right: four decimals, the point, two integer digits.
  for (int i = 6; i >= 0; --i) {
    if (i == 2) {
      out[i] = '.';
      continue;
    }
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out[7] = '\0';
}

std::uint8_t NmeaChecksum(const char* sentence, std::size_t length) {
  std::uint8_t sum = 0;
  std::size_t i = length > 0 && sentence[0] == '$' ? 1 : 0;
  for (; i < length && sentence[i] != '*'; ++i) sum ^= static_cast<std::uint8_t>(sentence[i]);
  return sum;
}

std::size_t AppendGeodNavSentences(const zelvo::GeodNavRecord& nav, char* buffer, std::size_t size,
                                   std::size_t used) {
  SentenceWriter out(buffer, size, used);
  const unsigned type = nav.navType;
  const Coordinate lat = MakeCoordinate(nav.lat);
  const Coordinate lon = MakeCoordinate(nav.lon);
  const char ns = nav.lat >= 0 ? 'N' : 'S';
  const char ew = nav.lon >= 0 ? 'E' : 'W';
  const int hour = nav.utcHour;
  const int minute = nav.utcMinute;
  const double second = nav.utcSecond * 0.001;
  const double speed = nav.sog * 0.01;  // m/s
  const double knots = speed * 3600.0 / 1851.9648;
  const double kmh = speed * 3600.0 / 1000.0;
  const double course = nav.cog * 0.01;
  const double hdop = nav.hdop * 0.2;
  const auto svsInFix = static_cast<std::int32_t>(nav.svsInFix);

  out.Sentence("$GPGGA,%02d%02d%06.3f,%02d%s,%c,%03d%s,%c,%d,%02d,%.1f,%.1f,M,,,,", hour, minute,
               second, lat.degrees, lat.minutes, ns, lon.degrees, lon.minutes, ew, FixQuality(type),
               svsInFix, hdop, nav.altMsl * 0.01);

  out.Sentence("$GPRMC,%02d%02d%06.3f,%c,%02d%s,%c,%03d%s,%c,%.1f,%.1f,%02d%02d%02d,,,%c", hour,
               minute, second, StatusLetter(type), lat.degrees, lat.minutes, ns, lon.degrees,
               lon.minutes, ew, knots, course, static_cast<int>(nav.utcDay),
               static_cast<int>(nav.utcMonth), nav.utcYear % 100, ModeLetter(type));

  out.Sentence("$GPGLL,%02d%s,%c,%03d%s,%c,%02d%02d%06.3f,%c,%c", lat.degrees, lat.minutes, ns,
               lon.degrees, lon.minutes, ew, hour, minute, second, StatusLetter(type),
               ModeLetter(type));

  // Satellites used, one field each, then empty fields up to twelve.
  char list[32 * 3 + 13] = "";
  std::size_t n = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (nav.svidList & (1u << bit))
      n += static_cast<std::size_t>(std::snprintf(list + n, sizeof list - n, "%02d,", bit + 1));
  for (std::int32_t i = svsInFix; i < 12; ++i) list[n++] = ',';
  list[n] = '\0';
  out.Sentence("$GPGSA,A,%1d,%s,%.1f,", FixType(type), list, hdop);

  out.Sentence("$GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,%c", course, knots, kmh, ModeLetter(type));
  return out.Used();
}

std::size_t AppendGsvSentences(const zelvo::MeasTrackerRecord& trk, char* buffer, std::size_t size,
                               std::size_t used) {
  SentenceWriter out(buffer, size, used);
  // Only the channels the message reports take part; the record's other
  // entries may hold satellites of an earlier message.
  const int channels = trk.chans < 12 ? trk.chans : 12;
  const zelvo::TrackerChannel* inView[12];
  int count = 0;
  for (int i = 0; i < channels; ++i)
    if (trk.ch[i].svid != 0) inView[count++] = &trk.ch[i];
  if (count == 0) return out.Used();

  const int sentences = (count + 3) / 4;
  for (int s = 0; s < sentences; ++s) {
    char body[kSentenceCapacity];
    int len = std::snprintf(body, sizeof body, "$GPGSV,%d,%d,%02d", sentences, s + 1, count);
    for (int k = 4 * s; k < count && k < 4 * s + 4; ++k) {
      const zelvo::TrackerChannel& ch = *inView[k];
      int prn = ch.svid >= 120 ? ch.svid - 87 : ch.svid;
      int sum = 0;
      for (std::uint8_t c : ch.cno) sum += c;
      len += std::snprintf(body + len, sizeof body - static_cast<std::size_t>(len),
                           ",%02d,%02d,%03d,%02d", prn, ch.elevation / 2, ch.azimuth * 3 / 2,
                           sum / 10);
    }
    out.Sentence("%s", body);
  }
  return out.Used();
}

}  // namespace ZelvoProtocolLib
