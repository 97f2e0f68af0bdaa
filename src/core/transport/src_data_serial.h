// CSrcDataSerial: a receiver on a serial port as a data source. It owns the
// port (CSerialComm) and the receive framing, frames and sends the commands
// (holding them while the receiver withholds OkToSend), and runs the
// one-second housekeeping tick.
#pragma once

#include <cstdint>
#include <string>

#include "monitor/command_timeline.h"
#include "monitor/no_message_watch.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "transport/rxframer.h"
#include "transport/serial_comm.h"
#include "transport/src_data.h"
#include "transport/src_meas.h"

class CSrcDataSerial : public CSrcData, public CSerialCommClient, public CTimerClient {
 public:
  static constexpr int kMaxPayload = 992;
  static constexpr int kMaxNmea = 990;

  // spec.name is the port setting (a path, COMn or a name in /dev).
  CSrcDataSerial(CSrcMeas* owner, const SourceSpec& spec);
  ~CSrcDataSerial() override;

  int Open(const char* name) override;
  void Start(bool isAux) override;
  int Close() override;

  bool IsSerialFamily() const override { return true; }
  // A binary payload (MID first), framed here; true when written now.
  bool SendData(const std::uint8_t* payload, int length) override;
  // A text sent exactly as passed (the relays pass complete sentences).
  bool SendNMEAData(const char* text, int length) override;
  // With addFraming the text is the sentence between '$' and '*': the '$',
  // the checksum and CR LF are added. A negative length means up to the NUL.
  bool SendNMEAData(const char* text, int length, bool addFraming);
  const std::string& NoMessageWarning() const override { return m_NoMessage.Warning(); }
  // Whether the last command sent was held for later (OkToSend FALSE).
  bool LastSendHeld() const { return m_LastSendHeld; }

  // CSerialCommClient
  void ProcessReceivedData(const std::uint8_t* data, long count) override;
  void Housekeeping() override;
  bool IsReceiverLink() const override { return true; }
  CSrcMeas* CommOwner() const override { return m_Owner; }

  // The one-second tick (code 1033).
  void OnTimer(int code) override;

  // Set to 4 by the command dialogs (0 = off): counts down, then sends the
  // Disable Broadcast Ephemeris command every tick.
  void SetDisableBroadcastEphCountdown(int value) { m_DisableBroadcastEph = value; }
  int DisableBroadcastEphCountdown() const { return m_DisableBroadcastEph; }
  // Set to 4 by the ephemeris poll: counts down, then notifies 1036 once.
  void SetPostCountdown(int value) { m_PostCountdown = value; }
  int PostCountdown() const { return m_PostCountdown; }

  // Down while the port is gone, and after it is re-opened until a valid
  // message arrives; the attempt is the re-open's.
  bool LinkDown() const override { return m_Open && m_SerCom.LinkDown(); }
  int ReconnectAttempt() const override { return m_Open ? m_SerCom.ReconnectAttempt() : 0; }

  CSerialComm& SerCom() { return m_SerCom; }
  CRxFramer& Framer() { return m_Framer; }
  zelvo::CLinkCounters* LinkCounters() override { return &m_Framer.Counters(); }
  const SerialSettings& Settings() const { return m_Settings; }

 protected:
  CSrcDataSerial(CSrcMeas* owner, const SourceSpec& spec, CRxFramer::Variant variant);

  // Puts bytes on the wire (or holds them).
  using SendResult = zelvo::CCommandTimeline::Send;
  virtual SendResult Transmit(const std::uint8_t* bytes, int count, bool isAux,
                              const char* heldLine, const char* refusedLine);
  // The command timeline's view of the send path: what went (or was held),
  // what the held data released, the one-second tick.
  void RecordSend(bool nmea, const std::uint8_t* bytes, int count, SendResult result);
  void NoteHeldReleased();
  void HealthTick();
  // The source opened: the framing limits its reports, and the watch for
  // bytes without a valid message starts (baud: the speed, empty for TCP).
  void StartWatching(const std::string& baud);
  // A framing diagnostic: the store holds it as a MID 255 error text.
  virtual void ShowFramingReport(CData& store);

  void OkToSendModeCheck() override;
  void SetOkToSend(bool ok) override;

  // Step 1 of the one-second tick (the TCP source runs it on its delivery
  // tick) and step 2.
  void PeriodicReinit();
  void DisableBroadcastEphTick();
  // The ephemeris poll's countdown: notifies 1036 when it runs out.
  void PostCountdownTick();

  IDocumentSink* Document() const;
  ILogSink* Log() const;
  IPrompt* Prompt() const;
  void ShowMessage(const char* text) const;

  // The framing's host: relays and side effects through this source.
  class FramerHost : public IRxFramerHost {
   public:
    explicit FramerHost(CSrcDataSerial& source) : m_Source(source) {}
    void LogRawData(const std::uint8_t* data, int length) override;
    void NotifyDataArrived() override;
    void ShowReport(CData& store) override;
    void LogLine(const char* line) override;
    void RelayBinary(bool fromAux, const std::uint8_t* payload, int length) override;
    void BinarySideEffects(CData& store) override;
    void OnMessage(CData& store, const std::uint8_t* frame, int frameLength) override;
    void DetectTargetSoftware() override;
    void UpdateVspSnapshots(CData& store) override;
    void WriteVsp(const std::uint8_t* sentence, int length) override;
    void RelayNmea(bool fromAux, const char* text, int length) override;
    void NmeaSideEffects(CData& store) override;
    void EndTargetDetectionRequest() override;

   private:
    INmeaOutput* NmeaOut() const;
    CSrcDataSerial& m_Source;
  };

  SerialSettings m_Settings;
  FramerHost m_Host{*this};
  CRxFramer m_Framer;
  CSerialComm m_SerCom;
  zelvo::CNoMessageWatch m_NoMessage;
  int m_TimerHandle = 0;  // the one-second tick
  bool m_Open = false;
  bool m_OpenedBefore = false;  // a further Open is a reconnection
  bool m_InTick = false;
  int m_DisableBroadcastEph = 0;
  int m_PostCountdown = 0;
  bool m_LastSendHeld = false;
  int m_PromptTicks = 0;
  bool m_PromptShown = false;
  std::int64_t m_LastReinitMs = 0;
  std::string m_RelayLine;  // reused for every relayed sentence
};
