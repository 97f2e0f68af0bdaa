// Reading a whole recording for a report: every kind the program plays back
// (a raw capture, also from standard input, a hex-dump recording, a text log
// or a session bundle's capture, told from the content), each decoded message handed to a callback
// with the store holding it, and the framing's link counts at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "monitor/link_counters.h"

class CData;

namespace zelvo::report {

struct CaptureReadResult {
  bool ok = false;
  std::string problem;  // one line, without a line end, when !ok
  LinkTotals link;      // the framing's counts over the whole recording
};

// Reads path ("-": standard input, read as a raw capture) to its end.
// progress(bytesDone, bytesTotal) is called now and then (bytesTotal 0 when
// unknown); returning false stops the reading, which then fails with the
// problem "cancelled".
CaptureReadResult ReadCapture(const std::string& path,
                              const std::function<void(const CData&)>& onMessage,
                              const std::function<bool(std::int64_t, std::int64_t)>& progress = {});

}  // namespace zelvo::report
