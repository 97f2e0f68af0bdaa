/*
 * Builds the DGPS status form out of labels kept in m_Controls by numeric id, then fills them from
 * a CDgpsModel. OnUpdate hands MID 27 status to the model and always schedules a refresh. MID 50
 * status schedules one only when the model reports a change. Refresh runs Push, which copies every
 * model text into its label. The ids tie layout and fill together: 1546 is the source, 1510..1545
 * are the three correction columns of twelve channels, and 1547..1557 are the beacon and SBAS
 * fields.
 */
#include "views/view_dgps.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "messages/cdata.h"
#include "platform/host.h"
#include "views/form_view.h"

namespace zelvo::gui {
namespace {

using F = views::DgpsFields;

// One caption/value row of a receiver group: its control id, its caption, and the DgpsFields
// member that holds its text. Push reads that member through the pointer-to-member.
struct Field {
  int id;
  const char* caption;
  std::string F::*text;
};

const Field kBeacon[] = {
    {1547, "Locked:", &F::beaconLocked},
    {1548, "Frequency (kHz):", &F::beaconFreq},
    {1549, "Bit Rate (bps):", &F::beaconBitRate},
    {1550, "Signal Magnitude:", &F::beaconMagnitude},
    {1551, "Signal Strength:", &F::beaconStrength},
    {1552, "SNR:", &F::beaconSnr},
};
const Field kSbas[] = {
    {1553, "PRN:", &F::sbasPrn},
    {1554, "Mode:", &F::sbasMode},
    {1555, "Timeout (s):", &F::sbasTimeout},
    {1556, "Health:", &F::sbasHealth},
    {1557, "Correction:", &F::sbasCorrection},
};

QLabel* Caption(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

}  // namespace

CViewDgps::CViewDgps(QWidget* parent) : CView(kSlotDgps, parent) {
  setAutoFillBackground(true);
  QWidget* form = MakeScrollingForm(this);
  auto* layout = new QVBoxLayout(form);

  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(Caption("DGPS Source:", form));
  sourceRow->addWidget(m_Controls[1546] = FormLabel(form, 1546), 1);
  layout->addLayout(sourceRow);

  auto* channels = new CFormGroupBox(QStringLiteral("Corrections"), form);
  auto* grid = new QGridLayout(channels);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(2);
  const char* const heads[] = {"Channel", "PRN", "Correction (m)", "Age (s)"};
  for (int c = 0; c < 4; ++c) grid->addWidget(Caption(heads[c], channels), 0, c);
  for (int r = 0; r < 12; ++r) {
    auto* channel = new QLabel(QString::number(r + 1), channels);
    grid->addWidget(channel, r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      // Column c of channel r gets id 1510 + 12c + r, so PRN is 1510..1521, correction 1522..1533
      // and age 1534..1545. For example, channel 3 (r = 2) correction is 1510 + 12 + 2 = 1524.
      // Push indexes with the same bases, so the two must change together.
      const int id = 1510 + 12 * c + r;
      QLabel* l = FormLabel(channels, id);
      grid->addWidget(m_Controls[id] = l, r + 1, c + 1);
    }
  }
  grid->setColumnStretch(3, 1);

  // Lays out n fields as caption/value rows and registers each value label under its id. The
  // stretch row after the last row keeps the rows packed at the top of the box.
  auto addFields = [this](QGroupBox* box, const Field* fields, std::size_t n) {
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    for (std::size_t i = 0; i < n; ++i) {
      g->addWidget(Caption(fields[i].caption, box), static_cast<int>(i), 0);
      g->addWidget(m_Controls[fields[i].id] = FormLabel(box, fields[i].id), static_cast<int>(i), 1);
    }
    g->setColumnStretch(1, 1);
    g->setRowStretch(static_cast<int>(n), 1);
  };
  auto* beacon = new CFormGroupBox(QStringLiteral("Beacon Receiver"), form);
  addFields(beacon, kBeacon, std::size(kBeacon));
  auto* sbas = new CFormGroupBox(QStringLiteral("SBAS"), form);
  addFields(sbas, kSbas, std::size(kSbas));
  auto* receivers = new QWidget(form);
  auto* right = new QVBoxLayout(receivers);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(beacon);
  right->addWidget(sbas);
  right->addStretch(1);

  // The corrections beside the receivers, or above them in a narrow window.
  auto* columns = new CFormColumns;
  columns->SetPreferredColumns(2);
  columns->SetColumnGap(6);
  columns->AddField(channels);
  columns->AddField(receivers);
  layout->addLayout(columns);
  layout->addStretch(1);
  // Runs after every control is registered, so the minimum widths reach all of them; the source
  // label gets the wider one.
  for (auto& [id, label] : m_Controls) label->setMinimumWidth(id == 1546 ? 120 : 40);
}

// Replaces the model with a fresh one and blanks the labels instead of pushing. The form stays
// empty until a message schedules a refresh.
void CViewDgps::OnInitialUpdate() {
  CView::OnInitialUpdate();
  m_Model = views::CDgpsModel();
  for (auto& [id, label] : m_Controls) label->clear();
}

// Uses find instead of operator[], so an unknown id returns null without inserting an entry.
QLabel* CViewDgps::Control(int id) const {
  const auto it = m_Controls.find(id);
  return it != m_Controls.end() ? it->second : nullptr;
}

void CViewDgps::OnUpdate(int hint, CData* store) {
  // Only the low 16 bits of the hint are compared; the upper bits do not stop a message update.
  if ((hint & 0xFFFF) != kHintMessage || store == nullptr) return;
  if (store->mid == 27) {
    m_Model.OnDgpsStatus(store->dgpsStatus);
    RefreshLater();
  } else if (store->mid == 50) {
    if (m_Model.OnSbasStatus(store->sbasStatus)) RefreshLater();
  }
}

void CViewDgps::Refresh() {
  Push();
}

void CViewDgps::Push() {
  const F& f = m_Model.Fields();
  // operator[] here only reaches ids the constructor inserted, so it never adds an entry.
  SetFormText(m_Controls[1546], f.source);
  for (std::size_t r = 0; r < 12; ++r) {
    SetFormText(m_Controls[1510 + static_cast<int>(r)], f.prn[r]);
    SetFormText(m_Controls[1522 + static_cast<int>(r)], f.correction[r]);
    SetFormText(m_Controls[1534 + static_cast<int>(r)], f.age[r]);
  }
  // The string is chosen by each table row's member pointer, so adding a row to kBeacon or kSbas
  // needs no change here.
  for (const Field& field : kBeacon) SetFormText(m_Controls[field.id], f.*field.text);
  for (const Field& field : kSbas) SetFormText(m_Controls[field.id], f.*field.text);
}

}  // namespace zelvo::gui
