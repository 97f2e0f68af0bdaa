#include "command_reader.h"

#include <string_view>

namespace zelvosim {

CommandReader::CommandReader(SimReceiver& receiver)
    : receiver_(receiver), store_(std::make_unique<CData>()), framer_(*store_, *this) {
  // What the host sends is not a receiver's output: keep it from the aiding
  // responder, which may run in the same process.
  store_->SetTapEnabled(false);
}

void CommandReader::Feed(const std::uint8_t* data, std::size_t length, Bytes& out) {
  out_ = &out;
  framer_.ProcessReceivedData(data, static_cast<long>(length));
  out_ = nullptr;
}

void CommandReader::OnMessage(CData& store, const std::uint8_t* frame, int /*frameLength*/) {
  if (out_ == nullptr) return;
  if (frame != nullptr) {
    // A binary message: the payload as framed, MID first.
    receiver_.OnBinary(framer_.RxMessage(), framer_.m_RxLength, *out_);
  } else {
    // A sentence: the store holds its text without the line end.
    receiver_.OnSentence(std::string_view(store.text, static_cast<std::size_t>(store.textLen)),
                         *out_);
  }
}

}  // namespace zelvosim
