// The target software as the program's menus, commands and dialogs see it:
// the core's selection and detection.
#pragma once

#include "settings/target_software.h"

namespace zelvo::gui {

using zelvo::CTargetSoftware;
using zelvo::kTargetSwRows;
using zelvo::TargetSwRow;

}  // namespace zelvo::gui
