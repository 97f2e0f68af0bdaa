#include "app/param_reports.h"

#include <algorithm>

#include "messages/cdata.h"
#include "messages/layout.h"
#include "messages/records_io.h"

namespace zelvo::gui {

namespace {
template <typename Record>
std::vector<std::uint8_t> Export(std::string_view layout, const Record& r) {
  std::vector<std::uint8_t> bytes(LayoutSize(layout));
  ExportLayout(layout, &r, bytes.data());
  return bytes;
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

bool ApmParameterRecord(const CData& d, std::uint8_t record[10]) {
  if (!d.apmValid) return false;
  const ApmRecord& a = d.apm;
  record[0] = (a.enableDuty & 0x80) != 0 ? 1 : 0;
  record[1] = static_cast<std::uint8_t>(std::min<unsigned>(a.numFixes, 255));
  record[2] = static_cast<std::uint8_t>(std::min<unsigned>(a.timeBetweenFixes, 255));
  record[3] = 0;
  record[4] = static_cast<std::uint8_t>(a.errMax >> 4);
  record[5] = static_cast<std::uint8_t>(a.errMax & 0x0F);
  record[6] = a.respTimeMax;
  record[7] = static_cast<std::uint8_t>((a.priorities >> 2) & 0x03);
  record[8] = static_cast<std::uint8_t>(a.enableDuty & 0x7F);
  record[9] = static_cast<std::uint8_t>(a.priorities & 0x03);
  return true;
}

}  // namespace zelvo::gui
