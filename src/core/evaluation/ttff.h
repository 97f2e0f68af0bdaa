// Time-to-first-fix runs: per cycle the runner initialises the receiver for
// the chosen start (hot, warm, cold, factory), measures from the moment the
// initialisation was written to the first navigation solution that
// qualifies, waits a settle time, and goes on for the number of cycles asked
// for. It is driven by the timer table (ticks) and by the decoded messages
// of the main source; it sends through a small link interface, so that the
// program, zelvocli and the tests drive the same code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_types.h"
#include "evaluation/fix_kind.h"
#include "evaluation/geodetic.h"
#include "evaluation/statistics.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "views_model/nmea_sentences.h"

struct CData;

namespace zelvo::eval {

enum class TtffStart { Hot, Warm, Cold, Factory };
inline constexpr std::array<TtffStart, 4> kTtffStarts = {TtffStart::Hot, TtffStart::Warm,
                                                         TtffStart::Cold, TtffStart::Factory};

// "hot", "warm", "cold", "factory".
const char* TtffStartName(TtffStart start);
std::optional<TtffStart> ParseTtffStart(std::string_view name);
// The reset configuration bits of the receiver initialisation for a start:
// hot 0x40, warm 0x02, cold 0x04, factory 0x08.
int TtffResetBits(TtffStart start);

enum class TtffCriterion { Fix3d, Fix2d };

struct TtffPlan {
  TtffStart start = TtffStart::Cold;
  int cycles = 10;        // cycles measured (a cycle cut by a lost link is repeated)
  double timeoutS = 120;  // per cycle, from the initialisation written
  double settleS = 10;    // between the end of a cycle and the next initialisation
  TtffCriterion criterion = TtffCriterion::Fix3d;
  std::optional<Lla> reference;  // for the position error
  double withinM = 0;            // > 0: a fix counts only this close to the reference
};

// A check of a plan: an empty text when it can run, else why not.
std::string TtffPlanError(const TtffPlan& plan);

// One navigation solution as the runner reads it.
struct TtffSolution {
  FixKind kind = FixKind::None;
  int svs = 0;      // satellites used
  double hdop = 0;  // 0 when not given
  std::optional<Ecef> position;
};

// Reads solutions out of the decoded messages: MID 2 in binary; in NMEA the
// GGA (satellites, HDOP, position; quality 0 is no fix) completed by the GSA
// that follows it (2-D or 3-D).
class TtffSolutionReader {
 public:
  std::optional<TtffSolution> Read(const CData& message);

 private:
  std::optional<TtffSolution> FromGga(const char* text);
  views::GgaRecord m_Gga;
  bool m_HaveGga = false;
  double m_GeoidSeparation = 0;
};

enum class TtffOutcome {
  Fixed,     // a qualifying solution came
  Timeout,   // none within the time limit
  LinkLost,  // the link went down during the cycle (not counted; the cycle is repeated)
  Stopped,   // the run was stopped during the cycle
  Refused,   // the receiver refused the initialisation (the run ends)
  NotSent    // the initialisation could not be sent (the run ends)
};
// "fixed", "timeout", "link lost", "stopped", "refused", "not sent".
const char* TtffOutcomeName(TtffOutcome outcome);

struct TtffCycle {
  int number = 0;  // 1.. in order of the run, every attempt
  TtffStart start = TtffStart::Cold;
  TtffOutcome outcome = TtffOutcome::Timeout;
  std::int64_t writtenMs = 0;    // host clock [ms since 1970] when the initialisation went out
  double ttffS = 0;              // Fixed: seconds from written to the solution
  int svs = 0;                   // Fixed: satellites used
  double hdop = 0;               // Fixed
  std::optional<double> errorM;  // Fixed with a reference: distance to it
};

// Statistics of the cycles that counted: cycles = fixed + timeouts; the
// summary is over the fixed cycles' TTFF.
struct TtffStatistics {
  int cycles = 0;
  int timeouts = 0;
  Summary ttff;
  std::vector<double> values;  // the fixed cycles' TTFF in run order
};
TtffStatistics SummariseTtff(std::span<const TtffCycle> cycles);

// The cycles as CSV: a header line "cycle,start,result,ttff_s,svs,hdop,error_m"
// and a line per cycle (TTFF and error with 3 decimals, HDOP with 1; empty
// fields where a cycle has no value).
std::string TtffCsv(std::span<const TtffCycle> cycles);

// What the runner needs of the link to the receiver.
class ITtffLink {
 public:
  enum class Sent { Written, Held, Failed };
  virtual ~ITtffLink() = default;
  // A binary payload, MID first.
  virtual Sent SendBinary(const Payload& payload) = 0;
  // An NMEA sentence body without '$', '*' and checksum.
  virtual Sent SendSentence(const std::string& body) = 0;
  // Whether something held for later still waits to go out.
  virtual bool HeldPending() const = 0;
  virtual bool NmeaMode() const = 0;
  virtual bool LinkUp() const = 0;
};

class CTtffRunner : public CTimerClient {
 public:
  static constexpr int kTimerCode = 1045;
  static constexpr int kTickMs = 100;

  enum class State {
    Idle,      // no run, or the run ended
    Sending,   // the initialisation is held until the receiver takes input
    Waiting,   // for a qualifying solution
    Settling,  // between cycles
    LinkDown   // the link is gone; the run goes on once it is back
  };

  // With useTimerTable the runner ticks itself through the current timer
  // table; a host that ticks it (Tick) passes false.
  CTtffRunner(ITtffLink& link, const IClock& clock, bool useTimerTable = true);
  ~CTtffRunner() override;

  // Starts a run (a plan that does not pass TtffPlanError is refused, and so
  // is a run while one is going). The first initialisation goes out at once.
  bool Start(const TtffPlan& plan);
  // Ends the run; a cycle in progress is marked stopped.
  void Stop();

  // Every decoded message of the main source.
  void OnMessage(const CData& message);
  // The periodic tick (timeouts, settle time, link state, held sends).
  void OnTimer(int code) override;
  // The same without the timer table (hosts that tick themselves).
  void Tick();

  // Called after every change: a cycle begun or ended, the run ended, the
  // link lost or back.
  void SetOnChange(std::function<void()> onChange) { m_OnChange = std::move(onChange); }

  State GetState() const { return m_State; }
  bool Running() const { return m_State != State::Idle; }
  const TtffPlan& Plan() const { return m_Plan; }
  // Every cycle of the run so far, the one in progress not included.
  const std::vector<TtffCycle>& Cycles() const { return m_Cycles; }
  // Cycles that counted so far (fixed or timed out).
  int CountedCycles() const;
  // The cycle in progress (1-based attempt number), 0 when none.
  int CurrentCycle() const { return m_State == State::Idle ? 0 : m_Attempt; }
  // Seconds since the initialisation of the cycle in progress went out, or
  // since the settle time began; 0 otherwise.
  double PhaseElapsedS() const;
  // Why the run ended early (refused, not sent), else empty.
  const std::string& EndReason() const { return m_EndReason; }

 private:
  void BeginCycle();
  void Written();
  void EndCycle(TtffOutcome outcome, const TtffSolution* solution = nullptr,
                std::optional<double> errorM = std::nullopt);
  void Finish(const std::string& reason);
  bool Qualifies(const TtffSolution& s, std::optional<double>* error) const;
  std::int64_t Now() const { return m_Clock.NowMs(); }
  void Changed();

  ITtffLink& m_Link;
  const IClock& m_Clock;
  TtffPlan m_Plan;
  State m_State = State::Idle;
  std::vector<TtffCycle> m_Cycles;
  int m_Attempt = 0;
  std::int64_t m_PhaseStartMs = 0;
  // The receiver has shown that it took the initialisation (its
  // acknowledgement or a solution without a qualifying fix): solutions
  // before that were on their way when the command went out.
  bool m_RestartSeen = false;
  bool m_UseTimerTable;
  int m_TimerHandle = 0;
  TtffSolutionReader m_Reader;
  std::optional<LocalFrame> m_Frame;
  std::string m_EndReason;
  std::function<void()> m_OnChange;
};

}  // namespace zelvo::eval
