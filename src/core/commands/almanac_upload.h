// Set Almanac / Set Ephemeris: reading an almanac (".alm") or ephemeris
// (".eph") file and building the messages that load it into the receiver,
// MID 130 (all 32 almanac records at once) and MID 149 (one satellite's
// ephemeris). The files are those that Poll Almanac / Poll Ephemeris write:
// five header lines, then one line of comma-separated 16-bit words per
// satellite slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

inline constexpr int kAlmanacSlots = 32;
inline constexpr int kAlmanacWords = 14;
inline constexpr int kEphemerisSlots = 32;
inline constexpr int kEphemerisWords = 45;
inline constexpr std::uint8_t kMidSetAlmanac = 130;
inline constexpr std::uint8_t kMidSetEphemeris = 149;
inline constexpr std::size_t kSetAlmanacBytes = 1 + 2 * kAlmanacSlots * kAlmanacWords;  // 897
inline constexpr std::size_t kSetEphemerisBytes = 1 + 2 * kEphemerisWords;              // 91

inline constexpr char kAlmanacFormatError[] = "Almanac Data File Format Error\nSet Almanac Aborted";
inline constexpr char kEphemerisFormatError[] =
    "Ephemeris Data File Format Error\nSet Ephemeris Aborted";
inline constexpr char kCannotReadAlmanacFile[] = "Cannot open almanac file!";
inline constexpr char kCannotReadEphemerisFile[] = "Cannot open ephemeris file!";

using AlmanacTable = std::array<std::array<std::int16_t, kAlmanacWords>, kAlmanacSlots>;
using EphemerisWords = std::array<std::uint16_t, kEphemerisWords>;

// The messages a file turns into, in sending order.
struct UploadMessages {
  // Empty when the whole file was good. Otherwise the message to show
  // (warning icon), ending in a line that names the file's wrong line, and
  // payloads is empty: nothing of a bad file is sent.
  std::string error;
  std::vector<std::vector<std::uint8_t>> payloads;
  bool ok() const { return error.empty(); }
};

// Almanac text: the five header lines (whatever they hold), then 32 lines of
// at least 14 integers separated by spaces and commas. Returns the format
// error message followed by a line naming the wrong line of the file (e.g.
// "\nLine 10: not 14 numbers of 16 bits"), or "" with table filled. Each word must fit 16 bits
// (-32768..65535; above 32767 it is stored as its 16-bit pattern).
std::string ParseAlmanacText(std::string_view text, AlmanacTable& table);

// Ephemeris text: the header, then up to 32 lines of at least 45 integers.
// Lines whose first word (the satellite number) is outside 1..32 are read but
// skipped. satellites receives the lines kept, and nothing when any line is
// wrong (the error names it as for an almanac).
std::string ParseEphemerisText(std::string_view text, std::vector<EphemerisWords>& satellites);

// MID 130 followed by the 448 words, big-endian (897 bytes).
std::vector<std::uint8_t> BuildSetAlmanac(const AlmanacTable& table);
std::vector<std::uint8_t> BuildSetAlmanac(
    const std::int16_t (&words)[kAlmanacSlots][kAlmanacWords]);
// MID 149 followed by the 45 words, big-endian (91 bytes).
std::vector<std::uint8_t> BuildSetEphemeris(const EphemerisWords& words);

// Text to messages: one MID 130 payload, or nothing and the error.
UploadMessages AlmanacMessagesFromText(std::string_view text);
// Text to messages: one MID 149 payload per satellite line.
UploadMessages EphemerisMessagesFromText(std::string_view text);

// The same from a file. A file that cannot be read gives "Cannot open
// almanac file!" / "Cannot open ephemeris file!".
UploadMessages LoadAlmanacFile(const std::string& path);
UploadMessages LoadEphemerisFile(const std::string& path);

}  // namespace zelvo
