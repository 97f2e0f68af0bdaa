// The ZelvoDR status view's texts: the DR navigation status (MID 48 SID 1)
// spelled out as validity letter codes, the DR navigation state (SID 2) and
// the navigation subsystem data (SID 3) as scaled values, each value with
// its error beside it. Texts are those the receiver's tools have always
// shown; "&&" stands for one ampersand on a form.
#pragma once

#include <array>
#include <string>

#include "messages/records_dr.h"

namespace zelvo::views {

inline constexpr int kDrStatusLines = 24;  // 20, and 4 of layout version 2
inline constexpr int kDrStateRows = 22;    // 8, and 14 of layout version 2
inline constexpr int kDrSubsysRows = 8;

// One shown value and the error that belongs to it ("" when it has none).
struct DrValueRow {
  std::string value, error;
  bool operator==(const DrValueRow&) const = default;
};

struct DrStatusTexts {
  std::array<std::string, kDrStatusLines> status;
  std::array<DrValueRow, kDrStateRows> state;
  std::array<DrValueRow, kDrSubsysRows> subsys;
  bool operator==(const DrStatusTexts&) const = default;
};

// The bare labels shown before the first message.
DrStatusTexts DrStatusInitialTexts();

// SID 1: twenty lines, and for layout version 2 the four DWS lines (empty
// for version 1).
std::array<std::string, kDrStatusLines> DrNavStatusLines(const zelvo::DrNavStatusRecord& r);
// SID 2: the rows of version 1, and those of version 2 (empty for version 1).
std::array<DrValueRow, kDrStateRows> DrNavStateRows(const zelvo::DrNavStateRecord& r);
// SID 3.
std::array<DrValueRow, kDrSubsysRows> NavSubsysRows(const zelvo::NavSubsysRecord& r);

}  // namespace zelvo::views
