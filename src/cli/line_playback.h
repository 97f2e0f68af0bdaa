// Reading a hex-dump recording or a text log in zelvocli: the program's own
// playback sources, pumped one navigation epoch after the other without a
// timer, every message handed to the measured-data source as in playback.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "monitor/link_counters.h"
#include "transport/capture_format.h"

class CSrcData;
class CSrcMeas;

class CLinePlayback {
 public:
  // format: kHexDump or kTextLog.
  CLinePlayback(CSrcMeas& owner, std::string path, zelvo::CaptureFormat format);
  ~CLinePlayback();

  // Opens the file; false when it cannot be opened (said on the prompt).
  bool Open();
  // Plays the whole file; progress(bytesDone) after every epoch.
  void Run(const std::function<void(long long)>& progress);
  const zelvo::CLinkCounters& Counters() const;
  // Why the file gave no message, in one line without a line end; "" when
  // messages came.
  std::string NoMessageReason() const;

 private:
  std::unique_ptr<CSrcData> m_Source;
  zelvo::CaptureFormat m_Format;
};
