// zelvocli decode and log on every kind of recording: the kind is told from
// the content; a recording without any message is said on standard error and
// exits 1 unless --allow-empty, and log then leaves no log behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

struct CliRun {
  int exit = -1;
  std::string out, err;
};

class PlaybackCli : public ::testing::Test {
 protected:
  CliRun Run(const std::vector<std::string>& args) {
    Program p(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"));
    EXPECT_TRUE(p.Started());
    CliRun r;
    r.exit = p.Wait(60);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ScratchDir dir;
};

std::string Data(const char* name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

std::string Random(std::size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST_F(PlaybackCli, ExitCodesOfDecodeAndLog) {
  const std::string empty = Write("empty.bin", "");
  const std::string noise = Write("noise.bin", Random(1 << 20));
  const std::string onlyBanner =
      Write("banner.gpx", "01/08/2009 12:00:00.000 (255)\tZelvo Protocol Library v1.009\r\n");
  const struct {
    std::vector<std::string> args;
    int exit;
    const char* err;  // the start of standard error; null: empty
  } cases[] = {
      {{"decode", Data("playback_capture.bin")}, 0, nullptr},
      {{"decode", Data("playback_capture.gpx")}, 0, nullptr},
      {{"decode", Data("playback_log.gps")}, 0, nullptr},
      {{"decode", empty}, 1, "zelvocli: no message: the capture is empty\n"},
      {{"decode", "--allow-empty", empty}, 0, "zelvocli: no message: the capture is empty\n"},
      {{"decode", noise}, 1, "zelvocli: no message in 1048576 bytes: "},
      {{"decode", onlyBanner},
       1,
       "zelvocli: no message: no line of the hex-dump recording (61 bytes) holds a message\n"},
      {{"decode", "--allow-empty", noise}, 0, "zelvocli: no message"},
      {{"decode", dir.File("missing.bin")}, 1, "zelvocli: cannot open "},
      {{"decode", "--bogus"}, 2, "zelvocli: unknown option"},
      {{"log", Data("playback_capture.gpx"), dir.File("a.gps")}, 0, nullptr},
      {{"log", empty, dir.File("b.gps")}, 1, "zelvocli: no message: the capture is empty\n"},
      {{"log", "--kml", dir.File("c.kml"), noise, dir.File("c.gps")}, 1, "zelvocli: no message"},
      {{"log", "--allow-empty", empty, dir.File("d.gps")},
       0,
       "zelvocli: no message: the capture is empty\n"},
      {{"nmea", Data("demo_capture.bin"), dir.File("e.nmea")}, 0, nullptr},
      {{"nmea", noise, dir.File("f.nmea")}, 1, "zelvocli: no message"},
      {{"nmea", "--allow-empty", empty, dir.File("g.nmea")},
       0,
       "zelvocli: no message: the capture is empty\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CliRun r = Run(c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    if (c.err == nullptr)
      EXPECT_EQ(r.err, "");
    else
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  }
  // A log that got no message is not left looking complete; one allowed to
  // be empty is.
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.gps")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.gps")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.kml")));
  EXPECT_TRUE(ReadWholeFile(dir.File("d.gps")).find("Log file closed") != std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("f.nmea")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("g.nmea")));
  EXPECT_NE(ReadWholeFile(dir.File("e.nmea")).find("$GPGGA"), std::string::npos);
  EXPECT_TRUE(ReadWholeFile(dir.File("a.gps")).find("\n2,") != std::string::npos);
}

// zelvocli's own logs decode to what went into them: the hex-dump log to
// every message of the capture, the text log to the messages it reads back.
TEST_F(PlaybackCli, LogsWrittenByZelvocliDecodeToTheCapturesMessages) {
  const std::string capture = Data("demo_capture.bin");
  const CliRun raw = Run({"decode", capture});
  ASSERT_EQ(raw.exit, 0) << raw.err;
  ASSERT_EQ(Run({"log", "--hex-dump", capture, dir.File("demo.log")}).exit, 0);
  ASSERT_EQ(Run({"log", capture, dir.File("demo.txt")}).exit, 0);

  // Only decoded messages: the framing's reports are not in a log.
  std::vector<std::string> messages;
  for (const std::string& l : Lines(raw.out))
    if (!l.starts_with("Comm:") && !l.starts_with("Unk:")) messages.push_back(l);
  ASSERT_GT(messages.size(), 50u);

  // The hex-dump log records the binary frames; NMEA sentences have no place
  // in it.
  std::vector<std::string> binary;
  for (const std::string& l : messages)
    if (!l.starts_with("$")) binary.push_back(l);
  ASSERT_LT(binary.size(), messages.size());
  const CliRun hex = Run({"decode", dir.File("demo.log")});
  ASSERT_EQ(hex.exit, 0) << hex.err;
  EXPECT_EQ(Lines(hex.out), binary);

  const CliRun text = Run({"decode", dir.File("demo.txt")});
  ASSERT_EQ(text.exit, 0) << text.err;
  std::vector<std::string> readable;
  for (const std::string& l : messages)
    for (const char* prefix : {"2,", "4,", "41,", "SW Version:", "$"})
      if (l.starts_with(prefix)) {
        readable.push_back(l);
        break;
      }
  ASSERT_FALSE(readable.empty());
  EXPECT_EQ(Lines(text.out), readable);
}

}  // namespace
}  // namespace zelvo::test
