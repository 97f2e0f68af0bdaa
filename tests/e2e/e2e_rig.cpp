/*
 * Helpers and a rig for the end-to-end tests. Free functions build binary frames and checksummed
 * sentences straight from the wire format, check sentences, and cut a recorded byte stream back
 * into payloads and sentences. Document turns each message notification into a Seen, stamped with
 * its time since start. RealTimeTimers moves the program's timer table on by the wall-clock
 * milliseconds that have passed. Rig makes a private temporary directory; Open starts the
 * simulator, writes the settings and the log, and opens the source; RunUntil steps the timers
 * while polling; Finish shuts everything down once, after which Recorded and LogText read the
 * files.
 */
#include "e2e/e2e_rig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "messages/cdata.h"
#include "platform/timer.h"

namespace zelvo::e2e {

std::string EndpointName(Endpoint endpoint) {
  return endpoint == Endpoint::Pty ? "Pty" : "Tcp";
}

void PrintTo(Endpoint endpoint, std::ostream* out) {
  *out << EndpointName(endpoint);
}

Bytes Frame(const Bytes& payload) {
  // The checksum is the byte sum kept to 15 bits, sent big-endian before the B0 B3 trailer.
  // Payload {132,0} gives A0 A2 00 02 84 00 00 84 B0 B3.
  unsigned sum = 0;
  for (std::uint8_t b : payload) sum += b;
  sum &= 0x7FFF;
  // Built independently of the core's frame builder, byte by byte.
  Bytes f;
  f.reserve(payload.size() + 8);
  for (unsigned b : {0xA0u, 0xA2u, unsigned(payload.size() >> 8), unsigned(payload.size() & 0xFF)})
    f.push_back(static_cast<std::uint8_t>(b));
  for (std::uint8_t b : payload) f.push_back(b);
  for (unsigned b : {sum >> 8, sum & 0xFF, 0xB0u, 0xB3u}) f.push_back(static_cast<std::uint8_t>(b));
  return f;
}

std::string Sentence(const std::string& text) {
  unsigned x = 0;
  for (char c : text) x ^= static_cast<unsigned char>(c);
  char tail[8];
  // The eight-byte buffer holds the six characters "*hh\r\n" and the terminator. For the text "A",
  // x is 0x41 and the result is "$A*41\r\n".
  std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
  return "$" + text + tail;
}

std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
  }
  return s;
}

bool ChecksumValid(const std::string& sentence) {
  const std::size_t star = sentence.rfind('*');
  // The '*' must sit exactly two characters before the end, so a sentence that still carries its
  // CR LF fails.
  if (sentence.size() < 2 || sentence[0] != '$' || star == std::string::npos ||
      star + 3 != sentence.size())
    return false;
  unsigned x = 0;
  for (std::size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(sentence[i]);
  char hh[3];
  std::snprintf(hh, sizeof hh, "%02X", x);
  return sentence.compare(star + 1, 2, hh) == 0;
}

std::string SentenceType(const std::string& sentence) {
  // Index 0 is '$' and 1–2 are the talker, so "$GPGGA,..." yields "GGA"; anything shorter than six
  // characters yields an empty string.
  return sentence.size() >= 6 ? sentence.substr(3, 3) : std::string();
}

Cut CutStream(const Bytes& s) {
  Cut cut;
  std::size_t i = 0;
  while (i < s.size()) {
    // Frames are found by their A0 A2 header and length alone; the checksum and trailer bytes are
    // skipped unchecked.
    if (i + 4 <= s.size() && s[i] == 0xA0 && s[i + 1] == 0xA2) {
      const std::size_t n = static_cast<std::size_t>(s[i + 2]) << 8 | s[i + 3];
      // A frame cut short ends the whole scan, so any bytes after it are dropped.
      if (i + 4 + n + 4 > s.size()) break;
      cut.payloads.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                s.begin() + static_cast<std::ptrdiff_t>(i + 4 + n));
      i += n + 8;
    } else if (s[i] == '$') {
      std::size_t end = i;
      while (end + 1 < s.size() && !(s[end] == '\r' && s[end + 1] == '\n')) ++end;
      cut.sentences.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(i),
                                 s.begin() + static_cast<std::ptrdiff_t>(end));
      i = end + 2;
    } else {
      // Bytes that start neither a frame nor a sentence are skipped one by one.
      ++i;
    }
  }
  return cut;
}

Bytes NmeaSetupPayload(unsigned baud) {
  const int rates[10] = {1, 0, 1, 5, 1, 0, 0, 0, 0, 0};
  // The payload is 2 header bytes, 10 rate/flag pairs and 2 baud bytes, 24 bytes in all. The baud
  // is stored big-endian in 16 bits: 9600 gives 0x25 0x80.
  Bytes p = {129, 2};
  for (int rate : rates) {
    p.push_back(static_cast<std::uint8_t>(rate));
    p.push_back(1);  // checksums on
  }
  p.push_back(static_cast<std::uint8_t>(baud >> 8));
  p.push_back(static_cast<std::uint8_t>(baud));
  return p;
}

// ---------------------------------------------------------------------------

void Document::Notify(int code, CData* store) {
  // The base class records every notification, but only message notifications that carry a store
  // become a Seen.
  RecordingDocument::Notify(code, store);
  if (code != kNotifyMessage || store == nullptr) return;
  Seen s;
  s.mid = store->mid;
  s.sid = store->sid;
  s.at = std::chrono::duration<double>(Clock::now() - start).count();
  switch (store->mid) {
    case 2:
      // Dividing the MID 2 and 4 times by 100, and the MID 41 time by 1000, gives a whole GPS
      // second.
      s.second = store->measNav.tow / 100;
      break;
    case 4:
      s.second = store->measTracker.tow / 100;
      break;
    case 41:
      s.second = store->geodNav.tow / 1000;
      break;
    case 6:
      s.text = store->swVersion;
      break;
    case 11:
      s.ackMid = store->ack.ackMid;
      s.ackSid = store->ack.ackSid;
      break;
    case 18:
      s.ok = store->okToSend.ok;
      break;
    case 56:
      if (store->sid == 1) s.svMask = store->eeRequest.svMask;
      if (store->sid == 255) {
        s.ackMid = store->eeAck.ackMid;
        s.ackSid = store->eeAck.ackSid;
      }
      break;
    case 255:
      s.text.assign(store->text, static_cast<std::size_t>(store->textLen));
      s.textSource = store->TextSource();
      break;
    default:
      break;
  }
  // One static buffer is shared by every Document and reused on each call; the text is copied into
  // s.line.
  static std::vector<char> line(CData::kFormatTextCapacity);
  if (store->FormatText(line.data(), line.size())) s.line = line.data();
  seen.push_back(std::move(s));
  // Runs after the push, so the callback already finds this message in seen. The NMEA aiding case
  // relies on this when it tests seen.size() == 1.
  if (onMessage) onMessage(seen.back());
}

RealTimeTimers::RealTimeTimers() : m_Table(m_Backend, [] { return true; }) {
  m_Backend.table = &m_Table;
  // Makes this table the process-wide current one until the destructor clears it.
  CTimerTable::SetCurrent(&m_Table);
}

RealTimeTimers::~RealTimeTimers() {
  CTimerTable::SetCurrent(nullptr);
}

void RealTimeTimers::Step() {
  const auto now = Clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_Last);
  // m_Last moves on by whole milliseconds only, so any remainder carries into the next Step
  // instead of being lost.
  if (ms.count() <= 0) return;
  m_Last += ms;
  m_Backend.Advance(static_cast<long>(ms.count()));
}

// ---------------------------------------------------------------------------

Rig::Rig(Endpoint e, zelvosim::SimOptions o) : endpoint(e), options(std::move(o)) {
  const char* base = std::getenv("TMPDIR");
  // Uses TMPDIR only when it is set and not empty; mkdtemp fills in the XXXXXX in place.
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/zelvo-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
  dir = pattern;
  iniPath = dir + "/zelvodemo.ini";
  if (options.recordPath.empty()) options.recordPath = dir + "/received.bin";
}

Rig::~Rig() {
  // Finish does nothing the second time, so an explicit Finish followed by the destructor is fine;
  // errors from the removal are ignored.
  Finish();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

bool Rig::WriteSettings(const std::string& baud) {
  CDataSrcSettings ds;
  ds.src = 0;
  ds.serPort = m_Port;
  ds.serBaud = baud;
  return ds.Save(*ini);
}

bool Rig::Open() {
  sim = std::make_unique<zelvosim::RxSimulator>(options);
  const bool started =
      endpoint == Endpoint::Pty ? sim->StartPty(dir + "/receiver") : sim->StartTcp(0);
  if (!started) {
    ADD_FAILURE() << "the simulator did not start: " << sim->Error();
    return false;
  }
  m_Port =
      endpoint == Endpoint::Pty ? sim->LinkPath() : "TCP:127.0.0.1:" + std::to_string(sim->Port());
  if (portFor) m_Port = portFor(m_Port);
  // An empty port from portFor makes Open return false without reporting a failure.
  if (m_Port.empty()) return false;

  // Seeds the file with a [DataSrc] section before CIniFile reads it.
  std::ofstream(iniPath) << "[DataSrc]\nSrc=0\n";
  ini = std::make_unique<CIniFile>(iniPath);
  if (!WriteSettings("115200")) {
    ADD_FAILURE() << "cannot write " << iniPath;
    return false;
  }

  CLogSettings ls;
  ls.file = dir + "/run.gps";
  ls.kmlPath = dir + "/run.kml";
  // The filter string is indexed by MID; a '1' logs that MID.
  ls.msgs = std::string(CLogSettings::kMidCount, '0');
  for (int mid : {2, 4, 6, 11, 18, 19, 41, 43, 56, 255})
    ls.msgs[static_cast<std::size_t>(mid)] = '1';
  std::ofstream(ls.file).close();
  log.SetServices(ini.get(), &doc, &prompt);
  if (!log.Open(ls)) {
    ADD_FAILURE() << "cannot open the log " << ls.file;
    return false;
  }

  meas = std::make_unique<CSrcMeas>(SourceServices{ini.get(), &doc, &log, &prompt});
  // Resets the clock just before the source opens, so each Seen.at is measured from that moment.
  doc.start = Clock::now();
  if (meas->Open() != 1 || Source() == nullptr) {
    ADD_FAILURE() << "the measured-data source did not open on " << m_Port << "; "
                  << (prompt.texts.empty() ? std::string() : prompt.texts.back());
    return false;
  }
  return true;
}

bool Rig::Reopen(const std::string& baud) {
  // The new baud is saved first, because the reopened source reads its settings back.
  if (!WriteSettings(baud)) return false;
  meas->Close();
  return meas->Open() == 1 && Source() != nullptr;
}

bool Rig::RunUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    // The timers are stepped before each check so timer-driven reads can run. The deadline is
    // checked after done(), so a condition that holds at the deadline still succeeds.
    timers.Step();
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

CSrcDataSerial* Rig::Source() const {
  // Gives null when the source was never made or the main source is not a serial one.
  return meas ? dynamic_cast<CSrcDataSerial*>(meas->MainSource()) : nullptr;
}

bool Rig::Send(const Bytes& payload) const {
  // Needs a successful Open, because Source() is used without a check.
  return Source()->SendData(payload.data(), static_cast<int>(payload.size()));
}

int Rig::Find(int mid, std::size_t from) const {
  for (std::size_t i = from; i < seen.size(); ++i)
    if (seen[i].mid == mid) return static_cast<int>(i);
  return -1;
}

int Rig::Count(int mid, std::size_t from) const {
  int n = 0;
  for (std::size_t i = from; i < seen.size(); ++i) n += seen[i].mid == mid;
  return n;
}

std::string Rig::Summary() const {
  std::string text = std::to_string(seen.size()) + " messages:";
  for (const Seen& s : seen) text += " " + std::to_string(s.mid);
  for (const std::string& t : prompt.texts) text += "\nprompt: " + t;
  for (const std::string& t : doc.viewTexts) text += "\nview: " + t;
  return text;
}

void Rig::Finish() {
  if (m_Finished) return;
  // The source is closed first, then the simulator stopped, then the log closed.
  m_Finished = true;
  if (meas) meas->Close();
  if (sim) sim->Stop();
  log.Close();
}

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file in binary; a file that is missing gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

Bytes Rig::Recorded() const {
  // These are the bytes the simulator recorded as received from the program.
  const std::string s = ReadFile(options.recordPath);
  return Bytes(s.begin(), s.end());
}

std::string Rig::LogText() const {
  return ReadFile(dir + "/run.gps");
}

}  // namespace zelvo::e2e
