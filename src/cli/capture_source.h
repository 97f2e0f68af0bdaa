// A data source that reads a raw receiver capture through the live framing,
// so that a capture runs the same path as bytes from a port: framing,
// decoding, side effects, then the owner's OnMessage.
#pragma once

#include <functional>

#include "transport/rxframer.h"
#include "transport/src_data.h"

namespace zelvo::cli {
class CCaptureInput;
}

class CCaptureSource : public CSrcData, public IRxFramerHost {
 public:
  // progress(bytesDone) is called after every block.
  CCaptureSource(CSrcMeas* owner, zelvo::cli::CCaptureInput& in,
                 std::function<void(long long)> progress = {});

  void Start(bool isAux) override { m_Framer.Reset(isAux); }
  // Feeds the whole input; false on a read error.
  bool Run();
  const zelvo::CLinkCounters& Counters() const { return m_Framer.Counters(); }

  // Framing host.
  void LogRawData(const std::uint8_t* data, int length) override;
  void LogLine(const char* line) override;
  void BinarySideEffects(CData&) override { RunBinarySideEffects(false); }
  void NmeaSideEffects(CData&) override { RunNmeaSideEffects(); }
  void OnMessage(CData& store, const std::uint8_t* frame, int frameLength) override;

 private:
  zelvo::cli::CCaptureInput& m_In;
  std::function<void(long long)> m_Progress;
  CRxFramer m_Framer;
};
