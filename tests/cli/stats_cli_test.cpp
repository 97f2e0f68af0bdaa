// zelvocli decode --stats and log --stats: the link statistics on standard
// error at the end, the output itself unchanged; one line saying why when a
// capture gives no message at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

// What one run gave: exit code, standard output and standard error.
struct CliRun {
  int exit = -1;
  std::string out, err;
};

class StatsCli : public ::testing::Test {
 protected:
  // Waits up to 60 s. Each run overwrites the same out.txt and err.txt.
  CliRun Run(const std::vector<std::string>& args) {
    Program p(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"));
    EXPECT_TRUE(p.Started());
    CliRun r;
    r.exit = p.Wait(60);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  // Writes the bytes in binary mode, so no line ending is changed.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ScratchDir dir;
};

std::string DemoCapture() {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/demo_capture.bin";
}

TEST_F(StatsCli, DecodeKeepsItsOutputAndAddsTheStatistics) {
  const CliRun plain = Run({"decode", DemoCapture()});
  // The same capture with and without --stats: the decoded output must match byte for byte, and
  // the statistics appear only on standard error.
  const CliRun stats = Run({"decode", "--stats", DemoCapture()});
  ASSERT_EQ(plain.exit, 0) << plain.err;
  ASSERT_EQ(stats.exit, 0) << stats.err;
  EXPECT_FALSE(plain.out.empty());
  EXPECT_EQ(stats.out, plain.out);
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(stats.err.find("link statistics:\n"), std::string::npos) << stats.err;
  EXPECT_NE(stats.err.find("good binary frames"), std::string::npos);
  EXPECT_NE(stats.err.find("messages per MID:\n"), std::string::npos);
  EXPECT_NE(stats.err.find(" 41 GeodNavState"), std::string::npos) << stats.err;
}

TEST_F(StatsCli, LogKeepsItsFileAndAddsTheStatistics) {
  // "--filter 2,41" keeps the log short.
  const CliRun plain = Run({"log", "--filter", "2,41", DemoCapture(), dir.File("a.gps")});
  const CliRun stats =
      Run({"log", "--stats", "--filter", "2,41", DemoCapture(), dir.File("b.gps")});
  ASSERT_EQ(plain.exit, 0) << plain.err;
  ASSERT_EQ(stats.exit, 0) << stats.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(stats.err.find("link statistics:\n"), std::string::npos) << stats.err;
  // The same log, line for line (its times aside).
  const auto lines = [](const std::string& log) {
    return std::count(log.begin(), log.end(), '\n');
  };
  const std::string a = ReadWholeFile(dir.File("a.gps"));
  EXPECT_GT(lines(a), 10);
  EXPECT_EQ(lines(ReadWholeFile(dir.File("b.gps"))), lines(a));
}

TEST_F(StatsCli, ACaptureWithoutMessagesSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  // Each case has its own reason line. The message for NMEA lines ending with LF only includes the
  // count of such lines (3), and the message for text with no receiver data includes the byte
  // count (12 for "hello world\n").
  const Case cases[] = {
      {"empty", "", "zelvocli: no message: the capture is empty\n"},
      {"NMEA with LF only", "$GPGGA,1*00\n$GPRMC,2*00\n$GPGSA,3*00\n",
       "zelvocli: no message: 3 NMEA-looking lines end with LF only; NMEA lines must end with CR "
       "LF\n"},
      {"text, no receiver data", "hello world\n",
       "zelvocli: no message: no frame start (A0 A2) or '$' in 12 bytes; is this a raw receiver "
       "capture?\n"},
      {"bad checksum", std::string("\xA0\xA2\x00\x02\x0B\x86\x00\x92\xB0\xB3", 10),
       "zelvocli: no message: all 1 binary frames had a bad checksum\n"},
      {"cut short", std::string("\xA0\xA2\x00\x10\x0B", 5),
       "zelvocli: no message: the capture ends inside its first message\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // in.bin is overwritten for each case.
    const std::string in = Write("in.bin", c.bytes);
    const CliRun r = Run({"decode", "--stats", in});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    // The last line of the statistics says why.
    EXPECT_TRUE(r.err.starts_with("link statistics:\n")) << r.err;
    EXPECT_TRUE(r.err.ends_with(std::string("\n") + c.why)) << r.err;
    // Without --stats the reason alone.
    EXPECT_EQ(Run({"decode", in}).err, c.why);
  }
  // The same for log.
  const CliRun r = Run({"log", "--stats", Write("lf.txt", "$GPGGA,1*00\n"), dir.File("c.gps")});
  EXPECT_EQ(r.exit, 1);
  // The statistics part names LF-only lines in its own words, apart from the final reason.
  EXPECT_NE(r.err.find("ending with LF only"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("NMEA lines must end with CR LF\n")) << r.err;

  // An unknown option still exits 2 with --stats absent.
  EXPECT_EQ(Run({"decode", "--bogus"}).exit, 2);
}

}  // namespace
}  // namespace zelvo::test
