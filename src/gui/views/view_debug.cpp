/*
 * Adds the text of MID 255 and MID 68 message hints to the list, skipping empty text, and retitles
 * the frame from appended text: NMEA when it starts with '$'.
 */
#include "views/view_debug.h"

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/text_lines.h"

namespace zelvo::gui {

void CViewDebug::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid != 255 && store->mid != 68) return;
  const std::string text = DebugText(*store);
  if (!text.empty()) AddText(text);
}

void CViewDebug::OnAppended(std::string_view text) {
  SetFrameTitle(!text.empty() && text[0] == '$' ? QStringLiteral("Debug View - NMEA")
                                                : QStringLiteral("Debug View"));
}

}  // namespace zelvo::gui
