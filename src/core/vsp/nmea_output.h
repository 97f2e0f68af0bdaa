// INmeaOutput: where the receive framing hands what the virtual port
// carries. The framing calls it for the main source only, on the thread that
// frames (the user-interface thread in the program).
#pragma once

#include <cstdint>

class CData;

class INmeaOutput {
 public:
  virtual ~INmeaOutput() = default;
  // Every decoded binary message: the snapshots and, after MID 2, the
  // sentences built from them.
  virtual void OnBinaryMessage(const CData& store) = 0;
  // Every complete NMEA sentence received, from '$' to LF, unchanged.
  virtual void OnSentence(const std::uint8_t* sentence, int length) = 0;
};
