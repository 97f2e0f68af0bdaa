// The extended-ephemeris store: the content of the loaded EE file, and the
// aiding state kept beside it (which satellites the receiver already has,
// clock corrections, the batch of responses being sent). One lock guards
// all of it; only "is loaded" is read without it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "aiding/ee_file.h"

namespace zelvo {

constexpr int kAidingBuffers = 16;
constexpr int kAidingEntriesBinary = 8;
constexpr int kAidingEntriesNmea = 2;

// One entry of a response, in host order. `fields.field21` already includes
// the satellite's clock correction.
struct AidingResponseEntry {
  std::uint8_t prn;
  std::uint8_t status;       // field1 AND 0x7F
  std::uint8_t blockStatus;  // the satellite block's status byte
  std::uint16_t refTime;     // units of 16 s
  std::uint8_t dayNumber;    // 1..7
  EeEntry fields;
};

// One response payload (after MID 232 and SID 1) with its entry count.
struct AidingResponse {
  int count;
  std::uint16_t week;
  AidingResponseEntry entries[kAidingEntriesBinary];
  std::uint8_t trailer[kEeTrailerBytes];
};

struct AidingBatch {
  AidingResponse buffers[kAidingBuffers];
  int size;  // buffers in the batch
  int next;  // buffer being sent or awaiting acknowledgement
  std::uint32_t lastSendTick;
  bool nmea;  // the batch answers an NMEA request
};

struct ClockCorrection {
  std::int32_t accumulator;
  std::uint16_t lastSequence;
};

// Everything the lock guards.
struct EeShared {
  EeFileData file;
  std::uint32_t hasEphMask;  // bit i: the receiver has PRN i+1
  ClockCorrection corrections[kEeSatellites];
  AidingBatch batch;
};

struct EeInfo {
  int startWeek;
  int startDay;
  int days;
};

class CEeStore {
 public:
  CEeStore();
  CEeStore(const CEeStore&) = delete;
  CEeStore& operator=(const CEeStore&) = delete;

  // Reads at most kEeReadLimit bytes of the file and loads them: 1 loaded,
  // 0 rejected. Any rejection, a missing or short file included, leaves the
  // store cleared and not loaded. A load also forgets which satellites the
  // receiver has; the batch and the clock corrections stay.
  int Load(const char* path, const char** reason = nullptr);
  // The same for a file image already in memory (only its first
  // kEeReadLimit bytes count, as when reading the file).
  int LoadImage(const std::uint8_t* image, std::size_t n, const char** reason = nullptr);

  bool IsLoaded() const { return m_Loaded.load(std::memory_order_acquire) != 0; }

  // Start week, start day and number of days of the loaded file (zeros when
  // nothing is loaded).
  EeInfo Info() const;

  // Writes the information text of the loaded file, or "No EE file is
  // loaded.", into `out` (always NUL-terminated). `nowUnixUtc` is the
  // current time. Returns whether a file is loaded.
  bool FormatInfo(char* out, std::size_t capacity, std::int64_t nowUnixUtc) const;

  // Runs `f(EeShared&)` under the lock and returns its result.
  template <typename F>
  auto WithLock(F&& f) {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return f(*m_Shared);
  }
  template <typename F>
  auto WithLock(F&& f) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return f(static_cast<const EeShared&>(*m_Shared));
  }

  // For tests that check what happens while the lock is held.
  std::mutex& Mutex() const { return m_Mutex; }

 private:
  int Reject(const char** reason, const char* text);

  mutable std::mutex m_Mutex;
  std::atomic<int> m_Loaded{0};
  std::unique_ptr<EeShared> m_Shared;
};

inline constexpr char kEeNotLoadedText[] = "No EE file is loaded.";
inline constexpr char kEeInfoTitle[] = "Extended Eph Info";
inline constexpr char kEeInvalidText[] = "EE file is invalid.";
inline constexpr char kEeOpenDialogTitle[] = "Specify EE File";
inline constexpr char kEeOpenDialogFilter[] = "EE Files (*.ee)|*.ee|";

}  // namespace zelvo
