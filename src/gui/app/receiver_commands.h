// CReceiverCommands: the payloads and sentences of the receiver
// initialisation and protocol switching, built by the core's command
// builders. Free of Qt, so that the end-to-end tests use it too.
#pragma once

#include "transport/receiver_init.h"

namespace zelvo::gui {

class CReceiverCommands : public IInitCommands {
 public:
  InitBytes RcvrInit(const CRcvrInitSettings& s, std::int64_t nowMs, std::string* logLine) override;
  std::vector<std::string> RcvrInitNmea(const CRcvrInitSettings& s, std::int64_t nowMs) override;
  InitBytes HotStart(const CRcvrInitSettings& s) override;
  InitBytes ColdStart(const CRcvrInitSettings& s) override;
  InitBytes DrInit(const CRcvrInitDrSettings& s) override;
  InitBytes NmeaMode(const NmeaSetup& setup) override;
  std::string SwitchToBinary(const std::string& baud) override;
  std::string NmeaDebugEnable() override;
  InitBytes SetSerialPort(long baud, int dataBits, int stopBits,
                          const std::string& parity) override;
  InitBytes Kc2x(const Kc2xSetup& setup) override;
  std::string Kc2xNmea(const Kc2xSetup& setup) override;
  InitBytes MmfFeedbackAnswer(const MmfStatusRecord& received) override;
};

}  // namespace zelvo::gui
