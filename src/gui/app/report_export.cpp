/*
 * Finds the file the session can be reported from and turns it into an HTML report. ReadCapture
 * feeds each decoded message into a digest, while a progress dialog tracks the read and can cancel
 * it. The digest and the link figures then go to the report builder, and the result replaces the
 * output file.
 */
#include "app/report_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProgressDialog>
#include <cerrno>
#include <cstring>

#include "output/log_file.h"
#include "output/text_file_io.h"
#include "report/capture_input.h"
#include "report/html_report.h"
#include "settings/settings.h"
#include "transport/src_meas.h"

namespace zelvo::gui {

QString SessionRecording(const CIniFile& ini) {
  zelvo::CDataSrcSettings ds;
  ds.Load(ini);
  SourceSpec spec;
  // Playback of a text log, hex file or binary file takes precedence. Other source kinds, or a
  // source with no file name, fall back to the open log.
  if (MainSourceSpec(ds, spec) &&
      (spec.kind == SourceSpec::Kind::TextLog || spec.kind == SourceSpec::Kind::HexFile ||
       spec.kind == SourceSpec::Kind::BinaryFile) &&
      !spec.name.empty())
    return QString::fromStdString(spec.name);
  CLogFile& log = CLogFile::Instance();
  if (log.IsOpen()) {
    log.Flush();
    return QString::fromStdString(log.Settings().file);
  }
  return {};
}

QString WriteReport(const QString& recording, const QString& output, QWidget* parent) {
  QProgressDialog progress(QStringLiteral("Reading %1...").arg(QFileInfo(recording).fileName()),
                           QStringLiteral("Cancel"), 0, 1000, parent);
  progress.setWindowTitle(QStringLiteral("Export Report"));
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only if reading lasts over half a second. It neither closes nor resets
  // itself at the maximum, so it can still show the writing step.
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);

  zelvo::report::ReportInput input;
  input.name = QFileInfo(recording).fileName().toStdString();
  zelvo::report::CCaptureDigest& digest = input.digest;
  const zelvo::report::CaptureReadResult r = zelvo::report::ReadCapture(
      recording.toStdString(), [&digest](const CData& m) { digest.OnMessage(m); },
      [&progress](std::int64_t done, std::int64_t total) {
        // Progress is scaled to 0..1000, e.g. done 300 of total 1200 gives 250. Events are
        // processed so that Cancel can be clicked, and returning false stops the read.
        if (total > 0) progress.setValue(static_cast<int>(done * 1000 / total));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      });
  if (!r.ok) {
    if (r.problem == "cancelled") return QStringLiteral("The report was cancelled.");
    return QStringLiteral("Cannot read %1: %2.").arg(recording, QString::fromStdString(r.problem));
  }
  if (digest.Messages() == 0)
    return QStringLiteral("%1 holds no message to report on.").arg(recording);
  input.link = r.link;
  progress.setLabelText(QStringLiteral("Writing the report..."));
  QCoreApplication::processEvents();

  zelvo::report::ReportOptions options;
  options.generator = "ZelvoDemo";
  options.created = QDateTime::currentDateTimeUtc()
                        .toString(QStringLiteral("yyyy-MM-dd hh:mm 'UTC'"))
                        .toStdString();
  const std::string html = zelvo::report::BuildHtmlReport({&input}, options);
  // errno is cleared first, so a failure that did not set it gives the message without a reason.
  errno = 0;
  if (!zelvo::ReplaceFileContent(output.toStdString(), html)) {
    const int error = errno;
    return error != 0 ? QStringLiteral("Cannot write the report %1: %2.")
                            .arg(output, QString::fromLocal8Bit(std::strerror(error)))
                      : QStringLiteral("Cannot write the report %1.").arg(output);
  }
  return {};
}

}  // namespace zelvo::gui
