/*
 * Loads six settings sections from the ini file, plus the data-source section that decides whether
 * the timer row is shown, and presents them as radio pairs, edits, check boxes and a spin box. The
 * constructor copies each section into a member so that accept can edit, compare and write them.
 * accept checks the scale, the timer delay (when shown) and the NMEA server's address and port
 * first, and only once all of them pass does it store anything. A refused entry shows a warning,
 * moves the focus to the field at fault and leaves the dialog open with the ini file untouched.
 */
#include "dialogs/dlg_preferences.h"

#include <arpa/inet.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "platform/prompt.h"
#include "settings/inifile.h"
#include "vsp/nmea_server.h"

namespace zelvo::gui {

namespace {

// Puts two radio buttons side by side in box and groups them with ids 0 and 1, so a stored 0/1
// setting selects its button through QButtonGroup::button and checkedId reads it back; the object
// names are name_0 and name_1.
QButtonGroup* Pair(QWidget* parent, QGroupBox* box, const char* first, const char* second,
                   const char* name) {
  auto* group = new QButtonGroup(parent);
  auto* layout = new QHBoxLayout(box);
  auto* a = new QRadioButton(QString::fromUtf8(first), box);
  auto* b = new QRadioButton(QString::fromUtf8(second), box);
  a->setObjectName(QStringLiteral("%1_0").arg(QLatin1String(name)));
  b->setObjectName(QStringLiteral("%1_1").arg(QLatin1String(name)));
  group->addButton(a, 0);
  group->addButton(b, 1);
  layout->addWidget(a);
  layout->addWidget(b);
  return group;
}

// The whole text as a number, the way the framework's checks read it.
bool ParseInt(const QString& text, int& out) {
  bool ok = false;
  // QString::toInt fails on empty text, on any trailing character and on values beyond int, so
  // "12ms" or "" are refused.
  out = text.trimmed().toInt(&ok);
  return ok;
}
// Accepts the text only when strtod consumes all of it after trimming, so "2.5" and "1e3" pass but
// "2.5 m" and an empty field fail; strtod reads the decimal point of the C library's current
// locale.
bool ParseReal(const QString& text, double& out) {
  const std::string s = text.trimmed().toStdString();
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end != nullptr && *end == '\0';
}

}  // namespace

CDlgPreferences::CDlgPreferences(CIniFile& ini, IPrompt& prompt, QWidget* parent)
    : QDialog(parent), m_Ini(ini), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Preferences"));
  setObjectName(QStringLiteral("Preferences"));
  // accept edits these members or copies of them, so fields the dialog does not show keep the
  // values loaded here.
  m_Sig.Load(ini);
  m_Rad.Load(ini);
  m_Map.Load(ini);
  m_Rand.Load(ini);
  m_Nmea.Load(ini);
  m_Prefs.Load(ini);
  CDataSrcSettings ds;
  ds.Load(ini);
  // The playback period applies to every kind of recording.
  m_ShowTimer = ds.src == 1;

  auto* graph = new QGroupBox(QStringLiteral("Signal Graph Type"), this);
  m_GraphType = Pair(this, graph, "Bar", "Line", "graphType");
  auto* orient = new QGroupBox(QStringLiteral("Tracking Orientation"), this);
  m_Orientation = Pair(this, orient, "North Up", "Heading Up", "orientation");
  // button() returns null for an id other than 0 or 1, so a stored value such as 5 leaves both
  // buttons unchecked; accept then saves 0.
  if (QAbstractButton* b = m_GraphType->button(m_Sig.graphType)) b->setChecked(true);
  if (QAbstractButton* b = m_Orientation->button(m_Rad.orientation)) b->setChecked(true);

  auto* map = new QGroupBox(QStringLiteral("Map View"), this);
  auto* mapRow = new QHBoxLayout(map);
  m_Scale = new QLineEdit(QString::fromStdString(m_Map.scale), map);
  m_Scale->setObjectName(QStringLiteral("scale"));
  mapRow->addWidget(m_Scale);
  mapRow->addWidget(new QLabel(QStringLiteral("meters/pixel"), map));

  m_TimerLabel = new QLabel(QStringLiteral("Timer Delay:"), this);
  m_TimerDelay = new QLineEdit(QString::number(m_Rand.timerDelay), this);
  m_TimerDelay->setObjectName(QStringLiteral("timerDelay"));
  auto* timerRow = new QHBoxLayout;
  timerRow->addWidget(m_TimerLabel);
  timerRow->addWidget(m_TimerDelay);
  auto* ms = new QLabel(QStringLiteral("ms"), this);
  timerRow->addWidget(ms);
  // Hiding the label, edit and unit together removes the whole row; accept then keeps the loaded
  // delay instead of reading the edit.
  m_TimerLabel->setVisible(m_ShowTimer);
  m_TimerDelay->setVisible(m_ShowTimer);
  ms->setVisible(m_ShowTimer);

  // The NMEA that the virtual port carries, offered to TCP clients while a
  // data source is open.
  auto* nmea = new QGroupBox(QStringLiteral("NMEA TCP Server"), this);
  auto* nmeaGrid = new QGridLayout(nmea);
  m_NmeaEnabled = new QCheckBox(QStringLiteral("Offer the NMEA output to TCP clients"), nmea);
  m_NmeaEnabled->setObjectName(QStringLiteral("nmeaEnabled"));
  m_NmeaEnabled->setChecked(m_Nmea.enabled != 0);
  m_NmeaAddress = new QLineEdit(QString::fromStdString(m_Nmea.address), nmea);
  m_NmeaAddress->setObjectName(QStringLiteral("nmeaAddress"));
  m_NmeaPort = new QLineEdit(QString::number(m_Nmea.port), nmea);
  m_NmeaPort->setObjectName(QStringLiteral("nmeaPort"));
  m_NmeaPort->setMaximumWidth(m_NmeaPort->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8);
  nmeaGrid->addWidget(m_NmeaEnabled, 0, 0, 1, 4);
  nmeaGrid->addWidget(new QLabel(QStringLiteral("Address:"), nmea), 1, 0);
  nmeaGrid->addWidget(m_NmeaAddress, 1, 1);
  nmeaGrid->addWidget(new QLabel(QStringLiteral("Port:"), nmea), 1, 2);
  nmeaGrid->addWidget(m_NmeaPort, 1, 3);
  auto* limit = new QLabel(QStringLiteral("Up to %1 clients at once; a client beyond them is "
                                          "disconnected at once.")
                               .arg(CNmeaServer::kMaxClients),
                           nmea);
  limit->setObjectName(QStringLiteral("nmeaClientLimit"));
  limit->setWordWrap(true);
  nmeaGrid->addWidget(limit, 2, 0, 1, 4);
  // Address and port can be edited only while the server is switched on; the call below sets that
  // state for the loaded value, since toggled fires only on a change.
  const auto enableNmea = [this] {
    m_NmeaAddress->setEnabled(m_NmeaEnabled->isChecked());
    m_NmeaPort->setEnabled(m_NmeaEnabled->isChecked());
  };
  connect(m_NmeaEnabled, &QCheckBox::toggled, this, enableNmea);
  enableNmea();

  // The receiver's initialisation without a dialog, repeated while a serial
  // or TCP source is open; off unless asked for.
  auto* receiver = new QGroupBox(QStringLiteral("Receiver"), this);
  auto* receiverGrid = new QGridLayout(receiver);
  m_ReinitInterval = new QSpinBox(receiver);
  m_ReinitInterval->setObjectName(QStringLiteral("reinitInterval"));
  m_ReinitInterval->setRange(0, CPreferencesSettings::kMaxReinitInterval);
  m_ReinitInterval->setSpecialValueText(QStringLiteral("Off"));
  m_ReinitInterval->setSuffix(QStringLiteral(" s"));
  // Clamped so an out-of-range stored value shows as a legal one: -5 shows as Off, and Save then
  // writes 0 because the spin box value differs from the loaded one.
  m_ReinitInterval->setValue(
      std::clamp(m_Prefs.reinitInterval, 0, CPreferencesSettings::kMaxReinitInterval));
  auto* reinitLabel = new QLabel(QStringLiteral("Re-initialise the receiver every:"), receiver);
  reinitLabel->setBuddy(m_ReinitInterval);
  receiverGrid->addWidget(reinitLabel, 0, 0);
  receiverGrid->addWidget(m_ReinitInterval, 0, 1);
  receiverGrid->setColumnStretch(2, 1);
  auto* reinitNote = new QLabel(QStringLiteral("While connected, the receiver initialisation last "
                                               "stored is sent again at this interval."),
                                receiver);
  reinitNote->setWordWrap(true);
  receiverGrid->addWidget(reinitNote, 1, 0, 1, 3);
  m_ShowSimRemote = new QCheckBox(QStringLiteral("Show signal-simulator remote control"), receiver);
  m_ShowSimRemote->setObjectName(QStringLiteral("showSimRemote"));
  m_ShowSimRemote->setToolTip(QStringLiteral("Puts \"Setup Spirent STR4500\" on the Setup menu"));
  m_ShowSimRemote->setChecked(m_Prefs.showSimRemote != 0);
  receiverGrid->addWidget(m_ShowSimRemote, 2, 0, 1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPreferences::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgPreferences::reject);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(graph);
  top->addWidget(orient);
  layout->addLayout(top);
  layout->addWidget(map);
  layout->addLayout(timerRow);
  layout->addWidget(nmea);
  layout->addWidget(receiver);
  layout->addWidget(buttons);
  setMinimumSize(279, 210);
}

bool CDlgPreferences::TimerDelayShown() const {
  return m_ShowTimer;
}

void CDlgPreferences::accept() {
  double scale = 0;
  if (!ParseReal(m_Scale->text(), scale)) {
    m_Prompt.MessageBox("Please enter a number.", "ZelvoDemo",
                        IPrompt::kOk | IPrompt::kIconWarning);
    m_Scale->setFocus();
    return;
  }
  // The bounds are inclusive: 0.25 and 10000 pass, 0.2 is refused.
  if (scale < 0.25 || scale > 10000) {
    m_Prompt.MessageBox("Please enter a number between 0.25 and 10000.", "ZelvoDemo",
                        IPrompt::kOk | IPrompt::kIconWarning);
    m_Scale->setFocus();
    return;
  }
  // The timer delay is checked only where the user can see and change it.
  int delay = m_Rand.timerDelay;
  if (m_ShowTimer) {
    if (!ParseInt(m_TimerDelay->text(), delay)) {
      m_Prompt.MessageBox("Please enter an integer.", "ZelvoDemo",
                          IPrompt::kOk | IPrompt::kIconWarning);
      m_TimerDelay->setFocus();
      return;
    }
    if (delay < 1 || delay > 30000) {
      m_Prompt.MessageBox("Please enter an integer between 1 and 30000.", "ZelvoDemo",
                          IPrompt::kOk | IPrompt::kIconWarning);
      m_TimerDelay->setFocus();
      return;
    }
  }
  // The server's address and port are checked while it is switched on.
  CNmeaServerSettings nmea = m_Nmea;
  // Working on a copy lets the final comparison with m_Nmea decide whether the section needs
  // writing; while the server is off, the address and port edits are ignored and the loaded ones
  // are kept.
  nmea.enabled = m_NmeaEnabled->isChecked() ? 1 : 0;
  if (nmea.enabled != 0) {
    const std::string address = m_NmeaAddress->text().trimmed().toStdString();
    // inet_pton writes 4 bytes for IPv4 and 16 for IPv6, so 16 bytes fit either; only numeric
    // forms are taken, so a host name such as localhost is refused.
    unsigned char binary[16];
    if (inet_pton(AF_INET, address.c_str(), binary) != 1 &&
        inet_pton(AF_INET6, address.c_str(), binary) != 1) {
      m_Prompt.MessageBox("Please enter a numeric IP address, such as 127.0.0.1.", "ZelvoDemo",
                          IPrompt::kOk | IPrompt::kIconWarning);
      m_NmeaAddress->setFocus();
      return;
    }
    int port = 0;
    // Non-integer text and a port outside 1 to 65535 get the same message; 0 is refused as well.
    if (!ParseInt(m_NmeaPort->text(), port) || port < 1 || port > 65535) {
      m_Prompt.MessageBox("Please enter an integer between 1 and 65535.", "ZelvoDemo",
                          IPrompt::kOk | IPrompt::kIconWarning);
      m_NmeaPort->setFocus();
      return;
    }
    nmea.address = address;
    nmea.port = port;
  }
  // checkedId is -1 when no button is checked, which falls back to 0.
  m_Sig.graphType = m_GraphType->checkedId() >= 0 ? m_GraphType->checkedId() : 0;
  m_Rad.orientation = m_Orientation->checkedId() >= 0 ? m_Orientation->checkedId() : 0;
  m_Map.scale = CMapViewSettings::FormatScale(scale);
  m_Rand.timerDelay = delay;
  // Nothing is written before this point, so any refusal above leaves the ini file as it was.
  m_Sig.Save(m_Ini);
  m_Rad.Save(m_Ini);
  m_Map.Save(m_Ini);
  m_Rand.Save(m_Ini);
  // The server and preference sections are written only when a field differs from what was loaded,
  // so an unchanged Save leaves them alone; the other four sections are always written.
  if (!(nmea == m_Nmea)) nmea.Save(m_Ini);
  CPreferencesSettings prefs = m_Prefs;
  prefs.reinitInterval = m_ReinitInterval->value();
  prefs.showSimRemote = m_ShowSimRemote->isChecked() ? 1 : 0;
  if (!(prefs == m_Prefs)) prefs.Save(m_Ini);
  QDialog::accept();
}

}  // namespace zelvo::gui
