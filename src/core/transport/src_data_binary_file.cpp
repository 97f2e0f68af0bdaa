/*
 * Plays back a raw receiver capture. Each timer tick, Pump reads up to kBlockSize bytes and feeds
 * them one at a time to CCaptureFramer. The framer's binary machine looks for 0xA0 0xA2, two
 * length bytes, the payload, two checksum bytes and 0xB0 0xB3, and passes any byte it does not
 * claim to the NMEA machine. Frames, sentences and faults come back through the ICaptureFramerHost
 * callbacks, which decode into the source's store, hand it to the owner and run the non-live side
 * effects. At end of file the timer stops, but the descriptor stays open until Close.
 */
#include "transport/src_data_binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "messages/frame.h"
#include "transport/src_meas.h"

// ---------------------------------------------------------------- framer

void CCaptureFramer::Reset() {
  m_Binary = 0;
  m_Nmea = 0;
  m_Index = 0;
}

void CCaptureFramer::Feed(std::uint8_t b) {
  // Every byte enters the binary machine first, and only bytes it does not claim reach the NMEA
  // machine.
  Binary(b);
}

void CCaptureFramer::Binary(std::uint8_t b) {
  switch (m_Binary) {
    case 0:
      if (b == 0xA0)
        m_Binary = 1;
      else
        Nmea(b);
      break;
    case 1:
      // A repeated 0xA0 keeps waiting for 0xA2. Any other byte drops the start and goes to the
      // NMEA machine, but the 0xA0 itself is not replayed.
      if (b == 0xA2) {
        m_Binary = 2;
      } else if (b != 0xA0) {
        m_Binary = 0;
        Nmea(b);
      }
      break;
    case 2:
      m_Length = b;
      m_Binary = 3;
      break;
    case 3:
      // The length is big-endian, so 00 1E gives 30. Any high byte other than zero leaves the 1 to
      // 255 range.
      m_Length = m_Length * 256 + b;
      if (m_Length >= 1 && m_Length <= 255) {
        m_Index = 0;
        m_Binary = 4;
        // The payload takes the shared buffer: a sentence in progress there
        // is lost.
        m_Nmea = 0;
      } else if (m_Length == 0xA0A2) {
        m_Binary = 2;  // the length bytes were a new start
      } else {
        // A bad length is counted as a fault. Its low byte may start the next frame or sentence,
        // but its high byte is lost.
        if (m_Counters != nullptr) m_Counters->AddLengthFault();
        if (b == 0xA0) {
          m_Binary = 1;
        } else {
          m_Binary = 0;
          Nmea(b);
        }
      }
      break;
    case 4:
      m_Buffer[m_Index] = b;
      // m_Index stops at m_Length - 1, so the buffer holds exactly m_Length payload bytes, at most
      // 255.
      if (m_Index == static_cast<int>(m_Length) - 1)
        m_Binary = 5;
      else
        ++m_Index;
      break;
    case 5:
      m_Checksum = static_cast<std::uint16_t>(b << 8);
      m_Binary = 6;
      break;
    case 6:
      m_Checksum = static_cast<std::uint16_t>(m_Checksum | b);
      m_Binary = 7;
      break;
    case 7:
      // A 0xA0 in place of 0xB0 abandons the frame for a new start without counting a fault.
      if (b == 0xB0) {
        m_Binary = 8;
      } else if (b == 0xA0) {
        m_Binary = 1;
      } else {
        char line[64];
        std::snprintf(line, sizeof line, "Comm: Warning - End Sync Not Found (MID=%d)\n",
                      m_Buffer[0]);
        m_Host.OnCaptureFault(line);
        if (m_Counters != nullptr) m_Counters->AddTailFault();
        m_Binary = 0;
        Nmea(b);
      }
      break;
    case 8:
      if (b == 0xB3) {
        m_Binary = 0;
        // The checksum is computed over the payload alone, and the frame is delivered only when it
        // matches.
        if (zelvo::FrameChecksum(m_Buffer, m_Length) == m_Checksum) {
          m_Nmea = 0;
          if (m_Counters != nullptr) m_Counters->AddFrame(m_Buffer, static_cast<int>(m_Length));
          m_Host.OnCaptureFrame(m_Buffer, static_cast<int>(m_Length));
        } else {
          if (m_Counters != nullptr) m_Counters->AddBadChecksum();
          m_Host.OnCaptureFault("Comm: Checksum Error\n");
        }
      } else {
        // Any byte other than 0xB3 is a tail fault, and that byte is rescanned as a possible
        // start.
        if (m_Counters != nullptr) m_Counters->AddTailFault();
        if (b == 0xA0) {
          m_Binary = 1;
        } else {
          m_Binary = 0;
          Nmea(b);
        }
      }
      break;
    default:
      m_Binary = 0;
      break;
  }
}

void CCaptureFramer::Nmea(std::uint8_t b) {
  switch (m_Nmea) {
    case 0:
      // Bytes before a '$' are only counted as skipped.
      if (b == '$') {
        m_Buffer[0] = b;
        m_Index = 1;
        m_Nmea = 1;
      } else if (m_Counters != nullptr) {
        m_Counters->AddSkipped();
      }
      break;
    case 1:
      if (m_Index < 1 || m_Index >= kBufferSize - 2) {  // never past the buffer
        m_Nmea = 0;
        break;
      }
      m_Buffer[m_Index++] = b;
      // The carriage return must be stored while fewer than 254 bytes are held. The longest
      // sentence delivered is therefore 254 bytes, with its line feed at m_Buffer[253].
      if (m_Index >= 254) {
        m_Nmea = 0;  // too long
        if (m_Counters != nullptr) m_Counters->AddLengthFault();
      } else if (b == '\r') {
        m_Nmea = 2;
      } else if (b < 0x20 || b > 0x7E) {
        m_Nmea = 0;
        if (m_Counters != nullptr) m_Counters->AddBrokenNmea(b);
      }
      break;
    case 2:
      m_Nmea = 0;
      // Only CR followed by LF completes a sentence. Any other byte after the CR is a tail fault
      // and is dropped without being rescanned.
      if (b == '\n') {
        m_Buffer[m_Index] = b;
        if (m_Counters != nullptr) m_Counters->AddNmea();
        m_Host.OnCaptureSentence(reinterpret_cast<const char*>(m_Buffer), m_Index + 1);
      } else if (m_Counters != nullptr) {
        m_Counters->AddTailFault();
      }
      break;
    default:
      m_Nmea = 0;
      break;
  }
}

// ---------------------------------------------------------------- source

CSrcDataBinaryFile::CSrcDataBinaryFile(CSrcMeas* owner, std::string name)
    : CSrcDataFileBase(owner, std::move(name)) {
  m_Framer.SetCounters(&m_Counters);
}

CSrcDataBinaryFile::~CSrcDataBinaryFile() {
  CSrcDataBinaryFile::Close();
}

int CSrcDataBinaryFile::Open(const char* name) {
  CSrcData::Open(name);
  const int fd = ::open(m_Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  m_Fd = fd;
  m_IsOpen = true;
  // A pipe or device has size 0, and ShowProgress then raises the size to the position.
  m_Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  m_Position = 0;
  m_Framer.Reset();
  m_Finished = false;
  m_LastTickMs = 0;
  TickCounters();
  return 1;
}

void CSrcDataBinaryFile::Start(bool /*isAux*/) {
  // A positive timer id means playback already runs, so a second Start adds no timer.
  if (!m_IsOpen || m_Timer > 0) return;
  m_Timer = StartTimer(kTimerPlayback, m_Period);
}

int CSrcDataBinaryFile::Close() {
  if (m_IsOpen) {
    if (m_Timer > 0) StopTimer(m_Timer);
    m_Timer = 0;
    ::close(m_Fd);
    m_Fd = -1;
    m_IsOpen = false;
  }
  return 1;
}

CData* CSrcDataBinaryFile::Pump() {
  if (!m_IsOpen) return nullptr;
  std::uint8_t block[kBlockSize];
  ssize_t n;
  do {
    n = ::read(m_Fd, block, sizeof block);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // A read error is reported and then handled like the end of the file.
    Report("Error: Could not read from file.");
    n = 0;
  }
  m_Position += n;
  ShowProgress();
  if (n == 0) return nullptr;
  m_Counters.AddBytes(static_cast<long>(n));
  NotifyDataArrived();
  // The framer callbacks dispatch messages and may close this source, so feeding stops as soon as
  // it is closed.
  for (ssize_t i = 0; i < n && m_IsOpen; ++i) m_Framer.Feed(block[i]);
  // The result is non-null even when the block completed no message; only an empty read ends
  // playback.
  return &m_Data;
}

void CSrcDataBinaryFile::OnTimer(int /*code*/) {
  // A paused tick reads nothing, but the timer keeps running.
  if (m_Paused || !m_IsOpen) return;
  TickCounters();
  if (Pump() == nullptr) {
    // End of the file: playback ends, the file stays open until Close.
    if (m_Timer > 0) StopTimer(m_Timer);
    m_Timer = 0;
    AnnounceEnd();
    return;
  }
  if (!m_IsOpen) return;  // closed while dispatching
  // The period is reread from the settings on each tick, and the timer is restarted only when it
  // changed.
  const int period = ReadTimerDelay();
  if (period != m_Period) {
    m_Period = period;
    if (m_Timer > 0) StopTimer(m_Timer);
    m_Timer = StartTimer(kTimerPlayback, m_Period);
  }
}

void CSrcDataBinaryFile::OnCaptureFrame(const std::uint8_t* payload, int length) {
  m_Data.Decode(payload, length);
  // The whole frame goes with the message, so that a hex-dump log of the
  // playback records it as a live one would.
  std::uint8_t frame[CCaptureFramer::kBufferSize + zelvo::kFrameOverhead];
  const std::size_t n =
      zelvo::BuildFrame(payload, static_cast<std::size_t>(length), frame, sizeof frame);
  if (m_Owner != nullptr) m_Owner->OnMessage(&m_Data, frame, static_cast<int>(n));
  // Passing false marks playback as not live, so the OkToSend hooks and the live-only answers are
  // skipped.
  RunBinarySideEffects(false);
}

void CSrcDataBinaryFile::OnCaptureSentence(const char* text, int length) {
  m_Data.DecodeText(text, length);
  if (m_Owner != nullptr) m_Owner->OnMessage(&m_Data, nullptr, 0);
  RunNmeaSideEffects();
}

void CSrcDataBinaryFile::OnCaptureFault(const char* line) {
  LogLine(line);
}
