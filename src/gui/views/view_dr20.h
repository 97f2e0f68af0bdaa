// CViewDr20: the ZelvoDR status: the DR navigation status (MID 48 SID 1)
// spelled out as validity letter codes, and the DR navigation state (SID 2)
// and navigation subsystem data (SID 3) as values with their errors.
#pragma once

#include <QLabel>
#include <array>

#include "views/view.h"
#include "views_model/dr_status_model.h"

namespace zelvo::gui {

class CViewDr20 : public CView {
  Q_OBJECT
 public:
  explicit CViewDr20(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(int hint, CData* store) override;

  // What the form shows (model texts, before "&&" becomes "&").
  const views::DrStatusTexts& Texts() const {
    TakeRecords();
    return m_Texts;
  }
  QLabel* StatusLine(int i) const { return m_Status[static_cast<std::size_t>(i)]; }
  QLabel* StateValue(int i) const { return m_State[static_cast<std::size_t>(i)][0]; }

 protected:
  void Refresh() override;

 private:
  void Push();
  // Spells out the newest record of each kind that came since the last
  // time: each kind's texts follow from its newest record alone, so a
  // delivery of many messages is spelled out once.
  void TakeRecords() const;

  mutable views::DrStatusTexts m_Texts;
  zelvo::DrNavStatusRecord m_NavStatus{};
  zelvo::DrNavStateRecord m_NavState{};
  zelvo::NavSubsysRecord m_NavSubsys{};
  mutable bool m_NewNavStatus = false;
  mutable bool m_NewNavState = false;
  mutable bool m_NewNavSubsys = false;
  std::array<QLabel*, views::kDrStatusLines> m_Status{};
  std::array<std::array<QLabel*, 2>, views::kDrStateRows> m_State{};
  std::array<std::array<QLabel*, 2>, views::kDrSubsysRows> m_Subsys{};
};

}  // namespace zelvo::gui
