// A short recording of a receiver, made with the core's own encoders: the
// messages of eight one-second epochs (tracker, geodetic, throughput and
// navigation data and a GGA sentence), the software version and OkToSend at
// the start. The fixtures in tests/data are this recording as a raw capture,
// as a hex-dump capture and as the text log that the program writes while it
// plays the raw capture (make_playback_fixtures writes all three); the
// playback tests check what they read against the same items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::test::playback {

using Bytes = std::vector<std::uint8_t>;

struct Item {
  enum class Kind {
    kFrame,     // a binary message (payload in bytes)
    kSentence,  // an NMEA sentence with its CR LF
    kBroken,    // a frame whose checksum is wrong (raw capture only)
    kOversize,  // a frame with a payload of 300 bytes (raw capture only)
  };
  Kind kind;
  Bytes bytes;
};

constexpr int kEpochs = 8;
// 8 January 2009 12:00:00 UTC, the first epoch.
constexpr std::int64_t kStartTime = 1231416000;
constexpr char kVersion[] = "GSW3.5.0_3.5.00.00-SDK003P1.00a";

// The recording in order.
std::vector<Item> Items();

// The raw capture: every item's bytes as the receiver sent them.
Bytes RawCapture();

// The hex-dump capture as the protocol library's recorder writes it: the
// banner, every good frame (one line each, 10 ms apart within an epoch), an
// initialisation command sent after the first epoch and a text line.
std::string HexDump();
// The payload of the command in the hex dump (MID 128).
Bytes SentCommand();

// The binary frame around a payload.
Bytes Frame(const Bytes& payload);

// File names in tests/data.
constexpr char kRawName[] = "playback_capture.bin";
constexpr char kHexName[] = "playback_capture.gpx";
constexpr char kLogName[] = "playback_log.gps";

}  // namespace zelvo::test::playback
