/*
 * Stands in for a receiver with made-up data. Each tick of the one-second playback timer calls
 * Pump, which fills the shared store with four messages in turn. Each one is handed to the owner
 * after the document hears that data arrived. m_Counter and m_Ticks advance once per set and feed
 * the texts and the time of week.
 */
#include "transport/src_data_random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/layout.h"
#include "platform/host.h"
#include "transport/src_meas.h"

namespace {

// A fresh value in [-1/32767, 1): the generator's value taken to 15 bits,
// less one, over 32767.
double RandomFraction() {
  return (static_cast<double>(std::rand() % 32768) - 1.0) / 32767.0;
}

// trunc(scale x r): scale times a fresh value, cut towards zero.
int Scaled(double scale) {
  return static_cast<int>(scale * RandomFraction());
}

}  // namespace

CSrcDataRandom::CSrcDataRandom(CSrcMeas* owner, std::string name)
    : CSrcData(owner, std::move(name)) {
  m_Visible.reserve(12);
}

CSrcDataRandom::~CSrcDataRandom() {
  // Stops the timer, so no tick reaches a source that is being destroyed.
  CSrcDataRandom::Close();
}

int CSrcDataRandom::Open(const char* name) {
  CSrcData::Open(name);
  return 1;
}

void CSrcDataRandom::Start(bool /*isAux*/) {
  // A second Start keeps the running timer, so ticks never double.
  if (m_Timer > 0) return;
  m_Timer = StartTimer(kTimerPlayback, kPeriodMs);
}

int CSrcDataRandom::Close() {
  if (m_Timer > 0) StopTimer(m_Timer);
  m_Timer = 0;
  return 1;
}

void CSrcDataRandom::Restart() {
  // m_Ticks survives the restart, so the time of week carries on from where it was.
  Close();
  Start(false);
}

void CSrcDataRandom::OnTimer(int /*code*/) {
  Pump();
}

void CSrcDataRandom::Deliver() {
  if (m_Owner == nullptr) return;
  // The views learn of new data before the owner handles the message. No frame bytes go with it.
  if (m_Owner->Services().document != nullptr)
    m_Owner->Services().document->Notify(kNotifyDataArrived, nullptr);
  m_Owner->OnMessage(&m_Data, nullptr, 0);
}

CData* CSrcDataRandom::Pump() {
  m_Counter = m_Counter >= kCounterWrap ? 0 : m_Counter + 1;
  ++m_Ticks;
  // The time of week rises 50 per set, starting at 60: the first set gets 60, the second 110.
  const std::uint32_t tow = 10 + 50 * m_Ticks;
  // If a delivered message closes the source, m_Timer drops to 0 and the rest of the set is
  // skipped. A Pump without a running timer always delivers all four.
  const bool running = m_Timer > 0;
  // A set stops early when a message closes the source.
  FillTracker(tow);
  Deliver();
  if (running && m_Timer <= 0) return &m_Data;
  FillNavigation(tow);
  Deliver();
  if (running && m_Timer <= 0) return &m_Data;
  FillDebugText();
  Deliver();
  if (running && m_Timer <= 0) return &m_Data;
  FillRawTrack();
  Deliver();
  return &m_Data;
}

void CSrcDataRandom::FillTracker(std::uint32_t tow) {
  zelvo::MeasTrackerRecord& r = m_Data.measTracker;
  m_Data.mid = 4;
  m_Data.lastWasUnknown = false;
  r.mid = 4;
  r.week = 1;
  r.tow = tow;
  // Twelve channels while the counter is 0 to 5, then one fewer after each of 5, 10, 15 and 20.
  // From 21 on there are 8.
  const int chans = 12 - (m_Counter > 5) - (m_Counter > 10) - (m_Counter > 15) - (m_Counter > 20);
  r.chans = static_cast<std::uint8_t>(chans);
  m_Visible.clear();
  for (int i = 0; i < 12; ++i) {
    zelvo::TrackerChannel& ch = r.ch[i];
    std::memset(&ch, 0, sizeof ch);  // channels beyond the count stay empty
    if (i >= chans) continue;
    // Scaled(33) gives 0 to 32. An SV id of 0 leaves a channel without signal values, and so does
    // a draw of 1 + Scaled(4) equal to 2, about one time in four.
    ch.svid = static_cast<std::uint8_t>(Scaled(33));
    ch.azimuth = static_cast<std::uint8_t>(1 + Scaled(240));
    ch.elevation = static_cast<std::uint8_t>(1 + Scaled(240));
    if (ch.svid != 0 && 1 + Scaled(4) != 2) {
      // The minimum starts at 60, the highest value a draw can give, so the first value always
      // replaces it.
      unsigned sum = 0, minimum = 60, maximum = 0;
      for (std::uint8_t& cno : ch.cno) {
        cno = static_cast<std::uint8_t>(1 + Scaled(60));
        sum += cno;
        minimum = cno < minimum ? cno : minimum;
        maximum = cno > maximum ? cno : maximum;
      }
      ch.state = static_cast<std::uint16_t>(1 + Scaled(255));
      // The average is over the ten values that cnoCount reports.
      ch.avgCno = static_cast<std::uint8_t>(sum / 10);
      ch.minCno = static_cast<std::uint8_t>(minimum);
      ch.maxCno = static_cast<std::uint8_t>(maximum);
      ch.cnoCount = 10;
      m_Visible.push_back(ch.svid);
    } else {
      ch.minCno = 60;  // as decoding derives it for a channel without signal
    }
  }
  char text[96];
  const int n = std::snprintf(text, sizeof text,
                              "Data packet for randomly generated tracking data (%ld).", m_Counter);
  m_Data.SetText(text, n);
}

void CSrcDataRandom::FillNavigation(std::uint32_t tow) {
  zelvo::MeasNavRecord& r = m_Data.measNav;
  m_Data.mid = 2;
  m_Data.lastWasUnknown = false;
  r.mid = 2;
  r.x = -2689284 + Scaled(200);
  r.y = -4304117 + Scaled(200);
  r.z = 3850150 + Scaled(200);
  // Scaled(64) gives 0 to 63, so each velocity runs from 31 down to -32.
  r.vx = static_cast<std::int16_t>(31 - Scaled(64));
  r.vy = static_cast<std::int16_t>(31 - Scaled(64));
  r.vz = static_cast<std::int16_t>(31 - Scaled(64));
  // Mode 0 to 5, HDOP 1 to 50.
  r.mode1 = static_cast<std::uint8_t>(Scaled(6));
  r.hdop = static_cast<std::uint8_t>(1 + Scaled(50));
  r.week = 1;
  r.tow = tow;
  char text[96];
  const int n = std::snprintf(
      text, sizeof text, "Data packet for randomly generated navigation data (%ld).", m_Counter);
  m_Data.SetText(text, n);
}

void CSrcDataRandom::FillDebugText() {
  m_Data.mid = 255;
  m_Data.lastWasUnknown = false;
  m_Data.SetTextSource(0);
  char text[160];
  const int n = std::snprintf(
      text, sizeof text,
      "Data packet for randomly generated debug data (%ld).\nNewline1 (%ld)\nNewline2 (%ld)",
      m_Counter, m_Counter, m_Counter);
  m_Data.SetText(text, n);
}

void CSrcDataRandom::FillRawTrack() {
  zelvo::RawTrkRecord& r = m_Data.rawTrk;
  m_Data.mid = 5;
  m_Data.lastWasUnknown = false;
  r.mid = 5;
  // The fields after the MID in payload order are 1, 2, 3, ... 15, the ten
  // C/No bytes random.
  r.f1 = 1;
  r.f2 = 2;
  r.f3 = 3;
  r.f4 = 4;
  r.f5 = 5;
  r.f6 = 6;
  for (int i = 0; i < 4; ++i) r.f7[i] = static_cast<std::uint32_t>(7 + i);
  r.f8 = 11;
  for (int i = 0; i < 10; ++i) r.f9[i] = static_cast<std::uint8_t>(1 + Scaled(60));
  r.f9[10] = 12;
  r.f9[11] = 13;
  r.f10 = 14;
  r.f11 = 15;
}
