// A command as the user knows it: the name the menus and the message
// catalogue give it, and its parameters in words, read back from the bytes
// that went out into the builders' own parameter structs. Only a message
// that the builder would make again byte for byte is described, so that a
// hand-typed message never shows parameters it does not carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo {

struct CommandWords {
  std::string label;       // "Initialize Data Source", "Poll Software Version"
  std::string parameters;  // "hot start, 12 channels"; "" when none or not readable
};

// A binary command from its payload (MID first, no frame).
CommandWords DescribeBinaryCommand(const std::uint8_t* payload, std::size_t length);
// An NMEA command from its sentence ("$ROVA101,...*hh", with or without the
// "$", the checksum and the line end).
CommandWords DescribeNmeaCommand(std::string_view sentence);

}  // namespace zelvo
