/*
 * Adds one line for each message hint that has a store: GetMidLabel writes the message's label
 * into a 160-byte buffer, and that line goes to the text list.
 */
#include "views/view_output.h"

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "platform/host.h"

namespace zelvo::gui {

void CViewOutput::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  char label[160];
  GetMidLabel(*store, label, sizeof label);
  AddText(label);
}

}  // namespace zelvo::gui
