/*
 * Implements the Data Source Setup dialog, which shows the DataSrc settings, lets the user edit
 * them and stores them again. The constructor builds the widgets and loads the settings into
 * m_Loaded. FillLists then swaps the fixed port lists for the system's ports, and ShowValues
 * copies m_Loaded into the controls. ApplyEnableRules enables only the controls of the chosen
 * kind. TCP and gpsd sources are stored as src 0 with a port text that encodes them, so ShowValues
 * decodes that text and Values encodes it again. Finish reads Values, checks what the chosen
 * source needs, stores the keys and closes the dialog.
 */
#include "dialogs/dlg_dss.h"

#include <strings.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/prompt.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/source_address.h"
#include "transport/src_data_gpsd.h"
#include "vsp/virtual_port.h"

namespace zelvo::gui {

namespace {

// Every key that Load reads and Store writes lives under this one section.
constexpr char kSection[] = "DataSrc";

// Builds the names prefix+first through prefix+last: ("COM", 1, 3) gives COM1, COM2, COM3, and
// first > last gives an empty list.
QStringList Numbered(const char* prefix, int first, int last) {
  QStringList l;
  for (int i = first; i <= last; ++i) l << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
  return l;
}

// Built once and shared. The auxiliary list takes only its first eight entries, 1200 through
// 115200.
const QStringList& BaudRates() {
  static const QStringList l = {"1200",  "2400",  "4800",   "9600",   "19200",
                                "38400", "57600", "115200", "230400", "460800"};
  return l;
}

QComboBox* DropDown(QWidget* parent, const QStringList& items, const char* name) {
  auto* c = new QComboBox(parent);
  c->addItems(items);
  c->setObjectName(QLatin1String(name));
  return c;
}

// Selects the item with exactly this text; none when it is not listed.
void SelectText(QComboBox* c, const std::string& text) {
  // findText gives -1 for an unlisted text, and index -1 leaves no current item. A non-editable
  // box then reports empty text, so an unknown stored baud reads back as "" and Finish asks for a
  // baud rate.
  c->setCurrentIndex(c->findText(QString::fromStdString(text), Qt::MatchExactly));
}

std::string TextOf(const QComboBox* c) {
  return c->currentText().toStdString();
}

// An exact, case-sensitive match.
bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Texts that name no system port and stay as typed: a TCP or gpsd address
// or a device path.
bool KeepsTypedPort(const std::string& port) {
  // The "TCP:" prefix is compared without case, so "tcp:host:1" is kept as well. The empty check
  // guards port[0].
  return strncasecmp(port.c_str(), "TCP:", 4) == 0 || IsGpsdSource(port) ||
         (!port.empty() && port[0] == '/');
}

}  // namespace

// Each key falls back to its own default when absent, and only SerPort uses the caller's
// defaultPort. HWFC falls back to empty, so a missing key selects no flow-control item.
void DssValues::Load(const CIniFile& ini, const std::string& defaultPort) {
  src = ini.GetInt(kSection, "Src", 0);
  serPort = ini.GetString(kSection, "SerPort", defaultPort);
  serBaud = ini.GetString(kSection, "SerBaud", "57600");
  serSbit = ini.GetString(kSection, "SerSbit", "1");
  hwfc = ini.GetString(kSection, "HWFC", "");
  fileName = ini.GetString(kSection, "FileName", "");
  fileType = ini.GetString(kSection, "FileType", "Binary");
  fileFormat = ini.GetString(kSection, "FileFormat", "Auto");
  useAuxSrc = ini.GetInt(kSection, "UseAuxSrc", 0);
  auxSerPort = ini.GetString(kSection, "AuxSerPort", "COM2");
  auxSerBaud = ini.GetString(kSection, "AuxSerBaud", "115200");
  createVsp = ini.GetInt(kSection, "CreateVsp", 0);
  vspPort = ini.GetString(kSection, "VspPort", "");
}

// Writes all thirteen keys through a single Write call and returns what Write reports.
bool DssValues::Store(CIniFile& ini) const {
  const CIniEntry entries[] = {
      {kSection, "Src", std::to_string(src)}, {kSection, "SerPort", serPort},
      {kSection, "SerBaud", serBaud},         {kSection, "FileName", fileName},
      {kSection, "FileType", fileType},       {kSection, "AuxSerPort", auxSerPort},
      {kSection, "AuxSerBaud", auxSerBaud},   {kSection, "UseAuxSrc", std::to_string(useAuxSrc)},
      {kSection, "SerSbit", serSbit},         {kSection, "CreateVsp", std::to_string(createVsp)},
      {kSection, "VspPort", vspPort},         {kSection, "HWFC", hwfc},
      {kSection, "FileFormat", fileFormat},
  };
  return ini.Write(entries);
}

// An empty enumerator and a failed listing (nullopt) both give "COM1". A listing that succeeds
// with no ports gives an empty text, so Finish then asks for a port.
std::string DefaultSerialPort(const PortEnumerator& ports) {
  const auto system = ports ? ports() : std::nullopt;
  if (!system) return "COM1";
  return system->empty() ? std::string() : system->front();
}

// Splits at the last colon, so the brackets of IPv6 survive. "TCP:[::1]:9000" gives host "::1" and
// port 9000, and "TCP:7000" gives an empty host and port 7000. A port that is not a number, or
// lies outside 1..65535, keeps the default of 7555.
std::optional<TcpPortText> SplitTcpPort(const std::string& serPort) {
  if (strncasecmp(serPort.c_str(), "TCP:", 4) != 0) return std::nullopt;
  const std::string rest = serPort.substr(4);
  TcpPortText t;
  const std::size_t colon = rest.rfind(':');
  const std::string port = colon == std::string::npos ? rest : rest.substr(colon + 1);
  if (colon != std::string::npos) t.host = rest.substr(0, colon);
  if (t.host.size() > 2 && t.host.front() == '[' && t.host.back() == ']')
    t.host = t.host.substr(1, t.host.size() - 2);  // an IPv6 address shows without brackets
  bool ok = false;
  const int n = QString::fromStdString(port).trimmed().toInt(&ok);
  if (ok && n >= 1 && n <= 65535) t.port = n;
  return t;
}

// Reverses SplitTcpPort: ("::1", 9000) gives "TCP:[::1]:9000", and ("", 9000) gives "TCP:9000". An
// empty host never reaches host.front(), because find(':') has already failed for it.
std::string JoinTcpPort(const std::string& host, int port) {
  std::string text = "TCP:";
  // An IPv6 address goes in brackets, so that its colons are not taken for
  // the port's.
  const bool bare6 = host.find(':') != std::string::npos && host.front() != '[';
  if (!host.empty()) text += (bare6 ? "[" + host + "]" : host) + ":";
  return text + std::to_string(port);
}

// Writes each value back, with its default where the key was absent, so afterwards the file holds
// every key of the section.
void CDlgDSS::LoadAndStore(CIniFile& ini, const PortEnumerator& ports) {
  DssValues v;
  v.Load(ini, DefaultSerialPort(ports));
  v.Store(ini);
}

CDlgDSS::CDlgDSS(CIniFile& ini, IPrompt& prompt, const PortEnumerator& ports, QWidget* parent)
    : QDialog(parent), m_Ini(ini), m_Prompt(prompt) {
  setWindowTitle(QStringLiteral("Data Source Setup"));
  setObjectName(QStringLiteral("DataSourceSetup"));

  // The button ids are the Kind values, so checkedId maps straight to a kind and, for serial, file
  // and random, to the stored src.
  m_Kind = new QButtonGroup(this);
  m_Serial = new QRadioButton(QStringLiteral("&Serial Port:"), this);
  m_File = new QRadioButton(QStringLiteral("&File:"), this);
  m_Random = new QRadioButton(QStringLiteral("&Random"), this);
  m_Tcp = new QRadioButton(QStringLiteral("&TCP host:port"), this);
  m_Serial->setObjectName(QStringLiteral("serialRadio"));
  m_File->setObjectName(QStringLiteral("fileRadio"));
  m_Random->setObjectName(QStringLiteral("randomRadio"));
  m_Tcp->setObjectName(QStringLiteral("tcpRadio"));
  m_Kind->addButton(m_Serial, kKindSerial);
  m_Kind->addButton(m_File, kKindFile);
  m_Kind->addButton(m_Random, kKindRandom);
  m_Kind->addButton(m_Tcp, kKindTcp);

  // A receiver's TCP server: a host (this computer when empty) and a port.
  m_TcpHost = new QLineEdit(this);
  m_TcpHost->setObjectName(QStringLiteral("tcpHost"));
  m_TcpHost->setPlaceholderText(QStringLiteral("127.0.0.1"));
  // The range matches the valid TCP ports, so JoinTcpPort always gets a usable number, and 7555
  // matches TcpPortText's default.
  m_TcpPort = new QSpinBox(this);
  m_TcpPort->setObjectName(QStringLiteral("tcpPort"));
  m_TcpPort->setRange(1, 65535);
  m_TcpPort->setValue(7555);

  // A receiver that gpsd owns: gpsd's address, the device (gpsd's first
  // when empty; the list comes from gpsd) and gpsd's control socket.
  m_Gpsd = new QRadioButton(QStringLiteral("&gpsd host:port"), this);
  m_Gpsd->setObjectName(QStringLiteral("gpsdRadio"));
  m_Kind->addButton(m_Gpsd, kKindGpsd);
  m_GpsdHost = new QLineEdit(this);
  m_GpsdHost->setObjectName(QStringLiteral("gpsdHost"));
  m_GpsdHost->setPlaceholderText(QStringLiteral("127.0.0.1"));
  m_GpsdPort = new QSpinBox(this);
  m_GpsdPort->setObjectName(QStringLiteral("gpsdPort"));
  m_GpsdPort->setRange(1, 65535);
  m_GpsdPort->setValue(SourceAddress::kDefaultGpsdPort);
  // Editable with NoInsert, so a typed device path stays as edit text and is not added to the gpsd
  // list.
  m_GpsdDevice = DropDown(this, {}, "gpsdDevice");
  m_GpsdDevice->setEditable(true);
  m_GpsdDevice->setInsertPolicy(QComboBox::NoInsert);
  m_GpsdDevice->setMinimumContentsLength(24);
  m_GpsdDevice->lineEdit()->setPlaceholderText(QStringLiteral("gpsd's first device"));
  m_GpsdRefresh = new QPushButton(QStringLiteral("Refres&h"), this);
  m_GpsdRefresh->setObjectName(QStringLiteral("gpsdRefresh"));
  m_GpsdRefresh->setToolTip(QStringLiteral("Ask gpsd for its devices"));
  m_GpsdControl = new QLineEdit(this);
  m_GpsdControl->setObjectName(QStringLiteral("gpsdControl"));
  m_GpsdControl->setPlaceholderText(QStringLiteral("none: commands are not sent"));
  m_GpsdControl->setToolTip(
      QStringLiteral("gpsd's control socket (gpsd -F PATH, Debian: /run/gpsd.sock); receiver "
                     "commands are written through it"));
  m_GpsdNote = new QLabel(this);
  m_GpsdNote->setObjectName(QStringLiteral("gpsdNote"));
  m_GpsdNote->setWordWrap(true);
  m_GpsdNote->setVisible(false);  // until gpsd was asked

  // Serial ports only: a TCP server is the choice of its own below.
  m_Port = DropDown(this, Numbered("COM", 1, 14), "port");
  m_Port->setEditable(true);
  m_Port->setInsertPolicy(QComboBox::NoInsert);
  m_Port->setMinimumContentsLength(16);
  m_BaudLabel = new QLabel(QStringLiteral("Baud Rate:"), this);
  m_Baud = DropDown(this, BaudRates(), "baud");
  m_StopBits = DropDown(this, {"1", "1.5", "2"}, "stopBits");
  // Hidden, but still selected from SerSbit and stored again.
  m_StopBits->setVisible(false);
  m_Hwfc = DropDown(this, {"OFF", "ON"}, "hwfc");
  m_FileName = new QLineEdit(this);
  m_FileName->setObjectName(QStringLiteral("fileName"));
  m_FileName->setMinimumWidth(260);
  m_Browse = new QPushButton(QStringLiteral("&Browse..."), this);
  m_Browse->setObjectName(QStringLiteral("browse"));
  m_FormatLabel = new QLabel(QStringLiteral("Format:"), this);
  // The format of the recording; the stored value is the item's data.
  m_Format = DropDown(this, {}, "format");
  m_Format->addItem(QStringLiteral("Auto (from the content)"), QStringLiteral("Auto"));
  m_Format->addItem(QStringLiteral("Raw binary capture"), QStringLiteral("Binary"));
  m_Format->addItem(QStringLiteral("Hex dump (.gpx, .gp2)"), QStringLiteral("Hex"));
  m_Format->addItem(QStringLiteral("Text log (.gps)"), QStringLiteral("Text"));

  m_UseAux = new QCheckBox(QStringLiteral("Use Aux Data Source"), this);
  m_UseAux->setObjectName(QStringLiteral("useAux"));
  m_AuxPort = DropDown(this, Numbered("COM", 1, 12), "auxPort");
  // The first eight baud rates, 1200 through 115200.
  m_AuxBaud = DropDown(this, BaudRates().mid(0, 8), "auxBaud");
  m_CreateVsp = new QCheckBox(QStringLiteral("Create Virtual Serial Port"), this);
  m_CreateVsp->setObjectName(QStringLiteral("createVsp"));
  m_VspPort = DropDown(this, Numbered("COM", 1, 12), "vspPort");
  // Shown on NMEA and disabled for good in ApplyEnableRules, and its choice is not stored.
  m_Protocol = DropDown(this, {"NMEA", "Zelvo"}, "protocol");

  auto* source = new QGroupBox(QStringLiteral("Data Source"), this);
  auto* g = new QGridLayout(source);
  g->addWidget(m_Serial, 0, 0);
  g->addWidget(m_Port, 0, 1);
  g->addWidget(m_BaudLabel, 0, 2, Qt::AlignRight);
  g->addWidget(m_Baud, 0, 3);
  g->addWidget(new QLabel(QStringLiteral("HW Flow Ctrl:"), this), 1, 2, Qt::AlignRight);
  g->addWidget(m_Hwfc, 1, 3);
  auto* tcp = new QHBoxLayout;
  tcp->addWidget(m_TcpHost, 1);
  tcp->addWidget(new QLabel(QStringLiteral(":"), this));
  tcp->addWidget(m_TcpPort);
  g->addWidget(m_Tcp, 2, 0);
  g->addLayout(tcp, 2, 1, 1, 3);
  auto* gpsd = new QHBoxLayout;
  gpsd->addWidget(m_GpsdHost, 1);
  gpsd->addWidget(new QLabel(QStringLiteral(":"), this));
  gpsd->addWidget(m_GpsdPort);
  g->addWidget(m_Gpsd, 3, 0);
  g->addLayout(gpsd, 3, 1, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Device:"), this), 4, 0, Qt::AlignRight);
  g->addWidget(m_GpsdDevice, 4, 1, 1, 2);
  g->addWidget(m_GpsdRefresh, 4, 3);
  g->addWidget(new QLabel(QStringLiteral("Control socket:"), this), 5, 0, Qt::AlignRight);
  g->addWidget(m_GpsdControl, 5, 1, 1, 3);
  g->addWidget(m_GpsdNote, 6, 1, 1, 3);
  g->addWidget(m_File, 7, 0);
  g->addWidget(m_FileName, 7, 1, 1, 2);
  g->addWidget(m_Browse, 7, 3);
  g->addWidget(m_FormatLabel, 8, 2, Qt::AlignRight);
  g->addWidget(m_Format, 8, 3);
  g->addWidget(m_Random, 9, 0);
  g->setColumnStretch(1, 1);

  auto* aux = new QGroupBox(QStringLiteral("Aux Data Source"), this);
  auto* ga = new QGridLayout(aux);
  ga->addWidget(m_UseAux, 0, 0, 1, 2);
  ga->addWidget(new QLabel(QStringLiteral("Port:"), this), 1, 0);
  ga->addWidget(m_AuxPort, 1, 1);
  ga->addWidget(new QLabel(QStringLiteral("Baud Rate:"), this), 2, 0);
  ga->addWidget(m_AuxBaud, 2, 1);

  auto* vsp = new QGroupBox(QStringLiteral("Virtual Serial Port Data Piping"), this);
  auto* gv = new QGridLayout(vsp);
  gv->addWidget(m_CreateVsp, 0, 0, 1, 2);
  gv->addWidget(new QLabel(QStringLiteral("Port:"), this), 1, 0);
  gv->addWidget(m_VspPort, 1, 1);
  gv->addWidget(new QLabel(QStringLiteral("Protocol:"), this), 2, 0);
  gv->addWidget(m_Protocol, 2, 1);
  m_VspLink = new QLabel(this);
  m_VspLink->setObjectName(QStringLiteral("vspLink"));
  m_VspLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
  gv->addWidget(m_VspLink, 3, 0, 1, 2);

  auto* row = new QHBoxLayout;
  row->addWidget(aux);
  row->addWidget(vsp);

  // Connect stores the settings and opens the source; Save only stores them.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  // Both buttons carry AcceptRole, but the box's accepted signal is not connected. Each button's
  // clicked handler decides on its own whether Finish opens the source.
  m_ConnectButton = buttons->addButton(QStringLiteral("&Connect"), QDialogButtonBox::AcceptRole);
  m_ConnectButton->setObjectName(QStringLiteral("connect"));
  m_ConnectButton->setDefault(true);
  m_SaveButton = buttons->addButton(QStringLiteral("Sa&ve"), QDialogButtonBox::AcceptRole);
  m_SaveButton->setObjectName(QStringLiteral("save"));
  m_SaveButton->setToolTip(QStringLiteral("Store the settings without connecting"));
  connect(m_ConnectButton, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(m_SaveButton, &QPushButton::clicked, this, [this] { Finish(false); });
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgDSS::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source);
  layout->addLayout(row);
  layout->addWidget(buttons);

  // Order matters. FillLists may clear loaded port names that the system lacks and replaces the
  // items that ShowValues selects from. ApplyEnableRules needs the kind that ShowValues has
  // checked.
  m_Loaded.Load(ini, DefaultSerialPort(ports));
  FillLists(ports);
  ShowValues();
  m_Protocol->setCurrentIndex(0);
  ApplyEnableRules();

  // The enable rules are recomputed after each change of kind, of either checkbox, or of the
  // virtual port name, which also updates the published link text.
  connect(m_Kind, &QButtonGroup::idClicked, this, [this](int) { ApplyEnableRules(); });
  connect(m_UseAux, &QCheckBox::clicked, this, [this] { ApplyEnableRules(); });
  connect(m_CreateVsp, &QCheckBox::clicked, this, [this] { ApplyEnableRules(); });
  connect(m_VspPort, &QComboBox::currentTextChanged, this, [this] { ApplyEnableRules(); });
  connect(m_Browse, &QPushButton::clicked, this, &CDlgDSS::Browse);
  connect(m_GpsdRefresh, &QPushButton::clicked, this, &CDlgDSS::RefreshGpsdDevices);
  // The device list is asked for the first time gpsd is chosen.
  connect(m_Gpsd, &QRadioButton::clicked, this, [this] {
    if (!m_GpsdAsked) RefreshGpsdDevices();
  });
}

// Marks gpsd as asked even when the query fails, so choosing gpsd again does not ask again
// automatically. An empty host field means the local host.
void CDlgDSS::RefreshGpsdDevices() {
  m_GpsdAsked = true;
  const std::string typed = m_GpsdHost->text().trimmed().toStdString();
  const std::string host = typed.empty() ? SourceAddress::kLocalHost : typed;
  std::vector<GpsdDevice> devices;
  std::string error;
  const QString current = m_GpsdDevice->currentText();
  m_GpsdNote->setVisible(true);
  // The query gets kGpsdQueryMs milliseconds. On failure only the note changes to gpsd's error,
  // and the old device list stays.
  if (!QueryGpsdDevices(host, m_GpsdPort->value(), kGpsdQueryMs, devices, error)) {
    m_GpsdNote->setText(QString::fromStdString(error));
    return;
  }
  // The current text is saved first and restored after clear, so a chosen or typed device survives
  // the refresh even if gpsd no longer lists it.
  m_GpsdDevice->clear();
  for (const GpsdDevice& d : devices) {
    QString label = QString::fromStdString(d.path);
    m_GpsdDevice->addItem(label, label);
  }
  m_GpsdDevice->setEditText(current);
  // For example, three devices give "gpsd has 3 devices", and one device drops the "s".
  m_GpsdNote->setText(devices.empty()
                          ? QStringLiteral("gpsd has no device yet")
                          : QStringLiteral("gpsd has %1 device%2")
                                .arg(devices.size())
                                .arg(devices.size() == 1 ? QString() : QStringLiteral("s")));
}

// Without a system listing, the fixed COM lists and the loaded names stay as they are. With one,
// loaded names the system lacks are cleared, so the controls show no stale port.
void CDlgDSS::FillLists(const PortEnumerator& ports) {
  const auto system = ports ? ports() : std::nullopt;
  if (!system) return;  // the fixed lists stay
  QStringList names;
  for (const std::string& p : *system) names << QString::fromStdString(p);

  m_Port->clear();
  m_Port->addItems(names);
  // TCP, gpsd and device-path texts are not system port names, yet they stay as loaded.
  if (!Listed(*system, m_Loaded.serPort) && !KeepsTypedPort(m_Loaded.serPort))
    m_Loaded.serPort.clear();

  m_AuxPort->clear();
  m_AuxPort->addItems(names);
  if (!Listed(*system, m_Loaded.auxSerPort)) m_Loaded.auxSerPort.clear();

  m_VspPort->clear();
  // Offers COM1..COM19 except those the system already has. If the system has COM1 and COM3, the
  // list is COM2 and COM4..COM19, plus COM3 when it is the virtual port that is already created.
  for (int n = 1; n <= 19; ++n) {
    const std::string com = "COM" + std::to_string(n);
    // The program's own virtual port is among the system's while it runs.
    if (!Listed(*system, com) || (m_Loaded.createVsp != 0 && com == m_Loaded.vspPort))
      m_VspPort->addItem(QString::fromStdString(com));
  }
  // The stored virtual port is dropped when it is not offered, but only while creation is switched
  // on.
  if (m_Loaded.createVsp != 0 && m_VspPort->findText(QString::fromStdString(m_Loaded.vspPort)) < 0)
    m_Loaded.vspPort.clear();
}

void CDlgDSS::ShowValues() {
  const DssValues& v = m_Loaded;
  const std::optional<TcpPortText> tcp = SplitTcpPort(v.serPort);
  SourceAddress gpsd;
  const bool isGpsd = IsGpsdSource(v.serPort) && ParseSourceAddress(v.serPort, gpsd, nullptr);
  // src 0 with "TCP:..." checks TCP, and src 0 with a gpsd address that parses checks gpsd; any
  // other src checks its own button. A src with no button (say 7) checks nothing, and Values then
  // falls back to m_Loaded.src.
  const int kind = v.src == 0 && tcp ? kKindTcp : v.src == 0 && isGpsd ? kKindGpsd : v.src;
  if (QAbstractButton* b = m_Kind->button(kind)) b->setChecked(true);
  // With a TCP or gpsd source the serial choice offers the first port.
  const QString port = tcp || isGpsd ? (m_Port->count() > 0 ? m_Port->itemText(0) : QString())
                                     : QString::fromStdString(v.serPort);
  if (isGpsd) {
    // The local host shows as an empty field, so the placeholder reads as the default.
    m_GpsdHost->setText(gpsd.host == SourceAddress::kLocalHost ? QString()
                                                               : QString::fromStdString(gpsd.host));
    m_GpsdPort->setValue(gpsd.tcpPort);
    m_GpsdDevice->setEditText(QString::fromStdString(gpsd.device));
    m_GpsdControl->setText(QString::fromStdString(gpsd.control));
  }
  // An unlisted name gives index -1, and the editable box still shows it through setEditText.
  m_Port->setCurrentIndex(m_Port->findText(port, Qt::MatchExactly));
  m_Port->setEditText(port);
  if (tcp) {
    m_TcpHost->setText(QString::fromStdString(tcp->host));
    m_TcpPort->setValue(tcp->port);
  }
  SelectText(m_Baud, v.serBaud);
  SelectText(m_StopBits, v.serSbit);
  SelectText(m_Hwfc, v.hwfc);
  m_FileName->setText(QString::fromStdString(v.fileName));
  // A format this program does not know is left to the content.
  const int format =
      m_Format->findData(QString::fromStdString(v.fileFormat), Qt::UserRole, Qt::MatchFixedString);
  m_Format->setCurrentIndex(format >= 0 ? format : 0);
  m_UseAux->setChecked(v.useAuxSrc != 0);
  SelectText(m_AuxPort, v.auxSerPort);
  SelectText(m_AuxBaud, v.auxSerBaud);
  m_CreateVsp->setChecked(v.createVsp != 0);
  SelectText(m_VspPort, v.vspPort);
}

// Builds the values from the controls alone, except that fileType is copied unchanged from what
// was loaded, because no control shows it.
DssValues CDlgDSS::Values() const {
  DssValues v;
  const int kind = m_Kind->checkedId();
  // TCP and gpsd both store src 0, with serPort carrying the address. No checked button (-1) keeps
  // the loaded src.
  v.src = kind == kKindTcp ? 0 : kind >= 0 ? kind : m_Loaded.src;
  v.src = kind == kKindGpsd ? 0 : v.src;
  // The gpsd text is built by JoinGpsdAddress from the trimmed host, port, device and control
  // fields. Serial keeps the combo's text as typed.
  v.serPort = kind == kKindTcp
                  ? JoinTcpPort(m_TcpHost->text().trimmed().toStdString(), m_TcpPort->value())
              : kind == kKindGpsd
                  ? JoinGpsdAddress(m_GpsdHost->text().trimmed().toStdString(), m_GpsdPort->value(),
                                    m_GpsdDevice->currentText().trimmed().toStdString(),
                                    m_GpsdControl->text().trimmed().toStdString())
                  : m_Port->currentText().toStdString();
  v.serBaud = TextOf(m_Baud);
  v.serSbit = TextOf(m_StopBits);
  v.hwfc = TextOf(m_Hwfc);
  v.fileName = m_FileName->text().toStdString();
  v.fileType = m_Loaded.fileType;
  v.fileFormat = m_Format->currentData().toString().toStdString();
  v.useAuxSrc = m_UseAux->isChecked() ? 1 : 0;
  v.auxSerPort = TextOf(m_AuxPort);
  v.auxSerBaud = TextOf(m_AuxBaud);
  v.createVsp = m_CreateVsp->isChecked() ? 1 : 0;
  v.vspPort = TextOf(m_VspPort);
  return v;
}

// Enables the controls of the checked kind only. With no kind checked, all the source controls are
// disabled.
void CDlgDSS::ApplyEnableRules() {
  const int kind = m_Kind->checkedId();
  const bool serial = kind == kKindSerial;
  const bool file = kind == kKindFile;
  for (QWidget* w : {static_cast<QWidget*>(m_Port), static_cast<QWidget*>(m_BaudLabel),
                     static_cast<QWidget*>(m_Baud), static_cast<QWidget*>(m_StopBits)})
    w->setEnabled(serial);
  m_Hwfc->setEnabled(serial);  // a TCP server has no flow-control lines
  m_TcpHost->setEnabled(kind == kKindTcp);
  m_TcpPort->setEnabled(kind == kKindTcp);
  for (QWidget* w : {static_cast<QWidget*>(m_GpsdHost), static_cast<QWidget*>(m_GpsdPort),
                     static_cast<QWidget*>(m_GpsdDevice), static_cast<QWidget*>(m_GpsdRefresh),
                     static_cast<QWidget*>(m_GpsdControl), static_cast<QWidget*>(m_GpsdNote)})
    w->setEnabled(kind == kKindGpsd);
  m_FileName->setEnabled(file);
  m_Browse->setEnabled(file);
  m_Format->setEnabled(file);
  m_FormatLabel->setEnabled(file);
  m_AuxPort->setEnabled(m_UseAux->isChecked());
  m_AuxBaud->setEnabled(m_UseAux->isChecked());
  m_VspPort->setEnabled(m_CreateVsp->isChecked());
  // The protocol choice is never editable.
  m_Protocol->setEnabled(false);
  // The port is a pseudo-terminal behind a link of a fixed name.
  const std::string link = CVirtualPort::LinkPathFor(TextOf(m_VspPort));
  m_VspLink->setText(
      link.empty()
          ? QString()
          : QStringLiteral("Published as %1 while connected").arg(QString::fromStdString(link)));
  m_VspLink->setEnabled(m_CreateVsp->isChecked());
}

// A cancelled file dialog returns an empty path, and the name already typed is kept.
void CDlgDSS::Browse() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Specify a Binary Source Data File"),
                                   m_FileName->text(), QStringLiteral("All Files (*)"));
  if (!path.isEmpty()) m_FileName->setText(path);
}

// The dialog's own accept, such as Enter on the default button, behaves as Connect.
void CDlgDSS::accept() {
  Finish(true);
}

// On any failed check the user gets a warning and the focus moves to the field to correct. The
// dialog stays open and nothing is stored. Random (src 2) needs no check.
void CDlgDSS::Finish(bool connect) {
  DssValues v = Values();
  auto fail = [this](const char* text, QWidget* focus) {
    m_Prompt.MessageBox(text, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
    focus->setFocus();
  };
  if (v.src == 0) {
    // Also catches an empty port name left behind by FillLists or DefaultSerialPort.
    if (v.serPort.empty()) return fail(kNeedPort, m_Port);
    // A malformed source (an address without its port, say) is refused
    // with its reason instead of being stored and guessed at.
    if (const std::string refused = SourceAddressError(v.serPort); !refused.empty())
      return fail(refused.c_str(),
                  m_Kind->checkedId() == kKindTcp    ? static_cast<QWidget*>(m_TcpHost)
                  : m_Kind->checkedId() == kKindGpsd ? static_cast<QWidget*>(m_GpsdHost)
                                                     : m_Port);
    if (v.serBaud.empty()) return fail(kNeedBaud, m_Baud);
    // The stop-bit control is hidden, so an empty value is replaced by "1" rather than refused.
    if (v.serSbit.empty()) v.serSbit = "1";
  } else if (v.src == 1) {
    if (v.fileName.empty()) return fail(kNeedFile, m_FileName);
    std::error_code ec;
    // The error_code overload does not throw. A missing path is no directory and then fails the
    // open test, while a directory is refused before that test.
    if (std::filesystem::is_directory(v.fileName, ec) ||
        !std::ifstream(v.fileName, std::ios::binary).is_open())
      return fail(kCannotOpenFile, m_FileName);
    // Empty only when no format item is current.
    if (v.fileFormat.empty()) return fail(kNeedFileType, m_Format);
  }
  v.Store(m_Ini);
  // Set before closing, so ConnectRequested gives the right answer once exec returns.
  m_Connect = connect;
  QDialog::accept();
}

}  // namespace zelvo::gui
