/*
 * Shows the text of each message with ID 255 or 172 in the list, and passes its log lines to the
 * log sink when the view's services provide one.
 */
#include "views/view_aux_output.h"

#include "messages/cdata.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "views/text_lines.h"

namespace zelvo::gui {

void CViewAuxOutput::OnUpdate(int hint, CData* store) {
  // Only the low 16 bits of the hint name the kind of update; the higher bits are ignored.
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid != 255 && store->mid != 172) return;
  const AuxText text = AuxOutputText(*store, IClock::System().NowMs());
  if (!text.view.empty()) AddText(text.view);
  ILogSink* log = Services() != nullptr ? Services()->log : nullptr;
  if (log != nullptr)
    for (const std::string& line : text.toLog) log->WriteLine(line.c_str());
}

}  // namespace zelvo::gui
