// File > Save Session Bundle...: the parts of the current session gathered
// from the program (the capture, the log, the KML track, the settings file,
// the receiver's software version, the command timeline and the link
// health summary) and written as one session bundle.
#pragma once

#include <string>

namespace zelvo::gui {

class CMainFrame;

// Writes the session's bundle at path; false with the reason in *problem.
bool SaveSessionBundle(CMainFrame& frame, const std::string& path, std::string* problem);

}  // namespace zelvo::gui
