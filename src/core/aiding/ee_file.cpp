/*
 * Decodes EE file images into EeFileData and supplies the entry packing, XOR check, key building
 * and Blowfish routines that the writer reuses. ParseEeImage reads the big-endian header with the
 * U16/U32 helpers and checks each field as it goes. It then verifies both XOR sums and walks the
 * 32 satellite blocks: raw blocks are unpacked directly, while compressed ones pass through one
 * Inflater, after being deciphered first when the enciphered flag is set. Deciphering goes through
 * BlowfishEcb, which sets up libgcrypt once and byte-swaps each 4-byte half so the library's
 * big-endian units match the file's little-endian ones.
 */
#include "aiding/ee_file.h"

#include "messages/layout.h"

#define ZLIB_CONST
#include <gcrypt.h>
#include <zlib.h>

#include <cstring>
#include <utility>
#include <vector>

namespace zelvo {
namespace {

using u8 = std::uint8_t;

// Big-endian readers: bytes 0x12 0x34 give 0x1234. The signed forms reinterpret the same bits, so
// bytes 0xFF 0xFE read as -2.
std::uint16_t U16(const u8* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::int16_t S16(const u8* p) {
  return static_cast<std::int16_t>(U16(p));
}
std::uint32_t U32(const u8* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::int32_t S32(const u8* p) {
  return static_cast<std::int32_t>(U32(p));
}

// Sets the reason only when the caller asked for one; -1 is ParseEeImage's failure result.
int Fail(const char** reason, const char* text) {
  if (reason != nullptr) *reason = text;
  return -1;
}

// ORs rather than assigns, so the flags word must start at zero; LoadImage clears the whole file
// before parsing.
void SetNibble(std::uint32_t& flags, int shift, int value) {
  flags |= static_cast<std::uint32_t>(value & 0xF) << shift;
}

// Fills only the first 6 x days entries; later entries keep whatever the block already held. For
// example, 2 days gives 12 entries at offsets 3, 58, ... 608.
void UnpackRawBlock(const u8* raw, int days, EeSatBlock& block) {
  block.status = raw[0];
  block.firstRefTime = U16(raw + 1);
  for (int k = 0; k < kEeEntriesPerDay * days; ++k)
    UnpackEeEntry(raw + 3 + kEeEntryBytes * k, block.entries[k]);
}

// One zlib inflater for all blocks of a file.
class Inflater {
 public:
  // A failed init leaves m_Ok false, and every later Inflate then returns -1.
  Inflater() { m_Ok = inflateInit(&m_Stream) == Z_OK; }
  ~Inflater() {
    if (m_Ok) inflateEnd(&m_Stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates `length` bytes in one call; returns the number of bytes made, or
  // -1 when zlib reports anything but "ok" or "stream end".
  int Inflate(const u8* data, int length, u8* out, int capacity) {
    // Resetting before each block makes every block its own zlib stream, decoded in a single call.
    // Output beyond `capacity` is not produced, so the caller's size comparison then fails.
    if (!m_Ok || inflateReset(&m_Stream) != Z_OK) return -1;
    m_Stream.next_in = data;
    m_Stream.avail_in = static_cast<uInt>(length);
    m_Stream.next_out = out;
    m_Stream.avail_out = static_cast<uInt>(capacity);
    const int rc = inflate(&m_Stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return -1;
    // Bytes produced are the capacity less the room left.
    return capacity - static_cast<int>(m_Stream.avail_out);
  }

 private:
  z_stream m_Stream{};
  bool m_Ok = false;
};

// The lambda runs once per process as a function-local static, and later calls return the cached
// result. When no other code has finished libgcrypt setup, it turns secure memory off and marks
// initialization finished, which the library needs before ciphers are used.
bool CipherLibraryReady() {
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  return ready;
}

// The library loads the two halves of a unit big-endian; the files store
// them little-endian. Reversing each 4-byte half converts between the two.
void SwapHalves(u8* data, int length) {
  // Reverses the bytes within each 4-byte group, so 01 02 03 04 becomes 04 03 02 01. A trailing
  // group of under 4 bytes is left alone, and running the function twice restores the original
  // order.
  for (int i = 0; i + 4 <= length; i += 4) {
    std::swap(data[i], data[i + 3]);
    std::swap(data[i + 1], data[i + 2]);
  }
}

bool BlowfishEcb(const u8 key[8], u8* data, int length, bool decipher) {
  // ECB works on whole 8-byte units, so a length that is not a multiple of 8 is refused before any
  // library call.
  if (data == nullptr || length < 0 || length % 8 != 0 || !CipherLibraryReady()) return false;
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
  // The library flags keys whose S-boxes repeat a value as weak; the cipher
  // itself works with them, and the files use whatever key their fields give.
  gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
  gcry_error_t err = gcry_cipher_setkey(handle, key, 8);
  // Setkey may still report the key as weak; that code counts as success so the key is used.
  if (gcry_err_code(err) == GPG_ERR_WEAK_KEY) err = 0;
  if (err == 0) {
    // Swaps into library order, runs the cipher over all bytes in place, then swaps back so the
    // caller sees file byte order.
    SwapHalves(data, length);
    const std::size_t n = static_cast<std::size_t>(length);
    err = decipher ? gcry_cipher_decrypt(handle, data, n, nullptr, 0)
                   : gcry_cipher_encrypt(handle, data, n, nullptr, 0);
    SwapHalves(data, length);
  }
  // The handle is closed on both the success and the failure path.
  gcry_cipher_close(handle);
  return err == 0;
}

}  // namespace

// The offsets cover exactly 55 bytes: the last field, an int32 at 51, ends at byte 55.
void UnpackEeEntry(const u8* p, EeEntry& e) {
  e.field1 = p[0];
  e.field2 = S16(p + 1);
  e.field3 = S16(p + 3);
  e.field4 = S32(p + 5);
  e.field5 = S16(p + 9);
  e.field6 = S32(p + 11);
  e.field7 = S16(p + 15);
  e.field8 = S32(p + 17);
  e.field9 = S16(p + 21);
  e.field10 = S32(p + 23);
  e.field11 = S16(p + 27);
  e.field12 = S32(p + 29);
  e.field13 = S16(p + 33);
  e.field14 = S32(p + 35);
  e.field15 = S32(p + 39);
  e.field16 = S16(p + 43);
  e.field17 = S16(p + 45);
  e.field18 = p[47];
  e.field19 = p[48];
  e.field20 = S16(p + 49);
  e.field21 = S32(p + 51);
}

// Mirrors UnpackEeEntry offset for offset and width for width.
void PackEeEntry(const EeEntry& e, u8* p) {
  auto p16 = [](u8* q, std::int16_t v) { zelvo::PutU16(q, static_cast<std::uint16_t>(v)); };
  auto p32 = [](u8* q, std::int32_t v) { zelvo::PutU32(q, static_cast<std::uint32_t>(v)); };
  p[0] = e.field1;
  p16(p + 1, e.field2);
  p16(p + 3, e.field3);
  p32(p + 5, e.field4);
  p16(p + 9, e.field5);
  p32(p + 11, e.field6);
  p16(p + 15, e.field7);
  p32(p + 17, e.field8);
  p16(p + 21, e.field9);
  p32(p + 23, e.field10);
  p16(p + 27, e.field11);
  p32(p + 29, e.field12);
  p16(p + 33, e.field13);
  p32(p + 35, e.field14);
  p32(p + 39, e.field15);
  p16(p + 43, e.field16);
  p16(p + 45, e.field17);
  p[47] = e.field18;
  p[48] = e.field19;
  p16(p + 49, e.field20);
  p32(p + 51, e.field21);
}

// Pairs bytes little-endian and XORs the pairs: 01 02 03 04 gives 0x0201 ^ 0x0403 = 0x0602. With
// an odd length the last byte is skipped, and a zero length gives 0.
std::uint16_t EeXorCheck(const u8* data, int length) {
  std::uint16_t x = 0;
  for (int i = 0; i + 1 < length; i += 2)
    x ^= static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
  return x;
}

// `header` must hold at least 18 bytes and `trailer` at least 5. Because the trailer feeds the
// key, the trailer has to be read before any block can be deciphered.
void EeCipherKey(const u8* header, const u8* trailer, u8 key[8]) {
  key[0] = header[8];
  key[1] = trailer[0];
  key[2] = header[12];
  key[3] = header[16];
  key[4] = header[9];
  key[5] = trailer[4];
  key[6] = header[13];
  key[7] = header[17];
}

bool EeDecipher(const u8 key[8], u8* data, int length) {
  return BlowfishEcb(key, data, length, true);
}

bool EeEncipher(const u8 key[8], u8* data, int length) {
  return BlowfishEcb(key, data, length, false);
}

// On failure `d` keeps every field read so far. Flags are ORed in, so `d` must arrive zeroed.
int ParseEeImage(const u8* p, int n, EeFileData& d, const char** reason) {
  // The header alone is 26 bytes, so 25 or fewer cannot hold it.
  if (p == nullptr || n <= 25) return Fail(reason, "file too short for a header");

  // Header fields in file order; each is stored as it is read.
  const int major = p[0] >> 4, minor = p[0] & 0xF;
  // The nibbles are stored before they are checked, so a rejected file still shows what its header
  // said.
  SetNibble(d.flags, ee_flags::kMajorShift, major);
  SetNibble(d.flags, ee_flags::kMinorShift, minor);
  if (major != 1 || minor != 1) return Fail(reason, "format version is not 1.1");
  const int reserved = p[1] >> 4, compressed = p[1] & 0xF;
  SetNibble(d.flags, ee_flags::kReservedShift, reserved);
  SetNibble(d.flags, ee_flags::kCompressedShift, compressed);
  if (reserved > 1) return Fail(reason, "bad reserved flag");
  if (compressed > 1) return Fail(reason, "bad compressed flag");
  const int enciphered = p[2] >> 4, days = p[2] & 0xF;
  SetNibble(d.flags, ee_flags::kEncipheredShift, enciphered);
  SetNibble(d.flags, ee_flags::kDaysShift, days);
  if (enciphered > 1) return Fail(reason, "bad enciphered flag");
  if (days < 1 || days > kEeMaxDays) return Fail(reason, "number of prediction days not 1..7");
  d.startWeek = U16(p + 3);
  if (d.startWeek < 1300) return Fail(reason, "start week before 1300");
  d.startDay = p[5];
  if (d.startDay > 6) return Fail(reason, "start day of week above 6");
  d.year = U16(p + 6);
  if (d.year <= 2004) return Fail(reason, "year not after 2004");
  d.month = p[8];
  if (d.month < 1 || d.month > 12) return Fail(reason, "month not 1..12");
  d.day = p[9];
  if (d.day < 1 || d.day > 31) return Fail(reason, "day not 1..31");
  d.seconds = U32(p + 10);
  if (d.seconds > 86401) return Fail(reason, "seconds of day above 86401");
  d.wordA = S16(p + 14);
  d.wordB = S16(p + 16);
  d.longC = U32(p + 18);
  d.trailerCheck = S16(p + 22);
  d.headerCheck = S16(p + 24);

  // The header check covers bytes 0..23, which include the stored trailer check at 22..23.
  if (EeXorCheck(p, 24) != static_cast<std::uint16_t>(d.headerCheck))
    return Fail(reason, "header check mismatch");
  const int raw = EeRawBlockBytes(days);
  // Only a raw file has a known size: 32 blocks of 3 + 330 x days bytes plus header and trailer.
  // For example, 7 days needs 32 x 2313 + 34 = 74050 bytes.
  if (compressed == 0 && n < kEeSatellites * raw + kEeHeaderBytes + kEeTrailerBytes)
    return Fail(reason, "file too short for its blocks");
  // The trailer is always the last 8 of the n bytes given, wherever the blocks end.
  std::memcpy(d.trailer, p + n - kEeTrailerBytes, kEeTrailerBytes);
  if (EeXorCheck(d.trailer, kEeTrailerBytes) != static_cast<std::uint16_t>(d.trailerCheck))
    return Fail(reason, "trailer check mismatch");

  std::int64_t cursor = kEeHeaderBytes;
  if (compressed == 0) {
    for (int s = 0; s < kEeSatellites; ++s, cursor += raw)
      UnpackRawBlock(p + cursor, days, d.blocks[s]);
  } else {
    Inflater inflater;
    u8 key[8];
    // The key is built once per file from the header and the trailer just read.
    EeCipherKey(p, d.trailer, key);
    std::vector<u8> plain;
    u8 out[kEeInflateCapacity];
    for (int s = 0; s < kEeSatellites; ++s) {
      // Needs room for the 2-byte length field plus at least one more byte.
      if (cursor + 3 > n) return Fail(reason, "block length beyond the end of the file");
      const int length = U16(p + cursor);
      if (cursor + 2 + length + 1 > n) return Fail(reason, "block beyond the end of the file");
      const u8* zdata = p + cursor + 2;
      if (enciphered != 0) {
        // Rounds L + 2 (zlib data plus the two marker bytes) up to a multiple of 8. For L = 100:
        // 102, then 109 & ~7 = 104, so 104 bytes are copied and deciphered, and indexes 100 and
        // 101 must then hold 0xFE 0xED.
        const int padded = (length + 2 + 7) & ~7;
        if (cursor + padded + 3 > n) return Fail(reason, "block beyond the end of the file");
        // Deciphering works on a copy because the image is const.
        plain.assign(p + cursor + 2, p + cursor + 2 + padded);
        if (!EeDecipher(key, plain.data(), padded)) return Fail(reason, "cipher unavailable");
        if (plain[length] != 0xFE || plain[length + 1] != 0xED)
          return Fail(reason, "block does not decipher");
        zdata = plain.data();
        // The cursor skips the padded ciphertext, not just L, since fill bytes follow the marker.
        cursor += 2 + padded;
      } else {
        cursor += 2 + length;
      }
      // Each block must inflate to exactly the raw block size. Only the first L bytes are fed in,
      // so the marker and fill never reach zlib.
      if (inflater.Inflate(zdata, length, out, kEeInflateCapacity) != raw)
        return Fail(reason, "block does not inflate to its size");
      UnpackRawBlock(out, days, d.blocks[s]);
    }
  }
  // The blocks must end before the trailer starts; any bytes between them are accepted.
  if (cursor + kEeTrailerBytes > n) return Fail(reason, "no room for the trailer");
  return 0;
}

}  // namespace zelvo
