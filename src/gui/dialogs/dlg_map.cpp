/*
 * A preferences dialog for the map view: scale, an optional origin and three ring radii. The
 * constructor fills the edits from the given Values. accept parses and range-checks each field in
 * turn, stops at the first bad one with a warning and focus on it through Refuse, and replaces
 * m_Values only when every field passes.
 */
#include "dialogs/dlg_map.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <charconv>

#include "platform/prompt.h"
#include "settings/settings.h"

namespace zelvo::gui {
namespace {

// A real number and nothing else (blanks around it allowed), '.' as the
// decimal point whatever the locale.
bool ParseReal(const QString& text, double& value) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const char* begin = s.data();
  // from_chars rejects a leading '+', so one is skipped before parsing.
  if (*begin == '+') ++begin;
  const auto r = std::from_chars(begin, s.data() + s.size(), value);
  // The whole trimmed text must be consumed: "12.5" passes, while "12,5" stops at the comma and
  // fails.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

QLabel* Text(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

QLineEdit* Edit(const QString& text, const char* name, QWidget* parent) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setMinimumWidth(110);
  return e;
}

}  // namespace

CDlgMap::CDlgMap(const Values& values, IPrompt* prompt, QWidget* parent)
    : QDialog(parent), m_Values(values), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Preferences"));
  setObjectName(QStringLiteral("CDlgMap"));

  // Scale is shown through CMapViewSettings::FormatScale, but accept reads it back with ParseReal.
  m_Scale = Edit(QString::fromStdString(zelvo::CMapViewSettings::FormatScale(values.scale)),
                 "Scale", this);
  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(m_Scale);
  scaleRow->addWidget(Text("meters / pixel", this));
  scaleRow->addStretch(1);

  auto* origin = new QGroupBox(QStringLiteral("Origin"), this);
  auto* originGrid = new QGridLayout(origin);
  m_Lat = Edit(QString::fromStdString(values.lat), "Lat", origin);
  m_Lon = Edit(QString::fromStdString(values.lon), "Lon", origin);
  originGrid->addWidget(Text("Lat:", origin), 0, 0);
  originGrid->addWidget(m_Lat, 0, 1);
  originGrid->addWidget(Text("Lon:", origin), 1, 0);
  originGrid->addWidget(m_Lon, 1, 1);
  originGrid->setColumnStretch(2, 1);

  auto* rings = new QGroupBox(QStringLiteral("Ring radii"), this);
  auto* ringGrid = new QGridLayout(rings);
  // Each ring edit is named Ring0 to Ring2 by its index and sits in row i beside its unit label.
  for (int i = 0; i < 3; ++i) {
    QLineEdit* e = Edit(QString::number(values.rings[static_cast<std::size_t>(i)]),
                        i == 0   ? "Ring0"
                        : i == 1 ? "Ring1"
                                 : "Ring2",
                        rings);
    m_Rings[static_cast<std::size_t>(i)] = e;
    ringGrid->addWidget(e, i, 0);
    ringGrid->addWidget(Text("m", rings), i, 1);
  }
  ringGrid->setColumnStretch(2, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgMap::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgMap::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(scaleRow);
  layout->addWidget(origin);
  layout->addWidget(rings);
  layout->addWidget(buttons);
}

// The warning goes through m_Prompt when one was given and through a Qt message box otherwise; the
// field is then focused with its text selected so the user can retype it.
bool CDlgMap::Refuse(const char* text, QLineEdit* edit) {
  if (m_Prompt != nullptr)
    m_Prompt->MessageBox(text, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
  else
    QMessageBox::warning(this, QString::fromUtf8(kAppCaption), QString::fromUtf8(text));
  edit->setFocus();
  edit->selectAll();
  return false;
}

void CDlgMap::accept() {
  Values v;
  // Scale must parse and lie between 0.01 and 1000 inclusive; for example, 0.005 is refused.
  if (!ParseReal(m_Scale->text(), v.scale) || v.scale < 0.01 || v.scale > 1000) {
    Refuse(kScaleRangeText, m_Scale);
    return;
  }
  // An empty origin stays empty (read as 0).
  double lat = 0, lon = 0;
  // Origin text that is blank or only spaces counts as absent, skips the range checks and is
  // stored as an empty string.
  const bool hasLat = !m_Lat->text().trimmed().isEmpty();
  const bool hasLon = !m_Lon->text().trimmed().isEmpty();
  if (hasLat && (!ParseReal(m_Lat->text(), lat) || lat < -90 || lat > 90)) {
    Refuse(kLatRangeText, m_Lat);
    return;
  }
  if (hasLon && (!ParseReal(m_Lon->text(), lon) || lon < -180 || lon > 180)) {
    Refuse(kLonRangeText, m_Lon);
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    bool ok = false;
    // Rings must be whole numbers from 0 to 100000 inclusive, so "2.5" fails toInt.
    const int r = m_Rings[i]->text().trimmed().toInt(&ok);
    if (!ok || r < 0 || r > 100000) {
      Refuse(kRingRangeText, m_Rings[i]);
      return;
    }
    v.rings[i] = r;
  }
  // Parsed coordinates are stored in fixed notation with six decimals, whatever the user typed;
  // for example, 51.5 becomes "51.500000".
  auto fixed6 = [](double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
  };
  v.lat = hasLat ? fixed6(lat) : std::string();
  v.lon = hasLon ? fixed6(lon) : std::string();
  // Every check has passed at this point, so the stored values change only on a successful OK.
  m_Values = v;
  QDialog::accept();
}

}  // namespace zelvo::gui
