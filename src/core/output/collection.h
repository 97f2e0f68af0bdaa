// The almanac and ephemeris collected from the receiver's replies, and the
// files waiting for them. One store for the whole program.
//
// Poll Almanac: set pendingAlmanacPath and send the poll; the source stores
// each MID 14 reply (SV 1 clears the table) and notifies 1035 after SV 32.
// Poll Ephemeris: set pendingEphemerisPath, ClearEphemeris(), send the poll
// and arm the source's post countdown (4 one-second ticks), which notifies
// 1036; the MID 15 replies are stored as they come. Either notification
// writes the file through output/collection_file.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace zelvo {

struct CollectionStore {
  static constexpr int kSatellites = 32;
  std::int16_t almanac[kSatellites][14]{};     // MID 14 words per SV 1..32
  std::uint16_t ephemeris[kSatellites][45]{};  // MID 15 words (and status) per SV 1..32
  std::string pendingAlmanacPath;              // set when a poll's file is chosen
  std::string pendingEphemerisPath;

  // The ephemeris poll starts from an empty table, so that satellites that
  // do not answer are written as empty slots.
  void ClearEphemeris() { std::fill(&ephemeris[0][0], &ephemeris[0][0] + kSatellites * 45, 0); }

  static CollectionStore& Instance();
};

}  // namespace zelvo
