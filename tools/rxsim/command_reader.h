// CommandReader: cuts the bytes a host sends into messages with the core's
// receive framing (the same framing the program uses) and hands each
// complete binary message or NMEA sentence to the simulated receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "messages/cdata.h"
#include "sim_receiver.h"
#include "transport/rxframer.h"

namespace zelvosim {

class CommandReader : private IRxFramerHost {
 public:
  explicit CommandReader(SimReceiver& receiver);

  // Feeds received bytes; the receiver's answers are appended to out.
  void Feed(const std::uint8_t* data, std::size_t length, Bytes& out);

 private:
  void OnMessage(CData& store, const std::uint8_t* frame, int frameLength) override;

  SimReceiver& receiver_;
  std::unique_ptr<CData> store_;  // large; kept off the stack
  CRxFramer framer_;
  Bytes* out_ = nullptr;
};

}  // namespace zelvosim
