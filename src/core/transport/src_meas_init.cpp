// The measured-data source's receiver initialisation and protocol
// switching: they change how the receiver talks and make the program's own
// port follow it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/receiver_init.h"
#include "transport/send_path.h"
#include "transport/src_data_serial.h"
#include "transport/src_meas.h"

namespace {

// FinishProtocolSwitch runs this long after the switch command was written, and only if the source
// still passes Alive by then.
constexpr int kSwitchWaitMs = 500;  // before the port follows a protocol switch
// Between two rates of the synchronisation, so that what was sent has left
// the line before the port changes speed.
constexpr int kSyncStepMs = 100;
// The sweep picks its rate by index modulo the count, so each rate is visited twice: first with
// the NMEA switch sentence, then with the binary serial-port command. For example, step 13 opens
// 9600 and sends the binary command.
constexpr const char* kSyncRates[] = {"1200",  "2400",  "4800",   "9600",   "19200",
                                      "38400", "57600", "115200", "230400", "460800"};
// The count comes from the array size, ten here. The sweep therefore has 2 * 10 = 20 steps, each
// followed by a kSyncStepMs pause.
constexpr int kSyncRateCount = static_cast<int>(sizeof kSyncRates / sizeof kSyncRates[0]);
// Both sweep halves and the NMEA switch from the listen phase ask for this rate, and the Verify
// phase listens only here.
constexpr const char* kSyncTarget = "57600";
// Where the synchronisation listens first, after the current rate.
constexpr const char* kListenOrder[] = {"57600", "115200", "38400",  "19200", "9600",
                                        "4800",  "230400", "460800", "2400",  "1200"};
// Prefix of every status line that SyncOpenAt shows.
constexpr const char* kSyncName = "Synchronize Protocol & Baud Rate";
// Every synchronisation poll count below is a multiple of this interval.
constexpr int kSyncPollMs = 100;
constexpr int kListenPolls = 15;  // 1.5 s at each rate: a receiver talks every second
constexpr int kSilentPolls = 12;  // not a single byte in 1.2 s: nobody talks at all
// Verify resets the count to zero and gives up when the increment reaches 28, so it makes 28
// checks, about 2.8 s.
constexpr int kVerifyPolls = 28;  // under 3 s for the receiver to speak at its new rate
// A speed change: the answer awaited, the receiver's moment to move, and the
// time the port gives the receiver at its new speed.
constexpr int kFollowWaitMs = 3000;
constexpr int kFollowSettleMs = 100;
// If SpeedCheck finds no valid message counted this long after a reopen, it starts the
// synchronisation.
constexpr int kSpeedCheckMs = 3000;

// Targets 4, 7 and 10 take DrInit instead of the standard binary initialisation, both in
// InitReceiver (outside NMEA mode) and in PeriodicReinit.
bool IsDrFamily(int t) {
  return t == 4 || t == 7 || t == 10;
}

// Parses a leading decimal number and narrows it to int. strtol gives 0 when no digit leads, so
// "8" yields 8 and "x" yields 0.
int ToInt(const std::string& s) {
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

}  // namespace

namespace zelvo {

// Target 10 gives 115200. Targets 5 to 9 and 11 to 13 give 57600. Every other value, including 4,
// gives 38400; for example, target 7 gives 57600.
int FactoryBaud(int target) {
  if (target == 10) return 115200;
  if ((target >= 5 && target <= 9) || (target >= 11 && target <= 13)) return 57600;
  return 38400;
}

// The continuations arrive on a worker thread: the source is only looked up
// (it may be gone), and the work is handed to the user-interface thread.
void CReceiverControl::OnProtocolSwitched(CSrcMeas& owner, int type) {
  // The pointer is paired with the serial read now. The queued job runs only if Alive accepts that
  // pair, so a source that is gone is never touched.
  CSrcMeas* meas = &owner;
  const std::uint64_t serial = CSrcMeas::SerialOf(meas);
  m_Host.RunLater(0, [meas, serial, type] {
    if (CSrcMeas::Alive(meas, serial)) meas->OnProtocolSwitched(type);
  });
}

// The change is captured by value into the job. A speed check is scheduled only when
// ChangeBaudRate reports that the settings really changed.
void CReceiverControl::OnDeferredBaudChange(CSrcMeas& owner, const PendingBaudChange& change) {
  CSrcMeas* meas = &owner;
  const std::uint64_t serial = CSrcMeas::SerialOf(meas);
  m_Host.RunLater(0, [meas, serial, change] {
    if (CSrcMeas::Alive(meas, serial) &&
        meas->ChangeBaudRate(change.baud, change.parity, change.stopBits))
      meas->CheckSpeedAfterChange();
  });
}

// Called from a source's own tick: run once that tick has returned, since
// the re-initialisation may re-open the sources.
void CReceiverControl::PeriodicReinit(CSrcMeas& owner) {
  CSrcMeas* meas = &owner;
  // Same pointer-and-serial guard as above. The receiver is re-initialised only if this very
  // source still exists when the job runs.
  const std::uint64_t serial = owner.Serial();
  m_Host.RunLater(0, [meas, serial] {
    if (CSrcMeas::Alive(meas, serial)) meas->PeriodicReinit();
  });
}

}  // namespace zelvo

// Passing null selects the system clock, so after this call m_InitClock is never null.
// SendRcvrInit reads it for the time given to RcvrInit.
void CSrcMeas::SetInitClock(const IClock* clock) {
  m_InitClock = clock != nullptr ? clock : &IClock::System();
}

// Returns null when there is no main source or it is not of the serial family. The dynamic_cast
// also yields null for a serial-family source of another type.
CSrcDataSerial* CSrcMeas::SerialMain() const {
  if (!m_MainSource || !m_MainSource->IsSerialFamily()) return nullptr;
  return dynamic_cast<CSrcDataSerial*>(m_MainSource.get());
}

// Sending needs only a serial-family main source. SendSentence additionally needs it to be a
// CSrcDataSerial.
bool CSrcMeas::CanSend() const {
  return m_MainSource != nullptr && m_MainSource->IsSerialFamily();
}

// Empty payloads are never sent. Written means SendData succeeded. Held means it failed but the
// serial source reports its last send as held. Everything else is NotSent. Callers defer their
// follow-up work on Held.
CSrcMeas::Sent CSrcMeas::SendBinary(const std::vector<std::uint8_t>& payload) {
  if (!CanSend() || payload.empty()) return Sent::NotSent;
  if (m_MainSource->SendData(payload.data(), static_cast<int>(payload.size())))
    return Sent::Written;
  // Only a CSrcDataSerial can report Held; for any other serial-family source, a failed send maps
  // to NotSent.
  const CSrcDataSerial* s = SerialMain();
  return s != nullptr && s->LastSendHeld() ? Sent::Held : Sent::NotSent;
}

CSrcMeas::Sent CSrcMeas::SendSentence(const std::string& text) {
  CSrcDataSerial* s = SerialMain();
  if (s == nullptr || text.empty()) return Sent::NotSent;
  if (s->SendNMEAData(text.c_str(), static_cast<int>(text.size()), true)) return Sent::Written;
  return s->LastSendHeld() ? Sent::Held : Sent::NotSent;
}

void CSrcMeas::LogText(const char* text) const {
  if (m_Services.log != nullptr) m_Services.log->WriteLine(text);
}

// The view text goes to the document and the line goes to the log; either sink may be absent, and
// then that half is skipped.
void CSrcMeas::Warn(const char* viewText, const char* logLine) const {
  if (m_Services.document != nullptr) m_Services.document->ReportText(viewText);
  LogText(logLine);
}

// Most methods call this first so they edit the stored port settings rather than a stale copy.
// Without an ini, m_DataSrc keeps its current values.
void CSrcMeas::ReloadDataSrc() {
  if (m_Services.ini != nullptr) m_DataSrc.Load(*m_Services.ini);
}

void CSrcMeas::SaveDataSrc() {
  if (m_Services.ini != nullptr) m_DataSrc.Save(*m_Services.ini);
}

// The port takes new settings: the sources are built and opened again. A
// source the user closed meanwhile stays closed.
void CSrcMeas::Reopen() {
  // With nothing open, nothing is reopened: the settings already saved take effect at the next
  // Open.
  if (!m_MainSource) return;
  Close();
  Open();
}

// With no init host the job runs synchronously at once and delayMs is ignored.
void CSrcMeas::RunLater(int delayMs, std::function<void()> job) {
  if (m_Services.init == nullptr) {
    job();  // no program around: at once
    return;
  }
  CSrcMeas* self = this;
  const std::uint64_t serial = m_Serial;
  // The job is moved into the wrapper. When the timer fires it is dropped unrun if this source no
  // longer passes Alive.
  m_Services.init->RunLater(delayMs, [self, serial, job = std::move(job)] {
    if (CSrcMeas::Alive(self, serial)) job();
  });
}

// ---------------------------------------------------------------------------
// Initialisation

CSrcMeas::Sent CSrcMeas::SendRcvrInit() {
  // Without an ini the default CRcvrInitSettings are used.
  zelvo::CRcvrInitSettings init;
  if (m_Services.ini != nullptr) init.Load(*m_Services.ini);
  // Without an init host nothing is built or sent.
  if (m_Services.init == nullptr) return Sent::NotSent;
  zelvo::IInitCommands& commands = m_Services.init->Commands();
  LogText("ZelvoDemo::Init Receiver: SetRcvrInitEx called\n");
  const std::int64_t now = m_InitClock->NowMs();
  std::string utcLine;
  // RcvrInit builds the binary reset and may fill utcLine, which is logged only when it is not
  // empty.
  const zelvo::InitBytes payload = commands.RcvrInit(init, now, &utcLine);
  if (!utcLine.empty()) LogText(utcLine.c_str());
  LogText("ZelvoDemo::Init Receiver: called data.export\n");
  // The payload is built even when no port can take it. The warning goes both to the view and to
  // the log.
  if (!CanSend()) {
    Warn("Warning: didn't send receiver reset", "ZelvoDemo::Warning: didn't send receiver reset\n");
    return Sent::NotSent;
  }
  // Without a document the binary form is chosen.
  const bool nmea = m_Services.document != nullptr && m_Services.document->NmeaMode();
  if (!nmea) {
    // The Written, Held or NotSent result lets InitReceiver move the port at once, defer the move,
    // or leave the port alone.
    const Sent sent = SendBinary(payload);
    LogText("ZelvoDemo::Init Receiver: Sent serial data\n");
    return sent;
  }
  // The NMEA form: the reset sentence, then the debug-message switch. The
  // port is not moved by the caller; only target 10 follows its own rate.
  const std::vector<std::string> sentences = commands.RcvrInitNmea(init, now);
  // Each of the first two sentences is sent only if present; any further sentences are not sent.
  if (!sentences.empty()) SendSentence(sentences[0]);
  LogText("ZelvoDemo::Init Receiver: Sent NMEA serial data\n");
  if (sentences.size() > 1) SendSentence(sentences[1]);
  // Bit 0x20 of cfgBits only chooses the log line here; the sentences themselves come from
  // RcvrInitNmea.
  LogText((init.cfgBits & 0x20) ? "ZelvoDemo::Init Receiver: Enabled NMEA debug messages\n"
                                : "ZelvoDemo::Init Receiver: Disabled NMEA debug messages\n");
  // The NMEA path always returns NotSent, even after sending, so SetRcvrInitEx reports false and
  // InitReceiver never moves the port in NMEA mode.
  if (m_Services.init->TargetSoftware() == 10 && (init.cfgBits & 0x08))
    FollowTo(115200, "NONE", "1");
  return Sent::NotSent;
}

// True only for a binary reset that was fully written. NMEA sends and held sends give false.
bool CSrcMeas::SetRcvrInitEx() {
  return SendRcvrInit() == Sent::Written;
}

void CSrcMeas::InitReceiver() {
  zelvo::IInitHost* host = m_Services.init;
  if (host == nullptr) return;
  const int target = host->TargetSoftware();
  // A receiver speaking NMEA reads no binary frame: whatever its software, it
  // gets the standard dialog and the NMEA initialisation sentences.
  const bool nmea = m_Services.document != nullptr && m_Services.document->NmeaMode();
  // Only in binary mode does this group get the DR dialog. Cancelling it returns without the
  // cancel log line that the standard dialog writes.
  if (IsDrFamily(target) && !nmea) {
    // The ZelvoDR variant: its own 28-byte command.
    if (!host->EditReceiverInit(true)) return;
    zelvo::CRcvrInitDrSettings dr;
    if (m_Services.ini != nullptr) dr.Load(*m_Services.ini);
    // The DrInit result is not checked, and the flow continues into the common steps below.
    SendBinary(host->Commands().DrInit(dr));
  } else if (!host->EditReceiverInit(false)) {
    LogText("ZelvoDemo::Init Receiver: Dialog box CANCEL button was pressed\n");
    return;
  }
  LogText("ZelvoDemo::Init Receiver: Dialog box OK button was pressed\n");
  // In NMEA mode this group went through the standard dialog and gets only the NMEA
  // initialisation, with no port move.
  if (nmea && IsDrFamily(target)) {
    SetRcvrInitEx();
    return;
  }
  // Targets 5 and 13 get the initialisation but keep the rate. Target 7 reaches this switch only
  // in binary mode, after its DrInit, and gets nothing more.
  switch (target) {
    case 5:
      LogText("ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_ZVN\n");
      SetRcvrInitEx();
      return;
    case 7:
      LogText("ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_DRZVN\n");
      return;
    case 13:
      LogText("ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_ZELVOLINK\n");
      SetRcvrInitEx();
      return;
    default:
      break;
  }
  ReloadDataSrc();
  zelvo::CRcvrInitSettings init;
  if (m_Services.ini != nullptr) init.Load(*m_Services.ini);
  LogText("ZelvoDemo::Init Receiver: Loaded m_pref from ini files\n");
  // Targets 4 and 10 reach this point only in binary mode and already got DrInit. No second reset
  // is sent, and the result counts as Written so the factory-rate move below can happen at once.
  const Sent sent = (target == 4 || target == 10) ? Sent::Written : SendRcvrInit();

  // "Disable Broadcast Eph" of the dialog: the command repeats from the
  // fourth tick on, or stops.
  if (CSrcDataSerial* s = SerialMain())
    s->SetDisableBroadcastEphCountdown(init.seaBits != 0 ? 4 : 0);

  // After a factory reset the receiver comes back at its factory rate.
  if ((init.cfgBits & 0x08) == 0 || init.useFctryBaud == 0) return;
  const int rate = zelvo::FactoryBaud(target);
  if (!CanSend()) return;  // a file has no port to move
  // Written moves the port now and schedules a speed check. Held records the move in
  // DeferredActions. NotSent leaves the port where it is.
  if (sent == Sent::Written)
    FollowTo(rate, "NONE", "1");
  else if (sent == Sent::Held)
    zelvo::DeferredActions::Instance().SetBaudChange(rate, "NONE", "1");
}

// Returns false without logging or reopening when the stored rate, parity and stop bits already
// match. The comparison is an exact string match, and data bits are not touched.
bool CSrcMeas::ChangeBaudRate(int rate, const std::string& parity, const std::string& stopBits) {
  ReloadDataSrc();
  const std::string baud = std::to_string(rate);
  if (m_DataSrc.serBaud == baud && m_DataSrc.serPar == parity && m_DataSrc.serSbit == stopBits)
    return false;
  char line[200];
  std::snprintf(
      line, sizeof line,
      "ZelvoDemo::Init Receiver: Changing baud rate to %d with parity %s and stop bit %s\n", rate,
      parity.c_str(), stopBits.c_str());
  LogText(line);
  m_DataSrc.serBaud = baud;
  m_DataSrc.serPar = parity;
  m_DataSrc.serSbit = stopBits;
  // The settings are saved before Reopen. If no source is open, Reopen does nothing and only the
  // saved settings change.
  SaveDataSrc();
  Reopen();
  std::snprintf(line, sizeof line, "ZelvoDemo::Init Receiver: Done changing baud rate to %d\n",
                rate);
  LogText(line);
  return true;
}

// Hot and cold start share one shape: warn if there is no sendable source or no host, otherwise
// send. The send result is ignored and the log line is written either way.
void CSrcMeas::HotStart() {
  zelvo::CRcvrInitSettings init;
  if (m_Services.ini != nullptr) init.Load(*m_Services.ini);
  if (!CanSend() || m_Services.init == nullptr) {
    Warn("Warning: didn't send receiver reset", "ZelvoDemo::Warning: didn't send receiver reset\n");
    return;
  }
  SendBinary(m_Services.init->Commands().HotStart(init));
  LogText("ZelvoDemo::Init Receiver: Sent serial data\n");
}

void CSrcMeas::ColdStart() {
  zelvo::CRcvrInitSettings init;
  if (m_Services.ini != nullptr) init.Load(*m_Services.ini);
  if (!CanSend() || m_Services.init == nullptr) {
    Warn("Warning: didn't send receiver reset", "ZelvoDemo::Warning: didn't send receiver reset\n");
    return;
  }
  SendBinary(m_Services.init->Commands().ColdStart(init));
  LogText("ZelvoDemo::Init Receiver: Sent serial data\n");
}

// This group gets DrInit again. Every other target gets the standard initialisation through
// SetRcvrInitEx, which picks binary or NMEA from the document's mode and never moves the port
// here.
void CSrcMeas::PeriodicReinit() {
  if (m_Services.init == nullptr) return;
  if (IsDrFamily(m_Services.init->TargetSoftware())) {
    zelvo::CRcvrInitDrSettings dr;
    if (m_Services.ini != nullptr) dr.Load(*m_Services.ini);
    SendBinary(m_Services.init->Commands().DrInit(dr));
    return;
  }
  SetRcvrInitEx();
}

// ---------------------------------------------------------------------------
// Protocol switching

bool CSrcMeas::SwitchProtocol(int type) {
  // Type 2 moves the receiver to NMEA and type 3 moves it back to binary. Any other value is only
  // logged.
  zelvo::IInitHost* host = m_Services.init;
  IDocumentSink* doc = m_Services.document;
  if (type == 2) {
    ReloadDataSrc();
    // The binary-side rate is remembered before switching, so type 3 can later ask the receiver to
    // return to it.
    m_SwitchBackBaud = m_DataSrc.serBaud;
    zelvo::NmeaSetup setup;
    // A cancelled dialog returns false, though m_SwitchBackBaud has already been updated.
    if (host == nullptr || !host->EditNmeaSetup(setup)) return false;
    const zelvo::InitBytes payload = host->Commands().NmeaMode(setup);
    m_NmeaDebugRequested = setup.debugData;
    if (!CanSend()) {
      Warn("Warning: didn't send nmea", "ZelvoDemo::Warning: didn't send nmea\n");
      return false;
    }
    const Sent sent = SendBinary(payload);
    // The end of target detection is requested once a send was attempted, even if it was refused.
    if (doc != nullptr) doc->EndTargetDetectionRequest();
    if (sent == Sent::NotSent) return false;  // refused: the receiver never got it
    // Only an accepted send (written or held) stores the NMEA rate. The port itself is reopened
    // later, in FinishProtocolSwitch.
    m_DataSrc.serBaud = std::to_string(setup.baud);
    SaveDataSrc();
    if (doc != nullptr) doc->SetNmeaMode(true);
    if (sent == Sent::Written)
      OnProtocolSwitched(2);
    else
      zelvo::DeferredActions::Instance().SetProtocolSwitch(2);
    return true;
  }
  if (type == 3) {
    // A remembered rate shorter than two characters falls back to 57600, for example when no NMEA
    // switch happened before.
    if (m_SwitchBackBaud.size() < 2) m_SwitchBackBaud = "57600";
    if (host == nullptr || !CanSend()) return false;
    // The switch sentence carries the remembered rate; only a refused send returns false.
    const Sent sent = SendSentence(host->Commands().SwitchToBinary(m_SwitchBackBaud));
    if (sent == Sent::NotSent) return false;
    if (doc != nullptr) doc->SetNmeaMode(false);
    if (sent == Sent::Written)
      OnProtocolSwitched(3);
    else
      zelvo::DeferredActions::Instance().SetProtocolSwitch(3);
    return true;
  }
  LogText("Illegal NMEA mode operation\n");
  return false;
}

// The finish waits kSwitchWaitMs and goes through RunLater, so it is skipped if this source is
// gone by then.
void CSrcMeas::OnProtocolSwitched(int type) {
  RunLater(kSwitchWaitMs, [this, type] { FinishProtocolSwitch(type); });
}

void CSrcMeas::FinishProtocolSwitch(int type) {
  // The source reopens at the NMEA rate saved by SwitchProtocol before the debug-enable sentence
  // is sent, so that sentence goes out at the new speed.
  if (type == 2) {
    Reopen();
    CheckSpeedAfterChange();
    if (m_NmeaDebugRequested && CanSend() && m_Services.init != nullptr) {
      SendSentence(m_Services.init->Commands().NmeaDebugEnable());
      LogText("Sent MID_SetNMEAMode Message: Enable\n");
    }
    return;
  }
  if (type != 3) return;
  // A closed source is not opened, but its stored settings are still rewritten.
  const bool open = m_MainSource != nullptr;
  if (open) Close();
  ReloadDataSrc();
  if (m_SwitchBackBaud.size() < 2) m_SwitchBackBaud = "57600";
  // The remembered rate is always stored with 8 data bits, no parity and one stop bit.
  m_DataSrc.serBaud = m_SwitchBackBaud;
  m_DataSrc.serDbit = "8";
  m_DataSrc.serPar = "NONE";
  m_DataSrc.serSbit = "1";
  SaveDataSrc();
  if (open) {
    Open();
    CheckSpeedAfterChange();
  }
  char line[120];
  std::snprintf(line, sizeof line, "$ROVA100... sent to switch to Zelvo protocol at %s\n",
                m_SwitchBackBaud.c_str());
  LogText(line);
}

// Data bits and stop bits are parsed with ToInt, while parity is passed as text. Returns true only
// when the command was fully written.
bool CSrcMeas::SendSetSerialPort(long baud, const std::string& dataBits, const std::string& parity,
                                 const std::string& stopBits) {
  if (!CanSend() || m_Services.init == nullptr) {
    Warn("Warning: didn't send serial setup msg",
         "ZelvoDemo::Warning: didn't send serial setup msg\n");
    return false;
  }
  return SendBinary(m_Services.init->Commands().SetSerialPort(
             baud, ToInt(dataBits), ToInt(stopBits), parity)) == Sent::Written;
}

void CSrcMeas::SynchroniseProtocolAndBaud() {
  // Refuses to start while a synchronisation runs or when no source is open.
  if (Synchronising() || !m_MainSource) return;
  ReloadDataSrc();
  m_Follow.mid = -1;  // the synchronisation decides the port now
  // Bumping the generation makes any pending SpeedCheck stale.
  ++m_SpeedCheckGeneration;
  m_Sync = SyncState{};
  // The current rate first; over TCP the rate means nothing, so only it.
  m_Sync.rates.push_back(m_DataSrc.serBaud);
  SourceSpec spec;
  const bool tcp = MainSourceSpec(m_DataSrc, spec) &&
                   (spec.kind == SourceSpec::Kind::Tcp || spec.kind == SourceSpec::Kind::Gpsd);
  // For serial, the list is the current rate followed by kListenOrder without it: ten entries if
  // the current rate is listed, eleven otherwise. For example, 9600 gives 9600, 57600, 115200,
  // 38400 and so on.
  if (!tcp)
    for (const char* rate : kListenOrder)
      if (m_DataSrc.serBaud != rate) m_Sync.rates.emplace_back(rate);
  m_Sync.phase = SyncPhase::Listen;
  SyncOpenAt(m_Sync.rates[0]);
  RunLater(kSyncPollMs, [this] { SyncStep(); });
}

// Every rate is saved before the port reopens, so the rate left when the synchronisation ends is
// the one reported. Close then Open reopens even where Reopen would do nothing.
void CSrcMeas::SyncOpenAt(const std::string& rate) {
  ReloadDataSrc();
  m_DataSrc.serBaud = rate;
  SaveDataSrc();
  Close();
  Open();
  char text[160];
  // Listen counts against the candidate list and Sweep counts against 20 steps. Other phases show
  // a plain wait.
  switch (m_Sync.phase) {
    case SyncPhase::Listen:
      std::snprintf(text, sizeof text, "%s: listening at %s baud (%d of %d)...", kSyncName,
                    rate.c_str(), m_Sync.index + 1, static_cast<int>(m_Sync.rates.size()));
      break;
    case SyncPhase::Sweep:
      std::snprintf(text, sizeof text,
                    "%s: no receiver heard; asking at %s baud for Zelvo binary at %s (%d of %d)...",
                    kSyncName, rate.c_str(), kSyncTarget, m_Sync.index + 1, 2 * kSyncRateCount);
      break;
    default:
      std::snprintf(text, sizeof text, "%s: waiting for the receiver at %s baud...", kSyncName,
                    rate.c_str());
      break;
  }
  Progress(text);
}

// Clearing the state ends the synchronisation, so queued steps return. The result is kept in
// m_SyncResult and shown in both the view and the status bar.
void CSrcMeas::SyncFinish(const std::string& result) {
  m_Sync = SyncState{};
  m_SyncResult = result;
  Tell(result);
}

// Listen: each rate for a while, the next one when nothing valid came.
// SwitchNmea: the receiver heard in NMEA was asked to go to binary at 57600.
// Sweep: step k < 10 sends the switch to binary at rate k, k < 20 MID 134 at
// rate k - 10, then the port goes to 57600. Verify: a valid binary message
// at 57600 within a few seconds says whether the receiver came.
void CSrcMeas::SyncStep() {
  if (m_Sync.phase == SyncPhase::Idle) return;
  if (!m_MainSource) {  // closed meanwhile: the synchronisation ends
    m_Sync = SyncState{};
    return;
  }
  std::uint64_t frames = 0, bytes = 0;
  // Frames counts binary messages, messages counts every valid message, and bytes counts raw
  // input. Messages without frames are taken as NMEA.
  const std::uint64_t messages = MainMessages(&frames, &bytes);
  switch (m_Sync.phase) {
    case SyncPhase::Listen: {
      const std::string rate = m_Sync.rates[static_cast<std::size_t>(m_Sync.index)];
      // Any binary frame ends the search at once. The port is already saved at this rate, so it
      // stays there.
      if (frames > 0) {
        SourceSpec spec;
        // Over TCP or gpsd the rate means nothing, so the message names the port instead.
        if (MainSourceSpec(m_DataSrc, spec) &&
            (spec.kind == SourceSpec::Kind::Tcp || spec.kind == SourceSpec::Kind::Gpsd))
          SyncFinish("Receiver found: Zelvo binary on " + m_DataSrc.serPort);
        else
          SyncFinish("Receiver found: Zelvo binary at " + rate + " baud; the program now uses " +
                     rate + " baud");
        return;
      }
      if (messages > 0) {
        // NMEA: asked to switch to binary at 57600, as the sweep would.
        m_Sync.foundRate = rate;
        m_Sync.phase = SyncPhase::SwitchNmea;
        if (CanSend() && m_Services.init != nullptr) {
          const std::string text = m_Services.init->Commands().SwitchToBinary(kSyncTarget);
          SendSentence(text);
          SendSentence(text);
        }
        // The SwitchNmea step then reopens at 57600 and starts Verify.
        RunLater(kSyncStepMs, [this] { SyncStep(); });
        return;
      }
      ++m_Sync.polls;
      // A line without a single byte is silent at every rate.
      const bool silent = bytes == 0 && m_Sync.polls >= kSilentPolls;
      if (!silent && m_Sync.polls < kListenPolls) {
        RunLater(kSyncPollMs, [this] { SyncStep(); });
        return;
      }
      m_Sync.polls = 0;
      // After the last rate, or after silence, the sweep begins at step 0 with no delay.
      if (!silent && m_Sync.index + 1 < static_cast<int>(m_Sync.rates.size())) {
        ++m_Sync.index;
        SyncOpenAt(m_Sync.rates[static_cast<std::size_t>(m_Sync.index)]);
        RunLater(kSyncPollMs, [this] { SyncStep(); });
        return;
      }
      m_Sync.phase = SyncPhase::Sweep;
      m_Sync.index = 0;
      RunLater(0, [this] { SyncStep(); });
      return;
    }
    case SyncPhase::SwitchNmea:
      m_Sync.phase = SyncPhase::Verify;
      m_Sync.polls = 0;
      SyncOpenAt(kSyncTarget);
      RunLater(kSyncPollMs, [this] { SyncStep(); });
      return;
    case SyncPhase::Sweep: {
      const int k = m_Sync.index;
      // After all 20 steps, Verify listens at 57600 with foundRate still empty, so a failure ends
      // with "No receiver answered".
      if (k >= 2 * kSyncRateCount) {
        m_Sync.phase = SyncPhase::Verify;
        m_Sync.polls = 0;
        SyncOpenAt(kSyncTarget);
        RunLater(kSyncPollMs, [this] { SyncStep(); });
        return;
      }
      // Steps 0 to 9 send the NMEA switch sentence and steps 10 to 19 the binary serial-port
      // command, both twice. The binary command uses the data bits, parity and stop bits just
      // reloaded.
      SyncOpenAt(kSyncRates[k % kSyncRateCount]);
      if (k < kSyncRateCount) {
        if (CanSend() && m_Services.init != nullptr) {
          const std::string text = m_Services.init->Commands().SwitchToBinary(kSyncTarget);
          SendSentence(text);
          SendSentence(text);
        }
      } else {
        for (int i = 0; i < 2; ++i)
          SendSetSerialPort(57600, m_DataSrc.serDbit, m_DataSrc.serPar, m_DataSrc.serSbit);
      }
      m_Sync.index = k + 1;
      RunLater(kSyncStepMs, [this] { SyncStep(); });
      return;
    }
    case SyncPhase::Verify: {
      const std::string found = m_Sync.foundRate;
      // A frame at 57600 means success, and the message says whether NMEA had been heard first.
      if (frames > 0) {
        if (found.empty())
          SyncFinish(std::string("Receiver found: Zelvo binary at ") + kSyncTarget +
                     " baud; the program now uses " + kSyncTarget + " baud");
        else
          SyncFinish("Receiver found: NMEA at " + found + " baud; switched to Zelvo binary at " +
                     kSyncTarget + " baud, which the program now uses");
        return;
      }
      if (++m_Sync.polls < kVerifyPolls) {
        RunLater(kSyncPollMs, [this] { SyncStep(); });
        return;
      }
      if (found.empty()) {
        SyncFinish("No receiver answered at any baud rate");
        return;
      }
      // The receiver stayed in NMEA: the port goes back to where it spoke.
      SyncOpenAt(found);
      SyncFinish("Receiver found: NMEA at " + found +
                 " baud; it did not switch to Zelvo binary, so the program uses NMEA at " + found +
                 " baud");
      return;
    }
    case SyncPhase::Idle:
      return;
  }
}

// Reads the serial framer's totals. When the main source is not a CSrcDataSerial, every output is
// zeroed and the result is 0.
std::uint64_t CSrcMeas::MainMessages(std::uint64_t* frames, std::uint64_t* bytes) const {
  CSrcDataSerial* s = SerialMain();
  if (s == nullptr) {
    if (frames != nullptr) *frames = 0;
    if (bytes != nullptr) *bytes = 0;
    return 0;
  }
  const zelvo::LinkTotals& t = s->Framer().Counters().Totals();
  if (frames != nullptr) *frames = t.frames;
  if (bytes != nullptr) *bytes = t.bytes;
  return t.Messages();
}

// Tell writes to both the view and the status bar, while Progress writes only to the status bar.
// Without a document both do nothing.
void CSrcMeas::Tell(const std::string& text) const {
  if (m_Services.document == nullptr) return;
  m_Services.document->ReportText(text.c_str());
  m_Services.document->ShowStatusMessage(text.c_str());
}

void CSrcMeas::Progress(const std::string& text) const {
  if (m_Services.document != nullptr) m_Services.document->ShowStatusMessage(text.c_str());
}

// ---------------------------------------------------------------------------
// Following the receiver's speed

void CSrcMeas::FollowSpeedChange(int mid, long baud, const std::string& dataBits,
                                 const std::string& parity, const std::string& stopBits) {
  // Nothing to follow without a sendable source or a positive rate.
  if (!CanSend() || baud <= 0) return;
  ReloadDataSrc();
  // gpsd owns the port and follows the receiver's speed itself.
  if (SourceSpec spec; MainSourceSpec(m_DataSrc, spec) && spec.kind == SourceSpec::Kind::Gpsd)
    return;
  m_Follow.mid = mid;
  m_Follow.acked = false;
  m_Follow.baud = baud;
  // Empty fields keep the stored values. For example, an empty parity with serPar "NONE" keeps
  // "NONE".
  m_Follow.dataBits = dataBits.empty() ? m_DataSrc.serDbit : dataBits;
  m_Follow.parity = parity.empty() ? m_DataSrc.serPar : parity;
  m_Follow.stopBits = stopBits.empty() ? m_DataSrc.serSbit : stopBits;
  // FollowTimedOut compares the message count against this snapshot to tell whether the receiver
  // still speaks at the old speed.
  m_Follow.messagesAtSend = MainMessages();
  // A new generation makes timeouts and settle jobs left from earlier requests return without
  // acting.
  const std::uint64_t generation = m_Follow.generation = ++m_FollowGeneration;
  RunLater(kFollowWaitMs, [this, generation] { FollowTimedOut(generation); });
}

void CSrcMeas::OnSpeedChangeReply(const CData& message) {
  if (m_Follow.mid < 0 || m_Follow.acked) return;
  // Message 11 whose ackMid matches the pending request means acknowledged, and message 12 with a
  // matching ackMid means refused. Any other message is ignored.
  if (message.mid == 11 && message.ack.ackMid == m_Follow.mid) {
    // The receiver answers at the old speed, then moves: a moment for it.
    m_Follow.acked = true;
    const std::uint64_t generation = m_Follow.generation;
    RunLater(kFollowSettleMs, [this, generation] {
      // The settle job checks both that a request is still pending and that its generation
      // matches, so a cancelled or newer request discards it.
      if (m_Follow.mid >= 0 && m_Follow.generation == generation) FollowNow();
    });
  } else if (message.mid == 12 && message.nak.ackMid == m_Follow.mid) {
    m_Follow.mid = -1;
    Tell("The receiver refused the serial port change; the port stays at " + m_DataSrc.serBaud +
         " baud");
  }
}

void CSrcMeas::FollowTimedOut(std::uint64_t generation) {
  // Returns for stale generations, for cancelled requests, and for requests already acknowledged.
  if (m_Follow.mid < 0 || m_Follow.acked || m_Follow.generation != generation) return;
  CSrcDataSerial* s = SerialMain();
  if (s != nullptr && s->SerCom().HeldSize() > 0) {
    // Still held for OkToSend: the time starts when it goes out.
    m_Follow.messagesAtSend = MainMessages();
    RunLater(kFollowWaitMs, [this, generation] { FollowTimedOut(generation); });
    return;
  }
  if (MainMessages() > m_Follow.messagesAtSend) {
    // Still understood at the old speed: the receiver did not move.
    m_Follow.mid = -1;
    Tell("No answer to the serial port change; the port stays at " + m_DataSrc.serBaud + " baud");
    return;
  }
  FollowNow();  // nothing valid since: it moved without an answer we could read
}

void CSrcMeas::FollowNow() {
  // The state is copied and then cleared, so the request is used only once: later replies and
  // timeouts see mid -1 and return.
  const FollowState f = m_Follow;
  m_Follow.mid = -1;
  ReloadDataSrc();
  // ChangeBaudRate does not handle data bits, so they are compared and saved here first.
  const bool bitsChange = f.dataBits != m_DataSrc.serDbit;
  if (bitsChange) {
    m_DataSrc.serDbit = f.dataBits;
    SaveDataSrc();
  }
  bool moved = ChangeBaudRate(static_cast<int>(f.baud), f.parity, f.stopBits);
  // If only the data bits differ, ChangeBaudRate returns false without reopening. For example, 7
  // against 8 bits at an unchanged rate is saved and then reopened here.
  if (!moved && bitsChange) {
    Reopen();
    moved = true;
  }
  if (moved) CheckSpeedAfterChange();
}

// Returns false, with no speed check, when the port already has these settings.
bool CSrcMeas::FollowTo(int rate, const std::string& parity, const std::string& stopBits) {
  if (!ChangeBaudRate(rate, parity, stopBits)) return false;
  CheckSpeedAfterChange();
  return true;
}

// Needs an open CSrcDataSerial. The new generation makes earlier pending checks stale, so only the
// latest change is checked.
void CSrcMeas::CheckSpeedAfterChange() {
  if (!m_MainSource || SerialMain() == nullptr) return;
  const std::uint64_t generation = ++m_SpeedCheckGeneration;
  RunLater(kSpeedCheckMs, [this, generation] { SpeedCheck(generation); });
}

void CSrcMeas::SpeedCheck(std::uint64_t generation) {
  // Stays quiet when superseded, when a synchronisation runs, when no source is open, or when any
  // valid message was counted. Only total silence starts the synchronisation.
  if (generation != m_SpeedCheckGeneration || Synchronising() || !m_MainSource ||
      SerialMain() == nullptr || MainMessages() > 0)
    return;
  ReloadDataSrc();
  Tell("No valid message at " + m_DataSrc.serBaud +
       " baud after the speed change: running Synchronize Protocol & Baud Rate");
  SynchroniseProtocolAndBaud();
}

// A cancelled dialog or no sendable source does nothing. The message form follows the document's
// mode, and the port then follows to the chosen rate with no parity and one stop bit, whatever the
// send result.
void CSrcMeas::SwitchKc2xConfig() {
  zelvo::IInitHost* host = m_Services.init;
  zelvo::Kc2xSetup setup;
  if (host == nullptr || !host->EditKc2xSetup(setup) || !CanSend()) return;
  if (m_Services.document != nullptr && m_Services.document->NmeaMode()) {
    const std::string text = host->Commands().Kc2xNmea(setup);
    SendSentence(text);
    const std::string line = "Sent SetKC2xSWCfg NMEA Message:" + text + "\n";
    LogText(line.c_str());
  } else {
    SendBinary(host->Commands().Kc2x(setup));
    LogText("Sent SetKC2xSWCfg ZelvoBinary Message: 0xB4");
  }
  FollowTo(setup.baud, "NONE", "1");
}

// The answer is built from the received record; the send result is ignored.
void CSrcMeas::AnswerMapMatchingFeedback(const zelvo::MmfStatusRecord& received) {
  if (m_Services.init == nullptr) return;
  SendBinary(m_Services.init->Commands().MmfFeedbackAnswer(received));
}
