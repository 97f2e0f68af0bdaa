// The almanac and ephemeris collected from the receiver's replies, and the
// files waiting for them. One store for the whole program.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

struct CollectionStore {
  static constexpr int kSatellites = 32;
  std::int16_t almanac[kSatellites][14]{};     // MID 14 words per SV 1..32
  std::uint16_t ephemeris[kSatellites][45]{};  // MID 15 words (and status) per SV 1..32
  std::string pendingAlmanacPath;              // set when a poll's file is chosen
  std::string pendingEphemerisPath;

  static CollectionStore& Instance();
};

}  // namespace zelvo
