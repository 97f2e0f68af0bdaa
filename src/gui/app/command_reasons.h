// Why a menu command is disabled, in words for its tooltip: "needs an open
// data source", "needs the binary protocol", "needs target software ...".
// Derived from the enabling rules, so the two never disagree.
#pragma once

#include <string>

#include "app/command_rules.h"

namespace zelvo::gui {

// Empty while the command is enabled, or when no single change of the
// program's state would enable it.
std::string CommandDisabledReason(int commandId, const CommandState& state);

}  // namespace zelvo::gui
