// Poll > Almanac/Ephemeris, Action > Set Almanac/Ephemeris and the
// extended-ephemeris commands, driven through the menu commands with the
// file dialogs answered.
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "aiding/aiding_service.h"
#include "app/command_ids.h"
#include "dialogs/collection_commands.h"
#include "dialogs/file_chooser.h"
#include "gui_test_util.h"
#include "output/collection.h"
#include "output/log_file.h"
#include "platform/host.h"
#include "settings/inifile.h"
#include "settings/settings.h"

using namespace zelvo::gui;
using zelvo::CollectionStore;
using zelvo::test::AppFixture;
using zelvo::test::OnNextDialog;
using Bytes = std::vector<std::uint8_t>;

namespace {

// What a file dialog showed when it was answered.
struct FileDialogSeen {
  QString title;
  QStringList filters;
  QString preset;  // file name it started with
  // True when the dialog was in save mode, as the polls use; the Set commands open in load mode.
  bool save = false;
};

// Answers the next file dialog with path, or cancels it when path is empty.
std::shared_ptr<FileDialogSeen> AnswerFileDialog(const std::string& path) {
  // Shared, because the callback fills it in later, when the dialog opens inside the command, and
  // the caller reads it afterwards.
  auto seen = std::make_shared<FileDialogSeen>();
  OnNextDialog([seen, path](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    // Any other dialog is rejected and nothing is recorded.
    if (fd == nullptr) {
      d->reject();
      return;
    }
    seen->title = fd->windowTitle();
    seen->filters = fd->nameFilters();
    // Takes only the name part of the first selected file; value(0) gives an empty string if
    // nothing is selected.
    seen->preset = QFileInfo(fd->selectedFiles().value(0)).fileName();
    seen->save = fd->acceptMode() == QFileDialog::AcceptSave;
    // An empty path means the user cancels.
    if (path.empty()) {
      fd->reject();
    } else {
      // Typed into the name field, as a user would.
      fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
          ->setText(QString::fromStdString(path));
      d->accept();  // the file dialog's own accept, which checks the name
    }
  });
  return seen;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the whole text is on disk before the
// next line reads the file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Big-endian 16-bit word i of a payload after its MID.
unsigned Word(const Bytes& p, std::size_t i) {
  // Byte 0 is the MID, so word i sits in bytes 1+2i (high) and 2+2i (low); word 0 uses bytes 1 and
  // 2.
  return (unsigned{p[1 + 2 * i]} << 8) | p[2 + 2 * i];
}

// Runs what the program queued (the file written after a notification).
void Settle() {
  // Gives the queued notification a few passes of the event loop to write its file and show its
  // prompt.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

std::string Header() {
  return "//\n// Ephemeris Collection Time(UTC): Thu Jan 08 12:00:00 2009\n//\n//\n//\n";
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test and assigns a fresh store to the process-wide instance, so tables and
  // pending paths from one test cannot reach the next.
  void init() {
    CollectionStore& store = CollectionStore::Instance();
    store = CollectionStore();
  }

  void filterTextsBecomeNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Each "name|pattern" pair becomes "name (pattern)"; a trailing bar adds no empty filter, as
    // the next row checks.
    QTest::newRow("almanac") << QString(kAlmanacFilter)
                             << QStringList{"Almanac Files (*.alm)", "All Files (*.*)"};
    QTest::newRow("pattern only after the bar")
        << "EE Files|*.ee|" << QStringList{"EE Files (*.ee)"};
    QTest::newRow("extended ephemeris")
        << QString(zelvo::kEeOpenDialogFilter) << QStringList{"EE Files (*.ee)"};
  }
  void filterTextsBecomeNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(NameFilters(filter.toUtf8().constData()), expected);
  }

  // Poll, file chosen, the receiver's answer completes, the file is written;
  // Set Almanac reads it back and sends the same words.
  void almanacPollWritesTheFileAndSetSendsItBack() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    // The data source is opened first and the sent list cleared, so only what the poll sends is
    // counted.
    f->OnCommand(cmd::kOpenDataSource);
    fx.sent.clear();

    const std::string path = fx.dir.File("run.alm");
    auto seen = AnswerFileDialog(path);
    f->OnCommand(cmd::kPollAlmanac);
    QCOMPARE(seen->title, QString(kSaveAlmanacTitle));
    QCOMPARE(seen->filters, (QStringList{"Almanac Files (*.alm)", "All Files (*.*)"}));
    QCOMPARE(seen->preset, QString("almanac.alm"));
    QVERIFY(seen->save);
    QCOMPARE(fx.sent, (std::vector<Bytes>{{146, 0}}));
    // The chosen path stays pending until the receiver's answer completes; only then is the file
    // written.
    QCOMPARE(CollectionStore::Instance().pendingAlmanacPath, path);
    QVERIFY(f->SlotFrame(kSlotResponse) != nullptr);

    CollectionStore& store = CollectionStore::Instance();
    // These values stand in for the receiver's answer: entry w of satellite index sv is sv*100 -
    // w*7, so index 1 gives the line "100, 93, 86, ...".
    for (int sv = 0; sv < 32; ++sv)
      for (int w = 0; w < 14; ++w)
        store.almanac[sv][w] = static_cast<std::int16_t>(sv * 100 - w * 7);
    f->PostCollectionDone(kNotifyAlmanacDone);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));  // queued, not yet written
    Settle();
    QCOMPARE(fx.prompt.Texts(), std::vector<std::string>{"Almanac Data Written to:\n\n" + path});
    QCOMPARE(fx.prompt.calls.back().flags & IPrompt::kIconMask, IPrompt::kIconInformation);
    // Writing clears the pending path, which is why the second completion below writes nothing.
    QVERIFY(store.pendingAlmanacPath.empty());
    const std::string text = ReadAll(path);
    QVERIFY(text.find("// Almanac Collection Time(UTC): ") != std::string::npos);
    QVERIFY(text.find("\n100, 93, 86, ") != std::string::npos);  // satellite 2

    // A second completion without a pending file writes nothing.
    fx.prompt.calls.clear();
    f->PostCollectionDone(kNotifyAlmanacDone);
    Settle();
    QVERIFY(fx.prompt.calls.empty());

    fx.sent.clear();
    seen = AnswerFileDialog(path);
    f->OnCommand(cmd::kSetAlmanac);
    QCOMPARE(seen->title, QString(kLoadAlmanacTitle));
    QVERIFY(!seen->save);
    QCOMPARE(fx.sent.size(), std::size_t{1});
    const Bytes& upload = fx.sent.front();
    // One MID byte plus 32 satellites × 14 words × 2 bytes: 1 + 896 = 897.
    QCOMPARE(upload.size(), std::size_t{897});
    QCOMPARE(+upload[0], 130);
    for (int sv = 0; sv < 32; ++sv)
      for (int w = 0; w < 14; ++w)
        QCOMPARE(static_cast<std::int16_t>(Word(upload, sv * 14 + w)), store.almanac[sv][w]);
  }

  void cancelledFileDialogsSendNothing() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    fx.sent.clear();
    for (int id : {cmd::kPollAlmanac, cmd::kPollEphemeris, cmd::kSetAlmanac, cmd::kSetEphemeris}) {
      // Each command needs its own answer, because an answer covers only the next dialog.
      AnswerFileDialog("");
      f->OnCommand(id);
    }
    QVERIFY(fx.sent.empty());
    QVERIFY(fx.prompt.calls.empty());
    QVERIFY(CollectionStore::Instance().pendingAlmanacPath.empty());
    QVERIFY(CollectionStore::Instance().pendingEphemerisPath.empty());
    // The polls open the Response view all the same.
    QVERIFY(f->SlotFrame(kSlotResponse) != nullptr);
  }

  void ephemerisPollStartsEmptyAndWritesOnCompletion() {
    AppFixture fx;
    const std::string logPath = fx.dir.File("run.gps");
    {
      // An empty log file set in the ini before start; the app is expected to open it, which the
      // Open() check confirms.
      WriteText(logPath, "");
      CIniFile ini(fx.Ini());
      zelvo::PrepareIniFile(ini, nullptr);
      ini.WriteString("Log", "File", logPath);
    }
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    QVERIFY(fx.app->Log().Open());
    fx.sent.clear();
    CollectionStore& store = CollectionStore::Instance();
    store.ephemeris[5][0] = 6;  // left from an earlier poll

    const std::string path = fx.dir.File("run.eph");
    auto seen = AnswerFileDialog(path);
    f->OnCommand(cmd::kPollEphemeris);
    QCOMPARE(seen->title, QString(kSaveEphemerisTitle));
    QCOMPARE(seen->filters, (QStringList{"Ephemeris Files (*.eph)", "All Files (*.*)"}));
    QCOMPARE(seen->preset, QString("ephemeris.eph"));
    QCOMPARE(fx.sent, (std::vector<Bytes>{{147, 0, 0}}));
    // A new poll clears the table first, so values from an earlier poll cannot end up in the file.
    QCOMPARE(store.ephemeris[5][0], std::uint16_t{0});

    for (int w = 0; w < 45; ++w)
      store.ephemeris[2][w] = static_cast<std::uint16_t>(w == 0 ? 3 : 60000 + w);
    f->PostCollectionDone(kNotifyEphemerisDone);
    Settle();
    QCOMPARE(fx.prompt.Texts(), std::vector<std::string>{"Ephemeris Data Written to:\n\n" + path});
    const std::string text = ReadAll(path);
    QVERIFY(text.find("\n3, 60001, 60002, ") != std::string::npos);
    fx.app->Log().Close();
    const std::string log = ReadAll(logPath);
    QVERIFY2(log.find("ZelvoDemo: Ephemeris Data Written to: " + path + "\n") != std::string::npos,
             log.c_str());
  }

  void setEphemerisSendsOneMessagePerSatelliteAndStopsAtAFault() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    fx.sent.clear();

    // Builds one satellite line of 45 numbers: sv first, then word w as w*1000 + sv, so line(4)
    // ends in 44004.
    auto line = [](int sv) {
      std::string l = std::to_string(sv);
      for (int w = 1; w < 45; ++w) l += ", " + std::to_string(w * 1000 + sv);
      return l + "\n";
    };
    std::string body;
    // Only satellites 4, 9 and 30 get their own lines; every other row is line(0), and none of
    // those rows is sent.
    for (int sv = 1; sv <= 32; ++sv) body += line(sv == 4 || sv == 9 || sv == 30 ? sv : 0);
    const std::string good = fx.dir.File("three.eph");
    WriteText(good, Header() + body);
    AnswerFileDialog(good);
    f->OnCommand(cmd::kSetEphemeris);
    QVERIFY(fx.prompt.calls.empty());
    QCOMPARE(fx.sent.size(), std::size_t{3});
    const int expectedSv[] = {4, 9, 30};
    for (std::size_t i = 0; i < 3; ++i) {
      // One MID byte plus 45 words of 2 bytes: 1 + 90 = 91.
      QCOMPARE(fx.sent[i].size(), std::size_t{91});
      QCOMPARE(+fx.sent[i][0], 149);
      QCOMPARE(Word(fx.sent[i], 0), unsigned(expectedSv[i]));
      QCOMPARE(Word(fx.sent[i], 44), unsigned(44000 + expectedSv[i]));
    }

    // The file ends after satellite 9's line: nothing is sent, and the
    // fault names the missing line.
    fx.sent.clear();
    const std::string cut = fx.dir.File("cut.eph");
    WriteText(cut, Header() + body.substr(0, body.find(line(0), body.find(line(9)))));
    AnswerFileDialog(cut);
    f->OnCommand(cmd::kSetEphemeris);
    QVERIFY(fx.sent.empty());
    QCOMPARE(fx.prompt.Texts(),
             std::vector<std::string>{"Ephemeris Data File Format Error\nSet Ephemeris Aborted\n"
                                      "Line 15: missing, the file ends before it"});
    QCOMPARE(fx.prompt.calls.back().flags & IPrompt::kIconMask, IPrompt::kIconWarning);
  }

  void setAlmanacRefusesAShortFile() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    f->OnCommand(cmd::kOpenDataSource);
    fx.sent.clear();
    std::string text = Header();
    for (int sv = 1; sv <= 31; ++sv) text += "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14\n";
    const std::string path = fx.dir.File("short.alm");
    WriteText(path, text);
    AnswerFileDialog(path);
    f->OnCommand(cmd::kSetAlmanac);
    QVERIFY(fx.sent.empty());
    QCOMPARE(fx.prompt.Texts(),
             std::vector<std::string>{"Almanac Data File Format Error\nSet Almanac Aborted\n"
                                      "Line 37: missing, the file ends before it"});
  }

  // Set Extended Ephemeris loads into the process-wide store; Poll >
  // Extended Ephemeris tells what is loaded. A rejected file unloads.
  void extendedEphemerisLoadsAndReports() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    fx.app->Target().SetNumber(1);
    // The enabled state of the commands is refreshed after the target number changes, before any
    // EE command is issued.
    f->UpdateCommandUi();

    // The sample EE file is found through the ZELVO_TEST_DATA environment variable.
    const std::string good = qEnvironmentVariable("ZELVO_TEST_DATA").toStdString() +
                             "/ee/demo_w2300d3_2days_enciphered.ee";
    auto seen = AnswerFileDialog(good);
    f->OnCommand(cmd::kSetExtendedEphemeris);
    QCOMPARE(seen->title, QString("Specify EE File"));
    QCOMPARE(seen->filters, QStringList{"EE Files (*.ee)"});
    QVERIFY(fx.prompt.calls.empty());
    QVERIFY(zelvo::IsEeLoaded());
    f->OnCommand(cmd::kPollExtendedEphemeris);
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    const std::string info = fx.prompt.calls.back().text;
    // rfind from position 0 is a starts-with test on the report.
    QVERIFY2(info.rfind("Valid from: ", 0) == 0 &&
                 info.find("\nPrediction interval: 2 d") != std::string::npos,
             info.c_str());

    const std::string bad = fx.dir.File("bad.ee");
    // 2000 bytes that cannot be valid; rejecting them also unloads the file loaded above, so the
    // poll then reports nothing loaded.
    WriteText(bad, std::string(2000, 'x'));
    fx.prompt.calls.clear();
    AnswerFileDialog(bad);
    f->OnCommand(cmd::kSetExtendedEphemeris);
    f->OnCommand(cmd::kPollExtendedEphemeris);
    QCOMPARE(fx.prompt.Texts(),
             (std::vector<std::string>{"EE file is invalid.", "No EE file is loaded."}));
    QCOMPARE(fx.prompt.calls.front().flags & IPrompt::kIconMask, IPrompt::kIconWarning);
    QVERIFY(!zelvo::IsEeLoaded());
  }
};

int main(int argc, char** argv) {
  // A QApplication rather than a core one, because the file dialogs are widgets.
  QApplication app(argc, argv);
  FileCommandsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "file_commands_test.moc"
