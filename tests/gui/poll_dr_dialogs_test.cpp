// The Poll menu's Ephemeris State and Bluetooth polls with the Poll BT
// Paired Device dialog, and the ZelvoDR menu's dialogs and polls: what each
// command hands to the send path, the dialogs' defaults and messages, the
// generic sensor parameters refilled from the receiver's answer, and a
// picture of every dialog.
#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "commands/dr_commands.h"
#include "dialogs/dlg_dr.h"
#include "dialogs/dlg_poll_bt_paired_dev.h"
#include "gui_test_util.h"
#include "messages/cdata.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::Fill;
using zelvo::test::OnNextDialog;
using zelvo::test::RecordingPrompt;
using Bytes = std::vector<std::uint8_t>;

namespace {

template <typename T>
T* Child(QWidget* w, const QString& name) {
  // Looks the control up by object name anywhere below the widget, so it also finds controls
  // nested inside group boxes.
  T* c = w->findChild<T*>(name);
  // A missing control stops the whole run with its name, so a renamed object name fails here
  // instead of through a null pointer further on.
  if (c == nullptr) qFatal("no control %s", qPrintable(name));
  return c;
}

void SetText(QDialog* d, const char* name, const char* text) {
  Child<QLineEdit>(d, QLatin1String(name))->setText(QString::fromUtf8(text));
}

// Clicks through QAbstractButton, so the same helper serves radio buttons and push buttons.
void Click(QDialog* d, const char* name) {
  Child<QAbstractButton>(d, QLatin1String(name))->click();
}

// Builds the expected bytes with the same builder that the command uses, so the row checks how the
// dialog reads its fields rather than how the message is encoded.
Bytes InitialInput(double lat, double lon, bool heading, double hdg) {
  zelvo::DrInitialUserInputParams p;
  p.latitude = lat;
  p.longitude = lon;
  p.headingValid = heading;
  p.heading = hdg;
  return zelvo::BuildDrInitialUserInput(p);
}

// The program with a recording source open and the target software set.
struct Program {
  // Owns the started application; its sent list collects what reaches the send path and its prompt
  // records any message box.
  AppFixture fx;
  CMainFrame* frame = nullptr;
  // The steps run in order: start, open the source, set the family, then rebuild the ZelvoDR menu
  // so that the menu matches the family just set.
  explicit Program(int target) {
    frame = fx.Start(false);
    frame->OnCommand(cmd::kOpenDataSource);
    fx.app->Target().SetNumber(target);
    frame->RebuildDrMenu();
    // Only the polls open the Response view.
    if (frame->SlotFrame(kSlotResponse) != nullptr) frame->ToggleView(kSlotResponse);
    // Lets the events raised by start-up and menu rebuilding run before the sent list is emptied,
    // so only the tested command's bytes remain.
    AppFixture::Settle();
    fx.sent.clear();
  }
};

}  // namespace

// Each slot builds its own Program or dialog, so no state carries over from one test to the next.
class PollDrDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // One typical entry per command and the bytes handed to the send path;
  // the polls open the Response view, the settings do not.
  void commandsSendWhatTheDialogHolds() {
    // One command: the family it runs under, what the dialog receives before it closes, and the
    // single message expected.
    struct Row {
      const char* name;
      int command;
      int target;
      std::function<void(QDialog*)> fill;  // null: no dialog
      Bytes sent;
      // True when the command is expected to leave the Response view open.
      bool poll;
    };
    zelvo::DrGenericSensorParams generic;
    // Matches the last row's entries: kind1 gets 12 and value1_0 to value1_2 get the three values,
    // so that row's dialog should produce these bytes.
    generic.groups[1] = {12, {1, 65536, 4000000000LL}};
    const Row rows[] = {
        {"ephemeris state",
         cmd::kPollEphemerisState,
         1,
         nullptr,
         {232, 2, 0xFF, 0xFF, 0xFF, 0xFF},
         true},
        {"Bluetooth address", cmd::kPollBtAddress, 13, nullptr, {201, 0, 0}, true},
        {"Bluetooth paired count", cmd::kPollBtNumPaired, 13, nullptr, {201, 0, 1}, true},
        {"Bluetooth dynamic config", cmd::kPollBtDynamicConfig, 13, nullptr, {201, 0, 3}, true},
        {"Bluetooth paired device 7",
         cmd::kPollBtPairedDevice,
         13,
         Fill([](QDialog* d) { SetText(d, "rank", "7"); }),
         {201, 0, 2, 7},
         true},
        {"DR validity poll (no menu item)", cmd::kDrPollValidity, 4, nullptr, {172, 5}, true},
        {"DR gyro calibration poll", cmd::kDrPollGyroFactoryCal, 7, nullptr, {172, 6}, true},
        {"DR sensor parameters poll", cmd::kDrPollSensorParams, 4, nullptr, {172, 7}, true},
        {"DR navigation mode, current GPS calibration",
         cmd::kDrNavModeControl,
         10,
         Fill([](QDialog* d) { Click(d, "mode_2"); }),
         {172, 2, 4, 0},
         false},
        {"gyro scale factor calibration",
         cmd::kDrGyroFactoryCal,
         4,
         Fill([](QDialog* d) { Click(d, "calibration_1"); }),
         {172, 3, 1, 0},
         false},
        {"DR sensor parameters",
         cmd::kDrSensorParams,
         4,
         Fill([](QDialog* d) {
           SetText(d, "speedScale", "4");
           SetText(d, "gyroBias", "2.5");
           SetText(d, "gyroScale", "22.5");
         }),
         {172, 4, 4, 0x61, 0xA8, 0x57, 0xE4},
         false},
        {"initial user input with heading", cmd::kDrInitialUserInput, 4, Fill([](QDialog* d) {
           SetText(d, "latitude", "47.5");
           // The spaces around the number are expected to be ignored, since the expected bytes use
           // -8.25.
           SetText(d, "longitude", " -8.25 ");
           Child<QGroupBox>(d, "heading")->setChecked(true);
           SetText(d, "headingValue", "271.5");
         }),
         InitialInput(47.5, -8.25, true, 271.5), false},
        {"generic sensor parameters", cmd::kDrGenericSensorParam, 4, Fill([](QDialog* d) {
           SetText(d, "kind1", "12");
           SetText(d, "value1_0", "1");
           SetText(d, "value1_1", "65536");
           SetText(d, "value1_2", "4000000000");
         }),
         zelvo::BuildDrGenericSensorSet(generic), false},
    };
    // A fresh Program per row resets the family, the sent list and the Response view.
    for (const Row& r : rows) {
      Program p(r.target);
      // The callback is registered before the command, because the dialog opens modally inside
      // OnCommand.
      if (r.fill) OnNextDialog(r.fill);
      p.frame->OnCommand(r.command);
      // Comparing with a one-element vector checks that exactly one message was sent and that it
      // holds these bytes.
      QVERIFY2(p.fx.sent == std::vector<Bytes>{r.sent}, r.name);
      // No message box may have appeared for a valid entry.
      QVERIFY2(p.fx.prompt.calls.empty(), r.name);
      // The Program constructor closed the Response view, so a non-null slot here means the
      // command itself opened it.
      QVERIFY2((p.frame->SlotFrame(kSlotResponse) != nullptr) == r.poll, r.name);
    }
  }

  // The ZelvoDR initialisation has no menu item: its command opens the
  // ZelvoDR variant of the receiver initialisation.
  void zelvoDrInitialisationCommand() {
    Program p(7);
    QString title;
    // Accepts without touching any field, so the message carries the dialog's defaults.
    OnNextDialog([&title](QDialog* d) {
      title = d->windowTitle();
      d->accept();
    });
    p.frame->OnCommand(cmd::kDrNavInit);
    QCOMPARE(title, QString("ZelvoDR Initialization"));
    QCOMPARE(p.fx.sent.size(), std::size_t{1});
    // Only the length and the first two bytes are checked, not the defaults' encoding.
    QCOMPARE(p.fx.sent[0].size(), std::size_t{28});
    QCOMPARE(+p.fx.sent[0][0], 172);
    QCOMPARE(+p.fx.sent[0][1], 1);
  }

  void cancelSendsNothing() {
    for (int command :
         {cmd::kPollBtPairedDevice, cmd::kDrNavModeControl, cmd::kDrGyroFactoryCal,
          cmd::kDrSensorParams, cmd::kDrInitialUserInput, cmd::kDrGenericSensorParam}) {
      // The Bluetooth command runs under family 13, as in the first test; the ZelvoDR dialogs run
      // under family 4.
      Program p(command == cmd::kPollBtPairedDevice ? 13 : 4);
      OnNextDialog([](QDialog* d) { d->reject(); });
      p.frame->OnCommand(command);
      QVERIFY(p.fx.sent.empty());
    }
  }

  // The rules of the commands without a menu item and of the families.
  void commandsFollowTheTargetSoftware() {
    struct Row {
      int command;
      int target;
      bool sends;
    };
    // Each command appears with a family where it sends and, for most, one where it does not; for
    // example, the validity poll sends under family 4 but not under family 10.
    const Row rows[] = {
        {cmd::kDrPollValidity, 4, true},       {cmd::kDrPollValidity, 10, false},
        {cmd::kDrPollSensorParams, 10, false}, {cmd::kPollEphemerisState, 9, true},
        {cmd::kPollEphemerisState, 4, false},  {cmd::kPollBtAddress, 13, true},
        {cmd::kPollBtAddress, 8, true},  // enabled while binary; the menu hides it
    };
    for (const Row& r : rows) {
      Program p(r.target);
      p.frame->OnCommand(r.command);
      QCOMPARE(p.fx.sent.size(), r.sends ? std::size_t{1} : std::size_t{0});
    }
    // Nothing is sent in NMEA mode.
    Program p(4);
    // The same command and family as the first row, which sends; NMEA mode alone makes the
    // difference.
    p.frame->SetNmeaMode(true);
    p.frame->OnCommand(cmd::kDrPollValidity);
    QVERIFY(p.fx.sent.empty());
  }

  void dialogsOpenOnTheirDefaults() {
    RecordingPrompt prompt;
    // The dialogs are built directly with a recording prompt, without the program around them, so
    // only their own defaults are checked.
    CPollBTPairedDev bt(prompt);
    QCOMPARE(bt.windowTitle(), QString("Poll BT Paired Device"));
    QCOMPARE(Child<QLineEdit>(&bt, "rank")->text(), QString("0"));

    CDlgDrNavModing nav(prompt);
    QCOMPARE(nav.windowTitle(), QString("ZelvoDR Navigation Mode Control"));
    QVERIFY(Child<QRadioButton>(&nav, "mode_0")->isChecked());

    CDlgDrGyrFactCal gyro(prompt);
    QCOMPARE(gyro.windowTitle(), QString("ZelvoDR Gyro Factory Calibration Control"));
    QVERIFY(Child<QRadioButton>(&gyro, "calibration_0")->isChecked());

    CDlgDrSensParam sens(prompt);
    QCOMPARE(sens.windowTitle(), QString("ZelvoDR DR Sensor's Parameters"));
    QCOMPARE(Child<QLineEdit>(&sens, "speedScale")->text(), QString("0"));
    // The number of decimals shown is part of the default text: four for the gyro bias and three
    // for the gyro scale.
    QCOMPARE(Child<QLineEdit>(&sens, "gyroBias")->text(), QString("0.0000"));
    QCOMPARE(Child<QLineEdit>(&sens, "gyroScale")->text(), QString("0.000"));

    CDlgDrInitialUserInput input(prompt);
    QCOMPARE(input.windowTitle(), QString("Set DR Initial User Input"));
    QVERIFY(Child<QGroupBox>(&input, "position")->isChecked());
    QVERIFY(!Child<QGroupBox>(&input, "heading")->isChecked());
    QCOMPARE(Child<QLineEdit>(&input, "positionError")->text(), QString("50.00"));
    QCOMPARE(Child<QLineEdit>(&input, "headingError")->text(), QString("10.00"));

    // The generic dialog is built with nullptr as its second argument here and in every later use
    // in this file.
    CDlgDrSensorParam generic(prompt, nullptr);
    QCOMPARE(generic.windowTitle(), QString("ZelvoDR Set/Poll Generic Sensor Parameters"));
    // Only the last group's kind and last value are checked as a sample of the zero defaults.
    QCOMPARE(Child<QLineEdit>(&generic, "kind4")->text(), QString("0"));
    QCOMPARE(Child<QLineEdit>(&generic, "value4_2")->text(), QString("0"));
    // The send button reads Set, beside the poll button used further down.
    QCOMPARE(Child<QPushButton>(&generic, "send")->text(), QString("Set"));
  }

  // Each refused entry shows its message and keeps the dialog open.
  void refusedEntriesShowTheirMessage() {
    struct Row {
      const char* name;
      // Returns a new dialog; the loop takes ownership with a unique_ptr.
      std::function<CDlgCommand*(IPrompt&)> make;
      std::function<void(QDialog*)> fill;
      const char* message;
    };
    const auto bt = [](IPrompt& p) { return new CPollBTPairedDev(p); };
    const auto sens = [](IPrompt& p) { return new CDlgDrSensParam(p); };
    const auto input = [](IPrompt& p) { return new CDlgDrInitialUserInput(p); };
    const auto generic = [](IPrompt& p) { return new CDlgDrSensorParam(p, nullptr); };
    const Row rows[] = {
        {"rank past a byte", bt, [](QDialog* d) { SetText(d, "rank", "256"); },
         "Please enter an integer between 0 and 255."},
        {"rank not a number", bt, [](QDialog* d) { SetText(d, "rank", "seven"); },
         "Please enter an integer."},
        {"speed scale not a number", sens, [](QDialog* d) { SetText(d, "speedScale", "4.5"); },
         "Please enter an integer."},
        {"speed scale past a byte", sens, [](QDialog* d) { SetText(d, "speedScale", "300"); },
         "Speed scale factor must be 0 to 255."},
        {"gyro bias empty", sens, [](QDialog* d) { SetText(d, "gyroBias", ""); },
         "Please enter a number."},
        {"gyro bias past 16 bits", sens, [](QDialog* d) { SetText(d, "gyroBias", "6.6"); },
         "Gyro bias must be 0 to 6.5535."},
        {"gyro scale negative", sens, [](QDialog* d) { SetText(d, "gyroScale", "-1"); },
         "Gyro scale factor must be 0 to 65.535."},
        {"latitude past the pole", input, [](QDialog* d) { SetText(d, "latitude", "91"); },
         "Latitude must be -90 to 90 degrees."},
        {"longitude with a comma", input, [](QDialog* d) { SetText(d, "longitude", "8,5"); },
         "Please enter a number."},
        {"heading of a full turn", input,
         [](QDialog* d) {
           // The heading value is read only when its group box is checked, so the box is checked
           // before the value is set.
           Child<QGroupBox>(d, "heading")->setChecked(true);
           SetText(d, "headingValue", "360");
         },
         "Heading must be 0 to 359.99 degrees."},
        {"sensor kind past a byte", generic, [](QDialog* d) { SetText(d, "kind2", "256"); },
         "Please enter an integer between 0 and 255."},
        {"sensor value past 32 bits", generic,
         [](QDialog* d) { SetText(d, "value0_0", "4294967296"); },
         "Please enter an integer between 0 and 4294967295."},
        {"sensor value empty", generic, [](QDialog* d) { SetText(d, "value3_1", ""); },
         "Please enter an integer."},
    };
    // Each row gets its own prompt, so the list of texts holds only that row's messages.
    for (const Row& r : rows) {
      RecordingPrompt prompt;
      std::unique_ptr<CDlgCommand> d(r.make(prompt));
      d->show();
      r.fill(d.get());
      // A refused entry leaves the dialog visible after accept, and exactly one message text is
      // expected.
      d->accept();
      QVERIFY2(d->isVisible(), r.name);
      QVERIFY2(prompt.Texts() == std::vector<std::string>{r.message}, r.name);
    }
    // A position that is not given is not read.
    RecordingPrompt prompt;
    // The position box is checked by default, so it is unchecked here and its latitude field is
    // given text that cannot be read.
    CDlgDrInitialUserInput d(prompt);
    d.show();
    Child<QGroupBox>(&d, "position")->setChecked(false);
    SetText(&d, "latitude", "not read");
    d.accept();
    // No message appears: the unreadable latitude is skipped along with the position.
    QVERIFY(prompt.calls.empty());
    // Params() reports the position as not given.
    QVERIFY(!d.Params().positionValid);
  }

  // Poll asks the receiver; its answer (MID 48 SID 14) refills the dialog
  // while it is open, and reaches nothing once it has closed.
  void genericSensorDialogIsRefilledByTheAnswer() {
    Program p(4);
    // The source receives the answer that the open dialog is expected to pick up.
    CSrcMeas& meas = p.frame->Document()->Source();
    auto answer = std::make_unique<CData>();
    Bytes reply{48, 14};
    // Five groups of thirteen bytes each follow the two header bytes; each group's first byte is g
    // plus 20, so group 3 carries 23, which the dialog should show in kind3.
    for (int g = 0; g < 5; ++g) {
      const Bytes group{
          static_cast<std::uint8_t>(g + 20), 0, 0, 0, 1, 0, 0, 1, 0, 0xEE, 0x6B, 0x28, 0x00};
      reply.insert(reply.end(), group.begin(), group.end());
    }
    // The answer is decoded before the dialog opens, so the callback can deliver it at once.
    answer->Decode(reply.data(), static_cast<int>(reply.size()));

    QString polling, received, kind, value;
    std::size_t sentAtPoll = 0;
    // The steps run in order: Poll sends a request and shows the polling status; then the answer
    // arrives and the status and fields change while the dialog is still open.
    OnNextDialog([&](QDialog* d) {
      Click(d, "poll");
      // Recorded before the answer arrives, so it shows that the poll message went out by itself.
      sentAtPoll = p.fx.sent.size();
      polling = Child<QLabel>(d, "status")->text();
      meas.OnBinaryReply(*answer, true);
      received = Child<QLabel>(d, "status")->text();
      kind = Child<QLineEdit>(d, "kind3")->text();
      value = Child<QLineEdit>(d, "value3_2")->text();
      d->accept();
    });
    p.frame->OnCommand(cmd::kDrGenericSensorParam);
    // Exactly one message, the poll request, had been sent when Poll was clicked.
    QCOMPARE(sentAtPoll, std::size_t{1});
    QCOMPARE(polling, QString(CDlgDrSensorParam::kPolling));
    QCOMPARE(received, QString(CDlgDrSensorParam::kReceived));
    QCOMPARE(kind, QString("23"));
    QCOMPARE(value, QString("4000000000"));
    // Set sends what the receiver reported.
    Bytes set{172, 17};
    // The Set message is 172, 17 followed by the answer's groups unchanged, since the first two
    // bytes, 48 and 14, are dropped.
    set.insert(set.end(), reply.begin() + 2, reply.end());
    // The sent list holds the poll request first and then the Set message that accept produced
    // from the refilled fields.
    QCOMPARE(p.fx.sent, (std::vector<Bytes>{{172, 18}, set}));
    // The dialog has gone: a later answer reaches nothing.
    meas.OnBinaryReply(*answer, true);
  }

  // Each dialog lives in its own scope, so it is destroyed before the next one is built.
  void screenshots() {
    RecordingPrompt prompt;
    {
      CPollBTPairedDev d(prompt);
      zelvo::test::ShootDialog(d, "CPollBTPairedDev");
    }
    {
      CDlgDrNavModing d(prompt);
      zelvo::test::ShootDialog(d, "CDlgDrNavModing");
    }
    {
      CDlgDrGyrFactCal d(prompt);
      zelvo::test::ShootDialog(d, "CDlgDrGyrFactCal");
    }
    {
      CDlgDrSensParam d(prompt);
      zelvo::test::ShootDialog(d, "CDlgDrSensParam");
    }
    {
      CDlgDrInitialUserInput d(prompt);
      zelvo::test::ShootDialog(d, "CDlgDrInitialUserInput");
    }
    {
      CDlgDrSensorParam d(prompt, nullptr);
      zelvo::test::ShootDialog(d, "CDlgDrSensorParam");
    }
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PollDrDialogsTest t;
  // The run at twice the pixel density only takes the pictures.
  if (qEnvironmentVariableIsSet("ZELVO_SCREENSHOTS_ONLY"))
    return QTest::qExec(&t, QStringList{QString::fromLocal8Bit(argv[0]), "screenshots"});
  // Otherwise the command-line arguments choose the slots, and with none every slot runs.
  return QTest::qExec(&t, argc, argv);
}

#include "poll_dr_dialogs_test.moc"
