#include "commands/receiver_reports.h"

#include <algorithm>

#include "commands/init_commands.h"
#include "messages/cdata.h"
#include "messages/layout.h"
#include "messages/records_io.h"

namespace zelvo {

namespace {

template <typename Record>
std::vector<std::uint8_t> Export(std::string_view layout, const Record& r) {
  std::vector<std::uint8_t> bytes(LayoutSize(layout));
  ExportLayout(layout, &r, bytes.data());
  return bytes;
}

// The commands whose parameters the receiver reports and whose dialogs open
// on them.
constexpr int kKeptMids[] = {133, 136, 137, 138, 139, 140, 143, 170};

bool Kept(int mid) {
  return std::find(std::begin(kKeptMids), std::end(kKeptMids), mid) != std::end(kKeptMids);
}

// A command's payload in the form of its parameter report: {43} before the
// payload, each parameter one byte further on; the mode mask's report keeps
// the command's own layout with the MID in place of its byte 1.
std::vector<std::uint8_t> ReportForm(const std::uint8_t* payload, int length) {
  std::vector<std::uint8_t> report;
  report.reserve(static_cast<std::size_t>(length) + 1);
  report.push_back(43);
  report.insert(report.end(), payload, payload + length);
  if (payload[0] == 136 && report.size() > 2) report.erase(report.begin() + 2);
  return report;
}

void PutBe16(std::vector<std::uint8_t>& v, int value) {
  v.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  v.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> CommandParamReport(const CData& d, int mid) {
  if (mid < 0 || mid > 255 || !d.CmdParamReceived(static_cast<std::uint8_t>(mid))) return {};
  switch (mid) {
    case 133:
      return Export(kDgpsSourceParamsLayout, d.paramDgpsSource);
    case 136:
      return Export(kNavModeParamsLayout, d.paramNavMode);
    case 137:
      return Export(kDopMaskParamsLayout, d.paramDopMask);
    case 138:
      return Export(kDgpsModeParamsLayout, d.paramDgpsMode);
    case 139:
      return Export(kElevMaskParamsLayout, d.paramElevMask);
    case 140:
      return Export(kPowerMaskParamsLayout, d.paramPowerMask);
    case 143:
      return Export(kStaticNavParamsLayout, d.paramStaticNav);
    case 151:
      return Export(kLowPowerParamsLayout, d.paramLowPower);
    case 170:
      return Export(kSbasParamsLayout, d.paramSbas);
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------

void CReceiverReports::OnCommandSent(const std::uint8_t* payload, int length) {
  if (payload == nullptr || length <= 0) return;
  const int mid = payload[0];
  if (Kept(mid)) {
    m_Sent[mid] = ReportForm(payload, length);
    return;
  }
  // A factory reset puts every parameter back to the factory's: what the
  // receiver said before no longer holds.
  const bool factory =
      (mid == 128 && length >= 25 && NmeaResetType(payload[24]) == 8) ||
      (mid == 172 && length >= 28 && payload[1] == 1 && NmeaResetType(payload[27]) == 8);
  if (factory) Clear();
}

void CReceiverReports::OnMessage(const CData& m, std::int64_t nowMs) {
  switch (m.mid) {
    case 2:
      if ((m.measNav.mode1 & 0x07) != 0) {
        ReceiverFix f;
        f.x = m.measNav.x;
        f.y = m.measNav.y;
        f.z = m.measNav.z;
        f.week = m.measNav.week;
        f.tow = m.measNav.tow;
        // A receiver that gives its week modulo 1024 here gives it whole in
        // its geodetic solution.
        if (m_Week41 >= 1024 && f.week < 1024 && m_Week41 % 1024 == f.week) f.week = m_Week41;
        m_Fix = f;
        m_FixMs = nowMs;
      } else {
        m_Fix.reset();
      }
      break;
    case 41:
      if (m.geodNav.navValid == 0) m_Week41 = m.geodNav.week;
      break;
    case 52:
      if ((m.ppsTime.status & 0x04) != 0)
        m_UtcOffset = int{m.ppsTime.utcOffsetInt};  // a copy: the record is packed
      break;
    case 11: {
      const auto sent = m_Sent.find(m.ack.ackMid);
      if (sent != m_Sent.end()) {
        m_Current[sent->first] = std::move(sent->second);
        m_Sent.erase(sent);
      }
      break;
    }
    case 12:
      m_Sent.erase(m.nak.ackMid);
      break;
    case 19:
      FromNavigationParameters(m);
      break;
    case 43:
      if (Kept(m.sid)) {
        std::vector<std::uint8_t> report = CommandParamReport(m, m.sid);
        if (!report.empty()) {
          // Said after the command it answers: it holds.
          m_Current[m.sid] = std::move(report);
          m_Sent.erase(m.sid);
        }
      }
      break;
    default:
      break;
  }
}

// The navigation-parameters answer holds most parameters, each as a whole
// command's worth where the command's dialog can show it.
void CReceiverReports::FromNavigationParameters(const CData& m) {
  const RxMgrParamsRecord& r = m.rxMgrParams;
  // Said after every command sent before: those are in it (or were refused).
  for (int mid : {133, 136, 137, 138, 139, 140, 143}) m_Sent.erase(mid);
  if (r.altHoldSource <= 1 && r.altHoldMode <= 2 && r.degradedMode <= 4) {
    const std::uint8_t drOn = r.drTimeout != 0 ? 1 : 0;  // its timeout is 0 without it
    std::vector<std::uint8_t> v = {43, 136, 1, r.degradedMode, 0, drOn};
    PutBe16(v, r.altitude);
    v.insert(v.end(),
             {r.altHoldMode, r.altHoldSource, 0, r.degradedTimeout, r.drTimeout, r.trackSmoothing});
    m_Current[136] = std::move(v);
  }
  if (r.dgpsMode <= 2) m_Current[138] = {43, 138, r.dgpsMode, r.dgpsTimeout};
  std::vector<std::uint8_t> elev = {43, 139};
  PutBe16(elev, 50);  // the tracking mask is fixed
  PutBe16(elev, r.elevMask);
  m_Current[139] = std::move(elev);
  m_Current[140] = {43, 140, 28, r.powerMask};
  m_Current[143] = {43, 143, r.staticNav};
  // The DGPS source without its beacon's frequency and bit rate: whole only
  // for a source other than the beacon, whose settings then do not apply.
  const auto dgps = m_Current.find(133);
  const bool sameSource =
      dgps != m_Current.end() && dgps->second.size() > 2 && dgps->second[2] == r.dgpsSource;
  if (!sameSource) {
    if (r.dgpsSource <= 2)
      m_Current[133] = {43, 133, r.dgpsSource, 0, 0, 0, 0, 0};
    else
      m_Current.erase(133);
  }
  // The DOP mask without its thresholds: a known one stands while its mode does.
  const auto dop = m_Current.find(137);
  if (dop != m_Current.end() && (dop->second.size() < 3 || dop->second[2] != r.dopMaskMode))
    m_Current.erase(dop);
}

void CReceiverReports::Clear() {
  m_Current.clear();
  m_Sent.clear();
}

const std::vector<std::uint8_t>* CReceiverReports::Current(int mid) const {
  // A command on its way makes what the receiver said before uncertain.
  if (m_Sent.count(mid) != 0) return nullptr;
  const auto it = m_Current.find(mid);
  return it != m_Current.end() ? &it->second : nullptr;
}

std::optional<ReceiverFix> CReceiverReports::Fix(std::int64_t nowMs) const {
  if (!m_Fix || nowMs - m_FixMs > kFixMaxAgeMs || nowMs < m_FixMs) return std::nullopt;
  return m_Fix;
}

// ---------------------------------------------------------------------------

CRcvrInitSettings RcvrInitOpening(CRcvrInitSettings s, const ResetChoice* session,
                                  const std::optional<ReceiverFix>& fix,
                                  std::optional<int> receiverUtcOffset,
                                  std::optional<int> sessionUtcOffset) {
  const ResetChoice choice = session != nullptr ? *session : ResetChoice{};
  s.cfgBits = choice.cfgBits;
  s.seaBits = choice.seaBits;
  if (fix) {
    s.posX = std::to_string(fix->x);
    s.posY = std::to_string(fix->y);
    s.posZ = std::to_string(fix->z);
    s.wk = fix->week;
    s.tow = std::to_string(fix->tow);
  }
  if (receiverUtcOffset && *receiverUtcOffset >= 0)
    s.utcOffset = *receiverUtcOffset;
  else
    s.utcOffset = sessionUtcOffset.value_or(kDefaultGpsUtcOffset);
  return s;
}

const char* ResetConfirmation(int cfgBits) {
  switch (NmeaResetType(cfgBits)) {
    case 8:
      return "A factory reset clears everything the receiver has stored: its almanac, "
             "ephemerides, last position and time, and every setting made since it left the "
             "factory (serial port, navigation parameters, message rates). It comes back at "
             "its factory baud rate.\n\nSend the factory reset?";
    case 4:
      return "A cold start clears the receiver's almanac, ephemerides, last position and time; "
             "its next fix may take several minutes.\n\nSend the cold start?";
    case 2:
    case 3:
      return "A warm start clears the receiver's ephemerides; its next fix takes longer.\n\n"
             "Send the warm start?";
    default:
      return nullptr;
  }
}

}  // namespace zelvo
