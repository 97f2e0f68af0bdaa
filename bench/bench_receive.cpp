// Receive-path throughput: a realistic 1 Hz receiver stream (MID 4, MID 41,
// MID 2 and a few NMEA sentences per epoch) through the framing and the
// decoder, in chunks like those of the serial delivery tick.
//
// The machine is shared and its speed varies from minute to minute, so every
// throughput is also printed as a ratio to BM_ByteScan, a vectorised scan of
// the same bytes measured in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "messages/cdata.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendFrame(Bytes& out, const Bytes& payload) {
  unsigned sum = 0;
  for (std::uint8_t b : payload) sum += b;
  out.insert(out.end(), {0xA0, 0xA2});
  Put(out, static_cast<std::uint32_t>(payload.size()), 2);
  out.insert(out.end(), payload.begin(), payload.end());
  Put(out, sum & 0x7FFF, 2);
  out.insert(out.end(), {0xB0, 0xB3});
}

void AppendSentence(Bytes& out, const std::string& body) {
  unsigned char x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
  const std::string s = "$" + body + tail;
  out.insert(out.end(), s.begin(), s.end());
}

// One epoch: tracker, geodetic, navigation, and three NMEA sentences.
struct Stream {
  Bytes bytes;
  int messages = 0;
};

Stream MakeStream(int epochs) {
  Stream s;
  for (int t = 0; t < epochs; ++t) {
    Bytes p4 = {4};
    Put(p4, 1513, 2);
    Put(p4, 38880000u + t * 100u, 4);
    Put(p4, 12, 1);
    for (int ch = 0; ch < 12; ++ch) {
      Put(p4, ch + 1, 1);
      Put(p4, (ch * 20 + t) % 240, 1);
      Put(p4, 40 + ch, 1);
      Put(p4, 0xBF, 2);
      for (int k = 0; k < 10; ++k) Put(p4, 35 + (ch + k + t) % 8, 1);
    }
    AppendFrame(s.bytes, p4);
    Bytes p41(91, 0);
    p41[0] = 41;
    p41[23] = 0x16;
    p41[88] = 9;
    AppendFrame(s.bytes, p41);
    Bytes p2(41, 0);
    p2[0] = 2;
    p2[28] = 9;
    AppendFrame(s.bytes, p2);
    AppendSentence(s.bytes, "GPGGA,120000.00,3723.166,N,12205.034,W,1,09,1.4,25.0,M,-30.0,M,,");
    AppendSentence(s.bytes, "GPRMC,120000.00,A,3723.166,N,12205.034,W,0.5,90.0,080109,,");
    AppendSentence(s.bytes, "GPGSA,A,3,02,05,09,12,15,18,21,24,26,,,,2.0,1.4,1.4");
    s.messages += 6;
  }
  return s;
}

class CountingHost : public IRxFramerHost {
 public:
  long messages = 0;
  void OnMessage(CData&, const std::uint8_t*, int) override { ++messages; }
};

// The byte scan that every ratio refers to: each byte of the stream compared
// with the first sync byte and the matches counted, a loop the compiler
// vectorises.
void BM_ByteScan(benchmark::State& state) {
  const Stream stream = MakeStream(600);
  const std::uint8_t* data = stream.bytes.data();
  const std::size_t size = stream.bytes.size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) count += data[i] == 0xA0 ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ByteScan);

void BM_ReceivePath(benchmark::State& state) {
  const Stream stream = MakeStream(600);
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  static CData store;
  CountingHost host;
  CRxFramer framer(store, host);
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < stream.bytes.size(); pos += chunk) {
      const std::size_t n = std::min(chunk, stream.bytes.size() - pos);
      framer.ProcessReceivedData(stream.bytes.data() + pos, static_cast<long>(n));
    }
  }
  if (host.messages != static_cast<long>(state.iterations()) * stream.messages)
    state.SkipWithError("messages lost");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * stream.messages);
}
BENCHMARK(BM_ReceivePath)->Arg(1)->Arg(64)->Arg(4096);

// The same stream through a serial-like source into its owner: framing,
// decoding and the copy into the owner's store, as the program runs it
// (argument 0), and with a whole copy of the store per message instead
// (argument 1, for comparison).
void BM_ReceiveIntoOwner(benchmark::State& state) {
  const Stream stream = MakeStream(600);
  struct Forward : IRxFramerHost {
    CSrcMeas* owner = nullptr;
    bool wholeCopy = false;
    long messages = 0;
    void OnMessage(CData& store, const std::uint8_t* frame, int length) override {
      if (wholeCopy)
        owner->Store() = store;
      else
        owner->OnMessage(&store, frame, length);
      ++messages;
    }
  } host;
  host.wholeCopy = state.range(0) == 1;
  CSrcMeas owner(SourceServices{});
  host.owner = &owner;
  auto store = std::make_unique<CData>();
  CRxFramer framer(*store, host);
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < stream.bytes.size(); pos += 4096) {
      const std::size_t n = std::min<std::size_t>(4096, stream.bytes.size() - pos);
      framer.ProcessReceivedData(stream.bytes.data() + pos, static_cast<long>(n));
    }
  }
  if (host.messages != static_cast<long>(state.iterations()) * stream.messages)
    state.SkipWithError("messages lost");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * stream.messages);
}
BENCHMARK(BM_ReceiveIntoOwner)->Arg(0)->Arg(1);

// Text lines over the same mixed stream: decode each message once, then
// format its line as the log writer and the views do.
void BM_FormatText(benchmark::State& state) {
  const Stream stream = MakeStream(600);
  struct Collect : IRxFramerHost {
    std::vector<std::unique_ptr<CData>> stores;
    void OnMessage(CData& store, const std::uint8_t*, int) override {
      if (stores.size() < 12) stores.push_back(std::make_unique<CData>(store));
    }
  } collect;
  static CData scratch;
  CRxFramer framer(scratch, collect);
  framer.ProcessReceivedData(stream.bytes.data(), static_cast<long>(stream.bytes.size()));
  std::vector<char> line(CData::kFormatTextCapacity);
  std::size_t i = 0;
  for (auto _ : state) {
    const CData& d = *collect.stores[i++ % collect.stores.size()];
    benchmark::DoNotOptimize(d.FormatText(line.data(), line.size()));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatText);

// zelvocli decode (argument 0, output to /dev/null) and zelvocli log
// (argument 1, into a log file) over a capture of more than 100 MB that the
// benchmark writes itself: whole-program throughput per CPU second.
void BM_CliDecode(benchmark::State& state) {
  const std::string path = "/tmp/zelvobench_capture.bin";
  const Stream epoch = MakeStream(600);
  std::size_t bytes = 0;
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      state.SkipWithError("cannot write the capture");
      return;
    }
    while (bytes < (std::size_t{100} << 20)) {
      std::fwrite(epoch.bytes.data(), 1, epoch.bytes.size(), f);
      bytes += epoch.bytes.size();
    }
    std::fclose(f);
  }
  const std::string logPath = "/tmp/zelvobench_log.gps";
  const std::string command = state.range(0) == 0
                                  ? std::string(ZELVOCLI_PATH) + " decode " + path + " > /dev/null"
                                  : std::string(ZELVOCLI_PATH) + " log " + path + " " + logPath;
  // The program's CPU time (user and system), not the wall clock: on a busy
  // machine the wall clock mostly measures the waits for a core.
  auto childCpu = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  for (auto _ : state) {
    const double t0 = childCpu();
    if (std::system(command.c_str()) != 0) state.SkipWithError("zelvocli failed");
    state.SetIterationTime(childCpu() - t0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() *
                                                    (bytes / epoch.bytes.size()) * epoch.messages));
  std::remove(path.c_str());
  std::remove(logPath.c_str());
}
BENCHMARK(BM_CliDecode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The console output, and each throughput as a ratio to the byte scan of
// this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end() || run.error_occurred) continue;
      rates_.emplace_back(run.benchmark_name(), static_cast<double>(it->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double scan = 0;
    for (const auto& [name, rate] : rates_)
      if (name.rfind("BM_ByteScan", 0) == 0) scan = rate;
    if (scan <= 0) return;
    std::printf("\nThroughput as a ratio to the byte scan of this run (%.0f MB/s):\n", scan / 1e6);
    for (const auto& [name, rate] : rates_)
      std::printf("  %-40s %10.1f MB/s   1/%.1f\n", name.c_str(), rate / 1e6, scan / rate);
  }

 private:
  std::vector<std::pair<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
