/*
 * Fills a LinkStatusInputs from a measured-data source in stages: playbackFinished first, then
 * pause and navigation age only when there is a main source, then the fields that belong to that
 * source's kind.
 */
#include "transport/link_inputs.h"

#include "transport/src_data.h"
#include "transport/src_meas.h"

namespace zelvo {

LinkStatusInputs LinkInputsOf(const CSrcMeas* meas) {
  LinkStatusInputs in;
  if (meas == nullptr) return in;
  // The end of a recording stays known after it closed itself.
  in.playbackFinished = meas->PlaybackFinished();
  const CSrcData* main = meas->MainSource();
  if (main == nullptr) return in;
  in.paused = meas->Paused();
  // The clock is read once, so the navigation age and the byte age are measured from the same
  // instant on the main source's own clock.
  const std::int64_t now = main->Clock().NowMs();
  const CDataAge& age = main->Age();
  in.sinceNavMs = age.SinceNavMs(now);
  if (main->IsReceiverLink()) {
    in.source = LinkStatusInputs::Source::Live;
    in.anyBytes = age.AnyBytes();
    in.sinceByteMs = age.SinceByteMs(now);
    in.linkDown = main->LinkDown();
    in.reconnectAttempt = main->ReconnectAttempt();
    in.warning = main->NoMessageWarning();
  } else if (main->IsFileFamily()) {
    in.source = LinkStatusInputs::Source::Playback;
    in.playbackPercent = meas->PlaybackPercent();
  } else {
    // A main source that is neither a receiver link nor file-based is reported as Random, with
    // byte age and playback percent left at their defaults.
    in.source = LinkStatusInputs::Source::Random;
  }
  return in;
}

}  // namespace zelvo
