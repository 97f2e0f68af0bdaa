// Helpers shared by the aiding tests: file content, images and temp files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aiding/ee_file.h"
#include "aiding/ee_store.h"
#include "aiding/ee_writer.h"

namespace zelvo::test {

// File content: format 1.1, `days` days from `week`/`day`, every satellite
// with valid entries (the writer's demonstration pattern), dated 2024-02-29.
inline std::unique_ptr<EeFileData> MakeData(int week = 2300, int day = 0, int days = 2) {
  auto d = std::make_unique<EeFileData>();
  MakeDemoEeData(week, day, days, 1709208000, *d);
  return d;
}

inline std::vector<std::uint8_t> Image(const EeFileData& d, EeBlockForm form, int rawBlockDelta = 0,
                                       bool badMarker = false) {
  EeWriteOptions options;
  options.form = form;
  options.rawBlockDelta = rawBlockDelta;
  options.badMarker = badMarker;
  std::vector<std::uint8_t> image;
  const char* reason = nullptr;
  if (!BuildEeImage(d, options, image, &reason)) std::abort();
  return image;
}

// Loads an image into a store; returns the loader's result.
inline int Load(CEeStore& store, const std::vector<std::uint8_t>& image,
                const char** reason = nullptr) {
  return store.LoadImage(image.data(), image.size(), reason);
}

// A file in the temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    char name[] = "/tmp/zelvo_ee_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    m_Path = name;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  ~TempFile() { std::remove(m_Path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* Path() const { return m_Path.c_str(); }

 private:
  std::string m_Path;
};

inline std::string TestDataPath(const char* relative) {
  const char* base = std::getenv("ZELVO_TEST_DATA");
  return std::string(base != nullptr ? base : "tests/data") + "/" + relative;
}

}  // namespace zelvo::test
