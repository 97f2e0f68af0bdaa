// What the link line of the status bar is formed from, read off the
// measured-data source: the kind of its main source, pause, playback
// progress, the data age on the source's own clock, a lost link and its
// reconnection.
#pragma once

#include "monitor/link_status.h"

class CSrcMeas;

namespace zelvo {

// A null measured-data source, or one without a main source, gives the
// inputs of a closed source.
LinkStatusInputs LinkInputsOf(const CSrcMeas* meas);

}  // namespace zelvo
