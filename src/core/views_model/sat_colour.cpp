/*
 * Picks the colour of a satellite row for each of three feeds and maps colours to RGB pens.
 * BinaryColour needs the navigation record, the channel's lock data and a CEphemerisFlags.
 * OnSvState fills that object's tables from MID 30, and only Expire clears them, so Expire must
 * run before Flagged is read.
 */
#include "views_model/sat_colour.h"

namespace zelvo::views {
namespace {

constexpr std::uint16_t kStateNoLock = 0x100;
constexpr std::uint8_t kMode1DopExceeded = 0x40;
constexpr std::uint8_t kMode1Dgps = 0x80;
constexpr int kLastGpsSvid = 32;

// Either a zero average C/No or state bit 8 is enough to mean no lock.
bool NoLock(std::uint16_t state, std::uint8_t avgCno) {
  return avgCno == 0 || (state & kStateNoLock) != 0;
}

}  // namespace

Rgb ColourRgb(SatColour colour) {
  switch (colour) {
    case SatColour::kRed:
      return {255, 0, 0};
    case SatColour::kGreen:
      return {20, 210, 20};
    case SatColour::kBlue:
      return {0, 0, 255};
    case SatColour::kTeal:
      return {20, 210, 210};
    case SatColour::kMagenta:
      return {255, 0, 255};
  }
  return {0, 0, 0};
}

void CEphemerisFlags::OnSvState(std::uint8_t svid, std::uint8_t ephemerisFlag, std::int64_t nowMs) {
  m_LastMs = nowMs;
  // Every MID 30 restarts the expiry clock, even one whose SV id is not stored.
  if (svid < 1 || svid > kLastGpsSvid) return;
  m_A[svid] = (ephemerisFlag & 0x10) != 0;
  m_B[svid] = (ephemerisFlag & 0x20) != 0;
}

void CEphemerisFlags::Expire(std::int64_t nowMs) {
  // With the last MID 30 at 1000, now 3000 keeps the tables and now 3001 clears them.
  if (nowMs - m_LastMs <= kExpiryMs) return;
  for (int i = 0; i <= kLastGpsSvid; ++i) m_A[i] = m_B[i] = false;
}

bool CEphemerisFlags::Flagged(int svid) const {
  if (svid < 1 || svid > kLastGpsSvid) return false;
  return m_A[svid] || m_B[svid];
}

bool UsedInSolution(std::uint8_t svid, const zelvo::MeasNavRecord& nav) {
  for (int i = 0; i < 12; ++i)
    if (nav.prn[i] == svid) return true;
  return false;
}

SatColour BinaryColour(std::uint8_t svid, std::uint16_t state, std::uint8_t avgCno,
                       const zelvo::MeasNavRecord& nav, const CEphemerisFlags& flags) {
  const std::uint8_t mode1 = nav.mode1;
  // This is tested before lock, so a used satellite stays green or magenta even with zero C/No;
  // the DOP-exceeded bit sends it on to the rules below.
  if (UsedInSolution(svid, nav) && (mode1 & kMode1DopExceeded) == 0)
    return flags.Flagged(svid) ? SatColour::kMagenta : SatColour::kGreen;
  if (NoLock(state, avgCno)) return SatColour::kRed;
  if (svid > kLastGpsSvid && (mode1 & kMode1Dgps) != 0) return SatColour::kTeal;
  return SatColour::kBlue;
}

SatColour TrackerColour(std::uint8_t svid, std::uint16_t state, std::uint8_t avgCno) {
  if (NoLock(state, avgCno)) return SatColour::kRed;
  return svid <= kLastGpsSvid ? SatColour::kBlue : SatColour::kTeal;
}

SatColour NmeaColour(bool inGsa, int snr) {
  if (inGsa) return SatColour::kGreen;
  return snr >= 1 ? SatColour::kBlue : SatColour::kRed;
}

}  // namespace zelvo::views
