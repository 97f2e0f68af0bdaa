/*
 * Shows the time message that comes with the pulse per second (MID 52) as six read-only labels,
 * given ids 1800..1805 in kFields order. OnUpdate keeps only the newest MID 52 record and asks for
 * a later refresh, so of several messages in one delivery only the last is shown. Refresh turns
 * that record into texts and writes each label through its kFields member pointer.
 */
#include "views/view_timing.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"
#include "views/locale_date.h"

namespace zelvo::gui {
namespace {

using F = views::TimingFields;

struct Field {
  const char* caption;
  // Points at the TimingFields member holding this row's text, so one loop in Refresh fills every
  // label in the same order as the ids.
  std::string F::*text;
};

// Control ids 1800..1805 in this order.
const Field kFields[] = {
    {"Time (hh:mm:ss):", &F::time},
    {"Date:", &F::date},
    {"UTC Offset:", &F::utcOffset},
    {"Time is valid? (true/false):", &F::timeValid},
    {"GPS Time or UTC Time:", &F::timeKind},
    {"UTC to GPS time info is current? (true/false):", &F::utcInfoCurrent},
};

}  // namespace

CViewTiming::CViewTiming(QWidget* parent) : CView(kSlotTiming, parent) {
  setAutoFillBackground(true);
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);
  auto* box = new CFormGroupBox(QStringLiteral("PPS Time"), form);
  auto* fields = new CFormColumns(box);
  fields->SetRowSpacing(6);
  for (int i = 0; i < 6; ++i) {
    QLabel* l = FormLabel(box, 1800 + i);
    l->setMinimumWidth(80);
    fields->AddField(new QLabel(QString::fromUtf8(kFields[i].caption), box),
                     m_Controls[static_cast<std::size_t>(i)] = l);
  }
  layout->addWidget(box);
  layout->addStretch(1);
}

void CViewTiming::OnInitialUpdate() {
  CView::OnInitialUpdate();
  for (QLabel* l : m_Controls) l->clear();
}

QLabel* CViewTiming::Control(int id) const {
  return id >= 1800 && id <= 1805 ? m_Controls[static_cast<std::size_t>(id - 1800)] : nullptr;
}

void CViewTiming::OnUpdate(int hint, CData* store) {
  // Only the low 16 bits of the hint pick the kind of update; any other kind, a null store or
  // another message id leaves the shown record unchanged.
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr || store->mid != 52) return;
  m_PpsTime = store->ppsTime;
  RefreshLater();
}

void CViewTiming::Refresh() {
  F f = views::TimingFieldsFrom(m_PpsTime);
  const std::uint16_t year = m_PpsTime.year;
  // The date from TimingFieldsFrom is replaced by the locale-formatted date built from the
  // record's year, month and day.
  f.date = m_Date.Utf8(year, m_PpsTime.month, m_PpsTime.day);
  for (std::size_t i = 0; i < 6; ++i) SetFormText(m_Controls[i], f.*kFields[i].text);
}

}  // namespace zelvo::gui
