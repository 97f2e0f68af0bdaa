#include "output/session_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../text_files.h"
#include "output/session_bundle.h"

namespace {

struct RawLog : ILogSink {
  std::string raw;
  void WriteMessage(const CData&, const std::uint8_t*, int) override {}
  void WriteTx(const std::uint8_t*, int, bool) override {}
  bool WriteLine(const char*) override { return true; }
  void WriteRawData(const std::uint8_t* bytes, int length) override {
    raw.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  bool LogMainToAux() const override { return false; }
  bool LogAuxToMain() const override { return false; }
};

void Feed(zelvo::CSessionCapture& capture, const std::string& chunk) {
  capture.WriteRawData(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                       static_cast<int>(chunk.size()));
}

// The copy of a live session stops at its limit, at the end of the last
// whole chunk that fits, says so once, and the log goes on getting every
// byte; a new session starts a new copy, and no copy outlives its owner.
TEST(SessionCapture, StopsAtItsLimitAndSaysSoOnce) {
  RawLog log;
  std::string path;
  {
    zelvo::CSessionCapture capture(log);
    EXPECT_EQ(capture.Limit(), zelvo::CSessionCapture::kDefaultLimit);
    capture.SetLimit(10);
    int cuts = 0;
    capture.SetOnCut([&cuts] { ++cuts; });
    capture.Restart();
    Feed(capture, "abcd");
    Feed(capture, "efgh");
    EXPECT_FALSE(capture.Cut());
    Feed(capture, "ijkl");  // would pass 10 bytes
    Feed(capture, "mn");    // would fit, but the copy has already ended
    EXPECT_TRUE(capture.Cut());
    EXPECT_EQ(cuts, 1);
    EXPECT_TRUE(capture.Flush());
    EXPECT_FALSE(capture.Failed());
    EXPECT_EQ(capture.Bytes(), 8u);
    EXPECT_EQ(zelvo::test::ReadAll(capture.Path()), "abcdefgh");
    EXPECT_EQ(log.raw, "abcdefghijklmn");

    capture.Restart();
    EXPECT_FALSE(capture.Cut());
    Feed(capture, "0123456789");  // exactly the limit
    EXPECT_FALSE(capture.Cut());
    EXPECT_TRUE(capture.Flush());
    EXPECT_EQ(zelvo::test::ReadAll(capture.Path()), "0123456789");
    EXPECT_EQ(cuts, 1);
    path = capture.Path();
    ASSERT_FALSE(path.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A bundle of a capture that was cut says so in its manifest.
TEST(SessionCapture, ABundleOfACutCaptureSaysSo) {
  const std::string bundle = (std::filesystem::temp_directory_path() /
                              ("zelvo_cut_" + std::to_string(::getpid()) + ".zvs"))
                                 .string();
  zelvo::BundleManifest manifest;
  manifest.captureCut = true;
  std::string problem;
  ASSERT_TRUE(zelvo::WriteSessionBundle(bundle, manifest,
                                        {{zelvo::kBundleTimeline, "", "time,command\n"}}, &problem))
      << problem;
  std::string data;
  ASSERT_TRUE(zelvo::ReadBundleMember(bundle, zelvo::kBundleManifest, &data, &problem)) << problem;
  EXPECT_EQ(nlohmann::json::parse(data).value("capture_cut", false), true);
  std::filesystem::remove(bundle);
}

}  // namespace
