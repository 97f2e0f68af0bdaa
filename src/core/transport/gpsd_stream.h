// gpsd's side of a receiver that gpsd owns. CGpsdStream splits what gpsd
// sends to a raw watcher (the receiver's packets, unchanged, with gpsd's own
// JSON reports between them, one line each ending in CR LF) into the
// receiver's bytes and gpsd's reports. CGpsdSession keeps the conversation:
// which device is read, what to ask gpsd and what to tell the user when
// gpsd's device list, a device or the connection changes. Both are pure:
// bytes and reports in, bytes, requests and texts out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// A device as gpsd reports it (its DEVICES and DEVICE reports).
struct GpsdDevice {
  std::string path;
  std::string driver;  // empty until gpsd has identified the receiver
  int bps = 0;         // 0 when not reported
  bool active = true;  // false once gpsd reports it deactivated
};

// One report of gpsd's, as far as a raw watcher cares.
struct GpsdReport {
  enum class Kind { Version, Devices, Device, Watch, Error };
  Kind kind = Kind::Error;
  std::string text;                 // release, watched device, error message
  std::vector<GpsdDevice> devices;  // Devices: the list; Device: the one
};

// Splits gpsd's stream. A report is recognised only where gpsd can put one:
// at the start and after a complete packet (a line end, or a binary frame's
// B0 B3 tail), beginning {"class":" and ending in a line end within
// kMaxReport bytes, and it must be a JSON object with a class. Anything else
// is the receiver's and passes unchanged, in order. A report cut by a chunk
// boundary is held until the rest comes.
class CGpsdStream {
 public:
  static constexpr std::size_t kMaxReport = 65536;

  // Appends the receiver's bytes to raw and gpsd's reports to reports.
  void Feed(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& raw,
            std::vector<GpsdReport>& reports);
  // A new connection: a report cut off by the old one is dropped.
  void Reset();
  // Bytes held as the start of a report.
  std::size_t Held() const { return m_Report.size(); }

 private:
  void Raw(std::uint8_t b, std::vector<std::uint8_t>& raw);
  void Spill(std::vector<std::uint8_t>& raw, std::vector<GpsdReport>& reports);
  void Finish(std::vector<std::uint8_t>& raw, std::vector<GpsdReport>& reports);

  std::string m_Report;  // a report being received
  bool m_Boundary = true;
  std::uint8_t m_Prev = 0;
};

// Reads one report line (without its line end); false when it is not a JSON
// object with a class string, or a class a raw watcher does not use.
bool ParseGpsdReport(const std::string& line, GpsdReport& out);

// The watch that asks gpsd for a device's bytes unchanged (raw mode 2).
std::string GpsdWatchRequest(const std::string& device);
inline constexpr const char* kGpsdDevicesRequest = "?DEVICES;\n";

class CGpsdSession {
 public:
  // Every kPollSeconds without the receiver's bytes gpsd is asked for its
  // device list, to see a device that went away or came (back).
  static constexpr int kPollSeconds = 5;

  // device: the receiver's path, empty for gpsd's first device.
  explicit CGpsdSession(std::string device = {});

  // What a report or a new connection asks for: a request to send to gpsd
  // and a text to tell the user; either may be empty.
  struct Reaction {
    std::string send;
    std::string tell;
  };
  Reaction OnConnected();
  Reaction OnReport(const GpsdReport& report);
  // Once a second: whether the receiver's bytes came in that second.
  Reaction OnSecond(bool bytesCame);

  // The device read (or waited for); empty while gpsd's first device is not
  // known yet.
  const std::string& Device() const { return m_Device; }
  // gpsd confirmed the watch and the device is there.
  bool Watching() const { return m_Watching; }
  const std::vector<GpsdDevice>& Devices() const { return m_Devices; }
  const std::string& Release() const { return m_Release; }

 private:
  Reaction Watch();
  Reaction Gone();
  Reaction Follow(const GpsdDevice& device);
  const GpsdDevice* Find(const std::string& path) const;

  std::string m_Wanted;  // as configured; empty: the first device
  std::string m_Device;
  std::string m_Release;
  std::vector<GpsdDevice> m_Devices;
  std::string m_Driver;
  int m_Bps = 0;
  bool m_Watching = false;
  bool m_WatchAsked = false;
  bool m_Gone = false;         // the device went away while read
  bool m_ToldMissing = false;  // "waiting for the device" told this outage
  int m_QuietSeconds = 0;
};

}  // namespace zelvo
