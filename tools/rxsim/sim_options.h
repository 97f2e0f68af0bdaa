// Settings of one simulated receiver: what the zelvosim command line and the
// in-process users (the program's demo mode, the tests) can choose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelvosim {

inline constexpr char kDefaultVersionText[] = "ZLV-TGA3.2.0_ZELVOSIM-1.0";
inline constexpr double kDefaultOriginLat = 47.3769;  // degrees, north positive
inline constexpr double kDefaultOriginLon = 8.5417;   // degrees, east positive

// UTC start time of a run with a fixed seed (2025-06-01 12:00:00 UTC), so
// that such a run repeats byte for byte.
inline constexpr std::int64_t kSeededStartUnix = 1748779200;

// How long the receiver has no fix after an initialisation, in simulated
// seconds, per start type; near what receivers of this family take.
struct TtffTimes {
  double hot = 1.5;
  double warm = 30.0;
  double cold = 40.0;
  double factory = 40.0;
};

struct SimOptions {
  double speed = 1.0;                             // the simulated clock runs this many times faster
  std::string versionText = kDefaultVersionText;  // answer to the version poll
  bool eeRequests = false;                        // ask for extended-ephemeris aiding now and then
  bool deadReckoning = false;  // send the DR status, sensor and wheel-tick messages every epoch
  bool okToSendGaps = false;   // withhold OkToSend now and then, ignoring input meanwhile
  double corrupt = 0.0;        // fraction of frames sent damaged, 0..1
  std::optional<std::uint64_t> seed;  // fixes random numbers and start time
  std::string recordPath;             // every byte received from the host goes here when not empty
  std::string capturePath;            // every byte the receiver sends goes here when not empty
  double originLat = kDefaultOriginLat;
  double originLon = kDefaultOriginLon;
  // The receiver's line speed on a pseudo-terminal; 0: none yet, the
  // receiver then understands the host at any speed until a command sets one.
  long baud = 0;
  long factoryBaud = 38400;  // the speed a factory reset comes back at
  bool nmea = false;         // start in NMEA (the NMEA Setup dialog's default rates)
  TtffTimes ttff;            // time to first fix after each kind of initialisation
  double ttffJitter = 0.0;   // each time drawn uniformly within +-this fraction of it, 0..<1
  bool stationary = false;   // the receiver stands at the origin instead of driving round it
};

}  // namespace zelvosim
