// The navigation view's fields: the earth-centred solution of MID 2 shown
// as latitude, longitude and height with short mode codes, the satellites
// used, the running navigation availability and the time to first fix; in
// NMEA mode the same fields from GGA, GSA and RMC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/records.h"
#include "views_model/nmea_sentences.h"

class CData;

namespace zelvo::views {

// The degree sign, UTF-8.
inline constexpr char kDegreeSign[] = "\xC2\xB0";

inline constexpr char kEllipsoidalAltitudeCaption[] = "Altitude (ellipsoidal):";
inline constexpr char kMslAltitudeCaption[] = "Altitude (MSL):";
inline constexpr char kTowCaption[] = "GPS TOW:";
inline constexpr char kUtcCaption[] = "UTC:";

// Seconds of the day as "hh:mm:ss.ss" (hundredths, rounded).
std::string TimeOfDayText(double seconds);

// Counts positions and those with a navigation solution.
class CNavAvailability {
 public:
  // mode2: the MID 2 mode 2 byte (a solution when any of bits 0..2 is set);
  // tow in whole seconds.
  void AddPosition(std::uint8_t mode2, int tow);
  double AvailabilityPercent() const;
  int Positions() const { return m_Positions; }
  int ValidPositions() const { return m_Valid; }
  int LastNoNavTow() const { return m_LastNoNav; }
  int LastValidTow() const { return m_LastValid; }
  int FirstValidTow() const { return m_FirstValid; }

 private:
  int m_Positions = 0;
  int m_Valid = 0;
  int m_LastNoNav = 0;
  int m_LastValid = 0;
  int m_FirstValid = 0;
};

// "3d(AltFilter)+Dgps;SensDr" and the like, from MID 2 modes 1 and 2; noFix
// is the text of mode bits 0..2 = 0.
std::string FixModeText(std::uint8_t mode1, std::uint8_t mode2, const char* noFix);
// The navigation view's mode: the fix text, with "NoGps" for no fix and
// ";EditedByMI" when mode 2 says so.
std::string NavModeText(std::uint8_t mode1, std::uint8_t mode2);
// The code of mode bits 0..2: NoGps, 1Sv, 2Sv, 3Sv, 3d, Ls2d, Ls3d, Dr.
const char* NavFixCode(int bits);

struct NavFields {
  std::string posX, posY, posZ;
  std::string velX, velY, velZ;
  std::string mode, dop, fix, week, time, svs;
  std::string lat, lon, alt, heading, ttff;
  // The captions that follow the protocol: the binary solution's height is
  // above the ellipsoid and its time the GPS time of week; NMEA gives the
  // height above mean sea level and the UTC time of day.
  std::string altCaption = kEllipsoidalAltitudeCaption;
  std::string timeCaption = kTowCaption;
  std::string availability, lastNoNav;  // written straight to their controls
  bool operator==(const NavFields&) const = default;
};

class CNavModel {
 public:
  // A message (update hint 1) with the current target-software number;
  // true when the fields changed and are to be shown.
  bool OnMessage(const CData& store, int targetSoftware);
  const NavFields& Fields() const { return m_Fields; }
  const CNavAvailability& Availability() const { return m_Availability; }

  // Target-software selections with a dead-reckoning heading of their own.
  static bool HeadingFromGeodetic(int target) { return target == 4 || target == 7 || target == 10; }
  // For those, the heading text of a MID 41 ("N/A" without a fix); none for
  // the others.
  static std::optional<std::string> GeodeticHeading(const CData& store, int target);

 private:
  void FromMeasNav(const zelvo::MeasNavRecord& nav, int targetSoftware);
  void FromGsa();
  void FromText(const char* text);

  NavFields m_Fields;
  CNavAvailability m_Availability;
  GgaRecord m_Gga;
  GsaRecord m_Gsa;
  RmcRecord m_Rmc;
};

// The time to first fix in a receiver self-test line ("SpecCheck ...",
// "EXEC: SpecCheck ...", "$PQZVTXT,EXEC: SpecCheck ..."): the seventh
// blank-separated word from the line's fixed offset; none for other lines
// or when the line has fewer words.
std::optional<std::string> SelfTestTtff(const char* line);

}  // namespace zelvo::views
