// Receiver initialisation and protocol switching of the measured-data
// source on a real pty: what goes on the line, the log lines, and the
// program's port following the receiver (settings and re-opened port).
#include "transport/receiver_init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "app/receiver_commands.h"
#include "platform/clock.h"
#include "serial_support.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "settings/temp_dir.h"

namespace {

using namespace zelvo::test;
using zelvo::CDataSrcSettings;
using zelvo::CRcvrInitDrSettings;
using zelvo::CRcvrInitSettings;

std::string Sentence(const std::string& body) {
  unsigned x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
  return "$" + body + tail;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

long SpeedOf(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return 0;
  switch (cfgetospeed(&t)) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    case B460800:
      return 460800;
    default:
      return -1;
  }
}

class FixedClock : public IClock {
 public:
  std::int64_t NowMs() const override { return ms; }
  std::int64_t ms = 1748779200000;  // 2025-06-01 12:00:00 UTC
};

// The program as the initialisation sees it: a target, dialogs that answer
// as told, and the steps to run later kept in a queue that the test runs.
class Host : public zelvo::IInitHost {
 public:
  int TargetSoftware() override { return target; }
  bool EditReceiverInit(bool dr) override {
    dialogs.push_back(dr ? "dr" : "init");
    return accept;
  }
  bool EditNmeaSetup(zelvo::NmeaSetup& setup) override {
    dialogs.push_back("nmea");
    setup = nmea;
    return accept;
  }
  bool EditKc2xSetup(zelvo::Kc2xSetup& setup) override {
    dialogs.push_back("kc2x");
    setup = kc2x;
    return accept;
  }
  void RunLater(int delayMs, std::function<void()> job) override {
    std::lock_guard l(lock);
    jobs.push_back({delayMs, std::move(job)});
  }
  zelvo::IInitCommands& Commands() override { return commands; }

  // Runs the queued steps (and those they queue) in order; returns the
  // delays they asked for.
  std::vector<int> RunJobs(int limit = 100) {
    std::vector<int> delays;
    for (int i = 0; i < limit; ++i) {
      Job job;
      {
        std::lock_guard l(lock);
        if (jobs.empty()) break;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      delays.push_back(job.delay);
      job.run();
    }
    return delays;
  }
  // Moving the port for a command leaves a check 3 s later that something
  // valid came at the new rate; a test with no receiver on the line drops it.
  void DropSpeedCheck() {
    std::lock_guard l(lock);
    ASSERT_FALSE(jobs.empty());
    ASSERT_EQ(jobs.front().delay, 3000);
    jobs.pop_front();
  }
  std::size_t Pending() {
    std::lock_guard l(lock);
    return jobs.size();
  }

  int target = 0;
  bool accept = true;
  zelvo::NmeaSetup nmea;
  zelvo::Kc2xSetup kc2x;
  std::vector<std::string> dialogs;
  zelvo::gui::CReceiverCommands commands;

 private:
  struct Job {
    int delay = 0;
    std::function<void()> run;
  };
  std::mutex lock;
  std::deque<Job> jobs;
};

// A measured-data source on a pty, built from a settings file.
struct Rig {
  explicit Rig(const std::string& baud = "115200") : ini(dir.File("zelvodemo.ini")) {
    CDataSrcSettings ds;
    ds.src = 0;
    ds.serPort = pty.path;
    ds.serBaud = baud;
    ds.Save(ini);
    meas = std::make_unique<CSrcMeas>(SourceServices{&ini, &doc, &log, &prompt, nullptr, &host});
    meas->SetInitClock(&clock);
  }
  ~Rig() {
    if (meas) meas->Close();
  }
  bool Open() { return meas->Open() == 1 && Serial() != nullptr; }
  CSrcDataSerial* Serial() const { return dynamic_cast<CSrcDataSerial*>(meas->MainSource()); }
  CDataSrcSettings DataSrc() const {
    CDataSrcSettings ds;
    ds.Load(ini);
    return ds;
  }
  void StoreInit(int cfgBits, int seaBits = 0) {
    CRcvrInitSettings s;
    s.Load(ini);
    s.posX = "-2700000";
    s.posY = "-4300000";
    s.posZ = "3850000";
    s.clkOffset = "96250";
    s.wk = 2368;
    s.tow = "4321";
    s.cfgBits = cfgBits;
    s.seaBits = seaBits;
    s.Save(ini);
  }
  // Writes bytes as the receiver and ticks until n more messages arrived.
  bool Receive(const Bytes& bytes, int messages = 1) {
    const int want = log.Messages() + messages;
    pty.Write(bytes);
    return TickUntil(
        timers.backend, [&] { return log.Messages() >= want; }, Ms(10000));
  }
  // The log lines that the initialisation wrote (not the Tx lines).
  std::vector<std::string> Lines() const { return log.Lines(); }

  TimerScope timers;
  TempDir dir;
  CIniFile ini;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  FixedClock clock;
  Host host;
  PtyPair pty;
  std::unique_ptr<CSrcMeas> meas;
};

void PutU32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// MID 128 with the values StoreInit keeps: X, Y, Z, clock offset, time of
// week 4321 (sent as stored), week 2368, 12 channels.
Bytes InitPayload(std::uint8_t cfg) {
  Bytes p{128};
  for (std::int32_t v : {-2700000, -4300000, 3850000, 96250, 4321})
    PutU32(p, static_cast<std::uint32_t>(v));
  p.insert(p.end(), {0x09, 0x40, 12, cfg});
  return p;
}

constexpr const char* kOk = "ZelvoDemo::Init Receiver: Dialog box OK button was pressed\n";
constexpr const char* kLoaded = "ZelvoDemo::Init Receiver: Loaded m_pref from ini files\n";
constexpr const char* kCalled = "ZelvoDemo::Init Receiver: SetRcvrInitEx called\n";
constexpr const char* kExport = "ZelvoDemo::Init Receiver: called data.export\n";
constexpr const char* kSent = "ZelvoDemo::Init Receiver: Sent serial data\n";

// The initialisation by target software in binary mode: what goes on the
// line, the log lines, and the rate the port follows to after a factory
// reset (0x88), or that it stays.
TEST(ReceiverInit, BinaryInitialisationByTargetSoftware) {
  struct Case {
    int target;
    Bytes line;  // what the receiver gets
    std::vector<std::string> lines;
    std::string baud;  // the port afterwards
  };
  const std::string follow38400 =
      "ZelvoDemo::Init Receiver: Changing baud rate to 38400 with parity NONE and stop bit 1\n";
  // ZelvoDR: position and heading 0 (not stored here), the common keys.
  Bytes drInit{172, 1};
  for (std::int32_t v : {0, 0, 0}) PutU32(drInit, static_cast<std::uint32_t>(v));
  drInit.insert(drInit.end(), {0, 0});
  for (std::int32_t v : {96250, 4321}) PutU32(drInit, static_cast<std::uint32_t>(v));
  drInit.insert(drInit.end(), {0x09, 0x40, 12, 0x88});
  const Case cases[] = {
      {0,
       Frame(InitPayload(0x88)),
       {kOk, kLoaded, kCalled, kExport, kSent, follow38400,
        "ZelvoDemo::Init Receiver: Done changing baud rate to 38400\n"},
       "38400"},
      {-1,
       Frame(InitPayload(0x88)),
       {kOk, kLoaded, kCalled, kExport, kSent, follow38400,
        "ZelvoDemo::Init Receiver: Done changing baud rate to 38400\n"},
       "38400"},
      {9,
       Frame(InitPayload(0x88)),
       {kOk, kLoaded, kCalled, kExport, kSent,
        "ZelvoDemo::Init Receiver: Changing baud rate to 57600 with parity NONE and stop bit 1\n",
        "ZelvoDemo::Init Receiver: Done changing baud rate to 57600\n"},
       "57600"},
      {5,
       Frame(InitPayload(0x88)),
       {kOk, "ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_ZVN\n", kCalled, kExport,
        kSent},
       "115200"},
      {13,
       Frame(InitPayload(0x88)),
       {kOk, "ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_ZELVOLINK\n", kCalled,
        kExport, kSent},
       "115200"},
      // The ZelvoDR family: its own command from its dialog.
      {7,
       Frame(drInit),
       {kOk, "ZelvoDemo::Init Receiver: Not changing baud rate for SWVER_DRZVN\n"},
       "115200"},
      {4,
       Frame(drInit),
       {kOk, kLoaded, follow38400, "ZelvoDemo::Init Receiver: Done changing baud rate to 38400\n"},
       "38400"},
      {10, Frame(drInit), {kOk, kLoaded}, "115200"},  // already at its factory rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("target " + std::to_string(c.target));
    Rig rig;
    ASSERT_TRUE(rig.Open());
    rig.StoreInit(0x88);
    rig.host.target = c.target;
    rig.meas->InitReceiver();
    EXPECT_EQ(rig.host.dialogs,
              std::vector<std::string>{
                  (c.target == 4 || c.target == 7 || c.target == 10) ? "dr" : "init"});
    EXPECT_EQ(rig.pty.Read(c.line.size() + 1, Ms(300)), c.line);
    EXPECT_EQ(rig.Lines(), c.lines);
    const CDataSrcSettings ds = rig.DataSrc();
    EXPECT_EQ(ds.serBaud, c.baud);
    EXPECT_EQ(ds.serPar, "NONE");
    EXPECT_EQ(ds.serSbit, "1");
    ASSERT_NE(rig.Serial(), nullptr);
    EXPECT_EQ(rig.Serial()->Settings().baud, c.baud);
    EXPECT_EQ(SpeedOf(rig.pty.master), std::stol(c.baud));
  }
}

TEST(ReceiverInit, NmeaModeSendsTheSentencesAndKeepsThePort) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  rig.StoreInit(0x88);
  rig.doc.nmeaMode = true;
  rig.meas->InitReceiver();
  const std::string expected = Sentence("ROVA101,0,0,0,0,0,0,12,8") + Sentence("ROVA105,0");
  EXPECT_EQ(rig.pty.Read(expected.size() + 1, Ms(300)), Text(expected));
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{kOk, kLoaded, kCalled, kExport,
                                      "ZelvoDemo::Init Receiver: Sent NMEA serial data\n",
                                      "ZelvoDemo::Init Receiver: Disabled NMEA debug messages\n"}));
  EXPECT_EQ(rig.DataSrc().serBaud, "115200");

  // The full form with position and time, debug messages on.
  rig.StoreInit(0x23);
  EXPECT_FALSE(rig.meas->SetRcvrInitEx());
  const std::string full =
      Sentence("ROVA101,-2700000,-4300000,3850000,96250,4321,2368,12,3") + Sentence("ROVA105,1");
  EXPECT_EQ(rig.pty.Read(full.size() + 1, Ms(300)), Text(full));
  EXPECT_EQ(rig.Lines().back(), "ZelvoDemo::Init Receiver: Enabled NMEA debug messages\n");
}

TEST(ReceiverInit, CancelOrANonSerialSourceSendsNothing) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  rig.host.accept = false;
  rig.meas->InitReceiver();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{
                             "ZelvoDemo::Init Receiver: Dialog box CANCEL button was pressed\n"});
  EXPECT_TRUE(rig.pty.Read(1, Ms(100)).empty());

  // A random-data source: every send step warns.
  CDataSrcSettings ds = rig.DataSrc();
  ds.src = 2;
  ds.Save(rig.ini);
  rig.meas->Close();
  ASSERT_EQ(rig.meas->Open(), 1);
  rig.host.accept = true;
  rig.doc.viewTexts.clear();
  EXPECT_FALSE(rig.meas->SetRcvrInitEx());
  rig.meas->HotStart();
  EXPECT_FALSE(rig.meas->SendSetSerialPort(57600, "8", "NONE", "1"));
  EXPECT_FALSE(rig.meas->SwitchProtocol(2));
  EXPECT_EQ(rig.doc.viewTexts,
            (std::vector<std::string>{
                "Warning: didn't send receiver reset", "Warning: didn't send receiver reset",
                "Warning: didn't send serial setup msg", "Warning: didn't send nmea"}));
  const std::vector<std::string> lines = rig.Lines();
  for (const char* line : {"ZelvoDemo::Warning: didn't send receiver reset\n",
                           "ZelvoDemo::Warning: didn't send serial setup msg\n",
                           "ZelvoDemo::Warning: didn't send nmea\n"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_EQ(rig.DataSrc().serBaud, "115200");
  EXPECT_EQ(rig.host.Pending(), 0u);
}

TEST(ReceiverInit, HotAndColdStartUseTheStoredTimeNeverThePcClock) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  rig.StoreInit(0x88);
  CRcvrInitSettings s;
  s.Load(rig.ini);
  s.usePcTime = 1;
  s.Save(rig.ini);
  rig.meas->HotStart();
  rig.meas->ColdStart();
  const Bytes expected = Cat({Frame(InitPayload(0x40)), Frame(InitPayload(0x04))});
  EXPECT_EQ(rig.pty.Read(expected.size() + 1, Ms(300)), expected);
  EXPECT_EQ(rig.Lines(), std::vector<std::string>(2, kSent));
}

TEST(ReceiverInit, ChangeBaudRateToTheRateInUseDoesNothing) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  const CSrcDataSerial* before = rig.Serial();
  EXPECT_FALSE(rig.meas->ChangeBaudRate(115200, "NONE", "1"));
  EXPECT_EQ(rig.Serial(), before);
  EXPECT_TRUE(rig.Lines().empty());
  // Another parity is a change.
  EXPECT_TRUE(rig.meas->ChangeBaudRate(115200, "EVEN", "1"));
  EXPECT_EQ(rig.DataSrc().serPar, "EVEN");
  EXPECT_EQ(rig.Serial()->Settings().parity, "EVEN");
}

// To NMEA with the dialog's choice, the port following half a second
// later; back to binary at the rate switched away from.
TEST(ReceiverInit, SwitchToNmeaAndBackMovesThePortAfterTheSwitch) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  rig.host.nmea.baud = 4800;
  rig.host.nmea.debugData = true;
  ASSERT_TRUE(rig.meas->SwitchProtocol(2));
  const Bytes setup = {129, 2, 1, 1, 0, 1, 1, 1, 5, 1, 1,    1,
                       0,   1, 0, 1, 0, 1, 0, 1, 0, 1, 0x12, 0xC0};
  EXPECT_EQ(rig.pty.Read(setup.size() + 8 + 1, Ms(300)), Frame(setup));
  EXPECT_EQ(rig.DataSrc().serBaud, "4800");
  EXPECT_TRUE(rig.doc.nmeaMode);
  EXPECT_EQ(rig.meas->SwitchBackBaud(), "115200");
  // The port has not moved yet: that is the next step, 500 ms later.
  EXPECT_EQ(rig.Serial()->Settings().baud, "115200");
  EXPECT_EQ(rig.host.RunJobs(1), std::vector<int>{500});
  rig.host.DropSpeedCheck();
  EXPECT_EQ(rig.Serial()->Settings().baud, "4800");
  EXPECT_EQ(SpeedOf(rig.pty.master), 4800);
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Text(Sentence("ROVA105,01")));
  EXPECT_EQ(rig.Lines().back(), "Sent MID_SetNMEAMode Message: Enable\n");

  ASSERT_TRUE(rig.meas->SwitchProtocol(3));
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Text(Sentence("ROVA100,0,115200,8,1,0")));
  EXPECT_FALSE(rig.doc.nmeaMode);
  EXPECT_EQ(rig.host.RunJobs(1), std::vector<int>{500});
  rig.host.DropSpeedCheck();
  const CDataSrcSettings ds = rig.DataSrc();
  EXPECT_EQ(ds.serBaud, "115200");
  EXPECT_EQ(ds.serDbit, "8");
  EXPECT_EQ(ds.serPar, "NONE");
  EXPECT_EQ(ds.serSbit, "1");
  EXPECT_EQ(SpeedOf(rig.pty.master), 115200);
  EXPECT_EQ(rig.Lines().back(), "$ROVA100... sent to switch to Zelvo protocol at 115200\n");

  EXPECT_FALSE(rig.meas->SwitchProtocol(7));
  EXPECT_EQ(rig.Lines().back(), "Illegal NMEA mode operation\n");
}

TEST(ReceiverInit, SwitchBackWithoutAKnownRateUses57600) {
  Rig rig("9600");
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.meas->SwitchProtocol(3));
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Text(Sentence("ROVA100,0,57600,8,1,0")));
  rig.host.RunJobs();
  EXPECT_EQ(rig.DataSrc().serBaud, "57600");
  EXPECT_EQ(rig.Serial()->Settings().baud, "57600");
}

// A source the user closes before the port follows stays closed.
TEST(ReceiverInit, AClosedSourceIsNotReopenedByALateStep) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.meas->SwitchProtocol(2));
  rig.meas->Close();
  rig.host.RunJobs();
  EXPECT_EQ(rig.meas->MainSource(), nullptr);
  EXPECT_EQ(rig.DataSrc().serBaud, "9600");  // kept for the next open

  // A step of a source that is gone does nothing.
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.meas->SwitchProtocol(3));
  rig.meas.reset();
  EXPECT_EQ(rig.host.RunJobs(), std::vector<int>{500});
}

// While the receiver withholds OkToSend the switch and the factory-rate
// follow wait; they run once when it allows again.
TEST(ReceiverInit, HeldCommandsDeferTheirContinuationsUntilOkToSend) {
  Rig rig;
  zelvo::CReceiverControl control(rig.host);
  zelvo::DeferredActions::Instance().Clear();
  zelvo::SetReceiverControl(&control);
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));

  ASSERT_TRUE(rig.meas->SwitchProtocol(2));
  EXPECT_EQ(zelvo::DeferredActions::Instance().ProtocolSwitch(), 2);
  EXPECT_EQ(rig.host.Pending(), 0u);
  EXPECT_TRUE(rig.pty.Read(1, Ms(100)).empty());

  ASSERT_TRUE(rig.Receive(OkToSendFrame(true)));
  zelvo::WaitForDeferredWorkers();
  EXPECT_EQ(zelvo::DeferredActions::Instance().ProtocolSwitch(), 0);
  const Bytes setup = {129, 2, 1, 1, 0, 1, 1, 1, 5, 1, 1,    1,
                       0,   1, 0, 1, 0, 1, 0, 1, 0, 1, 0x25, 0x80};
  EXPECT_EQ(rig.pty.Read(setup.size() + 8 + 1, Ms(300)), Frame(setup));
  // Handed to the user-interface thread, then the 500 ms wait.
  EXPECT_EQ(rig.host.RunJobs(2), (std::vector<int>{0, 500}));
  rig.host.DropSpeedCheck();
  EXPECT_EQ(rig.Serial()->Settings().baud, "9600");
  EXPECT_EQ(rig.host.RunJobs(), std::vector<int>{});  // once only

  // The initialisation's factory-rate follow.
  rig.StoreInit(0x88);
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  rig.meas->InitReceiver();
  EXPECT_EQ(zelvo::DeferredActions::Instance().BaudChange().baud, 38400);
  EXPECT_EQ(rig.DataSrc().serBaud, "9600");
  ASSERT_TRUE(rig.Receive(OkToSendFrame(true)));
  zelvo::WaitForDeferredWorkers();
  EXPECT_EQ(rig.host.RunJobs(1), std::vector<int>{0});
  EXPECT_EQ(rig.Serial()->Settings().baud, "38400");

  zelvo::SetReceiverControl(nullptr);
  zelvo::DeferredActions::Instance().Clear();
}

// Every rate with the switch to binary, every rate with MID 134, then
// 57600; one step at a time, the port at each rate in turn.
TEST(ReceiverInit, SynchronisationWalksEveryRateAndEndsAt57600) {
  Rig rig("4800");
  ASSERT_TRUE(rig.Open());
  rig.meas->SynchroniseProtocolAndBaud();
  // It listens at the current rate first; a line without a single byte is
  // silent at every rate, so the sweep follows.
  EXPECT_EQ(SpeedOf(rig.pty.master), 4800);
  EXPECT_EQ(rig.host.RunJobs(12), std::vector<int>(12, 100));
  EXPECT_EQ(rig.host.RunJobs(1), std::vector<int>{0});
  const std::vector<long> rates = {1200,  2400,  4800,   9600,   19200,
                                   38400, 57600, 115200, 230400, 460800};
  const Bytes toBinary = Text(Sentence("ROVA100,0,57600,8,1,0"));
  const Bytes serialPort = Frame({134, 0, 0, 0xE1, 0, 8, 1, 0, 0});
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    EXPECT_TRUE(rig.meas->Synchronising());
    EXPECT_EQ(SpeedOf(rig.pty.master), rates[static_cast<std::size_t>(k % 10)]);
    const Bytes& one = k < 10 ? toBinary : serialPort;
    EXPECT_EQ(rig.pty.Read(2 * one.size() + 1, Ms(300)), Cat({one, one}));
    EXPECT_EQ(rig.host.RunJobs(1), std::vector<int>{100});
  }
  // Then it waits at 57600 for the receiver; nobody answers here.
  EXPECT_TRUE(rig.meas->Synchronising());
  EXPECT_EQ(rig.host.RunJobs(28), std::vector<int>(28, 100));
  EXPECT_FALSE(rig.meas->Synchronising());
  EXPECT_EQ(SpeedOf(rig.pty.master), 57600);
  EXPECT_EQ(rig.DataSrc().serBaud, "57600");
  EXPECT_EQ(rig.host.Pending(), 0u);
}

TEST(ReceiverInit, Kc2xConfigurationThenThePortFollows) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  rig.host.kc2x = {3, 57600};
  rig.meas->SwitchKc2xConfig();
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Frame({180, 3}));
  std::vector<std::string> lines = rig.Lines();
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Sent SetKC2xSWCfg ZelvoBinary Message: 0xB4");
  EXPECT_EQ(rig.DataSrc().serBaud, "57600");

  rig.doc.nmeaMode = true;
  rig.host.kc2x = {1, 57600};
  rig.meas->SwitchKc2xConfig();
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Text(Sentence("ROVA200,1")));
  EXPECT_EQ(rig.Lines().back(), "Sent SetKC2xSWCfg NMEA Message:ROVA200,1\n");
}

// The one-second tick re-initialises at the chosen interval (through the
// user-interface thread) and arms the Disable Broadcast Ephemeris command.
TEST(ReceiverInit, PeriodicReinitialisationAndTheDisableBroadcastEphemerisCommand) {
  Rig rig;
  zelvo::CReceiverControl control(rig.host);
  control.SetReinitInterval(2);
  zelvo::SetReceiverControl(&control);
  ASSERT_TRUE(rig.Open());
  rig.StoreInit(0x40, 1);
  CSrcDataSerial* s = rig.Serial();
  // The interval counts from the port's opening.
  FixedClock clock;
  const std::int64_t opened = IClock::System().NowMs();
  clock.ms = opened;
  s->SetClock(&clock);
  s->OnTimer(kTimerHousekeeping);
  EXPECT_EQ(rig.host.Pending(), 0u);
  clock.ms = opened + 2500;
  s->OnTimer(kTimerHousekeeping);
  EXPECT_EQ(rig.host.RunJobs(), std::vector<int>{0});
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Frame(InitPayload(0x40)));
  // Armed with 4 and counted down by the same tick.
  EXPECT_EQ(s->DisableBroadcastEphCountdown(), 3);
  for (int i = 0; i < 2; ++i) s->OnTimer(kTimerHousekeeping);
  EXPECT_TRUE(rig.pty.Read(1, Ms(100)).empty());
  s->OnTimer(kTimerHousekeeping);
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Frame({0xE8, 0xFF, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(rig.Lines().back(),
            "ZelvoDemo: Sent DisableBroadcastEph ZelvoBinary Message: 0xE8, SubID: 0xFF\n");

  // The ZelvoDR family re-initialises with its own command.
  rig.host.target = 10;
  clock.ms = opened + 5000;
  s->OnTimer(kTimerHousekeeping);
  rig.host.RunJobs();
  const Bytes got = rig.pty.Read(200, Ms(300));
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[4], 172);
  EXPECT_EQ(got[5], 1);
  zelvo::SetReceiverControl(nullptr);
}

}  // namespace

namespace {

// The receiver's map-matching feedback (MID 172 SID 80) is answered at once
// with the same fields.
TEST(ReceiverInit, MapMatchingFeedbackIsAnswered) {
  Rig rig;
  ASSERT_TRUE(rig.Open());
  Bytes feedback{172, 80};
  PutU32(feedback, 0x01020304);
  feedback.insert(feedback.end(), {0x05, 0x06});
  for (std::uint32_t v : {7u, 8u, 9u, 0xFFFFFFFFu}) PutU32(feedback, v);
  feedback.insert(feedback.end(), {0x0A, 0x0B});
  for (std::uint32_t v : {11u, 12u, 13u, 14u}) PutU32(feedback, v);
  ASSERT_EQ(feedback.size(), 42u);
  ASSERT_TRUE(rig.Receive(Frame(feedback)));
  EXPECT_EQ(rig.pty.Read(100, Ms(300)), Frame(feedback));
}

}  // namespace
