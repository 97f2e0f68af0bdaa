// The time-to-first-fix runner on a stepped clock: a scripted receiver
// answers every initialisation with its acknowledgement and one navigation
// solution a second, and the link goes down and up when the case says so.
#include "evaluation/ttff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/fakes.h"
#include "messages/cdata.h"

namespace zelvo::eval {
namespace {

constexpr std::int64_t kBaseMs = 1'750'000'000'000;  // the host clock at the test's start

class SteppedClock : public IClock {
 public:
  explicit SteppedClock(const test::ManualTimers& timers) : m_Timers(timers) {}
  std::int64_t NowMs() const override { return kBaseMs + m_Timers.now; }

 private:
  const test::ManualTimers& m_Timers;
};

// The reference of the cases with one, and a point some metres east of it.
const Lla kRef{47.0, 8.0, 500.0};
Ecef EastOfRef(double metres) {
  const LocalFrame f(kRef);
  const Ecef r = f.RefEcef();
  // East at the reference in ECEF.
  const double lon = kRef.lonDeg * M_PI / 180;
  return Ecef{r.x - std::sin(lon) * metres, r.y + std::cos(lon) * metres, r.z};
}

// A receiver that follows a script per initialisation. Script: an optional
// '!' (a 3-D fix sent before the initialisation arrived, delivered 20 ms
// after it went out), then 'A' (acknowledged after 100 ms) or 'N' (refused),
// then one character per second: '-' no fix, '2' a 2-D fix, '3' a 3-D fix at
// the reference, 'f' a 3-D fix 50 m from it, '5' one 5 m from it, '.' silence.
class ScriptedReceiver : public ITtffLink {
 public:
  std::vector<std::string> scripts;   // one per initialisation; the last repeats
  std::vector<std::int64_t> written;  // when each initialisation went out [ms]
  std::vector<Payload> payloads;
  std::vector<std::string> sentences;
  bool up = true;
  bool nmea = false;
  bool holdNext = false;  // the next initialisation is held until release
  std::int64_t releaseAt = -1;
  const test::ManualTimers* timers = nullptr;

  struct Event {
    char what;
  };
  std::multimap<std::int64_t, char> due;  // scheduled by time [ms]

  Sent SendBinary(const Payload& p) override {
    if (!up) return Sent::Failed;
    payloads.push_back(p);
    return Accept();
  }
  Sent SendSentence(const std::string& body) override {
    if (!up) return Sent::Failed;
    sentences.push_back(body);
    if (body.rfind("ROVA101", 0) != 0) return Sent::Written;
    return Accept();
  }
  bool HeldPending() const override { return releaseAt < 0 || timers->now < releaseAt; }
  bool NmeaMode() const override { return nmea; }
  bool LinkUp() const override { return up; }

  // Schedules the script of an initialisation that reached the receiver at t.
  void Schedule(std::int64_t t) {
    written.push_back(t);
    const std::string& s = scripts[std::min(written.size(), scripts.size()) - 1];
    std::size_t i = 0;
    if (i < s.size() && s[i] == '!') due.emplace(t + 20, '3'), ++i;
    if (i < s.size() && (s[i] == 'A' || s[i] == 'N')) due.emplace(t + 100, s[i]), ++i;
    for (std::int64_t k = 1; i < s.size(); ++i, ++k) due.emplace(t + 1000 * k, s[i]);
  }

 private:
  Sent Accept() {
    if (holdNext) {
      holdNext = false;
      return Sent::Held;
    }
    Schedule(timers->now);
    return Sent::Written;
  }
};

CData Solution(char what) {
  CData m;
  m.mid = 2;
  m.measNav.mid = 2;
  m.measNav.svsInFix = what == '-' ? 0 : 7;
  m.measNav.hdop = what == '-' ? 0 : 6;  // 1.2
  m.measNav.mode1 = what == '-' ? 0 : what == '2' ? 3 : 4;
  if (what == '3' || what == 'f' || what == '5') {
    const Ecef p = what == '3' ? LocalFrame(kRef).RefEcef() : EastOfRef(what == 'f' ? 50 : 5);
    m.measNav.x = static_cast<std::int32_t>(std::lround(p.x));
    m.measNav.y = static_cast<std::int32_t>(std::lround(p.y));
    m.measNav.z = static_cast<std::int32_t>(std::lround(p.z));
  }
  return m;
}

CData Answer(char what) {
  CData m;
  m.mid = what == 'A' ? 11 : 12;
  AckRecord& r = what == 'A' ? m.ack : m.nak;
  r.mid = m.mid;
  r.ackMid = 128;
  return m;
}

struct Rig {
  test::ManualTimers timers;
  CTimerTable table{timers, [] { return true; }};
  SteppedClock clock{timers};
  ScriptedReceiver rx;
  CTtffRunner runner{rx, clock};
  std::map<std::int64_t, bool> linkChanges;  // at [ms]: up

  Rig() {
    timers.table = &table;
    CTimerTable::SetCurrent(&table);
    rx.timers = &timers;
  }
  ~Rig() { CTimerTable::SetCurrent(nullptr); }

  // Steps 10 ms at a time until the run ends or the limit [ms].
  void Run(std::int64_t limitMs) {
    while (runner.Running() && timers.now < limitMs) {
      const std::int64_t now = timers.now;
      if (auto it = linkChanges.find(now); it != linkChanges.end()) {
        rx.up = it->second;
        if (!rx.up) rx.due.clear();
      }
      if (rx.releaseAt >= 0 && now == rx.releaseAt) rx.Schedule(now);
      while (!rx.due.empty() && rx.due.begin()->first <= now) {
        const char what = rx.due.begin()->second;
        rx.due.erase(rx.due.begin());
        if (what == '.') continue;
        const CData m = (what == 'A' || what == 'N') ? Answer(what) : Solution(what);
        runner.OnMessage(m);
      }
      timers.Advance(10);
    }
  }
};

struct Expected {
  TtffOutcome outcome;
  double ttffS;  // fixed: the TTFF; other outcomes: ignored
};

TEST(TtffRunner, MeasuresFromTheWrittenInitialisationToTheFirstQualifyingSolution) {
  struct Case {
    const char* name;
    TtffPlan plan;
    std::vector<std::string> scripts;
    std::vector<Expected> expected;
  };
  TtffPlan one;
  one.cycles = 1;
  one.timeoutS = 10;
  one.settleS = 0;
  TtffPlan twoD = one;
  twoD.criterion = TtffCriterion::Fix2d;
  TtffPlan within = one;
  within.reference = kRef;
  within.withinM = 10;
  TtffPlan three = one;
  three.cycles = 3;
  three.settleS = 2;
  TtffPlan shortTimeout = one;
  shortTimeout.cycles = 2;
  shortTimeout.timeoutS = 3;
  const Case cases[] = {
      {"a 3-D fix after seconds without one", one, {"A--3"}, {{TtffOutcome::Fixed, 3.0}}},
      {"a fix sent before the receiver took the initialisation does not count",
       one,
       {"!A-3"},
       {{TtffOutcome::Fixed, 2.0}}},
      {"without an acknowledgement, a solution without a fix shows the restart",
       one,
       {"!-3"},
       {{TtffOutcome::Fixed, 2.0}}},
      {"a 2-D fix is not enough for the 3-D criterion", one, {"A-23"}, {{TtffOutcome::Fixed, 3.0}}},
      {"a 2-D fix is enough for the 2-D criterion", twoD, {"A-23"}, {{TtffOutcome::Fixed, 2.0}}},
      {"a 3-D fix too far from the reference does not count",
       within,
       {"A-ff5"},
       {{TtffOutcome::Fixed, 4.0}}},
      {"every cycle measured on its own",
       three,
       {"A3", "A--3", "A-3"},
       {{TtffOutcome::Fixed, 1.0}, {TtffOutcome::Fixed, 3.0}, {TtffOutcome::Fixed, 2.0}}},
      {"no qualifying solution within the limit is a timeout, and the run goes on",
       shortTimeout,
       {"A-----3", "A-3"},
       {{TtffOutcome::Timeout, 0}, {TtffOutcome::Fixed, 2.0}}},
      {"silence is a timeout",
       shortTimeout,
       {"A", "A3"},
       {{TtffOutcome::Timeout, 0}, {TtffOutcome::Fixed, 1.0}}},
      {"a refused initialisation ends the run", three, {"N-3"}, {{TtffOutcome::Refused, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.rx.scripts = c.scripts;
    ASSERT_TRUE(rig.runner.Start(c.plan));
    rig.Run(120'000);
    EXPECT_FALSE(rig.runner.Running());
    const std::vector<TtffCycle>& cycles = rig.runner.Cycles();
    ASSERT_EQ(cycles.size(), c.expected.size());
    for (std::size_t i = 0; i < cycles.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cycles[i].number, static_cast<int>(i) + 1);
      EXPECT_EQ(cycles[i].start, TtffStart::Cold);
      EXPECT_EQ(cycles[i].outcome, c.expected[i].outcome) << TtffOutcomeName(cycles[i].outcome);
      EXPECT_EQ(cycles[i].writtenMs, kBaseMs + rig.rx.written[i]);
      if (c.expected[i].outcome == TtffOutcome::Fixed) {
        EXPECT_NEAR(cycles[i].ttffS, c.expected[i].ttffS, 0.011);
        EXPECT_EQ(cycles[i].svs, 7);
        EXPECT_DOUBLE_EQ(cycles[i].hdop, 1.2);
      }
    }
    // The next initialisation goes out after the settle time, not before.
    for (std::size_t i = 1; i < rig.rx.written.size(); ++i) {
      const TtffCycle& before = cycles[i - 1];
      const std::int64_t ended = before.outcome == TtffOutcome::Fixed
                                     ? rig.rx.written[i - 1] + std::llround(before.ttffS * 1000)
                                     : rig.rx.written[i - 1] + std::llround(c.plan.timeoutS * 1000);
      EXPECT_GE(rig.rx.written[i] - ended, std::llround(c.plan.settleS * 1000));
      EXPECT_LE(rig.rx.written[i] - ended, std::llround(c.plan.settleS * 1000) + 200);
    }
  }
}

TEST(TtffRunner, PositionErrorToTheReference) {
  Rig rig;
  TtffPlan plan;
  plan.cycles = 1;
  plan.reference = kRef;
  rig.rx.scripts = {"A-5"};
  ASSERT_TRUE(rig.runner.Start(plan));
  rig.Run(60'000);
  ASSERT_EQ(rig.runner.Cycles().size(), 1u);
  ASSERT_TRUE(rig.runner.Cycles()[0].errorM.has_value());
  // Rounded to whole metres on the wire.
  EXPECT_NEAR(*rig.runner.Cycles()[0].errorM, 5.0, 1.0);
}

TEST(TtffRunner, SendsTheInitialisationOfEachStartInBinaryAndInNmea) {
  for (TtffStart start : kTtffStarts) {
    for (bool nmea : {false, true}) {
      SCOPED_TRACE(std::string(TtffStartName(start)) + (nmea ? " NMEA" : " binary"));
      Rig rig;
      rig.rx.nmea = nmea;
      rig.rx.scripts = {"A3"};
      TtffPlan plan;
      plan.start = start;
      plan.cycles = 1;
      ASSERT_TRUE(rig.runner.Start(plan));
      if (!nmea) {
        ASSERT_EQ(rig.rx.payloads.size(), 1u);
        ASSERT_EQ(rig.rx.payloads[0].size(), 25u);
        EXPECT_EQ(rig.rx.payloads[0][0], 128);
        EXPECT_EQ(rig.rx.payloads[0][23], 12);
        EXPECT_EQ(rig.rx.payloads[0][24], TtffResetBits(start));
        EXPECT_TRUE(rig.rx.sentences.empty());
      } else {
        const std::map<TtffStart, std::string> reset = {
            {TtffStart::Hot, "ROVA101,0,0,0,0,0,0,12,1"},
            {TtffStart::Warm, "ROVA101,0,0,0,0,0,0,12,2"},
            {TtffStart::Cold, "ROVA101,0,0,0,0,0,0,12,4"},
            {TtffStart::Factory, "ROVA101,0,0,0,0,0,0,12,8"}};
        EXPECT_EQ(rig.rx.sentences, (std::vector<std::string>{reset.at(start), "ROVA105,0"}));
        EXPECT_TRUE(rig.rx.payloads.empty());
      }
    }
  }
}

TEST(TtffRunner, NmeaSolutionsComeFromGgaAndGsa) {
  TtffSolutionReader reader;
  const auto text = [](const char* sentence) {
    CData m;
    m.mid = 255;
    m.SetText(sentence, static_cast<int>(std::strlen(sentence)));
    return m;
  };
  // Without a fix: told at the GGA.
  auto s =
      reader.Read(text("$GPGGA,120000.000,4700.0000,N,00800.0000,E,0,00,0.0,0.0,M,0.0,M,,*40"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, FixKind::None);
  // A fix: the GSA after it says 3-D; the height is the altitude plus the
  // geoid separation.
  EXPECT_FALSE(
      reader.Read(text("$GPGGA,120001.000,4700.0000,N,00800.0000,E,1,08,1.1,452.0,M,48.0,M,,*4A"))
          .has_value());
  s = reader.Read(text("$GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,2.0,1.1,1.6*3C"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, FixKind::ThreeD);
  EXPECT_EQ(s->svs, 8);
  EXPECT_DOUBLE_EQ(s->hdop, 1.1);
  ASSERT_TRUE(s->position.has_value());
  const Ecef ref = LlaToEcef(Lla{47.0, 8.0, 500.0});
  EXPECT_NEAR(std::hypot(s->position->x - ref.x, s->position->y - ref.y, s->position->z - ref.z),
              0.0, 0.01);
  // A 2-D fix; a GSA without a GGA before it is no solution.
  reader.Read(text("$GPGGA,120002.000,4700.0000,N,00800.0000,E,1,03,3.0,452.0,M,48.0,M,,*4A"));
  s = reader.Read(text("$GPGSA,A,2,01,02,03,,,,,,,,,,4.0,3.0,2.6*3C"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, FixKind::TwoD);
  EXPECT_FALSE(reader.Read(text("$GPGSA,A,3,01,02,03,04,,,,,,,,,2.0,1.1,1.6*3C")).has_value());
}

// A lost link marks the cycle in progress; once the link is back the run
// settles and goes on, and the lost cycle is not counted.
TEST(TtffRunner, SurvivesALostLink) {
  Rig rig;
  TtffPlan plan;
  plan.cycles = 2;
  plan.settleS = 1;
  plan.timeoutS = 30;
  rig.rx.scripts = {"A--3", "A--3", "A-3"};
  rig.linkChanges = {{1500, false}, {4000, true}};
  ASSERT_TRUE(rig.runner.Start(plan));
  rig.Run(60'000);
  const auto& cycles = rig.runner.Cycles();
  ASSERT_EQ(cycles.size(), 3u);
  EXPECT_EQ(cycles[0].outcome, TtffOutcome::LinkLost);
  EXPECT_EQ(cycles[1].outcome, TtffOutcome::Fixed);
  EXPECT_NEAR(cycles[1].ttffS, 3.0, 0.011);
  EXPECT_EQ(cycles[2].outcome, TtffOutcome::Fixed);
  EXPECT_NEAR(cycles[2].ttffS, 2.0, 0.011);
  ASSERT_EQ(rig.rx.written.size(), 3u);
  // Back at 4 s, settled 1 s.
  EXPECT_NEAR(static_cast<double>(rig.rx.written[1]), 5000, 150);
  const TtffStatistics st = SummariseTtff(cycles);
  EXPECT_EQ(st.cycles, 2);
  EXPECT_EQ(st.timeouts, 0);

  // A link down at the start: the first initialisation waits for it.
  Rig late;
  late.rx.scripts = {"A-3"};
  late.rx.up = false;
  late.linkChanges = {{2000, true}};
  plan.cycles = 1;
  ASSERT_TRUE(late.runner.Start(plan));
  EXPECT_TRUE(late.rx.written.empty());
  late.Run(60'000);
  ASSERT_EQ(late.runner.Cycles().size(), 1u);
  EXPECT_EQ(late.runner.Cycles()[0].number, 1);
  EXPECT_EQ(late.runner.Cycles()[0].outcome, TtffOutcome::Fixed);
  ASSERT_EQ(late.rx.written.size(), 1u);
  EXPECT_NEAR(static_cast<double>(late.rx.written[0]), 3000, 150);
}

// An initialisation held while the receiver withholds OkToSend is measured
// from when it went out; Stop marks the cycle in progress.
TEST(TtffRunner, HeldInitialisationAndStop) {
  Rig rig;
  TtffPlan plan;
  plan.cycles = 5;
  plan.settleS = 0;
  rig.rx.scripts = {"A-3", "A-----3"};
  rig.rx.holdNext = true;
  rig.rx.releaseAt = 2500;
  ASSERT_TRUE(rig.runner.Start(plan));
  EXPECT_EQ(rig.runner.GetState(), CTtffRunner::State::Sending);
  rig.Run(7000);
  ASSERT_GE(rig.runner.Cycles().size(), 1u);
  EXPECT_EQ(rig.runner.Cycles()[0].outcome, TtffOutcome::Fixed);
  // Released at 2.5 s and noticed within a tick.
  EXPECT_NEAR(rig.runner.Cycles()[0].ttffS, 2.0, 0.11);
  EXPECT_EQ(rig.runner.GetState(), CTtffRunner::State::Waiting);
  rig.runner.Stop();
  EXPECT_FALSE(rig.runner.Running());
  ASSERT_EQ(rig.runner.Cycles().size(), 2u);
  EXPECT_EQ(rig.runner.Cycles()[1].outcome, TtffOutcome::Stopped);
  EXPECT_EQ(SummariseTtff(rig.runner.Cycles()).cycles, 1);
}

TEST(TtffRunner, StatisticsOverTheCountedCycles) {
  std::vector<TtffCycle> cycles;
  const auto add = [&](TtffOutcome o, double t) {
    TtffCycle c;
    c.outcome = o;
    c.ttffS = t;
    cycles.push_back(c);
  };
  for (double t : {31.0, 29.0, 35.0, 30.0}) add(TtffOutcome::Fixed, t);
  add(TtffOutcome::Timeout, 0);
  add(TtffOutcome::LinkLost, 0);
  add(TtffOutcome::Stopped, 0);
  const TtffStatistics st = SummariseTtff(cycles);
  EXPECT_EQ(st.cycles, 5);
  EXPECT_EQ(st.timeouts, 1);
  EXPECT_EQ(st.ttff.n, 4u);
  EXPECT_DOUBLE_EQ(st.ttff.min, 29.0);
  EXPECT_DOUBLE_EQ(st.ttff.mean, 31.25);
  EXPECT_DOUBLE_EQ(st.ttff.median, 30.0);  // element ceil(0.5 * 4) - 1 of 29 30 31 35
  EXPECT_DOUBLE_EQ(st.ttff.p95, 35.0);
  EXPECT_DOUBLE_EQ(st.ttff.max, 35.0);
}

TEST(TtffRunner, CyclesAsCsv) {
  std::vector<TtffCycle> cycles(3);
  cycles[0] = {1, TtffStart::Warm, TtffOutcome::Fixed, 0, 29.1234, 8, 1.2, 4.5678};
  cycles[1] = {2, TtffStart::Warm, TtffOutcome::Timeout, 0, 0, 0, 0, std::nullopt};
  cycles[2] = {3, TtffStart::Warm, TtffOutcome::LinkLost, 0, 0, 0, 0, std::nullopt};
  EXPECT_EQ(TtffCsv(cycles),
            "cycle,start,result,ttff_s,svs,hdop,error_m\n"
            "1,warm,fixed,29.123,8,1.2,4.568\n"
            "2,warm,timeout,,,,\n"
            "3,warm,link lost,,,,\n");
}

TEST(TtffRunner, RefusesPlansThatCannotRun) {
  struct Case {
    const char* name;
    void (*change)(TtffPlan&);
  };
  const Case cases[] = {
      {"no cycles", [](TtffPlan& p) { p.cycles = 0; }},
      {"no timeout", [](TtffPlan& p) { p.timeoutS = 0; }},
      {"a negative settle time", [](TtffPlan& p) { p.settleS = -1; }},
      {"a distance without a reference", [](TtffPlan& p) { p.withinM = 5; }},
      {"a latitude beyond the pole",
       [](TtffPlan& p) {
         p.reference = Lla{91, 0, 0};
       }},
      {"a distance that is no number",
       [](TtffPlan& p) {
         p.reference = kRef;
         p.withinM = NAN;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtffPlan plan;
    c.change(plan);
    EXPECT_FALSE(TtffPlanError(plan).empty());
    Rig rig;
    rig.rx.scripts = {"A3"};
    EXPECT_FALSE(rig.runner.Start(plan));
    EXPECT_TRUE(rig.rx.written.empty());
  }
  EXPECT_EQ(TtffPlanError(TtffPlan{}), "");
  EXPECT_EQ(ParseTtffStart("warm"), TtffStart::Warm);
  EXPECT_FALSE(ParseTtffStart("Warm").has_value());
}

}  // namespace
}  // namespace zelvo::eval
