// Reading a recording named on the command line, for every zelvocli command
// that reads one: a raw capture, a hex-dump recording, a text log or a
// session bundle (whose capture is unpacked first), from a file or from
// standard input, the kind told from the content in every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/session_bundle.h"
#include "transport/capture_format.h"

class CData;
class IRxFramerHost;

namespace zelvo::cli {

// A recording opened for reading. Standard input that is a regular file is
// read as that file; from a pipe its first bytes tell the kind (a hex-dump
// recording, a text log or a bundle is kept in a temporary file and read
// from there, a raw capture is read as it comes); from a terminal or a
// device it is a raw capture read as it comes.
class CCaptureInput {
 public:
  CCaptureInput() = default;
  ~CCaptureInput();
  CCaptureInput(const CCaptureInput&) = delete;
  CCaptureInput& operator=(const CCaptureInput&) = delete;

  // Opens path (null or "-": standard input). detectKind false reads every
  // input as a raw capture (a bundle still gives its capture). False with
  // the reason, in one line, in *problem.
  bool Open(const char* path, std::string* problem, bool detectKind = true);

  zelvo::CaptureFormat Format() const { return m_Format; }
  // A hex-dump recording or a text log: played back from FilePath().
  bool Lines() const {
    return m_Format == zelvo::CaptureFormat::kHexDump || m_Format == zelvo::CaptureFormat::kTextLog;
  }
  // The file that holds the recording: the one named, the capture unpacked
  // from a bundle, or standard input's file; "" for a stream until MakeFile.
  const std::string& FilePath() const { return m_File; }
  // For a reader that wants a path: a stream (standard input from a pipe or
  // a device) is read to its end into a temporary file, FilePath() then.
  bool MakeFile(std::string* problem);
  // The input in messages: its path, or "standard input".
  const std::string& Name() const { return m_Name; }
  // The size of the file read, for progress; 0 for a stream.
  long long Size() const { return m_Size; }
  // The descriptor of a raw capture (a terminal is set up on it).
  int Fd() const { return m_Fd; }

  // The next bytes of a raw capture: what has come, up to size; 0 at the
  // end or after an error (ReadFailed).
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  bool ReadFailed() const { return m_ReadFailed; }

 private:
  bool OpenFile(const std::string& file, std::string* problem, bool detectKind);
  bool ReadSample(std::string* problem);
  bool Spool(std::string* problem);

  std::string m_Name;
  std::string m_File;  // the file read: the named one, /dev/stdin, or a temporary one
  zelvo::CaptureFormat m_Format = zelvo::CaptureFormat::kBinary;
  int m_Fd = -1;
  long long m_Size = 0;
  std::string m_Sample;  // read ahead from a pipe, handed out first
  std::size_t m_SampleAt = 0;
  bool m_ReadFailed = false;
  std::string m_Spooled;  // a temporary copy of standard input
  zelvo::CBundleCapture m_Bundle;
};

// Reads the recording to its end, every decoded message handed to
// onMessage. False on a read error (the reason in *problem). *noMessage,
// when given, says why no message came ("" when messages came).
bool ReadCaptureMessages(CCaptureInput& input, const std::function<void(const CData&)>& onMessage,
                         std::string* problem, std::string* noMessage = nullptr);

// Reads path ("-": standard input) to its end, as above. False when it
// cannot be opened or read; the reason, in one line, is in *problem.
bool ReadCaptureMessages(const char* path, const std::function<void(const CData&)>& onMessage,
                         std::string* problem);

// Feeds a raw capture through the live framing with host's hooks. False on a
// read error; *noMessage as above.
bool FrameCapture(CCaptureInput& input, IRxFramerHost& host, std::string* problem,
                  std::string* noMessage = nullptr);

}  // namespace zelvo::cli
