// The program as a process against its built-in simulated receiver: what a
// kill leaves of the log, and how SIGTERM and SIGINT end it.
#include <signal.h>

#include <QtTest>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "../cli/run_program.h"

namespace {

using zelvo::test::Program;
using zelvo::test::ReadWholeFile;
using zelvo::test::ScratchDir;

// The PC times of the log's geodetic lines (one per epoch), in order.
std::vector<long> PcTimes(const std::string& log) {
  std::vector<long> times;
  const std::string key = "VuzAdi PC Time=";
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    times.push_back(std::strtol(log.c_str() + at + key.size(), nullptr, 10));
  return times;
}

// Whether process pid has a handler for sig (its caught-signals mask).
bool Catches(pid_t pid, int sig) {
  const std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\nSigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  return (mask >> (sig - 1) & 1) != 0;
}

class ExitTest : public QObject {
  Q_OBJECT

  struct Demo {
    ScratchDir dir;
    std::unique_ptr<Program> program;
    std::string Log() const { return ReadWholeFile(dir.File("cache/zelvodemo/demo/demo.gps")); }
    void Start() {
      program = std::make_unique<Program>(
          ZELVODEMO_EXECUTABLE, std::vector<std::string>{"--demo"}, dir.File("out.txt"),
          dir.File("err.txt"), "/dev/null", std::string(),
          std::vector<std::string>{"XDG_CACHE_HOME=" + dir.File("cache")});
    }
  };

 private slots:
  // The log reaches the disk every second while the program runs, so a
  // kill -9 costs at most the last second or so of lines.
  void killLosesAtMostTheLastSecond() {
    Demo demo;
    demo.Start();
    QVERIFY(demo.program->Started());
    QTRY_VERIFY_WITH_TIMEOUT(PcTimes(demo.Log()).size() >= 3, 120000);
    const long killedAt = static_cast<long>(std::time(nullptr));
    demo.program->Signal(SIGKILL);
    QCOMPARE(demo.program->Wait(60), -1);  // died of the signal
    const std::vector<long> times = PcTimes(demo.Log());
    QVERIFY(!times.empty());
    // One epoch a second, flushed once a second: the newest line on disk is
    // at most two seconds (plus a second of slack for a busy machine) old.
    QVERIFY2(
        killedAt - times.back() <= 3,
        qPrintable(QStringLiteral("killed at %1, last line %2").arg(killedAt).arg(times.back())));
  }

  // SIGTERM and SIGINT close the log with its close line and end the
  // program as Exit does.
  void stopSignalsCloseTheLog() {
    for (const int sig : {SIGTERM, SIGINT}) {
      Demo demo;
      demo.Start();
      QVERIFY(demo.program->Started());
      QTRY_VERIFY_WITH_TIMEOUT(!PcTimes(demo.Log()).empty(), 120000);
      demo.program->Signal(sig);
      QCOMPARE(demo.program->Wait(60), 0);
      const std::string log = demo.Log();
      const std::size_t close = log.rfind("\nLog file closed ");
      QVERIFY2(close != std::string::npos, log.c_str());
      QVERIFY(log.back() == '\n');
      QVERIFY(log.find('\n', close + 1) == log.size() - 1);  // the last line
    }
  }

  // Without --demo the program starts with the modal Data Source Setup
  // dialog, which runs an event loop of its own: a stop signal then (the
  // first event loop the program runs is the dialog's, so a signal that
  // comes once the program catches it is handled inside the dialog) closes
  // the dialog and ends the program.
  void stopSignalsEndTheStartUpDialog() {
    for (const int sig : {SIGTERM, SIGINT}) {
      ScratchDir dir;
      Program program(
          ZELVODEMO_EXECUTABLE, {"--ini", dir.File("ZelvoDemo.ini")}, dir.File("out.txt"),
          dir.File("err.txt"), "/dev/null", std::string(),
          {"XDG_CACHE_HOME=" + dir.File("cache"), "XDG_CONFIG_HOME=" + dir.File("config")});
      QVERIFY(program.Started());
      QTRY_VERIFY_WITH_TIMEOUT(Catches(program.Pid(), sig), 120000);
      program.Signal(sig);
      QCOMPARE(program.Wait(60), 0);
    }
  }
};

}  // namespace

QTEST_GUILESS_MAIN(ExitTest)
#include "exit_test.moc"
