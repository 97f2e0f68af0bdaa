// What the signal views do with each message: which records they keep,
// when they draw, and each channel row's colour. The Qt views only paint
// what these models decide.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "messages/records.h"
#include "views_model/nmea_sentences.h"
#include "views_model/sat_colour.h"

class CData;

namespace zelvo::views {

struct SignalRow {
  bool clear = true;  // no satellite on the channel: the row is emptied
  SatColour colour = SatColour::kRed;
  zelvo::TrackerChannel channel{};
};
using SignalRows = std::array<SignalRow, 12>;

enum class SignalAction {
  kNone,        // nothing to draw
  kDrawBinary,  // rows from binary tracker and navigation data (title "... - Zelvo Binary")
  kDrawNmea,    // rows from GSV and GSA (title unchanged)
};

// A GPS time carried by a navigation message.
struct GpsTimeStamp {
  std::uint16_t week;
  std::uint32_t tow;  // [1/100 s]
  bool operator==(const GpsTimeStamp&) const = default;
};

// The signal view fed by binary MID 1-4 and 30, or by NMEA GSV and GSA.
class CSignalModel {
 public:
  explicit CSignalModel(std::int64_t nowMs) : m_Flags(nowMs) {}

  // A message (update hint 1); nowMs is a clock that never jumps.
  SignalAction OnMessage(const CData& store, std::int64_t nowMs);

  // The rows of the last drawing.
  const SignalRows& Rows() const { return m_Rows; }
  // After kDrawBinary: the GPS time of the navigation message just drawn,
  // when its mode 1 is non-zero (the receiver has a time).
  std::optional<GpsTimeStamp> ClockTime() const { return m_ClockTime; }

  // The view (re)starts: a navigation message draws only after a tracker.
  void ClearPending() { m_TrackerPending = false; }

  const zelvo::MeasNavRecord& Nav() const { return m_Nav; }
  const GsvRecord& Gsv() const { return m_Gsv; }
  const GsaRecord& Gsa() const { return m_Gsa; }

 private:
  SignalAction DrawBinary(const CData& store, std::int64_t nowMs);
  SignalAction DrawNmea();

  zelvo::MeasTrackerRecord m_Tracker{};
  zelvo::MeasNavRecord m_Nav{};
  bool m_TrackerPending = false;
  CEphemerisFlags m_Flags;
  GsaRecord m_Gsa;
  GsvRecord m_Gsv;
  SignalRows m_Rows{};
  std::optional<GpsTimeStamp> m_ClockTime;
};

// The signal view fed by the tracker block of MID 68: every MID 68 SID 4
// draws all rows with the tracker's own colour rule.
class CTrackerSignalModel {
 public:
  bool OnMessage(const CData& store);
  const SignalRows& Rows() const { return m_Rows; }

 private:
  SignalRows m_Rows{};
};

// The last 511 characters at most of a MID 255 text, NUL-terminated.
struct TextCopy {
  char text[512];
};
TextCopy CopyText(const CData& store);

}  // namespace zelvo::views
