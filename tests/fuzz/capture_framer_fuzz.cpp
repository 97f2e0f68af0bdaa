// A recorded binary capture through the capture framer: whatever the file
// holds, frames and sentences handed out stay within their buffer and carry
// the lengths the framer promises.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transport/src_data_binary_file.h"

namespace {

class CheckingHost : public ICaptureFramerHost {
 public:
  void OnCaptureFrame(const std::uint8_t* payload, int length) override {
    if (length < 1 || length > 255) __builtin_trap();
    m_Sum += payload[0] + payload[length - 1];
  }
  void OnCaptureSentence(const char* text, int length) override {
    if (length < 1 || length >= CCaptureFramer::kBufferSize || text[0] != '$') __builtin_trap();
    m_Sum += static_cast<unsigned char>(text[length - 1]);
  }
  void OnCaptureFault(const char* line) override { m_Sum += std::strlen(line); }

 private:
  std::size_t m_Sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CheckingHost host;
  CCaptureFramer framer(host);
  for (std::size_t i = 0; i < size; ++i) framer.Feed(data[i]);
  return 0;
}
