// Link-health counters as text: the summary printed after a capture, and
// the one line that says why a capture gave no message at all.
#pragma once

#include <string>

#include "monitor/link_counters.h"

namespace zelvo {

// Several lines, each ending in "\n": totals, faults and messages per MID.
std::string LinkStatsText(const CLinkCounters& counters);

// Why no message came out of a stream with these totals, in one line
// without a line end; "" when messages did come.
std::string NoMessageReason(const LinkTotals& totals);

}  // namespace zelvo
