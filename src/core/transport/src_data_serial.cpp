/*
 * Drives a receiver over a serial port. Open starts the port and a one-second housekeeping timer.
 * Received bytes pass through ProcessReceivedData into the framer, which calls back through
 * FramerHost for logging, relays, side effects and delivery to the owner. Each tick runs health
 * counting, periodic reinit, two countdowns and the one-time target prompt. Binary and NMEA
 * commands are framed here and go through Transmit, which may hold them until sending is allowed.
 * Each one is then recorded on the command timeline.
 */
#include "transport/src_data_serial.h"

#include <cstdio>
#include <cstring>

#include "messages/frame.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/port_names.h"
#include "transport/send_path.h"
#include "transport/source_address.h"
#include "vsp/nmea_output.h"

namespace {

SourceServices ServicesOf(CSrcMeas* owner) {
  return owner != nullptr ? owner->Services() : SourceServices{};
}

constexpr const char* kBinaryRefused =
    "ZelvoDemo::SendData OkToSend=FALSE, attempt to buffer ZelvoBinary message for later output "
    "failed.";
constexpr const char* kNmeaRefused =
    "ZelvoDemo::SendData OkToSend=FALSE, attempt to buffer NMEA message for later output failed.";
constexpr const char* kNmeaHeld =
    "\nZelvoDemo::SendNMEAData m_SerCom.m_OkToSend=FALSE, attempting to buffer NMEA message for "
    "later output...\n";

}  // namespace

CSrcDataSerial::CSrcDataSerial(CSrcMeas* owner, const SourceSpec& spec)
    : CSrcDataSerial(owner, spec, CRxFramer::Variant::Serial) {}

// Only the Serial variant resolves the name as a port name; other variants keep the spec's name as
// given.
CSrcDataSerial::CSrcDataSerial(CSrcMeas* owner, const SourceSpec& spec, CRxFramer::Variant variant)
    : CSrcData(owner, variant == CRxFramer::Variant::Serial ? zelvo::ResolvePortName(spec.name)
                                                            : spec.name),
      m_Settings{spec.baud, spec.dataBits, spec.parity, spec.stopBits,
                 spec.hardwareFlowControl ? "ON" : "OFF"},
      m_Framer(m_Data, m_Host, variant),
      m_SerCom(ServicesOf(owner)) {}

CSrcDataSerial::~CSrcDataSerial() {
  CSrcDataSerial::Close();
}

IDocumentSink* CSrcDataSerial::Document() const {
  return m_Owner != nullptr ? m_Owner->Services().document : nullptr;
}
ILogSink* CSrcDataSerial::Log() const {
  return m_Owner != nullptr ? m_Owner->Services().log : nullptr;
}
IPrompt* CSrcDataSerial::Prompt() const {
  return m_Owner != nullptr ? m_Owner->Services().prompt : nullptr;
}
void CSrcDataSerial::ShowMessage(const char* text) const {
  if (IPrompt* prompt = Prompt()) prompt->MessageBox(text, "ZelvoDemo", IPrompt::kOk);
}

int CSrcDataSerial::Open(const char* name) {
  if (name != nullptr && name[0] != '\0') m_Name = zelvo::ResolvePortName(name);
  // Reopening closes first, so neither the port nor the timer is opened twice.
  if (m_Open) Close();
  // A port that cannot be meant (empty, or with white space in it) is
  // refused with its reason rather than tried.
  if (const std::string refused = zelvo::SourceAddressError(m_Name); !refused.empty()) {
    ShowMessage(refused.c_str());
    return 0;
  }
  const std::string error = m_SerCom.Open(this, m_Name, m_Settings);
  if (!error.empty()) {
    ShowMessage(error.c_str());
    return 0;
  }
  m_TimerHandle = StartTimer(kTimerHousekeeping, 1000);
  m_Framer.Reset();
  StartWatching(m_Settings.baud);
  // Periodic reinit counts its interval from this open.
  m_LastReinitMs = m_Clock->NowMs();
  m_Open = true;
  // The first successful open is not a reconnect; each later one adds one to the reconnect count.
  if (m_OpenedBefore) m_Framer.Counters().AddReconnect();
  m_OpenedBefore = true;
  return 1;
}

void CSrcDataSerial::Start(bool isAux) {
  m_Framer.Reset(isAux);
}

// Can be called again: the timer and port are released only while held, and the timeline hears of
// the close each time.
int CSrcDataSerial::Close() {
  if (m_TimerHandle > 0) {
    StopTimer(m_TimerHandle);
    m_TimerHandle = 0;
  }
  if (m_Open) {
    m_SerCom.Close();
    m_Open = false;
  }
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline()) timeline->OnSourceClosed(this);
  return 1;
}

CSrcDataSerial::SendResult CSrcDataSerial::Transmit(const std::uint8_t* bytes, int count,
                                                    bool isAux, const char* heldLine,
                                                    const char* refusedLine) {
  const CSerialComm::Send result = m_SerCom.SendOrHold(bytes, count, isAux, heldLine, refusedLine);
  // Remembered so a held command can be told apart from a written one.
  m_LastSendHeld = result == CSerialComm::Send::Held;
  switch (result) {
    case CSerialComm::Send::Written:
      return SendResult::Written;
    case CSerialComm::Send::Held:
      return SendResult::Held;
    case CSerialComm::Send::Refused:
      break;
  }
  return SendResult::Refused;
}

void CSrcDataSerial::RecordSend(bool nmea, const std::uint8_t* bytes, int count,
                                SendResult result) {
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline())
    timeline->OnSend(this, m_Framer.m_IsAux != 0, nmea, bytes, count, result);
}

void CSrcDataSerial::NoteHeldReleased() {
  zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline();
  // The timeline hears of a release only while it waits for one and nothing is held any more.
  if (timeline != nullptr && timeline->Waiting() && m_SerCom.HeldSize() == 0)
    timeline->OnReleased(this);
}

void CSrcDataSerial::StartWatching(const std::string& baud) {
  m_Framer.LimitReports(true);
  // The watch starts again from the present totals, so messages counted earlier do not satisfy it.
  m_NoMessage.Reset(m_Clock->NowMs(), m_Framer.Counters().Totals(), baud);
}

void CSrcDataSerial::HealthTick() {
  const std::int64_t now = m_Clock->NowMs();
  m_Framer.Counters().Tick(now);
  m_Framer.EndSecond();
  // Only the receiver's own port has a speed to synchronise. The status
  // bar's link field reads the warning from the source while it stands.
  const zelvo::CNoMessageWatch::Event event = m_NoMessage.Tick(now, m_Framer.Counters().Totals());
  IDocumentSink* doc = Document();
  // The warning reaches the views only at the moment the watch raises it, and only for the main
  // port.
  if (m_Framer.m_IsAux == 0 && doc != nullptr && event == zelvo::CNoMessageWatch::Event::Raised)
    doc->ReportText(m_NoMessage.Warning().c_str());
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline()) {
    NoteHeldReleased();  // also what a "Send Now" or a mode change let go
    timeline->Tick();
  }
}

bool CSrcDataSerial::SendData(const std::uint8_t* payload, int length) {
  // Empty input is refused silently; a payload that is too long is refused with a message box.
  if (payload == nullptr || length <= 0) return false;
  if (length > kMaxPayload) {
    ShowMessage("Zelvo message length exceeds maximum limit (992).");
    return false;
  }
  // Room for the largest payload plus the frame overhead that BuildFrame adds.
  std::uint8_t frame[kMaxPayload + zelvo::kFrameOverhead];
  const std::size_t n =
      zelvo::BuildFrame(payload, static_cast<std::size_t>(length), frame, sizeof frame);
  const SendResult r =
      Transmit(frame, static_cast<int>(n), m_Framer.m_IsAux != 0, nullptr, kBinaryRefused);
  RecordSend(false, frame, static_cast<int>(n), r);
  // The reports hear of a command only from the main source, and only when it was written or held.
  if (r != SendResult::Refused && m_Owner != nullptr && m_Owner->MainSource() == this)
    m_Owner->Reports().OnCommandSent(payload, length);
  // A held command returns false, though it may still go out later.
  return r == SendResult::Written;
}

bool CSrcDataSerial::SendNMEAData(const char* text, int length) {
  return SendNMEAData(text, length, false);
}

bool CSrcDataSerial::SendNMEAData(const char* text, int length, bool addFraming) {
  if (text == nullptr) return false;
  // A negative length means the text ends at its NUL.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (length == 0) return false;
  if (length > kMaxNmea) {
    ShowMessage("NMEA message length exceeds maximum limit (990).");
    return false;
  }
  char sentence[kMaxNmea + 8];
  int n = 0;
  if (addFraming) {
    const std::uint8_t sum = zelvo::NmeaChecksum(text, static_cast<std::size_t>(length));
    // The text is wrapped as "$text*HH\r\n", with HH its NMEA checksum in two upper-case hex
    // digits. The eight spare bytes of the buffer cover the seven added characters, the NUL
    // included.
    n = std::snprintf(sentence, sizeof sentence, "$%.*s*%02X\r\n", length, text, sum);
  } else {
    // Without framing the bytes go out exactly as given, so any $, checksum or line end must
    // already be in text.
    std::memcpy(sentence, text, static_cast<std::size_t>(length));
    n = length;
  }
  // NMEA commands always go out as main-port lines.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sentence);
  const SendResult r = Transmit(bytes, n, false, kNmeaHeld, kNmeaRefused);
  RecordSend(true, bytes, n, r);
  return r == SendResult::Written;
}

void CSrcDataSerial::OkToSendModeCheck() {
  m_SerCom.OnAnyMessage();
  NoteHeldReleased();
}
void CSrcDataSerial::SetOkToSend(bool ok) {
  m_SerCom.SetOkToSend(ok);
  NoteHeldReleased();
}

void CSrcDataSerial::ProcessReceivedData(const std::uint8_t* data, long count) {
  if (count > 0) NoteBytes();
  const std::uint64_t before = m_Framer.Counters().Totals().Messages();
  m_Framer.ProcessReceivedData(data, count);
  // A valid message: the link is up, and a later outage starts with the
  // shortest pause again.
  if (m_Framer.Counters().Totals().Messages() != before) m_SerCom.OnValidMessage();
}

void CSrcDataSerial::Housekeeping() {
  if (m_Owner == nullptr) return;
  m_Owner->TickPendingReplies();
  // The repeating poll goes to the main receiver; its port ticks it.
  if (m_Framer.m_IsAux == 0) m_Owner->TickRepeatingPoll(m_SerCom.OkToSend());
}

void CSrcDataSerial::PeriodicReinit() {
  zelvo::IReceiverControl* control = zelvo::ReceiverControl();
  const int interval = control != nullptr ? control->ReinitIntervalSeconds() : 0;
  if (interval <= 0) return;
  const std::int64_t now = m_Clock->NowMs();
  // With an interval of 300 s, the reinit runs once at least 300000 ms have passed since the open
  // or the previous reinit.
  if (now - m_LastReinitMs < static_cast<std::int64_t>(interval) * 1000) return;
  m_LastReinitMs = now;
  if (m_Owner == nullptr) return;
  control->PeriodicReinit(*m_Owner);
  if (CIniFile* ini = m_Owner->Services().ini) {
    zelvo::CRcvrInitSettings init;
    init.Load(*ini);
    // A nonzero seaBits arms the countdown at 4. The same tick's DisableBroadcastEphTick lowers it
    // to 3, the next ticks to 2 and 1, and the command goes out on the third tick after the
    // reinit.
    if (init.seaBits != 0) m_DisableBroadcastEph = 4;
  }
}

void CSrcDataSerial::DisableBroadcastEphTick() {
  if (m_DisableBroadcastEph > 1) {
    --m_DisableBroadcastEph;
  } else if (m_DisableBroadcastEph == 1) {
    static const std::uint8_t kDisableBroadcastEph[] = {0xE8, 0xFF, 0x01, 0x00, 0x00, 0x00};
    SendData(kDisableBroadcastEph, sizeof kDisableBroadcastEph);
    LogLine("ZelvoDemo: Sent DisableBroadcastEph ZelvoBinary Message: 0xE8, SubID: 0xFF\n");
  }
}

void CSrcDataSerial::PostCountdownTick() {
  // A value of n counts down one per tick. The notification comes on the n-th tick, and the
  // countdown then rests at 0.
  if (m_PostCountdown > 1) {
    --m_PostCountdown;
  } else if (m_PostCountdown == 1) {
    if (IDocumentSink* doc = Document()) doc->Notify(kNotifyEphemerisDone, nullptr);
    m_PostCountdown = 0;
  }
}

void CSrcDataSerial::OnTimer(int code) {
  // m_InTick stops a tick from running inside another one, and Leave clears the flag on every way
  // out of this method.
  if (code != kTimerHousekeeping || m_InTick) return;
  m_InTick = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{m_InTick};

  HealthTick();
  PeriodicReinit();
  DisableBroadcastEphTick();

  PostCountdownTick();

  zelvo::IReceiverControl* control = zelvo::ReceiverControl();
  if (!m_PromptShown && control != nullptr && m_Framer.m_Synced != 0 &&
      control->WantsTargetPrompt() && ++m_PromptTicks >= 6) {
    m_PromptShown = true;
    control->ShowTargetPrompt();
  }
}

void CSrcDataSerial::ShowFramingReport(CData& store) {
  if (IDocumentSink* doc = Document()) doc->UpdateViews(kHintMessage, &store);
}

// The framing's host.

void CSrcDataSerial::FramerHost::LogRawData(const std::uint8_t* data, int length) {
  if (ILogSink* log = m_Source.Log()) log->WriteRawData(data, length);
}

void CSrcDataSerial::FramerHost::NotifyDataArrived() {
  if (IDocumentSink* doc = m_Source.Document()) doc->Notify(kNotifyDataArrived, nullptr);
}

void CSrcDataSerial::FramerHost::ShowReport(CData& store) {
  m_Source.ShowFramingReport(store);
}

void CSrcDataSerial::FramerHost::LogLine(const char* line) {
  m_Source.LogLine(line);
}

void CSrcDataSerial::FramerHost::RelayBinary(bool fromAux, const std::uint8_t* payload,
                                             int length) {
  CSrcMeas* owner = m_Source.m_Owner;
  if (owner == nullptr) return;
  // Binary payloads cross to the other receiver: aux data to the main one, main data to the aux
  // one.
  if (fromAux)
    owner->RelayAuxToMain(payload, length);
  else
    owner->RelayMainToAux(payload, length);
}

void CSrcDataSerial::FramerHost::BinarySideEffects(CData&) {
  // The timeline sees the received message before the side effects run; the true passed on marks
  // it as a live message.
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline(); timeline && timeline->Waiting())
    timeline->OnBinaryMessage(&m_Source, m_Source.m_Framer.RxMessage(),
                              m_Source.m_Framer.m_RxLength);
  m_Source.RunBinarySideEffects(true);
}

void CSrcDataSerial::FramerHost::OnMessage(CData& store, const std::uint8_t* frame,
                                           int frameLength) {
  if (m_Source.m_Owner != nullptr) m_Source.m_Owner->OnMessage(&store, frame, frameLength);
}

void CSrcDataSerial::FramerHost::DetectTargetSoftware() {
  IDocumentSink* doc = m_Source.Document();
  // Nothing goes out unless the document starts detection and the source has an owner. The poll
  // then goes as an ordinary binary command.
  if (doc == nullptr || !doc->StartTargetDetection() || m_Source.m_Owner == nullptr) return;
  static const std::uint8_t kPollSoftwareVersion[] = {132, 0};
  m_Source.SendData(kPollSoftwareVersion, sizeof kPollSoftwareVersion);
}

INmeaOutput* CSrcDataSerial::FramerHost::NmeaOut() const {
  // Only the receiver's own data feeds the virtual port, never the
  // auxiliary source's.
  const CSrcMeas* owner = m_Source.m_Owner;
  if (owner == nullptr || m_Source.m_Framer.m_IsAux != 0) return nullptr;
  return owner->Services().nmea;
}

void CSrcDataSerial::FramerHost::UpdateVspSnapshots(CData& store) {
  if (INmeaOutput* out = NmeaOut()) out->OnBinaryMessage(store);
}

void CSrcDataSerial::FramerHost::WriteVsp(const std::uint8_t* sentence, int length) {
  if (INmeaOutput* out = NmeaOut()) out->OnSentence(sentence, length);
}

void CSrcDataSerial::FramerHost::RelayNmea(bool fromAux, const char* text, int length) {
  CSrcMeas* owner = m_Source.m_Owner;
  if (owner == nullptr || text == nullptr || length < 0) return;
  const CSrcData* target = fromAux ? owner->MainSource() : owner->AuxSource();
  // Text is relayed only to a serial-family source on the other side: the main source for aux
  // data, the aux source for main data.
  if (target == nullptr || !target->IsSerialFamily()) return;
  // The sentence is passed on complete, with its line end.
  std::string& line = m_Source.m_RelayLine;
  line.assign(text, static_cast<std::size_t>(length));
  line += "\r\n";
  if (fromAux)
    owner->RelayTextAuxToMain(line.data(), static_cast<int>(line.size()));
  else
    owner->RelayTextMainToAux(line.data(), static_cast<int>(line.size()));
}

void CSrcDataSerial::FramerHost::NmeaSideEffects(CData&) {
  if (zelvo::CCommandTimeline* timeline = zelvo::CommandTimeline(); timeline && timeline->Waiting())
    timeline->OnNmeaSentence(&m_Source,
                             reinterpret_cast<const char*>(m_Source.m_Framer.RxMessage()),
                             m_Source.m_Framer.m_RxIndex + 1);
  m_Source.RunNmeaSideEffects();
}

void CSrcDataSerial::FramerHost::EndTargetDetectionRequest() {
  if (IDocumentSink* doc = m_Source.Document()) doc->EndTargetDetectionRequest();
}
