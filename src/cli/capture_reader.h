// Reading a whole recording for an analysis: every kind the program plays
// back (a raw capture, also from standard input, a hex-dump recording or a
// text log, told from the content), each decoded message handed to a
// callback with the store holding it.
#pragma once

#include <functional>
#include <string>

class CData;

namespace zelvo::cli {

// Reads path ("-": standard input) to its end. False when it cannot be
// opened or read; the reason, in one line, is in *problem.
bool ReadCaptureMessages(const char* path, const std::function<void(const CData&)>& onMessage,
                         std::string* problem);

}  // namespace zelvo::cli
