// gpsd's stream to a raw watcher, cut into chunks as the bytes say, through
// the splitter and the conversation. Nothing may crash, and the receiver's
// bytes never come out more than went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transport/gpsd_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 97;
  zelvo::CGpsdStream stream;
  zelvo::CGpsdSession session(data[0] & 0x80 ? "" : "/dev/ttyUSB0");
  session.OnConnected();
  std::vector<std::uint8_t> raw;
  std::vector<zelvo::GpsdReport> reports;
  std::size_t out = 0;
  for (std::size_t at = 1; at < size; at += chunk) {
    raw.clear();
    reports.clear();
    const std::size_t n = size - at < chunk ? size - at : chunk;
    stream.Feed(data + at, n, raw, reports);
    out += raw.size();
    for (const zelvo::GpsdReport& r : reports) session.OnReport(r);
    session.OnSecond(!raw.empty());
  }
  if (out + stream.Held() > size) std::abort();
  return 0;
}
