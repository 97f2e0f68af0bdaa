/*
 * Builds NMEA sentences from the binary geodetic and tracker snapshots. Feed stores MID 41 and MID
 * 4, and on MID 2 it calls BuildEpoch, which empties m_Out and appends each sentence through
 * Sentence. Every fifth epoch also appends the GSV set. Besides the snapshots, only m_GsaFixType
 * and the epoch counter carry over between epochs. The returned view points into m_Out, so the
 * next BuildEpoch overwrites it.
 */
#include "vsp/nmea_from_binary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/cdata.h"
#include "messages/nmea.h"

namespace {

// A latitude or longitude (1e-7 degree) as NMEA writes it: unsigned whole
// degrees and the minutes, the hemisphere letter carrying the sign.
struct Angle {
  int whole;
  double minutes;
};

Angle SplitAngle(std::int32_t value1e7) {
  const double degrees = value1e7 * 1e-7;
  // For example, -33.5 degrees gives whole 33 and minutes 30.0; the sign is lost here and returns
  // as the N/S or E/W letter.
  const int whole = static_cast<int>(degrees);  // towards zero
  Angle a{std::abs(whole), std::fabs(degrees - whole) * 60.0};
  // Minutes that round to 60.0000 in four decimals are a whole degree more.
  char probe[32];
  std::snprintf(probe, sizeof probe, "%07.4f", a.minutes);
  // For example, 12 degrees 59.99996 minutes prints as 60.0000 and becomes 13 degrees 0.0000.
  if (probe[0] == '6') {
    ++a.whole;
    a.minutes = 0.0;
  }
  return a;
}

}  // namespace

std::string_view CNmeaFromBinary::Feed(const CData& store) {
  switch (store.mid) {
    case 41:
      m_Geod = store.geodNav;
      break;
    case 4:
      m_Tracker = store.measTracker;
      break;
    case 2:
      return BuildEpoch();
    default:
      break;
  }
  return {};
}

void CNmeaFromBinary::Sentence(const char* format, ...) {
  char s[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(s, sizeof s, format, args);
  va_end(args);
  // A body that leaves no room for the five characters of "*hh\r\n" and the NUL is dropped whole,
  // and so is a sentence that would not fit in what is left of m_Out.
  if (n < 0 || static_cast<std::size_t>(n) + 6 > sizeof s) return;
  const auto len = static_cast<std::size_t>(n);
  const unsigned sum = ZelvoProtocolLib::NmeaChecksum(s, len);
  const int tail = std::snprintf(s + len, sizeof s - len, "*%02X\r\n", sum);
  const std::size_t total = len + static_cast<std::size_t>(tail);
  if (total >= sizeof m_Out - m_Used) return;
  std::memcpy(m_Out + m_Used, s, total);
  m_Used += total;
  m_Out[m_Used] = '\0';
}

std::string_view CNmeaFromBinary::BuildEpoch() {
  m_Used = 0;
  m_Out[0] = '\0';
  const zelvo::GeodNavRecord& g = m_Geod;

  const Angle lat = SplitAngle(g.lat);
  const Angle lon = SplitAngle(g.lon);
  const char ns = g.lat >= 0 ? 'N' : 'S';
  const char ew = g.lon >= 0 ? 'E' : 'W';
  const int hour = g.utcHour;
  const int minute = g.utcMinute;
  const double seconds = g.utcSecond * 0.001;

  const unsigned navType = g.navType;
  // Zero in the low three bits means no fix. Bit 8 with a fix gives quality 9 and mode C, and bit
  // 8 alone gives 6 and E. A fix without bit 8 gives quality 1, with mode D when bit 7 is set and
  // A otherwise.
  const bool fix = (navType & 0x7) != 0;
  const bool bit8 = (navType & 0x100) != 0;
  int quality = 0;
  char mode = 'N';
  char status = 'V';
  if (fix) {
    if (bit8) {
      quality = 9;
      mode = 'C';
    } else {
      quality = 1;
      mode = (navType & 0x80) != 0 ? 'D' : 'A';
    }
    status = 'A';
  } else if (bit8) {
    quality = 6;
    mode = 'E';
    status = 'A';
  }
  // Selection is M when bit 13 is set or both bits 4 and 5 are set; otherwise it is A.
  const char selection = ((navType & 0x2000) != 0 || (navType & 0x30) == 0x30) ? 'M' : 'A';
  switch (navType & 0x7) {
    case 0:
      m_GsaFixType = 1;
      break;
    case 1:
    case 2:
    case 3:
    case 5:
      m_GsaFixType = 2;
      break;
    case 4:
    case 6:
      m_GsaFixType = 3;
      break;
    default:  // 7: unchanged
      break;
  }

  // Programs reading the standard GGA take quality 1 for a plain GPS fix: a DGPS fix says 2
  // there (the proprietary GGA keeps 1).
  const int ggaQuality = (quality == 1 && (navType & 0x80) != 0) ? 2 : quality;
  const int sats = g.svsInFix;
  // hdop is in fifths and altitudes in hundredths: hdop 5 prints 1.0 and altMsl 12340 prints
  // 123.4.
  const double hdop = g.hdop * 0.2;
  const double altMsl = g.altMsl * 0.01;
  // Ellipsoid height 15000 and MSL height 12000 give a separation of 30.0.
  const double geoidSep = (static_cast<double>(g.altEllipsoid) - g.altMsl) * 0.01;

  Sentence("$PQZVGGA,%.2d%.2d%06.3f,%.2d%07.4f,%c,%.3d%07.4f,%c,%d,%.2d,%.1f,%.1f,M,%.1f,M,,", hour,
           minute, seconds, lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew, quality, sats,
           hdop, altMsl, geoidSep);
  Sentence(
      "$PQZVGEO,%.2d%.2d%06.3f,%.2d%07.4f,%c,%.3d%07.4f,%c,%c,%.2d,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,"
      "%.1f,%.1f,D,D",
      hour, minute, seconds, lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew, mode, sats,
      hdop, g.ehpe * 0.01, g.cog * 0.01, g.headingErr * 0.01, g.sog * 0.01, g.ehve * 0.01,
      g.headingRate * 0.01, g.tow * 0.001);
  Sentence("$GPGGA,%.2d%.2d%06.3f,%.2d%07.4f,%c,%.3d%07.4f,%c,%d,%.2d,%.1f,%.1f,M,%.1f,M,,", hour,
           minute, seconds, lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew, ggaQuality,
           sats, hdop, altMsl, geoidSep);

  // Satellites used: one field per set bit, at most twelve; the SBAS
  // satellite of the twelfth channel joins them while there is room.
  char list[12 * 3 + 16];
  int len = 0;
  int count = 0;
  // Bit n stands for PRN n + 1, so svidList 0b101 lists ",01,03".
  for (int n = 0; n < 32 && count < 12; ++n) {
    if ((g.svidList >> n) & 1u) {
      len += std::snprintf(list + len, sizeof list - static_cast<std::size_t>(len), ",%.2d", n + 1);
      ++count;
    }
  }
  const int sbas = m_Tracker.ch[11].svid;
  // This needs bit 7 set and the twelfth channel's id in 120..151; 120 is written as 33.
  if ((navType & 0x80) != 0 && sbas >= 120 && sbas <= 151 && count < 12) {
    len +=
        std::snprintf(list + len, sizeof list - static_cast<std::size_t>(len), ",%.2d", sbas - 87);
    ++count;
  }
  // Pads with empty fields so that exactly twelve satellite fields follow the fix type.
  for (; count < 12; ++count) list[len++] = ',';
  list[len] = '\0';
  Sentence("$GPGSA,%c,%d%s,,%.1f,", selection, m_GsaFixType, list, hdop);

  Sentence("$GPRMC,%.2d%.2d%06.3f,%c,%.2d%07.4f,%c,%.3d%07.4f,%c,%.2f,%.2f,%.2d%.2d%.2d,,", hour,
           minute, seconds, status, lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew,
           g.sog * 0.01 * 1.943846, g.cog * 0.01, g.utcDay, g.utcMonth, g.utcYear % 100);

  // The counter runs 1 to 5, and the fifth call resets it, so the first GSV set comes with the
  // fifth epoch.
  if (++m_Epoch >= kGsvEpochs) {
    m_Epoch = 0;
    AppendGsv();
  }
  return {m_Out, m_Used};
}

void CNmeaFromBinary::AppendGsv() {
  const zelvo::TrackerChannel* used[12];
  int count = 0;
  for (const zelvo::TrackerChannel& ch : m_Tracker.ch)
    if (ch.svid != 0) used[count++] = &ch;
  // Only channels with an SV id count, four per sentence: 9 such channels make 3 sentences, each
  // headed by the total and the same count.
  const int sentences = (count + 3) / 4;
  for (int j = 1; j <= sentences; ++j) {
    char body[128];
    int n = std::snprintf(body, sizeof body, "$GPGSV,%d,%d,%.2d", sentences, j, count);
    for (int k = (j - 1) * 4; k < count && k < j * 4; ++k) {
      const zelvo::TrackerChannel& ch = *used[k];
      n +=
          std::snprintf(body + n, sizeof body - static_cast<std::size_t>(n), ",%.2d,%.2d,%.3d,%.2d",
                        static_cast<int>(ch.svid), static_cast<int>(ch.elevation * 0.5),
                        static_cast<int>(ch.azimuth * 1.5), static_cast<int>(ch.avgCno));
    }
    // The body is passed through "%s" so that it is not read as a format.
    Sentence("%s", body);
  }
}
