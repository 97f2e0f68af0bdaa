// End to end on a pty: the program initialises the simulated receiver,
// switches its protocol and brings it back from an unknown state, and the
// program's port follows it to each new speed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/receiver_commands.h"
#include "commands/power_commands.h"
#include "e2e/e2e_rig.h"
#include "monitor/no_message_watch.h"
#include "settings/settings.h"
#include "transport/receiver_init.h"
#include "transport/send_path.h"

namespace zelvo::e2e {
namespace {

// The program around the initialisation: dialogs answered as told, steps
// run later from the test's loop, on its thread.
class Host : public IInitHost {
 public:
  int TargetSoftware() override { return target; }
  bool EditReceiverInit(bool) override { return true; }
  bool EditNmeaSetup(NmeaSetup& s) override {
    s = nmea;
    return true;
  }
  bool EditKc2xSetup(Kc2xSetup&) override { return false; }
  void RunLater(int delayMs, std::function<void()> job) override {
    std::lock_guard l(lock);
    jobs.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::move(job)});
  }
  IInitCommands& Commands() override { return commands; }

  // Runs every step that is due.
  void RunDue() {
    for (;;) {
      std::function<void()> run;
      {
        std::lock_guard l(lock);
        auto due = jobs.end();
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
          if (it->at <= Clock::now() && (due == jobs.end() || it->at < due->at)) due = it;
        if (due == jobs.end()) return;
        run = std::move(due->run);
        jobs.erase(due);
      }
      run();
    }
  }

  int target = 0;
  NmeaSetup nmea;
  gui::CReceiverCommands commands;

 private:
  struct Job {
    Clock::time_point at;
    std::function<void()> run;
  };
  std::mutex lock;
  std::deque<Job> jobs;
};

struct SwitchRig {
  SwitchRig(zelvosim::SimOptions o, const std::string& baud) : options(std::move(o)) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/zelvo-switch-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    options.recordPath = dir + "/received.bin";
    sim = std::make_unique<zelvosim::RxSimulator>(options);
    started = sim->StartPty(dir + "/receiver");
    std::ofstream(dir + "/zelvodemo.ini") << "[DataSrc]\nSrc=0\n";
    ini = std::make_unique<CIniFile>(dir + "/zelvodemo.ini");
    CDataSrcSettings ds;
    ds.serPort = sim->LinkPath();
    ds.serBaud = baud;
    ds.Save(*ini);
    CLogSettings ls;
    ls.file = dir + "/run.gps";
    ls.msgs = std::string(CLogSettings::kMidCount, '0');
    std::ofstream(ls.file).close();
    log.SetServices(ini.get(), &doc, &prompt);
    log.Open(ls);
    control = std::make_unique<CReceiverControl>(host);
    DeferredActions::Instance().Clear();
    SetReceiverControl(control.get());
    meas =
        std::make_unique<CSrcMeas>(SourceServices{ini.get(), &doc, &log, &prompt, nullptr, &host});
  }
  ~SwitchRig() {
    meas.reset();
    WaitForDeferredWorkers();
    SetReceiverControl(nullptr);
    DeferredActions::Instance().Clear();
    sim->Stop();
    log.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      timers.Step();
      host.RunDue();
      if (done()) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  CSrcDataSerial* Source() const { return dynamic_cast<CSrcDataSerial*>(meas->MainSource()); }
  // Whether a text went to the Error view.
  bool Shown(const std::string& text) const {
    return std::find(doc.viewTexts.begin(), doc.viewTexts.end(), text) != doc.viewTexts.end();
  }
  std::string PortBaud() const { return Source() != nullptr ? Source()->Settings().baud : ""; }
  std::string StoredBaud() const {
    CDataSrcSettings ds;
    ds.Load(*ini);
    return ds.serBaud;
  }
  // Messages of this MID (255: sentences) seen from index from on.
  int Count(int mid, std::size_t from) const {
    int n = 0;
    for (std::size_t i = from; i < doc.seen.size(); ++i) n += doc.seen[i].mid == mid;
    return n;
  }
  bool Acked(int mid) const {
    for (const Seen& s : doc.seen)
      if (s.mid == 11 && s.ackMid == mid) return true;
    return false;
  }
  // Closes the source and the log, then reads the log.
  std::string LogText() {
    meas->Close();
    log.Close();
    std::ifstream in(dir + "/run.gps");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Summary() const {
    std::string text = std::to_string(doc.seen.size()) + " messages, port " + PortBaud() +
                       ", receiver " + std::to_string(sim->HostBaud());
    for (const std::string& t : prompt.texts) text += "\nprompt: " + t;
    return text;
  }

  zelvosim::SimOptions options;
  std::string dir;
  bool started = false;
  RealTimeTimers timers;
  test::RecordingPrompt prompt;
  Document doc;
  CLogFile log;
  Host host;
  std::unique_ptr<CIniFile> ini;
  std::unique_ptr<zelvosim::RxSimulator> sim;
  std::unique_ptr<CReceiverControl> control;
  std::unique_ptr<CSrcMeas> meas;
};

zelvosim::SimOptions Fast() {
  zelvosim::SimOptions o;
  o.speed = 10;
  return o;
}

TEST(Switching, ToNmeaAndBackWithTheProgramsPortFollowing) {
  SwitchRig rig(Fast(), "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, 0) >= 1; }, 5.0)) << rig.Summary();

  rig.host.nmea.baud = 4800;
  ASSERT_TRUE(rig.meas->SwitchProtocol(2));
  std::size_t mark = rig.doc.seen.size();
  ASSERT_TRUE(
      rig.RunUntil([&] { return rig.PortBaud() == "4800" && rig.Count(255, mark) >= 6; }, 5.0))
      << rig.Summary();
  EXPECT_TRUE(rig.doc.nmeaMode);
  EXPECT_EQ(rig.StoredBaud(), "4800");
  EXPECT_TRUE(rig.Acked(129));

  mark = rig.doc.seen.size();
  ASSERT_TRUE(rig.meas->SwitchProtocol(3));
  ASSERT_TRUE(
      rig.RunUntil([&] { return rig.PortBaud() == "57600" && rig.Count(2, mark) >= 3; }, 5.0))
      << rig.Summary();
  EXPECT_FALSE(rig.doc.nmeaMode);
  EXPECT_EQ(rig.sim->HostBaud(), 57600);
  const std::string log = rig.LogText();
  EXPECT_NE(log.find("$ROVA100... sent to switch to Zelvo protocol at 57600\n"), std::string::npos);
}

// A receiver of unknown state (NMEA at 4800) is brought back to binary at
// 57600 whatever rate the program started at.
TEST(Switching, SynchronisationBringsBackAReceiverInNmeaAt4800) {
  zelvosim::SimOptions o = Fast();
  o.baud = 4800;
  o.nmea = true;
  SwitchRig rig(o, "9600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.sim->HostBaud() == 9600; }, 2.0));
  EXPECT_EQ(rig.doc.seen.size(), 0u) << "nothing is understood at the wrong speed";

  rig.meas->SynchroniseProtocolAndBaud();
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.meas->Synchronising(); }, 20.0)) << rig.Summary();
  EXPECT_EQ(rig.PortBaud(), "57600");
  EXPECT_EQ(rig.StoredBaud(), "57600");
  const std::size_t mark = rig.doc.seen.size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, mark) >= 3; }, 5.0)) << rig.Summary();
  for (std::size_t i = mark; i < rig.doc.seen.size(); ++i)
    EXPECT_NE(rig.doc.seen[i].text.rfind('$', 0), 0u) << "a sentence after the synchronisation";
  const std::string result =
      "Receiver found: NMEA at 4800 baud; switched to Zelvo binary at 57600 baud, which the "
      "program now uses";
  EXPECT_EQ(rig.meas->SyncResult(), result);
  EXPECT_TRUE(rig.Shown(result));
}

// Initialize Data Source with a factory reset: the receiver comes back at
// its factory rate and the program's port follows to 38400.
TEST(Switching, FactoryResetReopensThePortAt38400) {
  zelvosim::SimOptions o = Fast();
  o.baud = 57600;
  SwitchRig rig(o, "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  CRcvrInitSettings init;
  init.cfgBits = 0x88;
  init.Save(*rig.ini);
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, 0) >= 1; }, 5.0)) << rig.Summary();

  rig.meas->InitReceiver();
  EXPECT_EQ(rig.PortBaud(), "38400");
  EXPECT_EQ(rig.sim->HostBaud(), 38400);
  const std::size_t mark = rig.doc.seen.size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, mark) >= 3; }, 5.0)) << rig.Summary();
  const std::string log = rig.LogText();
  for (const char* line :
       {"ZelvoDemo::Init Receiver: Dialog box OK button was pressed\n",
        "ZelvoDemo::Init Receiver: Loaded m_pref from ini files\n",
        "ZelvoDemo::Init Receiver: Sent serial data\n",
        "ZelvoDemo::Init Receiver: Changing baud rate to 38400 with parity NONE and stop bit 1\n",
        "ZelvoDemo::Init Receiver: Done changing baud rate to 38400\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// A ZelvoDR receiver speaking NMEA reads no binary frame: Initialize sends
// it the NMEA sentences, and nothing binary goes out.
TEST(Switching, InitialisationOfAZelvoDrReceiverInNmeaModeSendsSentences) {
  zelvosim::SimOptions o = Fast();
  o.baud = 4800;
  o.nmea = true;
  SwitchRig rig(o, "4800");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  CRcvrInitSettings init;
  init.cfgBits = 0x04;  // cold start
  init.Save(*rig.ini);
  rig.host.target = 4;
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.doc.nmeaMode; }, 5.0)) << rig.Summary();

  rig.meas->InitReceiver();
  const std::string received = rig.dir + "/received.bin";
  const auto text = [&] {
    std::ifstream in(received, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(rig.RunUntil([&] { return text().find("$ROVA105,0*") != std::string::npos; }, 5.0))
      << rig.Summary();
  const std::string bytes = text();
  EXPECT_NE(bytes.find("$ROVA101,0,0,0,0,0,0,12,4*"), std::string::npos);
  EXPECT_EQ(bytes.find("\xA0\xA2"), std::string::npos) << "a binary frame went out";
  EXPECT_EQ(rig.PortBaud(), "4800");
}

// A switch held while the receiver withholds OkToSend goes out, and the
// port follows, when the receiver allows again.
TEST(Switching, ASwitchHeldByOkToSendRunsWhenItArrives) {
  zelvosim::SimOptions o = Fast();
  o.okToSendGaps = true;
  SwitchRig rig(o, "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  bool sent = false;
  ASSERT_TRUE(rig.RunUntil(
      [&] {
        if (!sent && rig.Source() != nullptr && !rig.Source()->SerCom().OkToSend()) {
          rig.host.nmea.baud = 9600;
          sent = rig.meas->SwitchProtocol(2);
        }
        return sent;
      },
      5.0))
      << rig.Summary();
  EXPECT_EQ(DeferredActions::Instance().ProtocolSwitch(), 2);
  EXPECT_EQ(rig.PortBaud(), "57600");
  const std::size_t mark = rig.doc.seen.size();
  ASSERT_TRUE(
      rig.RunUntil([&] { return rig.PortBaud() == "9600" && rig.Count(255, mark) >= 3; }, 5.0))
      << rig.Summary();
  EXPECT_EQ(DeferredActions::Instance().ProtocolSwitch(), 0);
  EXPECT_TRUE(rig.Acked(129));
}

// A receiver at another speed than the program's: bytes arrive, nothing is
// understood, and the program says so within seconds, once.
TEST(Switching, AWrongBaudRateIsToldWithinFiveSeconds) {
  zelvosim::SimOptions o = Fast();
  o.baud = 115200;
  SwitchRig rig(o, "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  const std::string warning = CNoMessageWatch::WarningText("57600");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Shown(warning); }, 5.0)) << rig.Summary();
  EXPECT_EQ(rig.meas->NoMessageWarning(), warning);
  EXPECT_TRUE(rig.doc.seen.empty());
  rig.RunUntil([] { return false; }, 1.5);
  EXPECT_EQ(std::count(rig.doc.viewTexts.begin(), rig.doc.viewTexts.end(), warning), 1);

  // The synchronisation finds it where it is, and the port stays there.
  rig.meas->SynchroniseProtocolAndBaud();
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.meas->Synchronising(); }, 30.0)) << rig.Summary();
  const std::string result =
      "Receiver found: Zelvo binary at 115200 baud; the program now uses 115200 baud";
  EXPECT_EQ(rig.meas->SyncResult(), result);
  EXPECT_TRUE(rig.Shown(result));
  EXPECT_EQ(rig.PortBaud(), "115200");
  EXPECT_EQ(rig.StoredBaud(), "115200");
  EXPECT_EQ(rig.sim->HostBaud(), 115200);
  const std::size_t mark = rig.doc.seen.size();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, mark) >= 3; }, 5.0)) << rig.Summary();
  EXPECT_EQ(rig.meas->NoMessageWarning(), "");
}

// Each command that moves the receiver's port: once it is acknowledged the
// program's port follows, and data keeps flowing at the new speed.
TEST(Switching, ThePortFollowsEachAcknowledgedSpeedChange) {
  struct Row {
    const char* name;
    int mid;
    long baud;
  };
  const Row rows[] = {{"Set Main Serial Port", 134, 38400}, {"UART configuration", 165, 115200}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    zelvosim::SimOptions o = Fast();
    o.baud = 57600;
    SwitchRig rig(o, "57600");
    ASSERT_TRUE(rig.started) << rig.sim->Error();
    ASSERT_EQ(rig.meas->Open(), 1);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, 0) >= 1; }, 5.0)) << rig.Summary();
    if (row.mid == 134) {
      ASSERT_TRUE(rig.meas->SendSetSerialPort(row.baud, "8", "NONE", "1"));
    } else {
      UartParams u;
      u.uarts[0] = {true, "Zelvo Binary", std::to_string(row.baud), "8", "1", "NONE"};
      u.pcUart = 0;
      const Payload payload = BuildUart(u);
      ASSERT_TRUE(rig.Source()->SendData(payload.data(), static_cast<int>(payload.size())));
    }
    rig.meas->FollowSpeedChange(row.mid, row.baud, "", "", "");
    const std::string baud = std::to_string(row.baud);
    std::size_t mark = rig.doc.seen.size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.PortBaud() == baud; }, 5.0)) << rig.Summary();
    EXPECT_TRUE(rig.Acked(row.mid));
    EXPECT_EQ(rig.StoredBaud(), baud);
    EXPECT_EQ(rig.sim->HostBaud(), row.baud);
    mark = rig.doc.seen.size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, mark) >= 3; }, 5.0)) << rig.Summary();
    // Nothing went wrong at the new speed: no check fired, no search ran.
    rig.RunUntil([] { return false; }, 3.5);
    EXPECT_FALSE(rig.meas->Synchronising());
    EXPECT_EQ(rig.meas->SyncResult(), "");
    EXPECT_EQ(rig.meas->NoMessageWarning(), "");
  }
}

// The port followed to a speed the receiver does not use: nothing valid in
// three seconds, so the program says so and finds the receiver.
TEST(Switching, NothingValidAfterASpeedChangeRunsTheSynchronisation) {
  zelvosim::SimOptions o = Fast();
  o.baud = 57600;
  SwitchRig rig(o, "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, 0) >= 1; }, 5.0)) << rig.Summary();
  // The receiver is told 38400; the program expects 19200.
  ASSERT_TRUE(rig.meas->SendSetSerialPort(38400, "8", "NONE", "1"));
  rig.meas->FollowSpeedChange(134, 19200, "", "", "");
  ASSERT_TRUE(rig.RunUntil([&] { return rig.PortBaud() == "19200"; }, 5.0)) << rig.Summary();
  const std::string told =
      "No valid message at 19200 baud after the speed change: running Synchronize Protocol & "
      "Baud Rate";
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Shown(told); }, 6.0)) << rig.Summary();
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.meas->Synchronising(); }, 30.0)) << rig.Summary();
  EXPECT_EQ(rig.meas->SyncResult(),
            "Receiver found: Zelvo binary at 38400 baud; the program now uses 38400 baud");
  EXPECT_EQ(rig.PortBaud(), "38400");
}

// A refused change keeps the port where it is.
TEST(Switching, ARefusedSpeedChangeKeepsThePort) {
  zelvosim::SimOptions o = Fast();
  o.baud = 57600;
  SwitchRig rig(o, "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  ASSERT_EQ(rig.meas->Open(), 1);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(2, 0) >= 1; }, 5.0)) << rig.Summary();
  // A speed the receiver does not know: it refuses.
  ASSERT_TRUE(rig.meas->SendSetSerialPort(12345, "8", "NONE", "1"));
  rig.meas->FollowSpeedChange(134, 12345, "", "", "");
  const std::string told =
      "The receiver refused the serial port change; the port stays at 57600 baud";
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Shown(told); }, 5.0)) << rig.Summary();
  EXPECT_FALSE(rig.meas->FollowingSpeedChange());
  rig.RunUntil([] { return false; }, 3.5);
  EXPECT_EQ(rig.PortBaud(), "57600");
  EXPECT_EQ(rig.StoredBaud(), "57600");
}

// Nothing hangs when the receiver never answers: with no receiver behind
// the line every operation returns and the port ends where it was sent.
TEST(Switching, NothingWaitsForAnAnswer) {
  SwitchRig rig(Fast(), "57600");
  ASSERT_TRUE(rig.started) << rig.sim->Error();
  rig.sim->Stop();
  // A line with nobody answering: what is sent drains away unread.
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  std::atomic<bool> stop{false};
  std::thread drain([&] {
    char buf[256];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5) > 0 && ::read(master, buf, sizeof buf) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  CDataSrcSettings ds;
  ds.serPort = name;
  ds.serBaud = "57600";
  ds.Save(*rig.ini);
  ASSERT_EQ(rig.meas->Open(), 1);
  const auto start = Clock::now();
  rig.meas->SynchroniseProtocolAndBaud();
  rig.host.nmea.baud = 4800;
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.meas->Synchronising(); }, 20.0));
  EXPECT_EQ(rig.meas->SyncResult(), "No receiver answered at any baud rate");
  EXPECT_TRUE(rig.meas->SwitchProtocol(2));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.PortBaud() == "4800"; }, 5.0));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
  rig.meas->Close();
  stop = true;
  drain.join();
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace zelvo::e2e
