// Extended-ephemeris (EE) files: predicted ephemerides for up to 32 GPS
// satellites over one to seven days, as delivered by the prediction service.
//
// File layout (multi-byte integers big-endian):
//   26-byte header, 32 satellite blocks in PRN order, 8-byte trailer (the
//   file's last 8 bytes).
//   A raw satellite block is 3 + 330 x days bytes: u8 status, u16 first
//   reference time (units of 16 s), then 6 x days entries of 55 bytes.
//   Compressed files store each block as u16 length L and L bytes of zlib
//   data; enciphered files store round-up-to-8(L + 2) bytes of Blowfish
//   (ECB) ciphertext that decipher to the zlib data, 0xFE 0xED and fill.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

constexpr int kEeSatellites = 32;
constexpr int kEeMaxDays = 7;
constexpr int kEeEntriesPerDay = 6;
constexpr int kEeMaxEntries = kEeEntriesPerDay * kEeMaxDays;  // 42
constexpr int kEeEntryBytes = 55;
constexpr int kEeHeaderBytes = 26;
constexpr int kEeTrailerBytes = 8;
constexpr int kEeEntrySpacing = 14400;  // seconds between consecutive entries
constexpr int kEeInflateCapacity = 2860;
constexpr int kEeReadLimit = 100000;  // the loader reads at most this much
constexpr int kEeMinFileBytes = 1024;

// Raw block size for a number of prediction days.
constexpr int EeRawBlockBytes(int days) {
  return 3 + 330 * days;
}

// One predicted ephemeris: the 55-byte file entry split into its fields, in
// file order and at their widths. The program carries them as opaque
// integers; only field1 (bit 7: valid; low bits: status) and field21 (clock
// term that the aiding responder corrects) are looked at.
struct EeEntry {
  std::uint8_t field1;
  std::int16_t field2;
  std::int16_t field3;
  std::int32_t field4;
  std::int16_t field5;
  std::int32_t field6;
  std::int16_t field7;
  std::int32_t field8;
  std::int16_t field9;
  std::int32_t field10;
  std::int16_t field11;
  std::int32_t field12;
  std::int16_t field13;
  std::int32_t field14;
  std::int32_t field15;
  std::int16_t field16;
  std::int16_t field17;
  std::uint8_t field18;
  std::uint8_t field19;
  std::int16_t field20;
  std::int32_t field21;
};

struct EeSatBlock {
  std::uint8_t status;
  std::uint16_t firstRefTime;  // time of ephemeris / 16
  EeEntry entries[kEeMaxEntries];
};

// Packed header nibbles of EeFileData::flags.
namespace ee_flags {
constexpr int kMajorShift = 0;
constexpr int kMinorShift = 4;
constexpr int kReservedShift = 8;
constexpr int kCompressedShift = 12;
constexpr int kEncipheredShift = 16;
constexpr int kDaysShift = 20;
}  // namespace ee_flags

// The content of one EE file, as the store holds it.
struct EeFileData {
  std::uint32_t flags;
  std::uint16_t startWeek;
  std::uint8_t startDay;
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint32_t seconds;
  std::int16_t wordA;
  std::int16_t wordB;
  std::uint32_t longC;
  std::int16_t trailerCheck;
  std::int16_t headerCheck;
  EeSatBlock blocks[kEeSatellites];
  std::uint8_t trailer[kEeTrailerBytes];

  int Nibble(int shift) const { return static_cast<int>((flags >> shift) & 0xF); }
  int Days() const { return Nibble(ee_flags::kDaysShift); }
  bool Compressed() const { return Nibble(ee_flags::kCompressedShift) != 0; }
  bool Enciphered() const { return Nibble(ee_flags::kEncipheredShift) != 0; }
};

// Parses a whole file image into `out`, field by field, stopping at the first
// violation. Returns 0 on success and -1 on failure; on failure `out` holds
// whatever was read up to the violation (the store clears it) and `reason`,
// when given, points to a static text naming the violation. The image is not
// modified.
int ParseEeImage(const std::uint8_t* image, int n, EeFileData& out, const char** reason = nullptr);

// Unpacks / packs one 55-byte entry.
void UnpackEeEntry(const std::uint8_t* in, EeEntry& out);
void PackEeEntry(const EeEntry& in, std::uint8_t* out);

// The two XOR checks: 16-bit words loaded little-endian from `data` (an even
// number of bytes), XORed together.
std::uint16_t EeXorCheck(const std::uint8_t* data, int length);

// The Blowfish key of an enciphered file, built from the header (26 bytes)
// and the trailer (8 bytes). Key layout, byte by byte:
//   0: month (header byte 8)        4: day of month (header byte 9)
//   1: trailer byte 0               5: trailer byte 4
//   2: seconds of day, bits 15..8   6: seconds of day, bits 7..0
//      (header byte 12)                (header byte 13)
//   3: header word B, high byte     7: header word B, low byte
//      (header byte 16)                (header byte 17)
void EeCipherKey(const std::uint8_t* header, const std::uint8_t* trailer, std::uint8_t key[8]);

// Blowfish, ECB, 8-byte key, over `length` bytes (a multiple of 8) in place.
// Each 8-byte unit is read as two 32-bit halves loaded little-endian (left =
// bytes 0-3, right = bytes 4-7) and written back the same way. Return false
// when the cipher library refuses.
bool EeDecipher(const std::uint8_t key[8], std::uint8_t* data, int length);
bool EeEncipher(const std::uint8_t key[8], std::uint8_t* data, int length);

}  // namespace zelvo
