/*
 * Turns a channel's 16-bit tracking state word and a satellite colour into readable text.
 * DescribeChannelState walks the shared bit table from ChannelStateBits and names each set bit,
 * then numbers any set bit the table does not name.
 */
#include "views_model/channel_state.h"

namespace zelvo::views {

const std::vector<ChannelStateBit>& ChannelStateBits() {
  // Built once on first call and handed out by reference; its nine masks cover bits 0 to 8.
  static const std::vector<ChannelStateBit> bits = {
      {0x0001, "acquired"},           {0x0002, "carrier phase valid"}, {0x0004, "bit sync"},
      {0x0008, "subframe sync"},      {0x0010, "carrier pulled in"},   {0x0020, "code locked"},
      {0x0040, "acquisition failed"}, {0x0080, "ephemeris available"}, {0x0100, "no lock"},
  };
  return bits;
}

std::string DescribeChannelState(std::uint16_t state) {
  if (state == 0) return "none";
  std::string out;
  const auto add = [&out](const std::string& part) {
    if (!out.empty()) out += ", ";
    out += part;
  };
  // Collects every mask the table names, so the second pass can tell named bits from unnamed ones.
  std::uint16_t named = 0;
  for (const ChannelStateBit& b : ChannelStateBits()) {
    named |= b.mask;
    if ((state & b.mask) != 0) add(b.name);
  }
  // This pass catches bits outside the table: 0x0203 gives "acquired, carrier phase valid, bit 9".
  for (int bit = 0; bit < 16; ++bit) {
    const auto mask = static_cast<std::uint16_t>(1u << bit);
    if ((state & mask) != 0 && (named & mask) == 0) add("bit " + std::to_string(bit));
  }
  return out;
}

const char* ColourMeaning(SatColour colour) {
  switch (colour) {
    case SatColour::kGreen:
      return "locked, used in fix";
    case SatColour::kMagenta:
      return "used in fix, ephemeris flag set";
    case SatColour::kBlue:
      return "locked, not used";
    case SatColour::kTeal:
      return "SBAS satellite, locked, not used";
    case SatColour::kRed:
      return "no lock, not used";
  }
  // Reached only for a value outside the five listed colours.
  return "";
}

}  // namespace zelvo::views
