// What the tracking state word of a receiver channel says, and what the
// satellite colours of the signal and radar views mean, in words for the
// views' legends and tooltips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views_model/sat_colour.h"

namespace zelvo::views {

// One bit of the channel state word.
struct ChannelStateBit {
  std::uint16_t mask;
  const char* name;
};

// The bits the state word carries, lowest first.
const std::vector<ChannelStateBit>& ChannelStateBits();

// The names of the bits set in a state word, joined with ", "; bits without
// a name are shown as "bit N". "none" for 0.
std::string DescribeChannelState(std::uint16_t state);

// What a satellite colour tells: "used in fix", "locked, not used", ...
const char* ColourMeaning(SatColour colour);

}  // namespace zelvo::views
