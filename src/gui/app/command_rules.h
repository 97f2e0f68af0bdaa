// When a menu command is enabled and when it carries a check mark: the
// command table's rules as plain functions of the program's state. Each
// command that talks to the receiver says which protocol it can speak, so
// that nothing the receiver would ignore is offered in the wrong mode.
#pragma once

#include <array>
#include <string>

#include "app/view_slots.h"

namespace zelvo::gui {

struct CommandState {
  bool sourceOpen = false;
  bool nmeaMode = false;
  bool logOpen = false;
  bool paused = false;
  bool setPcTime = false;
  bool anyViewOpen = false;  // a view other than the hidden connection view
  int target = -1;           // target-software number
  // Why the open source cannot send to the receiver (gpsd without a control
  // socket); empty when it can.
  std::string sendBlocked;
  std::array<bool, kViewSlotCount> viewOpen{};

  // Open and not in NMEA mode.
  bool Binary() const { return sourceOpen && !nmeaMode; }
};

// What a command needs before it is offered.
enum class CommandNeeds {
  kNothing,    // always
  kLog,        // an open log file
  kAnyView,    // an open view
  kOpen,       // an open source; the command has a form for either protocol
  kBinary,     // an open source speaking the binary protocol (the command is a binary message)
  kNmea,       // an open source speaking NMEA
  kNoCommand,  // not a command of the menus: never enabled
};

// The rule of a command id; kNoCommand for ids without one.
CommandNeeds CommandNeedsOf(int commandId);

bool CommandEnabled(int commandId, const CommandState& state);
// Whether the command sends to the receiver (it waits for an open source and
// is more than a display switch).
bool CommandSendsToReceiver(int commandId);
bool CommandChecked(int commandId, const CommandState& state);

}  // namespace zelvo::gui
