/*
 * Collects the files and texts of the running session into SessionParts and a manifest, then hands
 * them to the bundle writer. A file part is included only when it exists as a regular file. The
 * capture comes from the played-back file, a played-back bundle's own capture, or the live session
 * capture, depending on the source.
 */
#include "app/session_bundle_save.h"

#include <sys/stat.h>

#include <ctime>

#include "app/feed_doc.h"
#include "app/main_frame.h"
#include "app/zelvo_app.h"
#include "monitor/command_timeline.h"
#include "monitor/link_report.h"
#include "output/log_file.h"
#include "output/session_bundle.h"
#include "output/session_capture.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "settings/target_software.h"
#include "transport/src_meas.h"
#include "views/view_cmd_timeline.h"

namespace zelvo::gui {

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  // False for an empty path, a missing path, or anything that is not a regular file, such as a
  // directory.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool SaveSessionBundle(CMainFrame& frame, const std::string& path, std::string* problem) {
  CZelvoDemoApp& app = frame.App();
  zelvo::CDataSrcSettings ds;
  ds.Load(app.Ini());
  // Source 1 is taken as playback. The manifest below also names the serial port for 0 and random
  // test data for any other value.
  const bool playback = ds.src == 1;

  zelvo::SessionParts parts;
  // The capture: the recording played back (a bundle's own capture), else
  // the bytes the receiver sent in this session.
  zelvo::CBundleCapture unpacked;
  // A played-back bundle is opened so its own capture file is reused; if Open fails, the save
  // stops with the reason Open set.
  if (playback && zelvo::IsSessionBundleFile(ds.fileName)) {
    if (!unpacked.Open(ds.fileName, problem)) return false;
    parts.captureFile = unpacked.Path();
  } else if (playback) {
    parts.captureFile = IsFile(ds.fileName) ? ds.fileName : "";
  } else if (zelvo::CSessionCapture* capture = frame.SessionCapture()) {
    // A live capture that cannot be flushed fails the save rather than bundling a partial copy.
    if (!capture->Flush()) {
      if (problem != nullptr) *problem = "the copy of the received bytes is incomplete";
      return false;
    }
    parts.captureFile = capture->Path();
  }
  // The log and the track as written so far.
  CLogFile& log = app.Log();
  if (log.IsOpen()) {
    log.Flush();
    const zelvo::CLogSettings& settings = log.Settings();
    if (IsFile(settings.file)) parts.logFile = settings.file;
    if (settings.kmlOption != 0 && IsFile(settings.kmlPath)) parts.kmlFile = settings.kmlPath;
  }
  if (IsFile(app.Ini().Path())) parts.settingsFile = app.Ini().Path();
  // An unknown software version is left out of both the parts and the manifest.
  if (app.Target().Text() != "Unknown") parts.softwareVersion = app.Target().Text();
  parts.timelineCsv = ProgramCommandTimeline().Csv();
  CFeedDoc* doc = frame.Document();
  CSrcData* source = doc != nullptr ? doc->Source().MainSource() : nullptr;
  if (source != nullptr && source->LinkCounters() != nullptr)
    parts.linkHealth = zelvo::LinkStatsText(*source->LinkCounters());

  zelvo::BundleManifest manifest;
  manifest.programVersion = CZelvoDemoApp::kVersion;
  manifest.source = playback ? ds.fileName : ds.src == 0 ? ds.serPort : "random test data";
  manifest.startedUtc =
      frame.SessionCapture() != nullptr ? frame.SessionCapture()->StartedUtc() : 0;
  manifest.endedUtc = static_cast<std::int64_t>(std::time(nullptr));
  manifest.softwareVersion = parts.softwareVersion;
  manifest.captureCut =
      !playback && frame.SessionCapture() != nullptr && frame.SessionCapture()->Cut();
  return zelvo::WriteSessionBundle(path, manifest, zelvo::SessionMembers(parts), problem);
}

}  // namespace zelvo::gui
