// The recordings in tests/data, made by the project itself (see
// make_playback_fixtures), played from the first byte to the last through the
// measured-data source: every message in order, as recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/messages/parse_test_util.h"
#include "core/text_files.h"
#include "messages/cdata.h"
#include "output/session_bundle.h"
#include "playback_fixture.h"
#include "playback_scenario.h"

namespace {

namespace pb = zelvo::test::playback;
using zelvo::test::PlaybackTest;

std::string DataFile(const char* name) {
  const char* dir = std::getenv("ZELVO_TEST_DATA");
  return (std::filesystem::path(dir != nullptr ? dir : "tests/data") / name).string();
}

// The text line of a recorded item as the program decodes it.
std::string TextOf(const pb::Item& item) {
  auto d = std::make_unique<CData>();
  if (item.kind == pb::Item::Kind::kSentence)
    d->DecodeText(reinterpret_cast<const char*>(item.bytes.data()),
                  static_cast<int>(item.bytes.size()));
  else
    d->Decode(item.bytes.data(), static_cast<int>(item.bytes.size()));
  static char buf[CData::kFormatTextCapacity];
  return d->FormatText(buf, sizeof buf) ? buf : "";
}

int Mid(const pb::Item& item) {
  return item.kind == pb::Item::Kind::kSentence ? 255 : item.bytes[0];
}

class Fixtures : public PlaybackTest {
 protected:
  zelvo::test::ScopedTimeZone utc{"UTC0"};

  // Plays the file to its end; returns the number of ticks it took.
  int PlayToEnd(const std::string& path) {
    ConfigureFile(path);
    EXPECT_EQ(Open(), 1);
    int ticks = 0;
    while (!timers.running.empty() && ticks < 1000) {
      Advance(1000);
      ++ticks;
    }
    const auto size = std::to_string(std::filesystem::file_size(path));
    EXPECT_EQ(doc.status, "File progress: 100% (" + size + "/" + size + ")");
    return ticks;
  }
};

TEST_F(Fixtures, RawCapturePlaysEveryGoodFrameAndSentence) {
  const std::string path = DataFile(pb::kRawName);
  std::vector<std::string> expected;
  for (const pb::Item& item : pb::Items())
    if (item.kind == pb::Item::Kind::kFrame || item.kind == pb::Item::Kind::kSentence)
      expected.push_back(TextOf(item));
  const int ticks = PlayToEnd(path);
  EXPECT_EQ(ticks, static_cast<int>((std::filesystem::file_size(path) + 999) / 1000) + 1);
  EXPECT_EQ(log.texts, expected);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"OkToSend: TRUE\n", "Comm: Checksum Error\n"}));
  ASSERT_EQ(doc.versions.size(), 1u);
  EXPECT_EQ(doc.versions[0], pb::kVersion);
}

TEST_F(Fixtures, HexDumpPlaysEveryFrameOneEpochPerTick) {
  std::vector<std::string> expected;
  int navigation = 0;
  for (const pb::Item& item : pb::Items()) {
    if (item.kind != pb::Item::Kind::kFrame) continue;
    expected.push_back(TextOf(item));
    if (item.bytes[0] == 2 && navigation++ == 0)
      expected.push_back(TextOf({pb::Item::Kind::kFrame, pb::SentCommand()}));
  }
  const int ticks = PlayToEnd(DataFile(pb::kHexName));
  // Two epochs on opening, one per tick after that, and the tick that ends.
  EXPECT_EQ(ticks, pb::kEpochs - 2 + 1);
  EXPECT_EQ(log.texts, expected);
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
  EXPECT_EQ(meas->MainSource(), nullptr);
  // The banner and the text line, OkToSend, the command's Tx lines.
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "Zelvo Protocol Library v1.009 Feb 27, 2007\n");
  EXPECT_EQ(log.lines[1], "OkToSend: TRUE\n");
  EXPECT_EQ(log.lines[2].rfind("Tx PC Time=1231416000.", 0), 0u);
  EXPECT_EQ(log.lines[3], "Receiver initialised from the PC\n");
  EXPECT_EQ(meas->Store().pcTime, pb::kStartTime + pb::kEpochs - 1);
}

TEST_F(Fixtures, TextLogWrittenWhilePlayingTheCaptureReadsBackTheSameMessages) {
  // The log holds every message; tracker, geodetic, navigation data, the
  // version and the NMEA sentences are read back.
  std::vector<std::string> expected;
  for (const pb::Item& item : pb::Items()) {
    if (item.kind != pb::Item::Kind::kFrame && item.kind != pb::Item::Kind::kSentence) continue;
    const int mid = Mid(item);
    if (mid == 2 || mid == 4 || mid == 6 || mid == 41 || mid == 255)
      expected.push_back(TextOf(item));
  }
  const int ticks = PlayToEnd(DataFile(pb::kLogName));
  // The sentence after the last navigation message takes a tick of its own.
  EXPECT_EQ(ticks, pb::kEpochs - 2 + 2);
  EXPECT_EQ(log.texts, expected);
  EXPECT_EQ(Count(kNotifyEndOfData), 1);
  // The user text at the top gives the recording's time.
  EXPECT_TRUE(meas->Store().pcTimeValid);
  EXPECT_EQ(meas->Store().pcTime, pb::kStartTime);
}

}  // namespace

// A session bundle plays the capture it holds, message for message as the
// capture itself, and the unpacked copy is gone once the source closes; a
// damaged bundle is refused with its reason.
TEST_F(Fixtures, SessionBundlePlaysItsCapture) {
  const std::string raw = DataFile(pb::kRawName);
  PlayToEnd(raw);
  const std::vector<std::string> fromCapture = log.texts;
  log.texts.clear();

  zelvo::SessionParts parts;
  parts.captureFile = raw;
  std::string problem;
  ASSERT_TRUE(
      zelvo::WriteSessionBundle(Path("session.zvs"), {}, zelvo::SessionMembers(parts), &problem))
      << problem;
  ConfigureFile(Path("session.zvs"));
  ASSERT_EQ(Open(), 1);
  int ticks = 0;
  while (!timers.running.empty() && ticks++ < 1000) Advance(1000);
  EXPECT_EQ(log.texts, fromCapture);
  meas->Close();
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_EQ(e.path().filename().string().find("zelvo-capture-"), std::string::npos) << e.path();

  const std::string whole = zelvo::test::ReadAll(Path("session.zvs"));
  WriteFile("cut.zvs", whole.substr(0, whole.size() / 2));
  ConfigureFile(Path("cut.zvs"));
  prompt.texts.clear();
  EXPECT_EQ(Open(), 0);
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0].rfind("Cannot play the session bundle: " + Path("cut.zvs") + ": ", 0),
            0u)
      << prompt.texts[0];
}
