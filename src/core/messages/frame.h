// The binary frame envelope and the NMEA checksum, shared by everything that
// builds messages for the wire: the send path, the store's frame copies and
// the simulated receiver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

constexpr int kFrameOverhead = 8;  // A0 A2, length, checksum, B0 B3

// Sum of the payload bytes, kept to 15 bits.
inline std::uint16_t FrameChecksum(const std::uint8_t* payload, std::size_t length) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += payload[i];
  return static_cast<std::uint16_t>(sum & 0x7FFF);
}

// Writes A0 A2, the big-endian length, the payload, the checksum and B0 B3
// into out. Returns the frame length, or 0 when it does not fit in outSize or
// the payload is longer than 16 bits can say.
inline std::size_t BuildFrame(const std::uint8_t* payload, std::size_t length, std::uint8_t* out,
                              std::size_t outSize) {
  if (length > 0xFFFF || outSize < length + kFrameOverhead) return 0;
  const std::uint16_t sum = FrameChecksum(payload, length);
  out[0] = 0xA0;
  out[1] = 0xA2;
  out[2] = static_cast<std::uint8_t>(length >> 8);
  out[3] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) out[4 + i] = payload[i];
  out[4 + length] = static_cast<std::uint8_t>(sum >> 8);
  out[5 + length] = static_cast<std::uint8_t>(sum);
  out[6 + length] = 0xB0;
  out[7 + length] = 0xB3;
  return length + kFrameOverhead;
}

// XOR of the characters between '$' and '*' (or the end): pass the text
// after the '$'.
inline std::uint8_t NmeaChecksum(const char* body, std::size_t length) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < length && body[i] != '*'; ++i)
    x ^= static_cast<std::uint8_t>(body[i]);
  return x;
}

}  // namespace zelvo
