/*
 * Records protocol messages to a file or an IProtoSink in one of three modes: raw bytes, a text
 * header before each message, or hex-dump lines stamped with local time. Open closes any earlier
 * recording, picks the destination and mode, and then Start writes the mode's banner. Write
 * dispatches on mode_, and every byte goes through Put, which prefers the file over the sink.
 * Times come from the clock_ member.
 */
#include "protolib/proto_lib_mgr.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace ZelvoProtocolLib {

ProtoTime ProtoClockNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ProtoTimeAt(static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

// Takes the local calendar fields from whole seconds: ms 1234567 gives millisecond 567 and
// epochSeconds 1234.567.
ProtoTime ProtoTimeAt(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  ProtoTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int>(ms % 1000);
  t.epochSeconds = static_cast<double>(ms / 1000) + t.millisecond / 1000.0;
  return t;
}

CProtoHeader::CProtoHeader(int payloadLen, int source, int id, const ProtoTime& now)
    : ProtoSrc(source), Timestp(now.epochSeconds), ProtoID(id), PayloadLen(payloadLen) {
  int n = std::snprintf(text, sizeof text,
                        "\r\nCProtoHeader: ProtoSrc=%d, Timestp=%lf, ProtoID=%d, PayloadLen=%d\r\n",
                        ProtoSrc, Timestp, ProtoID, PayloadLen);
  // snprintf returns the length it wanted, so clamping turns an error into 0 and caps an over-long
  // header at kTextCapacity - 1.
  length = std::clamp(n, 0, kTextCapacity - 1);
}

// Writes month/day/year, the time with milliseconds and the type in parentheses, ending in a tab.
// A prefix that does not fit leaves an empty buffer and returns 0.
int FormatHexLinePrefix(char* buffer, std::size_t size, const ProtoTime& t, int type) {
  if (buffer == nullptr || size == 0) return 0;
  int n = std::snprintf(buffer, size, "%02d/%02d/%04d %02d:%02d:%02d.%03d (%d)\t", t.month, t.day,
                        t.year, t.hour, t.minute, t.second, t.millisecond, type);
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    buffer[0] = '\0';
    return 0;
  }
  return n;
}

CProtoLibMgr::~CProtoLibMgr() {
  Close();
}

bool CProtoLibMgr::Open(const char* path, int mode) {
  Close();
  // mode_ is set before fopen, and "wb" empties an existing file.
  if (path == nullptr || mode < kModeRaw || mode > kModeHexDump) return false;
  mode_ = mode;
  file_ = std::fopen(path, "wb");
  if (file_ == nullptr) return false;
  return Start(mode);
}

bool CProtoLibMgr::Open(IProtoSink& sink, int mode) {
  Close();
  if (mode < kModeRaw || mode > kModeHexDump) return false;
  mode_ = mode;
  sink_ = &sink;
  return Start(mode);
}

// Writes the banner of the mode; a recording that cannot take its banner is
// closed again.
bool CProtoLibMgr::Start(int mode) {
  bool ok = true;
  char banner[96];
  int n =
      std::snprintf(banner, sizeof banner, "%s %s %s", kBannerName, kBannerVersion, kBannerDate);
  // Raw mode gets no banner and always succeeds.
  if (mode == kModeHeader) {
    ok = Put(banner, static_cast<std::size_t>(n)) && Put("\r\n", 2);
  } else if (mode == kModeHexDump) {
    ok = WriteHexLine(reinterpret_cast<const std::uint8_t*>(banner), n, kLineText);
  }
  if (!ok) Close();
  return ok;
}

// Returns false when nothing was open or fclose failed. A sink is only forgotten, not closed.
bool CProtoLibMgr::Close() {
  if (!IsOpen()) return false;
  bool ok = true;
  if (file_ != nullptr) ok = std::fclose(file_) == 0;
  file_ = nullptr;
  sink_ = nullptr;
  return ok;
}

bool CProtoLibMgr::Put(const void* data, std::size_t size) {
  // An empty write succeeds even when nothing is open.
  if (size == 0) return true;
  if (file_ != nullptr) return std::fwrite(data, 1, size, file_) == size;
  if (sink_ != nullptr) return sink_->Put(data, size);
  return false;
}

bool CProtoLibMgr::Write(const std::uint8_t* data, int length, int source, int id) {
  if (!IsOpen() || length < 0 || (data == nullptr && length > 0)) return false;
  const auto size = static_cast<std::size_t>(length);
  switch (mode_) {
    case kModeRaw:
      return Put(data, size);
    case kModeHeader: {
      CProtoHeader header(length, source, id, clock_());
      return Put(header.text, static_cast<std::size_t>(header.length)) && Put(data, size);
    }
    case kModeHexDump:
      // The source doubles as the line type, so source kLineText (255) writes the payload as text.
      return WriteHexLine(data, length, source);
    default:
      return false;
  }
}

// One hex-dump line: the time stamp and type, then the text (type 255) or
// every byte as two hexadecimal digits and a blank, then the line end. The
// bytes are formatted in fixed-size pieces, so a message of any length needs
// no more than this stack buffer.
bool CProtoLibMgr::WriteHexLine(const std::uint8_t* data, int length, int type) {
  char prefix[64];
  int n = FormatHexLinePrefix(prefix, sizeof prefix, clock_(), type);
  bool ok = Put(prefix, static_cast<std::size_t>(n));
  if (type == kLineText) {
    ok = ok && Put(data, static_cast<std::size_t>(length));
  } else {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // 768 characters hold 256 bytes, so 600 bytes go out as pieces of 256, 256 and 88 bytes.
    char chunk[3 * 256];
    for (int i = 0; ok && i < length;) {
      std::size_t used = 0;
      for (; i < length && used < sizeof chunk; ++i) {
        chunk[used++] = kHex[data[i] >> 4];
        chunk[used++] = kHex[data[i] & 0x0F];
        chunk[used++] = ' ';
      }
      ok = Put(chunk, used);
    }
  }
  // The line end is written only when every earlier piece was written.
  return ok && Put("\r\n", 2);
}

}  // namespace ZelvoProtocolLib
