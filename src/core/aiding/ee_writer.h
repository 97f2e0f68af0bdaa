// Writes EE files: plain, compressed, or compressed and enciphered. Used to
// make test files and demonstration files; the reader accepts all it writes.
#pragma once

#include <cstdint>
#include <vector>

#include "aiding/ee_file.h"

namespace zelvo {

enum class EeBlockForm { Plain, Compressed, Enciphered };

struct EeWriteOptions {
  EeBlockForm form = EeBlockForm::Compressed;
  // Deliberate faults, for testing readers: change the length of every raw
  // block by this many bytes before compressing it (+1 appends a zero byte,
  // -1 drops the last byte; compressed forms only), and write a wrong
  // marker after the zlib data of enciphered blocks.
  int rawBlockDelta = 0;
  bool badMarker = false;
};

// Builds the image of `data`. The header fields, the format, reserved and
// days nibbles of data.flags, the first 6 x days entries of every block and
// the trailer are written; the compressed and enciphered nibbles follow
// options.form and both checks are computed. An image under 1024 bytes is
// padded with zeros before the trailer. Returns false (with a reason) when
// the days nibble is not 1..7 or a compressed block does not fit its field.
bool BuildEeImage(const EeFileData& data, const EeWriteOptions& options,
                  std::vector<std::uint8_t>& image, const char** reason = nullptr);

// BuildEeImage, then writes the image to `path`.
bool WriteEeFile(const char* path, const EeFileData& data, const EeWriteOptions& options,
                 const char** reason = nullptr);

// Recomputes the trailer check (from the image's last 8 bytes) and then the
// header check, after header bytes have been changed by hand.
void SealEeImage(std::vector<std::uint8_t>& image);

// Deterministic demonstration content (not real orbits): format 1.1, `days`
// days from GPS week `startWeek`, day `startDay`; every satellite has valid
// entries 4 h apart from midnight (GPS) of the start day; file date and time
// from `fileUnixUtc`.
void MakeDemoEeData(int startWeek, int startDay, int days, std::int64_t fileUnixUtc,
                    EeFileData& out);

}  // namespace zelvo
