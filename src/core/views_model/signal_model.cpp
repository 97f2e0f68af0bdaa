/*
 * Turns each stored message into the signal view's rows. In CSignalModel, a MID 3 or 4 keeps a
 * tracker snapshot and arms a pending flag, and only the next MID 1 or 2 draws from that snapshot.
 * MID 30 feeds the ephemeris flags, a GSV is kept, and a GSA draws from both NMEA records.
 * CTrackerSignalModel draws straight from every MID 68 SID 4.
 */
#include "views_model/signal_model.h"

#include <cstring>

#include "messages/cdata.h"

namespace zelvo::views {

TextCopy CopyText(const CData& store) {
  TextCopy copy{};
  // A negative length copies nothing; longer text is cut to 511 characters and then at the first
  // NUL.
  std::size_t n = store.textLen > 0 ? static_cast<std::size_t>(store.textLen) : 0;
  if (n > sizeof copy.text - 1) n = sizeof copy.text - 1;
  n = strnlen(store.text, n);
  std::memcpy(copy.text, store.text, n);
  copy.text[n] = '\0';
  return copy;
}

SignalAction CSignalModel::OnMessage(const CData& store, std::int64_t nowMs) {
  switch (store.mid) {
    case 1:
    case 2:
      // A navigation message with no fresh tracker since the last drawing is ignored, so each
      // tracker snapshot is drawn at most once.
      if (!m_TrackerPending) return SignalAction::kNone;
      return DrawBinary(store, nowMs);
    case 3:
    case 4:
      m_Tracker = store.measTracker;
      m_TrackerPending = true;
      return SignalAction::kNone;
    case 30:
      m_Flags.OnSvState(store.nlSvState.svid, store.nlSvState.ephemerisFlag, nowMs);
      return SignalAction::kNone;
    case 255: {
      const TextCopy copy = CopyText(store);
      if (IsSentence(copy.text, "$GPGSV")) {
        ParseGsv(copy.text, m_Gsv);
        ClearGsvBeyondCount(m_Gsv);
        return SignalAction::kNone;
      }
      if (IsSentence(copy.text, "$GPGSA")) {
        ParseGsa(copy.text, m_Gsa);
        return DrawNmea();
      }
      return SignalAction::kNone;
    }
    default:
      return SignalAction::kNone;
  }
}

SignalAction CSignalModel::DrawBinary(const CData& store, std::int64_t nowMs) {
  // The clock gets the time of the message being drawn, not that of the one
  // before it.
  const zelvo::MeasNavRecord& nav = store.measNav;
  m_ClockTime.reset();
  if (nav.mode1 != 0) m_ClockTime = GpsTimeStamp{nav.week, nav.tow};
  // Flags older than two seconds are cleared before they colour these rows.
  m_Flags.Expire(nowMs);
  m_TrackerPending = false;
  m_Nav = nav;
  for (int i = 0; i < 12; ++i) {
    SignalRow& row = m_Rows[static_cast<std::size_t>(i)];
    row.channel = m_Tracker.ch[i];
    const std::uint8_t svid = row.channel.svid;
    row.clear = svid == 0;
    if (!row.clear)
      row.colour = BinaryColour(svid, row.channel.state, row.channel.avgCno, m_Nav, m_Flags);
  }
  return SignalAction::kDrawBinary;
}

SignalAction CSignalModel::DrawNmea() {
  for (int j = 0; j < 12; ++j) {
    const GsvEntry& e = m_Gsv.entry[j];
    m_Tracker.ch[j] = ChannelFromGsv(e);
    SignalRow& row = m_Rows[static_cast<std::size_t>(j)];
    row.channel = m_Tracker.ch[j];
    // A PRN below 1 empties the row, but its colour is still computed.
    row.clear = e.prn < 1;
    row.colour = NmeaColour(GsaUses(m_Gsa, e.prn), e.snr);
  }
  return SignalAction::kDrawNmea;
}

bool CTrackerSignalModel::OnMessage(const CData& store) {
  if (store.mid != 68 || store.sid != 4) return false;
  for (int i = 0; i < 12; ++i) {
    SignalRow& row = m_Rows[static_cast<std::size_t>(i)];
    row.channel = store.meTracker.ch[i];
    const std::uint8_t svid = row.channel.svid;
    row.clear = svid == 0;
    if (!row.clear) row.colour = TrackerColour(svid, row.channel.state, row.channel.avgCno);
  }
  return true;
}

}  // namespace zelvo::views
