/*
 * Checks that DecodeTyped turns a message from its kind table into the same TypedRecord whether it
 * comes as big-endian binary (a 16-bit class/id number, then fields) or as a text line
 * "177,class,id,values". The Forms helper builds the binary bytes, the text line and the expected
 * record data in step from one list of values, so each test only states the values. The record
 * keeps fields in host byte order, clamps counted arrays to their room and leaves zero bytes past
 * its size. Further tests cover kind lookup, unknown numbers, and short, oversized or malformed
 * input.
 */
#include "messages/typed_message.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ZelvoProtocolLib;
using T = TypedFieldType;

// Builds the binary form, the text form and the expected record data of one
// message side by side.
class Forms {
 public:
  explicit Forms(std::uint16_t classId) {
    // The class id goes on the wire big-endian and into the text as its high and low bytes. It
    // adds nothing to the record data, which holds it in classId instead.
    U16Wire(classId);
    Text("177,%u,%u", classId >> 8, classId & 0xFFu);
  }

  void U8(std::uint8_t v) {
    binary.push_back(v);
    Host(v);
    Text(",%u", v);
  }
  void U16(std::uint16_t v) {
    U16Wire(v);
    Host(v);
    Text(",%u", v);
  }
  void U32(std::uint32_t v) {
    U32Wire(v);
    Host(v);
    Text(",%u", v);
  }
  void I32(std::int32_t v) {
    U32Wire(static_cast<std::uint32_t>(v));
    Host(v);
    Text(",%d", v);
  }
  void Chars(const std::string& s, std::size_t n) {
    // Wire and record get exactly n characters, cut or NUL-padded. The text carries the string as
    // given, so an empty one leaves just a comma.
    std::string padded = s.substr(0, n);
    padded.resize(n, '\0');
    binary.insert(binary.end(), padded.begin(), padded.end());
    data.insert(data.end(), padded.begin(), padded.end());
    text += "," + s;
  }
  // A counted array as it travels (count, then count bytes) and as it is
  // kept (count clamped to room, then room bytes).
  void Counted(int countWidth, const std::vector<std::uint8_t>& bytes, std::size_t room) {
    // Wire and text carry the true count and every byte. The record keeps the count clamped to
    // room, then room bytes zero-filled: for 40 bytes with room 32, the wire count is 40 and the
    // kept count 32.
    const auto count = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t kept = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(room));
    if (countWidth == 2) {
      U16Wire(static_cast<std::uint16_t>(count));
      Host(static_cast<std::uint16_t>(kept));
    } else {
      U32Wire(count);
      Host(kept);
    }
    Text(",%u", count);
    for (std::size_t i = 0; i < room; ++i) data.push_back(i < kept ? bytes[i] : 0);
    for (std::uint8_t b : bytes) {
      binary.push_back(b);
      Text(",%u", b);
    }
  }
  // The CRLF is not part of text, so text.size() is exactly what a text decode should consume.
  std::string Line() const { return text + "\r\n"; }

  std::vector<std::uint8_t> binary;
  std::string text;
  std::vector<std::uint8_t> data;

 private:
  void U16Wire(std::uint16_t v) {
    // Wire numbers are big-endian, so 0x1234 goes out as 12 then 34.
    binary.push_back(static_cast<std::uint8_t>(v >> 8));
    binary.push_back(static_cast<std::uint8_t>(v));
  }
  void U32Wire(std::uint32_t v) {
    U16Wire(static_cast<std::uint16_t>(v >> 16));
    U16Wire(static_cast<std::uint16_t>(v));
  }
  template <typename V>
  void Host(V v) {
    std::uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    data.insert(data.end(), b, b + sizeof v);
  }
  // The format is argument 2 because this counts as argument 1. Each fragment is a single short
  // number, so 64 bytes suffice.
  __attribute__((format(printf, 2, 3))) void Text(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
  }
};

void ExpectRecord(const TypedRecord& r, std::uint16_t classId,
                  const std::vector<std::uint8_t>& data) {
  EXPECT_EQ(r.classId, classId);
  ASSERT_EQ(r.size, data.size());
  EXPECT_EQ(std::vector<std::uint8_t>(r.data, r.data + r.size), data);
  // Every byte past size up to kTypedDataCapacity must be zero, so stale data from an earlier
  // decode would show.
  for (std::size_t i = r.size; i < kTypedDataCapacity; ++i) ASSERT_EQ(r.data[i], 0) << i;
}

// Decodes both forms and checks that each gives the expected record and
// consumes its whole message (the text form up to its line end).
void ExpectBothForms(const Forms& f, std::uint16_t classId) {
  TypedRecord fromBinary, fromText;
  // A binary decode must consume the whole message, while a text decode stops before the line end.
  EXPECT_EQ(DecodeTyped(f.binary.data(), f.binary.size(), fromBinary, false),
            static_cast<int>(f.binary.size()));
  const std::string line = f.Line();
  EXPECT_EQ(DecodeTyped(line.data(), line.size(), fromText, true), static_cast<int>(f.text.size()));
  ExpectRecord(fromBinary, classId, f.data);
  ExpectRecord(fromText, classId, f.data);
  EXPECT_EQ(fromBinary, fromText);
}

TEST(TypedMessage, FirstExampleKindBinaryAndTextGiveTheSameRecord) {
  // Three U32, one U16, seven U8, two U16, two U8, one U16, one U8.
  Forms f(0x0101);
  f.U32(0x01020304);
  f.U32(0xFFFFFFFF);
  f.U32(7);
  f.U16(0xBEEF);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 255}) f.U8(v);
  f.U16(2);
  f.U16(65535);
  f.U8(8);
  f.U8(9);
  f.U16(0x1234);
  f.U8(0xFE);
  // The field bytes are 12 + 2 + 7 + 4 + 2 + 2 + 1 = 30, after the 2-byte number.
  ASSERT_EQ(f.binary.size(), 2u + 30u);
  EXPECT_EQ(f.Line(),
            "177,1,1,16909060,4294967295,7,48879,1,2,3,4,5,6,255,2,65535,8,9,4660,254\r\n");
  ExpectBothForms(f, 0x0101);
}

TEST(TypedMessage, SecondExampleKindLayout) {
  // Four U8, six U16, one U32, two I32, two U8, two U16, one I32, one U16,
  // one U8, one I32, one U16, one I32, one U8, three U16, two U8, then ten
  // groups of three U8.
  Forms f(0x0201);
  // A running counter times a fixed step gives each field a distinct value, and the casts wrap it
  // to the field width.
  std::uint32_t n = 1;
  auto u8 = [&] { f.U8(static_cast<std::uint8_t>(n++ * 13)); };
  auto u16 = [&] { f.U16(static_cast<std::uint16_t>(n++ * 4099)); };
  auto i32 = [&] { f.I32(-static_cast<std::int32_t>(n++ * 100003)); };
  for (int i = 0; i < 4; ++i) u8();
  for (int i = 0; i < 6; ++i) u16();
  f.U32(0xCAFEF00D);
  i32(), i32(), u8(), u8(), u16(), u16(), i32(), u16(), u8(), i32(), u16(), i32(), u8();
  u16(), u16(), u16(), u8(), u8();
  for (int group = 0; group < 10; ++group) u8(), u8(), u8();
  ASSERT_EQ(f.binary.size(), 2u + 90u);
  ExpectBothForms(f, 0x0201);
}

TEST(TypedMessage, RecognisesExactlyTheListedNumbers) {
  std::set<unsigned> expected;
  auto range = [&](unsigned first, unsigned last) {
    for (unsigned id = first; id <= last; ++id) expected.insert(id);
  };
  range(0x0101, 0x0106), range(0x0201, 0x0206), range(0x8001, 0x8001);
  range(0x8101, 0x8107), range(0x8201, 0x8204), range(0x8301, 0x8303);
  range(0x8401, 0x8408), range(0x8501, 0x8504), range(0x8601, 0x8601);
  range(0x8701, 0x8704), range(0x8801, 0x8801), range(0x8901, 0x8902);
  range(0x8A01, 0x8A03), range(0xFF01, 0xFF01);
  // All 65536 numbers are looked up. FindTypedKind must find exactly the listed ranges and return
  // a kind carrying the same number.
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    const TypedKind* k = FindTypedKind(static_cast<std::uint16_t>(id));
    ASSERT_EQ(k != nullptr, expected.count(id) == 1) << std::hex << id;
    if (k != nullptr) {
      EXPECT_EQ(k->classId, id);
    }
  }
  EXPECT_EQ(TypedKinds().size(), expected.size());
  for (unsigned id : {0x8A01u, 0x8A02u, 0x8A03u, 0xFF01u})
    EXPECT_TRUE(FindTypedKind(static_cast<std::uint16_t>(id))->fields.empty());
}

// Every kind, with varied values: negative and extreme numbers, character
// fields of every length from empty to full, counted arrays from empty to
// full.
TEST(TypedMessage, EveryKindBinaryAndTextGiveTheSameRecord) {
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(20070227);
  const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (const TypedKind& kind : TypedKinds()) {
    for (int round = 0; round < 8; ++round) {
      Forms f(kind.classId);
      auto value = [&]() -> std::uint32_t {
        // Round 0 draws only boundary values so each kind meets them; later rounds use full random
        // words cut to each field's width.
        return round == 0 ? extremes[rng() % std::size(extremes)]
                          : static_cast<std::uint32_t>(rng());
      };
      for (const TypedField& field : kind.fields) {
        switch (field.type) {
          case T::kU8:
            for (int i = 0; i < field.n; ++i) f.U8(static_cast<std::uint8_t>(value()));
            break;
          case T::kU16:
            for (int i = 0; i < field.n; ++i) f.U16(static_cast<std::uint16_t>(value()));
            break;
          case T::kU32:
            for (int i = 0; i < field.n; ++i) f.U32(value());
            break;
          case T::kI32:
            for (int i = 0; i < field.n; ++i) f.I32(static_cast<std::int32_t>(value()));
            break;
          case T::kChars: {
            // Lengths run from 0 to n, so both empty and full fields occur.
            std::string s(rng() % (field.n + 1u), ' ');
            for (char& c : s) c = "ABCxyz0189_-.:/"[rng() % 15];
            f.Chars(s, field.n);
            break;
          }
          case T::kCountedU16:
          case T::kCountedU32: {
            // Array lengths stay within room here; overlong arrays are covered by their own test.
            std::vector<std::uint8_t> bytes(rng() % (field.n + 1u));
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            f.Counted(field.type == T::kCountedU16 ? 2 : 4, bytes, field.n);
            break;
          }
        }
      }
      SCOPED_TRACE(f.Line());
      // TypedDataSize must equal the size of the record layout the helper built for this kind.
      ASSERT_EQ(TypedDataSize(kind), f.data.size());
      ExpectBothForms(f, kind.classId);
    }
  }
}

TEST(TypedMessage, OverlongCountedArrayKeepsItsRoomAndTheFieldsAfterIt) {
  // 0x8106: U16, a U16-counted array of room 32, an 8-character field.
  std::vector<std::uint8_t> bytes(40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(100 + i);
  Forms f(0x8106);
  f.U16(513);
  f.Counted(2, bytes, 32);
  f.Chars("TAIL", 8);
  ExpectBothForms(f, 0x8106);
  TypedRecord r;
  DecodeTyped(f.binary.data(), f.binary.size(), r, false);
  std::uint16_t kept;
  // The U16 sits at offset 0, the kept count at 2, the 32 array bytes at 4 and the characters at
  // 36. The count reads 32, and the character field is still taken from the wire after all 40
  // array bytes.
  std::memcpy(&kept, r.data + 2, 2);
  EXPECT_EQ(kept, 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data + 2 + 2 + 32)), "TAIL");
}

TEST(TypedMessage, UnknownNumberConsumesItsLeadAndLeavesTheRecord) {
  TypedRecord r;
  const std::uint8_t known[] = {0x82, 0x02, 1, 2, 3, 4, 5, 6, 7, 8};
  // Decoding a known kind first fills the record, so the unknown decodes can be checked to leave
  // it unchanged.
  ASSERT_EQ(DecodeTyped(known, sizeof known, r, false), 10);
  const TypedRecord before = r;

  const std::uint8_t binary[] = {0x03, 0x01, 9, 9, 9};
  // Binary consumes only the 2-byte number, and text consumes "177,3,1," (eight characters).
  EXPECT_EQ(DecodeTyped(binary, sizeof binary, r, false), 2);
  EXPECT_EQ(r, before);
  const char text[] = "177,3,1,9,9,9\r\n";
  EXPECT_EQ(DecodeTyped(text, sizeof text - 1, r, true), 8);
  EXPECT_EQ(r, before);
}

TEST(TypedMessage, KindsWithoutFieldsConsumeOnlyTheirNumber) {
  TypedRecord r;
  const std::uint8_t binary[] = {0x8A, 0x02, 0x55};
  // Binary stops after the 2-byte number. Text consumes "177,255,1," and leaves the 7 unread.
  EXPECT_EQ(DecodeTyped(binary, sizeof binary, r, false), 2);
  EXPECT_EQ(r.classId, 0x8A02);
  EXPECT_EQ(r.size, 0);
  const char text[] = "177,255,1,7\r\n";
  EXPECT_EQ(DecodeTyped(text, sizeof text - 1, r, true), 10);
  EXPECT_EQ(r.classId, 0xFF01);
}

// Kind 0x0105: U32, two I32, U16 (14 bytes).
std::vector<std::uint8_t> Data0105(std::uint32_t a, std::int32_t b, std::int32_t c,
                                   std::uint16_t d) {
  // This is the host-order layout of kind 0x0105 as the record keeps it.
  std::vector<std::uint8_t> out(14);
  std::memcpy(&out[0], &a, 4);
  std::memcpy(&out[4], &b, 4);
  std::memcpy(&out[8], &c, 4);
  std::memcpy(&out[12], &d, 2);
  return out;
}

TEST(TypedMessage, TextNumbersAreCutToTheirFieldWidth) {
  struct Case {
    const char* line;
    int consumed;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"177,1,5,4294967296,-1,2147483648,65537\r\n", 38, Data0105(0, -1, INT32_MIN, 1)},
      {"177,1,5,-1,4294967295,-2147483648,-1\r\n", 36, Data0105(0xFFFFFFFF, -1, INT32_MIN, 0xFFFF)},
      {"177,1,5,12abc,+7,x,3", 20, Data0105(12, 7, 0, 3)},    // junk after digits, no digits
      {"177,1,5,7\r\n,8,9,10\r\n", 9, Data0105(7, 0, 0, 0)},  // reading ends at the line end
      {"177,1,5,7,8", 11, Data0105(7, 8, 0, 0)},              // text ends early
      {"177,1,5, 7, -8,,10\n", 18, Data0105(7, -8, 0, 10)},   // blanks before numbers
      {"177,257,261,1,2,3,4\r\n", 19, Data0105(1, 2, 3, 4)},  // class and id cut to a byte
  };
  // Numbers keep their low bits: 4294967296 gives 0, 2147483648 in an I32 gives INT32_MIN, 65537
  // in a U16 gives 1, and -1 fills a U32 or U16 with ones. Class 257 and id 261 reduce to 1 and 5.
  for (const Case& c : cases) {
    TypedRecord r;
    EXPECT_EQ(DecodeTyped(c.line, std::strlen(c.line), r, true), c.consumed) << c.line;
    ExpectRecord(r, 0x0105, c.data);
  }
}

TEST(TypedMessage, TextCharacterFieldEndsAtCommaBlankOrLineEnd) {
  // 0x0204: U16, U8, 16 characters.
  struct Case {
    const char* line;
    int consumed;
    const char* chars;  // up to 16 characters kept
  } cases[] = {
      {"177,2,4,1,2,GSW3.2.5\r\n", 20, "GSW3.2.5"},
      {"177,2,4,1,2,ABC DEF\r\n", 15, "ABC"},  // stops at the blank, does not pass it
      {"177,2,4,1,2,ABC,DEF\r\n", 16, "ABC"},
      {"177,2,4,1,2,ABCDEFGHIJKLMNOPQRS\r\n", 31, "ABCDEFGHIJKLMNOP"},
      {"177,2,4,1,2\r\n", 11, ""},
  };
  // A comma ends the character field and is consumed, a blank ends it unconsumed, and past sixteen
  // characters the rest is consumed but not kept.
  for (const Case& c : cases) {
    TypedRecord r;
    EXPECT_EQ(DecodeTyped(c.line, std::strlen(c.line), r, true), c.consumed) << c.line;
    EXPECT_EQ(r.classId, 0x0204);
    // In kind 0x0204 the U16 sits at 0, the U8 at 2 and the characters from 3.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data + 3),
                          strnlen(reinterpret_cast<const char*>(r.data + 3), 16)),
              c.chars)
        << c.line;
  }
  // The length bound holds without a NUL in the text.
  const char unterminated[] = {'1', '7', '7', ',', '2', ',', '4',
                               ',', '1', ',', '2', ',', 'A', 'B'};
  TypedRecord r;
  // Only 13 of the 14 bytes are passed, so the A is read and the B is not.
  EXPECT_EQ(DecodeTyped(unterminated, 13, r, true), 13);
  EXPECT_EQ(r.data[3], 'A');
  EXPECT_EQ(r.data[4], 0);
}

TEST(TypedMessage, ShortBinaryReadsMissingFieldsAsZero) {
  TypedRecord r;
  const std::uint8_t binary[] = {0x01, 0x05, 0x00, 0x00, 0x01, 0x02, 0xFF};
  // The U32 gets 00 00 01 02 = 0x0102, and the I32 gets only its first byte FF, giving 0xFF000000.
  // The remaining fields stay zero, and all seven bytes are consumed.
  EXPECT_EQ(DecodeTyped(binary, sizeof binary, r, false), 7);
  ExpectRecord(r, 0x0105, Data0105(0x0102, static_cast<std::int32_t>(0xFF000000), 0, 0));

  // An array count far beyond the source consumes only what is there.
  const std::uint8_t huge[] = {0x02, 0x06, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
  // Kind 0x0206 holds a U8, then a U32 count of 0xFFFFFFFF. The kept count is clamped to 128, the
  // two bytes present are copied, and the rest stay zero.
  EXPECT_EQ(DecodeTyped(huge, sizeof huge, r, false), 9);
  EXPECT_EQ(r.classId, 0x0206);
  std::uint32_t kept;
  std::memcpy(&kept, r.data + 1, 4);
  EXPECT_EQ(kept, 128u);
  EXPECT_EQ(r.data[5], 0xAA);
  EXPECT_EQ(r.data[6], 0xBB);
  EXPECT_EQ(r.data[7], 0);

  // A zero length or a null source consumes nothing.
  EXPECT_EQ(DecodeTyped(binary, 0, r, false), 0);
  EXPECT_EQ(DecodeTyped(nullptr, 10, r, false), 0);
}

}  // namespace
