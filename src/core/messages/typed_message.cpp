/*
 * Decodes typed messages, given as binary or as a text line, into a fixed-size TypedRecord, driven
 * by compile-time field layouts. Each kind's layout is a list of TypedField entries built by small
 * helper constructors, and kKinds maps a class-and-id number to its layout; static_asserts check
 * that the table stays sorted and that every layout fits kTypedDataCapacity. DecodeTyped reads the
 * leading class and id, finds the kind with FindTypedKind, then lets the ReadFields template walk
 * the layout with a BinaryReader or a TextReader, packing each value into the record in host
 * order. BinaryReader clamps its position to the source, and TextReader returns zero or empty
 * fields once the text has ended.
 */
#include "messages/typed_message.h"

#include <algorithm>
#include <cstring>

#include "messages/layout.h"

namespace ZelvoProtocolLib {
namespace {

using T = TypedFieldType;
// Each helper builds one layout entry with a count that defaults to 1; for Bytes16 and Bytes32 the
// argument is the array's room, not a count read from the message.
constexpr TypedField B(std::uint16_t n = 1) {
  return {T::kU8, n};
}
constexpr TypedField W(std::uint16_t n = 1) {
  return {T::kU16, n};
}
constexpr TypedField U(std::uint16_t n = 1) {
  return {T::kU32, n};
}
constexpr TypedField I(std::uint16_t n = 1) {
  return {T::kI32, n};
}
constexpr TypedField Chars(std::uint16_t n) {
  return {T::kChars, n};
}
constexpr TypedField Bytes16(std::uint16_t room) {
  return {T::kCountedU16, room};
}
constexpr TypedField Bytes32(std::uint16_t room) {
  return {T::kCountedU32, room};
}

// Layouts, one per kind. 0x0101 and 0x0201 are laid out by the message
// set's definition; the others are this program's own choice, and the binary
// and text forms of each follow the same list.
constexpr TypedField k0101[] = {U(3), W(), B(7), W(2), B(2), W(), B()};
constexpr TypedField k0102[] = {U(2), I(3), W(2), B(4)};
constexpr TypedField k0103[] = {B(2), W(4), U(2)};
constexpr TypedField k0104[] = {U(), B(), Bytes16(64)};
constexpr TypedField k0105[] = {U(), I(2), W()};
constexpr TypedField k0106[] = {B(12), W(12)};
// Its data takes 90 bytes: 4 + 12 + 4 + 8 + 2 + 4 + 4 + 2 + 1 + 4 + 2 + 4 + 1 + 6 + 2 + 30.
constexpr TypedField k0201[] = {B(4), W(6), U(), I(2), B(2), W(2), I(),  W(),
                                B(),  I(),  W(), I(),  B(),  W(3), B(2), B(3 * 10)};
constexpr TypedField k0202[] = {U(), W(), Bytes16(200)};
constexpr TypedField k0203[] = {B(2), I(3), U(3)};
constexpr TypedField k0204[] = {W(), B(), Chars(16)};
constexpr TypedField k0205[] = {U(4)};
constexpr TypedField k0206[] = {B(), Bytes32(128)};
constexpr TypedField k8001[] = {Chars(32), Chars(16), U()};
constexpr TypedField k8101[] = {B(2)};
constexpr TypedField k8102[] = {W(2), U()};
constexpr TypedField k8103[] = {U(2)};
constexpr TypedField k8104[] = {I(3), U()};
constexpr TypedField k8105[] = {B(), Chars(20)};
constexpr TypedField k8106[] = {W(), Bytes16(32), Chars(8)};
constexpr TypedField k8107[] = {B(4), W(2)};
constexpr TypedField k8201[] = {U(), W()};
constexpr TypedField k8202[] = {B(8)};
constexpr TypedField k8203[] = {I(2), W(2), B(2)};
// The largest layout here: 4 + (4 + 255) = 263 bytes, well inside kTypedDataCapacity.
constexpr TypedField k8204[] = {U(), Bytes32(255)};
constexpr TypedField k8301[] = {B()};
constexpr TypedField k8302[] = {W(), U(2)};
constexpr TypedField k8303[] = {Chars(12), B(2)};
constexpr TypedField k8401[] = {B(), W()};
constexpr TypedField k8402[] = {U(), I()};
constexpr TypedField k8403[] = {W(4)};
constexpr TypedField k8404[] = {B(3), U()};
constexpr TypedField k8405[] = {I(4)};
constexpr TypedField k8406[] = {U(), Bytes16(100)};
constexpr TypedField k8407[] = {B(2), W(), U(), I()};
constexpr TypedField k8408[] = {Chars(8), W()};
constexpr TypedField k8501[] = {B(), U()};
constexpr TypedField k8502[] = {W(3)};
constexpr TypedField k8503[] = {I(2), U()};
constexpr TypedField k8504[] = {B(), Bytes16(48), Chars(12)};
constexpr TypedField k8601[] = {U(2), W(2), B(4), Chars(24)};
constexpr TypedField k8701[] = {B(2)};
constexpr TypedField k8702[] = {W(), U()};
constexpr TypedField k8703[] = {B(12)};
constexpr TypedField k8704[] = {U(), Bytes32(64)};
constexpr TypedField k8801[] = {U(), W(2), I(2), B(2)};
constexpr TypedField k8901[] = {B(), W(), U()};
constexpr TypedField k8902[] = {Chars(40)};

// Must stay in strictly ascending classId order, because FindTypedKind binary-searches it. The
// entries with {} have an empty field span, so they decode to a record of size 0.
constexpr TypedKind kKinds[] = {
    {0x0101, k0101}, {0x0102, k0102}, {0x0103, k0103}, {0x0104, k0104}, {0x0105, k0105},
    {0x0106, k0106}, {0x0201, k0201}, {0x0202, k0202}, {0x0203, k0203}, {0x0204, k0204},
    {0x0205, k0205}, {0x0206, k0206}, {0x8001, k8001}, {0x8101, k8101}, {0x8102, k8102},
    {0x8103, k8103}, {0x8104, k8104}, {0x8105, k8105}, {0x8106, k8106}, {0x8107, k8107},
    {0x8201, k8201}, {0x8202, k8202}, {0x8203, k8203}, {0x8204, k8204}, {0x8301, k8301},
    {0x8302, k8302}, {0x8303, k8303}, {0x8401, k8401}, {0x8402, k8402}, {0x8403, k8403},
    {0x8404, k8404}, {0x8405, k8405}, {0x8406, k8406}, {0x8407, k8407}, {0x8408, k8408},
    {0x8501, k8501}, {0x8502, k8502}, {0x8503, k8503}, {0x8504, k8504}, {0x8601, k8601},
    {0x8701, k8701}, {0x8702, k8702}, {0x8703, k8703}, {0x8704, k8704}, {0x8801, k8801},
    {0x8901, k8901}, {0x8902, k8902}, {0x8A01, {}},    {0x8A02, {}},    {0x8A03, {}},
    {0xFF01, {}},
};

// Only number types have a width; character fields and counted arrays return 0 here and are sized
// separately by DataSize and ReadFields.
constexpr std::size_t Width(T type) {
  switch (type) {
    case T::kU8:
      return 1;
    case T::kU16:
      return 2;
    case T::kU32:
    case T::kI32:
      return 4;
    default:
      return 0;
  }
}

// For k0104 = {U(), B(), Bytes16(64)} this gives 4 + 1 + (2 + 64) = 71 bytes. ReadFields advances
// its output by exactly these amounts, so the two must change together.
constexpr std::size_t DataSize(const TypedKind& kind) {
  std::size_t size = 0;
  for (const TypedField& f : kind.fields) {
    switch (f.type) {
      case T::kChars:
        size += f.n;
        break;
      case T::kCountedU16:
        size += 2 + f.n;
        break;
      case T::kCountedU32:
        size += 4 + f.n;
        break;
      default:
        size += Width(f.type) * f.n;
        break;
    }
  }
  return size;
}

// Evaluated at compile time, so adding a field that pushes any layout past kTypedDataCapacity
// fails the build instead of overrunning TypedRecord::data.
constexpr bool AllKindsFit() {
  for (const TypedKind& k : kKinds)
    if (DataSize(k) > kTypedDataCapacity) return false;
  return true;
}
static_assert(AllKindsFit(), "a typed-message layout outgrew the record");

// Using >= also rejects two entries with the same classId.
constexpr bool SortedByNumber() {
  for (std::size_t i = 1; i < std::size(kKinds); ++i)
    if (kKinds[i - 1].classId >= kKinds[i].classId) return false;
  return true;
}
static_assert(SortedByNumber());

// Stores the low bytes of v at out in host order, at the given width.
void StoreNumber(std::uint8_t* out, std::size_t width, std::uint64_t v) {
  // Any other width stores nothing. memcpy is used because a field may start at an odd offset in
  // data, for example a W after a single B.
  switch (width) {
    case 1:
      *out = static_cast<std::uint8_t>(v);
      break;
    case 2: {
      auto x = static_cast<std::uint16_t>(v);
      std::memcpy(out, &x, 2);
      break;
    }
    case 4: {
      auto x = static_cast<std::uint32_t>(v);
      std::memcpy(out, &x, 4);
      break;
    }
  }
}

// Binary source: big-endian numbers; reads past the end give zero.
class BinaryReader {
 public:
  BinaryReader(const std::uint8_t* p, std::size_t len) : p_(p), len_(len) {}

  std::uint64_t Number(std::size_t width) {
    std::uint64_t v = 0;
    // Big-endian accumulation: bytes 0x01 0x02 at width 2 give 0x0102.
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | zelvo::GetU8(p_, len_, pos_ + i);
    Advance(width);
    return v;
  }
  void Chars(char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<char>(zelvo::GetU8(p_, len_, pos_ + i));
    Advance(n);
  }
  void Skip(std::uint64_t n) { Advance(n); }
  std::size_t Consumed() const { return pos_; }

 private:
  void Advance(std::uint64_t n) {
    // Clamping to len_ keeps Consumed within the source even when Skip is given a huge surplus
    // count; pos_ + n is computed in 64 bits.
    pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(len_, pos_ + n));
  }

  const std::uint8_t* p_;
  std::size_t len_;
  std::size_t pos_ = 0;
};

// Text source: one comma-separated field per number or character field.
class TextReader {
 public:
  // The text is treated as ending at its first NUL, so len_ may shrink below the given length.
  TextReader(const char* p, std::size_t len) : p_(p), len_(len) {
    for (std::size_t i = 0; i < len_; ++i)
      if (p_[i] == '\0') {
        len_ = i;
        break;
      }
  }

  // A number as "%u" or "%d" reads it: optional blanks, an optional sign and
  // decimal digits; the value wraps to 64 bits and the caller cuts it to its
  // field's width. No digits read as zero.
  std::uint64_t Number() {
    // Once a line end or the end of the text has been reached, every later number reads as zero
    // without consuming anything.
    if (ended_) return 0;
    SkipBlanks();
    bool negative = false;
    // Only one sign is taken; a sign without digits still reads as zero.
    if (pos_ < len_ && (p_[pos_] == '-' || p_[pos_] == '+')) negative = p_[pos_++] == '-';
    std::uint64_t v = 0;
    for (; pos_ < len_ && p_[pos_] >= '0' && p_[pos_] <= '9'; ++pos_)
      v = v * 10 + static_cast<std::uint64_t>(p_[pos_] - '0');
    EndField();
    // A negative value wraps, so "-5" becomes 2^64 - 5, and StoreNumber at width 4 cuts it to
    // 0xFFFFFFFB, which is -5 as an I32 field.
    return negative ? 0 - v : v;
  }

  // A character field: copied (at most n characters, the rest NUL) up to
  // the next comma, blank or line end.
  void Chars(char* out, std::size_t n) {
    // Cleared before the ended check, so a character field is all NUL whenever nothing is read for
    // it.
    std::memset(out, 0, n);
    if (ended_) return;
    SkipBlanks();
    // Characters beyond n are still consumed but dropped: with n = 8, "ABCDEFGHIJ" keeps
    // "ABCDEFGH" and the reader moves on after the J.
    for (std::size_t i = 0; pos_ < len_ && !IsDelimiter(p_[pos_]); ++pos_, ++i)
      if (i < n) out[i] = p_[pos_];
    EndField();
  }

  bool Ended() const { return ended_; }
  std::size_t Consumed() const { return pos_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
  static bool IsDelimiter(char c) { return c == ',' || IsBlank(c) || IsLineEnd(c); }

  void SkipBlanks() {
    while (pos_ < len_ && IsBlank(p_[pos_])) ++pos_;
  }

  // Moves past the rest of the field: past its comma, or up to (not over) a
  // blank; a line end or the end of the text ends the reading.
  void EndField() {
    while (pos_ < len_ && !IsDelimiter(p_[pos_])) ++pos_;
    // Setting ended_ here is what turns every later field into zero.
    if (pos_ >= len_ || IsLineEnd(p_[pos_])) {
      ended_ = true;
    } else if (p_[pos_] == ',') {
      ++pos_;
    }
  }

  const char* p_;
  std::size_t len_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// Reads the fields of kind into out, from either source.
template <typename Reader, typename ReadNumber>
void ReadFields(const TypedKind& kind, Reader& in, ReadNumber number, std::uint8_t* out) {
  // out is advanced by the same amounts DataSize counts, so each field lands at the same offset in
  // every record of the kind.
  for (const TypedField& f : kind.fields) {
    switch (f.type) {
      case T::kChars:
        in.Chars(reinterpret_cast<char*>(out), f.n);
        out += f.n;
        break;
      case T::kCountedU16:
      case T::kCountedU32: {
        const std::size_t countWidth = f.type == T::kCountedU16 ? 2 : 4;
        // The mask cuts a wrapped text number to the count's width: "-1" as a U16 count becomes
        // 0xFFFF.
        std::uint64_t count = number(countWidth) & (countWidth == 2 ? 0xFFFFu : 0xFFFFFFFFu);
        // With Bytes16(64) and a count of 70, kept is 64: the stored count is 64, 64 bytes are
        // read, and the remaining 6 are skipped.
        std::uint64_t kept = std::min<std::uint64_t>(count, f.n);
        StoreNumber(out, countWidth, kept);
        out += countWidth;
        for (std::uint64_t i = 0; i < kept; ++i) out[i] = static_cast<std::uint8_t>(number(1));
        // The full room is stepped over whatever kept is; the unread tail stays zero because the
        // caller's record starts zero-initialised.
        out += f.n;
        // Skipping the surplus keeps the next field aligned with its place in the source. In
        // binary it is a position jump, and in text the Reader defined in DecodeTyped reads one
        // field per byte.
        in.Skip(count - kept);
        break;
      }
      default: {
        const std::size_t width = Width(f.type);
        // Each of the n values is read at its own width and stored one after another, for example
        // I(3) fills 12 bytes.
        for (int i = 0; i < f.n; ++i, out += width) StoreNumber(out, width, number(width));
        break;
      }
    }
  }
}

}  // namespace

std::span<const TypedKind> TypedKinds() {
  return kKinds;
}

// Relies on the ascending order asserted for kKinds; returns null both when the search runs off
// the end and when it stops at a different number.
const TypedKind* FindTypedKind(std::uint16_t classId) {
  const auto* it =
      std::lower_bound(std::begin(kKinds), std::end(kKinds), classId,
                       [](const TypedKind& k, std::uint16_t id) { return k.classId < id; });
  return it != std::end(kKinds) && it->classId == classId ? it : nullptr;
}

std::size_t TypedDataSize(const TypedKind& kind) {
  return DataSize(kind);
}

int DecodeTyped(const void* source, std::size_t length, TypedRecord& record, bool textMode) {
  // A null source consumes nothing and leaves the record untouched.
  if (source == nullptr) return 0;
  // Decoding goes into a zeroed local record, so the caller's record changes only when the kind is
  // known.
  TypedRecord decoded;
  std::size_t consumed = 0;
  const TypedKind* kind = nullptr;

  if (textMode) {
    // ReadFields calls in.Skip, which TextReader itself does not provide; this local subclass
    // supplies it for text.
    struct Reader : TextReader {
      using TextReader::TextReader;
      // Surplus array bytes are fields of their own; skip them in place.
      void Skip(std::uint64_t n) {
        // Each surplus array byte is its own comma-separated field, so n fields are read and
        // discarded, stopping early once the text has ended.
        for (; n > 0 && !Ended(); --n) Number();
      }
    } in(static_cast<const char*>(source), length);
    // The leading MID field's value is not needed, but it must be consumed to reach the class and
    // id.
    in.Number();  // the MID of the line
    std::uint64_t cls = in.Number();
    std::uint64_t id = in.Number();
    // Only the low byte of each number is kept: class 2 and id 1 give 0x0201.
    decoded.classId = static_cast<std::uint16_t>(((cls & 0xFF) << 8) | (id & 0xFF));
    kind = FindTypedKind(decoded.classId);
    if (kind != nullptr)
      ReadFields(
          *kind, in, [&](std::size_t) { return in.Number(); }, decoded.data);
    consumed = in.Consumed();
  } else {
    BinaryReader in(static_cast<const std::uint8_t*>(source), length);
    // The first two bytes, read big-endian, are the class and id: 0x02 0x01 give 0x0201.
    decoded.classId = static_cast<std::uint16_t>(in.Number(2));
    kind = FindTypedKind(decoded.classId);
    if (kind != nullptr)
      ReadFields(
          *kind, in, [&](std::size_t width) { return in.Number(width); }, decoded.data);
    consumed = in.Consumed();
  }

  // For an unknown kind the consumed count is still returned: 2 bytes in binary, or the first
  // three text fields.
  if (kind != nullptr) {
    decoded.size = static_cast<std::uint16_t>(DataSize(*kind));
    record = decoded;
  }
  return static_cast<int>(consumed);
}

}  // namespace ZelvoProtocolLib
