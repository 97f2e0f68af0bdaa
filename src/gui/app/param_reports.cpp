/*
 * Turns the decoded-message store into the byte layouts that the command dialogs start from. The
 * command parameter report is passed through to the core, and the APM block is packed into bytes
 * field by field.
 */
#include "app/param_reports.h"

#include <algorithm>

#include "commands/receiver_reports.h"
#include "messages/cdata.h"
#include "messages/layout.h"
#include "messages/records_io.h"

namespace zelvo::gui {

std::vector<std::uint8_t> CommandParamReport(const CData& d, int mid) {
  return zelvo::CommandParamReport(d, mid);
}

bool ApmParameterRecord(const CData& d, std::uint8_t record[10]) {
  if (!d.apmValid) return false;
  const ApmRecord& a = d.apm;
  // Bit 7 of enableDuty becomes record[0] as 0 or 1, and its low seven bits become record[8].
  // Counts above 255 are clamped, so numFixes 300 gives 255.
  record[0] = (a.enableDuty & 0x80) != 0 ? 1 : 0;
  record[1] = static_cast<std::uint8_t>(std::min<unsigned>(a.numFixes, 255));
  record[2] = static_cast<std::uint8_t>(std::min<unsigned>(a.timeBetweenFixes, 255));
  record[3] = 0;
  // errMax is split into its upper and lower nibble: 0x5A gives record[4] = 5 and record[5] = 10.
  record[4] = static_cast<std::uint8_t>(a.errMax >> 4);
  record[5] = static_cast<std::uint8_t>(a.errMax & 0x0F);
  record[6] = a.respTimeMax;
  record[7] = static_cast<std::uint8_t>((a.priorities >> 2) & 0x03);
  record[8] = static_cast<std::uint8_t>(a.enableDuty & 0x7F);
  record[9] = static_cast<std::uint8_t>(a.priorities & 0x03);
  return true;
}

}  // namespace zelvo::gui
