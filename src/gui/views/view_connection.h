// CViewConnection: the hidden view that exists while a data source is open.
// It also tells where the NMEA output goes (virtual port, TCP server).
#pragma once

#include "views/view.h"

class QLabel;

namespace zelvo::gui {

class CViewConnection : public CView {
  Q_OBJECT
 public:
  explicit CViewConnection(QWidget* parent = nullptr);
  void OnInitialUpdate() override { ShowNmeaOutput(); }
  void OnUpdate(int hint, CData*) override;

 private:
  void ShowNmeaOutput();
  QLabel* m_Nmea;
};

}  // namespace zelvo::gui
