// The program against the simulated receiver on a pseudo-terminal, driven
// through its menus: dialogs send their commands, the receiver's answers
// show in the Response view, and the receiver's record holds the bytes.
// Poll Almanac/Ephemeris write their files from the receiver's answers, and
// Set Almanac/Ephemeris send the same words back.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "aiding/aiding_service.h"
#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/zelvo_app.h"
#include "gui_test_util.h"
#include "output/collection.h"
#include "rx_simulator.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "views/text_list_view.h"

using namespace zelvo::gui;
using zelvo::test::Fill;
using zelvo::test::OnNextDialog;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine may be busy

// The payloads of the binary frames in a byte stream (a frame whose
// checksum is wrong is skipped).
std::vector<Bytes> Payloads(const Bytes& s) {
  std::vector<Bytes> out;
  for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
    if (s[i] != 0xA0 || s[i + 1] != 0xA2) continue;
    const std::size_t n = (std::size_t{s[i + 2]} << 8) | s[i + 3];
    if (i + 8 + n > s.size() || s[i + 6 + n] != 0xB0 || s[i + 7 + n] != 0xB3) continue;
    unsigned sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += s[i + 4 + k];
    if ((sum & 0x7FFF) != ((unsigned{s[i + 4 + n]} << 8 | s[i + 5 + n]))) continue;
    out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(i + 4),
                     s.begin() + static_cast<std::ptrdiff_t>(i + 4 + n));
    i += 7 + n;
  }
  return out;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The data lines of an almanac or ephemeris file: its words, line by line.
std::vector<std::vector<long>> FileWords(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<long>> lines;
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    if (i < 5) continue;
    std::vector<long> words;
    std::stringstream s(line);
    std::string token;
    while (std::getline(s, token, ',')) words.push_back(std::stol(token));
    lines.push_back(words);
  }
  return lines;
}

// Big-endian words after the MID; signed when asked.
std::vector<long> PayloadWords(const Bytes& p, bool isSigned) {
  std::vector<long> words;
  for (std::size_t i = 1; i + 1 < p.size(); i += 2) {
    const auto w = static_cast<std::uint16_t>((p[i] << 8) | p[i + 1]);
    words.push_back(isSigned ? static_cast<std::int16_t>(w) : w);
  }
  return words;
}

// Answers the next file dialog with path.
void AnswerFileDialog(const std::string& path) {
  OnNextDialog([path](QDialog* d) {
    if (auto* fd = qobject_cast<QFileDialog*>(d)) {
      fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
          ->setText(QString::fromStdString(path));
      d->accept();
    }
    if (d->isVisible()) d->reject();
  });
}

void Click(QDialog* d, const char* name) {
  d->findChild<QAbstractButton*>(QLatin1String(name))->click();
}

void SetText(QDialog* d, const char* name, const char* text) {
  d->findChild<QLineEdit*>(QLatin1String(name))->setText(QString::fromUtf8(text));
}

// The program on a private settings file with its real sources, talking to
// a simulated receiver that records what it receives.
struct Session {
  TempDir dir;
  RecordingPrompt prompt;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CZelvoDemoApp> app;
  CMainFrame* frame = nullptr;
  std::string record;

  bool Start(int target, bool eeRequests = false) {
    zelvosim::SimOptions options;
    options.eeRequests = eeRequests;
    options.seed = 21;
    options.speed = 2.0;
    record = dir.File("received.bin");
    options.recordPath = record;
    sim = std::make_unique<zelvosim::RxSimulator>(options);
    if (!sim->StartPty(dir.File("receiver"))) {
      qWarning("the simulator did not start: %s", sim->Error().c_str());
      return false;
    }
    const std::string ini = dir.File("ZelvoDemo.ini");
    {
      CIniFile file(ini);
      zelvo::PrepareIniFile(file, nullptr);
      zelvo::CDataSrcSettings ds;
      ds.Load(file);
      ds.src = 0;
      ds.serPort = sim->LinkPath();
      ds.serBaud = "115200";
      zelvo::CSWSelectionSettings sw;
      sw.enableSwAutoDetect = 0;
      sw.swSelectionNumber = target;
      if (!ds.Save(file) || !sw.Save(file)) return false;
    }
    app = std::make_unique<CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    app->InitInstance(ini, false);
    frame = app->MainFrame();
    frame->OnCommand(cmd::kOpenDataSource);
    return frame->SourceOpen();
  }

  CTextListView* Response() const {
    return dynamic_cast<CTextListView*>(frame->SlotView(kSlotResponse));
  }
  bool ResponseHas(const QString& text) const {
    CTextListView* v = Response();
    for (int i = 0; v != nullptr && i < v->LineCount(); ++i)
      if (v->Line(i).contains(text)) return true;
    return false;
  }
  QString ResponseLines() const {
    QStringList lines;
    CTextListView* v = Response();
    for (int i = 0; v != nullptr && i < v->LineCount(); ++i) lines << v->Line(i);
    return lines.join('\n');
  }
  // Waits until the Response view shows text.
  bool WaitForResponse(const QString& text) {
    return QTest::qWaitFor([&] { return ResponseHas(text); }, kWaitMs);
  }

  // Closes the source and stops the receiver; returns what it received.
  std::vector<Bytes> Finish() {
    if (frame->SourceOpen()) frame->OnCommand(cmd::kOpenDataSource);
    app->ExitInstance();
    sim->Stop();
    return Payloads(ReadBytes(record));
  }
};

bool Contains(const std::vector<Bytes>& payloads, const Bytes& p) {
  return std::find(payloads.begin(), payloads.end(), p) != payloads.end();
}

}  // namespace

class GuiCommandsEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void init() { zelvo::CollectionStore::Instance() = zelvo::CollectionStore(); }

  void zelvoDrDialogsReachTheReceiver() {
    Session s;
    QVERIFY(s.Start(4));
    s.frame->OnCommand(cmd::kPollSwVersion);  // the link is up once the answer shows
    QVERIFY2(s.WaitForResponse("ZELVOSIM"), qPrintable(s.ResponseLines()));

    OnNextDialog(Fill([](QDialog* d) {
      SetText(d, "speedScale", "6");
      SetText(d, "gyroBias", "2.4");
      SetText(d, "gyroScale", "20");
    }));
    s.frame->OnCommand(cmd::kDrSensorParams);
    QVERIFY2(s.WaitForResponse("Acknowledged MID_DrIn:SID_SetDrSensParam"),
             qPrintable(s.ResponseLines()));
    s.frame->OnCommand(cmd::kDrPollSensorParams);
    QVERIFY2(s.WaitForResponse(
                 "Speed SF: 6.00 (ticks/m) Gyro Bias: 2.40 (V) Gyro SF: 20.00 (mV/(deg/s))"),
             qPrintable(s.ResponseLines()));

    OnNextDialog(Fill([](QDialog* d) { d->findChild<QAbstractButton*>("mode_3")->click(); }));
    s.frame->OnCommand(cmd::kDrNavModeControl);
    QVERIFY2(s.WaitForResponse("Acknowledged MID_DrIn:SID_SetDrNavMode"),
             qPrintable(s.ResponseLines()));

    // This receiver has no Bluetooth module and says so.
    OnNextDialog(Fill([](QDialog* d) { SetText(d, "rank", "3"); }));
    s.frame->OnCommand(cmd::kPollBtPairedDevice);
    QVERIFY2(s.WaitForResponse("Rejected MID_BT_Input:SID_BT_Get_PairedDevice"),
             qPrintable(s.ResponseLines()));

    const std::vector<Bytes> received = s.Finish();
    for (const Bytes& p : {Bytes{172, 4, 6, 0x5D, 0xC0, 0x4E, 0x20}, Bytes{172, 7},
                           Bytes{172, 2, 8, 0}, Bytes{201, 0, 2, 3}})
      QVERIFY2(Contains(received, p), qPrintable(QString::number(p[0])));
  }

  // Action and Navigation dialogs: each command reaches the receiver as the
  // dialog held it and its Ack shows in the Response view. The navigation
  // dialogs of this software open on the receiver's current parameters.
  void actionAndNavigationDialogsReachTheReceiver() {
    Session s;
    QVERIFY(s.Start(1));
    s.frame->OnCommand(cmd::kPollSwVersion);
    QVERIFY2(s.WaitForResponse("ZELVOSIM"), qPrintable(s.ResponseLines()));

    struct Row {
      int command;
      const char* title;  // the dialog's title
      std::function<void(QDialog*)> fill;
      Bytes payload;
      const char* ack;
    };
    const std::vector<Row> rows = {
        {cmd::kSetMessageRate,
         "Message Rate",
         [](QDialog* d) {
           d->findChild<QComboBox*>("message")->setCurrentIndex(3);  // MID 4
           SetText(d, "rate", "5");
         },
         {166, 0, 4, 5, 0, 0, 0, 0},
         "Acknowledged MID_SetMsgRate"},
        {cmd::kSwitchOperatingMode,
         "Operating Mode",
         [](QDialog* d) {
           Click(d, "mode_3");
           SetText(d, "satellite", "7");
           SetText(d, "period", "20");
         },
         {150, 0x1E, 0x53, 0, 7, 0, 20},
         "Acknowledged MID_SwitchOpMode"},
        {cmd::kNavDopMask,
         "DOP Mask: Current",
         [](QDialog* d) {
           Click(d, "mode_3");
           SetText(d, "gdop", "8");
         },
         {137, 3, 8, 10, 10},
         "Acknowledged MID_SetDOPMode"},
        {cmd::kNavElevationMask,
         "Elevation Mask: Current",
         [](QDialog* d) { SetText(d, "navigationMask", "12.5"); },
         {139, 0, 50, 0, 125},
         "Acknowledged MID_SetElevMask"},
        {cmd::kNavStaticNav,
         "Static Navigation: Current",
         [](QDialog* d) { Click(d, "staticNav_1"); },
         {143, 1},
         "Acknowledged MID_SetStaticNavigation"},
    };
    for (const Row& r : rows) {
      QString title;
      // The navigation dialogs open once the receiver has answered.
      OnNextDialog(Fill([&](QDialog* d) {
                     title = d->windowTitle();
                     r.fill(d);
                   }),
                   kWaitMs);
      s.frame->OnCommand(r.command);
      QVERIFY(QTest::qWaitFor([&] { return !title.isEmpty(); }, kWaitMs));
      QCOMPARE(title, QString::fromLatin1(r.title));
      QVERIFY2(s.WaitForResponse(r.ack), qPrintable(s.ResponseLines()));
    }
    QVERIFY(s.prompt.calls.empty());

    const std::vector<Bytes> received = s.Finish();
    for (const Row& r : rows) QVERIFY2(Contains(received, r.payload), r.title);
    // The navigation dialogs asked for the current parameters first.
    for (std::uint8_t mid : {137, 139, 143}) QVERIFY(Contains(received, Bytes{168, mid}));
  }

  void almanacAndEphemerisRoundTrip() {
    Session s;
    QVERIFY(s.Start(8));
    s.frame->OnCommand(cmd::kPollSwVersion);
    QVERIFY2(s.WaitForResponse("ZELVOSIM"), qPrintable(s.ResponseLines()));

    const std::string almanac = s.dir.File("sky.alm");
    const std::string ephemeris = s.dir.File("sky.eph");
    AnswerFileDialog(almanac);
    s.frame->OnCommand(cmd::kPollAlmanac);
    QVERIFY(QTest::qWaitFor([&] { return !s.prompt.calls.empty(); }, kWaitMs));
    QCOMPARE(s.prompt.Texts(), std::vector<std::string>{"Almanac Data Written to:\n\n" + almanac});

    AnswerFileDialog(ephemeris);
    s.frame->OnCommand(cmd::kPollEphemeris);
    QVERIFY(QTest::qWaitFor([&] { return s.prompt.calls.size() == 2; }, kWaitMs));
    QCOMPARE(s.prompt.Texts().back(), "Ephemeris Data Written to:\n\n" + ephemeris);

    const auto almanacLines = FileWords(almanac);
    const auto ephemerisLines = FileWords(ephemeris);
    QCOMPARE(almanacLines.size(), std::size_t{32});
    QCOMPARE(ephemerisLines.size(), std::size_t{32});
    std::vector<long> almanacWords;
    for (const auto& l : almanacLines) almanacWords.insert(almanacWords.end(), l.begin(), l.end());
    std::vector<std::vector<long>> satellites;  // the lines of satellites that answered
    for (const auto& l : ephemerisLines)
      if (l.at(0) >= 1 && l.at(0) <= 32) satellites.push_back(l);
    QVERIFY(satellites.size() >= 4);  // the receiver tracks several satellites

    AnswerFileDialog(almanac);
    s.frame->OnCommand(cmd::kSetAlmanac);
    QVERIFY2(s.WaitForResponse("Acknowledged MID_SetAlmanac"), qPrintable(s.ResponseLines()));
    AnswerFileDialog(ephemeris);
    s.frame->OnCommand(cmd::kSetEphemeris);
    QVERIFY(s.prompt.calls.size() == 2);  // no format error

    // The receiver acknowledges every upload.
    const int uploads = static_cast<int>(satellites.size()) + 1;
    QVERIFY(QTest::qWaitFor(
        [&] {
          int acks = 0;
          CTextListView* v = s.Response();
          for (int i = 0; v != nullptr && i < v->LineCount(); ++i)
            acks += v->Line(i).startsWith("Acknowledged MID_SetAlmanac") ||
                    v->Line(i).startsWith("Acknowledged MID_SetEphemeris");
          return acks >= uploads;
        },
        kWaitMs));

    const std::vector<Bytes> received = s.Finish();
    std::vector<Bytes> sets130, sets149;
    for (const Bytes& p : received) {
      if (p[0] == 130) sets130.push_back(p);
      if (p[0] == 149) sets149.push_back(p);
    }
    QCOMPARE(sets130.size(), std::size_t{1});
    QCOMPARE(PayloadWords(sets130[0], true), almanacWords);
    QCOMPARE(sets149.size(), satellites.size());
    for (std::size_t i = 0; i < satellites.size(); ++i)
      QCOMPARE(PayloadWords(sets149[i], false), satellites[i]);
  }

  // With an extended-ephemeris file loaded from the menu, the program
  // answers the receiver's ephemeris requests through the open source.
  void extendedEphemerisFileAnswersTheReceiver() {
    Session s;
    QVERIFY(s.Start(1, true));
    const std::string ee = qEnvironmentVariable("ZELVO_TEST_DATA").toStdString() +
                           "/ee/demo_w2300d3_2days_enciphered.ee";
    AnswerFileDialog(ee);
    s.frame->OnCommand(cmd::kSetExtendedEphemeris);
    QVERIFY(zelvo::IsEeLoaded());
    const auto answered = [&] {
      for (const Bytes& p : Payloads(ReadBytes(s.record)))
        if (p.size() == 500 && p[0] == 232 && p[1] == 1) return true;
      return false;
    };
    QVERIFY(QTest::qWaitFor(answered, kWaitMs));
    s.Finish();
    zelvo::LoadEeFile("");  // unloads: the store is the process's
    QVERIFY(!zelvo::IsEeLoaded());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  GuiCommandsEndToEnd t;
  return QTest::qExec(&t, argc, argv);
}

#include "gui_commands_e2e_test.moc"
