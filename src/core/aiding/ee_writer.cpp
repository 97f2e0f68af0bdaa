/*
 * Builds EE file images from EeFileData in the layout ParseEeImage reads, and writes them to disk.
 * BuildEeImage lays down the 26-byte header, then each satellite block through RawBlock,
 * zlib-compressed and Blowfish-enciphered as options ask, using the key the reader derives. It
 * then pads short images and appends the trailer. WriteEeFile builds the image before touching the
 * file; SealEeImage recomputes the checks of a hand-edited image, and MakeDemoEeData fills
 * EeFileData with fixed synthetic values.
 */
#include "aiding/ee_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "messages/layout.h"
#include "output/output_path.h"
#include "output/text_file_io.h"

namespace zelvo {
namespace {

using u8 = std::uint8_t;

bool Fail(const char** reason, const char* text) {
  if (reason != nullptr) *reason = text;
  return false;
}

// Zero-fills first, so the size always matches EeRawBlockBytes (1 day gives 333 bytes) and entries
// past 6 x days never appear.
void RawBlock(const EeSatBlock& block, int days, std::vector<u8>& raw) {
  raw.assign(static_cast<std::size_t>(EeRawBlockBytes(days)), 0);
  raw[0] = block.status;
  zelvo::PutU16(raw.data() + 1, block.firstRefTime);
  for (int k = 0; k < kEeEntriesPerDay * days; ++k)
    PackEeEntry(block.entries[k], raw.data() + 3 + kEeEntryBytes * k);
}

}  // namespace

void SealEeImage(std::vector<u8>& image) {
  // An image too short to hold a header and a trailer is left unchanged.
  if (image.size() < static_cast<std::size_t>(kEeHeaderBytes + kEeTrailerBytes)) return;
  // The trailer check goes first because the header check XORs bytes 0..23, which include it; the
  // other order would seal a stale value.
  zelvo::PutU16(image.data() + 22, EeXorCheck(image.data() + image.size() - kEeTrailerBytes, 8));
  zelvo::PutU16(image.data() + 24, EeXorCheck(image.data(), 24));
}

bool BuildEeImage(const EeFileData& d, const EeWriteOptions& options, std::vector<u8>& image,
                  const char** reason) {
  const int days = d.Days();
  if (days < 1 || days > kEeMaxDays) return Fail(reason, "number of days not 1..7");
  // Enciphered implies compressed; only Plain skips zlib.
  const bool compressed = options.form != EeBlockForm::Plain;
  const bool enciphered = options.form == EeBlockForm::Enciphered;

  image.assign(kEeHeaderBytes, 0);
  u8* h = image.data();
  h[0] = static_cast<u8>(d.Nibble(ee_flags::kMajorShift) << 4 | d.Nibble(ee_flags::kMinorShift));
  h[1] = static_cast<u8>(d.Nibble(ee_flags::kReservedShift) << 4 | (compressed ? 1 : 0));
  h[2] = static_cast<u8>((enciphered ? 1 : 0) << 4 | days);
  zelvo::PutU16(h + 3, d.startWeek);
  h[5] = d.startDay;
  zelvo::PutU16(h + 6, d.year);
  h[8] = d.month;
  h[9] = d.day;
  zelvo::PutU32(h + 10, d.seconds);
  zelvo::PutU16(h + 14, static_cast<std::uint16_t>(d.wordA));
  zelvo::PutU16(h + 16, static_cast<std::uint16_t>(d.wordB));
  zelvo::PutU32(h + 18, d.longC);
  zelvo::PutU16(h + 22, EeXorCheck(d.trailer, kEeTrailerBytes));
  // Computed after every earlier byte is in place, this trailer check included.
  zelvo::PutU16(h + 24, EeXorCheck(h, 24));

  u8 key[8];
  // The key reads header bytes 8..17 and the trailer, all set by now, so the reader derives the
  // same key.
  EeCipherKey(h, d.trailer, key);
  std::vector<u8> raw, packed;
  for (const EeSatBlock& block : d.blocks) {
    RawBlock(block, days, raw);
    if (!compressed) {
      image.insert(image.end(), raw.begin(), raw.end());
      continue;
    }
    // The changed size makes the reader's inflate-size comparison fail for every block.
    if (options.rawBlockDelta > 0) raw.resize(raw.size() + 1, 0);
    if (options.rawBlockDelta < 0) raw.pop_back();
    uLongf zlength = compressBound(static_cast<uLong>(raw.size()));
    packed.assign(zlength, 0);
    if (compress2(packed.data(), &zlength, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
      return Fail(reason, "compression failed");
    // The block length field is 16 bits, so longer zlib output cannot be recorded.
    if (zlength > 0xFFFF) return Fail(reason, "compressed block too long");
    packed.resize(zlength);
    const int length = static_cast<int>(zlength);
    u8 lengthField[2];
    zelvo::PutU16(lengthField, static_cast<std::uint32_t>(length));
    image.insert(image.end(), lengthField, lengthField + 2);
    if (enciphered) {
      // The same rounding as the reader: L = 100 gives 104 bytes, with the marker at 100..101 and
      // zero fill at 102..103 before enciphering.
      const int padded = (length + 2 + 7) & ~7;
      packed.resize(static_cast<std::size_t>(padded), 0);
      packed[length] = 0xFE;
      // A wrong second marker byte makes the reader reject the block as not deciphering.
      packed[length + 1] = options.badMarker ? 0xEE : 0xED;
      if (!EeEncipher(key, packed.data(), padded)) return Fail(reason, "cipher unavailable");
    }
    image.insert(image.end(), packed.begin(), packed.end());
  }
  // For example, a 900-byte image grows to 1016, so with the 8-byte trailer it reaches the store's
  // 1024-byte minimum. The zeros sit between the last block and the trailer, which the reader
  // allows.
  if (image.size() + kEeTrailerBytes < static_cast<std::size_t>(kEeMinFileBytes))
    image.resize(kEeMinFileBytes - kEeTrailerBytes, 0);
  image.insert(image.end(), d.trailer, d.trailer + kEeTrailerBytes);
  return true;
}

bool WriteEeFile(const char* path, const EeFileData& data, const EeWriteOptions& options,
                 const char** reason) {
  std::vector<u8> image;
  // The image is built first, so a build failure leaves any existing file alone.
  if (!BuildEeImage(data, options, image, reason)) return false;
  if (path == nullptr || ResolveOutput(path).Refused())
    return Fail(reason, "cannot create the file");
  // Replaced as a whole (a device or FIFO written in place): a failed write
  // never leaves half a file.
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (!ReplaceFileContent(path, bytes)) return Fail(reason, "cannot write the file");
  return true;
}

void MakeDemoEeData(int startWeek, int startDay, int days, std::int64_t fileUnixUtc,
                    EeFileData& d) {
  // Zeroing first leaves the compressed and enciphered nibbles, the status bytes, wordA, longC and
  // all unused entries at zero.
  std::memset(&d, 0, sizeof d);
  d.flags = 1u << ee_flags::kMajorShift | 1u << ee_flags::kMinorShift |
            static_cast<std::uint32_t>(days & 0xF) << ee_flags::kDaysShift;
  d.startWeek = static_cast<std::uint16_t>(startWeek);
  d.startDay = static_cast<u8>(startDay);
  const std::time_t t = static_cast<std::time_t>(fileUnixUtc);
  std::tm utc{};
  gmtime_r(&t, &utc);
  d.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
  d.month = static_cast<u8>(utc.tm_mon + 1);
  d.day = static_cast<u8>(utc.tm_mday);
  // Seconds of the UTC day: 01:02:03 gives 3723.
  d.seconds = static_cast<std::uint32_t>(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
  d.wordB = 0x5A3C;
  // The trailer bytes run 0x11, 0x22, ... 0x88.
  for (int i = 0; i < kEeTrailerBytes; ++i) d.trailer[i] = static_cast<u8>(0x11 * (i + 1));
  for (int s = 0; s < kEeSatellites; ++s) {
    EeSatBlock& b = d.blocks[s];
    // Reference time in 16 s units: start day 3 gives 259200 / 16 = 16200.
    b.firstRefTime = static_cast<std::uint16_t>(startDay * 86400 / 16);
    for (int k = 0; k < kEeEntriesPerDay * days && k < kEeMaxEntries; ++k) {
      EeEntry& e = b.entries[k];
      // Each value encodes the satellite and the entry. Satellite index 0 with entry 1 gives v =
      // 1010, so field2 = 1012 and field3 = -1013.
      const int v = (s + 1) * 1000 + k * 10;
      // Bit 7, the valid flag, is set, with status 0.
      e.field1 = 0x80;
      e.field2 = static_cast<std::int16_t>(v + 2);
      e.field3 = static_cast<std::int16_t>(-(v + 3));
      e.field4 = 100000 * (s + 1) + k;
      e.field5 = static_cast<std::int16_t>(v + 5);
      e.field6 = -100000 * (s + 1) - k;
      e.field7 = static_cast<std::int16_t>(v + 7);
      e.field8 = 200000 * (s + 1) + k;
      e.field9 = static_cast<std::int16_t>(v + 9);
      e.field10 = 300000 * (s + 1) + k;
      e.field11 = static_cast<std::int16_t>(v + 11);
      e.field12 = 400000 * (s + 1) + k;
      e.field13 = static_cast<std::int16_t>(v + 13);
      e.field14 = 500000 * (s + 1) + k;
      e.field15 = 600000 * (s + 1) + k;
      e.field16 = static_cast<std::int16_t>(v + 16);
      e.field17 = static_cast<std::int16_t>(v + 17);
      e.field18 = static_cast<u8>(s + 18);
      e.field19 = static_cast<u8>(k + 19);
      e.field20 = static_cast<std::int16_t>(v + 20);
      e.field21 = 700000 * (s + 1) + k;
    }
  }
}

}  // namespace zelvo
