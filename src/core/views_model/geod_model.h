// The geodetic view's fields: every field of the geodetic navigation
// message (MID 41) with its unit, the validity and mode bit fields spelled
// out as letter codes, and the dead-reckoning and map-matching bits read
// the way the target software means them.
#pragma once

#include <cstdint>
#include <string>

#include "messages/records.h"

namespace zelvo::views {

struct GeodFields {
  std::string validity, mode, weekTow, utc, svsInFix;
  std::string lat, lon, altEllipsoid, altMsl, datum;
  std::string sog, heading, magVar, climbRate, headingRate;
  std::string ehpe, evpe, ete, ehve;
  std::string clockBias, clockBiasErr, clockDrift, clockDriftErr;
  std::string distance, distanceErr, headingErr;
  std::string svList, hdop, drDirection;
  std::string mmInput, mmReceived, mmUsed;
  bool operator==(const GeodFields&) const = default;
};

// The bare labels shown before the first message.
GeodFields GeodInitialFields();

// "Nav Validity: Valid", or "Nav Validity: Invalid (h p g c d V h F)" with
// one letter per bit 7..0 of the low byte, upper case when set.
std::string GeodValidityText(std::uint16_t navValid);
// "Nav Mode: 3d;AltFil;Dgps" and the like.
std::string GeodModeText(std::uint16_t navType);
// "1 3 32 ": the satellites of the satellite-id word.
std::string GeodSatelliteList(std::uint32_t svidList);

// interpretByTarget: the view's target-interpretation flag; target: the
// target-software number.
GeodFields GeodFieldsFrom(const zelvo::GeodNavRecord& nav, bool interpretByTarget, int target);

}  // namespace zelvo::views
