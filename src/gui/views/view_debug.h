// CViewDebug: "Debug View", text from the receiver (NMEA sentences in
// particular); titled "Debug View - NMEA" while it shows NMEA.
#pragma once

#include "views/text_list_view.h"

namespace zelvo::gui {

class CViewDebug : public CTextListView {
  Q_OBJECT
 public:
  explicit CViewDebug(QWidget* parent = nullptr) : CTextListView(kSlotDebug, parent) {}
  void OnUpdate(int hint, CData* store) override;

 protected:
  void OnAppended(std::string_view text) override;
};

}  // namespace zelvo::gui
