// CQtPrompt: the core's message boxes as real modal message boxes.
#pragma once

#include "platform/prompt.h"

class QWidget;

namespace zelvo::gui {

class CQtPrompt : public IPrompt {
 public:
  // Boxes are centred on the application's active window.
  int MessageBox(const char* text, const char* caption, unsigned flags) override;
  int Choose(const char* text, const char* caption, const char* const* labels, int count) override;
};

}  // namespace zelvo::gui
