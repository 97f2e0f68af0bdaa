// The ephemeris-info view's texts: the receiver's extended-ephemeris
// requests (MID 56 SID 1) with the time since the last one, the ephemeris
// flag of each satellite (MID 30), the answer to the ephemeris-state poll
// (MID 56 SID 3) and the acknowledgement of Disable Broadcast Ephemeris
// (MID 56 SID 255).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "messages/records_io.h"

class CData;

namespace zelvo::views {

inline constexpr int kEphInfoSvs = 32;

struct EphInfoTexts {
  std::string request, mask, timeSince, status;
  std::array<std::string, kEphInfoSvs> flagRows;  // MID 30, SV 1..32
  std::array<std::string, kEphInfoSvs> pollRows;  // MID 56 SID 3
  bool resendTicked = false;                      // the "until Ack is Rcvd" check box
  bool operator==(const EphInfoTexts&) const = default;
};

// "1010 0000 ...": the 32 bits of a mask, bit 31 first, in groups of four.
std::string MaskBitsText(std::uint32_t mask);

class CEphInfoModel {
 public:
  CEphInfoModel();

  // Every message (update hint 1): mirrors the shared resend state (0 off,
  // non-zero: resend until acknowledged), handles the message, and renews
  // the time since the last request. nowSeconds: a monotonic clock.
  // On the acknowledgement the shared state is switched off.
  void OnMessage(const CData& store, double nowSeconds, int& resendState);

  // The buttons.
  void ClearStatus();
  void ClearRequest();
  void ClearPollRows();
  void ClearFlagRows();
  // The check box was ticked or cleared.
  void SetResend(bool ticked, int& resendState);

  const EphInfoTexts& Texts() const { return m_Texts; }
  int Flag(int svid) const { return m_Flag[static_cast<std::size_t>(svid - 1)]; }

 private:
  void ShowFlags();
  void ShowPoll();

  EphInfoTexts m_Texts;
  std::array<int, kEphInfoSvs> m_Flag{};  // -1: none
  std::array<zelvo::EphStateEntry, kEphInfoSvs> m_Poll{};
  std::array<bool, kEphInfoSvs> m_PollSeen{};
  double m_RequestAt = 0;
  bool m_RequestSeen = false;
};

}  // namespace zelvo::views
