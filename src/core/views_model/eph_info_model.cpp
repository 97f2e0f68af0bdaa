/*
 * Turns receiver messages into the ephemeris-info view's texts, keeping each satellite's flag and
 * poll entry between messages so that each message redraws its rows from what is stored. OnMessage
 * picks the handler by MID and SID, then renews the elapsed-time text from the clock reading taken
 * at the last request. The resend state belongs to the caller and is shared by reference:
 * OnMessage mirrors it into the check box and switches it off on the matching acknowledgement, and
 * SetResend writes it from the check box. ClearFlagRows also forgets the stored flags, while
 * ClearPollRows keeps m_Poll and m_PollSeen, so the next SID 3 redraws every satellite seen so
 * far.
 */
#include "views_model/eph_info_model.h"

#include <algorithm>

#include "messages/cdata.h"
#include "views_model/text_format.h"

namespace zelvo::views {
namespace {

std::string SvLabel(int svid) {
  return Format("SV %02d:", svid);
}

}  // namespace

std::string MaskBitsText(std::uint32_t mask) {
  std::string text;
  for (int group = 0; group < 8; ++group) {
    if (group > 0) text += ' ';
    // Group g, position k reads bit 31 - 4g - k, so group 1, position 0 reads bit 27.
    for (int k = 0; k < 4; ++k) text += ((mask >> (31 - 4 * group - k)) & 1) != 0 ? '1' : '0';
  }
  return text;
}

CEphInfoModel::CEphInfoModel() {
  m_Flag.fill(-1);
  ClearStatus();
  ClearRequest();
  ClearPollRows();
  ClearFlagRows();
}

void CEphInfoModel::ClearStatus() {
  m_Texts.status = "Status:";
}

void CEphInfoModel::ClearRequest() {
  m_Texts.request = "Request Eph:";
  m_Texts.mask.clear();
  m_Texts.timeSince = "Time Since Last Request Eph:";
  m_RequestSeen = false;
}

void CEphInfoModel::ClearPollRows() {
  for (int i = 0; i < kEphInfoSvs; ++i)
    m_Texts.pollRows[static_cast<std::size_t>(i)] = SvLabel(i + 1);
}

void CEphInfoModel::ClearFlagRows() {
  m_Flag.fill(-1);
  for (int i = 0; i < kEphInfoSvs; ++i)
    m_Texts.flagRows[static_cast<std::size_t>(i)] = SvLabel(i + 1);
}

void CEphInfoModel::SetResend(bool ticked, int& resendState) {
  m_Texts.resendTicked = ticked;
  if (ticked) {
    // Ticking also resets the status line, so an earlier acknowledgement text does not stay up
    // while resending.
    resendState = 2;
    m_Texts.status = "Status:";
  } else {
    resendState = 0;
  }
}

void CEphInfoModel::ShowFlags() {
  for (int i = 0; i < kEphInfoSvs; ++i) {
    const int flag = m_Flag[static_cast<std::size_t>(i)];
    if (flag != -1)
      m_Texts.flagRows[static_cast<std::size_t>(i)] = Format("SV %02d:  0x%02x ", i + 1, flag);
  }
}

void CEphInfoModel::ShowPoll() {
  for (int i = 0; i < kEphInfoSvs; ++i) {
    if (!m_PollSeen[static_cast<std::size_t>(i)]) continue;
    const zelvo::EphStateEntry& e = m_Poll[static_cast<std::size_t>(i)];
    const int flag = e.flag, week = e.week, toe = e.toe, integrity = e.integrity, age = e.age;
    m_Texts.pollRows[static_cast<std::size_t>(i)] = Format(
        "SV %02d:  0x%02x  %04d  %06d 0x%02x  %01d Day(s)", i + 1, flag, week, toe, integrity, age);
  }
}

void CEphInfoModel::OnMessage(const CData& store, double nowSeconds, int& resendState) {
  // Mirrored first, so the check box follows a change to the state made elsewhere.
  m_Texts.resendTicked = resendState != 0;
  if (resendState != 0) m_Texts.status = "Status:";

  if (store.mid == 30) {
    const int svid = store.nlSvState.svid;
    // An svid of 0 or above 32 is ignored, which keeps the index inside the 32-entry arrays.
    if (svid >= 1 && svid <= kEphInfoSvs) {
      m_Flag[static_cast<std::size_t>(svid - 1)] = store.nlSvState.ephemerisFlag;
      // Redraws every row that holds a flag, not only this satellite's row.
      ShowFlags();
    }
  } else if (store.mid == 56 && store.sid == 1) {
    const zelvo::EeRequestRecord& r = store.eeRequest;
    const int timeValid = r.timeFlags, week = r.week;
    const std::uint32_t tow = r.tow, mask = r.svMask;
    m_RequestAt = nowSeconds;
    m_RequestSeen = true;
    // Printed as the receiver's 32-bit int.
    m_Texts.request = Format("Request Eph: TimeValid=%d, GPS Week=%d, GPS Tow=%d", timeValid, week,
                             static_cast<std::int32_t>(tow * 10u));
    m_Texts.mask = Format("EPH Mask=0x%x (%s)", mask, MaskBitsText(mask).c_str());
  } else if (store.mid == 56 && store.sid == 3) {
    for (const zelvo::EphStateEntry& e : store.ephState.entry) {
      const int svid = e.svid;
      // Entries outside 1..32 are skipped; the others overwrite that satellite's stored entry.
      if (svid < 1 || svid > kEphInfoSvs) continue;
      m_Poll[static_cast<std::size_t>(svid - 1)] = e;
      m_PollSeen[static_cast<std::size_t>(svid - 1)] = true;
    }
    ShowPoll();
  } else if (store.mid == 56 && store.sid == 255) {
    // Only an acknowledgement of MID 232 SID 255 counts; any other leaves the status and the
    // resend state as they are.
    if (store.eeAck.ackMid == 232 && store.eeAck.ackSid == 255) {
      m_Texts.status = "Status: Disable Broadcast Eph ACK rcvd.";
      m_Texts.resendTicked = false;
      // The receiver has the command: stop repeating it.
      resendState = 0;
    }
  }

  // Until the first request, and after ClearRequest, the label stays bare.
  if (m_RequestSeen) {
    // The elapsed time is clamped at 0 and truncated to whole seconds, and the hours wrap at 24:
    // 90061 s gives 01:01:01.
    const double elapsed = std::max(0.0, nowSeconds - m_RequestAt);
    const long long s = static_cast<long long>(elapsed);
    m_Texts.timeSince =
        Format("Time Since Last Request Eph: %02d:%02d:%02d", static_cast<int>((s / 3600) % 24),
               static_cast<int>((s / 60) % 60), static_cast<int>(s % 60));
  }
}

}  // namespace zelvo::views
