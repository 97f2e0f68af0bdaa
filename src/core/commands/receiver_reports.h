// CReceiverReports: what the receiver has told the program about itself, so
// that a command dialog opens on the receiver's own values rather than on
// fixed defaults: its parameters per command (from the parameter reports,
// the navigation-parameters answer, or a command it acknowledged), its last
// fix and time, and its GPS-UTC offset. Also what the Receiver
// Initialization dialog opens on, and the confirmation a reset that clears
// the receiver's stored data asks for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "settings/settings.h"

class CData;

namespace zelvo {

// The receiver's parameter report (MID 43) of a command as the receiver sent
// it, {43, command MID, ...}; empty when the store holds none for that command.
std::vector<std::uint8_t> CommandParamReport(const CData& store, int commandMid);

// The receiver's position and time from a navigation solution with a fix.
struct ReceiverFix {
  std::int32_t x = 0, y = 0, z = 0;  // ECEF [m]
  int week = 0;                      // GPS week
  std::uint32_t tow = 0;             // time of week [1/100 s], as the initialisation sends it
};

class CReceiverReports {
 public:
  // A fix older than this is no longer the receiver's current one.
  static constexpr std::int64_t kFixMaxAgeMs = 10000;

  // A command the program sent to the receiver (payload, MID first). It
  // becomes the receiver's value when the receiver acknowledges it.
  void OnCommandSent(const std::uint8_t* payload, int length);
  // A message from the receiver (binary, decoded into message), and when it came.
  void OnMessage(const CData& message, std::int64_t nowMs);
  // Forgets everything (another receiver, or one reset to its factory state).
  void Clear();

  // The receiver's current parameters of a command in the form of its
  // parameter report, {43, command MID, ...}; null when it has not told them,
  // or while a command that sets them waits for the receiver's answer.
  const std::vector<std::uint8_t>* Current(int commandMid) const;
  std::optional<ReceiverFix> Fix(std::int64_t nowMs) const;
  // The GPS-UTC offset [s] from the receiver's time message, when it said the
  // offset is current.
  std::optional<int> GpsUtcOffset() const { return m_UtcOffset; }

 private:
  void FromNavigationParameters(const CData& message);

  std::map<int, std::vector<std::uint8_t>> m_Current;  // by command MID, report form
  std::map<int, std::vector<std::uint8_t>> m_Sent;     // awaiting the receiver's Ack
  std::optional<ReceiverFix> m_Fix;
  std::int64_t m_FixMs = 0;
  int m_Week41 = -1;  // the extended week of the last valid geodetic solution
  std::optional<int> m_UtcOffset;
};

// The reset mode and options the user chose last in this program run.
struct ResetChoice {
  int cfgBits = 0x40;
  int seaBits = 0;
};

// The GPS-UTC offset the initialisation uses when the receiver gave none.
constexpr int kDefaultGpsUtcOffset = 18;

// What Receiver Initialization opens on: the stored values, except the reset
// mode and its options (the choice made earlier in this run, else a hot
// start), the position and time (from the receiver's fix when there is one)
// and the UTC offset (the receiver's, else the one typed earlier in this
// run, else 18).
CRcvrInitSettings RcvrInitOpening(CRcvrInitSettings stored, const ResetChoice* session,
                                  const std::optional<ReceiverFix>& fix,
                                  std::optional<int> receiverUtcOffset,
                                  std::optional<int> sessionUtcOffset);

// The question a reset asks before it goes out, naming what the receiver
// loses; null for a reset that keeps everything (snap and hot start).
const char* ResetConfirmation(int cfgBits);

}  // namespace zelvo
