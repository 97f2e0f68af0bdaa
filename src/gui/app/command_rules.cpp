/*
 * Decides, for each menu command id, whether it is enabled and whether it shows a check mark. It
 * looks the id up in a static table whose rows pair the id with what it needs from the program's
 * state and an optional test on the target-software number. Find scans the table, Meets turns a
 * need into a test of CommandState, and CommandEnabled joins the two with the send-blocked check.
 * View-slot commands skip the table: they are always enabled and are checked while their view is
 * open. Ids without a row get kNoCommand and are never enabled.
 */
#include "app/command_rules.h"

#include "app/command_ids.h"
#include "app/target_software.h"

namespace zelvo::gui {

namespace {

using Needs = CommandNeeds;
using TargetRule = bool (*)(int t);

// Each test below is true for every target-software number except the ones it lists, so the
// undetermined target -1 passes all of them.
bool NotZvn(int t) {
  return t != 5 && t != 7;
}
bool NotDgpsPortless(int t) {
  return t != 5 && t != 6 && t != 7 && t != 12;
}
bool NotZelvoLink(int t) {
  return t != 13;
}
bool NoLowPower(int t) {
  return t != 4 && t != 5 && t != 7 && t != 10;
}
bool NotVolan(int t) {
  return t != 6 && t != 12;
}
bool NotZelvoSense(int t) {
  return t != 10;
}

// One row of kRules: the command id, the state it needs, and the target-software test it must
// pass.
struct Rule {
  int id;
  Needs needs;
  TargetRule target;  // null: every target software
};

// One row per menu command. A command that sends a binary message needs the
// binary protocol: a receiver speaking NMEA does not read binary frames. The
// commands with an NMEA form (initialisation, the AGC modes, the KC2x switch,
// synchronisation, a typed message) work in either mode.
constexpr Rule kRules[] = {
    {cmd::kTargetSw, Needs::kNothing, nullptr},
    {cmd::kDataSource, Needs::kNothing, nullptr},
    {cmd::kGpsTimeToPcTime, Needs::kNothing, nullptr},
    {cmd::kPreferences, Needs::kNothing, nullptr},
    {cmd::kSetupStr4500, Needs::kNothing, nullptr},
    {cmd::kAbout, Needs::kNothing, nullptr},
    {cmd::kExit, Needs::kNothing, nullptr},
    {cmd::kOpenDataSource, Needs::kNothing, nullptr},
    {cmd::kOpenLogFile, Needs::kNothing, nullptr},
    {cmd::kWindowCascade, Needs::kNothing, nullptr},
    {cmd::kWindowTile, Needs::kNothing, nullptr},
    {cmd::kWindowArrangeIcons, Needs::kNothing, nullptr},
    {cmd::kWindowCloseAll, Needs::kAnyView, nullptr},
    {cmd::kPutTextInLog, Needs::kLog, nullptr},
    {cmd::kPauseDisplay, Needs::kOpen, nullptr},
    {cmd::kInitDataSource, Needs::kOpen, nullptr},
    {cmd::kSyncProtocolBaud, Needs::kOpen, nullptr},
    {cmd::kTransmitSerialMessage, Needs::kOpen, nullptr},
    {cmd::kPeekPoke, Needs::kBinary, nullptr},
    {cmd::kSwitchToNmea, Needs::kBinary, NotZvn},
    {cmd::kSetMainSerialPort, Needs::kBinary, NotZvn},
    {cmd::kSetUartConfig, Needs::kBinary, NotZvn},
    {cmd::kSwitchToZelvo, Needs::kNmea, nullptr},
    {cmd::kSwitchToUser1, Needs::kBinary, NotZvn},
    {cmd::kSetDgpsSerialPort, Needs::kBinary, NotDgpsPortless},
    {cmd::kSetAlmanac, Needs::kBinary, nullptr},
    {cmd::kSetEphemeris, Needs::kBinary, nullptr},
    {cmd::kSetMessageRate, Needs::kBinary, nullptr},
    {cmd::kNavModeMask, Needs::kBinary, nullptr},
    {cmd::kNavDopMask, Needs::kBinary, nullptr},
    {cmd::kNavElevationMask, Needs::kBinary, nullptr},
    {cmd::kNavPowerMask, Needs::kBinary, nullptr},
    {cmd::kNavStaticNav, Needs::kBinary, nullptr},
    {cmd::kPollSwVersion, Needs::kBinary, nullptr},
    {cmd::kPollClockStatus, Needs::kBinary, nullptr},
    {cmd::kPollNavParameters, Needs::kBinary, nullptr},
    {cmd::kPollAlmanac, Needs::kBinary, nullptr},
    {cmd::kPollEphemeris, Needs::kBinary, nullptr},
    {cmd::kPollBtAddress, Needs::kBinary, nullptr},
    {cmd::kPollBtNumPaired, Needs::kBinary, nullptr},
    {cmd::kPollBtPairedDevice, Needs::kBinary, nullptr},
    {cmd::kPollBtDynamicConfig, Needs::kBinary, nullptr},
    {cmd::kDrNavInit, Needs::kBinary, nullptr},
    {cmd::kDrNavModeControl, Needs::kBinary, nullptr},
    {cmd::kSetExtendedEphemeris, Needs::kNothing, CTargetSoftware::IsEeFamily},
    {cmd::kPollExtendedEphemeris, Needs::kNothing, CTargetSoftware::IsEeFamily},
    {cmd::kSwitchOperatingMode, Needs::kBinary, NotZelvoLink},
    {cmd::kSwitchKc2xConfig, Needs::kOpen, CTargetSoftware::IsKc2x},
    {cmd::kDisableBroadcastEph, Needs::kBinary, CTargetSoftware::IsEeFamily},
    {cmd::kAgcIfBwMode, Needs::kOpen, CTargetSoftware::IsAgc},
    {cmd::kAgcRfPowerMode, Needs::kOpen, CTargetSoftware::IsAgc},
    {cmd::kAgcIfTestPoint, Needs::kBinary, CTargetSoftware::IsAgc},
    {cmd::kAgcExternalInternal, Needs::kBinary, CTargetSoftware::IsAgc},
    {cmd::kPollAgcIfBandwidth, Needs::kBinary, CTargetSoftware::IsAgc},
    {cmd::kPollAgcRfPowerMode, Needs::kBinary, CTargetSoftware::IsAgc},
    {cmd::kSetLowPower, Needs::kBinary, NoLowPower},
    {cmd::kSetApm, Needs::kBinary, CTargetSoftware::IsApmFamily},
    {cmd::kNavDgpsMode, Needs::kBinary, NotVolan},
    {cmd::kNavDgpsSource, Needs::kBinary, NotVolan},
    {cmd::kNavSbasControl, Needs::kBinary, NotVolan},
    {cmd::kPollEphemerisState, Needs::kBinary, CTargetSoftware::IsEeFamily},
    {cmd::kDrGyroFactoryCal, Needs::kBinary, NotZelvoSense},
    {cmd::kDrSensorParams, Needs::kBinary, NotZelvoSense},
    {cmd::kDrPollValidity, Needs::kBinary, NotZelvoSense},
    {cmd::kDrPollGyroFactoryCal, Needs::kBinary, NotZelvoSense},
    {cmd::kDrPollSensorParams, Needs::kBinary, NotZelvoSense},
    {cmd::kDrInitialUserInput, Needs::kBinary, NotZelvoSense},
    {cmd::kDrGenericSensorParam, Needs::kBinary, NotZelvoSense},
};

// Linear scan that returns the first row with the id. An id listed twice is ruled by its first
// row, and an id with no row gives null.
const Rule* Find(int id) {
  for (const Rule& r : kRules)
    if (r.id == id) return &r;
  return nullptr;
}

// Whether the state gives what the command needs.
bool Meets(Needs needs, const CommandState& s) {
  // kBinary and kNmea both require an open source, so with the source closed both fail whatever
  // nmeaMode holds.
  switch (needs) {
    case Needs::kNothing:
      return true;
    case Needs::kLog:
      return s.logOpen;
    case Needs::kAnyView:
      return s.anyViewOpen;
    case Needs::kOpen:
      return s.sourceOpen;
    case Needs::kBinary:
      return s.sourceOpen && !s.nmeaMode;
    case Needs::kNmea:
      return s.sourceOpen && s.nmeaMode;
    // kNoCommand, like any value outside the enum, falls through to false.
    case Needs::kNoCommand:
      break;
  }
  return false;
}

}  // namespace

CommandNeeds CommandNeedsOf(int id) {
  // Slot commands are answered before the table, so a slot id placed in kRules would never be
  // read.
  if (SlotOfCommand(id) >= 0) return Needs::kNothing;
  const Rule* r = Find(id);
  return r != nullptr ? r->needs : Needs::kNoCommand;
}

bool CommandSendsToReceiver(int id) {
  const Rule* r = Find(id);
  // kPauseDisplay needs an open source but only switches the display, so it is left out by id.
  // kNothing, kLog and kAnyView rows never count as sending.
  return r != nullptr && id != cmd::kPauseDisplay &&
         (r->needs == Needs::kOpen || r->needs == Needs::kBinary || r->needs == Needs::kNmea);
}

bool CommandEnabled(int id, const CommandState& s) {
  // A view slot stays enabled even while sendBlocked is set.
  if (SlotOfCommand(id) >= 0) return true;
  const Rule* r = Find(id);
  // The send-blocked test comes before the rule. An id with no row is not a sending command, so it
  // passes this test and then fails on r being null.
  if (!s.sendBlocked.empty() && CommandSendsToReceiver(id)) return false;
  // A null target test admits every target. Example: kSetLowPower with an open binary source and
  // target 4 fails NoLowPower(4) and is disabled.
  return r != nullptr && Meets(r->needs, s) && (r->target == nullptr || r->target(s.target));
}

bool CommandChecked(int id, const CommandState& s) {
  const int slot = SlotOfCommand(id);
  // A slot command is checked while its view is open, looked up in viewOpen by the slot index.
  if (slot >= 0) return s.viewOpen[static_cast<std::size_t>(slot)];
  // Only these four commands carry a check mark; every other id returns false.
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
