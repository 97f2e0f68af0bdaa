// The DGPS and PPS timing views' fields: the differential-correction status
// (source, per-channel corrections and ages, beacon receiver, SBAS state)
// from MID 27 and MID 50, and the time message that accompanies the
// receiver's pulse per second (MID 52).
#pragma once

#include <array>
#include <string>

#include "messages/records.h"

namespace zelvo::views {

struct DgpsFields {
  std::string source;
  std::array<std::string, 12> prn, correction, age;
  std::string beaconLocked, beaconFreq, beaconBitRate, beaconMagnitude, beaconStrength, beaconSnr;
  std::string sbasPrn, sbasMode, sbasTimeout, sbasHealth, sbasCorrection;
  bool operator==(const DgpsFields&) const = default;
};

// "None", "SBAS channel", ... "Error" for a source number above 4.
const char* DgpsSourceName(int source);

class CDgpsModel {
 public:
  // MID 27: source, rows and the beacon or SBAS fields.
  void OnDgpsStatus(const zelvo::DgpsStatusRecord& r);
  // MID 50: the SBAS fields, only while the source is the SBAS channel;
  // false when nothing changed.
  bool OnSbasStatus(const zelvo::SbasStatusRecord& r);
  const DgpsFields& Fields() const { return m_Fields; }

 private:
  DgpsFields m_Fields;
};

struct TimingFields {
  std::string time, date, utcOffset, timeValid, timeKind, utcInfoCurrent;
  bool operator==(const TimingFields&) const = default;
};

TimingFields TimingFieldsFrom(const zelvo::PpsTimeRecord& r);

// The GPS-UTC offset as a plain value with its unit: whole seconds and the
// fraction in nanoseconds, without trailing zeros ("18 s", "13.5 s").
std::string UtcOffsetText(std::uint16_t seconds, std::uint32_t nanoseconds);

}  // namespace zelvo::views
