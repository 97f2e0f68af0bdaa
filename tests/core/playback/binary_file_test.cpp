// Playback of raw binary captures: 1000 bytes per tick through the capture
// framer, faults only in the log, the pace from the settings, pause, and the
// end of the file, which stops the timer and keeps the file open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/frame.h"
#include "playback_fixture.h"
#include "transport/src_data_binary_file.h"

namespace {

using zelvo::test::PlaybackTest;
using Bytes = std::vector<std::uint8_t>;

Bytes FrameOf(const Bytes& payload) {
  Bytes frame(payload.size() + zelvo::kFrameOverhead);
  frame.resize(zelvo::BuildFrame(payload.data(), payload.size(), frame.data(), frame.size()));
  return frame;
}

void Append(Bytes& out, const Bytes& part) {
  out.insert(out.end(), part.begin(), part.end());
}

Bytes Payload(std::uint8_t mid, std::size_t length) {
  Bytes p(length, 0);
  p[0] = mid;
  return p;
}

// Four epochs of tracker (188 bytes) and geodetic (91) data, a frame too long
// to be framed, a GGA sentence, a frame with a bad checksum and navigation
// data; OkToSend at the start.
struct Capture {
  Bytes bytes;
  std::vector<int> mids;  // what is dispatched, in order
};

Capture MakeCapture() {
  Capture c;
  Append(c.bytes, FrameOf({18, 1}));
  c.mids.push_back(18);
  for (int t = 0; t < 4; ++t) {
    Append(c.bytes, FrameOf(Payload(4, 188)));
    Append(c.bytes, FrameOf(Payload(41, 91)));
    Append(c.bytes, FrameOf(Payload(225, 256)));
    const std::string gga = "$GPGGA,12000" + std::to_string(t) + ".000,,,,,0,00,,,M,,,,*00\r\n";
    c.bytes.insert(c.bytes.end(), gga.begin(), gga.end());
    Bytes broken = FrameOf(Payload(9, 9));
    broken[broken.size() - 3] ^= 1;
    Append(c.bytes, broken);
    Append(c.bytes, FrameOf(Payload(2, 41)));
    c.mids.insert(c.mids.end(), {4, 41, 255, 2});
  }
  return c;
}

class BinaryFilePlayback : public PlaybackTest {
 protected:
  CSrcDataBinaryFile& Source() { return *static_cast<CSrcDataBinaryFile*>(meas->MainSource()); }
  std::string Progress(long long position, long long size) {
    return "File progress: " + std::to_string(size ? position * 100 / size : 0) + "% (" +
           std::to_string(position) + "/" + std::to_string(size) + ")";
  }
};

TEST_F(BinaryFilePlayback, PlaysThousandBytesPerTickAndStopsAtTheEndWithTheFileOpen) {
  const Capture capture = MakeCapture();
  const long long size = static_cast<long long>(capture.bytes.size());
  ASSERT_GT(size, 2000);
  ConfigureFile(WriteFile("run.bin", capture.bytes));
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(RunningPeriod(), 1000);
  EXPECT_TRUE(log.messageMids.empty());  // nothing before the first tick

  const long long blocks = (size + 999) / 1000;
  for (long long k = 1; k <= blocks; ++k) {
    Advance(1000);
    EXPECT_EQ(doc.status, Progress(std::min(k * 1000, size), size));
    EXPECT_EQ(Count(kNotifyDataArrived), k);
  }
  EXPECT_EQ(log.messageMids, capture.mids);
  EXPECT_EQ(doc.messageMids, capture.mids);
  // Framing faults go to the log only, with the recorded side effects.
  int checksumErrors = 0;
  for (const std::string& line : log.lines) checksumErrors += line == "Comm: Checksum Error\n";
  EXPECT_EQ(checksumErrors, 4);
  EXPECT_EQ(log.lines.front(), "OkToSend: TRUE\n");
  EXPECT_TRUE(doc.viewTexts.empty());

  // The tick that reads nothing stops the timer; the file stays open.
  EXPECT_EQ(RunningPeriod(), 1000);
  Advance(1000);
  EXPECT_TRUE(timers.running.empty());
  ASSERT_NE(meas->MainSource(), nullptr);
  EXPECT_TRUE(Source().IsOpen());
  EXPECT_EQ(Count(kNotifyEndOfData), 0);
  EXPECT_EQ(doc.status, Progress(size, size));
  meas->Close();
  EXPECT_EQ(meas->MainSource(), nullptr);
}

TEST_F(BinaryFilePlayback, TimerDelayChangeTakesEffectOnTheNextTick) {
  ConfigureFile(WriteFile("run.bin", MakeCapture().bytes));
  ASSERT_EQ(Open(), 1);
  SetTimerDelay(200);
  Advance(999);
  EXPECT_EQ(Source().Position(), 0);
  Advance(1);
  EXPECT_EQ(Source().Position(), 1000);
  EXPECT_EQ(RunningPeriod(), 200);
  Advance(200);
  EXPECT_EQ(Source().Position(), 2000);
}

TEST_F(BinaryFilePlayback, PauseHoldsPlaybackWhereItIs) {
  const Bytes bytes = MakeCapture().bytes;
  ConfigureFile(WriteFile("run.bin", bytes));
  ASSERT_EQ(Open(), 1);
  Advance(1000);
  meas->SetPause(true);
  EXPECT_EQ(doc.status, Progress(1000, static_cast<long long>(bytes.size())));
  Advance(5000);
  EXPECT_EQ(Source().Position(), 1000);
  EXPECT_EQ(RunningPeriod(), 1000);  // the timer keeps running
  meas->SetPause(false);
  Advance(1000);
  EXPECT_EQ(Source().Position(), 2000);
}

TEST_F(BinaryFilePlayback, EmptyMissingAndShrinkingFiles) {
  // Empty: the first tick finds the end.
  ConfigureFile(WriteFile("empty.bin", Bytes{}));
  ASSERT_EQ(Open(), 1);
  Advance(1000);
  EXPECT_EQ(doc.status, "File progress: 0% (0/0)");
  EXPECT_TRUE(timers.running.empty());
  EXPECT_TRUE(log.messageMids.empty());

  // Missing: the source does not open, and says nothing itself.
  ConfigureFile(Path("missing.bin"));
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(meas->MainSource(), nullptr);
  EXPECT_TRUE(prompt.texts.empty());

  // Cut short while playing: it ends where the file now ends.
  const Bytes bytes = MakeCapture().bytes;
  ConfigureFile(WriteFile("short.bin", bytes));
  ASSERT_EQ(Open(), 1);
  Advance(1000);
  std::filesystem::resize_file(Path("short.bin"), 1500);
  Advance(1000);
  EXPECT_EQ(Source().Position(), 1500);
  Advance(1000);
  EXPECT_TRUE(timers.running.empty());
}

}  // namespace
