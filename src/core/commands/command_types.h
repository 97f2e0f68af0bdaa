// What every receiver-command builder shares: the payload type, the check
// result convention and the big-endian writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// A binary message body, MID first; the send path adds the frame.
using Payload = std::vector<std::uint8_t>;

// A check returns the dialog's message, or an empty text when the values may be sent.
using CheckMessage = std::string;

// The framework's range message: "Please enter an integer between LO and HI."
CheckMessage IntRangeMessage(long long lo, long long hi);
// Empty when lo <= value <= hi, else IntRangeMessage(lo, hi).
CheckMessage CheckIntRange(long long value, long long lo, long long hi);

// Big-endian appenders for building payloads.
inline void PutU8(Payload& p, unsigned v) {
  p.push_back(static_cast<std::uint8_t>(v));
}
inline void PutU16(Payload& p, unsigned v) {
  p.push_back(static_cast<std::uint8_t>(v >> 8));
  p.push_back(static_cast<std::uint8_t>(v));
}
inline void PutU32(Payload& p, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace zelvo
