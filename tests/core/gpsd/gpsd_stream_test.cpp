// gpsd's stream to a raw watcher and the conversation with gpsd: the
// receiver's bytes pass unchanged and in order whatever gpsd puts between
// them and however the stream is cut, and the source asks for and follows
// the right device through device lists, devices that go and come, and gpsd
// restarting.
#include "transport/gpsd_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zelvo::CGpsdSession;
using zelvo::CGpsdStream;
using zelvo::GpsdReport;

// The report constants end in CR LF, as gpsd sends them, and are fed raw to the stream. The
// session steps below use report text without the line end, as kVersion.substr shows.
const std::string kVersion =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3}\r\n";
const std::string kDevices =
    "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/pts/3\","
    "\"activated\":\"2026-12-14T00:33:51.543Z\",\"native\":0,\"bps\":115200}]}\r\n";
const std::string kWatch =
    "{\"class\":\"WATCH\",\"enable\":true,\"json\":false,\"raw\":2,\"device\":\"/dev/pts/3\"}\r\n";
// A DEVICE report whose activated value is 0, which the parser turns into an inactive device, as
// ReportsCarryWhatTheSourceFollows checks.
const std::string kGone = "{\"class\":\"DEVICE\",\"path\":\"/dev/pts/3\",\"activated\":0}\r\n";
// A poll of the software version, and a frame whose payload holds what looks
// like a report (not after a packet end, so it is the receiver's).
const std::string kFrame("\xA0\xA2\x00\x02\x84\x00\x00\x84\xB0\xB3", 10);
// The case named for report-like bytes inside a frame expects this whole frame, its report text
// included, in the raw output and no report taken from it.
const std::string kTrickyFrame = std::string("\xA0\xA2\x00\x15\xFF", 5) + "{\"class\":\"X\"}\r\n" +
                                 std::string("\x00\x00\xB0\xB3", 4);
// A text sentence, used to show that a report following one is still taken out of the stream.
const std::string kGga = "$GPGGA,120000,4722.6,N,00832.5,E,1,08,1.0,408,M,48,M,,*4A\r\n";

// Collects everything a single stream hands out over all its feeds: raw bytes joined in order and
// reports in order.
struct Split {
  std::string raw;
  std::vector<GpsdReport> reports;
};

// Feeds one stream in slices of chunk bytes, so its held state carries across calls; 10 bytes in
// chunks of 3 go as 3, 3, 3 and 1. A chunk of zero would never advance, which is why callers clamp
// it to at least 1.
Split SplitStream(const std::string& in, std::size_t chunk) {
  CGpsdStream stream;
  Split out;
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    const std::size_t n = std::min(chunk, in.size() - at);
    std::vector<std::uint8_t> raw;
    // raw is a fresh vector on each call and is appended to the result, while reports accumulate
    // directly in out.
    stream.Feed(reinterpret_cast<const std::uint8_t*>(in.data()) + at, n, raw, out.reports);
    out.raw.append(raw.begin(), raw.end());
  }
  return out;
}

TEST(GpsdStream, ReceiverBytesPassUnchangedAndReportsAreTakenOut) {
  struct Case {
    const char* name;
    std::string in;
    std::string raw;
    std::vector<GpsdReport::Kind> reports;
  };
  using K = GpsdReport::Kind;
  // A brace that starts no report, a report start that is not valid JSON, and report-like bytes
  // inside a frame all come out raw. A TPV report is taken out but not returned. An error report
  // alone leaves no raw bytes.
  const Case cases[] = {
      {"greeting then packets",
       kVersion + kDevices + kWatch + kFrame + kGga,
       kFrame + kGga,
       {K::Version, K::Devices, K::Watch}},
      {"report after a binary frame", kFrame + kGone + kFrame, kFrame + kFrame, {K::Device}},
      {"report after a sentence", kGga + kDevices + kGga, kGga + kGga, {K::Devices}},
      {"report-like bytes inside a frame",
       kFrame + kTrickyFrame + kFrame,
       kFrame + kTrickyFrame + kFrame,
       {}},
      {"a brace after a packet that starts no report",
       kFrame + "{\"clasp\":1}\r\n" + kFrame,
       kFrame + "{\"clasp\":1}\r\n" + kFrame,
       {}},
      {"a report's start that is no JSON",
       kFrame + "{\"class\":\"broken\r\n" + kFrame,
       kFrame + "{\"class\":\"broken\r\n" + kFrame,
       {}},
      {"reports a raw watcher does not use are dropped",
       kFrame + "{\"class\":\"TPV\",\"mode\":3}\r\n" + kFrame,
       kFrame + kFrame,
       {}},
      {"an error report",
       "{\"class\":\"ERROR\",\"message\":\"No such device as /x\"}\r\n",
       "",
       {K::Error}},
  };
  for (const Case& c : cases) {
    // Whole, and cut into every chunk size up to the longest report.
    for (std::size_t chunk : {c.in.size(), std::size_t{1}, std::size_t{2}, std::size_t{3},
                              std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      // The chunk of c.in.size() delivers everything in one call, and a chunk of 1 cuts at every
      // byte, including between CR and LF.
      const Split s = SplitStream(c.in, std::max<std::size_t>(chunk, 1));
      EXPECT_EQ(s.raw, c.raw);
      // ASSERT on the count stops before the loop below could index past the reports actually
      // produced.
      ASSERT_EQ(s.reports.size(), c.reports.size());
      for (std::size_t i = 0; i < c.reports.size(); ++i) EXPECT_EQ(s.reports[i].kind, c.reports[i]);
    }
  }
}

TEST(GpsdStream, ReportsCarryWhatTheSourceFollows) {
  // Chunks of 5 make every report straddle feeds. The version report carries its release, the
  // device list carries path, bps and an active flag from the activated value, the watch report
  // carries its device, and the gone device is inactive.
  const Split s = SplitStream(kVersion + kDevices + kWatch + kGone, 5);
  ASSERT_EQ(s.reports.size(), 4u);
  EXPECT_EQ(s.reports[0].text, "3.22");
  ASSERT_EQ(s.reports[1].devices.size(), 1u);
  EXPECT_EQ(s.reports[1].devices[0].path, "/dev/pts/3");
  EXPECT_EQ(s.reports[1].devices[0].bps, 115200);
  EXPECT_TRUE(s.reports[1].devices[0].active);
  EXPECT_EQ(s.reports[2].text, "/dev/pts/3");
  EXPECT_FALSE(s.reports[3].devices[0].active);
}

// A report that never ends is the receiver's after kMaxReport bytes, and a
// report cut off by a lost connection is dropped, not passed on.
TEST(GpsdStream, EndlessReportPassesAndCutReportIsDropped) {
  // A report start followed by kMaxReport + 10 letters and no end. Once past the limit the stream
  // stops holding it and passes it, with its CR LF, through as raw bytes.
  const std::string endless = "{\"class\":\"" + std::string(CGpsdStream::kMaxReport + 10, 'a');
  const Split s = SplitStream(kFrame + endless + "\r\n" + kFrame, 4096);
  EXPECT_EQ(s.raw, kFrame + endless + "\r\n" + kFrame);

  CGpsdStream stream;
  std::vector<std::uint8_t> raw;
  std::vector<GpsdReport> reports;
  // The first 30 bytes of a device list: the stream holds them all and passes nothing, which
  // Held() confirms.
  const std::string cut = kDevices.substr(0, 30);
  stream.Feed(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size(), raw, reports);
  EXPECT_TRUE(raw.empty());
  EXPECT_EQ(stream.Held(), cut.size());
  // Reset stands for a lost connection. It discards the held part, so the next feed's version
  // report parses cleanly and only kFrame comes out raw.
  stream.Reset();
  const std::string next = kVersion + kFrame;
  stream.Feed(reinterpret_cast<const std::uint8_t*>(next.data()), next.size(), raw, reports);
  EXPECT_EQ(std::string(raw.begin(), raw.end()), kFrame);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, GpsdReport::Kind::Version);
}

// ---- the conversation ----

std::string Watch(const std::string& device) {
  return zelvo::GpsdWatchRequest(device);
}

// Builds a device list without a line end, as ParseGpsdReport receives one report's text. An empty
// list yields "devices":[] and means gpsd has no receiver.
std::string DevicesReport(std::vector<std::string> paths) {
  std::string s = "{\"class\":\"DEVICES\",\"devices\":[";
  for (std::size_t i = 0; i < paths.size(); ++i)
    s += (i ? "," : "") + std::string("{\"class\":\"DEVICE\",\"path\":\"") + paths[i] +
         "\",\"activated\":\"2026-12-14T00:00:00.000Z\"}";
  return s + "]}";
}

std::string WatchReport(const std::string& device) {
  return "{\"class\":\"WATCH\",\"enable\":true,\"raw\":2,\"device\":\"" + device + "\"}";
}

// One step: an input and what the session asks of gpsd and tells the user.
// Inputs: "connect", "second+" (bytes came), "second-" (none), or a report.
struct Step {
  std::string in;
  // The request the session sends to gpsd in reaction, empty when it sends nothing.
  std::string send;
  // The message for the user, empty when there is none.
  std::string tell;
};

void Play(CGpsdSession& session, const std::vector<Step>& steps) {
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(i++) + ": " + step.in);
    CGpsdSession::Reaction r;
    if (step.in == "connect") {
      r = session.OnConnected();
    } else if (step.in == "second+" || step.in == "second-") {
      r = session.OnSecond(step.in == "second+");
    } else {
      GpsdReport report;
      // A failed ASSERT returns only from Play, so the scenario loop goes on with the next
      // scenario.
      ASSERT_TRUE(zelvo::ParseGpsdReport(step.in, report));
      r = session.OnReport(report);
    }
    EXPECT_EQ(r.send, step.send);
    EXPECT_EQ(r.tell, step.tell);
  }
}

// Four silent seconds in which nothing is asked. In every scenario that uses them, the next silent
// second polls the device list, so the poll comes on the fifth second without bytes.
const std::vector<Step> kQuiet4 = {
    {"second-", "", ""}, {"second-", "", ""}, {"second-", "", ""}, {"second-", "", ""}};

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(GpsdSession, DeviceListsDevicesThatGoAndGpsdRestarting) {
  const std::string A = "/dev/ttyUSB0";
  const std::string B = "/dev/ttyACM0";
  const std::string listPoll = zelvo::kGpsdDevicesRequest;
  const std::string readingA = "gpsd: reading " + A;
  struct Scenario {
    const char* name;
    std::string device;  // as configured
    std::vector<Step> steps;
  };
  // A configured device is watched right at connect, and an empty one first polls the list and
  // takes its first entry. A device report for another path, or a repeated list that still holds
  // the watched device, changes nothing. The driver and bps are told once gpsd reports them.
  const Scenario scenarios[] = {
      {"a named device is watched and followed",
       A,
       {{"connect", Watch(A), ""},
        {kVersion.substr(0, kVersion.size() - 2), "", ""},
        {DevicesReport({A}), "", ""},
        {WatchReport(A), "", readingA},
        {"{\"class\":\"DEVICE\",\"path\":\"" + A +
             "\",\"driver\":\"SiRF\",\"activated\":\"x\",\"bps\":115200}",
         "", "gpsd: " + A + " at 115200 bps, driver SiRF"},
        {"{\"class\":\"DEVICE\",\"path\":\"" + B + "\",\"activated\":0}", "", ""}}},
      {"the first device of gpsd's list",
       "",
       {{"connect", listPoll, ""},
        {DevicesReport({A, B}), Watch(A), ""},
        {DevicesReport({A, B}), "", ""},
        {WatchReport(A), "", readingA}}},
      {"no device yet, then one appears", "",
       Join({{{"connect", listPoll, ""},
              {DevicesReport({}), "", "gpsd has no receiver yet; waiting for one"}},
             kQuiet4,
             {{"second-", listPoll, ""}, {DevicesReport({}), "", ""}},
             kQuiet4,
             {{"second-", listPoll, ""},
              {DevicesReport({B}), Watch(B), ""},
              {WatchReport(B), "", "gpsd: reading " + B}}})},
      {"a named device that gpsd does not have yet", A,
       Join({{{"connect", Watch(A), ""},
              {"{\"class\":\"ERROR\",\"message\":\"No such device as " + A + "\"}", "",
               "gpsd has no device " + A + "; waiting for it"}},
             kQuiet4,
             {{"second-", listPoll, ""}, {DevicesReport({B}), "", ""}},
             kQuiet4,
             {{"second-", listPoll, ""},
              {DevicesReport({B, A}), Watch(A), ""},
              {WatchReport(A), "", readingA}}})},
      {"a device that goes away and comes back",
       A,
       {{"connect", Watch(A), ""},
        {WatchReport(A), "", readingA},
        {"{\"class\":\"DEVICE\",\"path\":\"" + A + "\",\"activated\":0}", "",
         "gpsd: device " + A + " went away; waiting for it to come back"},
        {DevicesReport({}), "", ""},
        {DevicesReport({A}), Watch(A), ""},
        {WatchReport(A), "", "gpsd: device " + A + " is back; reading it again"}}},
      {"a device missing from the list polled when its bytes stop", A,
       Join({{{"connect", Watch(A), ""}, {WatchReport(A), "", readingA}},
             {{"second+", "", ""}},
             kQuiet4,
             {{"second-", listPoll, ""},
              {DevicesReport({B}), "",
               "gpsd: device " + A + " went away; waiting for it to come back"}}})},
      {"the first device goes and gpsd has another",
       "",
       {{"connect", listPoll, ""},
        {DevicesReport({A}), Watch(A), ""},
        {WatchReport(A), "", readingA},
        {DevicesReport({B}), Watch(B), "gpsd: device " + A + " went away; reading " + B}}},
      {"gpsd restarting: the same device is watched again",
       "",
       {{"connect", listPoll, ""},
        {DevicesReport({A}), Watch(A), ""},
        {WatchReport(A), "", readingA},
        {"connect", Watch(A), ""},
        {WatchReport(A), "", readingA}}},
      {"gpsd restarting without the device read before",
       "",
       {{"connect", listPoll, ""},
        {DevicesReport({A}), Watch(A), ""},
        {WatchReport(A), "", readingA},
        {"connect", Watch(A), ""},
        {"{\"class\":\"ERROR\",\"message\":\"No such device as " + A + "\"}", listPoll, ""},
        {DevicesReport({B}), Watch(B), ""}}},
      {"bytes flowing keep gpsd unasked; other errors are told", A,
       Join({{{"connect", Watch(A), ""}, {WatchReport(A), "", readingA}},
             std::vector<Step>(12, Step{"second+", "", ""}),
             {{"{\"class\":\"ERROR\",\"message\":\"Unrecognized request\"}", "",
               "gpsd: Unrecognized request"}}})},
  };
  // Each scenario gets a new session built with its configured device, so no state from the
  // previous scenario remains.
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    CGpsdSession session(s.device);
    Play(session, s.steps);
  }
}

// The quote in the device path is escaped with a backslash inside the JSON, and the request ends
// with a newline alone, not CR LF.
TEST(GpsdSession, WatchRequestAsksForTheDevicesBytesUnchanged) {
  EXPECT_EQ(zelvo::GpsdWatchRequest("/dev/tty\"x"),
            "?WATCH={\"device\":\"/dev/tty\\\"x\",\"enable\":true,\"raw\":2}\n");
}

}  // namespace
