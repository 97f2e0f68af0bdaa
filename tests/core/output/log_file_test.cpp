#include "output/log_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../fakes.h"
#include "../text_files.h"
#include "messages/cdata.h"
#include "messages/text_out.h"
#include "platform/clock.h"

namespace {

using zelvo::test::Count;
using zelvo::test::ReadAll;

using zelvo::test::RecordingDocument;
using zelvo::test::RecordingPrompt;

class ManualClock : public IClock {
 public:
  std::int64_t ms = 0;
  std::int64_t NowMs() const override { return ms; }
};

// 2009-01-08 12:00:00 UTC.
constexpr std::int64_t kT0 = 1231416000;

class LogFileTest : public ::testing::Test {
 protected:
  std::string dir =
      (std::filesystem::temp_directory_path() / ("zelvo_log_" + std::to_string(::getpid())))
          .string();
  ManualClock clock;
  RecordingDocument doc;
  RecordingPrompt prompt;
  int polls = 0;
  CLogFile log{&clock};
  zelvo::CLogSettings settings;

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    std::filesystem::create_directories(dir);
    clock.ms = kT0 * 1000;
    log.SetServices(nullptr, &doc, &prompt, [this] { ++polls; });
    settings.file = dir + "/run.gps";
    settings.kmlPath = dir + "/run.kml";
    settings.msgs = std::string(256, '0');
    settings.msgs[11] = '1';
    settings.msgs[41] = '1';
    settings.msgs[255] = '1';
    std::ofstream(settings.file).close();
    std::ofstream(settings.kmlPath).close();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static CData Ack(int ackMid) {
    CData d;
    d.mid = 11;
    d.ack = {11, static_cast<std::uint8_t>(ackMid), 0};
    return d;
  }
  static CData Geod(std::uint16_t navType) {
    CData d;
    d.mid = 41;
    d.geodNav.mid = 41;
    d.geodNav.navType = navType;
    return d;
  }
  static std::string Line(const CData& d) {
    std::vector<char> buf(CData::kFormatTextCapacity);
    d.FormatText(buf.data(), buf.size());
    return std::string(buf.data()) + "\n";
  }
  std::string Text() const { return ReadAll(settings.file); }

  // In a child process under a file-size limit: writes messages (with the
  // frame, when given) and now and then statusLine, until the log closes.
  // The child's exit status: 0 when the failure was told once and the log
  // is closed.
  int WriteUntilFull(rlim_t limit, const std::string& statusLine,
                     const std::vector<std::uint8_t>& frame = {}) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(10);
      if (!log.Open(settings)) ::_exit(11);
      for (int i = 0; i < 100000 && log.IsOpen(); ++i) {
        log.WriteMessage(Ack(i & 0xFF), frame.empty() ? nullptr : frame.data(),
                         static_cast<int>(frame.size()));
        // Long lines now and then: a limit inside one frees room for the
        // close line.
        if (i % 7 == 0) log.WriteLine(statusLine.c_str());
        if (i % 50 == 0) log.Flush();
      }
      const bool told =
          prompt.texts == std::vector<std::string>{std::strerror(EFBIG)} && !log.IsOpen();
      ::_exit(told ? 0 : 12);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(LogFileTest, BannerMessageLinesFilterAndCloseLine) {
  ASSERT_TRUE(log.Open(settings));
  EXPECT_EQ(doc.status, "Logging until manual stop");
  log.WriteMessage(Ack(0x86), nullptr, 0);
  CData nak;
  nak.mid = 12;
  log.WriteMessage(nak, nullptr, 0);  // not in the filter
  CData aux;
  aux.mid = 255;
  aux.SetTextSource(-2);
  aux.SetText("wheel 12", 8);
  log.WriteMessage(aux, nullptr, 0);
  clock.ms += 5000;
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(Text(),
            "ZelvoDemo Version 3.88 log file opened Thu Jan  8 12:00:00 2009\n"
            "ZelvoDemo Build Date: Jan 8, 2009\n\n" +
                Line(Ack(0x86)) + "Aux: wheel 12\n" +
                "\nLog file closed Thu Jan  8 12:00:05 2009\n");
}

TEST_F(LogFileTest, GeodeticTimeLineAndKmlWithoutFilter) {
  settings.kmlOption = 1;
  settings.msgs[41] = '0';
  ASSERT_TRUE(log.Open(settings));
  log.WriteMessage(Geod(0x0104), nullptr, 0);  // not logged, but a KML point
  settings.msgs[41] = '1';
  log.Close();
  ASSERT_TRUE(log.Open(settings));
  log.WriteMessage(Geod(0x0104), nullptr, 0);
  log.Close();
  const std::string text = Text();
  EXPECT_EQ(Count(text, "VuzAdi PC Time=1231416000 01/08/2009 12:00:00\n" + Line(Geod(0x0104))), 1);
  EXPECT_EQ(Count(ReadAll(settings.kmlPath), "<Placemark>"), 2);
}

TEST_F(LogFileTest, WindowInTheFutureWritesNothingUntilItsStart) {
  log.SetWindow(true, kT0 + 60, kT0 + 120);
  ASSERT_TRUE(log.Open(settings));
  EXPECT_EQ(doc.status, "Logging from 12:01:00 PM 01/08/09 to 12:02:00 PM 01/08/09");
  log.WriteMessage(Ack(1), nullptr, 0);
  log.WriteLine("status\n");
  log.Flush();
  EXPECT_EQ(Text(), "");  // not even the banner
  clock.ms = (kT0 + 60) * 1000;
  log.WriteMessage(Ack(2), nullptr, 0);  // opens the window, is not logged itself
  EXPECT_EQ(polls, 1);
  log.WriteMessage(Ack(3), nullptr, 0);
  clock.ms = (kT0 + 120) * 1000;
  log.WriteMessage(Ack(4), nullptr, 0);  // the window has ended
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(Text(),
            "ZelvoDemo Version 3.88 log file opened Thu Jan  8 12:01:00 2009\n"
            "ZelvoDemo Build Date: Jan 8, 2009\n\n"
            "Log file begin collecting data Thu Jan  8 12:01:00 2009\n\n" +
                Line(Ack(3)) + "\nLog file closed Thu Jan  8 12:02:00 2009\n");
}

TEST_F(LogFileTest, WindowAlreadyStartedWritesNoStartLineAndNmeaModeDoesNotPoll) {
  log.SetWindow(true, kT0 - 10, kT0 + 100);
  ASSERT_TRUE(log.Open(settings));
  log.WriteMessage(Ack(1), nullptr, 0);
  log.Close();
  EXPECT_EQ(Count(Text(), "begin collecting"), 0);
  EXPECT_EQ(Count(Text(), Line(Ack(1))), 1);

  doc.nmeaMode = true;
  log.SetWindow(true, kT0 + 10, kT0 + 100);
  ASSERT_TRUE(log.Open(settings));
  log.WriteMessage(Ack(1), nullptr, 0);
  clock.ms += 10000;
  log.WriteMessage(Ack(1), nullptr, 0);
  EXPECT_EQ(polls, 0);
  log.Close();
  EXPECT_EQ(Count(Text(), "begin collecting"), 1);
}

TEST_F(LogFileTest, TransmitLines) {
  ASSERT_TRUE(log.Open(settings));
  clock.ms += 250;
  const std::string sentence = "$PSRF100,1,9600,8,1,0*0C\r\n";
  log.WriteTx(reinterpret_cast<const std::uint8_t*>(sentence.data()),
              static_cast<int>(sentence.size()), false);
  const std::uint8_t frame[] = {0xA0, 0xA2, 0x00, 0x02, 0x84, 0x00, 0x00, 0x84, 0xB0, 0xB3};
  log.WriteTx(frame, sizeof frame, true);
  std::vector<std::uint8_t> big(2500, 0xAB);
  log.WriteTx(big.data(), static_cast<int>(big.size()), false);
  log.Close();
  const std::string text = Text();
  EXPECT_NE(text.find("Tx PC Time=1231416000.250\nTx: " + sentence + "\n"), std::string::npos);
  EXPECT_NE(text.find("Tx PC Time=1231416000.250\nAux: 0xA0A2000284000084B0B3\n"),
            std::string::npos);
  const std::size_t at = text.find("Tx: 0xABAB");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find('\n', at) - at, 6u + 2 * 1999);
}

TEST_F(LogFileTest, LiveDataAutoSavesEveryTenMinutesAndKmlKeepsOneHeaderAndFooter) {
  settings.kmlOption = 1;
  ASSERT_TRUE(log.Open(settings));
  for (int minute = 0; minute <= 21; ++minute) {
    log.WriteMessage(Geod(0x0004), nullptr, 0);
    clock.ms += 60 * 1000;
  }
  log.Close();
  const std::string text = Text();
  EXPECT_EQ(Count(text, "Start Auto-saving: 12:10:00 01/08/2009\nEnd Auto-saving\n"), 1);
  EXPECT_EQ(Count(text, "Start Auto-saving"), 2);
  EXPECT_EQ(Count(text, "End Auto-saving"), 2);
  const std::string kml = ReadAll(settings.kmlPath);
  EXPECT_EQ(Count(kml, "<Document>"), 1);
  EXPECT_EQ(Count(kml, "</kml>"), 1);
  // 22 points, and the track line over the auto-save cycles: one point each.
  EXPECT_EQ(Count(kml, "<Point>"), 22);
  EXPECT_EQ(Count(kml, "<Placemark>"), 23);
  EXPECT_EQ(Count(kml, "<LineString>"), 1);
  const std::size_t from = kml.find("<coordinates>\n");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(Count(kml.substr(from), "\n        "), 22);
}

TEST_F(LogFileTest, PlaybackDoesNotAutoSaveAndClosesWithTheLastPlayedTime) {
  ASSERT_TRUE(log.Open(settings));
  CData played = Ack(5);
  for (int minute = 0; minute <= 30; ++minute) {
    played.pcTime = kT0 - 86400 + minute * 60;
    played.pcTimeValid = true;
    log.WriteMessage(played, nullptr, 0);
    clock.ms += 60 * 1000;
  }
  log.Close();
  const std::string text = Text();
  EXPECT_EQ(Count(text, "Auto-saving"), 0);
  EXPECT_EQ(text.rfind("log file opened Wed Jan  7 12:00:00 2009"), text.find("log file opened"));
  EXPECT_NE(text.find("\nLog file closed Wed Jan  7 12:30:00 2009\n"), std::string::npos);
}

TEST_F(LogFileTest, LinesReachTheDiskWithinASecond) {
  // Text log and hex dump alike, and the KML track beside them.
  const std::uint8_t frame[] = {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x91, 0xB0, 0xB3};
  for (const char* format : {"0", "1"}) {
    SCOPED_TRACE(format);
    const bool hex = format[0] == '1';
    settings.logGpx = format;
    settings.kmlOption = 1;
    std::ofstream(settings.file, std::ios::trunc).close();
    std::ofstream(settings.kmlPath, std::ios::trunc).close();
    // Whether the n-th acknowledgement (MID n) is in the file.
    const auto onDisk = [&](int n) {
      const std::string text = Text();
      return hex ? Count(text, "A0 A2 00 02 0B") == n
                 : text.find(Line(Ack(n))) != std::string::npos;
    };
    ASSERT_TRUE(log.Open(settings));
    log.WriteMessage(Ack(1), frame, sizeof frame);
    clock.ms += 1000;
    log.WriteMessage(Ack(2), frame, sizeof frame);
    EXPECT_TRUE(onDisk(2));  // read while still open
    // The last line before a pause reaches it with the next one-second tick,
    // and so does the track's newest point.
    log.WriteMessage(Ack(3), frame, sizeof frame);
    CData fix = Geod(2);
    fix.geodNav.lat = 473769000;
    log.WriteMessage(fix, nullptr, 0);
    log.Flush();
    EXPECT_TRUE(onDisk(3));
    EXPECT_EQ(Count(ReadAll(settings.kmlPath), "<Placemark>"), 1);
    log.Close();
  }
}

// A write that fails part-way (disk full, file-size limit) leaves a file of
// whole lines, ending with the close line wherever that still fits. Each case
// runs in a child process under its own file-size limit.
TEST_F(LogFileTest, AFailedWriteLeavesWholeLinesAndTheCloseLineWhereItFits) {
  const std::string closeLine = "\nLog file closed Thu Jan  8 12:00:00 2009\n";
  const std::string statusLine = "ZelvoDemo::a status line" + std::string(100, '.') + "\n";
  // Every line a file may hold, without its line end.
  std::set<std::string> whole = {
      "", "ZelvoDemo Version 3.88 log file opened Thu Jan  8 12:00:00 2009",
      "ZelvoDemo Build Date: Jan 8, 2009", statusLine.substr(0, statusLine.size() - 1),
      closeLine.substr(1, closeLine.size() - 2)};
  for (int mid = 0; mid < 256; ++mid) {
    const std::string l = Line(Ack(mid));
    whole.insert(l.substr(0, l.size() - 1));
  }
  int withCloseLine = 0;
  for (const rlim_t limit : {40, 75, 120, 1000, 4096 + 17, 20000, 70001}) {
    SCOPED_TRACE(limit);
    std::ofstream(settings.file, std::ios::trunc).close();
    EXPECT_EQ(WriteUntilFull(limit, statusLine), 0);
    const std::string text = Text();
    EXPECT_LE(text.size(), limit);
    if (text.empty()) continue;
    EXPECT_EQ(text.back(), '\n') << "torn last line";
    const bool closed =
        text.size() >= closeLine.size() &&
        text.compare(text.size() - closeLine.size(), closeLine.size(), closeLine) == 0;
    withCloseLine += closed;
    if (!closed) {
      EXPECT_GT(text.size() + closeLine.size(), limit) << "the close line would have fit";
    }
    // Every line is one that was written, not a piece of one.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const bool known = whole.count(line) > 0;
      EXPECT_TRUE(known) << line;
    }
  }
  EXPECT_GT(withCloseLine, 0);
}

// The hex dump the same way: a failed write is told, and the file ends with
// a whole record (the close record where it fits), never a torn one.
TEST_F(LogFileTest, AFailedHexDumpWriteLeavesWholeRecords) {
  settings.logGpx = "1";
  const std::vector<std::uint8_t> frame = {0xA0, 0xA2, 0x00, 0x02, 0x0B,
                                           0x86, 0x00, 0x91, 0xB0, 0xB3};
  const std::string frameHex = "A0 A2 00 02 0B 86 00 91 B0 B3 ";
  const std::string statusLine = "ZelvoDemo::a status line" + std::string(100, '.') + "\n";
  int withCloseLine = 0;
  for (const rlim_t limit : {300, 1000, 4096 + 17, 20001}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(WriteUntilFull(limit, statusLine, frame), 0) << "the failure was not told";
    const std::string text = Text();
    EXPECT_LE(text.size(), limit);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "torn last record";
    const bool closed = text.find("\nLog file closed ") != std::string::npos;
    withCloseLine += closed;
    // The close record has the time of the log's clock, like its text.
    if (closed) {
      EXPECT_NE(text.find("01/08/2009 12:00:00.000 (255)\t\nLog file closed Thu Jan  8 12:00:00 "
                          "2009\n\r\n"),
                std::string::npos)
          << text.substr(text.rfind("\r\n", text.size() - 3));
    }
    // Every record of a frame holds the whole frame.
    for (std::size_t at = text.find("(0)\t"); at != std::string::npos;
         at = text.find("(0)\t", at + 1)) {
      const std::size_t end = text.find("\r\n", at);
      EXPECT_EQ(text.substr(at + 4, end - at - 4), frameHex);
    }
  }
  EXPECT_GT(withCloseLine, 0);
}

TEST_F(LogFileTest, MissingFileStaysClosedAndAWriteFailureClosesTheLog) {
  settings.file = dir + "/absent.gps";
  EXPECT_FALSE(log.Open(settings));
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  settings.file = "/dev/full";
  ASSERT_TRUE(log.Open(settings));
  log.WriteMessage(Ack(1), nullptr, 0);
  clock.ms += 1000;
  log.WriteMessage(Ack(2), nullptr, 0);
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(prompt.texts, std::vector<std::string>{"Disk full, unable to write to log file"});
  EXPECT_EQ(doc.status.rfind("\nLog file closed ", 0), 0u);
}

// Where two texts first differ, with a little of each around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "";
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ":\n" + a.substr(from, 160) + "\n---\n" + b.substr(from, 160);
}

// The log writes every message kind as the reference path writes it: the
// text line formatted through snprintf (TextOut's reference mode) into a
// buffer of its own, cut where strlen ends it (a NUL in a received text ends
// the line there), then a line feed; "Aux: " in front of text from the
// auxiliary port and the PC time line in front of MID 41; the auto-save
// lines every ten minutes. That is how the log wrote line by line before it
// formatted lines straight into its own buffer. The clock moves on between
// messages, so the buffer goes out at the one-second flushes as well as when
// it is full (long text blocks), and each flush leaves every line so far in
// the file.
TEST_F(LogFileTest, EveryMessageKindIsLoggedAsTheReferenceWritesIt) {
  settings.msgs = std::string(256, '1');
  ASSERT_TRUE(log.Open(settings));
  std::string expected =
      "ZelvoDemo Version 3.88 log file opened Thu Jan  8 12:00:00 2009\n"
      "ZelvoDemo Build Date: Jan 8, 2009\n\n";
  auto d = std::make_unique<CData>();
  std::vector<char> line(CData::kFormatTextCapacity);
  std::int64_t lastFlushMs = clock.ms;
  std::int64_t lastAutoSave = kT0;
  int flushes = 0;
  const auto logIt = [&] {
    d->pcTimeValid = false;
    log.WriteMessage(*d, nullptr, 0);
    const std::int64_t now = clock.ms / 1000;
    zelvo::TextOut::SetReferenceFormatting(true);
    if (d->mid == 41)
      expected += "VuzAdi PC Time=" + std::to_string(now) + " " +
                  FormatLocalTime(now, "%m/%d/%Y %H:%M:%S") + "\n";
    if (d->FormatText(line.data(), CData::kFormatTextCapacity - 1) != 0) {
      if (d->mid == 255 && d->TextSource() == -2) expected += "Aux: ";
      expected += std::string(line.data()) + "\n";
    }
    zelvo::TextOut::SetReferenceFormatting(false);
    if (now - lastAutoSave >= CLogFile::kAutoSaveSeconds) {
      lastAutoSave = now;
      expected +=
          "Start Auto-saving: " + FormatLocalTime(now, "%H:%M:%S %m/%d/%Y") + "\nEnd Auto-saving\n";
    }
    if (clock.ms - lastFlushMs >= 1000) {
      lastFlushMs = clock.ms;
      ++flushes;
      ASSERT_EQ(std::filesystem::file_size(settings.file), expected.size()) << flushes;
    }
    clock.ms += 29;
  };
  std::mt19937 rng(4141);
  for (int mid = 0; mid < 256; ++mid) {
    for (int sid = 0; sid < 256; ++sid) {
      std::vector<std::uint8_t> p(2 + rng() % 160);
      for (auto& b : p) b = static_cast<std::uint8_t>(sid % 2 == 0 ? rng() : rng() % 4);
      p[0] = static_cast<std::uint8_t>(mid);
      p[1] = static_cast<std::uint8_t>(sid);
      d->Decode(p.data(), static_cast<int>(p.size()));
      logIt();
      if (HasFatalFailure()) return;
    }
  }
  // Texts: from either port, with a NUL inside, and blocks as long as the
  // text buffer holds, as MID 255 and as MID 68 SID 255.
  const std::string nul("$GPGGA,1\0rest\r\n", 16);
  const std::string block(CData::kTextCapacity, 'x');
  for (const std::string* text : {&nul, &block}) {
    for (int round = 0; round < 3; ++round) {
      for (const int source : {0, -2}) {
        d = std::make_unique<CData>();
        d->mid = 255;
        d->SetTextSource(static_cast<std::int16_t>(source));
        d->SetText(text->data(), static_cast<int>(text->size()));
        logIt();
      }
      d = std::make_unique<CData>();
      d->mid = 68;
      d->sid = 255;
      d->SetText(text->data(), static_cast<int>(text->size()));
      logIt();
      if (HasFatalFailure()) return;
    }
  }
  log.Close();
  expected += "\nLog file closed " + FormatLocalTime(clock.ms / 1000, "%c") + "\n";
  const std::string text = Text();
  EXPECT_TRUE(text == expected) << FirstDifference(text, expected);
  EXPECT_GT(expected.size(), std::size_t{1} << 20);
  EXPECT_GT(flushes, 100);
  EXPECT_EQ(Count(expected, "End Auto-saving"), 3);
}

TEST_F(LogFileTest, HexDumpFormatRecordsFramesAndLines) {
  settings.logGpx = "1";
  ASSERT_TRUE(log.Open(settings));
  const std::uint8_t frame[] = {0xA0, 0xA2, 0x00, 0x02, 0x0B, 0x86, 0x00, 0x91, 0xB0, 0xB3};
  log.WriteMessage(Ack(0x86), frame, sizeof frame);
  log.WriteLine("ZelvoDemo: a status line\n");
  log.Close();
  const std::string text = Text();
  EXPECT_NE(text.find("A0 A2 00 02 0B 86 00 91 B0 B3"), std::string::npos) << text;
}

// Messages played back from a text log come without their frames: the hex dump still gets
// a frame for the messages the log keeps as binary copies, and nothing for the others.
TEST_F(LogFileTest, HexDumpOfAPlayedBackTextLogRebuildsFrames) {
  settings.logGpx = "1";
  ASSERT_TRUE(log.Open(settings));
  struct Case {
    int mid;
    int sid;
    const char* head;  // start of the rebuilt frame
  } cases[] = {
      {2, 0, "A0 A2 00 29 02 "},
      {4, 0, "A0 A2 00 BC 04 "},
      {48, 8, "A0 A2 00 56 30 08 "},
  };
  for (const Case& c : cases) {
    CData d;
    d.mid = static_cast<std::uint8_t>(c.mid);
    d.sid = static_cast<std::uint8_t>(c.sid);
    d.measNav.mid = 2;
    d.measTracker.mid = 4;
    d.drDataBlk.mid = 48;
    d.drDataBlk.sid = 8;
    log.WriteMessage(d, nullptr, 0);
  }
  log.WriteMessage(Ack(0x86), nullptr, 0);  // not kept as a binary copy
  log.Close();
  const std::string text = Text();
  for (const Case& c : cases) EXPECT_EQ(Count(text, c.head), 1) << c.mid << "\n" << text;
  EXPECT_EQ(Count(text, "B0 B3"), 3) << text;
}

}  // namespace
