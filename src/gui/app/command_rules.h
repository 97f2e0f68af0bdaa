// When a menu command is enabled and when it carries a check mark: the
// command table's rules as plain functions of the program's state.
#pragma once

#include <array>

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
  std::array<bool, kViewSlotCount> viewOpen{};

  // Open and not in NMEA mode.
  bool Binary() const { return sourceOpen && !nmeaMode; }
};

bool CommandEnabled(int commandId, const CommandState& state);
bool CommandChecked(int commandId, const CommandState& state);

}  // namespace zelvo::gui
