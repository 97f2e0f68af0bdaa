/*
 * Lays out four text lines above a row-major grid of seven cells per sensor row. A CDrSensorModel
 * digests MID 48 and MID 172 messages. When the model reports a change, a refresh is scheduled,
 * and Refresh runs Push, which copies the model's texts into the labels.
 */
#include "views/view_dr20_sensor.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"

namespace zelvo::gui {

CViewDr20Sensor::CViewDr20Sensor(QWidget* parent) : CView(kSlotDr20Sensor, parent) {
  setAutoFillBackground(true);
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);
  for (QLabel*& l : m_Lines) {
    l = FormLabel(form);
    layout->addWidget(l);
  }
  // The data-type line may be long, so it wraps instead of widening the form.
  m_Lines[1]->setWordWrap(true);
  auto* box = new CFormGroupBox(QStringLiteral("Sensor Data"), form);
  // Each row's cells side by side as far as the width holds, a row that
  // does not fit going on below itself; every cell carries its own caption.
  auto* cells = new CFormColumns(box);
  cells->SetRowMajor(true);
  cells->SetPreferredColumns(7);
  cells->SetRowSpacing(2);
  cells->SetColumnGap(14);
  for (int r = 0; r < views::kDrSensorRows; ++r) {
    // A hidden wide field goes between consecutive sensor rows, not before the first, marking
    // where one row's seven cells end in the row-major flow.
    if (r > 0) {
      auto* rowEnd = new QWidget(box);
      rowEnd->hide();
      cells->AddWideField(rowEnd);
    }
    for (int c = 0; c < 7; ++c) {
      QLabel* l = FormLabel(box);
      m_Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = l;
      cells->AddField(l);
    }
  }
  layout->addWidget(box);
  layout->addStretch(1);
  Push();
}

void CViewDr20Sensor::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // A fresh model drops every earlier sample before the form is pushed.
  m_Model = views::CDrSensorModel();
  Push();
}

void CViewDr20Sensor::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid != 48 && store->mid != 172) return;
  if (m_Model.OnMessage(*store)) RefreshLater();
}

void CViewDr20Sensor::Refresh() {
  Push();
}

void CViewDr20Sensor::Push() {
  const views::DrSensorTexts& t = m_Model.Texts();
  SetFormText(m_Lines[0], t.package);
  SetFormText(m_Lines[1], t.dataType);
  SetFormText(m_Lines[2], t.valid);
  SetFormText(m_Lines[3], t.reverse);
  // Cell 0 holds the time, cells 1..kDrSensorColumns the values and cell 6 the validity. With five
  // value columns, the values fill cells 1..5 exactly.
  for (std::size_t r = 0; r < views::kDrSensorRows; ++r) {
    SetFormText(m_Cells[r][0], t.time[r]);
    for (std::size_t c = 0; c < views::kDrSensorColumns; ++c)
      SetFormText(m_Cells[r][c + 1], t.values[r][c]);
    SetFormText(m_Cells[r][6], t.validity[r]);
  }
}

}  // namespace zelvo::gui
