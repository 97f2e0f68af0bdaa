#include "transport/link_inputs.h"

#include "transport/src_data.h"
#include "transport/src_data_file.h"
#include "transport/src_meas.h"

namespace zelvo {

LinkStatusInputs LinkInputsOf(const CSrcMeas* meas) {
  LinkStatusInputs in;
  const CSrcData* main = meas != nullptr ? meas->MainSource() : nullptr;
  if (main == nullptr) return in;
  in.paused = meas->Paused();
  const std::int64_t now = main->Clock().NowMs();
  const CDataAge& age = main->Age();
  in.sinceNavMs = age.SinceNavMs(now);
  if (main->IsReceiverLink()) {
    in.source = LinkStatusInputs::Source::Live;
    in.anyBytes = age.AnyBytes();
    in.sinceByteMs = age.SinceByteMs(now);
    in.linkDown = main->LinkDown();
    in.reconnectAttempt = main->ReconnectAttempt();
  } else if (main->IsFileFamily()) {
    in.source = LinkStatusInputs::Source::Playback;
    if (const auto* file = dynamic_cast<const CSrcDataFileBase*>(main)) {
      const std::int64_t size = file->Size();
      in.playbackPercent =
          size > 0 ? static_cast<int>(file->Position() * 100 / size) : (file->IsOpen() ? 0 : -1);
    }
  } else {
    in.source = LinkStatusInputs::Source::Random;
  }
  return in;
}

}  // namespace zelvo
