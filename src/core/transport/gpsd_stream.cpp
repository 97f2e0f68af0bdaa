/*
 * Splits a raw gpsd watcher's stream into receiver bytes and gpsd's JSON reports, and runs the
 * conversation with gpsd about which device to read. ParseGpsdReport turns one line into a
 * GpsdReport. CGpsdStream scans bytes one at a time and holds a possible report from a packet
 * boundary until its line end. It then either parses the held line or hands it back as receiver
 * bytes. CGpsdSession takes those reports, new connections and a once-a-second tick, and answers
 * with a request for gpsd and a text for the user. Its flags for watching, a pending watch, a lost
 * device and an outage already told keep each message from being repeated.
 */
#include "transport/gpsd_stream.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

namespace zelvo {

namespace {

// A report is recognised only by this exact byte prefix, so key order and spacing matter: `{
// "class"` passes through as receiver bytes.
constexpr char kReportStart[] = "{\"class\":\"";
constexpr std::size_t kReportStartLength = sizeof kReportStart - 1;

std::string StringOf(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

GpsdDevice DeviceOf(const nlohmann::json& object) {
  GpsdDevice d;
  d.path = StringOf(object, "path");
  d.driver = StringOf(object, "driver");
  // The number is read as a double and truncated, so 4800.0 gives 4800; a bps that is not a number
  // leaves 0.
  if (const auto bps = object.find("bps"); bps != object.end() && bps->is_number())
    d.bps = static_cast<int>(bps->get<double>());
  // gpsd writes the activation time while the device is open and 0 (or
  // nothing) once it has closed it.
  const auto act = object.find("activated");
  // A missing "activated" key also counts as inactive, even though GpsdDevice defaults to active.
  d.active = act != object.end() && !(act->is_number() && act->get<double>() == 0.0) &&
             !act->is_null() && !(act->is_string() && act->get<std::string>().empty());
  return d;
}

}  // namespace

bool ParseGpsdReport(const std::string& line, GpsdReport& out) {
  // Parsing does not throw, so malformed text comes back as a discarded value.
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  const std::string cls = StringOf(j, "class");
  // out is cleared only once the line is a JSON object, so a non-JSON line leaves the caller's
  // report untouched.
  out = {};
  if (cls == "VERSION") {
    out.kind = GpsdReport::Kind::Version;
    out.text = StringOf(j, "release");
  } else if (cls == "DEVICES") {
    out.kind = GpsdReport::Kind::Devices;
    if (const auto list = j.find("devices"); list != j.end() && list->is_array())
      for (const auto& d : *list)
        if (d.is_object()) out.devices.push_back(DeviceOf(d));
  } else if (cls == "DEVICE") {
    out.kind = GpsdReport::Kind::Device;
    out.devices.push_back(DeviceOf(j));
  } else if (cls == "WATCH") {
    out.kind = GpsdReport::Kind::Watch;
    out.text = StringOf(j, "device");
  } else if (cls == "ERROR") {
    out.kind = GpsdReport::Kind::Error;
    out.text = StringOf(j, "message");
  } else {
    return false;
  }
  return true;
}

std::string GpsdWatchRequest(const std::string& device) {
  // nlohmann orders object keys alphabetically, so "/dev/ttyUSB0" gives
  // ?WATCH={"device":"/dev/ttyUSB0","enable":true,"raw":2} and a line end.
  const nlohmann::json watch = {{"enable", true}, {"raw", 2}, {"device", device}};
  return "?WATCH=" + watch.dump() + "\n";
}

// ---- CGpsdStream ----

void CGpsdStream::Raw(std::uint8_t b, std::vector<std::uint8_t>& raw) {
  raw.push_back(b);
  // Any other byte clears the boundary, so a '{' in the middle of a packet never starts a report.
  m_Boundary = b == '\n' || (m_Prev == 0xB0 && b == 0xB3);
  m_Prev = b;
}

void CGpsdStream::Reset() {
  m_Report.clear();
  // The start of a connection counts as a boundary.
  m_Boundary = true;
  m_Prev = 0;
}

// The held bytes are not a report: the first goes to the receiver's bytes and
// the rest is read again (it may hold a report's start after a packet end).
void CGpsdStream::Spill(std::vector<std::uint8_t>& raw, std::vector<GpsdReport>& reports) {
  std::string held;
  held.swap(m_Report);
  // held[0] is always '{'. Passing it through Raw clears the boundary, so the rest is fed again
  // and can start a report only after an LF or B0 B3 inside it.
  Raw(static_cast<std::uint8_t>(held[0]), raw);
  Feed(reinterpret_cast<const std::uint8_t*>(held.data()) + 1, held.size() - 1, raw, reports);
}

void CGpsdStream::Finish(std::vector<std::uint8_t>& raw, std::vector<GpsdReport>& reports) {
  std::string line;
  line.swap(m_Report);
  // Finish runs only on an LF after the full prefix, so the line has at least 11 bytes and end is
  // at least 10.
  std::size_t end = line.size() - 1;  // the '\n'
  if (end > 0 && line[end - 1] == '\r') --end;
  GpsdReport report;
  if (ParseGpsdReport(line.substr(0, end), report)) {
    reports.push_back(std::move(report));
    // A report ends at an LF, so the next '{' may start another report.
    m_Boundary = true;
    m_Prev = '\n';
    return;
  }
  // A line of the receiver's after all (or a report of a kind not used):
  // unknown classes are gpsd's and are dropped, anything else passes.
  const nlohmann::json j = nlohmann::json::parse(line.substr(0, end), nullptr, false);
  // The line is parsed a second time to tell a gpsd class that is not used, which is dropped, from
  // a receiver line, which is passed on.
  if (!j.is_discarded() && j.is_object() && j.contains("class")) {
    m_Boundary = true;
    m_Prev = '\n';
    return;
  }
  // Passing the line through Raw ends on its LF, which leaves the boundary set.
  for (const char c : line) Raw(static_cast<std::uint8_t>(c), raw);
}

void CGpsdStream::Feed(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& raw,
                       std::vector<GpsdReport>& reports) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = data[i];
    if (!m_Report.empty()) {
      m_Report.push_back(static_cast<char>(b));
      const std::size_t k = m_Report.size();
      if (k <= kReportStartLength) {
        // For example, `{"cl` followed by 'x' is spilled at once.
        if (static_cast<char>(b) != kReportStart[k - 1]) Spill(raw, reports);
      } else if (b == '\n') {
        Finish(raw, reports);
      } else if (k > kMaxReport) {
        // An unending line longer than kMaxReport is given up and passed on as receiver bytes.
        Spill(raw, reports);
      }
      continue;
    }
    if (m_Boundary && b == '{') {
      m_Report.push_back('{');
      continue;
    }
    Raw(b, raw);
  }
}

// ---- CGpsdSession ----

CGpsdSession::CGpsdSession(std::string device) : m_Wanted(std::move(device)), m_Device(m_Wanted) {}

// The pointer points into m_Devices and is invalidated when the list is replaced.
const GpsdDevice* CGpsdSession::Find(const std::string& path) const {
  for (const GpsdDevice& d : m_Devices)
    if (d.path == path) return &d;
  return nullptr;
}

CGpsdSession::Reaction CGpsdSession::Watch() {
  // The request is only pending; m_Watching is set when the WATCH report confirms it.
  m_WatchAsked = true;
  return {GpsdWatchRequest(m_Device), {}};
}

CGpsdSession::Reaction CGpsdSession::Gone() {
  const bool was = m_Watching;
  m_Watching = false;
  m_WatchAsked = false;
  // Only the first loss of a watched device is told; later calls in the same outage stay silent.
  if (!was || m_Gone) return {};
  m_Gone = true;
  // This also keeps the later "has no device" text from being repeated in the same outage.
  m_ToldMissing = true;
  return {{}, "gpsd: device " + m_Device + " went away; waiting for it to come back"};
}

CGpsdSession::Reaction CGpsdSession::Follow(const GpsdDevice& d) {
  // With a stored 9600 bps, a report of bps 9600 and no driver changes nothing; a report of 4800
  // stores it, and is told only while watching.
  if ((d.driver.empty() || d.driver == m_Driver) && (d.bps == 0 || d.bps == m_Bps)) return {};
  if (!d.driver.empty()) m_Driver = d.driver;
  if (d.bps != 0) m_Bps = d.bps;
  if (!m_Watching) return {};
  std::string text = "gpsd: " + m_Device;
  if (m_Bps != 0) text += " at " + std::to_string(m_Bps) + " bps";
  if (!m_Driver.empty()) text += ", driver " + m_Driver;
  return {{}, text};
}

CGpsdSession::Reaction CGpsdSession::OnConnected() {
  // A new connection has no watch on gpsd's side; m_Gone and m_ToldMissing are kept so that
  // messages about the outage carry on.
  m_Watching = false;
  m_WatchAsked = false;
  m_Devices.clear();
  m_QuietSeconds = 0;
  // The device read before keeps being read after gpsd restarted.
  if (m_Device.empty()) return {kGpsdDevicesRequest, {}};
  return Watch();
}

CGpsdSession::Reaction CGpsdSession::OnReport(const GpsdReport& report) {
  switch (report.kind) {
    case GpsdReport::Kind::Version:
      m_Release = report.text;
      return {};
    case GpsdReport::Kind::Devices: {
      m_Devices = report.devices;
      const GpsdDevice* d = m_Device.empty() ? nullptr : Find(m_Device);
      // The device is present and active: ask for a watch unless one is on or pending, otherwise
      // report any driver or speed change.
      if (d != nullptr && d->active) {
        if (!m_Watching && !m_WatchAsked) return Watch();
        return Follow(*d);
      }
      if (m_Wanted.empty()) {
        // gpsd's first device (again, when the one read went away).
        for (const GpsdDevice& other : m_Devices) {
          if (!other.active || other.path.empty()) continue;
          // The user hears "went away" only when a device had been read or lost; a first pick is
          // announced when gpsd confirms the WATCH.
          const bool switched = !m_Device.empty() && (m_Watching || m_Gone);
          const std::string before = m_Device;
          m_Device = other.path;
          m_Gone = false;
          m_Watching = false;
          Reaction r = Watch();
          if (switched) r.tell = "gpsd: device " + before + " went away; reading " + m_Device;
          return r;
        }
      }
      if (m_Watching) return Gone();
      m_WatchAsked = false;
      if (m_ToldMissing) return {};
      m_ToldMissing = true;
      if (m_Device.empty()) return {{}, "gpsd has no receiver yet; waiting for one"};
      return {{}, "gpsd has no device " + m_Device + "; waiting for it"};
    }
    case GpsdReport::Kind::Device: {
      if (report.devices.empty()) return {};
      const GpsdDevice& d = report.devices.front();
      // With no device chosen yet, the first active device in a DEVICE report is taken.
      if (m_Device.empty() && d.active && !d.path.empty()) {
        m_Device = d.path;
        return Watch();
      }
      if (d.path != m_Device) return {};
      if (!d.active) {
        if (m_Watching) return Gone();
        m_WatchAsked = false;
        return {};
      }
      if (!m_Watching && !m_WatchAsked) return Watch();
      return Follow(d);
    }
    case GpsdReport::Kind::Watch: {
      // The report counts only if a watch was asked for and it names this device, or names none.
      if (!m_WatchAsked || (!report.text.empty() && report.text != m_Device)) return {};
      m_WatchAsked = false;
      m_Watching = true;
      m_ToldMissing = false;
      const bool back = m_Gone;
      m_Gone = false;
      return {{},
              back ? "gpsd: device " + m_Device + " is back; reading it again"
                   : "gpsd: reading " + m_Device};
    }
    case GpsdReport::Kind::Error: {
      m_WatchAsked = false;
      // rfind with position 0 tests whether the message starts with this text.
      if (report.text.rfind("No such device", 0) == 0) {
        m_Watching = false;
        if (m_Wanted.empty()) {  // the first device went: ask which is first now
          m_Device.clear();
          return {kGpsdDevicesRequest, {}};
        }
        if (m_ToldMissing) return {};
        m_ToldMissing = true;
        return {{}, "gpsd has no device " + m_Device + "; waiting for it"};
      }
      // Other errors are passed on; the pending watch was cleared above, so a later tick can ask
      // again.
      return {{}, "gpsd: " + report.text};
    }
  }
  return {};
}

CGpsdSession::Reaction CGpsdSession::OnSecond(bool bytesCame) {
  if (bytesCame) {
    m_QuietSeconds = 0;
    return {};
  }
  // With kPollSeconds at 5, the 5th, 10th, 15th quiet seconds in a row each ask for the device
  // list.
  if (++m_QuietSeconds % kPollSeconds != 0) return {};
  // A watch that got no answer is asked again once the list shows the device.
  if (!m_Watching) m_WatchAsked = false;
  return {kGpsdDevicesRequest, {}};
}

}  // namespace zelvo
