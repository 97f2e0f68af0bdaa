// Every kind of file the program writes plays back through the program's own
// sources with the messages that went into it: the receiver's raw bytes (as
// a raw capture keeps them), and the text log and the hex-dump log that the
// log writer makes while they play. The files are named without a telling
// extension: the playback finds their kind from the content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages/parse_test_util.h"
#include "output/log_file.h"
#include "playback_fixture.h"
#include "playback_scenario.h"
#include "settings/settings.h"

namespace {

namespace pb = zelvo::test::playback;
using zelvo::test::PlaybackTest;

class RoundTrip : public PlaybackTest {
 protected:
  zelvo::test::ScopedTimeZone utc{"UTC0"};

  // Plays a file to its end; the text line of every message dispatched.
  std::vector<std::string> Play(const std::string& path) {
    log.texts.clear();
    ConfigureFile(path);
    EXPECT_EQ(Open(), 1) << path;
    for (int i = 0; i < 1000 && !timers.running.empty(); ++i) Advance(1000);
    EXPECT_TRUE(meas->PlaybackFinished()) << path;
    meas.reset();
    return log.texts;
  }

  // Plays a file while the program's log writer logs every message in the
  // given format into a new file; returns the written file.
  std::string WriteLogWhilePlaying(const std::string& input, bool hexDump,
                                   const std::string& name) {
    zelvo::CLogSettings settings;
    settings.file = WriteFile(name, "");  // the text log's file must exist
    settings.msgs.assign(256, '1');
    settings.logGpx = hexDump ? "1" : "0";
    CLogFile writer;
    writer.SetServices(nullptr, nullptr, &prompt);
    EXPECT_TRUE(writer.Open(settings));
    ConfigureFile(input);
    meas = std::make_unique<CSrcMeas>(SourceServices{ini.get(), &doc, &writer, &prompt});
    EXPECT_EQ(meas->Open(), 1);
    for (int i = 0; i < 1000 && !timers.running.empty(); ++i) Advance(1000);
    meas.reset();
    writer.Close();
    return Path(name);
  }
};

bool ReadBackFromTextLog(const std::string& text) {
  // The message lines that the text log reads back: navigation, tracker,
  // geodetic data, the version and NMEA sentences.
  for (const char* prefix : {"2,", "4,", "41,", "SW Version:", "$"})
    if (text.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(RoundTrip, EveryFileWeWritePlaysBackWithTheSameMessages) {
  const std::string raw = WriteFile("receiver_bytes.dat", pb::RawCapture());
  const std::vector<std::string> received = Play(raw);
  ASSERT_GT(received.size(), 40u);

  // The hex-dump log records the binary frames (NMEA sentences have no
  // place in it).
  std::vector<std::string> binary;
  for (const std::string& t : received)
    if (t.rfind("$", 0) != 0) binary.push_back(t);
  ASSERT_LT(binary.size(), received.size());
  const std::string hex = WriteLogWhilePlaying(raw, true, "hexdump_log.dat");
  EXPECT_EQ(Play(hex), binary);

  const std::string text = WriteLogWhilePlaying(raw, false, "text_log.dat");
  std::vector<std::string> readable;
  for (const std::string& t : received)
    if (ReadBackFromTextLog(t)) readable.push_back(t);
  EXPECT_EQ(Play(text), readable);

  // Played back, each log writes the same log again.
  const std::string hexAgain = WriteLogWhilePlaying(hex, true, "hexdump_again.dat");
  EXPECT_EQ(Play(hexAgain), binary);
  const std::string textAgain = WriteLogWhilePlaying(text, false, "text_again.dat");
  EXPECT_EQ(Play(textAgain), readable);
}

}  // namespace
