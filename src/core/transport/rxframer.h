// CRxFramer: the receive state machine that cuts the receiver's byte stream
// into binary frames and NMEA sentences, checks them, reports framing faults
// and dispatches each good message to its host in a fixed order. Bytes arrive
// in chunks of any size; the state carries over between chunks.
#pragma once

#include <cstdint>
#include <memory>

#include "monitor/link_counters.h"

class CData;

// What the framing asks of the source that owns it. Every operation has a
// do-nothing default so that a host overrides only what it has.
class IRxFramerHost {
 public:
  virtual ~IRxFramerHost() = default;

  // Start of every chunk: the raw bytes for the log, then notification 1032.
  virtual void LogRawData(const std::uint8_t* /*data*/, int /*length*/) {}
  virtual void NotifyDataArrived() {}

  // A diagnostic: the store holds it as a MID 255 error text while the views
  // are updated; then the same text with a newline goes to the log.
  virtual void ShowReport(CData& /*store*/) {}
  virtual void LogLine(const char* /*line*/) {}

  // Binary dispatch, in this order: relay, (decode), snapshots for the virtual
  // port, side effects, OnMessage, target-software detection.
  virtual void RelayBinary(bool /*fromAux*/, const std::uint8_t* /*payload*/, int /*length*/) {}
  virtual void UpdateVspSnapshots(CData& /*store*/) {}
  virtual void BinarySideEffects(CData& /*store*/) {}
  virtual void OnMessage(CData& /*store*/, const std::uint8_t* /*frame*/, int /*frameLength*/) {}
  virtual void DetectTargetSoftware() {}

  // NMEA dispatch, in this order: (decode), virtual port output, relay, side
  // effects, OnMessage, end of the detection request.
  virtual void WriteVsp(const std::uint8_t* /*sentence*/, int /*length*/) {}
  virtual void RelayNmea(bool /*fromAux*/, const char* /*text*/, int /*length*/) {}
  virtual void NmeaSideEffects(CData& /*store*/) {}
  virtual void EndTargetDetectionRequest() {}
};

class CRxFramer {
 public:
  // The serial framing and the TCP source's copy differ in their length
  // limit, their limit texts, the frame image and the dispatch order.
  enum class Variant { Serial, Tcp };

  enum State : std::int32_t {
    RxHunt = 0,
    RxSync2 = 1,
    RxLenHigh = 2,
    RxLenLow = 3,
    RxPayload = 4,
    RxSumHigh = 5,
    RxSumLow = 6,
    RxEnd1 = 7,
    RxEnd2 = 8,
    RxAfterNmea = 9,
    RxNmeaBody = 10,
    RxNmeaLf = 11,
  };

  static constexpr int kSerialLimit = 0x3F00;
  static constexpr int kTcpLimit = 100000;
  static constexpr int kMessageCapacity = kTcpLimit + 16;  // limit plus envelope
  static constexpr int kFrameCapacity = kMessageCapacity + 8;
  static constexpr int kMessageOffset = 4;  // the payload's place in the frame image

  // store: the source's own decoded-message store; host: its owner side.
  // The store tracks its changes from then on: its owner writes it only
  // through its methods (see CData::TrackChanges).
  CRxFramer(CData& store, IRxFramerHost& host, Variant variant = Variant::Serial);

  // Feeds bytes to the machine. A null pointer or a count of 0 or less does
  // nothing.
  void ProcessReceivedData(const std::uint8_t* data, long count);

  // Back to hunting with m_Synced cleared (port open, source start).
  void Reset();
  void Reset(bool isAux) {
    m_IsAux = isAux ? 1 : 0;
    Reset();
  }

  int Limit() const { return m_Variant == Variant::Serial ? kSerialLimit : kTcpLimit; }

  // A live source limits its reports: past the first few in a second the
  // faults are only counted, and EndSecond (its one-second tick) reports
  // them as one summary line. Without it every fault is reported.
  static constexpr int kReportsPerSecond = 5;
  void LimitReports(bool on) { m_LimitReports = on; }
  void EndSecond();

  // Receive state (public for the sources and the tests that inspect it).
  std::int32_t m_RxState = RxHunt;
  std::int32_t m_Synced = 0;
  std::uint8_t m_IsAux = 0;
  std::uint16_t m_RxLength = 0;
  std::uint16_t m_RxChecksum = 0;
  std::int32_t m_RxIndex = -1;

  // The health of the stream: bytes, messages, faults, resync, epoch gaps.
  zelvo::CLinkCounters& Counters() { return m_Counters; }
  const zelvo::CLinkCounters& Counters() const { return m_Counters; }

  const std::uint8_t* RxMessage() const { return m_RxMessage; }
  const std::uint8_t* RxFrame() const { return m_RxFrame.get(); }

 private:
  void HandleByte(std::uint8_t b);
  // Bulk steps for the states where most bytes go: each takes bytes from
  // [p, end) while their handling would be the plain one of HandleByte
  // (no report, no change of state but the last) and returns where it
  // stopped; the byte there, if any, goes to HandleByte.
  const std::uint8_t* SkipToStart(const std::uint8_t* p, const std::uint8_t* end);
  const std::uint8_t* TakePayload(const std::uint8_t* p, const std::uint8_t* end);
  const std::uint8_t* TakeSentence(const std::uint8_t* p, const std::uint8_t* end);
  void StartNmea();
  void DispatchBinary();
  void DispatchNmea();
  void Report(const char* text);
  void ReportWithDump(const char* header);
  // Whether a fault is reported one by one; if not, it is counted for the
  // summary. unknownChar: a byte that starts nothing.
  bool Admit(bool unknownChar);

  std::uint32_t m_RxSum = 0;  // running sum of the payload bytes
  bool m_LimitReports = false;
  int m_ReportsThisSecond = 0;
  std::uint64_t m_UnshownUnknown = 0;  // unknown chars not reported one by one
  std::uint64_t m_UnshownFaults = 0;   // other faults not reported one by one
  zelvo::CLinkCounters m_Counters;
  CData& m_Store;
  IRxFramerHost& m_Host;
  Variant m_Variant;
  // The frame image; the payload (or a sentence) is stored once, in its
  // place in the image: m_RxMessage points at byte 4 of it.
  std::unique_ptr<std::uint8_t[]> m_RxFrame;
  std::uint8_t* m_RxMessage;
};
