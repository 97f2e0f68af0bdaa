// What the simulated receiver reads from its host: any bytes, cut into any
// chunks, through its command reader and the receiver's answers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "command_reader.h"
#include "sim_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static zelvosim::SimOptions options;
  zelvosim::SimReceiver receiver(options);
  zelvosim::CommandReader reader(receiver);
  zelvosim::Bytes out;
  const std::size_t chunk = 1 + data[0] % 32;
  for (std::size_t pos = 1; pos < size; pos += chunk) {
    const std::size_t n = size - pos < chunk ? size - pos : chunk;
    reader.Feed(data + pos, n, out);
    if (out.size() > (1u << 20)) out.clear();
  }
  return 0;
}
