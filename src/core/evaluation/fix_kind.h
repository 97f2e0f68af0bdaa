// What kind of position fix a measured-navigation record (MID 2) reports,
// from its navigation type (mode 1, bits 0-2), read as the NMEA republishing
// reads it for the GSA fix type.
#pragma once

#include <cstdint>

#include "messages/records.h"

namespace zelvo::eval {

enum class FixKind {
  None,   // type 0: no navigation solution, or 7 (dead reckoning, no new fix)
  TwoD,   // types 1, 2, 3, 5: one- to three-satellite and two-dimensional solutions
  ThreeD  // types 4, 6: three-dimensional solutions
};

FixKind FixKindOfMode(std::uint8_t mode1);
FixKind FixKindOf(const MeasNavRecord& nav);

// A 3-D fix epoch: navigation type 4 or 6.
bool Is3dFix(const MeasNavRecord& nav);
// A fix of at least two dimensions (2-D or 3-D).
bool Is2dOrBetterFix(const MeasNavRecord& nav);

}  // namespace zelvo::eval
