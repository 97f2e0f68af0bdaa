/*
 * Turns the decoded messages of one recording into the figures the report draws, through
 * CCaptureDigest::OnMessage, which must see them in recording order. MID 2 adds a navigation epoch
 * and settles the first-fix and time-to-fix state. MID 4 adds a tracker epoch and C/No samples per
 * satellite, MID 6 keeps the software version, and an acknowledgement of MID 128 opens a
 * time-to-fix event. Every epoch time passes through NoteTime, which marks the cached time line
 * stale; Line rebuilds it only when the next query comes, so the time accessors stay const.
 */
#include "report/report_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "evaluation/fix_kind.h"
#include "evaluation/geodetic.h"
#include "messages/cdata.h"

namespace zelvo::report {

// Labels used for the timeline rows; a value outside the enumerators gets the empty string.
const char* NavModeName(NavMode mode) {
  switch (mode) {
    case NavMode::NoFix:
      return "No fix";
    case NavMode::DeadReckoning:
      return "Dead reckoning";
    case NavMode::Fix2d:
      return "1-3 SV / 2-D";
    case NavMode::Fix3d:
      return "3-D";
    case NavMode::Dgps:
      return "DGPS";
  }
  return "";
}

namespace {

NavMode ModeOf(const MeasNavRecord& nav) {
  // The low three bits of mode1 are read as the fix type: 0 is no fix and 7 dead reckoning
  // whatever else is set; otherwise bit 0x80 makes it DGPS, types 4 and 6 are 3-D and every other
  // type is 2-D.
  const unsigned type = nav.mode1 & 7u;
  if (type == 0) return NavMode::NoFix;
  if (type == 7) return NavMode::DeadReckoning;
  if ((nav.mode1 & 0x80u) != 0) return NavMode::Dgps;
  return type == 4 || type == 6 ? NavMode::Fix3d : NavMode::Fix2d;
}

}  // namespace

double CCaptureDigest::GpsSeconds(std::uint16_t week, std::uint32_t towCs) {
  // The multiplication is in double, so large weeks cannot overflow; week 2000 with tow 12345
  // gives 1209600000 + 123.45 s.
  return week * 604800.0 + towCs / 100.0;
}

void CCaptureDigest::NoteTime(double t) {
  m_HaveTime = true;
  m_LatestEpoch = t;
  m_LineValid = false;
}

const CCaptureDigest::TimeLine& CCaptureDigest::Line() const {
  if (m_LineValid) return m_Line;
  m_LineValid = true;
  m_Line = {};
  std::vector<double> times;
  times.reserve(m_Nav.size() + m_Tracker.size());
  for (const NavEpoch& e : m_Nav) times.push_back(e.t);
  for (const TrackerEpoch& e : m_Tracker) times.push_back(e.t);
  if (times.empty()) return m_Line;
  // nth_element orders the copy only enough to place the middle element; with an even count it
  // takes the upper middle value, e.g. {10, 20, 30, 40} gives 30, and a few week-0 epochs cannot
  // shift a median the way they would a mean.
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  const double median = times[times.size() / 2];
  m_Line.lo = median - 302400;
  m_Line.hi = median + 302400;
  bool any = false;
  for (const double t : times) {
    if (t < m_Line.lo || t > m_Line.hi) {
      ++m_Line.off;
      continue;
    }
    // The first epoch inside the window seeds both first and last, so both stay 0 when no epoch
    // falls inside.
    m_Line.first = any ? std::min(m_Line.first, t) : t;
    m_Line.last = any ? std::max(m_Line.last, t) : t;
    any = true;
  }
  return m_Line;
}

double CCaptureDigest::FirstTime() const {
  return Line().first;
}

double CCaptureDigest::LastTime() const {
  return Line().last;
}

bool CCaptureDigest::InTime(double t) const {
  const TimeLine& l = Line();
  // Without any epoch the window is 0..0, so m_HaveTime keeps t = 0 from counting as on the line.
  return m_HaveTime && t >= l.lo && t <= l.hi;
}

std::size_t CCaptureDigest::OffTimeEpochs() const {
  return Line().off;
}

void CCaptureDigest::OnMessage(const CData& store) {
  if (store.mid == 255) {
    // NMEA text; an error text of the program itself is not the receiver's.
    if (store.TextSource() == -1) return;
    ++m_Messages;
    ++m_Nmea;
    return;
  }
  ++m_Messages;
  // Messages the decoder could not read count in m_Messages but feed nothing else.
  if (store.lastWasUnknown) return;
  m_Receiver.OnMessage(store);
  switch (store.mid) {
    case 2: {
      const MeasNavRecord& nav = store.measNav;
      const double t = GpsSeconds(nav.week, nav.tow);
      NoteTime(t);
      NavEpoch e;
      e.t = t;
      e.mode = ModeOf(nav);
      e.used = nav.svsInFix;
      e.hdop = nav.hdop / 5.0;
      // All-zero ECEF coordinates mean no position; such an epoch keeps speed -1 and never counts
      // as a 3-D fix.
      const bool position = !(nav.x == 0 && nav.y == 0 && nav.z == 0);
      if (e.mode != NavMode::NoFix && position) {
        const zelvo::eval::LocalFrame frame(zelvo::eval::Ecef{
            static_cast<double>(nav.x), static_cast<double>(nav.y), static_cast<double>(nav.z)});
        // The velocity components, scaled by 1/8, are rotated into east/north/up at the fix's own
        // position, and only the horizontal part becomes the speed.
        const zelvo::eval::Enu v = frame.RotateToEnu(nav.vx / 8.0, nav.vy / 8.0, nav.vz / 8.0);
        e.speed = std::hypot(v.e, v.n);
      }
      m_Nav.push_back(e);
      const bool fix3d = zelvo::eval::Is3dFix(nav) && position;
      if (fix3d && !m_SeenFix) {
        m_SeenFix = true;
        // When the very first navigation epoch already has the fix there is no lead time, so -1 is
        // stored.
        m_FirstFix = m_Nav.size() > 1 ? t - m_Nav.front().t : -1;
      }
      if (fix3d && m_TtffPending) {
        m_TtffPending = false;
        m_Ttff.back().fixed = true;
        m_Ttff.back().end = t;
        m_Ttff.back().seconds = t - m_Ttff.back().start;
      }
      break;
    }
    case 4: {
      const MeasTrackerRecord& tr = store.measTracker;
      const double t = GpsSeconds(tr.week, tr.tow);
      NoteTime(t);
      TrackerEpoch e;
      e.t = t;
      // At most 12 channels are read, whatever count the message gives.
      const int chans = std::min<int>(tr.chans, 12);
      for (int i = 0; i < chans; ++i) {
        const TrackerChannel& ch = tr.ch[i];
        // From the C/No values themselves: a text log read back leaves the
        // derived bytes of the channel empty.
        double sum = 0;
        int n = 0;
        for (const std::uint8_t c : ch.cno)
          if (c != 0) {
            sum += c;
            ++n;
          }
        if (ch.svid == 0 || n == 0) continue;
        ++e.tracked;
        // Samples are kept per satellite id, in message order.
        m_Cno[ch.svid].push_back({t, sum / n});
      }
      m_Tracker.push_back(e);
      break;
    }
    case 6: {
      // strnlen stops at the buffer's end, so a field with no terminating zero yields at most its
      // full size; an empty field leaves an earlier version in place.
      const std::size_t n = strnlen(store.swVersion, sizeof store.swVersion);
      if (n > 0) m_SwVersion.assign(store.swVersion, n);
      break;
    }
    case 11:
      if (store.ack.ackMid == 128) {
        // A new initialisation while the last one waits for its fix ends
        // that one without a fix.
        m_Ttff.push_back({m_HaveTime ? m_LatestEpoch : 0.0, false, 0.0, 0.0});
        // Without any epoch time yet the event starts at 0 and is not pending, so it stays without
        // a fix.
        m_TtffPending = m_HaveTime;
      }
      break;
    default:
      break;
  }
}

}  // namespace zelvo::report
