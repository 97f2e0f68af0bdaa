// Poll Almanac / Poll Ephemeris: writing the collected almanac or ephemeris
// to the text file the user chose. Five header lines (the second with the
// collection time in UTC), then one line per satellite slot: almanac words
// printed signed, ephemeris words unsigned, separated by ", ".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "output/collection.h"

namespace zelvo {

inline constexpr char kCannotOpenAlmanacFile[] = "Cannot open almanac file!";
inline constexpr char kCannotOpenEphemerisFile[] = "Cannot open ephemeris file!";

// utc as "Www Mmm dd hh:mm:ss yyyy" with English names and a zero-padded
// day, e.g. "Thu Jan 08 12:00:00 2009".
std::string CollectionTimeText(std::time_t utc);

// The whole file text.
std::string FormatAlmanacFile(const std::int16_t (&almanac)[CollectionStore::kSatellites][14],
                              std::time_t utc);
std::string FormatEphemerisFile(const std::uint16_t (&ephemeris)[CollectionStore::kSatellites][45],
                                std::time_t utc);

struct CollectionFileResult {
  bool written = false;
  // What to show: the failure text, or on success "Almanac Data Written
  // to:\n\n" / "Ephemeris Data Written to:\n\n" and the path (information
  // icon). Empty when there was nothing to write.
  std::string message;
  // For the log on success (ephemeris only), with its "\n".
  std::string logLine;
};

// Writes the file as a whole (a temporary file renamed over path), so a
// failure leaves whatever was at path untouched.
CollectionFileResult WriteAlmanacFile(const std::string& path, const CollectionStore& store,
                                      std::time_t utc);
CollectionFileResult WriteEphemerisFile(const std::string& path, const CollectionStore& store,
                                        std::time_t utc);

// The completion of a poll (notifications 1035 and 1036): writes the file
// waiting in the store and clears its path once written. Nothing happens
// when no file waits.
CollectionFileResult WritePendingAlmanacFile(CollectionStore& store, std::time_t utc);
CollectionFileResult WritePendingEphemerisFile(CollectionStore& store, std::time_t utc);

}  // namespace zelvo
