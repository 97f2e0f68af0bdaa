/*
 * Reads a whole recording and hands every decoded message to the caller's callback, along one of
 * three paths. A session bundle is unpacked and its capture read by a recursive call. Hex-dump
 * recordings and text logs go through a line-file source that feeds a measurement source built on
 * a message document. Everything else, standard input included, is streamed in 64 KiB blocks into
 * a receive framer. Both reading paths report progress as bytes read against the file size, stop
 * when the progress callback returns false, and collect the framing's link totals before
 * returning.
 */
#include "report/capture_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "messages/cdata.h"
#include "output/session_bundle.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "transport/capture_format.h"
#include "transport/message_sinks.h"
#include "transport/rxframer.h"
#include "transport/src_data_file.h"
#include "transport/src_data_hex_file.h"
#include "transport/src_meas.h"

namespace zelvo::report {

namespace {

using MessageFn = MessageCallback;
using ProgressFn = std::function<bool(std::int64_t, std::int64_t)>;

// Size of an open stream. It is 0 when fstat fails or the stream is not a regular file, so a pipe
// or standard input reports the "unknown" total to progress.
std::int64_t FileSize(std::FILE* f) {
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

// The same rule as above, applied to a path.
std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

CaptureReadResult ReadLines(const std::string& path, CaptureFormat format,
                            const MessageFn& onMessage, const ProgressFn& progress) {
  CaptureReadResult r;
  CMessageDocument doc(onMessage);
  // The prompt writes any problem the source reports straight into r.problem; the measurement
  // source gets only the document and the prompt as services.
  CProblemPrompt prompt(&r.problem);
  CSrcMeas meas(SourceServices{nullptr, &doc, nullptr, &prompt});
  std::unique_ptr<CSrcDataLineFile> file;
  if (format == CaptureFormat::kHexDump)
    file = std::make_unique<CSrcDataHexFile>(&meas, path);
  else
    file = std::make_unique<CSrcDataFile>(&meas, path);
  // Any result other than 1 counts as failure. A problem already recorded through the prompt is
  // kept rather than replaced by the generic message.
  if (file->Open("") != 1) {
    if (r.problem.empty()) r.problem = "cannot open " + path;
    return r;
  }
  const std::int64_t total = FileSize(path);
  bool cancelled = false;
  // Pumps until the file closes or yields null. Progress is asked after each pumped step, with the
  // file position against the size taken above.
  while (file->IsOpen() && file->Pump() != nullptr)
    if (progress && !progress(file->Position(), total)) {
      cancelled = true;
      break;
    }
  // The totals are taken on cancellation too, so a cancelled read still reports the counts seen so
  // far.
  r.link = file->LinkCounters()->Totals();
  file->Close();
  if (cancelled) {
    r.problem = "cancelled";
    return r;
  }
  // A complete read drops any problem the prompt recorded along the way, so a successful result
  // always carries an empty problem.
  r.problem.clear();
  r.ok = true;
  return r;
}

}  // namespace

CaptureReadResult ReadCapture(const std::string& path, const MessageFn& onMessage,
                              const ProgressFn& progress) {
  const bool fromStdin = path == "-";
  // Standard input is never checked for a bundle.
  if (!fromStdin && IsSessionBundleFile(path)) {
    // A session bundle: its capture, unpacked to a file of its own.
    CBundleCapture bundle;
    CaptureReadResult r;
    // The bundle object stays alive until the recursive call has read from bundle.Path().
    if (!bundle.Open(path, &r.problem)) return r;
    return ReadCapture(bundle.Path(), onMessage, progress);
  }
  // Standard input cannot be inspected beforehand, so it is always read as a raw capture.
  const CaptureFormat format = fromStdin ? CaptureFormat::kBinary : DetectCaptureFile(path);
  if (format == CaptureFormat::kHexDump || format == CaptureFormat::kTextLog)
    return ReadLines(path, format, onMessage, progress);

  CaptureReadResult r;
  std::FILE* in = fromStdin ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    r.problem = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  struct stat st {};
  // fopen can succeed on a directory, so a folder is rejected here rather than failing later in
  // fread.
  if (!fromStdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    r.problem = "cannot read " + path + ": it is a folder";
    return r;
  }
  const std::int64_t total = FileSize(in);
  // The store receives each framed message; the host passes it on to onMessage.
  auto store = std::make_unique<CData>();
  CMessageFramerHost host(onMessage);
  CRxFramer framer(*store, host);
  auto buffer = std::make_unique<std::uint8_t[]>(1 << 16);
  std::size_t n;
  std::int64_t done = 0;
  bool cancelled = false;
  // Each block goes to the framer as soon as it is read. Progress sees the running byte count,
  // e.g. 65536, then 131072.
  while ((n = std::fread(buffer.get(), 1, 1 << 16, in)) > 0) {
    framer.ProcessReceivedData(buffer.get(), static_cast<long>(n));
    done += static_cast<std::int64_t>(n);
    if (progress && !progress(done, total)) {
      cancelled = true;
      break;
    }
  }
  // A read error is checked only when the loop was not cancelled, so cancellation wins over a read
  // failure.
  const bool failed = !cancelled && std::ferror(in) != 0;
  // Standard input is left open.
  if (!fromStdin) std::fclose(in);
  r.link = framer.Counters().Totals();
  if (cancelled)
    r.problem = "cancelled";
  else if (failed)
    r.problem = "error reading " + (fromStdin ? std::string("standard input") : path);
  else
    r.ok = true;
  return r;
}

}  // namespace zelvo::report
