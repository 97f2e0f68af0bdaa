#include "views/view_error.h"

#include "messages/cdata.h"
#include "platform/host.h"

namespace zelvo::gui {

void CViewError::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid != 10 && store->mid != 255) return;
  const std::string text = ErrorText(*store, m_Show);
  if (!text.empty()) AddText(text);
}

}  // namespace zelvo::gui
