// Typed messages in both forms: binary and text decoding of any bytes stays
// within the source and the record, and consumes no more than it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "messages/typed_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool textMode = (data[0] & 1) != 0;
  // A copy of exactly the message, so that reading past it is caught.
  const std::vector<std::uint8_t> message(data + 1, data + size);
  ZelvoProtocolLib::TypedRecord record;
  std::size_t at = 0;
  while (at < message.size()) {
    const int used =
        ZelvoProtocolLib::DecodeTyped(message.data() + at, message.size() - at, record, textMode);
    if (used < 0 || static_cast<std::size_t>(used) > message.size() - at) __builtin_trap();
    if (record.size > ZelvoProtocolLib::kTypedDataCapacity) __builtin_trap();
    if (used == 0) break;
    at += static_cast<std::size_t>(used);
  }
  return 0;
}
