// The watch for a link that carries bytes but no valid message: stepped
// one-second ticks over the link totals, one row per situation.
#include "monitor/no_message_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

// One tick: what arrived since the previous one.
struct Step {
  int bytes;
  int messages;
};

struct Case {
  const char* name;
  std::vector<Step> ticks;  // one a second after the reset
  const char* events;       // per tick: '.' none, 'R' raised, 'C' cleared
};

char Letter(CNoMessageWatch::Event e) {
  switch (e) {
    case CNoMessageWatch::Event::Raised:
      return 'R';
    case CNoMessageWatch::Event::Cleared:
      return 'C';
    case CNoMessageWatch::Event::None:
      break;
  }
  return '.';
}

TEST(NoMessageWatch, RaisesOnceAfterThreeSecondsOfBytesWithoutAMessage) {
  const Case cases[] = {
      {"garbage from the start", {{500, 0}, {500, 0}, {500, 0}, {500, 0}, {500, 0}}, "..R.."},
      {"a valid stream", {{500, 3}, {500, 3}, {500, 3}, {500, 3}, {500, 3}}, "....."},
      {"a silent line", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, "....."},
      // Bytes that stopped before the three seconds were up are not "arriving".
      {"a short burst, then silence", {{300, 0}, {0, 0}, {0, 0}, {0, 0}}, "...."},
      {"the first message clears it", {{500, 0}, {500, 0}, {500, 0}, {500, 1}, {500, 2}}, "..RC."},
      // After a clear the quiet time counts again from the last message.
      {"speaks again then goes wrong again",
       {{500, 0}, {500, 0}, {500, 0}, {500, 1}, {500, 0}, {500, 0}, {500, 0}, {500, 0}},
       "..RC..R."},
      // Messages that keep coming, even rarely, hold it off.
      {"one message every second tick",
       {{500, 1}, {500, 0}, {500, 1}, {500, 0}, {500, 1}},
       "....."},
      {"a message only at the start", {{500, 1}, {500, 0}, {500, 0}, {500, 0}, {500, 0}}, "...R."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNoMessageWatch watch;
    LinkTotals totals;
    std::int64_t now = 5000;
    watch.Reset(now, totals, "57600");
    std::string events;
    for (const Step& s : c.ticks) {
      now += 1000;
      totals.bytes += static_cast<std::uint64_t>(s.bytes);
      totals.frames += static_cast<std::uint64_t>(s.messages);
      events += Letter(watch.Tick(now, totals));
      // The warning stands from a raise until the next clear.
      const std::size_t last = events.find_last_not_of('.');
      EXPECT_EQ(!watch.Warning().empty(), last != std::string::npos && events[last] == 'R');
    }
    EXPECT_EQ(events, c.events);
  }
}

TEST(NoMessageWatch, NmeaSentencesCountAsMessages) {
  CNoMessageWatch watch;
  LinkTotals totals;
  watch.Reset(0, totals, "4800");
  for (int s = 1; s <= 6; ++s) {
    totals.bytes += 400;
    totals.nmea += 5;
    EXPECT_EQ(watch.Tick(s * 1000, totals), CNoMessageWatch::Event::None);
  }
}

// The source opens again (or the user resets the counters): the warning
// goes and the three seconds start over.
TEST(NoMessageWatch, ResetAndCountersThatGoBackStartOver) {
  CNoMessageWatch watch;
  LinkTotals totals;
  watch.Reset(0, totals, "57600");
  for (int s = 1; s <= 3; ++s) {
    totals.bytes += 100;
    watch.Tick(s * 1000, totals);
  }
  ASSERT_FALSE(watch.Warning().empty());
  totals = {};  // Link Health's Reset
  EXPECT_EQ(watch.Tick(4000, totals), CNoMessageWatch::Event::Cleared);
  EXPECT_TRUE(watch.Warning().empty());
  for (int s = 5; s <= 6; ++s) {
    totals.bytes += 100;
    EXPECT_EQ(watch.Tick(s * 1000, totals), CNoMessageWatch::Event::None);
  }
  totals.bytes += 100;
  EXPECT_EQ(watch.Tick(7000, totals), CNoMessageWatch::Event::Raised);

  watch.Reset(7000, totals, "38400");
  EXPECT_TRUE(watch.Warning().empty());
  for (int s = 8; s <= 9; ++s) {
    totals.bytes += 100;
    EXPECT_EQ(watch.Tick(s * 1000, totals), CNoMessageWatch::Event::None);
  }
  totals.bytes += 100;
  EXPECT_EQ(watch.Tick(10000, totals), CNoMessageWatch::Event::Raised);
  EXPECT_NE(watch.Warning().find("at 38400 baud"), std::string::npos);
}

TEST(NoMessageWatch, TextNamesTheSpeedOrLeavesItOut) {
  EXPECT_EQ(CNoMessageWatch::WarningText("57600"),
            "Bytes arrive but no valid message at 57600 baud: wrong baud rate or protocol? "
            "Action > Synchronize Protocol & Baud Rate finds it.");
  const std::string tcp = CNoMessageWatch::WarningText("");
  EXPECT_EQ(tcp.rfind("Bytes arrive but no valid message", 0), 0u);
  EXPECT_EQ(tcp.find("baud"), std::string::npos);
  EXPECT_EQ(tcp.find("Synchronize"), std::string::npos);
}

}  // namespace
}  // namespace zelvo
