// The reference point option of the evaluation commands: --ref LAT,LON,H.
#pragma once

#include "evaluation/geodetic.h"

namespace zelvo::cli {

// "LAT,LON,H": degrees north and east, metres above the ellipsoid. False for
// anything else or values out of range.
bool ParseRefOption(const char* text, zelvo::eval::Lla& ref);

// The message for a refused --ref value, with its line end.
inline constexpr char kRefOptionError[] =
    "zelvocli: --ref needs LAT,LON,H (degrees and metres above the ellipsoid, "
    "for example 47.3769,8.5417,430)\n";

}  // namespace zelvo::cli
