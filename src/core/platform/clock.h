// The PC clock as the core reads it; tests step a manual clock instead.
#pragma once

#include <cstdint>

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since 1970 (UTC).
  virtual std::int64_t NowMs() const = 0;
  std::int64_t NowSeconds() const { return NowMs() / 1000; }

  // The system clock.
  static IClock& System();
};
