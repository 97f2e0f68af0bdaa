// Playback of a hex-dump capture (.gpx, .gp2): every line holds the PC time,
// the line's type and one complete frame in hexadecimal, or a text. Played
// one navigation epoch per tick like the text log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/src_data_file.h"

class CSrcDataHexFile : public CSrcDataLineFile {
 public:
  CSrcDataHexFile(CSrcMeas* owner, std::string name);

 protected:
  // A decoded frame runs the side effects of a recorded message and is
  // dispatched; a transmitted frame also puts its "Tx" lines into the log; a
  // text line goes to the log and is not dispatched.
  bool TakeLine(std::string_view line) override;

 private:
  static constexpr int kMaxLineBytes = 10000;
  std::uint8_t m_Bytes[kMaxLineBytes];  // the frame of the current line
};
