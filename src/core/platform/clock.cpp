/*
 * Supplies the real clock as a function-local singleton: system_clock time since the epoch,
 * truncated to whole milliseconds.
 */
#include "platform/clock.h"

#include <chrono>

namespace {
class SystemClock : public IClock {
 public:
  std::int64_t NowMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};
}  // namespace

IClock& IClock::System() {
  static SystemClock clock;
  return clock;
}
