// Builders of receiver byte streams for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/frame.h"

namespace zelvo::test {

using Bytes = std::vector<std::uint8_t>;

// A complete binary frame around a payload (MID first).
inline Bytes Frame(const Bytes& payload) {
  Bytes f(payload.size() + kFrameOverhead);
  BuildFrame(payload.data(), payload.size(), f.data(), f.size());
  return f;
}

inline Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Big-endian field appenders for building payloads.
inline void Put8(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void Put16(Bytes& b, unsigned v) {
  Put8(b, v >> 8);
  Put8(b, v);
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

}  // namespace zelvo::test
