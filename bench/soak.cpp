// Soak run: the simulated receiver at ten epochs a second feeds the measured
// source over a loopback TCP connection, with the text log (every message
// kind) and the KML track open, for an hour of epochs (shorter with
// --speed). At the end it prints the messages sent against those logged,
// the resident memory at the start and at the end, and the largest delay
// between two turns of the timer loop (the program's user-interface thread).
//
//   zelvosoak [--seconds N] [--speed S] [--keep DIR]
//     --seconds N  length of the run in receiver seconds at 10 Hz (3600)
//     --speed S    runs S times faster than real time (1)
//     --keep DIR   leaves the log, the KML file and the settings in DIR
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "command_reader.h"
#include "messages/cdata.h"
#include "output/log_file.h"
#include "platform/host.h"
#include "platform/prompt.h"
#include "platform/timer.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "sim_receiver.h"
#include "transport/src_meas.h"

namespace {

using Clock = std::chrono::steady_clock;

long RssKiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Counts the complete binary messages and NMEA sentences of a byte stream.
class MessageCounter {
 public:
  void Feed(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Byte(p[i]);
  }
  long count = 0;

 private:
  void Byte(std::uint8_t b) {
    switch (m_State) {
      case 0:
        if (b == 0xA0)
          m_State = 1;
        else if (b == '$')
          m_State = 10;
        break;
      case 1:
        m_State = b == 0xA2 ? 2 : 0;
        break;
      case 2:
        m_Length = b << 8;
        m_State = 3;
        break;
      case 3:
        m_Length |= b;
        m_Left = m_Length + 4;
        m_State = 4;
        break;  // payload, checksum, end
      case 4:
        if (--m_Left == 0) {
          ++count;
          m_State = 0;
        }
        break;
      case 10:
        if (b == '\n') {
          ++count;
          m_State = 0;
        }
        break;
    }
  }
  int m_State = 0;
  int m_Length = 0;
  int m_Left = 0;
};

// The receiver's side: a loopback server that runs the simulated receiver
// on its own thread, sends what it says and answers the host's commands.
class Receiver {
 public:
  Receiver(double epochsPerSecond, double seconds) : m_Rate(epochsPerSecond), m_End(seconds) {
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_Port = ntohs(a.sin_port);
    ::listen(m_Listen, 1);
    m_Thread = std::thread([this] { Run(); });
  }
  ~Receiver() {
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
    ::close(m_Listen);
  }
  int Port() const { return m_Port; }
  bool Done() const { return m_Done; }
  long Sent() const { return m_Sent; }
  void Stop() { m_Stop = true; }

 private:
  void Run() {
    pollfd p{m_Listen, POLLIN, 0};
    while (!m_Stop && ::poll(&p, 1, 100) <= 0) {
    }
    if (m_Stop) return;
    const int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    zelvosim::SimOptions options;
    options.seed = 7;
    zelvosim::SimReceiver receiver(options);
    zelvosim::CommandReader reader(receiver);
    MessageCounter counter;
    zelvosim::Bytes out;
    std::vector<std::uint8_t> in(4096);
    const Clock::time_point start = Clock::now();
    while (!m_Stop) {
      const double now = std::chrono::duration<double>(Clock::now() - start).count() * m_Rate;
      out.clear();
      const ssize_t got = ::recv(fd, in.data(), in.size(), MSG_DONTWAIT);
      if (got > 0) reader.Feed(in.data(), static_cast<std::size_t>(got), out);
      if (now < m_End) receiver.AdvanceTo(now, out);
      counter.Feed(out.data(), out.size());
      for (std::size_t at = 0; at < out.size();) {
        const ssize_t n = ::send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      receiver.CommitLineSpeed();
      m_Sent = counter.count;
      if (now >= m_End) m_Done = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
  }

  double m_Rate;
  double m_End;
  int m_Listen = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::atomic<bool> m_Done{false};
  std::atomic<long> m_Sent{0};
  std::thread m_Thread;
};

class Document : public IDocumentSink {
 public:
  void Notify(int code, CData*) override { messages += code == kNotifyMessage; }
  void UpdateViews(int, CData*) override {}
  void ReportText(const char* text) override { std::fprintf(stderr, "view: %s\n", text); }
  void SetStatusText(const char*) override {}
  void RefreshTitle() override {}
  void NmeaHook() override {}
  bool NmeaMode() const override { return false; }
  void SetNmeaMode(bool) override {}
  void OnSoftwareVersion(const char*) override {}
  bool StartTargetDetection() override { return false; }
  void EndTargetDetectionRequest() override {}
  long messages = 0;
};

class Prompt : public IPrompt {
 public:
  int MessageBox(const char* text, const char*, unsigned) override {
    std::fprintf(stderr, "message box: %s\n", text);
    return kIdOk;
  }
};

// The log as the program has it, counting the messages handed to it, those
// of them that have a text line and the lines of those texts.
class CountingLog : public ILogSink {
 public:
  explicit CountingLog(CLogFile& log) : m_Log(log), m_Line(CData::kFormatTextCapacity) {}
  void WriteMessage(const CData& m, const std::uint8_t* frame, int length) override {
    ++received;
    if (m.FormatText(m_Line.data(), m_Line.size())) {
      ++withLine;
      // Some texts (the visible list, for one) take several lines; the log
      // count below skips empty ones, so this one does too.
      bool empty = true;
      for (const char* c = m_Line.data(); *c != '\0'; ++c) {
        if (*c == '\n') {
          textLines += !empty;
          empty = true;
        } else {
          empty = false;
        }
      }
      textLines += !empty;
    }
    m_Log.WriteMessage(m, frame, length);
  }
  void WriteTx(const std::uint8_t* b, int n, bool aux) override { m_Log.WriteTx(b, n, aux); }
  bool WriteLine(const char* text) override { return m_Log.WriteLine(text); }
  void WriteRawData(const std::uint8_t* b, int n) override { m_Log.WriteRawData(b, n); }
  bool LogMainToAux() const override { return m_Log.LogMainToAux(); }
  bool LogAuxToMain() const override { return m_Log.LogAuxToMain(); }
  long received = 0;
  long withLine = 0;
  long textLines = 0;

 private:
  CLogFile& m_Log;
  std::vector<char> m_Line;
};

// The timer table's backend, stepped by the wall clock like the program's
// event loop.
class LoopTimers : public ITimerBackend {
 public:
  void StartTimer(int id, int periodMs) override {
    m_Running[id] = {periodMs, Clock::now() + std::chrono::milliseconds(periodMs)};
  }
  void StopTimer(int id) override { m_Running.erase(id); }
  void Step(CTimerTable& table) {
    const Clock::time_point now = Clock::now();
    for (auto& [id, r] : m_Running)
      if (r.next <= now) {
        r.next = now + std::chrono::milliseconds(r.period);
        m_Due.push_back(id);
      }
    for (const int id : m_Due) table.OnTick(id);
    m_Due.clear();
  }

 private:
  struct Running {
    int period;
    Clock::time_point next;
  };
  std::map<int, Running> m_Running;
  std::vector<int> m_Due;
};

// Message lines in the log: every line but the program's own and the empty
// ones.
long MessageLines(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  long n = 0;
  static const char* const kOwn[] = {
      "ZelvoDemo", "TCP data len=", "VuzAdi PC Time=",   "Log file",
      "Tx",        "TCPx:",         "Start Auto-saving", "End Auto-saving"};
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    bool own = false;
    for (const char* p : kOwn) own = own || line.rfind(p, 0) == 0;
    n += !own;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3600;
  double speed = 1;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--speed" && i + 1 < argc)
      speed = std::atof(argv[++i]);
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else {
      std::fprintf(stderr, "usage: zelvosoak [--seconds N] [--speed S] [--keep DIR]\n");
      return 2;
    }
  }
  if (!(seconds > 0) || !(speed > 0)) return 2;

  std::string dir = keep;
  if (dir.empty()) {
    char pattern[] = "/tmp/zelvosoak-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    dir = pattern;
  }
  std::filesystem::create_directories(dir);

  // Ten epochs a second: the receiver's clock runs ten times the wall clock
  // (times the speed-up).
  Receiver receiver(10.0 * speed, seconds * 10.0);
  CIniFile ini(dir + "/ZelvoDemo.ini");
  zelvo::PrepareIniFile(ini, nullptr);
  zelvo::CDataSrcSettings ds;
  ds.src = 0;
  ds.serPort = "TCP:127.0.0.1:" + std::to_string(receiver.Port());
  ds.Save(ini);

  Document doc;
  Prompt prompt;
  CLogFile log;
  zelvo::CLogSettings ls;
  ls.file = dir + "/soak.gps";
  ls.kmlPath = dir + "/soak.kml";
  ls.kmlOption = 1;
  ls.msgs = std::string(zelvo::CLogSettings::kMidCount, '1');
  std::ofstream(ls.file).close();
  log.SetServices(&ini, &doc, &prompt);
  if (!log.Open(ls)) {
    std::fprintf(stderr, "zelvosoak: cannot open the log %s\n", ls.file.c_str());
    return 1;
  }
  CountingLog counting(log);

  LoopTimers backend;
  bool open = false;
  CTimerTable table(backend, [&] { return open; });
  CTimerTable::SetCurrent(&table);
  auto meas = std::make_unique<CSrcMeas>(SourceServices{&ini, &doc, &counting, &prompt});
  open = meas->Open() == 1;
  if (!open) {
    std::fprintf(stderr, "zelvosoak: the source did not open\n");
    return 1;
  }

  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  Clock::time_point lastFlush = start;
  Clock::duration largest{};
  long rssStart = 0;
  long lastReceived = -1;
  Clock::time_point quietSince = start;
  for (;;) {
    backend.Step(table);
    const Clock::time_point now = Clock::now();
    largest = std::max(largest, now - last);
    last = now;
    if (now - lastFlush >= std::chrono::seconds(1)) {
      log.Flush();  // as the program's one-second timer does
      lastFlush = now;
    }
    // Memory at the start: once the first ten seconds have passed and every
    // buffer has reached its working size.
    if (rssStart == 0 && now - start >= std::chrono::seconds(10)) rssStart = RssKiB();
    if (counting.received != lastReceived) {
      lastReceived = counting.received;
      quietSince = now;
    }
    // The end: the receiver has said everything and nothing came for a second.
    if (receiver.Done() && now - quietSince > std::chrono::seconds(1)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const long rssEnd = RssKiB();
  receiver.Stop();
  meas->Close();
  meas.reset();
  log.Close();
  CTimerTable::SetCurrent(nullptr);

  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  const long lines = MessageLines(ls.file);
  const auto largestMs = std::chrono::duration_cast<std::chrono::milliseconds>(largest).count();
  std::printf("receiver seconds at 10 Hz   %.0f (speed %.1f, %.0f s of wall time)\n", seconds,
              speed, took);
  std::printf("messages sent               %ld\n", receiver.Sent());
  std::printf("messages received           %ld\n", counting.received);
  std::printf("  with a text line          %ld (%ld lines)\n", counting.withLine,
              counting.textLines);
  std::printf("message lines logged        %ld\n", lines);
  std::printf("RSS start / end             %ld KiB / %ld KiB (%+.1f %%)\n", rssStart, rssEnd,
              rssStart > 0 ? 100.0 * (rssEnd - rssStart) / rssStart : 0.0);
  std::printf("largest tick-to-tick delay  %ld ms (timer loop turns every 10 ms)\n",
              static_cast<long>(largestMs));
  std::printf("log %s, %ju bytes\n", ls.file.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(ls.file)));
  if (keep.empty()) std::filesystem::remove_all(dir);
  const bool equal = receiver.Sent() == counting.received && counting.textLines == lines;
  std::printf("%s\n", equal ? "sent = received, every text line logged" : "MISMATCH");
  return equal ? 0 : 1;
}
