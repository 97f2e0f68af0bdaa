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

constexpr int kSwitchWaitMs = 500;  // before the port follows a protocol switch
// Between two rates of the synchronisation, so that what was sent has left
// the line before the port changes speed.
constexpr int kSyncStepMs = 100;
constexpr const char* kSyncRates[] = {"1200",  "2400",  "4800",   "9600",   "19200",
                                      "38400", "57600", "115200", "230400", "460800"};
constexpr int kSyncRateCount = static_cast<int>(sizeof kSyncRates / sizeof kSyncRates[0]);
constexpr const char* kSyncTarget = "57600";

bool IsDrFamily(int t) {
  return t == 4 || t == 7 || t == 10;
}

int ToInt(const std::string& s) {
  return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

}  // namespace

namespace zelvo {

int FactoryBaud(int target) {
  if (target == 10) return 115200;
  if ((target >= 5 && target <= 9) || (target >= 11 && target <= 13)) return 57600;
  return 38400;
}

// The continuations arrive on a worker thread: the source is only looked up
// (it may be gone), and the work is handed to the user-interface thread.
void CReceiverControl::OnProtocolSwitched(CSrcMeas& owner, int type) {
  CSrcMeas* meas = &owner;
  const std::uint64_t serial = CSrcMeas::SerialOf(meas);
  m_Host.RunLater(0, [meas, serial, type] {
    if (CSrcMeas::Alive(meas, serial)) meas->OnProtocolSwitched(type);
  });
}

void CReceiverControl::OnDeferredBaudChange(CSrcMeas& owner, const PendingBaudChange& change) {
  CSrcMeas* meas = &owner;
  const std::uint64_t serial = CSrcMeas::SerialOf(meas);
  m_Host.RunLater(0, [meas, serial, change] {
    if (CSrcMeas::Alive(meas, serial))
      meas->ChangeBaudRate(change.baud, change.parity, change.stopBits);
  });
}

// Called from a source's own tick: run once that tick has returned, since
// the re-initialisation may re-open the sources.
void CReceiverControl::PeriodicReinit(CSrcMeas& owner) {
  CSrcMeas* meas = &owner;
  const std::uint64_t serial = owner.Serial();
  m_Host.RunLater(0, [meas, serial] {
    if (CSrcMeas::Alive(meas, serial)) meas->PeriodicReinit();
  });
}

}  // namespace zelvo

void CSrcMeas::SetInitClock(const IClock* clock) {
  m_InitClock = clock != nullptr ? clock : &IClock::System();
}

CSrcDataSerial* CSrcMeas::SerialMain() const {
  if (!m_MainSource || !m_MainSource->IsSerialFamily()) return nullptr;
  return dynamic_cast<CSrcDataSerial*>(m_MainSource.get());
}

bool CSrcMeas::CanSend() const {
  return m_MainSource != nullptr && m_MainSource->IsSerialFamily();
}

CSrcMeas::Sent CSrcMeas::SendBinary(const std::vector<std::uint8_t>& payload) {
  if (!CanSend() || payload.empty()) return Sent::NotSent;
  if (m_MainSource->SendData(payload.data(), static_cast<int>(payload.size())))
    return Sent::Written;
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

void CSrcMeas::Warn(const char* viewText, const char* logLine) const {
  if (m_Services.document != nullptr) m_Services.document->ReportText(viewText);
  LogText(logLine);
}

void CSrcMeas::ReloadDataSrc() {
  if (m_Services.ini != nullptr) m_DataSrc.Load(*m_Services.ini);
}

void CSrcMeas::SaveDataSrc() {
  if (m_Services.ini != nullptr) m_DataSrc.Save(*m_Services.ini);
}

// The port takes new settings: the sources are built and opened again. A
// source the user closed meanwhile stays closed.
void CSrcMeas::Reopen() {
  if (!m_MainSource) return;
  Close();
  Open();
}

void CSrcMeas::RunLater(int delayMs, std::function<void()> job) {
  if (m_Services.init == nullptr) {
    job();  // no program around: at once
    return;
  }
  CSrcMeas* self = this;
  const std::uint64_t serial = m_Serial;
  m_Services.init->RunLater(delayMs, [self, serial, job = std::move(job)] {
    if (CSrcMeas::Alive(self, serial)) job();
  });
}

// ---------------------------------------------------------------------------
// Initialisation

CSrcMeas::Sent CSrcMeas::SendRcvrInit() {
  zelvo::CRcvrInitSettings init;
  if (m_Services.ini != nullptr) init.Load(*m_Services.ini);
  if (m_Services.init == nullptr) return Sent::NotSent;
  zelvo::IInitCommands& commands = m_Services.init->Commands();
  LogText("ZelvoDemo::Init Receiver: SetRcvrInitEx called\n");
  const std::int64_t now = m_InitClock->NowMs();
  std::string utcLine;
  const zelvo::InitBytes payload = commands.RcvrInit(init, now, &utcLine);
  if (!utcLine.empty()) LogText(utcLine.c_str());
  LogText("ZelvoDemo::Init Receiver: called data.export\n");
  if (!CanSend()) {
    Warn("Warning: didn't send receiver reset", "ZelvoDemo::Warning: didn't send receiver reset\n");
    return Sent::NotSent;
  }
  const bool nmea = m_Services.document != nullptr && m_Services.document->NmeaMode();
  if (!nmea) {
    const Sent sent = SendBinary(payload);
    LogText("ZelvoDemo::Init Receiver: Sent serial data\n");
    return sent;
  }
  // The NMEA form: the reset sentence, then the debug-message switch. The
  // port is not moved by the caller; only target 10 follows its own rate.
  const std::vector<std::string> sentences = commands.RcvrInitNmea(init, now);
  if (!sentences.empty()) SendSentence(sentences[0]);
  LogText("ZelvoDemo::Init Receiver: Sent NMEA serial data\n");
  if (sentences.size() > 1) SendSentence(sentences[1]);
  LogText((init.cfgBits & 0x20) ? "ZelvoDemo::Init Receiver: Enabled NMEA debug messages\n"
                                : "ZelvoDemo::Init Receiver: Disabled NMEA debug messages\n");
  if (m_Services.init->TargetSoftware() == 10 && (init.cfgBits & 0x08))
    ChangeBaudRate(115200, "NONE", "1");
  return Sent::NotSent;
}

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
  if (IsDrFamily(target) && !nmea) {
    // The ZelvoDR variant: its own 28-byte command.
    if (!host->EditReceiverInit(true)) return;
    zelvo::CRcvrInitDrSettings dr;
    if (m_Services.ini != nullptr) dr.Load(*m_Services.ini);
    SendBinary(host->Commands().DrInit(dr));
  } else if (!host->EditReceiverInit(false)) {
    LogText("ZelvoDemo::Init Receiver: Dialog box CANCEL button was pressed\n");
    return;
  }
  LogText("ZelvoDemo::Init Receiver: Dialog box OK button was pressed\n");
  if (nmea && IsDrFamily(target)) {
    SetRcvrInitEx();
    return;
  }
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
  const Sent sent = (target == 4 || target == 10) ? Sent::Written : SendRcvrInit();

  // "Disable Broadcast Eph" of the dialog: the command repeats from the
  // fourth tick on, or stops.
  if (CSrcDataSerial* s = SerialMain())
    s->SetDisableBroadcastEphCountdown(init.seaBits != 0 ? 4 : 0);

  // After a factory reset the receiver comes back at its factory rate.
  if ((init.cfgBits & 0x08) == 0 || init.useFctryBaud == 0) return;
  const int rate = zelvo::FactoryBaud(target);
  if (!CanSend()) return;  // a file has no port to move
  if (sent == Sent::Written)
    ChangeBaudRate(rate, "NONE", "1");
  else if (sent == Sent::Held)
    zelvo::DeferredActions::Instance().SetBaudChange(rate, "NONE", "1");
}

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
  SaveDataSrc();
  Reopen();
  std::snprintf(line, sizeof line, "ZelvoDemo::Init Receiver: Done changing baud rate to %d\n",
                rate);
  LogText(line);
  return true;
}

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
  zelvo::IInitHost* host = m_Services.init;
  IDocumentSink* doc = m_Services.document;
  if (type == 2) {
    ReloadDataSrc();
    m_SwitchBackBaud = m_DataSrc.serBaud;
    zelvo::NmeaSetup setup;
    if (host == nullptr || !host->EditNmeaSetup(setup)) return false;
    const zelvo::InitBytes payload = host->Commands().NmeaMode(setup);
    m_NmeaDebugRequested = setup.debugData;
    if (!CanSend()) {
      Warn("Warning: didn't send nmea", "ZelvoDemo::Warning: didn't send nmea\n");
      return false;
    }
    const Sent sent = SendBinary(payload);
    if (doc != nullptr) doc->EndTargetDetectionRequest();
    if (sent == Sent::NotSent) return false;  // refused: the receiver never got it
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
    if (m_SwitchBackBaud.size() < 2) m_SwitchBackBaud = "57600";
    if (host == nullptr || !CanSend()) return false;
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

void CSrcMeas::OnProtocolSwitched(int type) {
  RunLater(kSwitchWaitMs, [this, type] { FinishProtocolSwitch(type); });
}

void CSrcMeas::FinishProtocolSwitch(int type) {
  if (type == 2) {
    Reopen();
    if (m_NmeaDebugRequested && CanSend() && m_Services.init != nullptr) {
      SendSentence(m_Services.init->Commands().NmeaDebugEnable());
      LogText("Sent MID_SetNMEAMode Message: Enable\n");
    }
    return;
  }
  if (type != 3) return;
  const bool open = m_MainSource != nullptr;
  if (open) Close();
  ReloadDataSrc();
  if (m_SwitchBackBaud.size() < 2) m_SwitchBackBaud = "57600";
  m_DataSrc.serBaud = m_SwitchBackBaud;
  m_DataSrc.serDbit = "8";
  m_DataSrc.serPar = "NONE";
  m_DataSrc.serSbit = "1";
  SaveDataSrc();
  if (open) Open();
  char line[120];
  std::snprintf(line, sizeof line, "$ROVA100... sent to switch to Zelvo protocol at %s\n",
                m_SwitchBackBaud.c_str());
  LogText(line);
}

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
  if (m_SyncStep >= 0 || !m_MainSource) return;
  m_SyncStep = 0;
  SyncStep();
}

// Step k < 10: rate k with the switch to binary; k < 20: rate k - 10 with
// MID 134; then 57600. Each step re-opens the port at its rate.
void CSrcMeas::SyncStep() {
  const int k = m_SyncStep;
  if (k < 0) return;
  if (!m_MainSource) {  // closed meanwhile: the synchronisation ends
    m_SyncStep = -1;
    return;
  }
  ReloadDataSrc();
  const bool last = k >= 2 * kSyncRateCount;
  m_DataSrc.serBaud = last ? kSyncTarget : kSyncRates[k % kSyncRateCount];
  SaveDataSrc();
  Close();
  Open();
  if (last) {
    m_SyncStep = -1;
    return;
  }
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
  m_SyncStep = k + 1;
  RunLater(kSyncStepMs, [this] { SyncStep(); });
}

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
  ChangeBaudRate(setup.baud, "NONE", "1");
}

void CSrcMeas::AnswerMapMatchingFeedback(const zelvo::MmfStatusRecord& received) {
  if (m_Services.init == nullptr) return;
  SendBinary(m_Services.init->Commands().MmfFeedbackAnswer(received));
}
