/*
 * Builds a remote-control panel for a simulator reached over TCP: address and cable loss, a bulk
 * signal level, and a row per channel with SVID, level and on/off. Each button builds a fresh
 * CSTR4500 client from the current address, cable loss and m_Port through Client, then reads any
 * further numbers through Number, which warns, focuses the first bad field and stops the action.
 * Commands come from CSTR4500's builders and go out through Send, SendAll or Test with the prompt
 * passed along. Nothing is kept between clicks except the widgets themselves.
 */
#include "dialogs/dlg_str_sim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "platform/prompt.h"

namespace zelvo::gui {

namespace {

// Caption for this dialog's own "Please enter a number." warnings.
constexpr char kCaption[] = "ZelvoDemo";

// No button auto-defaults, so pressing Enter in an edit fires none of the simulator commands.
QPushButton* Button(QWidget* parent, const char* text, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setAutoDefault(false);
  return b;
}

// Width is chars widths of '0' plus one line height of margin; with a 7 px '0' and 16 px height,
// 15 chars gives 121 px.
QLineEdit* Edit(QWidget* parent, const QString& text, const char* name, int chars) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars +
                     e->fontMetrics().height());
  return e;
}

}  // namespace

CZelvoSTRSim::CZelvoSTRSim(IPrompt& prompt, QWidget* parent, int port)
    : QDialog(parent), m_Prompt(prompt), m_Port(port) {
  setWindowTitle(QStringLiteral("Spirent Simulator Setup using TCP Remote Control"));
  setObjectName(QStringLiteral("STR4500"));
  // LoadScenario calls this only when it is set, and an empty list from a cancelled dialog sends
  // nothing.
  m_ChooseFiles = [this] {
    return QFileDialog::getOpenFileNames(this, QStringLiteral("My File Dialog"), QString(),
                                         QStringLiteral("(*.sim)"));
  };

  // Connection and scenario.
  m_Address = Edit(this, QStringLiteral("127.0.0.1"), "address", 15);
  m_CableLoss = Edit(this, QStringLiteral("2.4"), "cableLoss", 6);
  auto* test = Button(this, "Test", "test");
  auto* start = Button(this, "Start", "start");
  auto* stop = Button(this, "Stop + Rewind", "stopRewind");
  auto* load = Button(this, "Load Scenario ", "loadScenario");
  auto* connection = new QGroupBox(QStringLiteral("Simulator"), this);
  auto* gc = new QGridLayout(connection);
  gc->addWidget(new QLabel(QStringLiteral("Address"), connection), 0, 0);
  gc->addWidget(m_Address, 0, 1);
  gc->addWidget(test, 0, 2);
  gc->addWidget(new QLabel(QStringLiteral("Cable Loss"), connection), 1, 0);
  gc->addWidget(m_CableLoss, 1, 1);
  gc->addWidget(new QLabel(QStringLiteral("dB"), connection), 1, 2);
  auto* run = new QHBoxLayout;
  run->addWidget(start);
  run->addWidget(stop);
  run->addWidget(load);
  gc->addLayout(run, 2, 0, 1, 3);

  // All channels at once.
  auto* bulk = new QGroupBox(QStringLiteral("Set Bulk Signal Level (All Channel)"), this);
  auto* gb = new QHBoxLayout(bulk);
  m_BulkLevel = Edit(bulk, QStringLiteral("-137.0"), "bulkLevel", 7);
  auto* setBulk = Button(bulk, "Set", "setBulk");
  gb->addWidget(m_BulkLevel);
  gb->addWidget(new QLabel(QStringLiteral("dB"), bulk));
  gb->addWidget(setBulk);
  gb->addStretch(1);

  // Per channel or per satellite.
  auto* channels = new QGroupBox(QStringLiteral("Channels"), this);
  auto* gch = new QGridLayout(channels);
  m_ByChannel = new QRadioButton(QStringLiteral("ByCh"), channels);
  m_BySvid = new QRadioButton(QStringLiteral("BySVID"), channels);
  m_ByChannel->setObjectName(QStringLiteral("byCh"));
  m_BySvid->setObjectName(QStringLiteral("bySvid"));
  m_BySvid->setChecked(true);
  auto* mode = new QHBoxLayout;
  mode->addWidget(m_ByChannel);
  mode->addWidget(m_BySvid);
  mode->addStretch(1);
  gch->addLayout(mode, 0, 0, 1, 4);
  gch->addWidget(new QLabel(QStringLiteral("Ch"), channels), 1, 0);
  gch->addWidget(new QLabel(QStringLiteral("SVID"), channels), 1, 1);
  gch->addWidget(new QLabel(QStringLiteral("Level (dB)"), channels), 1, 2);
  gch->addWidget(new QLabel(QStringLiteral("On"), channels), 1, 3);
  QStringList svids;
  // Entries "0" to "32", so index 0 is "0", the no-satellite choice selected below.
  for (int sv = 0; sv <= 32; ++sv) svids << QString::number(sv);
  for (int ch = 0; ch < CSTR4500::kChannels; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const int row = ch + 2;
    gch->addWidget(new QLabel(QString::number(ch), channels), row, 0, Qt::AlignRight);
    m_Svid[i] = new QComboBox(channels);
    m_Svid[i]->setObjectName(QStringLiteral("svid%1").arg(ch));
    m_Svid[i]->addItems(svids);
    m_Svid[i]->setEditable(true);
    // Typed text is not added to the list, but currentText still returns it, so Channels sends an
    // SVID typed by hand.
    m_Svid[i]->setInsertPolicy(QComboBox::NoInsert);
    m_Svid[i]->setMinimumContentsLength(3);
    m_Svid[i]->setCurrentIndex(0);  // "0": no satellite chosen
    gch->addWidget(m_Svid[i], row, 1);
    m_Level[i] = Edit(channels, QStringLiteral("-137.0"), "", 7);
    m_Level[i]->setObjectName(QStringLiteral("level%1").arg(ch));
    gch->addWidget(m_Level[i], row, 2);
    m_On[i] = new QCheckBox(channels);
    m_On[i]->setObjectName(QStringLiteral("on%1").arg(ch));
    m_On[i]->setChecked(true);
    gch->addWidget(m_On[i], row, 3, Qt::AlignCenter);
  }
  auto* setLevel = Button(channels, "Set Level", "setLevel");
  auto* setOnOff = Button(channels, "Set On/Off", "setOnOff");
  // Channel rows start at row 2, so these buttons sit in the row after the last channel.
  gch->addWidget(setLevel, CSTR4500::kChannels + 2, 2);
  gch->addWidget(setOnOff, CSTR4500::kChannels + 2, 3);

  auto* exit = Button(this, "EXIT", "exit");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(exit);

  auto* left = new QVBoxLayout;
  left->addWidget(connection);
  left->addWidget(bulk);
  left->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addWidget(channels);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(bottom);

  connect(test, &QPushButton::clicked, this, &CZelvoSTRSim::Test);
  connect(start, &QPushButton::clicked, this, &CZelvoSTRSim::Start);
  connect(stop, &QPushButton::clicked, this, &CZelvoSTRSim::StopRewind);
  connect(load, &QPushButton::clicked, this, &CZelvoSTRSim::LoadScenario);
  connect(setBulk, &QPushButton::clicked, this, &CZelvoSTRSim::SetBulkLevel);
  connect(setLevel, &QPushButton::clicked, this, &CZelvoSTRSim::SetLevel);
  connect(setOnOff, &QPushButton::clicked, this, &CZelvoSTRSim::SetOnOff);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

// Accepts only text that strtof parses in full after trimming: "-137.0" gives -137, "1e2" gives
// 100, while "12dB" stops at 'd' and an empty field are refused with a warning and focus on the
// field.
std::optional<float> CZelvoSTRSim::Number(QLineEdit* edit) {
  const std::string s = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (s.empty() || end == nullptr || *end != '\0') {
    m_Prompt.MessageBox("Please enter a number.", kCaption, IPrompt::kOk | IPrompt::kIconWarning);
    edit->setFocus();
    return std::nullopt;
  }
  return v;
}

// Every button needs a valid cable loss first; a bad one shows Number's warning and gives no
// client.
std::optional<CSTR4500> CZelvoSTRSim::Client() {
  const std::optional<float> loss = Number(m_CableLoss);
  if (!loss) return std::nullopt;
  return CSTR4500(m_Address->text().trimmed().toStdString(), *loss, m_Port);
}

// Stops at the first channel whose level is not a number, discarding the channels read so far;
// SVID text is taken as it stands, unchecked here.
std::optional<CSTR4500::Channels> CZelvoSTRSim::Channels() {
  CSTR4500::Channels channels;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::optional<float> level = Number(m_Level[i]);
    if (!level) return std::nullopt;
    channels[i].svid = m_Svid[i]->currentText().toStdString();
    channels[i].level = *level;
    channels[i].on = m_On[i]->isChecked();
  }
  return channels;
}

// Goes through Client, so Start, Stop + Rewind and Load Scenario also send nothing while the cable
// loss is invalid.
void CZelvoSTRSim::Send(const std::vector<std::string>& commands) {
  if (const auto client = Client()) client->SendAll(commands, &m_Prompt);
}

void CZelvoSTRSim::Test() {
  if (const auto client = Client()) client->Test(&m_Prompt);
}

void CZelvoSTRSim::Start() {
  Send({CSTR4500::StartCommand()});
}

void CZelvoSTRSim::StopRewind() {
  Send({CSTR4500::StopRewindCommand()});
}

// Cable loss is checked before the bulk level, so with both invalid only the cable loss warning
// appears.
void CZelvoSTRSim::SetBulkLevel() {
  const auto client = Client();
  if (!client) return;
  if (const std::optional<float> level = Number(m_BulkLevel))
    client->Send(client->BulkLevelCommand(*level), &m_Prompt);
}

void CZelvoSTRSim::SetLevel() {
  const auto client = Client();
  // Channels are read only when a client was built, so one click shows at most one warning.
  const auto channels = client ? Channels() : std::nullopt;
  if (channels)
    client->SendAll(client->SetLevelCommands(*channels, m_ByChannel->isChecked()), &m_Prompt);
}

void CZelvoSTRSim::SetOnOff() {
  const auto client = Client();
  const auto channels = client ? Channels() : std::nullopt;
  if (channels)
    client->SendAll(CSTR4500::SetOnOffCommands(*channels, m_ByChannel->isChecked()), &m_Prompt);
}

void CZelvoSTRSim::LoadScenario() {
  // One scenario command per chosen file, in the order the chooser returns them.
  const QStringList files = m_ChooseFiles ? m_ChooseFiles() : QStringList();
  std::vector<std::string> commands;
  for (const QString& f : files) commands.push_back(CSTR4500::ScenarioCommand(f.toStdString()));
  if (!commands.empty()) Send(commands);
}

}  // namespace zelvo::gui
