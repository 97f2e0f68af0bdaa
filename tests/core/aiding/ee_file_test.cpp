/*
 * Tests the EE file reader, its Blowfish cipher and the store that loads files. Each test builds a
 * file image with the test writer (MakeData then Image), often alters bytes, and loads it through
 * the Load helper or CEeStore::Load. A load returns 1 on success, or 0 with a reason string that
 * the cases match by substring. When a case edits a checked field on purpose, SealEeImage makes
 * the header and trailer checks match again, so only the edited field can cause a rejection.
 * Loaded contents are read through EeShared::file inside store.WithLock.
 */
#include "aiding/ee_file.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aiding/ee_store.h"
#include "aiding/ee_writer.h"
#include "ee_test_util.h"

namespace zelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Image;
using test::Load;
using test::MakeData;

// Writes v big-endian, as the header stores it: Put16(b, 3, 1299) stores 0x05 at b[3] and 0x13 at
// b[4]. Only the low 16 bits of v are kept.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
// Big-endian 32-bit write built from two Put16 calls: 86401 (0x00015181) becomes 00 01 51 81 at
// b[at..at+3].
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

// Turns a null reason, which the loader leaves on success, into readable text, so a failed
// expectation always prints something and find() never runs on null.
std::string Reason(const char* reason) {
  return reason != nullptr ? reason : "(accepted)";
}

// Blowfish with the file's byte order: each 32-bit half is stored
// little-endian. Published vectors are given as big-endian halves.
TEST(EeCipher, PublishedVectorsWithLittleEndianHalves) {
  // key, plain and cipher are published values with the 64-bit block written as two big-endian
  // 32-bit halves.
  struct Vector {
    std::uint64_t key, plain, cipher;
  };
  const Vector vectors[] = {
      {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
      {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
  };
  // Writes each 32-bit half little-endian, with the high half first. For plain 0x1000000000000001
  // this gives 00 00 00 10 | 01 00 00 00.
  auto littleHalves = [](std::uint64_t v) {
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
      b[i] = static_cast<std::uint8_t>(v >> (32 + 8 * i));
      b[4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return b;
  };
  for (const Vector& v : vectors) {
    std::uint8_t key[8];
    // The key needs no reordering: its bytes go in most significant first, as published.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(v.key >> (56 - 8 * i));
    Bytes unit = littleHalves(v.plain);
    ASSERT_TRUE(EeEncipher(key, unit.data(), 8));
    EXPECT_EQ(unit, littleHalves(v.cipher)) << std::hex << v.key;
    ASSERT_TRUE(EeDecipher(key, unit.data(), 8));
    EXPECT_EQ(unit, littleHalves(v.plain)) << std::hex << v.key;
  }
}

// Every form, one and seven days, with extreme field values: the store holds
// exactly what was written.
TEST(EeFile, RoundTripEveryFormAndLength) {
  for (EeBlockForm form : {EeBlockForm::Plain, EeBlockForm::Compressed, EeBlockForm::Enciphered}) {
    for (int days : {1, 7}) {
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", days " << days);
      auto data = MakeData(2300, 6, days);
      // MakeData fills 6 entries per day, so index 6 * days - 1 is the last entry written (5 for
      // one day, 41 for seven). Extreme values there show the last slot is not cut off or
      // sign-mangled.
      EeEntry& extreme = data->blocks[31].entries[6 * days - 1];
      extreme.field1 = 0xFF;
      extreme.field2 = INT16_MIN;
      extreme.field4 = INT32_MIN;
      extreme.field17 = -1;
      extreme.field18 = 0xFF;
      extreme.field21 = -1;
      data->blocks[7].status = 0xA5;
      data->blocks[7].firstRefTime = 0xFFFF;
      data->wordA = -2;
      data->longC = 0xDEADBEEF;

      CEeStore store;
      const char* reason = nullptr;
      ASSERT_EQ(Load(store, Image(*data, form), &reason), 1) << Reason(reason);
      store.WithLock([&](const EeShared& s) {
        const EeFileData& f = s.file;
        EXPECT_EQ(f.Days(), days);
        EXPECT_EQ(f.Compressed(), form != EeBlockForm::Plain);
        EXPECT_EQ(f.Enciphered(), form == EeBlockForm::Enciphered);
        EXPECT_EQ(f.startWeek, 2300);
        EXPECT_EQ(f.startDay, 6);
        EXPECT_EQ(f.year, 2024);
        EXPECT_EQ(f.month, 2);
        EXPECT_EQ(f.day, 29);
        EXPECT_EQ(f.seconds, 43200u);
        EXPECT_EQ(f.wordA, -2);
        EXPECT_EQ(f.wordB, data->wordB);
        EXPECT_EQ(f.longC, 0xDEADBEEFu);
        EXPECT_EQ(0, std::memcmp(f.trailer, data->trailer, 8));
        for (int p = 0; p < kEeSatellites; ++p) {
          EXPECT_EQ(f.blocks[p].status, data->blocks[p].status);
          EXPECT_EQ(f.blocks[p].firstRefTime, data->blocks[p].firstRefTime);
          for (int k = 0; k < kEeMaxEntries; ++k) {
            // want starts zeroed, and only the first 6 * days entries get packed from the source
            // data. Slots past the written days must therefore load as all-zero entries.
            std::uint8_t got[kEeEntryBytes], want[kEeEntryBytes] = {};
            PackEeEntry(f.blocks[p].entries[k], got);
            if (k < 6 * days) PackEeEntry(data->blocks[p].entries[k], want);
            ASSERT_EQ(0, std::memcmp(got, want, kEeEntryBytes))
                << "PRN " << p + 1 << " entry " << k;
          }
        }
      });
    }
  }
}

// Header fields are checked in file order; a violation names its field.
TEST(EeFile, HeaderChecks) {
  auto sparse = MakeData(1300, 0, 1);
  // Zeroing every entry lets the compressed blocks shrink until the whole image is the minimum
  // legal size of 1024 bytes. The length cases below rely on this exact size.
  for (EeSatBlock& b : sparse->blocks) std::memset(b.entries, 0, sizeof b.entries);
  const Bytes base = Image(*sparse, EeBlockForm::Compressed);
  ASSERT_EQ(base.size(), 1024u) << "base image should be exactly the minimum size";

  struct Case {
    const char* name;
    std::function<void(Bytes&)> mutate;
    // seal = true makes the checks valid again after the edit, so the edited field itself must be
    // the cause of any rejection. Unsealed cases test the size limit and the checks themselves.
    bool seal;
    const char* reason;  // null: accepted
  };
  const Case cases[] = {
      {"1024 bytes", [](Bytes&) {}, false, nullptr},
      {"25 bytes", [](Bytes& b) { b.resize(25); }, false, "shorter than 1024"},
      {"1023 bytes", [](Bytes& b) { b.erase(b.end() - 9); }, false, "shorter than 1024"},
      {"format 0x12", [](Bytes& b) { b[0] = 0x12; }, true, "format version"},
      {"format 0x21", [](Bytes& b) { b[0] = 0x21; }, true, "format version"},
      {"reserved flag 1", [](Bytes& b) { b[1] = 0x11; }, true, nullptr},
      {"reserved flag 2", [](Bytes& b) { b[1] = 0x21; }, true, "reserved flag"},
      {"compressed flag 2", [](Bytes& b) { b[1] = 0x02; }, true, "compressed flag"},
      {"enciphered flag 2", [](Bytes& b) { b[2] = 0x21; }, true, "enciphered flag"},
      {"days 0", [](Bytes& b) { b[2] = 0x00; }, true, "days"},
      {"days 8", [](Bytes& b) { b[2] = 0x08; }, true, "days"},
      {"days 15", [](Bytes& b) { b[2] = 0x0F; }, true, "days"},
      {"week 1299", [](Bytes& b) { Put16(b, 3, 1299); }, true, "week"},
      {"week 65535", [](Bytes& b) { Put16(b, 3, 65535); }, true, nullptr},
      {"start day 6", [](Bytes& b) { b[5] = 6; }, true, nullptr},
      {"start day 7", [](Bytes& b) { b[5] = 7; }, true, "start day"},
      {"year 2004", [](Bytes& b) { Put16(b, 6, 2004); }, true, "year"},
      {"year 2005", [](Bytes& b) { Put16(b, 6, 2005); }, true, nullptr},
      {"month 0", [](Bytes& b) { b[8] = 0; }, true, "month"},
      {"month 12", [](Bytes& b) { b[8] = 12; }, true, nullptr},
      {"month 13", [](Bytes& b) { b[8] = 13; }, true, "month"},
      {"day 0", [](Bytes& b) { b[9] = 0; }, true, "day not"},
      {"day 31", [](Bytes& b) { b[9] = 31; }, true, nullptr},
      {"day 32", [](Bytes& b) { b[9] = 32; }, true, "day not"},
      {"seconds 86401", [](Bytes& b) { Put32(b, 10, 86401); }, true, nullptr},
      {"seconds 86402", [](Bytes& b) { Put32(b, 10, 86402); }, true, "seconds"},
      {"first check wins",
       [](Bytes& b) {
         // Two fields are broken at once: week (offset 3) comes before day (offset 9) in the file,
         // so the reason must name the week.
         Put16(b, 3, 1299);
         b[9] = 0;
       },
       true, "week"},
      {"header check", [](Bytes& b) { b[25] ^= 0x01; }, false, "header check"},
      {"header byte without check", [](Bytes& b) { b[15] ^= 0x40; }, false, "header check"},
      {"trailer byte", [](Bytes& b) { b[b.size() - 3] ^= 0x80; }, false, "trailer check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = base;
    c.mutate(image);
    // Sealing runs after the edit, so the checks cover the changed bytes.
    if (c.seal) SealEeImage(image);
    CEeStore store;
    const char* reason = nullptr;
    const int loaded = Load(store, image, &reason);
    if (c.reason == nullptr) {
      EXPECT_EQ(loaded, 1) << Reason(reason);
    } else {
      EXPECT_EQ(loaded, 0);
      // The expected text only has to appear somewhere in the reason, so "day not" matches a
      // longer message.
      EXPECT_NE(Reason(reason).find(c.reason), std::string::npos) << Reason(reason);
      // A rejected image must leave the store empty as well as return 0.
      EXPECT_FALSE(store.IsLoaded());
    }
  }
}

// Faults in the body: blocks that inflate to the wrong size, that do not
// decipher, or that run past the end of the file.
TEST(EeFile, BlockFaults) {
  const auto data = MakeData(2300, 0, 1);
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"inflates one byte long", [&] { return Image(*data, EeBlockForm::Compressed, +1); },
       "inflate"},
      {"inflates one byte short", [&] { return Image(*data, EeBlockForm::Compressed, -1); },
       "inflate"},
      {"enciphered, one byte long", [&] { return Image(*data, EeBlockForm::Enciphered, +1); },
       "inflate"},
      {"marker after deciphering is not FE ED",
       [&] { return Image(*data, EeBlockForm::Enciphered, 0, true); }, "decipher"},
      {"plain file one byte short of its blocks",
       [&] {
         Bytes b = Image(*data, EeBlockForm::Plain);
         b.erase(b.begin() + 100);
         return b;
       },
       "too short for its blocks"},
      {"compressed blocks cut off after 16 blocks",
       [&] {
         Bytes b = Image(*data, EeBlockForm::Compressed);
         std::size_t end = 26;
         // Compressed blocks start after the 26-byte header. Each block is a 2-byte big-endian
         // length followed by that many bytes, so adding 2 + length steps over one block. After 16
         // steps, end points at the 17th block's length field.
         for (int block = 0; block < 16; ++block) end += 2 + (b[end] << 8 | b[end + 1]);
         Bytes cut(b.begin(), b.begin() + static_cast<long>(end));
         cut.insert(cut.end(), b.end() - 8, b.end());  // the next length is 0x1122
         return cut;
       },
       "block beyond the end"},
      {"corrupt zlib data",
       [&] {
         Bytes b = Image(*data, EeBlockForm::Compressed);
         b[26 + 2 + 1] ^= 0xFF;  // zlib header check byte
         return b;
       },
       "inflate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEeStore store;
    const char* reason = nullptr;
    EXPECT_EQ(Load(store, c.make(), &reason), 0);
    EXPECT_NE(Reason(reason).find(c.reason), std::string::npos) << Reason(reason);
  }
}

// The key of an enciphered file comes from month, day, two bytes of the
// seconds of day, header word B and trailer bytes 0 and 4; changing any of
// them (with the checks made right again) breaks deciphering, changing other
// header bytes does not.
TEST(EeFile, CipherKeySources) {
  // The base image is sealed and loads, so any failure below comes from the single byte each case
  // changes.
  const Bytes base = Image(*MakeData(2300, 0, 1), EeBlockForm::Enciphered);
  const std::size_t trailer = base.size() - 8;
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    bool inKey;
  };
  const Case cases[] = {
      {"month", 8, 3, true},
      {"day", 9, 28, true},
      {"seconds bits 15..8", 12, 0x01, true},
      {"seconds bits 7..0", 13, 0x00, true},
      {"word B high", 16, 0x00, true},
      {"word B low", 17, 0x00, true},
      {"trailer byte 0", trailer, 0x00, true},
      {"trailer byte 4", trailer + 4, 0x00, true},
      {"trailer byte 1", trailer + 1, 0x00, false},
      {"year", 7, 0xEA, false},
      {"word A", 14, 0x12, false},
      {"long C", 21, 0x34, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = base;
    // The new value must differ from the old one, or a case could pass without changing the key.
    ASSERT_NE(image[c.offset], c.value);
    image[c.offset] = c.value;
    SealEeImage(image);
    CEeStore store;
    const char* reason = nullptr;
    // Resealing leaves the checks valid. A changed key byte therefore shows up only as a decipher
    // failure (0), while a byte outside the key still loads (1).
    EXPECT_EQ(Load(store, image, &reason), c.inKey ? 0 : 1) << Reason(reason);
  }
}

// Some keys make the cipher library report a weak key (an S-box value that
// repeats). The cipher works with them all the same, and files whose fields
// give such a key must load.
TEST(EeFile, KeyThatTheLibraryCallsWeakStillWorks) {
  auto data = MakeData(2300, 0, 1);
  data->month = 0x02;
  data->day = 0x1D;
  data->seconds = 0x4B15;
  data->wordB = static_cast<std::int16_t>(0x85D3);
  data->trailer[0] = 0x7E;
  data->trailer[4] = 0x86;
  const Bytes image = Image(*data, EeBlockForm::Enciphered);

  std::uint8_t key[8];
  EeCipherKey(image.data(), image.data() + image.size() - 8, key);
  // The key layout traced from the fields: {month, trailer[0], seconds byte 12, word B high, day,
  // trailer[4], seconds byte 13, word B low}. For example, seconds 0x4B15 is stored as 00 00 4B 15
  // at offsets 10..13, which gives key bytes 2 and 6 as 0x4B and 0x15.
  const std::uint8_t expected[8] = {0x02, 0x7E, 0x4B, 0x85, 0x1D, 0x86, 0x15, 0xD3};
  ASSERT_EQ(0, std::memcmp(key, expected, 8));
  gcry_cipher_hd_t handle = nullptr;
  ASSERT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0), 0u);
  // libgcrypt rejects this exact key as weak. This check shows the fixture really reaches that
  // case before the store is asked to load it.
  EXPECT_EQ(gcry_err_code(gcry_cipher_setkey(handle, key, 8)), GPG_ERR_WEAK_KEY);
  gcry_cipher_close(handle);

  CEeStore store;
  const char* reason = nullptr;
  EXPECT_EQ(Load(store, image, &reason), 1) << Reason(reason);
}

// A file kept in the repository, written once: guards the file format and
// the key layout against changes made to reader and writer together.
TEST(EeFile, StoredFixtureLoads) {
  CEeStore store;
  const char* reason = nullptr;
  const std::string path = test::TestDataPath("ee/demo_w2300d3_2days_enciphered.ee");
  ASSERT_EQ(store.Load(path.c_str(), &reason), 1) << Reason(reason);
  const EeInfo info = store.Info();
  EXPECT_EQ(info.startWeek, 2300);
  EXPECT_EQ(info.startDay, 3);
  EXPECT_EQ(info.days, 2);
  store.WithLock([](const EeShared& s) {
    EXPECT_TRUE(s.file.Enciphered());
    // Check values fixed when the fixture was written: 3 * 5400 = 16200.
    EXPECT_EQ(s.file.blocks[4].firstRefTime, 3 * 5400);
    const EeEntry& e = s.file.blocks[4].entries[7];
    EXPECT_EQ(e.field1, 0x80);
    EXPECT_EQ(e.field3, -5073);
    EXPECT_EQ(e.field6, -500007);
    EXPECT_EQ(e.field21, 3500007);
    const std::uint8_t trailer[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(0, std::memcmp(s.file.trailer, trailer, 8));
  });
}

// Any failure, a missing or short file included, leaves nothing loaded even
// after an earlier success; a success forgets which satellites the receiver
// has.
TEST(EeStore, FailedLoadClearsEarlierSuccess) {
  const auto data = MakeData(2300, 0, 1);
  const Bytes good = Image(*data, EeBlockForm::Enciphered);
  const test::TempFile goodFile(good);
  const test::TempFile badFile(Image(*data, EeBlockForm::Enciphered, 0, true));
  const test::TempFile shortFile(Bytes(good.begin(), good.begin() + 1000));
  // The failures are a wrong-marker image, a 1000-byte file (below the 1024 minimum) and a path
  // that cannot be opened.
  const char* failures[] = {badFile.Path(), shortFile.Path(), "/nonexistent/zelvo.ee"};
  for (const char* path : failures) {
    SCOPED_TRACE(path);
    CEeStore store;
    ASSERT_EQ(store.Load(goodFile.Path()), 1);
    // Sets a nonzero mask so the final reload can show that a successful load resets it.
    store.WithLock([](EeShared& s) { s.hasEphMask = 0x0F; });
    EXPECT_EQ(store.Load(path), 0);
    EXPECT_FALSE(store.IsLoaded());
    char text[256];
    EXPECT_FALSE(store.FormatInfo(text, sizeof text, 1709208000));
    EXPECT_STREQ(text, "No EE file is loaded.");
    const EeInfo info = store.Info();
    // All three info fields must be zero, and the test expects this sum to be 0.
    EXPECT_EQ(info.startWeek + info.startDay + info.days, 0);
    store.WithLock([](const EeShared& s) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&s.file);
      // Byte by byte, to show the failed load wiped the whole file record, not only the loaded
      // flag.
      for (std::size_t i = 0; i < sizeof s.file; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    });
    ASSERT_EQ(store.Load(goodFile.Path()), 1);
    // The mask set before the failed load does not survive the next successful load.
    store.WithLock([](const EeShared& s) { EXPECT_EQ(s.hasEphMask, 0u); });
  }
}

// Only the first 100,000 bytes of a file are read, and the trailer is the
// last 8 of those.
TEST(EeStore, ReadsOnlyTheFirst100000Bytes) {
  const auto data = MakeData(2300, 0, 7);
  Bytes image = Image(*data, EeBlockForm::Plain);
  ASSERT_LT(image.size(), 100000u);
  const Bytes trailer(image.end() - 8, image.end());
  // The image is rebuilt: the trailer is removed, the body is padded with zeros to 99,992 bytes,
  // and the trailer is put back so it fills bytes 99,992 to 99,999.
  image.resize(image.size() - 8);
  image.resize(100000 - 8, 0);
  image.insert(image.end(), trailer.begin(), trailer.end());
  // Eight more bytes after the 100,000 limit. If the reader took the last 8 bytes of the whole
  // file, the trailer would read as these bytes instead.
  image.insert(image.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  const test::TempFile file(image);
  CEeStore store;
  const char* reason = nullptr;
  // The load succeeds even with zero padding between the last block and the trailer, and the
  // trailer loaded is the one that ends the first 100,000 bytes.
  ASSERT_EQ(store.Load(file.Path(), &reason), 1) << Reason(reason);
  store.WithLock(
      [&](const EeShared& s) { EXPECT_EQ(0, std::memcmp(s.file.trailer, trailer.data(), 8)); });
}

}  // namespace
}  // namespace zelvo
