// The view slots: a fixed index per view kind with its menu command, its
// frame title, its settings section and whether start-up reopens it.
#pragma once

#include <array>

namespace zelvo::gui {

constexpr int kViewSlotCount = 23;

struct ViewSlot {
  int slot;
  const char* className;
  int commandId;           // 0: no menu item
  const char* menuText;    // the item's text, "&" marks the mnemonic
  const char* title;       // frame title
  const char* section;     // settings section, "" for none
  bool openedAtStartup;    // by its OpenViews character
  bool feedDocument;       // a view of CFeedDoc (else of a plain document)
  bool inMessagesSubmenu;  // View > Messages rather than View
};

extern const std::array<ViewSlot, kViewSlotCount> kViewSlots;

// Well-known slots.
constexpr int kSlotSignal = 0;
constexpr int kSlotMap = 1;
constexpr int kSlotRadar = 2;
constexpr int kSlotDebug = 3;
constexpr int kSlotResponse = 4;
constexpr int kSlotOutput = 5;
constexpr int kSlotError = 6;
constexpr int kSlotNav = 7;
constexpr int kSlotDgps = 8;
constexpr int kSlotGeod = 9;
constexpr int kSlotTiming = 10;
constexpr int kSlotDr20 = 11;
constexpr int kSlotAuxOutput = 12;
constexpr int kSlotWheeltick = 13;
constexpr int kSlotConnection = 14;
constexpr int kSlotDr20Sensor = 15;
constexpr int kSlotEphInfo = 16;
constexpr int kSlotZelvoSenseGraph = 17;
constexpr int kSlotSignalFromTracker = 18;
constexpr int kSlotLinkHealth = 19;
constexpr int kSlotCommandTimeline = 20;
constexpr int kSlotAccuracy = 21;  // in the Navigation menu
constexpr int kSlotTtff = 22;      // in the Navigation menu

// The slot of a view menu command, or -1.
int SlotOfCommand(int commandId);

}  // namespace zelvo::gui
