// Fuzz target: the aiding responder, fed a sequence of receiver messages.
// Input: records of [control byte][length byte][length bytes]; control bit 7
// selects NMEA (else binary), bits 0-6 advance the clock by 100 ms each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "aiding/aiding_responder.h"
#include "aiding/ee_store.h"
#include "aiding/ee_writer.h"

namespace {

std::uint32_t g_tick = 0;

struct CheckingSender : zelvo::IAidingSender {
  bool SendData(const std::uint8_t* payload, int length) override {
    if (length != zelvo::kAidingResponseBytes || payload[0] != 232 || payload[1] != 1)
      __builtin_trap();
    return true;
  }
  bool SendNMEAData(const char* text, int length) override {
    // The send path refuses sentences of 991 characters or more.
    if (length <= 0 || length >= 991 || std::strlen(text) != static_cast<std::size_t>(length))
      __builtin_trap();
    return true;
  }
};

zelvo::CAidingResponder& Responder() {
  static zelvo::CAidingResponder* responder = [] {
    auto* store = new zelvo::CEeStore;
    auto data = std::make_unique<zelvo::EeFileData>();
    zelvo::MakeDemoEeData(2300, 5, 7, 1700000000, *data);
    data->blocks[3].entries[5].field1 = 0x7F;  // one entry not valid
    std::vector<std::uint8_t> image;
    zelvo::EeWriteOptions options;
    if (!zelvo::BuildEeImage(*data, options, image) ||
        store->LoadImage(image.data(), image.size()) != 1)
      __builtin_trap();
    auto* r = new zelvo::CAidingResponder(*store, [] { return g_tick; });
    r->SetSender(new CheckingSender);
    return r;
  }();
  return *responder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelvo::CAidingResponder& responder = Responder();
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t control = data[at];
    const std::size_t length = data[at + 1];
    at += 2;
    if (length > size - at) break;
    // A copy of exactly the message, so that reading past it is caught.
    std::vector<std::uint8_t> message(data + at, data + at + length);
    at += length;
    g_tick += (control & 0x7F) * 100u;
    if ((control & 0x80) != 0)
      responder.OnNmeaSentence(reinterpret_cast<const char*>(message.data()),
                               static_cast<int>(message.size()));
    else
      responder.OnBinaryMessage(message.data(), static_cast<int>(message.size()));
  }
  return 0;
}
