// The texts the text-list views append, formed without any window: the
// Response view's answers, the Error view's lines, the Debug view's receiver
// text and the Aux Output view's wheel-tick report. Each returns the text to
// append (lines separated by '\n'), or an empty string when the view does not
// show the message.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CData;

namespace zelvo::gui {

// What the Response view remembers between messages.
struct ResponseState {
  bool haveOdoCount = false;
  std::uint16_t lastOdoCount = 0;  // odometer count of the previous MID 45
};

// target: the target-software number (7 changes the ADC scale of MID 45).
std::string ResponseText(const CData& message, ResponseState& state, int target);

// The Error view's show flags, by Error ID class 1 (1..18), 2 (4096..4109)
// and 3 (8192..8195).
using ErrorShowFlags = std::array<bool, 3>;
std::string ErrorText(const CData& message, const ErrorShowFlags& show);

// Receiver text (MID 255 that is neither an error text nor auxiliary data,
// and MID 68 SID 255) with line ends turned into blanks.
std::string DebugText(const CData& message);

// The Aux Output view's lines; those in toLog are also written to the log.
struct AuxText {
  std::string view;
  std::vector<std::string> toLog;
};
// nowMs: the PC clock in milliseconds since 1970 (the wheel-tick header).
AuxText AuxOutputText(const CData& message, std::int64_t nowMs);

}  // namespace zelvo::gui
