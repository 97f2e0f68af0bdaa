// The navigation-parameter texts shared by the MID 19 text line and the
// Response view.
#pragma once

#include "messages/records.h"
#include "messages/text_out.h"

namespace zelvo {

// The power text; sayTasksDisabled adds "User tasks disabled" (the Response
// view does, the log line does not).
void FormatPowerText(const RxMgrParamsRecord& r, TextOut& o, bool sayTasksDisabled);

// The low-power (APM) text.
void FormatApmText(const RxMgrParamsRecord& r, TextOut& o);

}  // namespace zelvo
