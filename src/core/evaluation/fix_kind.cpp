/*
 * Maps the low three bits of a MID 2 mode byte to a fix kind, and both the 3-D and the
 * 2-D-or-better tests go through that one mapping.
 */
#include "evaluation/fix_kind.h"

namespace zelvo::eval {

FixKind FixKindOfMode(std::uint8_t mode1) {
  // Higher bits are masked off, so a mode of 0x84 reads as type 4, a 3-D fix.
  switch (mode1 & 0x7) {
    case 1:
    case 2:
    case 3:
    case 5:
      return FixKind::TwoD;
    case 4:
    case 6:
      return FixKind::ThreeD;
    default:
      return FixKind::None;
  }
}

FixKind FixKindOf(const MeasNavRecord& nav) {
  return FixKindOfMode(nav.mode1);
}

bool Is3dFix(const MeasNavRecord& nav) {
  return FixKindOf(nav) == FixKind::ThreeD;
}

bool Is2dOrBetterFix(const MeasNavRecord& nav) {
  return FixKindOf(nav) != FixKind::None;
}

}  // namespace zelvo::eval
