// CViewGeod: every field of the geodetic navigation message (MID 41) with
// its unit, the validity and mode bits spelled out as letter codes, the
// satellites in the fix, and the dead-reckoning direction and map-matching
// bits. A right-button double-click switches between reading the last byte
// the way the selected target software means it and reading it plainly.
#pragma once

#include <QLabel>
#include <map>

#include "views/locale_date.h"
#include "views/view.h"
#include "views_model/geod_model.h"

namespace zelvo::gui {

class CViewGeod : public CView {
  Q_OBJECT
 public:
  explicit CViewGeod(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // The control of a field by its id (1560..1591); null for other ids.
  QLabel* Control(int id) const;
  bool InterpretByTarget() const { return m_ByTarget; }
  void SetTarget(int target) { m_Target = target; }

 protected:
  // A right-button double-click anywhere in the view, labels included.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  void Refresh() override;

 private:
  void Push(const views::GeodFields& fields);

  std::map<int, QLabel*> m_Controls;
  bool m_ByTarget = false;
  int m_Target = -1;
  // The last message, shown once the delivery is over.
  zelvo::GeodNavRecord m_Geod{};
  bool m_GeodByTarget = false;
  int m_GeodTarget = -1;
  CLocaleDateText m_Date;
};

}  // namespace zelvo::gui
