// Raw message recorder of the protocol library: writes received and sent
// messages in one of three recording formats (raw bytes, header plus bytes,
// hex-dump text lines) to a file it opens or to a sink its owner provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace ZelvoProtocolLib {

// The library's identification, written at the top of every recording that
// has a text part.
inline constexpr char kBannerName[] = "Zelvo Protocol Library";
inline constexpr char kBannerVersion[] = "v1.009";
inline constexpr char kBannerDate[] = "Feb 27, 2007";

// Recording formats.
enum ProtoMode : int {
  kModeRaw = 1,      // the message bytes as they are
  kModeHeader = 2,   // a printed CProtoHeader line, then the bytes
  kModeHexDump = 3,  // one hex-dump text line per message
};

// Line types of the hex-dump format.
enum ProtoLineType : int {
  kLineReceived = 0,
  kLineSent = 1,
  kLineSentAux = 3,
  kLineText = 255,
};

// The PC clock at one instant: local calendar time for the hex-dump time
// stamp and seconds since 1970 (with the milliseconds) for record headers.
struct ProtoTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  double epochSeconds = 0.0;  // seconds since 1970 + milliseconds / 1000
};

// Reads the PC clock; the recorder takes one so that tests can fix the time.
using ProtoClockFn = ProtoTime (*)();

// The PC clock in the local time zone.
ProtoTime ProtoClockNow();
// The local time of a moment given in milliseconds since the epoch.
ProtoTime ProtoTimeAt(std::int64_t ms);

// Where a recording goes when the owner does not let the recorder open a file.
class IProtoSink {
 public:
  virtual ~IProtoSink() = default;
  // Writes all size bytes; returns false when they could not all be written.
  virtual bool Put(const void* data, std::size_t size) = 0;
};

// The header in front of each message of a header-plus-bytes recording.
class CProtoHeader {
 public:
  static constexpr int kTextCapacity = 1000;

  // Takes the PC time from the clock and prints the header's text form.
  CProtoHeader(int payloadLen, int source, int id, const ProtoTime& now);
  virtual ~CProtoHeader() = default;

  int ProtoSrc;
  double Timestp;
  int ProtoID;
  int PayloadLen;

  // The printed form: a blank line, then the header line with its line end.
  int length = 0;
  char text[kTextCapacity]{};
};

// Writes "MM/DD/YYYY hh:mm:ss.mmm (type)\t", the time stamp and type in front
// of every hex-dump line, into buffer (bounded, NUL-terminated). For the
// single-digit types of message lines this is exactly kHexPrefixWidth
// characters, so the bytes of every line start in the same column. Returns
// the length of the prefix, or 0 when the buffer is too small.
inline constexpr int kHexPrefixWidth = 28;
int FormatHexLinePrefix(char* buffer, std::size_t size, const ProtoTime& time, int type);

// The recorder. Created in raw mode with nothing open.
class CProtoLibMgr {
 public:
  CProtoLibMgr() = default;
  virtual ~CProtoLibMgr();

  CProtoLibMgr(const CProtoLibMgr&) = delete;
  CProtoLibMgr& operator=(const CProtoLibMgr&) = delete;

  // Closes what is open, sets the mode and creates the file at path for
  // binary writing, then writes the banner of the mode. Returns false when
  // the mode is not one of the three or the file could not be created; the
  // recorder is then closed and every Write does nothing.
  bool Open(const char* path, int mode);

  // As above, but the recording goes to the owner's sink, which must outlive
  // the recording (until Close, the next Open or destruction).
  bool Open(IProtoSink& sink, int mode);

  // Records one message: its bytes (or, for line type 255 in the hex-dump
  // format, its text), where it came from (source; the hex-dump line type)
  // and its kind (id, used by the header format). Returns false when nothing
  // is open or not everything could be written.
  bool Write(const std::uint8_t* data, int length, int source, int id);

  // Ends the recording; returns false when nothing was open or the file
  // could not be completed.
  bool Close();

  bool IsOpen() const { return file_ != nullptr || sink_ != nullptr; }
  int Mode() const { return mode_; }

  // The clock used for time stamps; null restores the PC clock.
  void SetClock(ProtoClockFn clock) { clock_ = clock != nullptr ? clock : &ProtoClockNow; }

 private:
  bool Start(int mode);
  bool Put(const void* data, std::size_t size);
  bool WriteHexLine(const std::uint8_t* data, int length, int type);

  int mode_ = kModeRaw;
  std::FILE* file_ = nullptr;
  IProtoSink* sink_ = nullptr;
  ProtoClockFn clock_ = &ProtoClockNow;
};

}  // namespace ZelvoProtocolLib
