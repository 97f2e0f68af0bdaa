/*
 * Holds the table that ties each view kind to its menu command, menu text, frame title, settings
 * section and three flags, and the reverse lookup from a menu command to a slot. Each row's slot
 * number equals its index in kViewSlots, so the kSlot constants index the table directly. Slot 14
 * has command 0 and empty strings, so it gets no menu item and no settings section.
 */
#include "app/view_slots.h"

namespace zelvo::gui {

// The sensor and ephemeris-info views show received messages, so they are
// views of the feed document like the others (a view outside it would never
// be updated).
// clang-format off
const std::array<ViewSlot, kViewSlotCount> kViewSlots = {{
    {0, "CViewSignal", 32771, "&Signal", "Signal View", "VwSig", true, true, false},
    {1, "CViewMap", 32773, "&Map", "Map View", "VwMap", true, true, false},
    {2, "CViewRadar", 32772, "&Radar", "Radar View", "VwRad", true, true, false},
    {3, "CViewDebug", 32774, "&Debug", "Debug View", "VwDbg", true, true, true},
    {4, "CViewResponse", 32775, "&Response", "Response View", "VwResp", true, true, true},
    {5, "CViewOutput", 32848, "&Output", "Receiver Output View", "VwOutput", true, true, true},
    {6, "CViewError", 32776, "&Error", "Error View", "VwErr", true, true, true},
    {7, "CViewNav", 32777, "&Navigation", "Navigation View", "VwNav", true, true, true},
    {8, "CViewDgps", 32778, "D&GPS", "DGPS View", "VwDgps", true, true, true},
    {9, "CViewGeod", 32846, "Geodet&ic Nav", "Geodetic Nav View", "VwGeod", true, true, true},
    {10, "CViewTiming", 32847, "&PPS Timing", "PPS Timing View", "VwTiming", true, true, true},
    {11, "CViewDr20", 32836, "ZelvoDR S&tatus", "ZelvoDR Status View", "VwDr20", true, true, true},
    {12, "CViewAuxOutput", 32849, "&Aux Output", "Aux Output View", "VwAuxOutput", true, true, true},
    {13, "CViewWheeltick", 32850, "&Wheeltick Graph", "Wheeltick Graph View", "VwWheeltick", false, true, true},
    {14, "CViewConnection", 0, "", "", "", false, false, false},
    {15, "CViewDr20Sensor", 32851, "ZelvoDR &Sensor", "ZelvoDR Sensor View", "VwDr20Sensor", true, true, true},
    {16, "CViewEphInfo", 32857, "Ephe&meris Info", "Ephemeris Info View", "VwEph", true, true, true},
    {17, "CViewZelvoSenseGraph", 32881, "ZelvoSense Grap&h", "ZelvoSense Graph View", "VwZelvoSenseGraph", true, true, true},
    {18, "CViewSignalFromTracker", 32869, "Signal &from Tracker", "Signal View From Tracker", "VwSigTrk", true, true, true},
    {19, "CViewLinkHealth", 32905, "&Link Health", "Link Health View", "VwLinkHealth", true, true, true},
    {20, "CViewCommandTimeline", 32906, "&Command Timeline", "Command Timeline View", "VwCmdTimeline", true, true, true},
    {21, "CViewAccuracy", 32907, "A&ccuracy", "Accuracy View", "VwAccuracy", true, true, false},
    {22, "CViewTtff", 32908, "&TTFF Test", "TTFF Test", "VwTtff", true, true, false},
}};
// clang-format on

int SlotOfCommand(int commandId) {
  // Scans the rows in slot order and returns the first match. The non-zero test keeps a commandId
  // of 0 from resolving to slot 14, which has no menu item. For example, 32848 gives 5, the Output
  // view.
  for (const ViewSlot& s : kViewSlots)
    if (s.commandId != 0 && s.commandId == commandId) return s.slot;
  // Any command that no row carries, 0 included, ends here.
  return -1;
}

}  // namespace zelvo::gui
