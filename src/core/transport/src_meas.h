// CSrc and CSrcMeas: the measured-data source that the document owns. It
// reads the data-source settings, builds the main (and optional auxiliary)
// source, receives every complete message from them, logs it and hands it to
// the document; it relays between the main and the auxiliary receiver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/receiver_reports.h"
#include "messages/cdata.h"
#include "output/session_bundle.h"
#include "settings/settings.h"
#include "transport/src_data.h"

class CIniFile;
class CSrcDataSerial;
class IClock;
class IDocumentSink;
class ILogSink;
class INmeaOutput;
class IPrompt;
namespace zelvo {
class IInitHost;
}

// Abstract source: a pause flag, a store, a name and the main source.
class CSrc {
 public:
  CSrc();
  virtual ~CSrc();
  virtual int Open() { return 1; }
  virtual void Close();
  virtual void SetPause(bool pause) { m_Pause = pause; }
  // Copies the message into the own store (only what changed, when it can).
  virtual int OnMessage(CData* store, const std::uint8_t* frame, int frameLength);
  virtual void Restart();

  bool Paused() const { return m_Pause; }
  CData& Store() { return *m_Store; }
  CSrcData* MainSource() const { return m_MainSource.get(); }

 protected:
  bool m_Pause = false;
  std::unique_ptr<CData> m_Store;
  std::string m_Name;
  std::unique_ptr<CSrcData> m_MainSource;
};

// What a concrete source is built from.
struct SourceSpec {
  enum class Kind { Serial, Tcp, Gpsd, TextLog, HexFile, BinaryFile, Random };
  Kind kind = Kind::Serial;
  std::string name;  // port, "TCP:..." or "gpsd://..." address, or file name
  std::string baud, dataBits, parity, stopBits;
  bool hardwareFlowControl = false;
  bool isAux = false;
};

// The kind of source a data-source record selects; an unknown Src gives false.
bool MainSourceSpec(const zelvo::CDataSrcSettings& settings, SourceSpec& spec);
bool AuxSourceSpec(const zelvo::CDataSrcSettings& settings, SourceSpec& spec);

// Builds the concrete source of a spec; null when this build has no such
// source. The transports add their classes here.
std::unique_ptr<CSrcData> CreateSource(const SourceSpec& spec, CSrcMeas* owner);

// A dialog that takes a reply from the receiver (the command dialogs).
class IReplyDialog {
 public:
  virtual ~IReplyDialog() = default;
  virtual void OnReply(const CData* reply) = 0;  // null: no reply came
  virtual void ShowStatus(const char* /*text*/) {}
};

// Everything CSrcMeas needs from the program.
struct SourceServices {
  CIniFile* ini = nullptr;
  IDocumentSink* document = nullptr;
  ILogSink* log = nullptr;
  IPrompt* prompt = nullptr;
  INmeaOutput* nmea = nullptr;       // the virtual port's feed, when there is one
  zelvo::IInitHost* init = nullptr;  // receiver initialisation and protocol switching
};

class CSrcMeas : public CSrc {
 public:
  using Factory = std::function<std::unique_ptr<CSrcData>(const SourceSpec&, CSrcMeas*)>;

  explicit CSrcMeas(SourceServices services);
  ~CSrcMeas() override;

  int Open() override;
  void Close() override;
  void SetPause(bool pause) override;
  int OnMessage(CData* store, const std::uint8_t* frame, int frameLength) override;

  // Binary relay: main to auxiliary forwards only MIDs 8, 56 and 232; the
  // other direction forwards everything.
  void RelayMainToAux(const std::uint8_t* payload, int length);
  void RelayAuxToMain(const std::uint8_t* payload, int length);
  // Text relay, sent without framing.
  void RelayTextMainToAux(const char* text, int length);
  void RelayTextAuxToMain(const char* text, int length);

  CSrcData* AuxSource() const { return m_AuxSource.get(); }
  // The playback of a recording: percent of the file played (-1 when the
  // main source is not a recording) and whether it reached the end. The end
  // stays known after the recording closed itself, until the next Open.
  int PlaybackPercent() const;
  bool PlaybackFinished() const;
  // The main source's warning that bytes arrive but no valid message; empty
  // when there is none (or no source).
  const std::string& NoMessageWarning() const;
  const SourceServices& Services() const { return m_Services; }
  const zelvo::CDataSrcSettings& DataSrc() const { return m_DataSrc; }

  // Replaces how sources are built (tests).
  void SetFactory(Factory factory) { m_Factory = std::move(factory); }

  // Pending-response countdowns, ticked by every serial delivery tick.
  static constexpr int kPendingReplies = 9;
  static constexpr int kReplyTicks = 60;
  // A dialog waits for the reply with this MID (and SID, or -1 for any); sets
  // the countdown to 60 ticks.
  void ExpectReply(int slot, int mid, int sid, IReplyDialog* dialog);
  void TickPendingReplies();
  // Every decoded binary message: marks awaited replies and hands the
  // dead-reckoning sensor parameters to their dialog.
  void OnBinaryReply(const CData& message, bool live);
  void SetDrSensorDialog(IReplyDialog* dialog) { m_DrSensorDialog = dialog; }
  // What the receiver behind the main source has told about itself; fed by
  // every live binary message of the main source and every command it sends.
  zelvo::CReceiverReports& Reports() { return m_Reports; }
  const zelvo::CReceiverReports& Reports() const { return m_Reports; }
  void OnMainMessage(const CData& message);
  // The receiver's fix, when its last one is recent.
  std::optional<zelvo::ReceiverFix> CurrentFix() const;
  int Countdown(int slot) const { return m_Pending[static_cast<std::size_t>(slot)].countdown; }

  // Repeating poll of the low-power dialog: state 1 waits for OkToSend, then
  // polls the navigation parameters every 60 ticks until the reply arrives.
  void StartRepeatingPoll(IReplyDialog* dialog);
  // The dialog closes: its poll ends and it is handed nothing more.
  void StopRepeatingPoll(IReplyDialog* dialog);
  void TickRepeatingPoll(bool okToSend);
  int RepeatingPollState() const { return m_PollState; }

  // Receiver initialisation and protocol switching. They run on the
  // user-interface thread; waits are steps handed to the host's RunLater.
  //
  // Action > Initialize Data Source: the dialog, the initialisation and,
  // after a factory reset, the program's port following to the factory rate.
  void InitReceiver();
  // Builds and sends the initialisation from the stored settings (binary, or
  // the NMEA form in NMEA mode). True when it was written now.
  bool SetRcvrInitEx();
  // The program's port only. False (and nothing done) when it already runs
  // at these settings.
  bool ChangeBaudRate(int rate, const std::string& parity, const std::string& stopBits);
  // 2: to NMEA (with the NMEA Setup dialog), 3: back to binary. True when the
  // switch went out or is held for later.
  bool SwitchProtocol(int type);
  // The continuation once the switch went out: 500 ms later the port
  // follows the receiver.
  void OnProtocolSwitched(int type);
  // Finds the receiver: listens at each rate in turn (the current one
  // first) for a valid message. A receiver found in binary stays at its
  // rate and the port follows; one found in NMEA is switched to binary at
  // 57600. When none is heard, every rate gets the sentence that switches to
  // binary at 57600 and then MID 134 at 57600, and the port ends at 57600.
  // Progress and the result go to the status bar and the Error view. One
  // step at a time.
  void SynchroniseProtocolAndBaud();
  bool Synchronising() const { return m_Sync.phase != SyncPhase::Idle; }
  // The result of the last synchronisation ("Receiver found: ..." or "No
  // receiver answered at any baud rate"); empty before the first.
  const std::string& SyncResult() const { return m_SyncResult; }

  // A command that moves the receiver's port (MID 134, the UART
  // configuration) went out or is held. Once the receiver acknowledges it
  // the program's port follows to the new settings; a refusal keeps the
  // port, and so does silence while valid messages still come at the old
  // speed. Silence with nothing valid means the receiver moved anyway: the
  // port follows. Empty strings keep the current data bits, parity or stop
  // bits.
  void FollowSpeedChange(int mid, long baud, const std::string& dataBits, const std::string& parity,
                         const std::string& stopBits);
  bool FollowingSpeedChange() const { return m_Follow.mid >= 0; }
  // Every binary message of the main source: the answer to that command.
  void OnSpeedChangeReply(const CData& message);
  // The port moved to follow the receiver: if nothing valid arrives within
  // 3 s the synchronisation runs, and says why.
  void CheckSpeedAfterChange();
  // MID 134 with the baud rate and the current port's bits and parity.
  bool SendSetSerialPort(long baud, const std::string& dataBits, const std::string& parity,
                         const std::string& stopBits);
  void HotStart();
  void ColdStart();
  // The periodic re-initialisation, without a dialog.
  void PeriodicReinit();
  // Action > Switch KC2x SW Config.
  void SwitchKc2xConfig();
  // The receiver's map-matching feedback (MID 172 SID 80, live) is answered.
  void AnswerMapMatchingFeedback(const zelvo::MmfStatusRecord& received);
  // The baud rate switched away from when the receiver went to NMEA.
  const std::string& SwitchBackBaud() const { return m_SwitchBackBaud; }
  void SetInitClock(const IClock* clock);

  // Whether a measured-data source with this address and serial number still
  // exists (for steps that run later, perhaps from another thread).
  std::uint64_t Serial() const { return m_Serial; }
  static bool Alive(const CSrcMeas* meas, std::uint64_t serial);
  static std::uint64_t SerialOf(const CSrcMeas* meas);  // 0 when gone

 private:
  enum class Sent { Written, Held, NotSent };
  CSrcDataSerial* SerialMain() const;
  bool CanSend() const;  // the main source is a serial-family source
  Sent SendBinary(const std::vector<std::uint8_t>& payload);
  Sent SendSentence(const std::string& text);
  Sent SendRcvrInit();
  void LogText(const char* text) const;
  void Warn(const char* viewText, const char* logLine) const;
  void ReloadDataSrc();
  void SaveDataSrc();
  void Reopen();
  void RunLater(int delayMs, std::function<void()> job);
  void FinishProtocolSwitch(int type);
  void SyncStep();
  // ChangeBaudRate for a command that moved the receiver: then the check.
  bool FollowTo(int rate, const std::string& parity, const std::string& stopBits);
  void FollowNow();
  void FollowTimedOut(std::uint64_t generation);
  void SpeedCheck(std::uint64_t generation);
  void Tell(const std::string& text) const;      // Error view and status bar
  void Progress(const std::string& text) const;  // status bar only
  // Messages the main source counted since it opened (0 without one).
  std::uint64_t MainMessages(std::uint64_t* frames = nullptr, std::uint64_t* bytes = nullptr) const;
  void SyncOpenAt(const std::string& rate);
  void SyncFinish(const std::string& result);

  struct Pending {
    int countdown = 0;
    int mid = -1;
    int sid = -1;
    bool arrived = false;
    IReplyDialog* dialog = nullptr;
    std::unique_ptr<CData> reply;
  };
  std::unique_ptr<CSrcData> Build(const SourceSpec& spec);
  // A playback file that is a session bundle: its capture unpacked and spec
  // turned to it. False (said on the prompt) when the bundle is damaged.
  bool UnpackBundle(SourceSpec& spec);

  SourceServices m_Services;
  Factory m_Factory;
  zelvo::CDataSrcSettings m_DataSrc;
  std::unique_ptr<CSrcData> m_AuxSource;
  // Sources closed from inside one of their own calls (the end of data comes
  // from the source's timer tick): kept until the next Open or Close, so that
  // the source can return safely.
  std::vector<std::unique_ptr<CSrcData>> m_Retired;
  // The capture of a session bundle being played back, unpacked.
  zelvo::CBundleCapture m_Bundle;
  int m_Dispatching = 0;         // OnMessage calls in progress
  bool m_PlaybackEnded = false;  // a recording ended and closed itself
  std::array<Pending, kPendingReplies> m_Pending;
  int m_PollState = 0;
  int m_PollCountdown = 0;
  bool m_PollReplyArrived = false;
  IReplyDialog* m_PollDialog = nullptr;
  IReplyDialog* m_DrSensorDialog = nullptr;
  std::unique_ptr<CData> m_PollReply;
  zelvo::CReceiverReports m_Reports;

  const IClock* m_InitClock;
  std::string m_SwitchBackBaud;
  bool m_NmeaDebugRequested = false;
  enum class SyncPhase { Idle, Listen, SwitchNmea, Sweep, Verify };
  struct SyncState {
    SyncPhase phase = SyncPhase::Idle;
    std::vector<std::string> rates;  // listening order
    int index = 0;                   // rate (Listen) or step (Sweep) in progress
    int polls = 0;                   // 100 ms polls at this step
    std::string foundRate;           // where an NMEA receiver was heard
  };
  SyncState m_Sync;
  std::string m_SyncResult;
  struct FollowState {
    int mid = -1;  // -1: none awaited
    bool acked = false;
    long baud = 0;
    std::string dataBits, parity, stopBits;
    std::uint64_t messagesAtSend = 0;
    std::uint64_t generation = 0;
  };
  FollowState m_Follow;
  std::uint64_t m_FollowGeneration = 0;
  std::uint64_t m_SpeedCheckGeneration = 0;
  std::uint64_t m_Serial;
};
