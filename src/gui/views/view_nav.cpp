/*
 * Builds the navigation-solution form from three static tables of fields and fills it from a
 * navigation model. The constructor makes a caption and a value label for each table entry and
 * records each value label in m_Controls under its control id. OnUpdate hands each message to the
 * model and asks for a later refresh when the model reports a change; Refresh then writes every
 * table's string into its label. Push relies on the constructor having stored a label for every id
 * in the tables.
 */
#include "views/view_nav.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <iterator>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"

namespace zelvo::gui {
namespace {

// One row: the control id, its caption and a pointer to the NavFields string member it shows, so
// Push reads every value the same way through fields.*text.
struct Field {
  int id;
  const char* caption;
  std::string views::NavFields::*text;
};

// Two columns of fields; control ids are those of the form.
const Field kLeft[] = {
    {1212, "Latitude:", &views::NavFields::lat},
    {1213, "Longitude:", &views::NavFields::lon},
    {1214, views::kEllipsoidalAltitudeCaption, &views::NavFields::alt},
    {1215, "Heading:", &views::NavFields::heading},
    {1200, "ECEF X (m):", &views::NavFields::posX},
    {1202, "ECEF Y (m):", &views::NavFields::posY},
    {1201, "ECEF Z (m):", &views::NavFields::posZ},
};
// One entry longer than kLeft, so the constructor pads the left-hand run with one hidden gap to
// make the two runs equally long.
const Field kRight[] = {
    {1206, "Mode:", &views::NavFields::mode},
    {1207, "HDOP:", &views::NavFields::dop},
    {1208, "Fix:", &views::NavFields::fix},
    {1209, "GPS Week:", &views::NavFields::week},
    {1210, views::kTowCaption, &views::NavFields::time},
    {1203, "Vel X (m/s):", &views::NavFields::velX},
    {1204, "Vel Y (m/s):", &views::NavFields::velY},
    {1205, "Vel Z (m/s):", &views::NavFields::velZ},
};
// Rows the full width of the form, added after both columns; 2143 has no caption of its own.
const Field kWide[] = {
    {1211, "SVs:", &views::NavFields::svs},
    {1216, "TTFF:", &views::NavFields::ttff},
    {2142, "Nav Availability:", &views::NavFields::availability},
    {2143, "", &views::NavFields::lastNoNav},
};

QLabel* ValueLabel(QWidget* parent, int id) {
  QLabel* l = FormLabel(parent, id);
  l->setMinimumWidth(60);
  return l;
}

}  // namespace

CViewNav::CViewNav(QWidget* parent) : CView(kSlotNav, parent) {
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(MakeScrollingForm(this));
  auto* solution = new CFormGroupBox(QStringLiteral("Navigation Solution"), this);
  // The left-hand fields, then the right-hand ones: two columns when the
  // window is wide enough, one under the other when it is not.
  auto* fields = new CFormColumns(solution);
  fields->SetPreferredColumns(2);
  // The right-hand column pairs with the left-hand one: never a third.
  fields->SetMaxColumns(2);
  fields->SetRowSpacing(6);
  for (const Field& f : kLeft) {
    auto* caption = new QLabel(QString::fromUtf8(f.caption), solution);
    if (f.id == 1214) m_AltCaption = caption;
    fields->AddField(caption, m_Controls[f.id] = ValueLabel(solution, f.id));
  }
  // The right-hand column starts at the top beside the left-hand one.
  for (std::size_t i = std::size(kLeft); i < std::size(kRight); ++i) {
    auto* gap = new QWidget(solution);
    gap->hide();
    fields->AddField(gap);
  }
  for (const Field& f : kRight) {
    auto* caption = new QLabel(QString::fromUtf8(f.caption), solution);
    if (f.id == 1210) m_TimeCaption = caption;
    fields->AddField(caption, m_Controls[f.id] = ValueLabel(solution, f.id));
  }
  for (const Field& f : kWide)
    fields->AddWideField(new QLabel(QString::fromUtf8(f.caption), solution),
                         m_Controls[f.id] = ValueLabel(solution, f.id));
  layout->addWidget(solution);
  layout->addStretch(1);
}

// Uses find rather than operator[], so an id outside the tables gives null and adds no entry.
QLabel* CViewNav::Control(int id) const {
  const auto it = m_Controls.find(id);
  return it != m_Controls.end() ? it->second : nullptr;
}

void CViewNav::OnUpdate(int hint, CData* store) {
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  // The target comes from the services' target callback when both are set, else from m_Target,
  // which is -1 unless SetTarget was called.
  const int target = Services() != nullptr && Services()->target ? Services()->target() : m_Target;
  if (m_Model.OnMessage(*store, target)) RefreshLater();
}

void CViewNav::Refresh() {
  Push();
}

void CViewNav::Push() {
  const views::NavFields& f = m_Model.Fields();
  auto set = [this](const Field& field, const views::NavFields& fields) {
    QLabel* l = m_Controls[field.id];
    SetValueString(l, fields.*field.text);
  };
  for (const Field& field : kLeft) set(field, f);
  for (const Field& field : kRight) set(field, f);
  for (const Field& field : kWide) set(field, f);
  if (m_AltCaption != nullptr) m_AltCaption->setText(QString::fromStdString(f.altCaption));
  if (m_TimeCaption != nullptr) m_TimeCaption->setText(QString::fromStdString(f.timeCaption));
}

}  // namespace zelvo::gui
