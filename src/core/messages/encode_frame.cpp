// Binary copies of the messages that the log keeps as frames: the records
// exported back to wire order (the exact inverse of their import) and framed.
#include "messages/cdata.h"
#include "messages/frame.h"
#include "messages/layout.h"

namespace zelvo {
namespace {

using u8 = std::uint8_t;

constexpr int kMeasNavWireSize = 41;

// MID 3/4 record -> 188 wire bytes (the derived C/No bytes are not sent).
std::size_t ExportTracker(const MeasTrackerRecord& r, u8* out) {
  std::size_t off = ExportLayout(kMeasTrackerHeadLayout, &r, out);
  for (const TrackerChannel& ch : r.ch)
    off += ExportLayout(kTrackerChannelWireLayout, &ch, out + off);
  return off;
}

}  // namespace
}  // namespace zelvo

int CData::EncodeFrame(std::uint8_t* buffer, int length) const {
  using namespace zelvo;
  u8 payload[kMeasTrackerWireSize];
  static_assert(sizeof payload >= kMeasNavWireSize && sizeof payload >= kDrDataBlkSize);
  std::size_t n = 0;
  if (mid == 2) {
    n = ExportLayout(kMeasNavLayout, &measNav, payload);
  } else if (mid == 4) {
    n = ExportTracker(measTracker, payload);
  } else if (mid == 48 && sid == 8) {
    n = ExportLayout(kDrDataBlkLayout, &drDataBlk, payload);
  } else {
    return 0;
  }
  if (buffer == nullptr || length <= 0) return 0;
  const std::size_t frameLen = BuildFrame(payload, n, buffer, static_cast<std::size_t>(length));
  return static_cast<int>(frameLen);
}
