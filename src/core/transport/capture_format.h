// What kind of recording a file holds, told from its first bytes: a raw
// capture of the receiver's byte stream (binary frames or NMEA sentences as
// they came), a hex-dump recording (one time-stamped frame per text line) or
// the program's text log (one text line per message). Playback picks its
// reader from this when the user leaves the format to the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo {

enum class CaptureFormat {
  kUnknown,  // empty, or nothing any reader would take
  kBinary,   // raw capture
  kHexDump,  // hex-dump recording (.gpx, .gp2)
  kTextLog,  // text log (.gps)
};

// How much of a file DetectCaptureFile looks at.
inline constexpr std::size_t kCaptureSampleSize = 64 * 1024;

// The format of a recording from its first bytes (at most
// kCaptureSampleSize are looked at). A good binary frame anywhere in the
// sample makes a raw capture; text decides by its lines: time-stamped hex
// lines make a hex dump, the text log's banner or message lines a text log,
// bare NMEA sentences a raw capture of a receiver speaking NMEA.
CaptureFormat DetectCaptureFormat(const std::uint8_t* data, std::size_t size);
// The same for a file; kUnknown when it cannot be read.
CaptureFormat DetectCaptureFile(const std::string& path);

// The stored name of a format choice ("Binary", "Hex", "Text"; "Auto" for
// kUnknown) and back; an unknown name is "Auto".
const char* CaptureFormatKey(CaptureFormat format);
CaptureFormat CaptureFormatFromKey(std::string_view key);
// Words for messages: "raw capture", "hex-dump recording", "text log",
// "unknown".
const char* CaptureFormatWords(CaptureFormat format);

}  // namespace zelvo
