// File > Export Report...: the report of the file the session plays back,
// written through the menu with its file dialog answered; a session without
// a recording asks for one; failures are said in a message box and leave no
// file behind.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>
#include <fstream>
#include <memory>

#include "app/desktop_menus.h"
#include "gui_test_util.h"
#include "settings/inifile.h"
#include "settings/settings.h"

using namespace zelvo::gui;
using zelvo::test::AppFixture;
using zelvo::test::OnNextDialog;

namespace {

// Resolves a test data file under the folder named by ZELVO_TEST_DATA; when that variable is unset
// it falls back to the relative "tests/data", which then depends on the working directory.
std::string Data(const std::string& name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

// Reads the whole file as bytes. A missing file gives an empty string, so content checks fail
// instead of throwing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  return QFileInfo::exists(QString::fromStdString(path));
}

// Sets the data source to play back a file.
void PlayBack(AppFixture& fx, const std::string& file) {
  // Loads the stored data source settings first, so only src and fileName change when Save writes
  // them back to the ini.
  zelvo::CDataSrcSettings ds;
  ds.Load(fx.app->Ini());
  ds.src = 1;
  ds.fileName = file;
  ds.Save(fx.app->Ini());
}

// The title of the next file dialog, answered with path (cancelled when empty).
std::shared_ptr<QString> AnswerFileDialog(const std::string& path) {
  // The title is shared because the handler runs later, when the dialog opens. The test reads it
  // only after the action returns, and it stays empty if no file dialog appears.
  auto title = std::make_shared<QString>();
  OnNextDialog([title, path](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    // Any other dialog is rejected so the test cannot block on it. The title stays empty, so the
    // caller's title comparison fails.
    if (fd == nullptr) {
      d->reject();
      return;
    }
    *title = fd->windowTitle();
    if (path.empty()) {
      fd->reject();
      return;
    }
    // Types the path into the dialog's file name field, found by its object name, before
    // accepting, as a user would.
    fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString(path));
    d->accept();
  });
  return title;
}

// Finds the action by object name, not by text, so the menu text can be checked on its own.
QAction* ReportAction(CMainFrame* f) {
  return f->findChild<QAction*>(QStringLiteral("exportReport"));
}

}  // namespace

class ReportExportTest : public QObject {
  Q_OBJECT
 private slots:
  void menuWritesTheReportOfThePlayedBackFile() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    PlayBack(fx, Data("demo_capture.bin"));
    QAction* action = ReportAction(f);
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), QStringLiteral("Export &Report..."));

    const std::string out = fx.dir.File("session.html");
    auto title = AnswerFileDialog(out);
    // The checks that follow rely on the dialog having been answered and the report written by the
    // time trigger returns.
    action->trigger();
    QCOMPARE(*title, QStringLiteral("Export Report"));
    // An empty prompt log means no message box was shown. If one was, its first text is printed as
    // the failure reason.
    QVERIFY2(fx.prompt.calls.empty(),
             fx.prompt.calls.empty() ? "" : fx.prompt.calls[0].text.c_str());
    const std::string html = ReadAll(out);
    QVERIFY(html.starts_with("<!DOCTYPE html>"));
    QVERIFY(html.find("<h2>demo_capture.bin</h2>") != std::string::npos);
    QVERIFY(html.find("Navigation mode over time") != std::string::npos);
    QVERIFY(html.ends_with("</html>\n"));
  }

  // Without a file source or an open log the user picks the recording;
  // cancelling that writes nothing and says nothing.
  void sessionWithoutRecordingAsksForOne() {
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    const std::string out = fx.dir.File("none.html");
    auto title = AnswerFileDialog("");
    // Calls ExportReport directly with the output path, so the only file dialog is the one asking
    // for a recording. The empty answer cancels it.
    f->Desktop().ExportReport(QString::fromStdString(out));
    QCOMPARE(*title, QStringLiteral("Report on a Recording"));
    QVERIFY(fx.prompt.calls.empty());
    QVERIFY(!Exists(out));

    // The second attempt answers with a GPS log file, whose name then heads the report.
    title = AnswerFileDialog(Data("playback_log.gps"));
    f->Desktop().ExportReport(QString::fromStdString(out));
    QVERIFY(fx.prompt.calls.empty());
    QVERIFY(ReadAll(out).find("<h2>playback_log.gps</h2>") != std::string::npos);
  }

  void failuresAreSaidAndLeaveNoReport_data() {
    QTest::addColumn<QString>("recording");
    QTest::addColumn<bool>("outputIsFolder");
    QTest::addColumn<QString>("said");
    // An absolute recording such as /dev/null is used as given, a relative one is placed in the
    // temp folder, and an empty one means the demo capture played into an output path that is the
    // folder itself.
    QTest::newRow("recording missing") << "missing.bin" << false << "Cannot read ";
    QTest::newRow("recording without a message") << "/dev/null" << false << "holds no message";
    QTest::newRow("output is a folder") << "" << true << "Cannot write the report ";
  }
  void failuresAreSaidAndLeaveNoReport() {
    QFETCH(QString, recording);
    QFETCH(bool, outputIsFolder);
    QFETCH(QString, said);
    AppFixture fx;
    CMainFrame* f = fx.Start(false);
    std::string file = recording.toStdString();
    if (file.empty())
      file = Data("demo_capture.bin");
    else if (file[0] != '/')
      file = fx.dir.File(file);
    PlayBack(fx, file);
    const std::string out = outputIsFolder ? fx.dir.Path() : fx.dir.File("r.html");
    f->Desktop().ExportReport(QString::fromStdString(out));
    // Exactly one message box per failure, whose text must hold the row's expected words.
    QCOMPARE(fx.prompt.calls.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(fx.prompt.calls[0].text).contains(said),
             fx.prompt.calls[0].text.c_str());
    // In the folder row the output path is an existing folder, so its absence is not checked.
    if (!outputIsFolder) QVERIFY(!Exists(out));
  }
};

QTEST_MAIN(ReportExportTest)
#include "report_export_test.moc"
