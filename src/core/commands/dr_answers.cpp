/*
 * Answers a received map-matching status by copying the record, setting MID 172 SID 80, and
 * exporting it through the shared layout.
 */
#include "commands/dr_answers.h"

#include "messages/layout.h"

namespace zelvo {

Payload BuildMmfFeedbackAnswer(const MmfStatusRecord& received) {
  MmfStatusRecord answer = received;
  answer.mid = 172;
  answer.sid = 80;
  Payload p(LayoutSize(kMmfStatusLayout));
  ExportLayout(kMmfStatusLayout, &answer, p.data());
  return p;
}

}  // namespace zelvo
