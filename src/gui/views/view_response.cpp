/*
 * Turns each message's store into readable response text, using the view's kept state and the
 * host's target, and appends any non-empty text.
 */
#include "views/view_response.h"

#include "messages/cdata.h"
#include "platform/host.h"

namespace zelvo::gui {

void CViewResponse::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  const int target = Services() != nullptr && Services()->target ? Services()->target() : -1;
  const std::string text = ResponseText(*store, m_State, target);
  if (!text.empty()) AddText(text);
}

}  // namespace zelvo::gui
