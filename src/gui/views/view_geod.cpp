/*
 * Shows the geodetic navigation record as a form of labels built from kFields, each tied to a
 * GeodFields member through a member pointer. OnUpdate only copies the record, the interpretation
 * mode and the target at arrival, then asks for a later refresh. Refresh formats them into
 * GeodFields, replaces the UTC text with a locale date and a millisecond time, and Push writes
 * each text to its label. A right-button double-click on the view, its group box or any label
 * toggles the mode, which takes effect with the next message.
 */
#include "views/view_geod.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"
#include "views/locale_date.h"

namespace zelvo::gui {
namespace {

using F = views::GeodFields;

// One form field: its control id and the GeodFields member holding its text. A span above 1 makes
// the label a wide field.
struct Field {
  int id;
  std::string F::*text;
  int row, column, span;
};

// Control ids are those of the form; each text carries its own label.
const Field kFields[] = {
    {1560, &F::validity, 0, 0, 2},     {1561, &F::mode, 1, 0, 2},
    {1562, &F::weekTow, 2, 0, 1},      {1563, &F::utc, 2, 1, 1},
    {1564, &F::svsInFix, 3, 0, 1},     {1586, &F::svList, 3, 1, 1},
    {1565, &F::lat, 4, 0, 1},          {1587, &F::hdop, 4, 1, 1},
    {1566, &F::lon, 5, 0, 1},          {1569, &F::datum, 5, 1, 1},
    {1567, &F::altEllipsoid, 6, 0, 1}, {1568, &F::altMsl, 6, 1, 1},
    {1570, &F::sog, 7, 0, 1},          {1573, &F::climbRate, 7, 1, 1},
    {1571, &F::heading, 8, 0, 1},      {1574, &F::headingRate, 8, 1, 1},
    {1572, &F::magVar, 9, 0, 1},       {1585, &F::headingErr, 9, 1, 1},
    {1575, &F::ehpe, 10, 0, 1},        {1577, &F::evpe, 10, 1, 1},
    {1576, &F::ete, 11, 0, 1},         {1578, &F::ehve, 11, 1, 1},
    {1579, &F::clockBias, 12, 0, 1},   {1580, &F::clockBiasErr, 12, 1, 1},
    {1581, &F::clockDrift, 13, 0, 1},  {1582, &F::clockDriftErr, 13, 1, 1},
    {1583, &F::distance, 14, 0, 1},    {1584, &F::distanceErr, 14, 1, 1},
    {1588, &F::drDirection, 15, 0, 2}, {1590, &F::mmInput, 16, 0, 2},
    {1591, &F::mmReceived, 17, 0, 2},  {1589, &F::mmUsed, 18, 0, 2},
};

}  // namespace

CViewGeod::CViewGeod(QWidget* parent) : CView(kSlotGeod, parent) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(MakeScrollingForm(this));
  auto* box = new CFormGroupBox(QStringLiteral("Geodetic Navigation"), this);
  box->installEventFilter(this);
  // Each text carries its own caption; the fields of a row go side by side
  // when the window is wide enough.
  auto* fields = new CFormColumns(box);
  fields->SetRowMajor(true);
  fields->SetPreferredColumns(2);
  for (const Field& f : kFields) {
    QLabel* l = FormLabel(box, f.id);
    l->installEventFilter(this);
    if (f.span > 1)
      fields->AddWideField(l);
    else
      fields->AddField(l);
    m_Controls[f.id] = l;
  }
  layout->addWidget(box);
  layout->addStretch(1);
  // The labels show the initial texts even before OnInitialUpdate runs.
  Push(views::GeodInitialFields());
}

void CViewGeod::OnInitialUpdate() {
  CView::OnInitialUpdate();
  Push(views::GeodInitialFields());
  // From the initial update on, the last byte is read as the target means it, until a double-click
  // toggles it.
  m_ByTarget = true;
}

QLabel* CViewGeod::Control(int id) const {
  const auto it = m_Controls.find(id);
  return it != m_Controls.end() ? it->second : nullptr;
}

void CViewGeod::OnUpdate(int hint, CData* store) {
  // Only the low 16 bits of hint are compared; other messages leave the shown record as it is.
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr || store->mid != 41) return;
  // Formatted when shown, as the message was interpreted when it came.
  m_Geod = store->geodNav;
  m_GeodByTarget = m_ByTarget;
  // The target comes from the host services when they offer one, else from SetTarget, which is -1
  // until it is called.
  m_GeodTarget = Services() != nullptr && Services()->target ? Services()->target() : m_Target;
  RefreshLater();
}

void CViewGeod::Refresh() {
  views::GeodFields fields = views::GeodFieldsFrom(m_Geod, m_GeodByTarget, m_GeodTarget);
  // The date as the locale writes it, the time of day to the millisecond.
  const std::uint16_t year = m_Geod.utcYear, millis = m_Geod.utcSecond;
  char time[48];
  std::snprintf(time, sizeof time, " %02d:%02d:%06.3f", static_cast<int>(m_Geod.utcHour),
                static_cast<int>(m_Geod.utcMinute), millis * 0.001);
  fields.utc = "UTC: " + m_Date.Utf8(year, m_Geod.utcMonth, m_Geod.utcDay) + time;
  Push(fields);
}

void CViewGeod::Push(const views::GeodFields& fields) {
  for (const Field& f : kFields) {
    QLabel* l = m_Controls[f.id];
    // Every field is written on each push, empty texts included, so no label keeps a value from an
    // earlier message.
    SetValueString(l, fields.*f.text);
  }
}

bool CViewGeod::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    m_ByTarget = !m_ByTarget;
    // Returning true consumes the double-click, so the label or box does nothing else with it and
    // it does not reach the view as well.
    return true;
  }
  return CView::eventFilter(watched, event);
}

void CViewGeod::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double-clicks on the view itself, outside the filtered box and labels; the event still goes on
  // to the base class.
  if (event->button() == Qt::RightButton) m_ByTarget = !m_ByTarget;
  CView::mouseDoubleClickEvent(event);
}

}  // namespace zelvo::gui
