/*
 * Fills the DGPS view's text fields from the DGPS status and SBAS status records, and the timing
 * view's fields from the PPS time record. CDgpsModel keeps one DgpsFields. OnDgpsStatus sets the
 * source and the twelve rows, and chooses which of the beacon and SBAS groups stay filled.
 * OnSbasStatus writes the SBAS group only while the last DGPS status named the SBAS channel as
 * source.
 */
#include "views_model/dgps_timing_model.h"

#include "views_model/text_format.h"

namespace zelvo::views {

const char* DgpsSourceName(int source) {
  static const char* const kNames[] = {"None", "SBAS channel", "External RTCM data (serial port B)",
                                       "Internal DGPS beacon receiver", "Software"};
  // A negative source gives "Error" as well as one above 4; the names are static, so the pointers
  // stay valid.
  return source >= 0 && source <= 4 ? kNames[source] : "Error";
}

void CDgpsModel::OnDgpsStatus(const zelvo::DgpsStatusRecord& r) {
  DgpsFields& f = m_Fields;
  const int source = r.source;
  f.source = DgpsSourceName(source);
  for (std::size_t i = 0; i < 12; ++i) {
    const std::int16_t correction = r.correction[i];
    f.prn[i] = Format("%d", r.svid[i]);
    // Corrections arrive in hundredths and are shown with a sign: 150 gives "+1.50", -25 gives
    // "-0.25".
    f.correction[i] = Format("%+.2f", correction / 100.0);
  }
  auto clearBeacon = [&f] {
    f.beaconLocked.clear();
    f.beaconFreq.clear();
    f.beaconBitRate.clear();
    f.beaconMagnitude.clear();
    f.beaconStrength.clear();
    f.beaconSnr.clear();
  };
  auto clearSbas = [&f] {
    f.sbasPrn.clear();
    f.sbasMode.clear();
    f.sbasTimeout.clear();
    f.sbasHealth.clear();
    f.sbasCorrection.clear();
  };
  // Source 3 fills the beacon group and blanks ages and SBAS fields; every other source fills ages
  // and blanks the beacon group.
  if (source == 3) {
    const std::uint8_t status = r.beaconStatus, bitRate = r.beaconBitRate;
    const std::uint32_t freq = r.beaconFreq;
    const std::int32_t magnitude = r.beaconMagnitude;
    const std::int16_t strength = r.beaconStrength, snr = r.beaconSnr;
    const bool locked = (status & 1) != 0;
    const char* automatic = (status & 2) != 0 ? "(auto)" : "";
    f.beaconLocked = locked ? "Yes" : "No";
    f.beaconFreq = Format("%.3f %s", freq / 1000.0, automatic);
    f.beaconBitRate = Format("%d %s", bitRate, automatic);
    // Magnitude, strength and SNR are shown only while bit 0 of the beacon status reports lock.
    if (locked) {
      f.beaconMagnitude = Format("%ld", static_cast<long>(magnitude));
      f.beaconStrength = Format("%d", strength);
      f.beaconSnr = Format("%d", snr);
    } else {
      f.beaconMagnitude.clear();
      f.beaconStrength.clear();
      f.beaconSnr.clear();
    }
    for (std::string& a : f.age) a.clear();
    clearSbas();
    return;
  }
  for (std::size_t i = 0; i < 12; ++i) f.age[i] = Format("%d", r.age[i]);
  clearBeacon();
  // With source 1 the SBAS fields last set by OnSbasStatus survive this message.
  if (source != 1) clearSbas();
}

bool CDgpsModel::OnSbasStatus(const zelvo::SbasStatusRecord& r) {
  // The stored source text is compared by content, so SBAS data is dropped unless the last DGPS
  // status named the SBAS channel.
  if (m_Fields.source != DgpsSourceName(1)) return false;
  const int prn = r.field[0], mode = r.field[1], timeout = r.field[2], flags = r.field[3];
  DgpsFields& f = m_Fields;
  f.sbasPrn = Format("%d", prn);
  if (prn == 120 || prn == 131)
    f.sbasPrn += ":EGNOS";
  else if (prn == 122 || prn == 134)
    f.sbasPrn += ":WAAS";
  else if (prn == 129 || prn == 137)
    f.sbasPrn += ":MSAS";
  // Flag bit 3 clear marks the PRN as chosen automatically; bits 0, 1 and 2 drive the timeout,
  // health and correction texts below.
  if ((flags & 8) == 0) f.sbasPrn += " (auto)";
  f.sbasMode = mode != 0 ? "Integrity" : "Testing";
  f.sbasTimeout = Format("%d ", timeout) + ((flags & 1) != 0 ? "(user)" : "(default)");
  f.sbasHealth = (flags & 2) != 0 ? "OFF" : "ON";
  f.sbasCorrection = (flags & 4) != 0 ? "OFF" : "ON";
  return true;
}

std::string UtcOffsetText(std::uint16_t seconds, std::uint32_t nanoseconds) {
  // Nine fraction digits are printed, then trailing zeros and a bare point are cut: (13,
  // 500000000) gives "13.5 s" and (18, 0) gives "18 s"; the point stops the trimming, so the
  // string never empties.
  std::string text =
      Format("%u.%09u", static_cast<unsigned>(seconds), static_cast<unsigned>(nanoseconds));
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + " s";
}

TimingFields TimingFieldsFrom(const zelvo::PpsTimeRecord& r) {
  const std::uint16_t year = r.year;
  const std::int16_t offsetInt = r.utcOffsetInt;
  const std::uint32_t offsetFrac = r.utcOffsetFrac;
  const std::uint8_t status = r.status;
  TimingFields f;
  f.time = Format("%02d:%02d:%02d", r.hour, r.minute, r.second);
  f.date = Format("%02d/%02d/%04d", r.day, r.month, year);
  f.utcOffset = UtcOffsetText(static_cast<std::uint16_t>(offsetInt), offsetFrac);
  // Status bit 0 gives validity, bit 1 chooses UTC or GPS time, bit 2 tells whether the UTC data
  // is current.
  f.timeValid = (status & 1) != 0 ? "True" : "False";
  f.timeKind = (status & 2) != 0 ? "UTC Time Reported" : "GPS Time Reported";
  f.utcInfoCurrent = (status & 4) != 0 ? "True" : "False";
  return f;
}

}  // namespace zelvo::views
