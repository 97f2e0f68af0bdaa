// What a report shows of one recording, collected from its decoded messages:
// the receiver's software version, the time span, the message counts, and
// per navigation epoch the values plotted over time (satellites tracked and
// used, HDOP, speed, navigation mode, C/No per satellite), the initialisations
// the receiver acknowledged with the time to the next 3-D fix, and the
// epochs for the accuracy statistics and the comparison of receivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evaluation/comparison.h"
#include "monitor/link_counters.h"

class CData;

namespace zelvo::report {

// The navigation mode of an epoch, as the timeline shows it.
enum class NavMode { NoFix = 0, DeadReckoning, Fix2d, Fix3d, Dgps };
inline constexpr int kNavModeCount = 5;
const char* NavModeName(NavMode mode);

struct NavEpoch {
  double t = 0;  // GPS time [s] since the week-0 epoch
  NavMode mode = NavMode::NoFix;
  int used = 0;       // satellites in the solution
  double hdop = 0;    // 0 when the receiver gave none
  double speed = -1;  // over ground [m/s]; negative without a fix
};

struct TrackerEpoch {
  double t = 0;
  int tracked = 0;  // channels with a satellite and a C/No
};

struct CnoSample {
  double t = 0;
  double cno = 0;  // mean of the channel's C/No values [dBHz]
};

// An initialisation the receiver acknowledged (MID 11 for MID 128), and the
// time from the last epoch before it to the first 3-D fix after it.
struct TtffEvent {
  double start = 0;    // GPS time [s] of the last epoch before the acknowledgement
  bool fixed = false;  // a 3-D fix followed before the end of the recording
  double end = 0;      // GPS time [s] of that fix
  double seconds = 0;  // end - start
};

class CCaptureDigest {
 public:
  // After each decoded message of the recording.
  void OnMessage(const CData& store);

  // Whether the time of an epoch lies after the previous one (GPS time as
  // seconds since the week-0 epoch from week and time of week [1/100 s]).
  static double GpsSeconds(std::uint16_t week, std::uint32_t towCs);

  const std::string& SoftwareVersion() const { return m_SwVersion; }
  std::uint64_t Messages() const { return m_Messages; }
  std::uint64_t NmeaSentences() const { return m_Nmea; }
  const std::vector<NavEpoch>& Nav() const { return m_Nav; }
  const std::vector<TrackerEpoch>& Tracker() const { return m_Tracker; }
  const std::map<std::uint8_t, std::vector<CnoSample>>& Cno() const { return m_Cno; }
  const std::vector<TtffEvent>& TtffEvents() const { return m_Ttff; }
  // Seconds from the first epoch to the first 3-D fix; negative when the
  // recording began with a fix or never had one.
  double FirstFixSeconds() const { return m_FirstFix; }
  const zelvo::eval::CReceiverLog& Receiver() const { return m_Receiver; }
  // Earliest and latest epoch time (MID 2 or MID 4) among those on the
  // recording's time line (see InTime); both 0 without any.
  double FirstTime() const;
  double LastTime() const;
  bool HasEpochs() const { return m_HaveTime; }
  // Whether a time lies on the recording's time line: within half a week of
  // the median epoch time. A receiver that has no time yet (after a factory
  // reset) stamps its epochs with week 0 or a stale week; those epochs count
  // for the statistics but stay off the charts' time axes.
  bool InTime(double t) const;
  // Epochs (MID 2 and MID 4) off the time line.
  std::size_t OffTimeEpochs() const;

 private:
  void NoteTime(double t);

  std::string m_SwVersion;
  std::uint64_t m_Messages = 0;
  std::uint64_t m_Nmea = 0;
  std::vector<NavEpoch> m_Nav;
  std::vector<TrackerEpoch> m_Tracker;
  std::map<std::uint8_t, std::vector<CnoSample>> m_Cno;
  std::vector<TtffEvent> m_Ttff;
  bool m_TtffPending = false;
  double m_FirstFix = -1;
  bool m_SeenFix = false;
  zelvo::eval::CReceiverLog m_Receiver;
  bool m_HaveTime = false;
  double m_LatestEpoch = 0;
  // The time line, worked out when first asked for after new epochs.
  struct TimeLine {
    double lo = 0, hi = 0;       // the window
    double first = 0, last = 0;  // the epochs in it
    std::size_t off = 0;
  };
  const TimeLine& Line() const;
  mutable TimeLine m_Line;
  mutable bool m_LineValid = false;
};

// One recording as the report shows it.
struct ReportInput {
  std::string name;  // as the user named it (a path, or "standard input")
  LinkTotals link;
  CCaptureDigest digest;
};

}  // namespace zelvo::report
