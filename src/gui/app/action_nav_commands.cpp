/*
 * Carries out the main frame's receiver command entries. Run maps a command id to a handler that
 * usually shows a dialog and sends the built payload. Sending happens only when the document is
 * open and its main source is of the serial family. Navigation commands first use what the
 * receiver already reported. Otherwise, where the target or command calls for it, they poll the
 * receiver and open the dialog later from the slot's ReplyWaiter once the reply or its timeout
 * arrives. For a TCP main source, a timer here counts the pending replies down. Peek/poke series
 * go out in batches from the event loop.
 */
#include "app/action_nav_commands.h"

#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "app/command_ids.h"
#include "app/feed_doc.h"
#include "app/main_frame.h"
#include "app/param_reports.h"
#include "app/zelvo_app.h"
#include "commands/nav_commands.h"
#include "commands/power_commands.h"
#include "commands/send_text.h"
#include "dialogs/dlg_agc.h"
#include "dialogs/dlg_apm.h"
#include "dialogs/dlg_low_power.h"
#include "dialogs/dlg_msg_rate.h"
#include "dialogs/dlg_nav.h"
#include "dialogs/dlg_op_mode.h"
#include "dialogs/dlg_peek_poke.h"
#include "dialogs/dlg_sport.h"
#include "dialogs/dlg_uart_cfg.h"
#include "messages/catalogue.h"
#include "messages/layout.h"
#include "output/log_file.h"
#include "platform/prompt.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/src_data_serial.h"
#include "transport/src_data_tcp.h"

namespace zelvo::gui {

namespace {

// The commands whose parameters the receiver reports; each has its own
// pending-reply slot.
constexpr int kReportedMids[CSrcMeas::kPendingReplies] = {133, 136, 137, 138, 139,
                                                          140, 143, 151, 170};
// The index into kReportedMids is the slot: 136 gives 1, and a command without a report gives -1.
int SlotOf(int mid) {
  for (int i = 0; i < CSrcMeas::kPendingReplies; ++i)
    if (kReportedMids[i] == mid) return i;
  return -1;
}

// The send buffering of a serial source's port.
class CPortBuffer : public ICommandBuffer {
 public:
  // Only a reference is held. CommandBuffering creates the buffer just for the dialog's run, while
  // the port exists.
  explicit CPortBuffer(CSerialComm& port) : m_Port(port) {}
  bool OkToSend() const override { return m_Port.OkToSend(); }
  int BufferedSize() const override { return m_Port.HeldSize(); }
  int Mode() const override { return m_Port.OkToSendMode(); }
  void SetMode(int mode) override { m_Port.SetOkToSendMode(mode); }
  void SendNow() override { m_Port.SetOkToSend(true); }

 private:
  CSerialComm& m_Port;
};

}  // namespace

// Waits for the receiver's report of one command's parameters, then opens
// the command's dialog once the delivery that brought it has returned.
class CActionNavCommands::ReplyWaiter : public IReplyDialog {
 public:
  ReplyWaiter(CActionNavCommands& owner, int mid) : m_Owner(owner), m_Mid(mid) {}
  // A null reply leaves the report empty, so the dialog opens on defaults and says that no answer
  // came.
  void OnReply(const CData* reply) override {
    Report report;
    if (reply != nullptr) report = CommandParamReport(*reply, m_Mid);
    CActionNavCommands* owner = &m_Owner;
    const int mid = m_Mid;
    // Queued on the frame, the dialog opens only after the delivery call returns, and the call is
    // dropped if the frame is destroyed first. Owner and mid are copied so the lambda does not
    // depend on the waiter.
    QMetaObject::invokeMethod(
        &owner->m_Frame,
        [owner, mid, report] {
          // An empty report is treated as no report.
          owner->OpenNavigation(mid, report.empty() ? nullptr : &report, true);
        },
        Qt::QueuedConnection);
  }

 private:
  CActionNavCommands& m_Owner;
  int m_Mid;
};

CActionNavCommands::CActionNavCommands(CMainFrame& frame) : m_Frame(frame) {
  // Built in slot order, so m_Waiters[i] answers kReportedMids[i].
  for (std::size_t i = 0; i < m_Waiters.size(); ++i)
    m_Waiters[i] = std::make_unique<ReplyWaiter>(*this, kReportedMids[i]);
  // Ticks at the serial delivery period, so a TCP wait runs down at the same rate as a serial one.
  m_TcpTicker.setInterval(CSerialComm::kDeliveryPeriodMs);
  QObject::connect(&m_TcpTicker, &QTimer::timeout, [this] {
    CSrcMeas* src = Source();
    bool waiting = false;
    // With no source the loop is skipped, waiting stays false and the timer stops.
    for (int i = 0; src != nullptr && i < CSrcMeas::kPendingReplies; ++i)
      waiting = waiting || src->Countdown(i) > 0;
    // The timer stops as soon as no slot counts down or the main source is no longer TCP, so it
    // never runs idle.
    if (!waiting || dynamic_cast<CSrcDataTCP*>(SerialMain()) == nullptr) {
      m_TcpTicker.stop();
      return;
    }
    src->TickPendingReplies();
  });
}

CActionNavCommands::~CActionNavCommands() = default;

CSrcMeas* CActionNavCommands::Source() const {
  CFeedDoc* doc = m_Frame.Document();
  // A closed document counts as having no source.
  return doc != nullptr && doc->IsOpen() ? &doc->Source() : nullptr;
}

CSrcData* CActionNavCommands::SerialMain() const {
  CSrcMeas* src = Source();
  CSrcData* main = src != nullptr ? src->MainSource() : nullptr;
  // A main source outside the serial family counts as none, so every send below needs a
  // serial-family source.
  return main != nullptr && main->IsSerialFamily() ? main : nullptr;
}

bool CActionNavCommands::Send(const Payload& payload) {
  CSrcData* main = SerialMain();
  // An empty payload is refused without touching the source.
  return main != nullptr && !payload.empty() &&
         main->SendData(payload.data(), static_cast<int>(payload.size()));
}

bool CActionNavCommands::SendSentence(const std::string& text) {
  CSrcData* main = SerialMain();
  if (main == nullptr) return false;
  const std::string sentence = WrapNmeaText(text);
  return main->SendNMEAData(sentence.data(), static_cast<int>(sentence.size()));
}

void CActionNavCommands::LogLine(const char* line) {
  m_Frame.App().Log().WriteLine(line);
}

int CActionNavCommands::Target() const {
  return m_Frame.App().Target().Number();
}

int CActionNavCommands::NavMid(int id) {
  switch (id) {
    case cmd::kNavModeMask:
      return 136;
    case cmd::kNavDopMask:
      return 137;
    case cmd::kNavDgpsMode:
      return 138;
    case cmd::kNavElevationMask:
      return 139;
    case cmd::kNavPowerMask:
      return 140;
    case cmd::kNavStaticNav:
      return 143;
    case cmd::kNavDgpsSource:
      return 133;
    case cmd::kNavSbasControl:
      return 170;
    default:
      return 0;
  }
}

bool CActionNavCommands::AsksCurrent(int mid, int t) {
  // Command 170 polls first on every target; the others do only on targets 1 and 2.
  return t == 1 || t == 2 || mid == 170;
}

// Returns false only for ids it does not handle. Navigation ids fall through the switch and are
// matched with NavMid.
bool CActionNavCommands::Run(int id) {
  switch (id) {
    case cmd::kSwitchToUser1:
      Fixed(FixedCommand::kUser1Protocol, false);
      return true;
    case cmd::kSetMainSerialPort:
      SerialPort(false);
      return true;
    case cmd::kSetDgpsSerialPort:
      SerialPort(true);
      return true;
    case cmd::kSetUartConfig:
      UartConfiguration();
      return true;
    case cmd::kSwitchOperatingMode:
      OperatingMode();
      return true;
    case cmd::kDisableBroadcastEph:
      // The payload is sent and logged only with a serial main source, but the id still counts as
      // handled.
      if (SerialMain() != nullptr) {
        Send(BuildFixed(FixedCommand::kDisableBroadcastEph));
        LogLine(kDisableBroadcastEphLog);
      }
      return true;
    case cmd::kAgcIfBwMode:
      IfBwMode();
      return true;
    case cmd::kAgcRfPowerMode:
      RfPowerMode();
      return true;
    case cmd::kAgcIfTestPoint:
      IfTestPoint();
      return true;
    case cmd::kAgcExternalInternal:
      ExternalInternalAgc();
      return true;
    case cmd::kSetLowPower:
      LowPower();
      return true;
    case cmd::kSetApm:
      Apm();
      return true;
    case cmd::kSetMessageRate:
      MessageRate();
      return true;
    case cmd::kTransmitSerialMessage:
      TransmitSerialMessage();
      return true;
    case cmd::kPeekPoke:
      PeekPoke();
      return true;
    case cmd::kPollAgcIfBandwidth:
      Fixed(FixedCommand::kAgcIfBandwidthPoll, true);
      return true;
    case cmd::kPollAgcRfPowerMode:
      Fixed(FixedCommand::kAgcRfPowerPoll, true);
      return true;
    default:
      break;
  }
  if (NavMid(id) != 0) {
    Navigation(id);
    return true;
  }
  return false;
}

void CActionNavCommands::Fixed(FixedCommand command, bool openResponse) {
  Send(BuildFixed(command));
  // The view is toggled only when its slot has no frame, so a response view already shown stays
  // open.
  if (openResponse && m_Frame.SlotFrame(kSlotResponse) == nullptr)
    m_Frame.ToggleView(kSlotResponse);
}

void CActionNavCommands::SerialPort(bool dgps) {
  SerialPortParams initial;
  if (!dgps) {
    // The program's own port settings, with one stop bit.
    CDataSrcSettings ds;
    ds.Load(m_Frame.App().Ini());
    // atoll and atoi give 0 for settings that are not numbers.
    initial.baud = std::atoll(ds.serBaud.c_str());
    initial.dataBits = std::atoi(ds.serDbit.c_str());
    initial.parity = ds.serPar;
    initial.stopBits = 1;
  }
  CDlgsport dlg(m_Frame.App().Prompt(), dgps, initial, &m_Frame);
  // Cancelling sends nothing.
  if (dlg.exec() != QDialog::Accepted) return;
  const SerialPortParams& p = dlg.Params();
  if (dgps) {
    Send(BuildSetDgpsSerialPort(p));
    return;
  }
  // Only the main-port path reports the missing source; the DGPS payload goes through Send, which
  // quietly refuses it.
  if (SerialMain() == nullptr) {
    if (CFeedDoc* doc = m_Frame.Document())
      doc->ReportText("Warning: didn't send serial setup msg");
    LogLine("ZelvoDemo::Warning: didn't send serial setup msg\n");
    return;
  }
  const bool written = Send(BuildSetSerialPort(p));
  // Once the receiver acknowledges, the program's port follows it.
  const auto* serial = dynamic_cast<const CSrcDataSerial*>(SerialMain());
  // The follow is armed when the command was written, or when the port's buffering held it back to
  // send later.
  if (written || (serial != nullptr && serial->LastSendHeld()))
    Source()->FollowSpeedChange(134, static_cast<long>(p.baud), std::to_string(p.dataBits),
                                p.parity, std::to_string(p.stopBits));
}

void CActionNavCommands::UartConfiguration() {
  IPrompt& prompt = m_Frame.App().Prompt();
  prompt.MessageBox(kUartWarning, kAppCaption, IPrompt::kOk | IPrompt::kIconWarning);
  CDlgUARTcfg dlg(prompt, &m_Frame);
  if (dlg.exec() != QDialog::Accepted || SerialMain() == nullptr) return;
  const UartParams& p = dlg.Params();
  const bool written = Send(BuildUart(p));
  // The program's port follows the UART it is connected to, once the
  // receiver acknowledges.
  const std::int64_t baud = UartPcBaud(p);
  CDataSrcSettings ds;
  ds.Load(m_Frame.App().Ini());
  // Nothing to follow when the PC baud is unknown (<= 0) or equals the stored speed; for example
  // 38400 with serBaud "38400" returns.
  if (baud <= 0 || std::to_string(baud) == ds.serBaud) return;
  const auto* serial = dynamic_cast<const CSrcDataSerial*>(SerialMain());
  if (written || (serial != nullptr && serial->LastSendHeld()))
    Source()->FollowSpeedChange(165, static_cast<long>(baud), "", "", "");
}

void CActionNavCommands::OperatingMode() {
  CDlgOpMode dlg(m_Frame.App().Prompt(), Target(), &m_Frame);
  if (dlg.exec() == QDialog::Accepted) Send(BuildOpMode(dlg.Params()));
}

void CActionNavCommands::IfBwMode() {
  CDlgIFBWModeGain dlg(m_Frame.App().Prompt(), &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return;
  if (!m_Frame.NmeaMode()) {
    Send(BuildIfBw(dlg.Params()));
  } else if (SerialMain() != nullptr) {
    SendSentence(BuildIfBwNmea(dlg.Params()));
    LogLine(kIfBwNmeaLog);
  }
}

void CActionNavCommands::RfPowerMode() {
  CDlgRFPowerMode dlg(m_Frame.App().Prompt(), &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return;
  if (!m_Frame.NmeaMode()) {
    Send(BuildRfPower(dlg.Params()));
  } else if (SerialMain() != nullptr) {
    SendSentence(BuildRfPowerNmea(dlg.Params()));
    LogLine(kRfPowerNmeaLog);
  }
}

void CActionNavCommands::IfTestPoint() {
  CDlgIFTestPointAccessMode dlg(m_Frame.App().Prompt(), &m_Frame);
  if (dlg.exec() == QDialog::Accepted) Send(BuildIfTestPoint(dlg.Params()));
}

void CActionNavCommands::ExternalInternalAgc() {
  CDlgExternalInternalAGC dlg(m_Frame.App().Prompt(), &m_Frame);
  if (dlg.exec() == QDialog::Accepted) Send(BuildAgc(dlg.Params()));
}

void CActionNavCommands::LowPower() {
  CDlgLoPwr dlg(
      m_Frame.App().Prompt(), Target(), [this](QWidget* parent) { CommandBuffering(parent); },
      &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return;
  const LowPowerParams& p = dlg.Params();
  // Auto-detection is turned off before the low-power payloads go out.
  if (LowPowerStopsAutoDetect(p)) m_Frame.App().Target().SetAutoDetect(false);
  // The payloads are sent in order, and their results are not checked.
  for (const Payload& payload : BuildLowPower(p)) Send(payload);
}

void CActionNavCommands::CommandBuffering(QWidget* parent) {
  auto* serial = dynamic_cast<CSrcDataSerial*>(SerialMain());
  std::unique_ptr<CPortBuffer> buffer;
  // Without a serial source the dialog gets a null buffer.
  if (serial != nullptr) buffer = std::make_unique<CPortBuffer>(serial->SerCom());
  CDlgCmdBuf dlg(buffer.get(), parent);
  dlg.exec();
}

void CActionNavCommands::Apm() {
  CDlgLowPwrAPM dlg(m_Frame.App().Prompt(), &m_Frame);
  // The receiver is asked for its settings while the dialog is open.
  CSrcMeas* src = Source();
  // The poll starts only when the document has a serial main source.
  if (src != nullptr && SerialMain() != nullptr) src->StartRepeatingPoll(&dlg);
  const int result = dlg.exec();
  // The source may have closed (and been replaced) while the dialog was open.
  if (CSrcMeas* now = Source(); now != nullptr) now->StopRepeatingPoll(&dlg);
  if (src != nullptr && src != Source()) src->StopRepeatingPoll(&dlg);
  // Sending happens after polling has stopped.
  if (result == QDialog::Accepted) Send(BuildApm(dlg.Params()));
}

void CActionNavCommands::MessageRate() {
  CDlgMsgRate dlg(m_Frame.App().Prompt(), &m_Frame);
  if (dlg.exec() == QDialog::Accepted) Send(BuildMsgRate(dlg.Params()));
}

void CActionNavCommands::PeekPoke() {
  CPeekPoke dlg(m_Frame.App().Prompt(), m_PeekPoke, &m_Frame);
  if (dlg.exec() != QDialog::Accepted) return;
  // Kept so the next dialog opens with the last values.
  m_PeekPoke = dlg.Params();
  SendPeekPokeSeries(m_PeekPoke);
}

void CActionNavCommands::SendPeekPokeSeries(const PeekPokeParams& p) {
  // A long series goes out a part at a time from the event loop, so that the
  // program stays responsive; a new series or a closed source ends it.
  constexpr std::int64_t kPerTurn = 256;
  // Raising the counter makes the step of any earlier series see a different number and stop.
  const std::uint64_t series = ++m_PeekPokeSeries;
  const std::int64_t count = PeekPokeMessageCount(p);
  // The next index and the step itself are shared with the timer callbacks. Clearing *step ends
  // the self-reference. For example, count 600 goes out as 256, 512 and 600 over three turns.
  auto next = std::make_shared<std::int64_t>(0);
  auto step = std::make_shared<std::function<void()>>();
  QPointer<CMainFrame> frame(&m_Frame);
  *step = [this, p, series, count, next, step, frame] {
    // A destroyed frame, a newer series or a lost serial source ends the series and releases the
    // closure.
    if (frame.isNull() || series != m_PeekPokeSeries || SerialMain() == nullptr) {
      *step = nullptr;
      return;
    }
    for (std::int64_t end = std::min(count, *next + kPerTurn); *next < end; ++*next)
      Send(BuildPeekPoke(p, *next));
    if (*next < count)
      QTimer::singleShot(0, &m_Frame, [step] {
        // The step may already have been cleared by the time the shot runs.
        if (*step) (*step)();
      });
    else
      *step = nullptr;
  };
  (*step)();
}

void CActionNavCommands::TransmitSerialMessage() {
  CSrcMeas* src = Source();
  CDlgSend dlg(m_Frame.App().Prompt(), src != nullptr ? src->MainSource() : nullptr,
               src != nullptr ? src->AuxSource() : nullptr, m_SendState, &m_Frame);
  dlg.exec();
}

// ---------------------------------------------------------------------------
// Navigation commands

void CActionNavCommands::Navigation(int id) {
  const int mid = NavMid(id);
  CSrcMeas* src = Source();
  // What the receiver told of this command already (its report, its
  // navigation parameters, or the value it acknowledged).
  if (src != nullptr && SerialMain() != nullptr) {
    if (const Report* known = src->Reports().Current(mid)) {
      // Copied, so the dialog works on its own value while it runs.
      const Report report = *known;
      OpenNavigation(mid, &report);
      return;
    }
  }
  // When the poll is sent, the dialog opens later from the waiter; otherwise it opens now on
  // defaults.
  if (AsksCurrent(mid, Target()) && AskCurrent(mid)) return;
  OpenNavigation(mid, nullptr);
}

bool CActionNavCommands::AskCurrent(int mid) {
  const int slot = SlotOf(mid);
  CSrcMeas* src = Source();
  // Returns false when no poll is possible, so the caller opens the dialog on defaults.
  if (slot < 0 || src == nullptr || SerialMain() == nullptr) return false;
  Send(BuildPollCmdParams(PollCmdParamsParams{mid}));
  // Registers this slot's waiter for the command-parameter reply that carries mid.
  src->ExpectReply(slot, MID_CMD_PARAM, mid, m_Waiters[static_cast<std::size_t>(slot)].get());
  // A TCP source does not count the wait down on its delivery tick: the
  // countdown runs here at the serial delivery rate instead.
  if (dynamic_cast<CSrcDataTCP*>(SerialMain()) != nullptr && !m_TcpTicker.isActive())
    m_TcpTicker.start();
  return true;
}

void CActionNavCommands::OpenNavigation(int mid, const Report* report, bool asked) {
  // Asked, but the receiver did not answer in time.
  const bool current = report != nullptr;
  // The message shows only when a poll was made and the source is still serial.
  if (!current && asked && SerialMain() != nullptr)
    m_Frame.statusBar()->showMessage(QString::fromLatin1(kNoCurrentParameters));
  // A dialog on the defaults offers to read the receiver's values; true when
  // the user sends.
  const auto run = [this, mid, current](CDlgCommand& dlg) {
    // The offer to read from the receiver appears only for a dialog on defaults whose command can
    // be polled.
    if (!current && SlotOf(mid) >= 0 && SerialMain() != nullptr) dlg.OfferReadFromReceiver();
    const int result = dlg.exec();
    if (result == CDlgCommand::kReadFromReceiver) {
      // A new poll is sent and this dialog closes without sending; the waiter reopens it with the
      // reply.
      AskCurrent(mid);
      return false;
    }
    return result == QDialog::Accepted;
  };
  // The report is {43, MID, ...}: each parameter follows at the offset it has
  // in the command, one byte on.
  const std::uint8_t* r = current ? report->data() : nullptr;
  const std::size_t n = current ? report->size() : 0;
  IPrompt& prompt = m_Frame.App().Prompt();
  const int t = Target();
  switch (mid) {
    case 136: {
      ModeMaskParams p = ModeMaskDefaults(t);
      // The report's values overwrite the target's defaults.
      if (current) ModeMaskFromReport(r, n, p);
      CDlgNM dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildModeMask(dlg.Params()));
      break;
    }
    case 137: {
      DopMaskParams p;
      if (current) {
        p.mode = GetU8(r, n, 2);
        p.gdop = GetU8(r, n, 3);
        p.pdop = GetU8(r, n, 4);
        p.hdop = GetU8(r, n, 5);
      }
      CDlgDop dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildDopMask(dlg.Params()));
      break;
    }
    case 138: {
      DgpsModeParams p;
      if (current) {
        p.mode = GetU8(r, n, 2);
        p.timeout = GetU8(r, n, 3);
      }
      CDlgDgpsMode dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildDgpsMode(dlg.Params()));
      break;
    }
    case 139: {
      ElevationMaskParams p;
      // Read as signed and divided by 10: raw 0xFFCE is -50, which gives -5.0.
      if (current) p.navigation = static_cast<std::int16_t>(GetU16(r, n, 4)) / 10.0;
      CDlgElevMask dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildElevationMask(dlg.Params()));
      break;
    }
    case 140: {
      PowerMaskParams p;
      if (current) p.navigation = GetU8(r, n, 3);
      CDlgPwrMask dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildPowerMask(dlg.Params()));
      break;
    }
    case 143: {
      StaticNavParams p = StaticNavDefaults(t);
      if (current) p.enable = GetU8(r, n, 2) != 0;
      CDlgSN dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildStaticNav(dlg.Params()));
      break;
    }
    case 133: {
      DgpsSourceParams p;
      if (current) {
        p.source = GetU8(r, n, 2);
        const std::uint32_t frequency = GetU32(r, n, 3);
        const std::uint8_t bitRate = GetU8(r, n, 7);
        // Zero means auto-scan. A nonzero frequency or bit rate replaces the default, which
        // otherwise stays.
        p.frequencyAutoScan = frequency == 0;
        if (frequency != 0) p.frequency = frequency;
        p.bitRateAutoScan = bitRate == 0;
        if (bitRate != 0) p.bitRate = bitRate;
      }
      CDlgDgpsSrc dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildDgpsSource(dlg.Params()));
      break;
    }
    case 170: {
      SbasParams p;
      if (current) {
        const std::uint8_t flags = GetU8(r, n, 4);
        // Without the "PRN given" flag the receiver scans.
        p.prn = (flags & 0x08) != 0 ? GetU8(r, n, 2) : 0;
        p.mode = GetU8(r, n, 3);
        // Only bit 0 of the flags is kept.
        p.timeoutSource = flags & 0x01;
      }
      CDlgSbas dlg(prompt, p, current, &m_Frame);
      if (run(dlg)) Send(BuildSbas(dlg.Params()));
      break;
    }
    default:
      break;
  }
}

}  // namespace zelvo::gui
