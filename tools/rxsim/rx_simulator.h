// RxSimulator: a simulated receiver on a pseudo-terminal or a loopback TCP
// port, running on its own thread. zelvosim, the program's demo mode and the
// tests start it in-process:
//
//   zelvosim::RxSimulator sim(options);
//   if (!sim.StartTcp(0)) report(sim.Error());
//   connect to 127.0.0.1:sim.Port() ...
//   sim.Stop();
//
// The receiver powers on when the first host connects (TCP) or opens the
// pseudo-terminal, and keeps running across reconnections like a receiver
// behind a serial-to-network bridge. Every TCP client sees the same output.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_reader.h"
#include "sim_options.h"
#include "sim_receiver.h"

namespace zelvosim {

class RxSimulator {
 public:
  explicit RxSimulator(SimOptions options);
  ~RxSimulator();
  RxSimulator(const RxSimulator&) = delete;
  RxSimulator& operator=(const RxSimulator&) = delete;

  // Optional: lines about hosts coming and going, called on the simulator's
  // thread. Set before starting.
  void SetStatusSink(std::function<void(const std::string&)> sink) { status_ = std::move(sink); }
  // Optional, for measurements: called on the simulator's thread with the
  // bytes of every write to a host, right after the write returned. Set
  // before starting.
  using WriteObserver = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
  void SetWriteObserver(WriteObserver observer) { written_ = std::move(observer); }

  // Creates a pseudo-terminal pair and publishes its slave as a symbolic link
  // at linkPath (an existing link there is replaced). False with Error() set
  // when that fails.
  bool StartPty(const std::string& linkPath);
  // Listens on 127.0.0.1:port; port 0 picks a free one (see Port()). False
  // with Error() set when the port is busy or the socket fails.
  bool StartTcp(int port);
  // Stops the thread, closes every connection and removes the link. Safe to
  // call more than once.
  void Stop();

  bool Running() const { return thread_.joinable(); }
  // pty: the line speed the host has set on its end (0 when unknown).
  long HostBaud() const;
  // The CPU time the simulator's thread has used so far (zero when it is not
  // running), so that a measurement can leave the receiver's own work out.
  std::chrono::nanoseconds ThreadCpuTime() const;
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }                             // TCP
  const std::string& LinkPath() const { return linkPath_; }      // pty: the published link
  const std::string& DevicePath() const { return devicePath_; }  // pty: /dev/pts/N

 private:
  using Clock = std::chrono::steady_clock;

  // One connected host: a TCP client, or the pty master while the slave is open.
  struct Link {
    int fd = -1;
    std::unique_ptr<CommandReader> reader;
    Bytes pending;  // output not yet written
  };

  bool Prepare();
  bool Fail(const std::string& text);
  void Launch();
  void Run();
  void CloseAll();
  void Status(const std::string& line);

  void AcceptClients();
  void ProbePty();
  void PowerOn();
  void DropLink(std::size_t i);  // the host of links_[i] has gone
  bool ReadLink(Link& link);     // false when the host has gone
  bool WriteLink(Link& link);    // false when the host has gone
  double SimNow() const;
  int PollTimeoutMs() const;
  // Whether the host's end of a pty runs at another speed than the receiver.
  bool SpeedMismatch(const Link& link) const;
  // Queues the receiver's output for every host (as line noise where the
  // speeds differ), then lets a speed change asked for take effect.
  void Deliver(const Bytes& out);

  SimOptions options_;
  std::function<void(const std::string&)> status_;
  WriteObserver written_;
  std::string error_;
  int port_ = 0;
  std::string linkPath_;
  std::string devicePath_;

  int wakeFd_ = -1;
  int listenFd_ = -1;
  int masterFd_ = -1;
  bool ptyOpen_ = false;          // the host has the slave open
  std::FILE* record_ = nullptr;   // what the host sent
  std::FILE* capture_ = nullptr;  // what the receiver sent
  std::thread thread_;
  clockid_t cpuClock_{};
  bool hasCpuClock_ = false;

  // Owned by the thread while it runs.
  std::unique_ptr<SimReceiver> receiver_;
  std::vector<Link> links_;
  bool poweredOn_ = false;
  Clock::time_point powerOnAt_;
};

}  // namespace zelvosim
