// Serial reader throughput: a continuous stream pushed through a pty into
// the serial port's reader thread and delivered on the 50 ms tick, as fast
// as the pty takes it and paced at 921600 baud (92,160 bytes/s). Reports the
// bytes delivered per second, bytes lost or out of order, and the CPU time
// of the reader thread, also for an idle line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "transport/serial_comm.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Checks that the bytes arrive as the counting pattern the writer sends.
class CountingClient : public CSerialCommClient {
 public:
  void ProcessReceivedData(const std::uint8_t* data, long count) override {
    for (long i = 0; i < count; ++i) {
      if (data[i] != m_Next) ++wrong;
      m_Next = static_cast<std::uint8_t>(data[i] + 1);
    }
    delivered += count;
  }
  long long delivered = 0;
  long long wrong = 0;

 private:
  std::uint8_t m_Next = 0;
};

void Stream(benchmark::State& state, long bytesPerSecond, bool idle) {
  constexpr Ms kRun{2000};
  for (auto _ : state) {
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      state.SkipWithError("openpty failed");
      return;
    }
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    CountingClient client;
    CSerialComm port;
    SerialSettings settings;
    settings.baud = "921600";
    if (!port.Open(&client, name, settings).empty()) {
      state.SkipWithError("open failed");
      return;
    }

    std::atomic<bool> stop{false};
    std::atomic<long long> written{0};
    std::thread writer([&] {
      if (idle) return;
      std::uint8_t chunk[65536];
      std::uint8_t next = 0;
      const auto start = Clock::now();
      while (!stop.load()) {
        long want = sizeof chunk;
        if (bytesPerSecond > 0) {
          // Paced: as much as the rate allows by now, in 10 ms steps.
          const auto elapsed = std::chrono::duration_cast<Ms>(Clock::now() - start).count();
          want = static_cast<long>(
              std::min<long long>(sizeof chunk, elapsed * bytesPerSecond / 1000 - written.load()));
          if (want <= 0) {
            std::this_thread::sleep_for(Ms(10));
            continue;
          }
        }
        for (long i = 0; i < want; ++i) chunk[i] = next++;
        long done = 0;
        while (done < want && !stop.load()) {
          const ssize_t n = ::write(master, chunk + done, static_cast<std::size_t>(want - done));
          if (n > 0) {
            done += n;
          } else {
            pollfd p{master, POLLOUT, 0};
            poll(&p, 1, 5);
          }
        }
        written += done;
        // Bytes not written when stopping were never counted; the pattern
        // restarts from where the line stands.
        next = static_cast<std::uint8_t>(next - (want - done));
      }
    });

    const auto start = Clock::now();
    auto tick = start;
    while (Clock::now() - start < kRun) {
      tick += Ms(CSerialComm::kDeliveryPeriodMs);
      std::this_thread::sleep_until(tick);
      port.OnTimer(kTimerSerialDelivery);
    }
    stop = true;
    writer.join();
    const auto wall = Clock::now() - start;
    // Let the rest arrive.
    const auto deadline = Clock::now() + Ms(2000);
    while (client.delivered < written.load() && Clock::now() < deadline) {
      std::this_thread::sleep_for(Ms(CSerialComm::kDeliveryPeriodMs));
      port.OnTimer(kTimerSerialDelivery);
    }
    const double seconds = std::chrono::duration<double>(wall).count();
    const double cpuMs = std::chrono::duration<double, std::milli>(port.ReaderCpuTime()).count();
    port.Close();
    ::close(master);
    ::close(slave);

    state.counters["delivered_B_per_s"] = static_cast<double>(client.delivered) / seconds;
    state.counters["lost_B"] = static_cast<double>(written.load() - client.delivered);
    state.counters["out_of_order_B"] = static_cast<double>(client.wrong);
    state.counters["reader_cpu_ms"] = cpuMs;
    state.counters["reader_cpu_pct"] = cpuMs / (seconds * 10.0);
  }
}

BENCHMARK_CAPTURE(Stream, as_fast_as_the_pty_takes, 0L, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, paced_921600_baud, 92160L, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, idle_line, 0L, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
