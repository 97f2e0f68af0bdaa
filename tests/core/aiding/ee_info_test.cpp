/*
 * Tests the GPS/UTC leap-second conversions, the info text a store formats for a loaded EE image,
 * the two user commands that report through a sink, and the make and info command-line entry
 * points. Tests that depend on the local date fix the process time zone with the TimeZone guard,
 * which must outlive the formatting call because it restores TZ when destroyed. The command test
 * works on the process-wide store and releases it with ShutdownEeService at the end, while the
 * other tests build their own CEeStore objects.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "aiding/aiding_service.h"
#include "aiding/ee_store.h"
#include "aiding/gps_time.h"
#include "ee_test_util.h"

// Command-line entry points driven here with hand-built argv arrays; the tests below expect status
// 0 on success, 1 for a rejected file and 2 for a usage error.
int RunEeInfo(int argc, char** argv);
int RunEeMake(int argc, char** argv);

namespace zelvo {
namespace {

// Sets the process time zone for the life of the object.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The old value is copied into m_Old before setenv, because setenv may invalidate the pointer
    // getenv returned.
    const char* old = std::getenv("TZ");
    m_HadOld = old != nullptr;
    if (m_HadOld) m_Old = old;
    setenv("TZ", tz, 1);
    // tzset makes later local-time conversions use the new zone at once instead of a cached one.
    tzset();
  }
  ~TimeZone() {
    // Restores the earlier state: TZ is unset again if it was absent, rather than being left set
    // to the test's zone.
    if (m_HadOld)
      setenv("TZ", m_Old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_HadOld = false;
  std::string m_Old;
};

TEST(GpsTime, LeapSecondTable) {
  struct Case {
    std::int64_t unixUtc;
    int offset;
  };
  const Case cases[] = {
      {315964800, 0},    // 1980-01-06, the GPS epoch
      {362793599, 0},    // 1981-06-30 23:59:59
      {362793600, 1},    // 1981-07-01
      {915148800, 13},   // 1999-01-01
      {1136073599, 13},  // 2005-12-31 23:59:59
      {1136073600, 14},  // 2006-01-01
      {1483228799, 17},  // 2016-12-31 23:59:59
      {1483228800, 18},  // 2017-01-01
      {1735689600, 18},  // 2025-01-01
  };
  // Each pair of cases checks the second before a leap and the leap instant itself, so an
  // off-by-one table boundary fails.
  for (const Case& c : cases) EXPECT_EQ(GpsUtcOffsetAtUtc(c.unixUtc), c.offset) << c.unixUtc;

  // GPS week 1930 began at 2017-01-01 00:00:00 GPS: 23:59:43 UTC, since the
  // 18th leap second was inserted 17 s later.
  EXPECT_EQ(GpsToUnixUtc(1930, 0), 1483228800 - 17);
  // Both ways around every leap second; the inserted second itself reads as
  // 23:59:59 a second time.
  for (std::int64_t leapUtc : {362793600LL, 1136073600LL, 1483228800LL}) {
    // Seven UTC seconds around each leap must round-trip through GPS seconds, split into week
    // number and seconds into the week.
    for (std::int64_t utc = leapUtc - 3; utc <= leapUtc + 3; ++utc) {
      const std::int64_t gps = UnixUtcToGpsSeconds(utc);
      EXPECT_EQ(GpsToUnixUtc(static_cast<int>(gps / kSecondsPerWeek), gps % kSecondsPerWeek), utc);
    }
    // inserted is the GPS second that follows the last UTC second before the leap, i.e. the leap
    // second itself; the leap's UTC instant lands one GPS second later, and the leap second maps
    // back to leapUtc - 1.
    const std::int64_t inserted = UnixUtcToGpsSeconds(leapUtc - 1) + 1;
    EXPECT_EQ(UnixUtcToGpsSeconds(leapUtc), inserted + 1);
    EXPECT_EQ(
        GpsToUnixUtc(static_cast<int>(inserted / kSecondsPerWeek), inserted % kSecondsPerWeek),
        leapUtc - 1);
  }
}

// The validity start is GPS midnight of the start day, shown as a local
// date; the age counts from that instant in UTC.
TEST(EeInfo, Text) {
  struct Case {
    const char* tz;
    int week, day, days;
    std::int64_t now;
    const char* text;
  };
  // Each base is the UTC instant of GPS midnight: the GPS calendar instant minus the leap seconds
  // in force then (17, 13 and 18).
  const std::int64_t w1930 = 1483228800 - 17;    // week 1930 day 0 in UTC
  const std::int64_t w1356 = 1136073600 - 13;    // week 1356 day 0, before the 2006 leap
  const std::int64_t w2300d3 = 1707264000 - 18;  // week 2300 day 3
  // First case: now is base + 2 d + 1 h + 3 min + 30 s, and the seconds are dropped, giving "2 d;
  // 1 h; 3 m"; GPS midnight is 23:59:43 UTC on the day before, so UTC shows 2016/12/31 while JST-9
  // shows 2017/01/01.
  const Case cases[] = {
      {"UTC0", 1930, 0, 7, w1930 + 2 * 86400 + 3600 + 3 * 60 + 30,
       "Valid from: 2016/12/31\nAge: 2 d; 1 h; 3 m\nPrediction interval: 7 d"},
      {"JST-9", 1930, 0, 1, w1930 + 59,
       "Valid from: 2017/01/01\nAge: 0 d; 0 h; 0 m\nPrediction interval: 1 d"},
      // 13 leap seconds then, not 18: 9 min 57 s, not 10 min 2 s.
      {"UTC0", 1356, 0, 3, w1356 + 597,
       "Valid from: 2005/12/31\nAge: 0 d; 0 h; 9 m\nPrediction interval: 3 d"},
      {"UTC0", 2300, 3, 2, w2300d3 + 30 * 86400 + 23 * 3600 + 59 * 60 + 59,
       "Valid from: 2024/02/06\nAge: 30 d; 23 h; 59 m\nPrediction interval: 2 d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " week " << c.week << " day " << c.day);
    // One guard per iteration, so each case formats in its own zone and TZ is restored before the
    // next.
    const TimeZone tz(c.tz);
    CEeStore store;
    ASSERT_EQ(test::Load(store, test::Image(*test::MakeData(c.week, c.day, c.days),
                                            EeBlockForm::Compressed)),
              1);
    char text[256];
    EXPECT_TRUE(store.FormatInfo(text, sizeof text, c.now));
    EXPECT_STREQ(text, c.text);
  }
}

// The two user commands, through the process-wide store.
TEST(EeService, CommandsShowTheirTexts) {
  // Records title|text, with a placeholder for a null title, so the expected list tells program
  // messages from info-command messages.
  struct Sink : IEeUserSink {
    void ShowMessage(const char* title, const char* text) override {
      shown.push_back(std::string(title != nullptr ? title : "(program)") + "|" + text);
    }
    std::vector<std::string> shown;
  } sink;
  const TimeZone tz("UTC0");
  const test::TempFile good(test::Image(*test::MakeData(2300, 3, 2), EeBlockForm::Enciphered));
  // 2000 copies of one byte, which the loader rejects.
  const test::TempFile bad(std::vector<std::uint8_t>(2000, 0x11));

  // A rejected file leaves nothing loaded, so the following info reports that no file is loaded.
  EXPECT_EQ(EeCommandSetFile(bad.Path(), sink), 0);
  EeCommandInfo(sink, 1709208000);
  EXPECT_EQ(EeCommandSetFile(good.Path(), sink), 1);
  // One hour after the validity start, hence "Age: 0 d; 1 h; 0 m".
  EeCommandInfo(sink, 1707264000 - 18 + 3600);
  // A bad file loaded after a good one unloads the good one: the info after it again reports no
  // file.
  EXPECT_EQ(EeCommandSetFile(bad.Path(), sink), 0);
  EeCommandInfo(sink, 1709208000);
  const std::vector<std::string> expected = {
      "(program)|EE file is invalid.",
      "Extended Eph Info|No EE file is loaded.",
      "Extended Eph Info|Valid from: 2024/02/06\nAge: 0 d; 1 h; 0 m\nPrediction interval: 2 d",
      "(program)|EE file is invalid.",
      "Extended Eph Info|No EE file is loaded.",
  };
  EXPECT_EQ(sink.shown, expected);
  // Releases the process-wide store so that no later test sees this file.
  ShutdownEeService();
}

TEST(EeCli, MakeThenInfo) {
  const TimeZone tz("UTC0");
  // mkstemp replaces the X's and creates the file; RunEeMake then writes over it for each case.
  char path[] = "/tmp/zelvo_cli_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  struct Case {
    std::vector<std::string> makeArgs;
    int days;
    bool compressed, enciphered;
  };
  // No form flag gives a compressed, enciphered file, --compressed gives compressed only and
  // --plain neither; flag order does not matter.
  const Case cases[] = {
      {{"--week", "2300", "--day", "3", "--days", "2"}, 2, true, true},
      {{"--compressed", "--days", "1", "--week", "2300", "--day", "3"}, 1, true, false},
      {{"--plain", "--week", "2300", "--day", "3", "--days", "7"}, 7, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.makeArgs;
    args.push_back(path);
    std::vector<char*> argv;
    // std::string::data() returns a non-const char* here, as argv needs.
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(RunEeMake(static_cast<int>(argv.size()), argv.data()), 0);

    CEeStore store;
    ASSERT_EQ(store.Load(path), 1);
    store.WithLock([&](const EeShared& s) {
      EXPECT_EQ(s.file.Compressed(), c.compressed);
      EXPECT_EQ(s.file.Enciphered(), c.enciphered);
    });

    char* infoArgs[] = {path};
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunEeInfo(1, infoArgs), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 succeeds only at 0, so this is a prefix test.
    EXPECT_EQ(out.rfind("Valid from: 2024/02/06\nAge: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nPrediction interval: " + std::to_string(c.days) + " d\n"),
              std::string::npos)
        << out;
  }

  // A rejected file: status 1 and the reason.
  const test::TempFile bad(std::vector<std::uint8_t>(2000, 0x22));
  char* badArgs[] = {const_cast<char*>(bad.Path())};
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunEeInfo(1, badArgs), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("EE file is invalid. (format version is not 1.1)"), std::string::npos) << err;

  // Usage errors.
  char days8[] = "--days", eight[] = "8";
  char* makeBad[] = {days8, eight, path};
  testing::internal::CaptureStderr();
  // No arguments at all is a usage error.
  EXPECT_EQ(RunEeInfo(0, nullptr), 2);
  // --days 8 is rejected as a usage error, while 7 was accepted above.
  EXPECT_EQ(RunEeMake(3, makeBad), 2);
  // Discards the usage text captured from both calls.
  testing::internal::GetCapturedStderr();
  std::remove(path);
}

}  // namespace
}  // namespace zelvo
