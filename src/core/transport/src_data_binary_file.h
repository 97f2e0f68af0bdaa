// Playback of a raw binary capture: the byte stream as it came from the
// receiver, read 1000 bytes per tick and cut into messages by the capture
// framer, a simpler machine than the live framing (short frames only, faults
// only logged).
#pragma once

#include <cstdint>
#include <string>

#include "monitor/link_counters.h"
#include "transport/src_data_file.h"

// What the capture framer hands to its owner.
class ICaptureFramerHost {
 public:
  // A frame with a good checksum: its payload (MID first).
  virtual void OnCaptureFrame(const std::uint8_t* payload, int length) = 0;
  // An NMEA sentence from '$' to its line feed inclusive.
  virtual void OnCaptureSentence(const char* text, int length) = 0;
  // A framing fault, as a log line with its line end.
  virtual void OnCaptureFault(const char* line) = 0;

 protected:
  ~ICaptureFramerHost() = default;
};

// Two sub-machines, one for binary frames and one for NMEA sentences, share
// one 256-byte message buffer. Frames with a length of 1 to 255 are taken;
// any other length is never framed. Sentences of 254 characters or more are
// dropped.
class CCaptureFramer {
 public:
  static constexpr int kBufferSize = 256;

  explicit CCaptureFramer(ICaptureFramerHost& host) : m_Host(host) {}

  void Feed(std::uint8_t byte);
  void Reset();
  // Where the framer counts what it finds (frames, sentences, faults, bytes
  // passed over); null counts nothing.
  void SetCounters(zelvo::CLinkCounters* counters) { m_Counters = counters; }

  int BinaryState() const { return m_Binary; }
  int NmeaState() const { return m_Nmea; }

 private:
  void Binary(std::uint8_t b);
  void Nmea(std::uint8_t b);

  ICaptureFramerHost& m_Host;
  zelvo::CLinkCounters* m_Counters = nullptr;
  int m_Binary = 0;
  int m_Nmea = 0;
  unsigned m_Length = 0;
  int m_Index = 0;
  std::uint16_t m_Checksum = 0;
  std::uint8_t m_Buffer[kBufferSize]{};
};

class CSrcDataBinaryFile : public CSrcDataFileBase, private ICaptureFramerHost {
 public:
  static constexpr int kBlockSize = 1000;

  CSrcDataBinaryFile(CSrcMeas* owner, std::string name);
  ~CSrcDataBinaryFile() override;

  // Opens the file for reading (a non-empty name replaces the source name).
  // A file that cannot be opened returns 0 without a message of its own.
  int Open(const char* name) override;
  // Starts the playback timer.
  void Start(bool isAux) override;
  int Close() override;
  // Reads and frames the next block; null at the end of the file.
  CData* Pump() override;
  // A tick: the next block, then the period from the settings again. At the
  // end of the file the timer stops; the file stays open until Close.
  void OnTimer(int code) override;

 private:
  void OnCaptureFrame(const std::uint8_t* payload, int length) override;
  void OnCaptureSentence(const char* text, int length) override;
  void OnCaptureFault(const char* line) override;

  int m_Fd = -1;
  CCaptureFramer m_Framer{*this};
};
