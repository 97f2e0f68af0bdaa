// zelvodemo: the desktop program. "--demo" starts it against a simulated
// receiver with settings of its own; "--ini PATH" (or ZELVODEMO_INI) names
// the settings file.
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/demo_mode.h"
#include "app/stop_on_signal.h"
#include "app/zelvo_app.h"
#include "platform/stop_signals.h"
#include "settings/inipath.h"

namespace {

void Usage() {
  std::printf(
      "Usage: zelvodemo [--demo] [--ini PATH]\n"
      "\n"
      "  --demo       start against the built-in simulated receiver, with settings\n"
      "               and a log file of its own\n"
      "  --ini PATH   the settings file (default: $%s, else beside the program\n"
      "               when its folder may be written, else\n"
      "               $XDG_CONFIG_HOME/zelvodemo/ZelvoDemo.ini)\n"
      "  --help, -h   show this text and exit\n",
      zelvo::kIniPathEnv);
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && v[0] != '\0') return true;
  }
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  return qpa != nullptr && qpa[0] != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--demo") == 0) demo = true;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    }
  }
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "zelvodemo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "Run it on a virtual display instead:\n"
                 "  xvfb-run -a -s \"-screen 0 1280x1024x24\" %s%s\n",
                 argv[0], demo ? " --demo" : "");
    return 2;
  }

  QApplication qapp(argc, argv);
  // Qt adopts the user's locale; every text line and file format of the
  // program is printf-formatted with '.' as the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("ZelvoDemo"));
  QApplication::setApplicationVersion(QStringLiteral("3.88"));
  QApplication::setDesktopFileName(QStringLiteral("zelvodemo"));
  if (QIcon::hasThemeIcon(QStringLiteral("zelvodemo")))
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zelvodemo")));

  zelvo::gui::CDemoMode demoMode;
  std::string iniPath;
  if (demo) {
    if (!demoMode.Prepare()) {
      std::fprintf(stderr, "zelvodemo: %s\n", demoMode.Error().c_str());
      return 1;
    }
    iniPath = demoMode.IniPath();
    std::fprintf(stderr,
                 "zelvodemo: demo against the simulated receiver on TCP:127.0.0.1:%d\n"
                 "zelvodemo: settings %s, log %s\n",
                 demoMode.Port(), demoMode.IniPath().c_str(), demoMode.LogPath().c_str());
  } else {
    iniPath = zelvo::ResolveIniLocation(argc, argv).path;
    // Installed where it may not write, the program puts log, KML and
    // command files named without a folder into the user's data folder.
    const std::string output = zelvo::OutputFolder(zelvo::ExecutableIniPath());
    if (!output.empty() && zelvo::MakeUserFolder(output)) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(iniPath, ec);
      if (!ec) iniPath = absolute.string();
      if (::chdir(output.c_str()) != 0)
        std::fprintf(stderr, "zelvodemo: cannot use the folder %s\n", output.c_str());
    }
  }

  // SIGTERM and SIGINT end the program as Exit does, the log closed with its
  // close line, whatever it is doing (a modal dialog included).
  zelvo::CStopSignals stopSignals;
  int rc = 1;
  {
    zelvo::gui::CZelvoDemoApp app;
    zelvo::gui::CStopOnSignal stop(app, stopSignals);
    if (!app.InitInstance(iniPath, !demo)) return 1;
    if (stop.FinishBeforeMainLoop()) {
      rc = 0;
    } else {
      if (demo) demoMode.Start(app);
      stop.MainLoopStarting();
      rc = QApplication::exec();
    }
    app.ExitInstance();
  }
  demoMode.Stop();
  return rc;
}
