// zelvocli record --bundle against the simulated receiver: the bundle holds
// the capture and the log byte for byte as the recorder wrote them, its
// settings and manifest, and every reading command opens it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "cli/run_program.h"
#include "output/session_bundle.h"

namespace zelvo::test {
namespace {

template <typename F>
bool WaitUntil(F done, double seconds) {
  // The deadline is kept as a fractional number of seconds, so a wait of 30 gives steady_clock
  // time now plus 30.0 s; done() is checked before the deadline, so a condition already true
  // returns at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The simulator picks its own port, the recorder runs against it with a bundle, and SIGTERM ends
// the recording before the bundle's members are compared with the files written beside it.
TEST(RecordBundle, HoldsTheSessionAsRecorded) {
  ScratchDir dir;
  Program sim(ZELVOSIM_EXECUTABLE, {"--tcp", "0", "--speed", "5"}, dir.File("sim_out.txt"),
              dir.File("sim_err.txt"));
  std::smatch m;
  std::string out;
  const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The output file grows while the simulator starts, so it is read again on every poll.
        out = sim.Out();
        return std::regex_search(out, m, listening);
      },
      30));
  const std::string source = "TCP:127.0.0.1:" + m[1].str();

  // The relative names rec.gps, rec.bin and rec.zvs must land in dir, as the later dir.File checks
  // expect.
  Program record(ZELVOCLI_EXECUTABLE,
                 {"record", source, "rec.gps", "--raw", "rec.bin", "--bundle", "rec.zvs"},
                 dir.File("out.txt"), dir.File("err.txt"), "/dev/null", dir.Path());
  // Recording until the log holds a good number of messages.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::error_code ec;
        // Until rec.bin exists, file_size sets ec and returns the largest uintmax_t, which is
        // above 4000; the !ec test keeps that from counting as done.
        return std::filesystem::file_size(dir.File("rec.bin"), ec) > 4000 && !ec;
      },
      60))
      << record.Err();
  // A stop signal rather than a kill, so the recorder finishes the bundle and exits with 0.
  record.Signal(SIGTERM);
  ASSERT_EQ(record.Wait(60), 0) << record.Err();

  const std::string bundle = dir.File("rec.zvs");
  std::string problem, data;
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleCapture, &data, &problem)) << problem;
  EXPECT_EQ(data, ReadWholeFile(dir.File("rec.bin")));
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleLog, &data, &problem)) << problem;
  EXPECT_EQ(data, ReadWholeFile(dir.File("rec.gps")));
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleSettings, &data, &problem)) << problem;
  EXPECT_NE(data.find(source), std::string::npos) << data;
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleKml, &data, &problem)) << problem;
  EXPECT_NE(data.find("<kml"), std::string::npos);
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleLinkHealth, &data, &problem)) << problem;
  EXPECT_NE(data.find("good binary frames"), std::string::npos) << data;
  ASSERT_TRUE(ReadBundleMember(bundle, kBundleManifest, &data, &problem)) << problem;
  const nlohmann::json manifest = nlohmann::json::parse(data);
  EXPECT_EQ(manifest["source"], source);
  EXPECT_TRUE(manifest["started_utc"].is_string());
  EXPECT_TRUE(manifest["ended_utc"].is_string());

  // A non-empty decode of the raw capture rules out two empty outputs passing as equal.
  Program fromBundle(ZELVOCLI_EXECUTABLE, {"decode", bundle}, dir.File("b.txt"),
                     dir.File("b_err.txt"));
  ASSERT_EQ(fromBundle.Wait(60), 0) << fromBundle.Err();
  Program fromRaw(ZELVOCLI_EXECUTABLE, {"decode", dir.File("rec.bin")}, dir.File("r.txt"),
                  dir.File("r_err.txt"));
  ASSERT_EQ(fromRaw.Wait(60), 0) << fromRaw.Err();
  EXPECT_EQ(fromBundle.Out(), fromRaw.Out());
  EXPECT_FALSE(fromRaw.Out().empty());
}

}  // namespace
}  // namespace zelvo::test
