/*
 * Turns the data-source settings into a spec for the main source and an optional auxiliary source,
 * then builds, opens and starts them through the factory. Every decoded message from either source
 * is merged into one shared store, then logged and handed to the document. A process-wide registry
 * gives each live CSrcMeas a serial number, so steps that run later can check that their owner
 * still exists. A main serial-family source becomes the aiding service's sender once it has
 * started, and stops being it before it closes or is replaced. Reply countdowns and the repeating
 * poll advance on ticks from outside, while OnBinaryReply marks what arrived in between.
 */
#include "transport/src_meas.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "aiding/aiding_service.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "settings/inifile.h"
#include "transport/capture_format.h"
#include "transport/source_address.h"
#include "transport/src_data_file.h"
#include "transport/src_data_serial.h"

CSrc::CSrc() : m_Store(new CData()) {}
CSrc::~CSrc() = default;

// Only closes the main source; the object itself stays until it is replaced or destroyed.
void CSrc::Close() {
  if (m_MainSource) m_MainSource->Close();
}

// Always returns 1; a null store copies nothing.
int CSrc::OnMessage(CData* store, const std::uint8_t*, int) {
  if (store != nullptr) store->CopyChangesTo(*m_Store);
  return 1;
}

void CSrc::Restart() {
  if (m_MainSource) m_MainSource->Restart();
}

namespace {

// Compares the first strlen(prefix) characters without regard to case, so "tcp:host:8000" matches
// "TCP:". A string shorter than the prefix fails at its terminator.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

// Where the extended-ephemeris answers go: the main source of the measured
// data while it is a serial or TCP source. The aiding service is one per
// process, and so is this. Set and cleared on the thread that decodes.
class MainSourceAidingSender : public zelvo::IAidingSender {
 public:
  // False when no source is attached or its send fails.
  bool SendData(const std::uint8_t* payload, int length) override {
    CSrcDataSerial* s = source.load();
    return s != nullptr && s->SendData(payload, length);
  }
  bool SendNMEAData(const char* text, int length) override {
    CSrcDataSerial* s = source.load();
    return s != nullptr && s->SendNMEAData(text, length, true);
  }
  std::atomic<CSrcDataSerial*> source{nullptr};
};

// Never destroyed, like the service that holds it.
MainSourceAidingSender& AidingSender() {
  // A function-local static is initialised once, and that initialisation is thread-safe.
  static auto* sender = new MainSourceAidingSender;
  return *sender;
}

void AttachAidingSender(CSrcData* main) {
  // A file or random main source returns here and leaves the sender as it was.
  if (main == nullptr || !main->IsSerialFamily()) return;
  // The source is stored before the sender is handed to the service, so the service's first call
  // already finds it.
  AidingSender().source.store(dynamic_cast<CSrcDataSerial*>(main));
  zelvo::SetAidingSender(&AidingSender());
}

// Only when the sender is this source's: another measured-data source may
// own it now.
void DetachAidingSender(const CSrcData* main) {
  if (main == nullptr || AidingSender().source.load() != main) return;
  // The service lets go of the sender before its source is cleared, which is the reverse of the
  // attach order.
  zelvo::SetAidingSender(nullptr);
  AidingSender().source.store(nullptr);
}

// Every measured-data source that exists, with its serial number: steps
// that run later find out whether their source is still there.
std::mutex g_aliveLock;
// Maps each object's address to its serial. An object created later at a reused address gets a new
// serial, so a stale address-and-serial pair fails Alive.
std::map<const CSrcMeas*, std::uint64_t> g_alive;
std::uint64_t g_nextSerial = 1;

std::uint64_t Register(const CSrcMeas* meas) {
  std::lock_guard lock(g_aliveLock);
  // Serials start at 1, so 0 can stand for "gone" in SerialOf.
  const std::uint64_t serial = g_nextSerial++;
  g_alive[meas] = serial;
  return serial;
}

}  // namespace

bool CSrcMeas::Alive(const CSrcMeas* meas, std::uint64_t serial) {
  return serial != 0 && SerialOf(meas) == serial;
}

std::uint64_t CSrcMeas::SerialOf(const CSrcMeas* meas) {
  std::lock_guard lock(g_aliveLock);
  const auto it = g_alive.find(meas);
  return it == g_alive.end() ? 0 : it->second;
}

// The spec is reset first, so nothing carries over from an earlier call. Src 0 is a live port, 1 a
// file, 2 random; any other value gives false.
bool MainSourceSpec(const zelvo::CDataSrcSettings& ds, SourceSpec& spec) {
  spec = {};
  switch (ds.src) {
    case 0:
      spec.name = ds.serPort;
      // "TCP:" is tested before gpsd. TCP and gpsd specs leave the serial fields empty.
      if (StartsWithNoCase(ds.serPort, "TCP:")) {
        spec.kind = SourceSpec::Kind::Tcp;
      } else if (zelvo::IsGpsdSource(ds.serPort)) {
        spec.kind = SourceSpec::Kind::Gpsd;
      } else {
        spec.kind = SourceSpec::Kind::Serial;
        spec.baud = ds.serBaud;
        spec.dataBits = ds.serDbit;
        spec.parity = ds.serPar;
        spec.stopBits = ds.serSbit;
        // Only "ON", in any case, turns flow control on.
        spec.hardwareFlowControl = strcasecmp(ds.hwfc.c_str(), "ON") == 0;
      }
      return true;
    case 1: {
      spec.name = ds.fileName;
      // The format chosen, else the one the content shows, else the one the
      // extension (looked for anywhere in the name) suggests.
      zelvo::CaptureFormat format = zelvo::CaptureFormatFromKey(ds.fileFormat);
      if (format == zelvo::CaptureFormat::kUnknown) format = zelvo::DetectCaptureFile(ds.fileName);
      // The extension test runs only when neither the key nor the content gave a format. For
      // example, "day1.gps.old" contains ".gps" and becomes a text log. A name with no known
      // extension falls back to binary.
      if (format == zelvo::CaptureFormat::kUnknown) {
        if (Contains(ds.fileName, ".gps"))
          format = zelvo::CaptureFormat::kTextLog;
        else if (Contains(ds.fileName, ".gpx") || Contains(ds.fileName, ".gp2"))
          format = zelvo::CaptureFormat::kHexDump;
        else
          format = zelvo::CaptureFormat::kBinary;
      }
      // Every format other than text log and hex dump, including any that was detected, is played
      // as a binary file.
      spec.kind = format == zelvo::CaptureFormat::kTextLog   ? SourceSpec::Kind::TextLog
                  : format == zelvo::CaptureFormat::kHexDump ? SourceSpec::Kind::HexFile
                                                             : SourceSpec::Kind::BinaryFile;
      return true;
    }
    case 2:
      spec.kind = SourceSpec::Kind::Random;
      return true;
    default:
      return false;
  }
}

bool AuxSourceSpec(const zelvo::CDataSrcSettings& ds, SourceSpec& spec) {
  spec = {};
  // There is no auxiliary source when it is off or when the main source is random.
  if (!ds.useAuxSrc || ds.src == 2) return false;
  spec.isAux = true;
  spec.name = ds.auxSerPort;
  // A "TCP:" auxiliary port is recognised with a live main source only.
  if (ds.src == 0 && StartsWithNoCase(ds.auxSerPort, "TCP:")) {
    spec.kind = SourceSpec::Kind::Tcp;
    return true;
  }
  // As with TCP, a gpsd address on a file main source is treated as a serial port name.
  if (ds.src == 0 && zelvo::IsGpsdSource(ds.auxSerPort)) {
    spec.kind = SourceSpec::Kind::Gpsd;
    return true;
  }
  spec.kind = SourceSpec::Kind::Serial;
  spec.baud = ds.auxSerBaud;
  spec.dataBits = ds.auxSerDbit;
  spec.parity = ds.auxSerPar;
  spec.stopBits = ds.auxSerSbit;
  spec.hardwareFlowControl = false;  // never on the auxiliary port
  return true;
}

// Registers itself before anything else. By default it builds with CreateSource and times with the
// system clock.
CSrcMeas::CSrcMeas(SourceServices services)
    : m_Services(services),
      m_Factory(CreateSource),
      m_InitClock(&IClock::System()),
      m_Serial(Register(this)) {}

CSrcMeas::~CSrcMeas() {
  {
    // The entry is erased before Close, so steps that run later already see this object as gone
    // while it closes.
    std::lock_guard lock(g_aliveLock);
    g_alive.erase(this);
  }
  Close();
}

std::unique_ptr<CSrcData> CSrcMeas::Build(const SourceSpec& spec) {
  // With no factory the result is null, and Open reports the kind as not available.
  return m_Factory ? m_Factory(spec, this) : nullptr;
}

const std::string& CSrcMeas::NoMessageWarning() const {
  static const std::string kNone;
  return m_MainSource ? m_MainSource->NoMessageWarning() : kNone;
}

int CSrcMeas::Open() {
  m_PlaybackEnded = false;
  // The old main source stops taking aiding answers before Build replaces it.
  DetachAidingSender(m_MainSource.get());
  // Retired sources are freed only when no OnMessage is on the stack.
  if (m_Dispatching == 0) m_Retired.clear();
  // The settings are read again on each Open when an ini file is there.
  if (m_Services.ini != nullptr) m_DataSrc.Load(*m_Services.ini);
  SourceSpec spec;
  if (!MainSourceSpec(m_DataSrc, spec)) {
    if (m_Services.prompt != nullptr)
      m_Services.prompt->MessageBox("Error: for measured data, check either file or serial",
                                    "ZelvoDemo", IPrompt::kIconWarning);
    return 0;
  }
  // May rewrite the spec's name and kind; a failure has already been shown on the prompt.
  if (!UnpackBundle(spec)) return 0;
  m_MainSource = Build(spec);
  if (!m_MainSource && m_Services.prompt != nullptr)
    m_Services.prompt->MessageBox("Error: this kind of data source is not available.", "ZelvoDemo",
                                  IPrompt::kIconWarning);
  // The file source shows the bundle's name rather than the path of the unpacked capture.
  if (!m_Bundle.Path().empty())
    if (auto* file = dynamic_cast<CSrcDataFileBase*>(m_MainSource.get()))
      file->SetShownName(m_DataSrc.fileName);
  if (!m_MainSource || !m_MainSource->Open("")) {
    m_MainSource.reset();
    return 0;
  }
  m_MainSource->NoteOpened();
  // Start can deliver the end of data at once. That runs Close, which empties m_MainSource, hence
  // the check below.
  m_MainSource->Start(false);
  if (!m_MainSource) {
    // The data ended while the source started (a one-epoch file): the
    // document has been told; there is nothing to add an auxiliary port to.
    if (m_Services.document != nullptr) m_Services.document->RefreshTitle();
    return 1;
  }
  // Attached only when the main source is still present after starting.
  AttachAidingSender(m_MainSource.get());

  SourceSpec auxSpec;
  if (AuxSourceSpec(m_DataSrc, auxSpec)) {
    // Built by the same factory; a failure here is not shown on the prompt.
    m_AuxSource = Build(auxSpec);
    if (!m_AuxSource || !m_AuxSource->Open("")) {
      m_AuxSource.reset();
      return 0;  // the main source stays open and started
    }
    m_AuxSource->NoteOpened();
    m_AuxSource->Start(true);
  }
  if (m_Services.document != nullptr) m_Services.document->RefreshTitle();
  return 1;
}

bool CSrcMeas::UnpackBundle(SourceSpec& spec) {
  // Any earlier unpacked capture is removed, whatever the kind of the new source.
  m_Bundle.Remove();
  const bool file = spec.kind == SourceSpec::Kind::BinaryFile ||
                    spec.kind == SourceSpec::Kind::HexFile ||
                    spec.kind == SourceSpec::Kind::TextLog;
  // Non-file kinds and ordinary files pass through unchanged.
  if (!file || !zelvo::IsSessionBundleFile(spec.name)) return true;
  // A session bundle plays its capture, whatever format was chosen.
  std::string problem;
  if (!m_Bundle.Open(spec.name, &problem)) {
    if (m_Services.prompt != nullptr)
      m_Services.prompt->MessageBox(("Cannot play the session bundle: " + problem).c_str(),
                                    "ZelvoDemo", IPrompt::kIconWarning);
    return false;
  }
  spec.name = m_Bundle.Path();
  // The kind comes from the content of the unpacked capture; a format that is not detected plays
  // as binary.
  const zelvo::CaptureFormat format = zelvo::DetectCaptureFile(spec.name);
  spec.kind = format == zelvo::CaptureFormat::kTextLog   ? SourceSpec::Kind::TextLog
              : format == zelvo::CaptureFormat::kHexDump ? SourceSpec::Kind::HexFile
                                                         : SourceSpec::Kind::BinaryFile;
  return true;
}

void CSrcMeas::Close() {
  // Detached first, so aiding answers do not go to a source that is closing.
  DetachAidingSender(m_MainSource.get());
  if (m_MainSource) m_MainSource->Close();
  if (m_AuxSource) m_AuxSource->Close();
  // The sources hold the unpacked capture open as long as they need it.
  m_Bundle.Remove();
  if (m_Dispatching > 0) {
    // Called from inside a source's call (its end of data, or a view that
    // reacts to a message): that source is still running, so it is only
    // detached here and destroyed later.
    if (m_MainSource) m_Retired.push_back(std::move(m_MainSource));
    if (m_AuxSource) m_Retired.push_back(std::move(m_AuxSource));
    return;
  }
  // Outside a dispatch the sources are destroyed here, together with any retired earlier.
  m_MainSource.reset();
  m_AuxSource.reset();
  m_Retired.clear();
}

int CSrcMeas::PlaybackPercent() const {
  // The remembered end reports 100 even after the recording's source is gone.
  if (m_PlaybackEnded) return 100;
  return m_MainSource ? m_MainSource->PlaybackPercent() : -1;
}

bool CSrcMeas::PlaybackFinished() const {
  return m_PlaybackEnded || (m_MainSource && m_MainSource->PlaybackFinished());
}

void CSrcMeas::SetPause(bool pause) {
  m_Pause = pause;
  // Pause reaches only a file-family main source whose file type is not CSV (compared without
  // case). Live data keeps flowing, and OnMessage holds only the document notifications.
  if (m_MainSource && m_MainSource->IsFileFamily() &&
      strcasecmp(m_DataSrc.fileType.c_str(), "CSV") != 0)
    m_MainSource->SetPause(pause);
}

int CSrcMeas::OnMessage(CData* store, const std::uint8_t* frame, int frameLength) {
  // The counter is decremented on every return path; Close reads it to tell whether it runs inside
  // a dispatch.
  struct Dispatching {
    int& depth;
    explicit Dispatching(int& d) : depth(d) { ++depth; }
    ~Dispatching() { --depth; }
  } dispatching(m_Dispatching);
  if (store == nullptr) {  // end of data
    // Set before Close, because Close drops m_MainSource. The end of a live source does not set
    // it.
    if (m_MainSource && m_MainSource->IsFileFamily()) m_PlaybackEnded = true;
    Close();
    if (m_Services.document != nullptr) m_Services.document->Notify(kNotifyEndOfData, nullptr);
    return 0;
  }
  // The data age of the source the message came from (its own store).
  if (m_MainSource && store == &m_MainSource->Store())
    m_MainSource->NoteMessage(*store);
  else if (m_AuxSource && store == &m_AuxSource->Store())
    m_AuxSource->NoteMessage(*store);
  // The log gets every message even while paused; the document gets it only when not paused.
  store->CopyChangesTo(*m_Store);
  if (m_Services.log != nullptr) m_Services.log->WriteMessage(*m_Store, frame, frameLength);
  if (!m_Pause && m_Services.document != nullptr)
    m_Services.document->Notify(kNotifyMessage, m_Store.get());
  return 1;
}

void CSrcMeas::RelayMainToAux(const std::uint8_t* payload, int length) {
  // A null payload or a length of zero or less is ignored.
  if (payload == nullptr || length <= 0) return;
  // The first payload byte is the MID.
  const std::uint8_t mid = payload[0];
  if (mid != 8 && mid != 56 && mid != 232) return;
  if (!m_AuxSource || !m_AuxSource->IsSerialFamily()) return;
  if (m_Services.log != nullptr && m_Services.log->LogMainToAux())
    m_Services.log->WriteLine("GPS->CLM\n");
  // The result of the send is not checked.
  m_AuxSource->SendData(payload, length);
}

void CSrcMeas::RelayAuxToMain(const std::uint8_t* payload, int length) {
  if (payload == nullptr || length <= 0) return;
  if (!m_MainSource || !m_MainSource->IsSerialFamily()) return;
  if (m_Services.log != nullptr && m_Services.log->LogAuxToMain())
    m_Services.log->WriteLine("CLM->GPS\n");
  m_MainSource->SendData(payload, length);
}

void CSrcMeas::RelayTextMainToAux(const char* text, int length) {
  if (m_AuxSource && m_AuxSource->IsSerialFamily()) m_AuxSource->SendNMEAData(text, length);
}

void CSrcMeas::RelayTextAuxToMain(const char* text, int length) {
  if (m_MainSource && m_MainSource->IsSerialFamily()) m_MainSource->SendNMEAData(text, length);
}

void CSrcMeas::ExpectReply(int slot, int mid, int sid, IReplyDialog* dialog) {
  // An out-of-range slot is ignored. Reusing a slot overwrites its earlier wait without telling
  // the earlier dialog.
  if (slot < 0 || slot >= kPendingReplies) return;
  Pending& p = m_Pending[static_cast<std::size_t>(slot)];
  p.countdown = kReplyTicks;
  p.arrived = false;
  p.mid = mid;
  p.sid = sid;
  p.dialog = dialog;
}

void CSrcMeas::OnBinaryReply(const CData& message, bool live) {
  // The speed-change answer is fed only by live messages from the main source's own store.
  if (live && m_MainSource && &message == &m_MainSource->Store()) OnSpeedChangeReply(message);
  for (Pending& p : m_Pending) {
    // Every active slot whose MID matches, and whose SID matches unless it is -1, takes a copy. A
    // later match before the next tick overwrites the earlier copy.
    if (p.countdown <= 0 || p.mid != message.mid) continue;
    if (p.sid >= 0 && p.sid != message.sid) continue;
    if (!p.reply) p.reply = std::make_unique<CData>();
    *p.reply = message;
    p.arrived = true;
  }
  // The poll takes MID 19 only while it is awaiting a reply (state 2).
  if (m_PollState == 2 && message.mid == 19) {
    if (!m_PollReply) m_PollReply = std::make_unique<CData>();
    *m_PollReply = message;
    m_PollReplyArrived = true;
  }
  // The DR sensor parameters (MID 48 SID 14, live) go straight to their dialog, without any
  // countdown.
  if (live && message.mid == 48 && message.sid == 14 && m_DrSensorDialog != nullptr)
    m_DrSensorDialog->OnReply(&message);
}

void CSrcMeas::OnMainMessage(const CData& message) {
  m_Reports.OnMessage(message, m_InitClock->NowMs());
}

std::optional<zelvo::ReceiverFix> CSrcMeas::CurrentFix() const {
  return m_Reports.Fix(m_InitClock->NowMs());
}

// After ExpectReply sets 60, a reply that arrived is handed over on the next tick. With no reply,
// the dialog gets null on the 60th tick.
void CSrcMeas::TickPendingReplies() {
  for (Pending& p : m_Pending) {
    if (p.countdown <= 0) continue;
    --p.countdown;
    if (p.countdown == 0) {
      // Out of time: the dialog opens with an empty record.
      if (p.dialog != nullptr) p.dialog->OnReply(nullptr);
    } else if (p.arrived) {
      if (p.dialog != nullptr) p.dialog->OnReply(p.reply.get());
      p.countdown = 0;
    } else {
      continue;
    }
    // Either way the slot is free again, and its dialog is never called from it.
    p.arrived = false;
    p.dialog = nullptr;
  }
}

void CSrcMeas::StartRepeatingPoll(IReplyDialog* dialog) {
  // Replaces any dialog that was already polling, without telling it.
  m_PollDialog = dialog;
  m_PollState = 1;
  m_PollCountdown = 0;
  m_PollReplyArrived = false;
}

void CSrcMeas::StopRepeatingPoll(IReplyDialog* dialog) {
  // Only the dialog that owns the poll can stop it; null or any other dialog is ignored.
  if (dialog == nullptr || m_PollDialog != dialog) return;
  m_PollDialog = nullptr;
  m_PollState = 0;
  m_PollCountdown = 0;
  m_PollReplyArrived = false;
}

// States: 0 idle, 1 waiting until sending is allowed, 2 awaiting the reply, and 3 done, which
// lasts only until the end of this call. States 1 and 2 show their status on every tick.
void CSrcMeas::TickRepeatingPoll(bool okToSend) {
  static const char* const kStatus[] = {
      "Status: Done Polling.",
      "Status: Waiting for receiver to respond before requesting APM data.",
      "Status: Sent request for APM data, awaiting receiver response.",
  };
  if (m_PollState == 0) return;
  if (m_PollDialog != nullptr && m_PollState <= 2) m_PollDialog->ShowStatus(kStatus[m_PollState]);
  // The request payload: MID 152 followed by one zero byte.
  static const std::uint8_t kPollNavParams[] = {152, 0};
  switch (m_PollState) {
    case 1:
      if (!okToSend) break;
      if (m_MainSource && m_MainSource->IsSerialFamily())
        m_MainSource->SendData(kPollNavParams, sizeof kPollNavParams);
      // The countdown is armed even without a serial source, so the request is tried again every
      // 60 ticks.
      m_PollCountdown = kReplyTicks;
      m_PollState = 2;
      break;
    case 2:
      if (m_PollReplyArrived) {
        m_PollState = 3;
      } else if (--m_PollCountdown <= 0) {
        if (m_MainSource && m_MainSource->IsSerialFamily())
          m_MainSource->SendData(kPollNavParams, sizeof kPollNavParams);
        m_PollCountdown = kReplyTicks;
      }
      break;
    default:
      break;
  }
  // The state returns to 0 before the dialog is called, so the dialog's OnReply can start a new
  // poll without it being undone.
  if (m_PollState == 3) {
    m_PollCountdown = 0;
    m_PollReplyArrived = false;
    m_PollState = 0;
    if (m_PollDialog != nullptr) {
      m_PollDialog->ShowStatus(kStatus[0]);
      m_PollDialog->OnReply(m_PollReply.get());
    }
  }
}
