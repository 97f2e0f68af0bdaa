// Receiver bytes through the framing, every decoder, the text line and the
// NMEA synthesis: nothing may crash or read out of bounds, whatever arrives
// and however it is cut into chunks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "messages/cdata.h"
#include "transport/rxframer.h"

namespace {

class FormattingHost : public IRxFramerHost {
 public:
  FormattingHost() : m_Line(CData::kFormatTextCapacity), m_Nmea(4096) {}
  // Which of the costly checks run for every message of this input.
  void Select(std::uint8_t bits) { m_Bits = bits; }
  void OnMessage(CData& store, const std::uint8_t*, int) override {
    store.FormatText(m_Line.data(), m_Line.size());
    if (m_Bits & 2) store.FormatText(m_Line.data(), 17);  // a small buffer must be respected too
    if (m_Bits & 4) store.MakeNmea(m_Nmea.data(), m_Nmea.size());
  }
  void ShowReport(CData& store) override { store.FormatText(m_Line.data(), m_Line.size()); }

 private:
  std::vector<char> m_Line;
  std::vector<char> m_Nmea;
  std::uint8_t m_Bits = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // One store and one framer of each kind for the whole run, reset for each
  // input: building them (with their 100 kB buffers) per input would make
  // the store's construction the main cost of the run.
  static auto store = std::make_unique<CData>();
  static FormattingHost host;
  static CRxFramer serial(*store, host, CRxFramer::Variant::Serial);
  static CRxFramer tcp(*store, host, CRxFramer::Variant::Tcp);
  CRxFramer& framer = (data[0] & 1) ? tcp : serial;
  host.Select(data[0]);
  framer.Reset(false);
  framer.m_Synced = 1;  // report every fault
  const std::size_t chunk = 1 + (data[0] >> 3) % 32;
  for (std::size_t pos = 1; pos < size; pos += chunk) {
    const std::size_t n = size - pos < chunk ? size - pos : chunk;
    framer.ProcessReceivedData(data + pos, static_cast<long>(n));
  }
  return 0;
}
