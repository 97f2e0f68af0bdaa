// Typed messages of the protocol library's own message set. Each message
// starts with a 16-bit number, class in the high byte and id in the low byte,
// and continues with the fields of its kind. The same message comes either as
// big-endian binary or as a comma-separated text line ("177,class,id,...")
// of a text log; both forms decode into the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ZelvoProtocolLib {

// Field types of a typed message. Every field but a character field is one
// or more numbers; in text each number is one comma-separated field.
enum class TypedFieldType : std::uint8_t {
  kU8,
  kU16,
  kU32,
  kI32,
  kChars,       // a fixed-length character field: one text field without blanks or commas
  kCountedU16,  // a U16 count, then that many bytes (one text field each)
  kCountedU32,  // a U32 count, then that many bytes (one text field each)
};

// One entry of a layout: n numbers of a number type, a character field of n
// characters, or a counted array that keeps at most n bytes.
struct TypedField {
  TypedFieldType type;
  std::uint16_t n;
};

// A message kind: its class-and-id number and its fields in order.
struct TypedKind {
  std::uint16_t classId;
  std::span<const TypedField> fields;
};

// Every kind the library knows, in ascending order of class and id. Kinds
// with no fields (classes 0x8A and 0xFF) are recognised and carry nothing.
std::span<const TypedKind> TypedKinds();

// The kind of a class-and-id number, or null when the number is unknown.
const TypedKind* FindTypedKind(std::uint16_t classId);

// Size of a kind's record data: numbers at their widths, character fields
// at their length, counted arrays as their count (2 or 4 bytes) followed by
// room for n bytes.
std::size_t TypedDataSize(const TypedKind& kind);

// Room for the largest kind's record data.
inline constexpr std::size_t kTypedDataCapacity = 512;

// A decoded typed message: its kind and its fields, packed in layout order
// with numbers in host order. A counted array holds its count clamped to the
// array's room and unused room is zero; a character field is NUL-padded.
struct TypedRecord {
  std::uint16_t classId = 0;
  std::uint16_t size = 0;  // bytes of data used by the kind
  std::uint8_t data[kTypedDataCapacity]{};

  friend bool operator==(const TypedRecord&, const TypedRecord&) = default;
};

// Decodes one typed message from source (at most length bytes; in text mode
// reading also stops at a NUL). Binary: the class and id bytes, then the
// fields big-endian; fields past the end of the source read as zero. Text:
// the MID, class and id as numbers, then one comma-separated field per number
// ("%u" for unsigned, "%d" for signed fields, each cut to its field's width;
// missing or unreadable numbers are zero), character fields copied up to the
// next comma, blank or line end. A field that ends at a line end or at the
// end of the text ends the reading; the later fields are zero.
//
// A counted array whose count exceeds its room keeps only as many bytes as
// fit; the bytes beyond are skipped, so the fields after the array are still
// read from their own place.
//
// For a known kind the record is replaced; an unknown class and id consume
// only the leading bytes (2) or fields (3) and leave the record unchanged.
// Returns the number of bytes or characters consumed.
int DecodeTyped(const void* source, std::size_t length, TypedRecord& record, bool textMode);

}  // namespace ZelvoProtocolLib
