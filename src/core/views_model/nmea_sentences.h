// The NMEA sentences that the signal, radar and navigation views read: GSA
// (fix mode and PRNs used), GSV (satellites in view), GGA (position fix) and
// RMC (speed and course). Each parser reads as far as the sentence's
// separators go; GSA, GGA and RMC start from an empty record, GSV keeps the
// entries that other sentences of its set filled.
#pragma once

#include <cstdint>

#include "messages/records.h"

namespace zelvo::views {

struct GsaRecord {
  int fixMode = 0;   // 1 none, 2 2-D, 3 3-D
  int prnCount = 0;  // non-empty PRN fields
  int prn[12]{};     // 0 for an empty field
};

struct GsvEntry {
  int prn = 0;
  int elevation = 0;  // [deg]
  int azimuth = 0;    // [deg]
  int snr = 0;        // [dBHz]
};

struct GsvRecord {
  static constexpr int kEntries = 32;
  int sentences = 0;  // number of GSV sentences in the set
  int number = 0;     // this sentence's number, 1..sentences
  int inView = 0;     // satellites in view
  GsvEntry entry[kEntries]{};
};

struct GgaRecord {
  int fixQuality = 0;  // 0 none, 1 GPS, 2 DGPS
  int satellites = 0;
  double timeOfDay = 0;  // UTC [s]
  double lat = 0;        // [deg], north positive
  double lon = 0;        // [deg], east positive
  double hdop = 0;
  double altitude = 0;  // above mean sea level [m]
};

struct RmcRecord {
  char status = 0;    // 'A' valid, 'V' warning
  double speed = 0;   // [m/s]
  double course = 0;  // over ground [deg]
};

// True when text begins with the sentence name, e.g. "$GPGSA".
bool IsSentence(const char* text, const char* name);

// "$GPGSA,A,3,04,05,,09,...": clears the record, then reads the fix mode and
// the twelve PRN fields. False when a separator is missing.
bool ParseGsa(const char* text, GsaRecord& gsa);
bool GsaUses(const GsaRecord& gsa, int prn);

// "$GPGSV,3,1,11,03,03,111,00,...": fills the entries that this sentence of
// the set covers (four per sentence; the last one ends at the count in
// view). Entries outside 0..31 are never written. False when the sentence
// numbers are missing or a separator is missing.
bool ParseGsv(const char* text, GsvRecord& gsv);
// With 11 or fewer satellites in view, entries count..11 are emptied, so
// that channels beyond the count are cleared at the next drawing.
void ClearGsvBeyondCount(GsvRecord& gsv);

// "$GPGGA,hhmmss.ss,ddmm.mmmm,N,dddmm.mmmm,E,q,nn,h.h,a.a,M,...".
bool ParseGga(const char* text, GgaRecord& gga);
// "$GPRMC,hhmmss.ss,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,...".
bool ParseRmc(const char* text, RmcRecord& rmc);

// A GSV entry as a tracker channel: SV id = PRN, elevation byte =
// elevation x 2, azimuth byte = azimuth / 1.5 rounded half up, all ten C/No
// samples and the average = SNR, state 0. Values beyond a byte are clamped.
zelvo::TrackerChannel ChannelFromGsv(const GsvEntry& entry);
std::uint8_t AzimuthByte(int degrees);

}  // namespace zelvo::views
