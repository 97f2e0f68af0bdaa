// Random test data: every second four messages (tracker, navigation, a debug
// text and raw track data) filled with values from the C library's random
// generator, for trying the views without a receiver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/timer.h"
#include "transport/src_data.h"

class CSrcDataRandom : public CSrcData, public CTimerClient {
 public:
  static constexpr int kPeriodMs = 1000;
  static constexpr long kCounterWrap = 100000000;

  CSrcDataRandom(CSrcMeas* owner, std::string name);
  ~CSrcDataRandom() override;

  // Sets the name; always succeeds.
  int Open(const char* name) override;
  // Starts the timer unless it runs.
  void Start(bool isAux) override;
  int Close() override;
  void Restart() override;
  // One set of four messages, each handed to the owner. Returns the store.
  CData* Pump() override;
  void OnTimer(int code) override;

  long Counter() const { return m_Counter; }
  int TimerHandle() const { return m_Timer; }
  // The SV ids of the channels that got signal values in the last set.
  const std::vector<std::uint8_t>& VisibleSatellites() const { return m_Visible; }

 private:
  void Deliver();
  void FillTracker(std::uint32_t tow);
  void FillNavigation(std::uint32_t tow);
  void FillDebugText();
  void FillRawTrack();

  int m_Timer = 0;
  long m_Counter = 0;         // 1 upwards, back to 0 after kCounterWrap
  std::uint32_t m_Ticks = 0;  // ticks so far, kept across restarts
  std::vector<std::uint8_t> m_Visible;
};
