// File > Export Report...: the HTML test report of the session's recording
// (the file played back, else the log being written), made by the core's
// report generator with a progress dialog while it reads.
#pragma once

#include <QString>

class CIniFile;
class QWidget;

namespace zelvo::gui {

// The recording of this session: the file a file source plays back, else
// the file of the open log (flushed first); empty when there is neither.
QString SessionRecording(const CIniFile& ini);

// Reads recording and writes its report to output (replacing it whole).
// A progress dialog on parent shows the reading when it takes long and can
// cancel it. "" when the report was written, else what went wrong, in
// words for a message box.
QString WriteReport(const QString& recording, const QString& output, QWidget* parent);

}  // namespace zelvo::gui
