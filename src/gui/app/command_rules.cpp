#include "app/command_rules.h"

#include "app/command_ids.h"
#include "app/target_software.h"

namespace zelvo::gui {

namespace {
bool Is(int t, std::initializer_list<int> values) {
  for (int v : values)
    if (t == v) return true;
  return false;
}
}  // namespace

bool CommandEnabled(int id, const CommandState& s) {
  using T = CTargetSoftware;
  const int t = s.target;
  const bool open = s.sourceOpen;
  const bool binary = s.Binary();
  if (SlotOfCommand(id) >= 0) return true;
  switch (id) {
    case cmd::kTargetSw:
    case cmd::kDataSource:
    case cmd::kGpsTimeToPcTime:
    case cmd::kPreferences:
    case cmd::kSetupStr4500:
    case cmd::kAbout:
    case cmd::kExit:
    case cmd::kOpenDataSource:
    case cmd::kOpenLogFile:
    case cmd::kWindowCascade:
    case cmd::kWindowTile:
    case cmd::kWindowArrangeIcons:
      return true;
    case cmd::kPutTextInLog:
      return s.logOpen;
    case cmd::kPauseDisplay:
    case cmd::kInitDataSource:
    case cmd::kSyncProtocolBaud:
    case cmd::kTransmitSerialMessage:
    case cmd::kPeekPoke:
      return open;
    case cmd::kSwitchToNmea:
    case cmd::kSetMainSerialPort:
    case cmd::kSetUartConfig:
      return binary && !Is(t, {5, 7});
    case cmd::kSwitchToZelvo:
      return open && s.nmeaMode;
    case cmd::kSwitchToUser1:
      return open && !Is(t, {5, 7});
    case cmd::kSetDgpsSerialPort:
      return binary && !Is(t, {5, 6, 7, 12});
    case cmd::kSetAlmanac:
    case cmd::kSetEphemeris:
    case cmd::kSetMessageRate:
    case cmd::kNavModeMask:
    case cmd::kNavDopMask:
    case cmd::kNavElevationMask:
    case cmd::kNavPowerMask:
    case cmd::kNavStaticNav:
    case cmd::kPollSwVersion:
    case cmd::kPollClockStatus:
    case cmd::kPollNavParameters:
    case cmd::kPollAlmanac:
    case cmd::kPollEphemeris:
    case cmd::kPollBtAddress:
    case cmd::kPollBtNumPaired:
    case cmd::kPollBtPairedDevice:
    case cmd::kPollBtDynamicConfig:
    case cmd::kDrNavInit:
    case cmd::kDrNavModeControl:
      return binary;
    case cmd::kSetExtendedEphemeris:
    case cmd::kPollExtendedEphemeris:
      return T::IsEeFamily(t);
    case cmd::kSwitchOperatingMode:
      return binary && t != 13;
    case cmd::kSwitchKc2xConfig:
      return open && T::IsKc2x(t);
    case cmd::kDisableBroadcastEph:
      return open && T::IsEeFamily(t);
    case cmd::kAgcIfBwMode:
    case cmd::kAgcRfPowerMode:
      return open && T::IsAgc(t);
    case cmd::kAgcIfTestPoint:
    case cmd::kAgcExternalInternal:
    case cmd::kPollAgcIfBandwidth:
    case cmd::kPollAgcRfPowerMode:
      return binary && T::IsAgc(t);
    case cmd::kSetLowPower:
      return binary && !Is(t, {4, 5, 7, 10});
    case cmd::kSetApm:
      return binary && T::IsApmFamily(t);
    case cmd::kNavDgpsMode:
    case cmd::kNavDgpsSource:
    case cmd::kNavSbasControl:
      return binary && !Is(t, {6, 12});
    case cmd::kPollEphemerisState:
      return binary && T::IsEeFamily(t);
    case cmd::kDrGyroFactoryCal:
    case cmd::kDrSensorParams:
    case cmd::kDrPollValidity:
    case cmd::kDrPollGyroFactoryCal:
    case cmd::kDrPollSensorParams:
    case cmd::kDrInitialUserInput:
    case cmd::kDrGenericSensorParam:
      return binary && t != 10;
    case cmd::kWindowCloseAll:
      return s.anyViewOpen;
    default:
      return false;
  }
}

bool CommandChecked(int id, const CommandState& s) {
  const int slot = SlotOfCommand(id);
  if (slot >= 0) return s.viewOpen[static_cast<std::size_t>(slot)];
  switch (id) {
    case cmd::kGpsTimeToPcTime:
      return s.setPcTime;
    case cmd::kOpenDataSource:
      return s.sourceOpen;
    case cmd::kOpenLogFile:
      return s.logOpen;
    case cmd::kPauseDisplay:
      return s.paused;
    default:
      return false;
  }
}

}  // namespace zelvo::gui
