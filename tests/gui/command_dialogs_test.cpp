// The receiver-command dialogs of the Action and Navigation menus: what each
// sends for a typical entry, the messages of their checks (the dialog stays
// open), their defaults and enabling rules, and the current parameters read
// back from the simulated receiver. Every dialog is also saved as a picture
// for people to look at.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>
#include <fstream>
#include <set>

#include "app/action_nav_commands.h"
#include "app/command_ids.h"
#include "app/demo_mode.h"
#include "app/feed_doc.h"
#include "commands/send_text.h"
#include "dialogs/dlg_agc.h"
#include "dialogs/dlg_apm.h"
#include "dialogs/dlg_low_power.h"
#include "dialogs/dlg_msg_rate.h"
#include "dialogs/dlg_nav.h"
#include "dialogs/dlg_op_mode.h"
#include "dialogs/dlg_peek_poke.h"
#include "dialogs/dlg_send.h"
#include "dialogs/dlg_sport.h"
#include "dialogs/dlg_uart_cfg.h"
#include "gui_test_util.h"
#include "rx_simulator.h"
#include "settings/inifile.h"

using namespace zelvo;
using namespace zelvo::gui;
using zelvo::test::Fill;
using zelvo::test::RecordingPrompt;
using zelvo::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A dialog that opens only once the receiver has answered: a generous
// ceiling, the machine may be busy.
constexpr int kAnswerMs = 30000;

// Looks up a descendant of w by object name and type. A missing control is never returned as null:
// qFatal ends the whole run with a message naming the dialog and the control, so a renamed control
// fails loudly at the step that uses it.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QLatin1String(name));
  if (c == nullptr) qFatal("%s has no control %s", qPrintable(w->objectName()), name);
  return c;
}

// Goes through QAbstractButton so that check boxes, radio buttons and push buttons all work alike.
// click() emits the same signals a mouse click would, so the dialog's enabling rules and handlers
// run as they would for a person.
void Click(QWidget* w, const char* name) {
  Child<QAbstractButton>(w, name)->click();
}
// A line edit of that name wins over a combo box of that name. Editable combo boxes take any text.
// A fixed combo box must list exactly that text, or the run stops; for example, Type(d, "parity",
// "ODD") selects the entry reading ODD.
void Type(QWidget* w, const char* name, const QString& text) {
  if (auto* e = w->findChild<QLineEdit*>(QLatin1String(name))) {
    e->setText(text);
    return;
  }
  auto* c = Child<QComboBox>(w, name);
  if (c->isEditable()) {
    c->setEditText(text);
  } else {
    c->setCurrentIndex(c->findText(text));
    if (c->currentIndex() < 0) qFatal("%s lists no %s", name, qPrintable(text));
  }
}
// Uses the same lookup order as Type (line edit first, then combo box), so what Type wrote is what
// Text reads back.
QString Text(QWidget* w, const char* name) {
  if (auto* e = w->findChild<QLineEdit*>(QLatin1String(name))) return e->text();
  return Child<QComboBox>(w, name)->currentText();
}
// Works for any checkable button; a radio button of a group reads true only when it is the chosen
// one.
bool Checked(QWidget* w, const char* name) {
  return Child<QAbstractButton>(w, name)->isChecked();
}
// Reads the widget's own effective enabled state, which is also false when a parent is disabled.
bool Enabled(QWidget* w, const char* name) {
  return Child<QWidget>(w, name)->isEnabled();
}

// A source that opens at once, can send, and records what goes out: binary
// payloads as they are, texts as "TEXT:" and the bytes.
class RecordingSource : public CSrcData {
 public:
  // The base class gets the owner and the name "rec". The vector sent belongs to the caller and
  // must outlive the source.
  RecordingSource(CSrcMeas* owner, std::vector<Bytes>* sent)
      : CSrcData(owner, "rec"), m_Sent(sent) {}
  // Reporting the serial family makes the commands willing to send;
  // nothingIsSentWithoutASerialSource shows that a source outside this family gets nothing.
  bool IsSerialFamily() const override { return true; }
  // Copies exactly length bytes as one message and always reports success, so no send error path
  // is taken in these tests.
  bool SendData(const std::uint8_t* payload, int length) override {
    m_Sent->emplace_back(payload, payload + length);
    return true;
  }
  // The "TEXT:" prefix keeps a text send apart from a binary send of the same bytes. For example,
  // an NMEA sentence and a binary payload with equal content still compare unequal.
  bool SendNMEAData(const char* text, int length) override {
    const std::string line = "TEXT:" + std::string(text, static_cast<std::size_t>(length));
    m_Sent->emplace_back(line.begin(), line.end());
    return true;
  }

 private:
  // Not owned; points at the caller's vector of messages, one entry per send call, in order.
  std::vector<Bytes>* m_Sent;
};

// Builds the form RecordingSource::SendNMEAData records, so expected text sends can be written as
// the plain text they carry.
Bytes TextSent(const std::string& text) {
  const std::string line = "TEXT:" + text;
  return Bytes(line.begin(), line.end());
}

// Turns each message into space-separated hex, each followed by " | ". For example, {{1, 2}, {3}}
// gives "01 02 | 03 | ". It is used in failure messages, and as the compared value where a
// readable mismatch matters.
QByteArray Hex(const std::vector<Bytes>& messages) {
  QByteArray s;
  for (const Bytes& m : messages) {
    s += QByteArray(reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size())).toHex(' ');
    s += " | ";
  }
  return s;
}

// The program with recording sources, a target software and (optionally)
// NMEA mode, its data source open.
struct Program {
  // Declared first, so it is destroyed last, after the application has let go of the settings file
  // inside it.
  TempDir dir;
  RecordingPrompt prompt;
  // Filled by the recording sources. It is declared before app, so it is destroyed after app and
  // the factory's captured &sent never dangles while the application lives.
  std::vector<Bytes> sent;
  std::unique_ptr<CZelvoDemoApp> app;
  // Borrowed from app; valid only while app exists.
  CMainFrame* frame = nullptr;

  // recording: every source is a recording one; otherwise the sources the
  // settings name.
  explicit Program(int target, const std::string& extraIni = {}, bool recording = true) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // InitInstance reads it. Auto-detection is off so the chosen target number stays. extraIni is
    // appended after [SWSelection] and may add sections such as [DataSrc].
    std::ofstream(dir.File("ZelvoDemo.ini"))
        << "[Main]\nVersion=3.88\nOpenViews=00010000000000000000\n[SWSelection]\n"
           "SWSelectionNumber="
        << target << "\nEnableSWAutoDetect=0\n"
        << extraIni;
    // Built only after the settings file exists, because InitInstance below reads it.
    app = std::make_unique<CZelvoDemoApp>();
    app->SetPrompt(&prompt);
    // Every enumeration answers with an empty optional rather than a list of port names.
    app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
    if (recording)
      app->SetSourceFactory([this](const SourceSpec&, CSrcMeas* owner) {
        return std::unique_ptr<CSrcData>(new RecordingSource(owner, &sent));
      });
    // Reads the settings written above; the second argument is false in every setup shown.
    app->InitInstance(dir.File("ZelvoDemo.ini"), false);
    frame = app->MainFrame();
    // Opens the source at once, so each command finds a source to send to, or, with recording off,
    // the one the settings name.
    frame->OnCommand(cmd::kOpenDataSource);
  }
  // Ends the application before the members are destroyed. That is while sent and the temporary
  // directory still exist.
  ~Program() { app->ExitInstance(); }

  // Runs a command; fill (when given) handles the dialog it opens.
  void Run(int id, std::function<void(QDialog*)> fill = {}) {
    // Armed before the command runs, so the handler is already waiting when the command's dialog
    // shows. With no fill, nothing is armed.
    if (fill) zelvo::test::OnNextDialog(std::move(fill));
    frame->OnCommand(id);
  }
};

// Runs action on the dialog with this object name once it shows (a dialog
// opened from another one).
void OnDialogNamed(const char* name, std::function<void(QDialog*)> action) {
  // Polls every 10 ms over the top-level widgets for a visible one with that object name. It gives
  // up after 2000 tries, about 20 s, and then action never runs. The timer deletes itself either
  // way. The counter is shared because the lambda is copied into the connection.
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  const QString wanted = QString::fromLatin1(name);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, wanted, action] {
    QDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == wanted && w->isVisible()) found = qobject_cast<QDialog*>(w);
    // Misses return early until the 2000th try; that try, or a hit, falls through to stop the
    // timer.
    if (found == nullptr && ++*tries < 2000) return;
    timer->stop();
    timer->deleteLater();
    if (found != nullptr) action(found);
  });
  timer->start(10);
}

}  // namespace

// Tests of the command dialogs against recording sources or the dialogs built directly, without a
// receiver behind them.
class CommandDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // One typical entry per command and the bytes handed to the send path.
  void commandsSendWhatTheDialogHolds() {
    // One command case: target is the software selection number written to the settings, and
    // expected lists every message in send order.
    struct Row {
      const char* name;
      int command;
      int target;
      std::function<void(QDialog*)> fill;  // null: the command has no dialog
      std::vector<Bytes> expected;
    };
    // Rows with two expected messages check that one dialog entry sends a pair, as with low power
    // and with a poke whose count covers two words. Several rows use an empty fill to accept a
    // dialog on its defaults.
    const std::vector<Row> rows = {
        {"user1 protocol", cmd::kSwitchToUser1, 8, nullptr, {{135, 4}}},
        {"main serial port 38400 ODD",
         cmd::kSetMainSerialPort,
         8,
         [](QDialog* d) {
           Type(d, "baud", "38400");
           Type(d, "parity", "ODD");
         },
         {{134, 0, 0, 0x96, 0, 8, 1, 1, 0}}},
        {"dgps serial port defaults",
         cmd::kSetDgpsSerialPort,
         8,
         [](QDialog*) {},
         {{145, 0, 0, 0x25, 0x80, 8, 1, 0, 0}}},
        {"operating mode test 3",
         cmd::kSwitchOperatingMode,
         8,
         [](QDialog* d) {
           Click(d, "mode_3");
           Type(d, "satellite", "5");
           Type(d, "period", "20");
         },
         {{150, 0x1E, 0x53, 0, 5, 0, 20}}},
        {"operating mode stage 2",
         cmd::kSwitchOperatingMode,
         8,
         [](QDialog* d) {
           Click(d, "mode_5");
           Click(d, "icdAbove23");
           Click(d, "test5Stage2");
         },
         {{150, 0x1E, 0x55, 0, 1, 0, 10, 1}}},
        {"disable broadcast ephemeris",
         cmd::kDisableBroadcastEph,
         9,
         nullptr,
         {{232, 255, 1, 0, 0, 0}}},
        {"IF BW mode default", cmd::kAgcIfBwMode, 14, [](QDialog*) {}, {{233, 1, 1}}},
        {"RF power LOW",
         cmd::kAgcRfPowerMode,
         14,
         [](QDialog* d) { Type(d, "choice", "LOW"); },
         {{233, 2, 1}}},
        {"IF test point SIGN BIT",
         cmd::kAgcIfTestPoint,
         14,
         [](QDialog* d) { Type(d, "choice", "SIGN BIT"); },
         {{233, 165, 7}}},
        {"external AGC",
         cmd::kAgcExternalInternal,
         14,
         [](QDialog* d) { Type(d, "value", "1A2B"); },
         {{233, 166, 0, 0, 0x1A, 0x2B}}},
        {"low power defaults",
         cmd::kSetLowPower,
         8,
         [](QDialog*) {},
         {{151, 0, 0, 0x03, 0xE8, 0, 0, 0, 200},
          {167, 0, 0, 0x75, 0x30, 0, 1, 0xD4, 0xC0, 0, 0, 0x07, 0x08, 0, 0}}},
        {"low power PulsePower 2 s",
         cmd::kSetLowPower,
         8,
         [](QDialog* d) {
           Click(d, "mode_1");
           Type(d, "updateRate", "2");
           Type(d, "onTime", "400");
         },
         {{151, 0, 0, 0, 200, 0, 0, 0x01, 0x90},
          {167, 0, 0, 0x75, 0x30, 0, 1, 0xD4, 0xC0, 0, 0, 0x07, 0x08, 0, 0}}},
        {"APM enabled, 95%",
         cmd::kSetApm,
         6,
         [](QDialog* d) {
           Click(d, "enabled");
           Type(d, "dutyCycle", "95%");
         },
         {{53, 1, 0, 20, 0, 3, 7, 0, 0, 19, 1, 0}}},
        {"APM disabled",
         cmd::kSetApm,
         6,
         [](QDialog*) {},
         {{53, 0, 0, 10, 0, 0, 0, 0, 0, 20, 2, 0}}},
        {"message rate index 42",
         cmd::kSetMessageRate,
         8,
         [](QDialog* d) {
           // The message list is chosen by index rather than by text, so the row names the index
           // it uses.
           Child<QComboBox>(d, "message")->setCurrentIndex(42);
           Type(d, "rate", "5");
           Click(d, "sendNow");
         },
         {{166, 1, 20, 5, 0, 0, 0, 0}}},
        {"poke two 16-bit words",
         cmd::kPeekPoke,
         8,
         [](QDialog* d) {
           Click(d, "action_1");
           Click(d, "size_1");
           Type(d, "address", "1000");
           Type(d, "value", "1234");
           Type(d, "count", "4");
         },
         {{224, 1, 2, 0, 0, 0x10, 0x00, 0, 0, 0x12, 0x34},
          {224, 1, 2, 0, 0, 0x10, 0x02, 0, 0, 0x12, 0x34}}},
        {"mode mask defaults",
         cmd::kNavModeMask,
         8,
         [](QDialog*) {},
         {{136, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 30, 5, 0}}},
        {"mode mask fixed altitude, no dead reckoning",
         cmd::kNavModeMask,
         7,
         [](QDialog* d) {
           Click(d, "holdMode_1");
           Type(d, "altitude", "-200");
           Click(d, "deadReckoning");
         },
         {{136, 0, 1, 1, 0, 0, 0xFF, 0x38, 1, 1, 0, 30, 0, 1}}},
        {"DOP mask GDOP 8",
         cmd::kNavDopMask,
         8,
         [](QDialog* d) {
           Click(d, "mode_3");
           Type(d, "gdop", "8");
         },
         {{137, 3, 8, 10, 10}}},
        {"DGPS mode defaults", cmd::kNavDgpsMode, 8, [](QDialog*) {}, {{138, 0, 30}}},
        {"elevation mask 10.5",
         cmd::kNavElevationMask,
         8,
         [](QDialog* d) { Type(d, "navigationMask", "10.5"); },
         {{139, 0, 50, 0, 105}}},
        {"power mask 30",
         cmd::kNavPowerMask,
         8,
         [](QDialog* d) { Type(d, "navigationMask", "30"); },
         {{140, 28, 30}}},
        {"static navigation default for DR software",
         cmd::kNavStaticNav,
         4,
         [](QDialog*) {},
         {{143, 1}}},
        {"DGPS source beacon 310 kHz",
         cmd::kNavDgpsSource,
         8,
         [](QDialog* d) {
           Click(d, "source_3");
           Click(d, "frequencyAuto");
           Type(d, "frequency", "310000");
         },
         {{133, 3, 0, 0x04, 0xBA, 0xF0, 0}}},
        {"AGC IF bandwidth poll", cmd::kPollAgcIfBandwidth, 14, nullptr, {{233, 10}}},
        {"send data binary",
         cmd::kTransmitSerialMessage,
         8,
         [](QDialog* d) { Child<QPlainTextEdit>(d, "text")->setPlainText("84 00"); },
         {{132, 0}}},
        {"send data NMEA",
         cmd::kTransmitSerialMessage,
         8,
         [](QDialog* d) {
           Child<QPlainTextEdit>(d, "text")->setPlainText("ROVA105,1");
           Click(d, "wrapper_1");
         },
         {TextSent("$ROVA105,1*23\r\n")}},
        {"send data raw hex",
         cmd::kTransmitSerialMessage,
         8,
         [](QDialog* d) {
           Child<QPlainTextEdit>(d, "text")->setPlainText("A0 A2\n00 02");
           Click(d, "wrapper_2");
         },
         {TextSent(std::string("\xA0\xA2\x00\x02", 4))}},
    };
    // A fresh Program per row means no settings, sent messages or remembered dialog entries carry
    // over from one row to the next.
    for (const Row& r : rows) {
      Program p(r.target);
      // Rows without a handler pass nullptr, so nothing is armed for a dialog they do not open.
      p.Run(r.command, r.fill ? Fill(r.fill) : nullptr);
      // A long series goes out from the event loop.
      QTRY_VERIFY2_WITH_TIMEOUT(p.sent.size() >= r.expected.size(), r.name, 5000);
      // On a mismatch, the row name and a hex dump of what was actually sent are printed.
      QVERIFY2(p.sent == r.expected, qPrintable(QString("%1: %2").arg(r.name, Hex(p.sent))));
      // A valid entry must raise no message box at all.
      QVERIFY2(p.prompt.calls.empty(), r.name);
    }
  }

  // Every item of the Action, Navigation, Poll and ZelvoDR menus does
  // something: it opens a dialog, sends, or shows a message. Each software
  // shows its own items.
  void everyReceiverMenuItemDoesItsJob() {
    // Items that are about the program rather than the receiver, and the
    // synchronisation, which re-opens the port step by step (the switching
    // tests follow it).
    const std::set<int> skipped = {cmd::kOpenDataSource, cmd::kOpenLogFile, cmd::kPutTextInLog,
                                   cmd::kPauseDisplay, cmd::kSyncProtocolBaud};
    // Collects over all targets, so the final check passes when any one of the five softwares
    // reached a command.
    std::set<int> tried;
    // The software selection numbers whose menus are walked.
    for (int target : {1, 4, 6, 13, 14}) {
      Program p(target);
      QVERIFY(p.frame->SourceOpen());
      std::vector<QAction*> items;
      // Walks submenus recursively. Only enabled, non-separator leaf items are collected, so items
      // the software disables are not tried.
      std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (a->menu() != nullptr)
            collect(a->menu());
          else if (!a->isSeparator() && a->isEnabled())
            items.push_back(a);
        }
      };
      // Menus at positions 0 and 1 and the Window menu are left out. AdjustPopup runs on each menu
      // before it is read, so the items reflect the current software.
      for (int i = 2; i < p.frame->TopMenuCount(); ++i) {
        QMenu* top = p.frame->TopMenu(i);
        if (top->title() == QStringLiteral("&Window")) continue;
        p.frame->AdjustPopup(top);
        collect(top);
      }
      for (QAction* a : items) {
        // The command id is carried in the action's data and is run through OnCommand rather than
        // by triggering the action.
        const int id = a->data().toInt();
        if (skipped.count(id) != 0) continue;
        tried.insert(id);
        // Clears the record before each item, so the check after it sees only that item's effect.
        p.sent.clear();
        p.prompt.calls.clear();
        // Any dialog it opens (a file dialog, a command dialog) is cancelled.
        int dialogs = 0;
        // Every 10 ms it rejects whatever modal dialog is active and counts it. This runs while
        // OnCommand waits in a dialog, so no item blocks the walk.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
          if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->reject();
          }
        });
        closer.start(10);
        // The evaluation items of the Navigation menu open their views.
        const qsizetype views = p.frame->MdiArea()->subWindowList().size();
        p.frame->OnCommand(id);
        closer.stop();
        // Any one sign is enough: a dialog, a sent message, a prompt, or a change in the number of
        // MDI sub-windows.
        const bool acted = dialogs > 0 || !p.sent.empty() || !p.prompt.calls.empty() ||
                           p.frame->MdiArea()->subWindowList().size() != views;
        // The failure names the target and the menu text, for example "T14: " followed by the
        // item.
        QVERIFY2(acted, qPrintable(QStringLiteral("T%1: %2").arg(target).arg(a->text())));
      }
    }
    // Every receiver command was reached with one of these.
    for (int id :
         {cmd::kSetUartConfig, cmd::kSetApm, cmd::kPollBtPairedDevice, cmd::kAgcIfTestPoint,
          cmd::kDrGenericSensorParam, cmd::kNavSbasControl, cmd::kPollExtendedEphemeris})
      QVERIFY2(tried.count(id) != 0, qPrintable(QString::number(id)));
  }

  // The same RF power entry as the binary row ("RF power LOW"), but in NMEA mode it leaves as one
  // text sentence, recorded with the TEXT: prefix.
  void nmeaModeSendsTheAgcSentence() {
    Program p(14);
    p.frame->SetNmeaMode(true);
    p.Run(cmd::kAgcRfPowerMode, Fill([](QDialog* d) { Type(d, "choice", "LOW"); }));
    QCOMPARE(p.sent, std::vector<Bytes>{TextSent("$ROVA113,2,1*3A\r\n")});
  }

  void uartConfigurationWarnsFirstAndMovesTheProgramsPort() {
    // The settings name a serial port at 57600. The recording factory still supplies the source;
    // the settings give the program's own port rate, which the test later sees change.
    Program p(8, "[DataSrc]\nSrc=0\nSerPort=COM1\nSerBaud=57600\n");
    // Only UART 1 is marked to be set, fully specified, with pc1 also clicked.
    p.Run(cmd::kSetUartConfig, Fill([](QDialog* d) {
            Click(d, "set1");
            Type(d, "protocol1", "Zelvo Binary");
            Type(d, "baud1", "115200");
            Type(d, "dataBits1", "8");
            Type(d, "parity1", "NONE");
            Type(d, "stopBits1", "1");
            Click(d, "pc1");
          }));
    // Exactly one prompt, the UART warning, comes before anything is sent.
    QCOMPARE(p.prompt.Texts(), std::vector<std::string>{kUartWarning});
    // The message starts with one byte and then holds four 12-byte records, one per UART in order.
    // Only record 1 depends on the entries; the records of UARTs not set are identical.
    Bytes expected = {165};
    for (int i = 0; i < 4; ++i) {
      const Bytes record = i == 1 ? Bytes{1, 0, 0, 0, 1, 0xC2, 0, 8, 1, 0, 0, 0}
                                  : Bytes{255, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      expected.insert(expected.end(), record.begin(), record.end());
    }
    // Compared as hex dumps so that a mismatch in this long single message prints readably.
    QCOMPARE(Hex(p.sent), Hex({expected}));
    // Nobody answers here and nothing valid comes at the old rate: after the
    // wait for an answer the source is closed and opened again at the new
    // rate, as the receiver has evidently moved.
    QTRY_COMPARE_WITH_TIMEOUT(p.app->Ini().GetString("DataSrc", "SerBaud", ""),
                              std::string("115200"), 20000);
    // After the reopening, a main source exists again and the frame reports it open.
    QVERIFY(p.frame->SourceOpen() && p.frame->Document()->Source().MainSource() != nullptr);
  }

  void nothingIsSentWithoutASerialSource() {
    // Random test data cannot be sent to: the commands send nothing, without
    // a message box.
    Program p(1, "[DataSrc]\nSrc=2\n", false);
    // Recording is off here, so the source is the one the settings select.
    QVERIFY(p.frame->SourceOpen());
    QVERIFY(!p.frame->Document()->Source().MainSource()->IsSerialFamily());
    p.Run(cmd::kSwitchToUser1);
    // Fill(nullptr) is handed over as the handler for the port dialog.
    p.Run(cmd::kSetMainSerialPort, Fill(nullptr));
    // The receiver cannot be asked: the dialog opens at once, on the defaults.
    QString title;
    p.Run(cmd::kNavDgpsMode, Fill([&](QDialog* d) { title = d->windowTitle(); }));
    QCOMPARE(title, QStringLiteral("DGPS Mode: Default"));
    // Neither the refused sends nor the DGPS dialog raised any message box.
    QVERIFY(p.prompt.calls.empty());
  }

  // Each row names a dialog to build, entries to apply in order, and the one message its check
  // must show on accept.
  void checksShowTheirMessageAndKeepTheDialogOpen_data() {
    QTest::addColumn<QString>("dialog");
    // An entry without "=" is clicked as a button. With "=" it is typed, except for "message",
    // which sets the combo index.
    QTest::addColumn<QStringList>("entries");  // name=value, or a button name to click
    QTest::addColumn<QString>("message");
    const QString pulse = QStringLiteral("mode_1");
    QTest::newRow("DGPS timeout 0")
        << "dgpsMode" << QStringList{"timeout=0"} << "Please enter an integer between 1 and 250.";
    QTest::newRow("DGPS timeout not a number")
        << "dgpsMode" << QStringList{"timeout=3x"} << "Please enter an integer.";
    QTest::newRow("SBAS PRN 150") << "sbas" << QStringList{"autoScan", "prn=150"}
                                  << "Please enter an integer between 120 and 138.";
    QTest::newRow("SBAS PRN 0 is no PRN") << "sbas" << QStringList{"autoScan", "prn=0"}
                                          << "Please enter an integer between 120 and 138.";
    QTest::newRow("debug data rate 2")
        << "msgRate" << QStringList{"message=49", "rate=2"} << "Please enter 0 or 1.";
    QTest::newRow("message rate 31")
        << "msgRate" << QStringList{"rate=31"} << "Please enter an integer between 0 and 30.";
    QTest::newRow("APM duty 97%") << "apm" << QStringList{"enabled", "dutyCycle=97%"}
                                  << "Invalid value for Power Duty Cycle.\nPlease enter a value "
                                     "from 5-95% in 5% increments.";
    QTest::newRow("Fix-On-Demand period 5")
        << "lowPower" << QStringList{"mode_2", "fodPeriod=5"}
        << "Fix-On-Demand off time is out of range (10 to 7200-s).";
    QTest::newRow("update rate not listed")
        << "lowPower" << QStringList{pulse, "updateRate=11"} << "Select update rate from list";
    QTest::newRow("on-time not listed")
        << "lowPower" << QStringList{pulse, "onTime=250"} << "Select on-time from list";
    QTest::newRow("on-time too long for 1 s") << "lowPower" << QStringList{pulse, "onTime=700"}
                                              << "PulserPower on-time is invalid with update rate.";
    QTest::newRow("no UART set") << "uart" << QStringList{}
                                 << "At least one command must be enabled to 'Set' for the "
                                    "command to be sent.\n";
    QTest::newRow("UART without its baud")
        << "uart"
        << QStringList{"set2", "protocol2=NMEA", "dataBits2=8", "parity2=NONE", "stopBits2=1"}
        << "Protocol, Baud, Data Bits, Stop Bits, and Parity must be Selected for\neach UART "
           "command that is 'Set' and Protocol selection is Not 'No I/O'.\n\nUart 0:  Valid\n"
           "Uart 1:  Valid\nUart 2:  Invalid\nUart 3:  Valid\n";
    QTest::newRow("two UARTs with NMEA")
        << "uart" << QStringList{"set0",         "protocol0=NMEA", "baud0=4800",   "dataBits0=8",
                                 "parity0=NONE", "stopBits0=1",    "set3",         "protocol3=NMEA",
                                 "baud3=9600",   "dataBits3=8",    "parity3=NONE", "stopBits3=1"}
        << "Identical protocols can not be used concurrently on multiple UARTs.";
    QTest::newRow("AGC value empty") << "agc" << QStringList{} << "Command String Is Empty";
    QTest::newRow("address empty") << "peekPoke" << QStringList{} << "Address is Empty";
    QTest::newRow("poke 0x1FF in 8 bits")
        << "peekPoke" << QStringList{"action_1", "address=20000000", "value=1FF"}
        << "0x1FF is out of range for selected data size";
    QTest::newRow("altitude 20000") << "modeMask" << QStringList{"altitude=20000"}
                                    << "Please enter an integer between -1000 and 10000.";
    QTest::newRow("PDOP 0") << "dop" << QStringList{"mode_1", "pdop=0"}
                            << "Please enter an integer between 1 and 50.";
    QTest::newRow("period 0") << "opMode" << QStringList{"period=0"}
                              << "Please enter an integer between 1 and 60000.";
  }
  // Builds the dialog directly with a RecordingPrompt, with no program or source behind it, so
  // only the dialog's own checks run on accept.
  void checksShowTheirMessageAndKeepTheDialogOpen() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    RecordingPrompt prompt;
    std::unique_ptr<QDialog> d;
    // Names not listed leave d null, and the QVERIFY below then fails the row.
    if (dialog == "dgpsMode") d = std::make_unique<CDlgDgpsMode>(prompt, DgpsModeParams{}, false);
    if (dialog == "sbas") d = std::make_unique<CDlgSbas>(prompt, SbasParams{}, false);
    if (dialog == "msgRate") d = std::make_unique<CDlgMsgRate>(prompt);
    if (dialog == "apm") d = std::make_unique<CDlgLowPwrAPM>(prompt);
    if (dialog == "lowPower") d = std::make_unique<CDlgLoPwr>(prompt, 8, nullptr);
    if (dialog == "uart") d = std::make_unique<CDlgUARTcfg>(prompt);
    if (dialog == "agc") d = std::make_unique<CDlgExternalInternalAGC>(prompt);
    if (dialog == "peekPoke") d = std::make_unique<CPeekPoke>(prompt, PeekPokeParams{});
    if (dialog == "modeMask") d = std::make_unique<CDlgNM>(prompt, ModeMaskDefaults(8), false);
    if (dialog == "dop") d = std::make_unique<CDlgDop>(prompt, DopMaskParams{}, false);
    if (dialog == "opMode") d = std::make_unique<CDlgOpMode>(prompt, 8);
    QVERIFY(d != nullptr);
    // Shown first so that isVisible after accept tells whether the dialog closed.
    d->show();
    for (const QString& e : entries) {
      // For example, "timeout=0" splits into "timeout" and "0", and "autoScan" stays one item and
      // is clicked.
      const QStringList kv = e.split('=');
      const QByteArray name = kv[0].toLatin1();
      if (kv.size() == 1)
        Click(d.get(), name);
      else if (name == "message")
        Child<QComboBox>(d.get(), name)->setCurrentIndex(kv[1].toInt());
      else
        Type(d.get(), name, kv[1]);
    }
    // Accept runs the dialog's checks. A failed check must show its message and leave the dialog
    // open with no Accepted result.
    d->accept();
    QCOMPARE(prompt.Texts(), std::vector<std::string>{message.toStdString()});
    QVERIFY(d->isVisible());
    QVERIFY(d->result() != QDialog::Accepted);
  }

  void defaultsAndEnablingRules() {
    RecordingPrompt prompt;
    {
      // Always holding the altitude needs the fixed altitude; the timeouts
      // follow their switches; track smoothing depends on the software.
      CDlgNM d(prompt, ModeMaskDefaults(1), false);
      QCOMPARE(d.windowTitle(), QStringLiteral("Navigation Moding: Default"));
      QVERIFY(Checked(&d, "trackSmoothing") && Checked(&d, "degraded_1"));
      // Built for target 8 as a temporary and only read, to compare its track smoothing default
      // against target 1's.
      QVERIFY(!CDlgNM(prompt, ModeMaskDefaults(8), false)
                   .findChild<QCheckBox*>("trackSmoothing")
                   ->isChecked());
      // Choosing holdMode_1 forces holdSource_1 on and disables holdSource_0; going back to
      // holdMode_0 enables it again.
      Click(&d, "holdMode_1");
      QVERIFY(Checked(&d, "holdSource_1") && !Enabled(&d, "holdSource_0"));
      Click(&d, "holdMode_0");
      QVERIFY(Enabled(&d, "holdSource_0"));
      Click(&d, "degraded_4");
      QVERIFY(!Enabled(&d, "degradedTimeout"));
      Click(&d, "deadReckoning");
      QVERIFY(!Enabled(&d, "drTimeout"));
    }
    {
      // The last argument true gives the ": Current" title. In this state all three DOP edits are
      // disabled until mode_0 enables PDOP and HDOP.
      CDlgDop d(prompt, DopMaskParams{}, true);
      QCOMPARE(d.windowTitle(), QStringLiteral("DOP Mask: Current"));
      QVERIFY(!Enabled(&d, "gdop") && !Enabled(&d, "pdop") && !Enabled(&d, "hdop"));
      Click(&d, "mode_0");
      QVERIFY(!Enabled(&d, "gdop") && Enabled(&d, "pdop") && Enabled(&d, "hdop"));
    }
    {
      // The defaults are shown with one decimal. The tracking mask of both mask dialogs is shown
      // but cannot be edited.
      CDlgElevMask d(prompt, ElevationMaskParams{}, false);
      QCOMPARE(Text(&d, "trackingMask"), QStringLiteral("5.0"));
      QCOMPARE(Text(&d, "navigationMask"), QStringLiteral("7.5"));
      QVERIFY(!Enabled(&d, "trackingMask"));
      CDlgPwrMask pm(prompt, PowerMaskParams{}, false);
      QVERIFY(Text(&pm, "trackingMask") == "28" && !Enabled(&pm, "trackingMask"));
    }
    {
      // No PRN given: the receiver scans, the PRN edit is empty.
      CDlgSbas d(prompt, SbasParams{}, false);
      QVERIFY(Checked(&d, "autoScan") && Text(&d, "prn").isEmpty() && !Enabled(&d, "prn"));
      // The DGPS source defaults to source_2 with automatic frequency, so the 300000 frequency
      // edit is disabled.
      CDlgDgpsSrc s(prompt, DgpsSourceParams{}, false);
      QVERIFY(Checked(&s, "source_2") && Checked(&s, "frequencyAuto"));
      QVERIFY(Text(&s, "frequency") == "300000" && !Enabled(&s, "frequency"));
    }
    // Target 7 disables mode_4 and targets 8 and 9 enable it. For all three the period starts at
    // 10 and test5Stage2 starts disabled, as the stage 2 row clicks mode_5 before it.
    for (int t : {7, 8, 9}) {
      CDlgOpMode d(prompt, t);
      QCOMPARE(Enabled(&d, "mode_4"), t != 7);
      QVERIFY(Text(&d, "period") == "10" && !Enabled(&d, "test5Stage2"));
    }
    {
      CDlgMsgRate d(prompt);
      QCOMPARE(Child<QLabel>(&d, "range")->text(), QStringLiteral("( range 0 - 30 )"));
      // Checking sendNow first shows that choosing message 49 clears the box as well as disabling
      // it. The range label follows the chosen message, from 0–30 to 0–1.
      Click(&d, "sendNow");
      Child<QComboBox>(&d, "message")->setCurrentIndex(49);
      QCOMPARE(Child<QLabel>(&d, "range")->text(), QStringLiteral("( range 0 - 1 )"));
      QVERIFY(!Checked(&d, "sendNow") && !Enabled(&d, "sendNow"));
    }
    {
      // The main port's dialog has no 7 data bits; the DGPS port's has.
      const SerialPortParams stored{115200, 8, 1, "EVEN"};
      // The stored parameters fill the main port dialog; the DGPS port dialog on empty parameters
      // shows 9600 and 8 data bits.
      CDlgsport main(prompt, false, stored);
      QCOMPARE(main.windowTitle(), QStringLiteral("Set Serial Port Parameters"));
      QCOMPARE(Child<QComboBox>(&main, "dataBits")->findText("7"), -1);
      QVERIFY(Text(&main, "baud") == "115200" && Text(&main, "parity") == "EVEN");
      CDlgsport dgps(prompt, true, SerialPortParams{});
      QCOMPARE(dgps.windowTitle(), QStringLiteral("Set DGPS Serial Port Parameters"));
      QVERIFY(Text(&dgps, "baud") == "9600" && Text(&dgps, "dataBits") == "8");
      QVERIFY(Child<QComboBox>(&dgps, "dataBits")->findText("7") >= 0);
    }
    {
      CPeekPoke d(prompt, PeekPokeParams{});
      // The value edit is enabled only once action_1 is chosen.
      QVERIFY(!Enabled(&d, "value"));
      Click(&d, "action_1");
      QVERIFY(Enabled(&d, "value"));
      CDlgIFBWModeGain bw(prompt);
      QCOMPARE(Text(&bw, "choice"), QStringLiteral("NARROW"));
      CDlgIFTestPointAccessMode tp(prompt);
      // The test point list holds exactly 16 choices.
      QCOMPARE(Child<QComboBox>(&tp, "choice")->count(), 16);
    }
  }

  void mainSerialPortOpensOnTheProgramsSettings() {
    // [DataSrc] gives the program's own port settings, which the main port dialog must show
    // instead of its defaults.
    Program p(8, "[DataSrc]\nSrc=0\nSerPort=COM1\nSerBaud=19200\nSerDbit=8\nSerPar=ODD\n");
    QString baud, parity;
    p.Run(cmd::kSetMainSerialPort, [&](QDialog* d) {
      baud = Text(d, "baud");
      parity = Text(d, "parity");
      // Rejecting sends nothing, which the last check confirms.
      d->reject();
    });
    QCOMPARE(baud, QStringLiteral("19200"));
    QCOMPARE(parity, QStringLiteral("ODD"));
    QVERIFY(p.sent.empty());
  }

  void sendDataKeepsItsEntriesAndUsesCommandFiles() {
    Program p(8);
    TempDir dir;
    const std::string file = dir.File("two.cmd");
    // One line ends in CRLF and one in LF; Load joins them with nothing between, giving "A0 A200
    // 02" later.
    std::ofstream(file) << "A0 A2\r\n00 02\n";
    // Load joins the lines; the entries come back at the next opening.
    p.Run(cmd::kTransmitSerialMessage, [&](QDialog* d) {
      auto* send = qobject_cast<CDlgSend*>(d);
      // Replaces the file dialog; the bool is true for saving. Here every request, load or save,
      // gets the prepared file.
      send->SetFileChooser([&](QWidget*, bool) { return QString::fromStdString(file); });
      send->Load();
      // wrapper_2 sends the hex as raw bytes, recorded with the TEXT: prefix like any text send.
      Click(d, "wrapper_2");
      d->accept();
    });
    QCOMPARE(p.sent, std::vector<Bytes>{TextSent(std::string("\xA0\xA2\x00\x02", 4))});
    QString text;
    bool hex = false;
    // The second opening must show the loaded text and the wrapper chosen before, kept across
    // openings within one Program.
    p.Run(cmd::kTransmitSerialMessage, [&](QDialog* d) {
      text = Child<QPlainTextEdit>(d, "text")->toPlainText();
      hex = Checked(d, "wrapper_2");
      // Saving writes the text unchanged; an empty text is not saved.
      auto* send = qobject_cast<CDlgSend*>(d);
      const std::string out = dir.File("out.cmd");
      send->SetFileChooser(
          [&](QWidget*, bool save) { return save ? QString::fromStdString(out) : QString(); });
      Child<QPlainTextEdit>(d, "text")->setPlainText("84 00");
      send->Save();
      QCOMPARE(zelvo::test::ReadFile(out), std::string("84 00"));
      Child<QPlainTextEdit>(d, "text")->clear();
      // Saving an empty text writes nothing and shows kNotSavingEmptyCommand; that is the only
      // prompt of the whole test.
      send->Save();
      d->reject();
    });
    QCOMPARE(text, QStringLiteral("A0 A200 02"));
    QVERIFY(hex);
    QCOMPARE(p.prompt.Texts(), std::vector<std::string>{kNotSavingEmptyCommand});
  }

  void sendDataRefusesAndStaysOpen() {
    RecordingPrompt prompt;
    std::vector<Bytes> sent;
    // A null owner is passed; the source only records into sent.
    RecordingSource main(nullptr, &sent);
    // Shared by every dialog of the loop, to show that refused entries never get stored.
    SendDataState state;
    struct Case {
      const char* text;
      int wrapper;
      bool toAux;
      const char* message;
    };
    // Each case expects one message: an invalid string, a blank one, and two texts bound for an
    // auxiliary port that was never given, as the aux argument below is null.
    for (const Case& c :
         {Case{"a0a2", 0, false, kCommandStringInvalid}, Case{" \n", 2, false, kCommandStringEmpty},
          Case{"ROVA105,1", 1, true, kAuxNotInitialized},
          Case{"hello", 3, true, kAuxNotInitialized}}) {
      prompt.calls.clear();
      CDlgSend d(prompt, &main, nullptr, state);
      d.show();
      Child<QPlainTextEdit>(&d, "text")->setPlainText(c.text);
      // Builds the button name from the wrapper number, for example "wrapper_2".
      Click(&d, QStringLiteral("wrapper_%1").arg(c.wrapper).toLatin1());
      Child<QCheckBox>(&d, "toAux")->setChecked(c.toAux);
      d.accept();
      QCOMPARE(prompt.Texts(), std::vector<std::string>{c.message});
      QVERIFY(d.isVisible());
    }
    // No refusal sends anything, and state.text stays empty, so a refused entry is not remembered.
    QVERIFY(sent.empty());
    QVERIFY(state.text.empty());
  }

  void commandBufferingShowsAndSetsTheSendBuffering() {
    // A fake buffer starting with the flag false, 57 buffered and mode 1. SendNow sets the flag
    // and empties it, so the dialog must re-read both after the click.
    struct Buffer : ICommandBuffer {
      bool ok = false;
      int held = 57;
      int mode = 1;
      bool OkToSend() const override { return ok; }
      int BufferedSize() const override { return held; }
      int Mode() const override { return mode; }
      void SetMode(int m) override { mode = m; }
      void SendNow() override {
        ok = true;
        held = 0;
      }
    } buffer;
    // Reads the buffer when built; FlagText and SizeText give its two status lines.
    CDlgCmdBuf d(&buffer);
    QCOMPARE(d.FlagText(), QStringLiteral("OK to send flag: FALSE"));
    QCOMPARE(d.SizeText(), QStringLiteral("Size of currently buffered commands: 57"));
    QVERIFY(Checked(&d, "mode_1"));
    Click(&d, "sendNow");
    QCOMPARE(d.FlagText(), QStringLiteral("OK to send flag: TRUE"));
    QCOMPARE(d.SizeText(), QStringLiteral("Size of currently buffered commands: 0"));
    Click(&d, "mode_2");
    // Accept hands the chosen mode back through SetMode, so buffer.mode turns from 1 to 2.
    d.accept();
    QCOMPARE(buffer.mode, 2);
    // Without a serial source there is nothing to send or set.
    CDlgCmdBuf none(nullptr);
    QCOMPARE(none.FlagText(), QStringLiteral("OK to send flag: FALSE"));
    Click(&none, "sendNow");
    none.accept();
  }

  void lowPowerOpensCommandBufferingAndLongRatesStopDetection() {
    Program p(1);
    // Detection is switched on, so the test can see the low power command switch it off.
    p.app->Target().SetAutoDetect(true);
    bool opened = false;
    p.Run(cmd::kSetLowPower, [&](QDialog* d) {
      // Armed inside the low power handler, just before the click, because the info dialog opens
      // from within this dialog, not from the menu.
      OnDialogNamed("CommandBufferingInfo", [&](QDialog* info) {
        opened = info->windowTitle() == "Command Buffering Info";
        info->reject();
      });
      Click(d, "cmdBuffering");
      Click(d, "mode_1");
      // A 5 s update rate with a 200 on-time; the test name counts such a rate among the long ones
      // that stop detection.
      Type(d, "updateRate", "5");
      Type(d, "onTime", "200");
      d->accept();
      // Closes the dialog if accept refused the entries, so the command returns and the checks
      // below report the failure.
      if (d->isVisible()) d->reject();
    });
    QVERIFY(opened);
    // Two messages went out, and auto-detection is now off.
    QCOMPARE(p.sent.size(), std::size_t(2));
    QVERIFY(!p.app->Target().AutoDetect());
  }

  void peekPokeKeepsItsEntries() {
    Program p(8);
    // The first run peeks with size_2 at 20000000 and sends one message.
    p.Run(cmd::kPeekPoke, Fill([](QDialog* d) {
            Click(d, "size_2");
            Type(d, "address", "20000000");
          }));
    QCOMPARE(p.sent, (std::vector<Bytes>{{224, 0, 4, 0x20, 0, 0, 0, 0, 0, 0, 0}}));
    QString address;
    bool size32 = false;
    // The second opening must show the address and size entered before.
    p.Run(cmd::kPeekPoke, [&](QDialog* d) {
      address = Text(d, "address");
      size32 = Checked(d, "size_2");
      d->reject();
    });
    QCOMPARE(address, QStringLiteral("20000000"));
    QVERIFY(size32);
  }

  // No answer to the poll within the 60 ticks: the dialog opens on the
  // defaults and the status bar says so.
  void currentParametersTimeOutToDefaults() {
    // Target 1 asks the receiver first: the command sends a poll and waits, with no dialog yet.
    Program p(1);
    p.Run(cmd::kNavElevationMask);
    QCOMPARE(p.sent, (std::vector<Bytes>{{168, 139}}));
    QString title, mask;
    // Armed after the command returned, because the dialog opens only when the pending reply runs
    // out of ticks below.
    zelvo::test::OnNextDialog([&](QDialog* d) {
      title = d->windowTitle();
      mask = Text(d, "navigationMask");
      d->reject();
    });
    CSrcMeas& src = p.frame->Document()->Source();
    // Ticks kReplyTicks times by hand with nothing answering, to reach the timeout without waiting
    // in real time.
    for (int i = 0; i < CSrcMeas::kReplyTicks; ++i) src.TickPendingReplies();
    // The dialog then opens on the defaults, with 7.5 as the navigation mask, and the status bar
    // holds kNoCurrentParameters.
    QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Elevation Mask: Default"), 10000);
    QCOMPARE(mask, QStringLiteral("7.5"));
    QCOMPARE(p.frame->statusBar()->currentMessage(),
             QString::fromLatin1(CActionNavCommands::kNoCurrentParameters));
    // Other software opens at once, without asking.
    Program q(8);
    // Target 8 does not poll, so its dialog opens at once and nothing is sent.
    q.Run(cmd::kNavElevationMask, [](QDialog* d) { d->reject(); });
    QVERIFY(q.sent.empty());
  }

  // Every dialog as a person sees it.
  void screenshots() {
    RecordingPrompt prompt;
    // A stored text gives the send dialog an entry to show in its picture.
    SendDataState state{"A0 A2 00 02 84 00 00 84 B0 B3", 0, false};
    // Each pair is a factory for one dialog and the file name of its picture. The factories
    // capture prompt and state by reference, which outlive the loop.
    const std::vector<std::pair<std::function<QDialog*()>, const char*>> dialogs = {
        {[&] {
           return new CDlgsport(prompt, false, SerialPortParams{57600, 8, 1, "NONE"});
         },
         "serial_port"},
        {[&] { return new CDlgsport(prompt, true, SerialPortParams{}); }, "dgps_serial_port"},
        {[&] { return new CDlgUARTcfg(prompt); }, "uart_configuration"},
        {[&] { return new CDlgOpMode(prompt, 9); }, "operating_mode"},
        {[&] { return new CDlgIFBWModeGain(prompt); }, "if_bw_mode"},
        {[&] { return new CDlgRFPowerMode(prompt); }, "rf_power_mode"},
        {[&] { return new CDlgIFTestPointAccessMode(prompt); }, "if_test_point_access_mode"},
        {[&] { return new CDlgExternalInternalAGC(prompt); }, "external_internal_agc"},
        {[&] { return new CDlgLoPwr(prompt, 8, nullptr); }, "low_power"},
        {[&] { return new CDlgCmdBuf(nullptr); }, "command_buffering_info"},
        {[&] {
           auto* d = new CDlgLowPwrAPM(prompt);
           // A status text is set, so the picture shows the APM dialog as it looks while waiting.
           d->ShowStatus("Status: Sent request for APM data, awaiting receiver response.");
           return d;
         },
         "low_power_apm"},
        {[&] { return new CDlgMsgRate(prompt); }, "message_rate"},
        {[&] { return new CDlgNM(prompt, ModeMaskDefaults(1), true); }, "navigation_moding"},
        {[&] { return new CDlgDop(prompt, DopMaskParams{}, false); }, "dop_mask"},
        {[&] { return new CDlgDgpsMode(prompt, DgpsModeParams{}, false); }, "dgps_mode"},
        {[&] { return new CDlgElevMask(prompt, ElevationMaskParams{}, false); }, "elevation_mask"},
        {[&] { return new CDlgPwrMask(prompt, PowerMaskParams{}, false); }, "power_mask"},
        {[&] { return new CDlgSN(prompt, StaticNavParams{}, false); }, "static_navigation"},
        {[&] { return new CDlgDgpsSrc(prompt, DgpsSourceParams{}, false); }, "dgps_source"},
        {[&] { return new CDlgSbas(prompt, SbasParams{}, true); }, "sbas"},
        {[&] { return new CPeekPoke(prompt, PeekPokeParams{}); }, "peek_poke_memory"},
        {[&] { return new CDlgSend(prompt, nullptr, nullptr, state); }, "send_data"},
    };
    // Each dialog is built, shot and then deleted by the unique_ptr before the next one is made.
    for (const auto& [make, name] : dialogs) {
      std::unique_ptr<QDialog> d(make());
      zelvo::test::ShootDialog(*d, name);
    }
  }
};

// The current parameters against the simulated receiver: what one command
// set comes back in the next dialog's ": Current" form.
class CurrentParametersTest : public QObject {
  Q_OBJECT
 private:
  // One simulated receiver on a pseudo terminal and a program whose serial source is set to the
  // simulator's link at 115200.
  struct Session {
    TempDir dir;
    RecordingPrompt prompt;
    std::unique_ptr<zelvosim::RxSimulator> sim;
    std::unique_ptr<CZelvoDemoApp> app;
    CMainFrame* frame = nullptr;

    // The seed is fixed for a repeatable run. Returns false when the pseudo terminal cannot start
    // or the source does not open. The settings are written before the application reads them.
    bool Start(int target) {
      zelvosim::SimOptions options;
      options.seed = 7;
      sim = std::make_unique<zelvosim::RxSimulator>(options);
      if (!sim->StartPty(dir.File("receiver"))) return false;
      std::ofstream(dir.File("ZelvoDemo.ini"))
          << "[Main]\nVersion=3.88\nOpenViews=00001000000000000000\n[SWSelection]\n"
             "SWSelectionNumber="
          << target << "\nEnableSWAutoDetect=0\n[DataSrc]\nSrc=0\nSerPort=" << sim->LinkPath()
          << "\nSerBaud=115200\n";
      app = std::make_unique<CZelvoDemoApp>();
      app->SetPrompt(&prompt);
      app->SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
      app->InitInstance(dir.File("ZelvoDemo.ini"), false);
      frame = app->MainFrame();
      frame->OnCommand(cmd::kOpenDataSource);
      return frame->SourceOpen();
    }
    // Ends the application before stopping the simulator, so the program lets go of the link
    // first. Both are checked, since Start may fail early.
    ~Session() {
      if (app) app->ExitInstance();
      if (sim) sim->Stop();
    }

    // Runs a navigation command, waits for its dialog (after the receiver's
    // answer) and hands it to action; the dialog's title.
    QString Dialog(int command, const std::function<void(QDialog*)>& action) {
      QString title;
      bool done = false;
      zelvo::test::OnNextDialog(
          [&](QDialog* d) {
            title = d->windowTitle();
            action(d);
            if (d->isVisible()) d->reject();
            done = true;
          },
          kAnswerMs);
      frame->OnCommand(command);
      (void)QTest::qWaitFor([&] { return done; }, kAnswerMs);
      return title;
    }
  };

 private slots:
  // One session for all rows, run in order on target 1. Each row sets values and accepts, then
  // reopens the dialog and reads them back; both openings must carry ": Current", so each one
  // asked the receiver.
  void valuesSetComeBackAsCurrent() {
    Session s;
    QVERIFY2(s.Start(1), "the simulated receiver did not open");
    struct Row {
      int command;
      const char* title;
      std::function<void(QDialog*)> set;
      std::function<bool(QDialog*)> check;
    };
    const std::vector<Row> rows = {
        {cmd::kNavDopMask, "DOP Mask",
         [](QDialog* d) {
           Click(d, "mode_2");
           Type(d, "hdop", "7");
         },
         [](QDialog* d) { return Checked(d, "mode_2") && Text(d, "hdop") == "7"; }},
        {cmd::kNavModeMask, "Navigation Moding",
         [](QDialog* d) {
           Click(d, "degraded_3");
           Click(d, "holdMode_1");
           Type(d, "altitude", "250");
           Type(d, "degradedTimeout", "45");
         },
         [](QDialog* d) {
           return Checked(d, "degraded_3") && Checked(d, "holdMode_1") &&
                  Checked(d, "holdSource_1") && Text(d, "altitude") == "250" &&
                  Text(d, "degradedTimeout") == "45" && Checked(d, "deadReckoning");
         }},
        {cmd::kNavElevationMask, "Elevation Mask",
         [](QDialog* d) { Type(d, "navigationMask", "-2.5"); },
         [](QDialog* d) { return Text(d, "navigationMask") == "-2.5"; }},
        {cmd::kNavPowerMask, "Power Mask", [](QDialog* d) { Type(d, "navigationMask", "33"); },
         [](QDialog* d) { return Text(d, "navigationMask") == "33"; }},
        {cmd::kNavDgpsMode, "DGPS Mode",
         [](QDialog* d) {
           Click(d, "mode_1");
           Type(d, "timeout", "99");
         },
         [](QDialog* d) { return Checked(d, "mode_1") && Text(d, "timeout") == "99"; }},
        {cmd::kNavStaticNav, "Static Navigation", [](QDialog* d) { Click(d, "staticNav_1"); },
         [](QDialog* d) { return Checked(d, "staticNav_1"); }},
        {cmd::kNavDgpsSource, "DGPS Source",
         [](QDialog* d) {
           // Switching both auto boxes off lets the frequency and bit rate be typed; the check
           // expects them to stay off when read back.
           Click(d, "source_3");
           Click(d, "frequencyAuto");
           Type(d, "frequency", "305000");
           Click(d, "bitRateAuto");
           Type(d, "bitRate", "200");
         },
         [](QDialog* d) {
           return Checked(d, "source_3") && Text(d, "frequency") == "305000" &&
                  !Checked(d, "frequencyAuto") && Text(d, "bitRate") == "200" &&
                  !Checked(d, "bitRateAuto");
         }},
        {cmd::kNavSbasControl, "SBAS",
         [](QDialog* d) {
           Click(d, "autoScan");
           Type(d, "prn", "129");
           Click(d, "timeoutSource_1");
         },
         [](QDialog* d) {
           return !Checked(d, "autoScan") && Text(d, "prn") == "129" &&
                  Checked(d, "timeoutSource_1");
         }},
    };
    for (const Row& r : rows) {
      // Sets and accepts; the title of this first opening must already be ": Current".
      const QString first = s.Dialog(r.command, [&](QDialog* d) {
        r.set(d);
        d->accept();
      });
      QCOMPARE(first, QStringLiteral("%1: Current").arg(r.title));
      bool same = false;
      // A second opening reads back what the first one set; same records the row's check.
      const QString again = s.Dialog(r.command, [&](QDialog* d) { same = r.check(d); });
      QCOMPARE(again, QStringLiteral("%1: Current").arg(r.title));
      QVERIFY2(same, r.title);
    }
    // Across all rows, no message box appeared.
    QVERIFY(s.prompt.calls.empty());
  }

  // SBAS asks whatever the software, also over TCP (the demo's connection).
  void sbasAsksOverTcpToo() {
    TempDir dir;
    RecordingPrompt prompt;
    // Prepares the demo's files in the temporary directory and fails with its error text if that
    // does not work.
    CDemoMode demo;
    QVERIFY2(demo.Prepare(dir.Path()), demo.Error().c_str());
    {
      CZelvoDemoApp app;
      app.SetPrompt(&prompt);
      app.SetPortEnumerator([] { return std::optional<std::vector<std::string>>(); });
      QVERIFY(app.InitInstance(demo.IniPath(), false));
      // Started after InitInstance, with the initialised application.
      demo.Start(app);
      CMainFrame& f = *app.MainFrame();
      QVERIFY(f.SourceOpen());
      QString title;
      zelvo::test::OnNextDialog(
          [&](QDialog* d) {
            title = d->windowTitle();
            d->reject();
          },
          kAnswerMs);
      f.OnCommand(cmd::kNavSbasControl);
      // Waits up to kAnswerMs for the SBAS dialog, which opens only after the receiver answers
      // over TCP.
      QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("SBAS: Current"), kAnswerMs);
      app.ExitInstance();
    }
    demo.Stop();
  }

  // The APM dialog polls while it is open and shows what the receiver holds.
  void apmRefillsFromTheReceiver() {
    Session s;
    // Target 6 is the software whose APM row sends in the first test.
    QVERIFY2(s.Start(6), "the simulated receiver did not open");
    // The first opening sets APM on with these values and accepts.
    zelvo::test::OnNextDialog([](QDialog* d) {
      Click(d, "enabled");
      Type(d, "cycles", "5");
      Type(d, "timeBetweenFixes", "60");
      Type(d, "horizError", "40 Meters");
      Type(d, "dutyCycle", "75%");
      d->accept();
    });
    s.frame->OnCommand(cmd::kSetApm);
    QString status, cycles, tbf, herr, duty;
    bool enabled = false;
    // The second opening waits up to 20 s for the status "Status: Done Polling." and then reads
    // the fields the poll refilled.
    zelvo::test::OnNextDialog([&](QDialog* d) {
      auto* apm = qobject_cast<CDlgLowPwrAPM*>(d);
      (void)QTest::qWaitFor([&] { return apm->StatusText() == "Status: Done Polling."; }, 20000);
      status = apm->StatusText();
      enabled = Checked(d, "enabled");
      cycles = Text(d, "cycles");
      tbf = Text(d, "timeBetweenFixes");
      herr = Text(d, "horizError");
      duty = Text(d, "dutyCycle");
      d->reject();
    });
    s.frame->OnCommand(cmd::kSetApm);
    // If polling never finished, the status differs and the test fails here.
    QCOMPARE(status, QStringLiteral("Status: Done Polling."));
    QVERIFY(enabled);
    QCOMPARE(cycles, QStringLiteral("5"));
    QCOMPARE(tbf, QStringLiteral("60"));
    QCOMPARE(herr, QStringLiteral("40 Meters"));
    QCOMPARE(duty, QStringLiteral("75%"));
  }
};

// Both test objects run, and the failure counts are added, so any failure gives a non-zero exit
// code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  CommandDialogsTest dialogs;
  // The run at twice the pixel density only takes the pictures.
  if (qEnvironmentVariableIsSet("ZELVO_SCREENSHOTS_ONLY"))
    return QTest::qExec(&dialogs, QStringList{QString::fromLocal8Bit(argv[0]), "screenshots"});
  failed += QTest::qExec(&dialogs, argc, argv);
  CurrentParametersTest current;
  failed += QTest::qExec(&current, argc, argv);
  return failed;
}

#include "command_dialogs_test.moc"
