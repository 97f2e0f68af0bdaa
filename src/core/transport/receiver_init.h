// What the receiver initialisation and the protocol switching of CSrcMeas
// ask of the program: the target software, the dialogs, the command
// payloads (built by the command layer above this one) and a way to run a
// step later on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages/records_dr.h"
#include "transport/send_path.h"

namespace zelvo {

struct CRcvrInitSettings;
struct CRcvrInitDrSettings;

using InitBytes = std::vector<std::uint8_t>;

// The NMEA Setup dialog's choice.
struct NmeaSetup {
  // Update rates of GGA, GLL, GSA, GSV, RMC, VTG, MSS, User 8, User 9, User 10.
  std::array<int, 10> rates = {1, 0, 1, 5, 1, 0, 0, 0, 0, 0};
  bool checksums = true;
  int baud = 9600;
  bool debugData = false;  // enable the receiver's NMEA debug messages afterwards
};

// The Switch KC2x Software Config dialog's choice.
struct Kc2xSetup {
  int config = 0;
  int baud = 57600;  // the program's port follows to this rate
};

// The command payloads and sentences (sentences without '$', '*' and
// checksum: the send path frames them).
class IInitCommands {
 public:
  virtual ~IInitCommands() = default;
  // MID 128 from the stored keys; with UsePcTime the week and time of week
  // come from the PC clock (nowMs, UTC) and logLine may receive the
  // UTC-offset line.
  virtual InitBytes RcvrInit(const CRcvrInitSettings& s, std::int64_t nowMs,
                             std::string* logLine) = 0;
  // "ROVA101,..." then "ROVA105,...".
  virtual std::vector<std::string> RcvrInitNmea(const CRcvrInitSettings& s, std::int64_t nowMs) = 0;
  // MID 128 with the stored week and time of week, reset byte 0x40 / 0x04.
  virtual InitBytes HotStart(const CRcvrInitSettings& s) = 0;
  virtual InitBytes ColdStart(const CRcvrInitSettings& s) = 0;
  // The 28-byte ZelvoDR initialisation from the stored keys.
  virtual InitBytes DrInit(const CRcvrInitDrSettings& s) = 0;
  virtual InitBytes NmeaMode(const NmeaSetup& setup) = 0;           // MID 129
  virtual std::string SwitchToBinary(const std::string& baud) = 0;  // "ROVA100,0,..."
  virtual std::string NmeaDebugEnable() = 0;                        // "ROVA105,01"
  virtual InitBytes SetSerialPort(long baud, int dataBits, int stopBits,
                                  const std::string& parity) = 0;  // MID 134
  virtual InitBytes Kc2x(const Kc2xSetup& setup) = 0;              // MID 180
  virtual std::string Kc2xNmea(const Kc2xSetup& setup) = 0;        // "ROVA200,..."
  // MID 172 SID 80 answering the receiver's map-matching feedback.
  virtual InitBytes MmfFeedbackAnswer(const MmfStatusRecord& received) = 0;
};

class IInitHost {
 public:
  virtual ~IInitHost() = default;
  // T: 1..14, -1 undetermined, 0 detection under way.
  virtual int TargetSoftware() = 0;
  // The Receiver Initialization dialog, or for the ZelvoDR family its
  // variant: it stores RcvrInit on OK. False when cancelled.
  virtual bool EditReceiverInit(bool drVariant) = 0;
  virtual bool EditNmeaSetup(NmeaSetup& setup) = 0;
  virtual bool EditKc2xSetup(Kc2xSetup& setup) = 0;
  // Runs job on the user-interface thread once delayMs have passed. Callable
  // from any thread; returns at once.
  virtual void RunLater(int delayMs, std::function<void()> job) = 0;
  virtual IInitCommands& Commands() = 0;
};

// The rate the program's port follows to after a factory reset: 115200 for
// target software 10, 57600 for 5..9 and 11..13, 38400 for the others.
int FactoryBaud(int target);

// The program's receiver control as the sources reach it: continuations
// and periodic jobs go to the measured-data source on the user-interface
// thread, through the host. The program derives from it for the
// target-software prompt.
class CReceiverControl : public IReceiverControl {
 public:
  explicit CReceiverControl(IInitHost& host) : m_Host(host) {}

  void OnProtocolSwitched(CSrcMeas& owner, int type) override;
  void OnDeferredBaudChange(CSrcMeas& owner, const PendingBaudChange& change) override;
  int ReinitIntervalSeconds() override { return m_ReinitSeconds; }
  void PeriodicReinit(CSrcMeas& owner) override;

  // Seconds between periodic re-initialisations; 0 = off.
  void SetReinitInterval(int seconds) { m_ReinitSeconds = seconds; }

 protected:
  IInitHost& m_Host;

 private:
  int m_ReinitSeconds = 0;
};

}  // namespace zelvo
