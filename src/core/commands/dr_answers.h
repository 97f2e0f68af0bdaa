// Answers the program sends without a dialog when the receiver asks: the
// map-matching feedback of the dead-reckoning receivers.
#pragma once

#include "commands/command_types.h"
#include "messages/records_dr.h"

namespace zelvo {

// MID 172 SID 80 (42 bytes) built from the receiver's map-matching feedback
// message, field for field.
Payload BuildMmfFeedbackAnswer(const MmfStatusRecord& received);

}  // namespace zelvo
