/*
 * Runs time-to-first-fix cycles and reads the navigation solutions they wait for.
 * TtffSolutionReader turns a binary MID 2, or an NMEA GGA followed by its GSA, into one solution.
 * CTtffRunner sends the initialisation, then moves through Sending, Waiting, Settling and LinkDown
 * as ticks and messages arrive, recording a TtffCycle whenever a cycle ends. Ticks drive the
 * timeouts, the settle time, held sends and the link state, while messages drive acknowledgements,
 * refusals and fixes. SummariseTtff and TtffCsv work on the recorded cycles afterwards.
 */
#include "evaluation/ttff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/init_commands.h"
#include "messages/cdata.h"

namespace zelvo::eval {

const char* TtffStartName(TtffStart start) {
  switch (start) {
    case TtffStart::Hot:
      return "hot";
    case TtffStart::Warm:
      return "warm";
    case TtffStart::Cold:
      return "cold";
    case TtffStart::Factory:
      return "factory";
  }
  // Reached only for a value outside the enumerators; it gives the name of the plan's default
  // start.
  return "cold";
}

std::optional<TtffStart> ParseTtffStart(std::string_view name) {
  for (TtffStart s : kTtffStarts)
    if (name == TtffStartName(s)) return s;
  return std::nullopt;
}

int TtffResetBits(TtffStart start) {
  switch (start) {
    case TtffStart::Hot:
      return 0x40;
    case TtffStart::Warm:
      return 0x02;
    case TtffStart::Cold:
      return 0x04;
    case TtffStart::Factory:
      return 0x08;
  }
  return 0x04;
}

std::string TtffPlanError(const TtffPlan& p) {
  if (p.cycles < 1 || p.cycles > 100000) return "the number of cycles must be from 1 to 100000";
  // The checks run in order and the first failure is returned. The negated comparisons also turn
  // away NaN, because NaN fails every comparison.
  if (!(p.timeoutS > 0) || p.timeoutS > 86400)
    return "the timeout must be above 0 and at most 86400 seconds";
  if (!(p.settleS >= 0) || p.settleS > 86400)
    return "the settle time must be from 0 to 86400 seconds";
  if (!(p.withinM >= 0) || !std::isfinite(p.withinM))
    return "the distance must be 0 or more metres";
  // A distance limit is tested against the reference, so it needs one; withinM 0 means no limit at
  // all.
  if (p.withinM > 0 && !p.reference) return "a distance to the reference needs a reference";
  if (p.reference) {
    const Lla& r = *p.reference;
    // These bounds are negated as well, so a NaN coordinate is refused; the height may lie up to a
    // million metres either side of the ellipsoid.
    if (!(std::fabs(r.latDeg) <= 90) || !(std::fabs(r.lonDeg) <= 180) || !(std::fabs(r.h) <= 1e6))
      return "the reference must be a latitude from -90 to 90, a longitude from -180 to 180 and a "
             "height in metres";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Solutions

namespace {

// Whether a sentence is of this type from any talker ("$GPGGA", "$GNGGA").
bool SentenceType(const char* text, const char* type) {
  // The talker letters are skipped: characters 3 to 5 must be the type and character 6 the comma.
  // So "$GPGGA," and "$GNGGA," both match, while "$GPGGAX" does not.
  return text[0] == '$' && std::strlen(text) > 6 && std::strncmp(text + 3, type, 3) == 0 &&
         text[6] == ',';
}

// Field n (1 = the first after the sentence name) of a sentence as a number;
// fallback when it is missing or empty.
double NumberField(const char* text, int n, double fallback) {
  const char* p = text;
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, ',');
    if (p == nullptr) return fallback;
    ++p;
  }
  // An empty field, the checksum star, the end of the text, or text strtod cannot read all give
  // the fallback.
  if (*p == ',' || *p == '*' || *p == '\0') return fallback;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  return end == p ? fallback : v;
}

}  // namespace

std::optional<TtffSolution> TtffSolutionReader::FromGga(const char* text) {
  if (!views::ParseGga(text, m_Gga)) {
    m_HaveGga = false;
    return std::nullopt;
  }
  // The height above the ellipsoid is the altitude above mean sea level
  // plus the geoid separation (field 11).
  m_GeoidSeparation = NumberField(text, 11, 0.0);
  m_HaveGga = true;
  // Quality 0 yields a no-fix solution at once, without a position; any other quality waits for
  // the GSA to say whether the fix is 2-D or 3-D.
  if (m_Gga.fixQuality != 0) return std::nullopt;  // the GSA tells which fix
  TtffSolution s;
  s.svs = m_Gga.satellites;
  s.hdop = m_Gga.hdop;
  return s;
}

std::optional<TtffSolution> TtffSolutionReader::Read(const CData& m) {
  if (m.mid == 2) {
    TtffSolution s;
    s.kind = FixKindOf(m.measNav);
    s.svs = m.measNav.svsInFix;
    // The raw HDOP is scaled by 0.2, so a raw 7 gives 1.4.
    s.hdop = m.measNav.hdop * 0.2;
    if (s.kind != FixKind::None)
      s.position = Ecef{static_cast<double>(m.measNav.x), static_cast<double>(m.measNav.y),
                        static_cast<double>(m.measNav.z)};
    return s;
  }
  if (m.mid != 255 || m.textLen < 7) return std::nullopt;
  if (SentenceType(m.text, "GGA")) return FromGga(m.text);
  // A GSA counts only right after a GGA that parsed. A second GSA finds m_HaveGga already cleared
  // and is ignored.
  if (!SentenceType(m.text, "GSA") || !m_HaveGga) return std::nullopt;
  views::GsaRecord gsa;
  if (!views::ParseGsa(m.text, gsa)) return std::nullopt;
  m_HaveGga = false;                               // one GSA per GGA
  // The GGA with quality 0 already gave its no-fix solution, so its GSA adds nothing.
  if (m_Gga.fixQuality == 0) return std::nullopt;  // told at the GGA already
  TtffSolution s;
  s.kind = gsa.fixMode == 3 ? FixKind::ThreeD : gsa.fixMode == 2 ? FixKind::TwoD : FixKind::None;
  s.svs = m_Gga.satellites;
  s.hdop = m_Gga.hdop;
  if (s.kind != FixKind::None)
    s.position = LlaToEcef(Lla{m_Gga.lat, m_Gga.lon, m_Gga.altitude + m_GeoidSeparation});
  return s;
}

const char* TtffOutcomeName(TtffOutcome outcome) {
  switch (outcome) {
    case TtffOutcome::Fixed:
      return "fixed";
    case TtffOutcome::Timeout:
      return "timeout";
    case TtffOutcome::LinkLost:
      return "link lost";
    case TtffOutcome::Stopped:
      return "stopped";
    case TtffOutcome::Refused:
      return "refused";
    case TtffOutcome::NotSent:
      return "not sent";
  }
  return "timeout";
}

TtffStatistics SummariseTtff(std::span<const TtffCycle> cycles) {
  TtffStatistics st;
  // Fixed and Timeout cycles both count towards cycles; link-lost, stopped, refused and not-sent
  // cycles are left out. For example, 7 fixed and 3 timed-out cycles give cycles 10, timeouts 3,
  // and a summary over 7 values.
  for (const TtffCycle& c : cycles) {
    if (c.outcome == TtffOutcome::Fixed) {
      ++st.cycles;
      st.values.push_back(c.ttffS);
    } else if (c.outcome == TtffOutcome::Timeout) {
      ++st.cycles;
      ++st.timeouts;
    }
  }
  st.ttff = Summarise(st.values);
  return st;
}

std::string TtffCsv(std::span<const TtffCycle> cycles) {
  std::string out = "cycle,start,result,ttff_s,svs,hdop,error_m\n";
  char line[160];
  for (const TtffCycle& c : cycles) {
    int n = std::snprintf(line, sizeof line, "%d,%s,%s,", c.number, TtffStartName(c.start),
                          TtffOutcomeName(c.outcome));
    if (c.outcome == TtffOutcome::Fixed) {
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%.3f,%d,%.1f,",
                         c.ttffS, c.svs, c.hdop);
      if (c.errorM)
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%.3f", *c.errorM);
    } else {
      // The three commas after "result," leave ttff_s, svs, hdop and error_m all empty.
      std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ",,,");
    }
    out += line;
    out += '\n';
  }
  return out;
}

// ---------------------------------------------------------------------------
// The runner

CTtffRunner::CTtffRunner(ITtffLink& link, const IClock& clock, bool useTimerTable)
    : m_Link(link), m_Clock(clock), m_UseTimerTable(useTimerTable) {}

CTtffRunner::~CTtffRunner() {
  if (m_TimerHandle > 0) StopTimer(m_TimerHandle);
}

bool CTtffRunner::Start(const TtffPlan& plan) {
  // A runner that is already running, or a plan with any error text, is refused without changing
  // state.
  if (Running() || !TtffPlanError(plan).empty()) return false;
  m_Plan = plan;
  m_Cycles.clear();
  m_Attempt = 0;
  m_EndReason.clear();
  m_Reader = TtffSolutionReader{};
  m_Frame.reset();
  if (plan.reference) m_Frame.emplace(*plan.reference);
  // The timer is started only once. Finish stops it and zeroes the handle, so the next Start
  // creates a new one.
  if (m_UseTimerTable && m_TimerHandle <= 0) m_TimerHandle = StartTimer(kTimerCode, kTickMs);
  // With the link down the run waits. Tick moves it to Settling once the link is back, so the
  // first initialisation then comes only after a settle time.
  if (!m_Link.LinkUp()) {
    m_State = State::LinkDown;
    Changed();
    return true;
  }
  BeginCycle();
  return true;
}

void CTtffRunner::Stop() {
  if (!Running()) return;
  // Only Sending and Waiting have a cycle in progress; stopping in Settling or LinkDown records
  // nothing.
  if (m_State == State::Waiting || m_State == State::Sending) {
    m_State = State::Idle;  // before EndCycle, which would go on
    TtffCycle c;
    c.number = m_Attempt;
    c.start = m_Plan.start;
    c.outcome = TtffOutcome::Stopped;
    // This is the phase start: the write time in Waiting, or the moment the send was held in
    // Sending.
    c.writtenMs = m_PhaseStartMs;
    m_Cycles.push_back(c);
  }
  Finish({});
}

int CTtffRunner::CountedCycles() const {
  int n = 0;
  for (const TtffCycle& c : m_Cycles)
    n += c.outcome == TtffOutcome::Fixed || c.outcome == TtffOutcome::Timeout;
  return n;
}

double CTtffRunner::PhaseElapsedS() const {
  if (m_State != State::Waiting && m_State != State::Settling) return 0;
  return static_cast<double>(Now() - m_PhaseStartMs) / 1000.0;
}

void CTtffRunner::BeginCycle() {
  // The attempt number rises with every cycle, counted or not. It goes back down only when a send
  // fails on a link that has just gone down.
  ++m_Attempt;
  m_RestartSeen = false;
  RcvrInitParams p;
  p.cfgBits = TtffResetBits(m_Plan.start);
  ITtffLink::Sent sent = ITtffLink::Sent::Failed;
  if (m_Link.NmeaMode()) {
    // The reset sentence, then the debug-message switch.
    const std::vector<std::string> sentences = BuildRcvrInitNmea(p, UtcFromUnixMs(Now()));
    // Every sentence is sent, but only the first one's result decides how the cycle goes on.
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      const ITtffLink::Sent s = m_Link.SendSentence(sentences[i]);
      if (i == 0) sent = s;
    }
  } else {
    sent = m_Link.SendBinary(BuildRcvrInit(p, UtcFromUnixMs(Now())));
  }
  switch (sent) {
    case ITtffLink::Sent::Written:
      Written();
      return;
    // The clock starts now, but Tick calls Written once nothing is pending, which restarts it at
    // the real write.
    case ITtffLink::Sent::Held:
      m_State = State::Sending;
      m_PhaseStartMs = Now();
      Changed();
      return;
    case ITtffLink::Sent::Failed:
      break;
  }
  if (!m_Link.LinkUp()) {
    // Gone just now: the run goes on once it is back.
    --m_Attempt;
    m_State = State::LinkDown;
    Changed();
    return;
  }
  // A send that failed on a live link ends the whole run, with a NotSent cycle recorded.
  TtffCycle c;
  c.number = m_Attempt;
  c.start = m_Plan.start;
  c.outcome = TtffOutcome::NotSent;
  m_Cycles.push_back(c);
  Finish("the initialisation could not be sent");
}

void CTtffRunner::Written() {
  m_State = State::Waiting;
  m_PhaseStartMs = Now();
  Changed();
}

bool CTtffRunner::Qualifies(const TtffSolution& s, std::optional<double>* error) const {
  const bool kind = m_Plan.criterion == TtffCriterion::Fix3d ? s.kind == FixKind::ThreeD
                                                             : s.kind != FixKind::None;
  if (!kind || !s.position) return false;
  if (m_Frame) {
    const Enu d = m_Frame->ToEnu(*s.position);
    // A 2-D fix has no height of its own: its error is horizontal.
    *error = m_Plan.criterion == TtffCriterion::Fix3d ? std::sqrt(d.e * d.e + d.n * d.n + d.u * d.u)
                                                      : std::hypot(d.e, d.n);
    // With a limit set, an error above it fails, and so does a NaN error; for example, withinM 10
    // turns away an error of 12.5 m.
    if (m_Plan.withinM > 0 && !(**error <= m_Plan.withinM)) return false;
  }
  return true;
}

void CTtffRunner::OnMessage(const CData& message) {
  // Outside Waiting nothing ends or marks a cycle; only NMEA text still reaches the reader.
  if (m_State != State::Waiting) {
    // Keep the NMEA reader's GGA in step all the same.
    if (message.mid == 255) m_Reader.Read(message);
    return;
  }
  // An acknowledgement (MID 11) naming MID 128 shows that the initialisation was taken. A NAK (MID
  // 12) for it ends the run as refused.
  if (message.mid == 11 && message.ack.ackMid == 128) {
    m_RestartSeen = true;
    return;
  }
  if (message.mid == 12 && message.nak.ackMid == 128) {
    EndCycle(TtffOutcome::Refused);
    return;
  }
  const std::optional<TtffSolution> s = m_Reader.Read(message);
  if (!s) return;
  std::optional<double> error;
  // Any solution that does not qualify also shows the receiver has restarted, so later qualifying
  // ones count.
  if (!Qualifies(*s, &error)) {
    m_RestartSeen = true;
    return;
  }
  if (!m_RestartSeen) return;  // sent before the receiver took the initialisation
  EndCycle(TtffOutcome::Fixed, &*s, error);
}

void CTtffRunner::EndCycle(TtffOutcome outcome, const TtffSolution* solution,
                           std::optional<double> errorM) {
  TtffCycle c;
  c.number = m_Attempt;
  c.start = m_Plan.start;
  c.outcome = outcome;
  c.writtenMs = m_PhaseStartMs;
  if (solution != nullptr) {
    // For example, written at 1000 ms and solved at 43500 ms gives 42.5 s.
    c.ttffS = static_cast<double>(Now() - m_PhaseStartMs) / 1000.0;
    c.svs = solution->svs;
    c.hdop = solution->hdop;
    c.errorM = errorM;
  }
  m_Cycles.push_back(c);
  // The cycle is always recorded first. Refused then ends the run, and a lost link waits for the
  // link to return. Otherwise the run ends once enough cycles have counted, or settles before the
  // next one; for example, with cycles 10 the tenth fixed or timed-out cycle ends it.
  if (outcome == TtffOutcome::Refused) {
    Finish("the receiver refused the initialisation");
    return;
  }
  if (outcome == TtffOutcome::LinkLost) {
    m_State = State::LinkDown;
    Changed();
    return;
  }
  if (CountedCycles() >= m_Plan.cycles) {
    Finish({});
    return;
  }
  m_State = State::Settling;
  m_PhaseStartMs = Now();
  Changed();
}

void CTtffRunner::Finish(const std::string& reason) {
  m_State = State::Idle;
  m_EndReason = reason;
  // The handle is zeroed even when no timer was running, so Start can create one afresh.
  if (m_TimerHandle > 0) StopTimer(m_TimerHandle);
  m_TimerHandle = 0;
  Changed();
}

void CTtffRunner::OnTimer(int code) {
  if (code == kTimerCode) Tick();
}

void CTtffRunner::Tick() {
  const bool up = m_Link.LinkUp();
  switch (m_State) {
    case State::Idle:
      return;
    case State::Sending:
      if (!up) {
        EndCycle(TtffOutcome::LinkLost);
      } else if (!m_Link.HeldPending()) {
        Written();
      }
      return;
    case State::Waiting:
      if (!up) {
        EndCycle(TtffOutcome::LinkLost);
      } else if (static_cast<double>(Now() - m_PhaseStartMs) >= m_Plan.timeoutS * 1000.0) {
        EndCycle(TtffOutcome::Timeout);
      }
      return;
    case State::Settling:
      // A link lost while settling records no cycle, since none was in progress.
      if (!up) {
        m_State = State::LinkDown;
        Changed();
      } else if (static_cast<double>(Now() - m_PhaseStartMs) >= m_Plan.settleS * 1000.0) {
        BeginCycle();
      }
      return;
    case State::LinkDown:
      if (up) {
        // Back: the receiver settles before the next initialisation.
        m_State = State::Settling;
        m_PhaseStartMs = Now();
        Changed();
      }
      return;
  }
}

void CTtffRunner::Changed() {
  if (m_OnChange) m_OnChange();
}

}  // namespace zelvo::eval
