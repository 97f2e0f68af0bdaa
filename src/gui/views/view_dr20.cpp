/*
 * Shows the DR status form. OnUpdate stores the newest MID 48 SID 1, 2 or 3 record and flags it as
 * new. Push runs at construction, at initial update and from Refresh. It first lets TakeRecords
 * turn the flagged records into m_Texts, then copies the status lines and the value/error pairs
 * into their labels.
 */
#include "views/view_dr20.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"

namespace zelvo::gui {

CViewDr20::CViewDr20(QWidget* parent)
    : CView(kSlotDr20, parent), m_Texts(views::DrStatusInitialTexts()) {
  setAutoFillBackground(true);
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);

  auto* status = new CFormGroupBox(QStringLiteral("DR Navigation Status"), form);
  auto* statusFields = new CFormColumns(status);
  statusFields->SetRowSpacing(2);
  statusFields->SetColumnGap(20);
  statusFields->SetPreferredColumns(2);
  // One label per status line; the CFormColumns spreads them over two preferred columns.
  for (int i = 0; i < views::kDrStatusLines; ++i) {
    QLabel* l = FormLabel(status);
    m_Status[static_cast<std::size_t>(i)] = l;
    statusFields->AddField(l);
  }
  layout->addWidget(status);

  // Generic over m_State and m_Subsys. Each row gets a value label and an error label, added as
  // one field pair; Push fills [0] with the value and [1] with the error.
  auto valueGroup = [form](const char* title, auto& labels) {
    auto* box = new CFormGroupBox(QString::fromUtf8(title), form);
    auto* fields = new CFormColumns(box);
    fields->SetRowSpacing(2);
    fields->SetCaptionGap(16);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (std::size_t k = 0; k < 2; ++k) labels[i][k] = FormLabel(box);
      fields->AddField(labels[i][0], labels[i][1]);
    }
    return box;
  };
  // The two groups side by side, or one under the other in a narrow window.
  auto* columns = new CFormColumns;
  columns->SetPreferredColumns(2);
  columns->SetColumnGap(6);
  columns->AddField(valueGroup("DR Navigation State", m_State));
  columns->AddField(valueGroup("Navigation Subsystem", m_Subsys));
  layout->addLayout(columns);
  layout->addStretch(1);
  Push();
}

void CViewDr20::OnInitialUpdate() {
  CView::OnInitialUpdate();
  m_Texts = views::DrStatusInitialTexts();
  // Clearing the flags keeps records that came before the restart from being spelled over the
  // fresh initial texts by the Push below.
  m_NewNavStatus = m_NewNavState = m_NewNavSubsys = false;
  Push();
}

void CViewDr20::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr || store->mid != 48) return;
  switch (store->sid) {
    case 1:
      m_NavStatus = store->drNavStatus;
      m_NewNavStatus = true;
      break;
    case 2:
      m_NavState = store->drNavState;
      m_NewNavState = true;
      break;
    case 3:
      m_NavSubsys = store->navSubsys;
      m_NewNavSubsys = true;
      break;
    // SID 8 stores nothing but still schedules a refresh; any other SID returns before
    // RefreshLater.
    case 8:
      break;
    default:
      return;
  }
  RefreshLater();
}

void CViewDr20::Refresh() {
  Push();
}

void CViewDr20::TakeRecords() const {
  // Const but writes m_Texts and the flags, which are mutable so that Texts() can bring the texts
  // up to date on read.
  if (m_NewNavStatus) m_Texts.status = views::DrNavStatusLines(m_NavStatus);
  if (m_NewNavState) m_Texts.state = views::DrNavStateRows(m_NavState);
  if (m_NewNavSubsys) m_Texts.subsys = views::NavSubsysRows(m_NavSubsys);
  m_NewNavStatus = m_NewNavState = m_NewNavSubsys = false;
}

void CViewDr20::Push() {
  TakeRecords();
  // Loop bounds come from the label arrays and the texts use the same index. Each texts array must
  // therefore hold at least kDrStatusLines, kDrStateRows or kDrSubsysRows entries.
  for (std::size_t i = 0; i < m_Status.size(); ++i) SetFormText(m_Status[i], m_Texts.status[i]);
  for (std::size_t i = 0; i < m_State.size(); ++i) {
    SetFormText(m_State[i][0], m_Texts.state[i].value);
    SetFormText(m_State[i][1], m_Texts.state[i].error);
  }
  for (std::size_t i = 0; i < m_Subsys.size(); ++i) {
    SetFormText(m_Subsys[i][0], m_Texts.subsys[i].value);
    SetFormText(m_Subsys[i][1], m_Texts.subsys[i].error);
  }
}

}  // namespace zelvo::gui
