/*
 * Checks CTimerTable, which hands out numbered timer slots to CTimerClient objects through a
 * process-wide current table, against a ManualTimers backend whose Advance makes timers fire. The
 * fixture links backend and table and makes the table current before each test, then clears it
 * afterwards. With no current table, starting and stopping report to the prompt given to SetPrompt
 * and return -1.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes.h"

namespace {

using zelvo::test::ManualTimers;
using zelvo::test::RecordingPrompt;

class Counter : public CTimerClient {
 public:
  std::vector<int> ticks;
  void OnTimer(int code) override { ticks.push_back(code); }
};

class TimerTableTest : public ::testing::Test {
 protected:
  ManualTimers backend;
  bool sourceOpen = true;
  // The lambda tells the table whether a source is open; the tests flip sourceOpen to make firings
  // stop.
  CTimerTable table{backend, [this] { return sourceOpen; }};
  void SetUp() override {
    backend.table = &table;
    CTimerTable::SetCurrent(&table);
  }
  // Cleared so that later tests, such as TimerWithoutTable, never reach a table that has been
  // destroyed.
  void TearDown() override { CTimerTable::SetCurrent(nullptr); }
};

TEST_F(TimerTableTest, SlotsAreHandedOutInOrderAndFifteenIsTheLimit) {
  Counter c;
  std::vector<int> handles;
  for (int i = 0; i < 16; ++i) handles.push_back(c.StartTimer(1026, 100));
  // Handles run from 1 to 15; the sixteenth request finds no free slot.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[i], i + 1);
  EXPECT_EQ(handles[15], 0);  // all busy
  c.StopTimer(4);
  EXPECT_EQ(c.StartTimer(1033, 1000), 4);  // the first free slot again
  // Handles 0 and -1 name no slot, so stopping them changes nothing and 15 slots stay busy.
  c.StopTimer(0);
  c.StopTimer(-1);
  EXPECT_EQ(table.BusySlots(), 15);
}

TEST_F(TimerTableTest, TicksCarryTheCodeAndStopWhileNoSourceIsOpen) {
  Counter fast, slow;
  fast.StartTimer(1034, 50);
  slow.StartTimer(1033, 1000);
  backend.Advance(1000);
  // A 50 ms timer over 1000 ms ticks 20 times, each tick carrying code 1034.
  EXPECT_EQ(fast.ticks.size(), 20u);
  EXPECT_EQ(slow.ticks, std::vector<int>{1033});
  sourceOpen = false;
  // With no source open, a timer that comes due is stopped instead of ticking; the slow one is not
  // due again until 2000, so it stays busy.
  backend.Advance(50);
  EXPECT_EQ(table.BusySlots(), 1);  // the timer that fired was stopped
  EXPECT_EQ(fast.ticks.size(), 20u);
}

TEST_F(TimerTableTest, DestroyingAClientStopsItsTimers) {
  {
    Counter c;
    c.StartTimer(1026, 10);
    c.StartTimer(1033, 10);
    EXPECT_EQ(table.BusySlots(), 2);
  }
  EXPECT_EQ(table.BusySlots(), 0);
  EXPECT_TRUE(backend.running.empty());
}

TEST(TimerWithoutTable, StartAndStopReportAndReturnMinusOne) {
  RecordingPrompt prompt;
  CTimerTable::SetPrompt(&prompt);
  Counter c;
  EXPECT_EQ(c.StartTimer(1026, 10), -1);
  EXPECT_EQ(c.StopTimer(1), -1);
  EXPECT_EQ(prompt.texts, (std::vector<std::string>{"Error: could not start timers.",
                                                    "Error: could not stop timers."}));
  CTimerTable::SetPrompt(nullptr);
}

}  // namespace
