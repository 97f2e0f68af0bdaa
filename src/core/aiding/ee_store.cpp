/*
 * Loads EE files into the shared store and reports on them. Load reads at most the read limit into
 * a buffer and hands it to LoadImage, which parses into the locked EeShared and then sets the
 * atomic loaded flag. Every failure path clears the file data and drops the flag. FormatInfo takes
 * the flag and header fields under the lock, then formats the validity text outside it.
 */
#include "aiding/ee_store.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "aiding/gps_time.h"

namespace zelvo {
namespace {

void Clear(EeFileData& file) {
  std::memset(&file, 0, sizeof file);
}

// Keeps each int64 age part within the range of printf's %d.
int ClampInt(std::int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

CEeStore::CEeStore() : m_Shared(std::make_unique<EeShared>()) {}

// The clear and the flag change happen under one lock, so readers that take the lock see both
// together.
int CEeStore::Reject(const char** reason, const char* text) {
  if (reason != nullptr && text != nullptr) *reason = text;
  std::lock_guard<std::mutex> guard(m_Mutex);
  Clear(m_Shared->file);
  m_Loaded.store(0, std::memory_order_release);
  return 0;
}

int CEeStore::Load(const char* path, const char** reason) {
  std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) return Reject(reason, "cannot open the file");
  std::vector<std::uint8_t> image(kEeReadLimit);
  std::size_t n = 0;
  while (n < image.size()) {
    const std::size_t got = std::fread(image.data() + n, 1, image.size() - n, f);
    if (got == 0) break;
    n += got;
  }
  std::fclose(f);
  return LoadImage(image.data(), n, reason);
}

int CEeStore::LoadImage(const std::uint8_t* image, std::size_t n, const char** reason) {
  if (image == nullptr || n < static_cast<std::size_t>(kEeMinFileBytes))
    return Reject(reason, "file shorter than 1024 bytes");
  // Bytes past the read limit are ignored, so the parser then takes the trailer from the last 8
  // bytes kept.
  if (n > static_cast<std::size_t>(kEeReadLimit)) n = kEeReadLimit;
  const char* why = nullptr;
  std::lock_guard<std::mutex> guard(m_Mutex);
  EeShared& s = *m_Shared;
  // ParseEeImage ORs the header nibbles into flags, so it needs a zeroed file.
  Clear(s.file);
  if (ParseEeImage(image, static_cast<int>(n), s.file, &why) != 0) {
    Clear(s.file);
    m_Loaded.store(0, std::memory_order_release);
    if (reason != nullptr) *reason = why;
    return 0;
  }
  // A new file forgets which satellites the receiver had. The flag is set last, still under the
  // lock.
  s.hasEphMask = 0;
  m_Loaded.store(1, std::memory_order_release);
  return 1;
}

EeInfo CEeStore::Info() const {
  return WithLock([](const EeShared& s) {
    return EeInfo{s.file.startWeek, s.file.startDay, s.file.Days()};
  });
}

bool CEeStore::FormatInfo(char* out, std::size_t capacity, std::int64_t nowUnixUtc) const {
  if (out == nullptr || capacity == 0) return IsLoaded();
  EeInfo info{};
  bool loaded = false;
  // The flag and the header fields are read under one lock, so they belong to the same load.
  WithLock([&](const EeShared& s) {
    loaded = m_Loaded.load(std::memory_order_acquire) != 0;
    info = EeInfo{s.file.startWeek, s.file.startDay, s.file.Days()};
  });
  if (!loaded) {
    std::snprintf(out, capacity, "%s", kEeNotLoadedText);
    return false;
  }
  const std::int64_t start = GpsToUnixUtc(info.startWeek, std::int64_t{info.startDay} * 86400);
  const std::time_t startTime = static_cast<std::time_t>(start);
  std::tm local{};
  if (localtime_r(&startTime, &local) == nullptr) local = std::tm{};
  // For example, an age of 93784 s prints 1 d; 2 h; 3 m (93784 / 3600 = 26, 26 % 24 = 2; 93784 /
  // 60 = 1563, 1563 % 60 = 3). A start in the future gives negative parts.
  const std::int64_t age = nowUnixUtc - start;
  std::snprintf(out, capacity,
                "Valid from: %d/%02d/%02d\nAge: %d d; %d h; %d m\nPrediction interval: %d d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, ClampInt(age / 86400),
                ClampInt(age / 3600 % 24), ClampInt(age / 60 % 60), info.days);
  return true;
}

}  // namespace zelvo
