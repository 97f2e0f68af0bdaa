// The serial port on real pseudo-terminals: opening, settings, delivery,
// write time-outs, line-error texts, a port that goes away and comes back,
// a reader that does not stop, and the one-second tick of the source.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>

#include "monitor/no_message_watch.h"
#include "serial_support.h"
#include "settings/inifile.h"
#include "transport/send_path.h"

// posix_spawnp in Spawn passes this environment on to the spawned program.
extern char** environ;

namespace {

using namespace zelvo::test;
namespace fs = std::filesystem;
namespace serial = zelvo::serial;

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A fresh folder under the temp dir, removed at the end.
struct TempDir {
  // mkdtemp replaces the X's in the pattern in place and creates the folder.
  TempDir() {
    char pattern[] = "/tmp/zelvo-serial-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

TEST(SerialPort, OpeningAMissingPortShowsTheErrorAndLeavesTheSourceClosed) {
  TimerScope timers;
  RecordingPrompt prompt;
  // Only the prompt is supplied; the settings, document and log slots are null.
  CSrcMeas meas(SourceServices{nullptr, nullptr, nullptr, &prompt});
  CSrcDataSerial source(&meas, SerialSpec("/dev/zelvo-no-such-port"));
  // Open returns 0 on failure, and the single prompt joins the port's own message and a
  // description of the missing device.
  EXPECT_EQ(source.Open(""), 0);
  EXPECT_EQ(prompt.texts,
            std::vector<std::string>{
                "Error.. Cannot create UART handle.\nComm port is not available or may be in "
                "use.\n\nNo such device: /dev/zelvo-no-such-port does not exist.\nIs the receiver "
                "plugged in and switched on? Setup > Data Source lists the ports this machine "
                "has."});
  EXPECT_FALSE(source.SerCom().IsOpen());
  // A failed open leaves no timer slot taken.
  EXPECT_EQ(timers.table.BusySlots(), 0);

  // Something that is not a terminal is no port either.
  CSerialComm port;
  // /dev/null exists but is no terminal, so the port's message is followed by a "not a serial
  // port" description instead of the missing-device one.
  EXPECT_EQ(
      port.Open(nullptr, "/dev/null", {}),
      std::string(CSerialComm::kOpenError) +
          "\n\n/dev/null is not a serial port.\nChoose a serial device such as /dev/ttyUSB0.");

  // No port name at all is refused before anything is tried.
  prompt.texts.clear();
  // An empty name is refused with its own message, before any open is tried.
  CSrcDataSerial unnamed(&meas, SerialSpec(""));
  EXPECT_EQ(unnamed.Open(""), 0);
  EXPECT_EQ(prompt.texts,
            std::vector<std::string>{"The data source \"\" cannot be used: no port or "
                                     "address is given."});
}

// A port that another program holds is named busy, with what to do. The
// port is held exclusively, which binds everyone but root: as root, the
// opens run in a child that has become "nobody".
TEST(SerialPort, APortHeldByAnotherProgramIsToldAsBusy) {
  // The pipe carries the child's text back to the parent; the child always leaves through _exit.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    // setgroups and setgid come before setuid because once the process is "nobody" it can no
    // longer change its groups; any failure exits with 3.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0)
        ::_exit(3);
    }
    PtyPair pty;
    CSerialComm first;
    // The first port must open cleanly, else exit 4; it keeps the pty held while the second open
    // is tried.
    if (!pty.ok() || !first.Open(nullptr, pty.path, {}).empty()) ::_exit(4);
    CSerialComm second;
    // The child's pty path is appended after '|' because the parent cannot know which pty the
    // child got.
    const std::string text = second.Open(nullptr, pty.path, {}) + "|" + pty.path;
    const bool ok = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(ok && !second.IsOpen() ? 0 : 5);
  }
  ::close(fds[1]);
  // Reading until end of file works because the parent closed its write end and the child's end
  // closes when it exits.
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, buffer + n);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit 0 only if the whole text was written and the second port stayed closed; 3, 4 and 5 mark
  // the other ways out.
  ASSERT_EQ(WEXITSTATUS(status), 0) << text;
  // The path is everything after the last '|'.
  const std::string path = text.substr(text.rfind('|') + 1);
  EXPECT_EQ(text.rfind(CSerialComm::kOpenError, 0), 0u) << text;
  EXPECT_NE(text.find("Port busy: another program has " + path + " open."), std::string::npos)
      << text;
}

TEST(SerialPort, DeliversTheReceiversBytesInOrderWhateverTheirPieces) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  EXPECT_EQ(rig.source->Name(), rig.pty.path);

  // One frame in ten pieces with ticks between them, then a sentence.
  const Bytes frame = Frame({11, 0x86});
  // Writing one byte at a time with a 50 ms tick between makes the source assemble the frame from
  // many separate reads.
  for (std::uint8_t b : frame) {
    rig.pty.Write({b});
    rig.timers.backend.Advance(50);
  }
  ASSERT_TRUE(TickUntil(rig.timers.backend, [&] { return rig.log.Messages() == 1; }));
  ASSERT_TRUE(rig.Receive(Text("$GPGGA,1*4F\r\n")));

  // Then a long burst: more than many ticks' worth, in one go.
  Bytes burst;
  for (int i = 0; i < 400; ++i) {
    Bytes payload(100, static_cast<std::uint8_t>(i));
    payload[0] = 41;
    const Bytes f = Frame(payload);
    burst.insert(burst.end(), f.begin(), f.end());
  }
  // 400 frames with 100-byte payloads, 108 bytes each, 43200 bytes in one write.
  ASSERT_TRUE(rig.Receive(burst, 400));
  const std::vector<int> mids = rig.log.Mids();
  // 402 = the first frame, the sentence and the 400 frames of the burst; the sentence is logged
  // with id 255.
  ASSERT_EQ(mids.size(), 402u);
  EXPECT_EQ(mids[0], 11);
  EXPECT_EQ(mids[1], 255);
  EXPECT_TRUE(std::all_of(mids.begin() + 2, mids.end(), [](int m) { return m == 41; }));
  EXPECT_TRUE(rig.doc.viewTexts.empty());  // no framing faults: nothing was lost
  EXPECT_TRUE(std::count(rig.doc.notifications.begin(), rig.doc.notifications.end(),
                         kNotifyDataArrived) > 0);
}

// A reader thread that is slow to make its first round (a busy machine)
// loses nothing: the ticks meanwhile do not re-open the port under it.
TEST(SerialPort, AReaderSlowToStartLosesNothing) {
  std::mutex m;
  std::condition_variable cv;
  bool go = false;
  SerialRig rig;
  ASSERT_TRUE(rig.source);
  // The probe is installed before Open so the reader thread blocks in it on its first round.
  rig.source->SerCom().SetReaderProbe([&] {
    std::unique_lock l(m);
    cv.wait(l, [&] { return go; });
  });
  ASSERT_TRUE(rig.Open());
  rig.pty.Write(Frame({11, 0x86}));
  // Twice the re-open span passes while the reader is blocked; a tick that re-opened the port then
  // would lose the frame already written.
  rig.timers.backend.Advance(2 * CSerialComm::kReopenTicks * CSerialComm::kDeliveryPeriodMs);
  {
    std::lock_guard l(m);
    go = true;
  }
  cv.notify_all();
  // Once released, the frame written during the wait must still arrive, and no prompt may have
  // been shown.
  EXPECT_TRUE(TickUntil(rig.timers.backend, [&] { return rig.log.Messages() == 1; }));
  EXPECT_TRUE(rig.prompt.texts.empty());
}

TEST(SerialPort, SettingsFromTheirStrings) {
  struct Case {
    const char* name;
    SerialSettings settings;
    tcflag_t startParity;  // the port's parity before
    tcflag_t parity;       // PARENB | PARODD | CMSPAR after
    tcflag_t size;
    bool twoStops;
    bool rtscts;
    speed_t speed;
    bool ok;
    bool warning;
  };
  // Each case starts from 38400 baud, 6 data bits, the given parity and canonical echo mode, so
  // the checks show what a setting changed and what it left: an unknown baud keeps B38400, unknown
  // data bits keep CS6, "X" keeps the starting parity.
  const Case cases[] = {
      {"even", {"4800", "8", "Even", "1", "OFF"}, 0, PARENB, CS8, false, false, B4800, true, false},
      {"odd lower case",
       {"9600", "7", "odd", "2", "OFF"},
       0,
       PARENB | PARODD,
       CS7,
       true,
       false,
       B9600,
       true,
       false},
      {"mark",
       {"115200", "8", "MARK", "1", "ON"},
       0,
       PARENB | PARODD | CMSPAR,
       CS8,
       false,
       true,
       B115200,
       true,
       false},
      {"space",
       {"921600", "8", "Space", "1", "OFF"},
       0,
       PARENB | CMSPAR,
       CS8,
       false,
       false,
       B921600,
       true,
       false},
      {"none clears",
       {"57600", "8", "NONE", "1", "OFF"},
       PARENB | PARODD,
       0,
       CS8,
       false,
       false,
       B57600,
       true,
       false},
      {"X keeps odd",
       {"57600", "8", "X", "1", "OFF"},
       PARENB | PARODD,
       PARENB | PARODD,
       CS8,
       false,
       false,
       B57600,
       true,
       false},
      {"X keeps none",
       {"57600", "8", "X", "1", "OFF"},
       0,
       0,
       CS8,
       false,
       false,
       B57600,
       true,
       false},
      {"1.5 with 5 bits",
       {"1200", "5", "N", "1.5", "OFF"},
       0,
       0,
       CS5,
       true,
       false,
       B1200,
       true,
       false},
      {"1.5 with 8 bits",
       {"1200", "8", "N", "1.5", "OFF"},
       0,
       0,
       CS8,
       true,
       false,
       B1200,
       true,
       true},
      {"other stop bits",
       {"1200", "8", "N", "3", "off"},
       0,
       0,
       CS8,
       false,
       false,
       B1200,
       true,
       false},
      {"unknown baud",
       {"12345", "8", "N", "1", "OFF"},
       0,
       0,
       CS8,
       false,
       false,
       B38400,
       false,
       false},
      {"unknown data bits",
       {"4800", "9", "N", "1", "OFF"},
       0,
       0,
       CS6,
       false,
       false,
       B4800,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    termios t{};
    cfsetspeed(&t, B38400);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS6 | c.startParity;
    // ICANON and ECHO are set first so the final check shows raw mode is forced in every case.
    t.c_lflag = ICANON | ECHO;
    std::vector<std::string> problems, warnings;
    // Success goes with an empty problem list; warnings are separate, as for 1.5 stop bits with 8
    // data bits, which still sets two stop bits.
    EXPECT_EQ(serial::ApplySettings(t, c.settings, &problems, &warnings), c.ok);
    EXPECT_EQ(problems.empty(), c.ok);
    EXPECT_EQ(!warnings.empty(), c.warning);
    // PARENB with CMSPAR gives stick parity: with PARODD it is mark, without it space.
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw in every case
  }
}

TEST(SerialPort, OpenAppliesTheSettingsAndWarnsAboutTheOnesItCannot) {
  SerialRig rig("4800");
  ASSERT_TRUE(rig.Open());
  termios t{};
  ASSERT_EQ(tcgetattr(rig.pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B4800);
  // ISIG is cleared too on the real port, not only ICANON and ECHO.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_TRUE(rig.doc.viewTexts.empty());
  rig.source->Close();

  // 12345 is no known speed; Open still succeeds and reports the settings failure as a warning in
  // the view and in the log.
  SerialRig odd("12345");
  ASSERT_TRUE(odd.Open());  // a warning, not a failure
  EXPECT_TRUE(Contains(odd.doc.viewTexts, "Warning: SetCommState() failed in CSerialComm::Open"));
  EXPECT_TRUE(odd.log.HasLine("ZelvoDemo::Warning: SetCommState() failed in CSerialComm::Open\n"));
}

TEST(SerialPort, WriteTimeOutFollowsTheBaudRate) {
  struct Case {
    long baud;
    int multiplier;
  };
  // The multiplier falls as the baud rises from 1200 to 19200: 16, 4 at 4800, 2, then 1; from
  // 38400 up it is 0.
  for (const Case& c : {Case{1200, 16}, Case{4800, 4}, Case{9600, 2}, Case{19200, 1},
                        Case{38400, 0}, Case{115200, 0}}) {
    EXPECT_EQ(serial::WriteTimeoutMultiplier(c.baud), c.multiplier) << c.baud;
  }
  // 4800 baud and 100 bytes: 4 × 100 = 400 ms.
  EXPECT_EQ(serial::WriteTimeout(4800, 100), Ms(400));
  // At 115200 the computed time is under a second, so the 1000 ms floor applies.
  EXPECT_EQ(serial::WriteTimeout(115200, 100), Ms(1000));  // at least a second
  // A large write at 38400 gets twice its line time at ten bits per byte: 2 × 65534 × 10 × 1000 /
  // 38400 = 34132 ms after integer division.
  EXPECT_EQ(serial::WriteTimeout(38400, 65534), Ms(2 * 65534 * 10 * 1000 / 38400));

  // A port whose output is stopped (as by flow control that never releases)
  // gives up after the time-out instead of holding the program.
  struct Timed {
    const char* baud;
    Ms least, most;
  };
  // The bounds bracket the 400 ms and 1000 ms time-outs with room for scheduling delay.
  for (const Timed& c : {Timed{"4800", Ms(350), Ms(2000)}, Timed{"115200", Ms(950), Ms(3000)}}) {
    SCOPED_TRACE(c.baud);
    SerialRig rig(c.baud);
    ASSERT_TRUE(rig.Open());
    // Output on the port is suspended, so the write can never drain.
    ASSERT_EQ(tcflow(rig.pty.slave, TCOOFF), 0);
    const Bytes bytes(100, 0x55);
    const auto start = std::chrono::steady_clock::now();
    rig.source->SerCom().Write(bytes.data(), 100, false);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    // None of the 100 bytes went out, and the warning carries the error code.
    EXPECT_TRUE(rig.log.HasLine(
        "ZelvoDemo::Warning(err=110): Only sent 0/100 bytes of the following data: "));
    ASSERT_EQ(rig.log.Tx().size(), 1u);  // the line is logged all the same
    // Output is resumed so the rig can close the port normally.
    tcflow(rig.pty.slave, TCOON);
  }
}

TEST(SerialPort, LineErrorTextsInReportOrder) {
  using Texts = std::vector<std::pair<std::string, std::string>>;
  // The report order is alphabetical by name; only the DNS entry's first text ends in a full stop.
  const Texts all = {
      {"Comm: CE_BREAK", "Comm: CE_BREAK\n"},       {"Comm: CE_DNS.", "Comm: CE_DNS\n"},
      {"Comm: CE_FRAME", "Comm: CE_FRAME\n"},       {"Comm: CE_IOE", "Comm: CE_IOE\n"},
      {"Comm: CE_OOP", "Comm: CE_OOP\n"},           {"Comm: CE_OVERRUN", "Comm: CE_OVERRUN\n"},
      {"Comm: CE_PTO", "Comm: CE_PTO\n"},           {"Comm: CE_RXOVER", "Comm: CE_RXOVER\n"},
      {"Comm: CE_RXPARITY", "Comm: CE_RXPARITY\n"}, {"Comm: CE_TXFULL", "Comm: CE_TXFULL\n"},
  };
  const unsigned everyBit = kCeRxOver | kCeOverrun | kCeRxParity | kCeFrame | kCeBreak | kCeTxFull |
                            kCePto | kCeIoe | kCeDns | kCeOop;
  EXPECT_EQ(serial::LineErrorTexts(everyBit), all);
  EXPECT_EQ(serial::LineErrorTexts(kCeRxParity | kCeFrame),
            (Texts{{"Comm: CE_FRAME", "Comm: CE_FRAME\n"},
                   {"Comm: CE_RXPARITY", "Comm: CE_RXPARITY\n"}}));
  // When kCeMode is set it is reported alone, hiding every other bit.
  EXPECT_EQ(serial::LineErrorTexts(kCeMode | kCeFrame | kCeBreak),
            (Texts{{"Comm: CE_MODE", "Comm: CE_MODE\n"}}));
  EXPECT_TRUE(serial::LineErrorTexts(0).empty());
}

// A port behind a symlink, as a USB adapter's by-id name: the pty behind it
// goes away and a new one takes its place.
TEST(SerialPort, APortThatGoesAwayIsReportedAndReopenedWhenItReturns) {
  TempDir dir;
  const fs::path link = dir.path / "gps0";
  // The first pty lives in a unique_ptr so the test can destroy it part-way through, as an unplug.
  auto first = std::make_unique<PtyPair>();
  ASSERT_TRUE(first->ok());
  fs::create_symlink(first->path, link);

  TimerScope timers;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  CSrcMeas meas(SourceServices{nullptr, &doc, &log, &prompt});
  CSrcDataSerial source(&meas, SerialSpec(link.string()));
  ASSERT_EQ(source.Open(""), 1);
  source.Start(false);
  first->Write(Frame({11, 0x86}));
  ASSERT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 1; }));
  EXPECT_FALSE(source.LinkDown());

  // Unplugged: reported once.
  const std::string gone = "Comm: " + link.string() + " is gone; waiting for it to return";
  // Destroying the pty leaves the symlink pointing at a device that no longer exists.
  first.reset();
  ASSERT_TRUE(TickUntil(timers.backend, [&] { return Contains(doc.viewTexts, gone); }));
  EXPECT_TRUE(source.LinkDown()) << "the status bar shows a lost link";

  // The program stays responsive: a command fails at once and is logged.
  const Bytes cmd = {132, 0};
  const auto start = std::chrono::steady_clock::now();
  // SendData still returns true, but nothing is sent: the log shows 0 of 10 bytes, and the call
  // returns well within 1.5 s.
  EXPECT_TRUE(source.SendData(cmd.data(), 2));
  EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1500));
  EXPECT_TRUE(
      log.HasLine("ZelvoDemo::Warning(err=5): Only sent 0/10 bytes of the following data: "));

  // The reader sleeps meanwhile.
  const auto cpuBefore = source.SerCom().ReaderCpuTime();
  std::this_thread::sleep_for(Ms(300));
  // Under 30 ms of reader CPU in 300 ms shows the reader is not spinning on the lost device.
  EXPECT_LT(source.SerCom().ReaderCpuTime() - cpuBefore, Ms(30));

  // Back again: re-opened on the 21st tick after the first that found it
  // gone.
  PtyPair second;
  ASSERT_TRUE(second.ok());
  // The link is pointed at the new pty before the first pause ends.
  fs::remove(link);
  fs::create_symlink(second.path, link);
  const std::string back = "Comm: " + link.string() + " re-opened";
  // The tick that found the loss counts as tick 1; ticks 2 to 20 follow at 50 ms each, so the 21st
  // comes 1 s after it, the first pause, and is the one that re-opens.
  for (int tick = 2; tick <= 20; ++tick) timers.backend.Advance(50);
  EXPECT_FALSE(Contains(doc.viewTexts, back));
  timers.backend.Advance(50);
  EXPECT_TRUE(Contains(doc.viewTexts, back));
  // A re-open alone does not bring the link up.
  EXPECT_TRUE(source.LinkDown()) << "re-opened, but nothing valid has come yet";
  // The outage is told once, however many ticks found the device missing.
  EXPECT_EQ(std::count(doc.viewTexts.begin(), doc.viewTexts.end(), gone), 1);

  second.Write(Frame({11, 0x86}));
  EXPECT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 2; }));
  EXPECT_FALSE(source.LinkDown());
  EXPECT_TRUE(source.SendData(cmd.data(), 2));
  // Commands now reach the new pty.
  EXPECT_EQ(second.Read(10), Frame(cmd));
}

// While the device stays away, the re-opens come after pauses of 1, 2, 4 s
// ... (timed by the delivery ticks): one back 5 s after the loss is found
// by the third, at 7 s. The link counts as down, with the attempt's number,
// until a valid message comes over the re-opened port; an outage is told
// once.
TEST(SerialPort, ReopensBackOffAndTheLinkIsUpOnlyWithAValidMessage) {
  TempDir dir;
  const fs::path link = dir.path / "gps0";
  auto first = std::make_unique<PtyPair>();
  ASSERT_TRUE(first->ok());
  fs::create_symlink(first->path, link);

  TimerScope timers;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  CSrcMeas meas(SourceServices{nullptr, &doc, &log, &prompt});
  CSrcDataSerial source(&meas, SerialSpec(link.string()));
  ASSERT_EQ(source.Open(""), 1);
  source.Start(false);
  first->Write(Frame({11, 0x86}));
  ASSERT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 1; }));
  EXPECT_FALSE(source.LinkDown());
  EXPECT_EQ(source.ReconnectAttempt(), 0);

  const std::string gone = "Comm: " + link.string() + " is gone; waiting for it to return";
  const std::string back = "Comm: " + link.string() + " re-opened";
  first.reset();
  // Unlike the test above, the link itself is removed, so each re-open fails until a new one
  // appears.
  fs::remove(link);
  ASSERT_TRUE(TickUntil(timers.backend, [&] { return Contains(doc.viewTexts, gone); }));
  EXPECT_TRUE(source.LinkDown());
  // Finding the loss counts as attempt 1.
  EXPECT_EQ(source.ReconnectAttempt(), 1);

  // Ticks from the one that found the loss: attempts at 1 s and 3 s fail.
  for (int tick = 1; tick <= 100; ++tick) timers.backend.Advance(50);
  // At 50 ms a tick, re-opens fall on tick 20 (1 s) and tick 60 (1 + 2 s); both fail, making the
  // count 3 by tick 100.
  EXPECT_EQ(source.ReconnectAttempt(), 3);
  PtyPair second;
  ASSERT_TRUE(second.ok());
  // The device returns at tick 100 (5 s), but the next try waits out the 4 s pause: 1 + 2 + 4 = 7
  // s, tick 140.
  fs::create_symlink(second.path, link);
  for (int tick = 101; tick < 140; ++tick) timers.backend.Advance(50);
  EXPECT_FALSE(Contains(doc.viewTexts, back)) << "re-opened before its pause ended";
  timers.backend.Advance(50);
  EXPECT_TRUE(Contains(doc.viewTexts, back));
  EXPECT_TRUE(source.LinkDown()) << "re-opened, but the receiver has said nothing yet";

  second.Write(Frame({11, 0x86}));
  ASSERT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 2; }));
  EXPECT_FALSE(source.LinkDown());
  // A valid message over the re-opened port resets the attempt count to 0.
  EXPECT_EQ(source.ReconnectAttempt(), 0);
  EXPECT_EQ(std::count(doc.viewTexts.begin(), doc.viewTexts.end(), gone), 1);
  EXPECT_EQ(std::count(doc.viewTexts.begin(), doc.viewTexts.end(), back), 1);
}

// Answers the shutdown boxes; may release the stuck reader on the first.
class ShutdownPrompt : public RecordingPrompt {
 public:
  std::function<void()> onFirst;
  // onFirst is called after the base has handled the box, when texts holds a single entry, so it
  // fires during the first box only.
  int MessageBox(const char* text, const char* caption, unsigned flags) override {
    const int answer = RecordingPrompt::MessageBox(text, caption, flags);
    if (texts.size() == 1 && onFirst) onFirst();
    return answer;
  }
};

TEST(SerialPort, AReaderThatDoesNotStopIsReportedAndThePortClosedAnyway) {
  struct Case {
    bool releaseAfterFirst;
    std::vector<std::string> boxes;
  };
  // Without a release both tries time out; released during the first box, the second try reports
  // success.
  const Case cases[] = {
      {false,
       {"Warning timeout when trying to shutdown thread func. (1st try)",
        "Warning timeout when trying to shutdown thread func. (2nd try)"}},
      {true,
       {"Warning timeout when trying to shutdown thread func. (1st try)",
        "Second try shutdown was OK."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releaseAfterFirst);
    TimerScope timers;
    ShutdownPrompt prompt;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::mutex m;
    std::condition_variable cv;
    bool stuck = true;
    bool entered = false;
    bool returned = false;
    auto release = [&] {
      std::lock_guard l(m);
      stuck = false;
      cv.notify_all();
    };
    if (c.releaseAfterFirst) prompt.onFirst = release;

    CSerialComm port(SourceServices{nullptr, nullptr, nullptr, &prompt});
    // A 100 ms shutdown wait keeps each timed-out try short.
    port.SetShutdownWait(Ms(100));
    // The probe parks the reader thread until stuck is cleared, and records when it entered and
    // when it left.
    port.SetReaderProbe([&] {
      std::unique_lock l(m);
      entered = true;
      cv.notify_all();
      cv.wait(l, [&] { return !stuck; });
      returned = true;
      cv.notify_all();
    });
    ASSERT_EQ(port.Open(nullptr, pty.path, {}), "");
    {
      std::unique_lock l(m);
      // Close starts only once the reader is parked, so it meets a thread that will not stop.
      ASSERT_TRUE(cv.wait_for(l, Ms(2000), [&] { return entered; }));
    }
    // Close returns 1 even after the time-outs, and the port counts as closed.
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(prompt.texts, c.boxes);
    EXPECT_FALSE(port.IsOpen());

    // The thread left behind ends on its own once it can.
    release();
    // The parked thread still uses m, cv and the flags of this iteration; releasing it and waiting
    // for returned keeps it from touching them after they are destroyed.
    std::unique_lock l(m);
    cv.wait_for(l, Ms(2000), [&] { return returned; });
    EXPECT_TRUE(returned);
  }
}

// A clock the test sets.
class SetClock : public IClock {
 public:
  std::int64_t now = 1'000'000;
  std::int64_t NowMs() const override { return now; }
};

// Counts each call the source makes and returns the interval and the prompt wish the test sets.
class TickControl : public zelvo::IReceiverControl {
 public:
  int interval = 0;
  int reinits = 0;
  bool wantsPrompt = false;
  int prompts = 0;
  int opened = 0;
  int ReinitIntervalSeconds() override { return interval; }
  void PeriodicReinit(CSrcMeas&) override { ++reinits; }
  void OnSerialPortOpened() override { ++opened; }
  bool WantsTargetPrompt() override { return wantsPrompt; }
  void ShowTargetPrompt() override { ++prompts; }
};

class OneSecondTick : public ::testing::Test {
 protected:
  // The control is installed before Open so that the open is counted in opened.
  void SetUp() override {
    zelvo::SetReceiverControl(&control);
    ini = std::make_unique<CIniFile>((dir.path / "zelvo.ini").string());
    // The old source goes first because it points at the meas replaced on the next line.
    rig.source.reset();
    rig.meas =
        std::make_unique<CSrcMeas>(SourceServices{ini.get(), &rig.doc, &rig.log, &rig.prompt});
    rig.source = std::make_unique<CSrcDataSerial>(rig.meas.get(), SerialSpec(rig.pty.path));
    rig.source->SetClock(&clock);
    ASSERT_TRUE(rig.Open());
  }
  void TearDown() override { zelvo::SetReceiverControl(nullptr); }
  // Moves the set clock and the timer backend by the same 1000 ms, so clock readings and
  // tick-driven code agree on one second.
  void Second() {
    clock.now += 1000;
    rig.timers.backend.Advance(1000);
  }
  int Notified(int code) const {
    return static_cast<int>(
        std::count(rig.doc.notifications.begin(), rig.doc.notifications.end(), code));
  }

  // Members are built top to bottom: the folder before the ini file inside it, the control and
  // clock before the rig that uses them; the rig is destroyed first.
  TempDir dir;
  TickControl control;
  SetClock clock;
  std::unique_ptr<CIniFile> ini;
  SerialRig rig;
};

TEST_F(OneSecondTick, DisableBroadcastEphemerisCountsDownThenRepeatsEverySecond) {
  // The Open in SetUp told the control once.
  EXPECT_EQ(control.opened, 1);
  // With 4, three seconds count down to 1 and send nothing.
  rig.source->SetDisableBroadcastEphCountdown(4);
  for (int i = 0; i < 3; ++i) Second();
  EXPECT_TRUE(rig.pty.Read(1, Ms(50)).empty());
  EXPECT_EQ(rig.source->DisableBroadcastEphCountdown(), 1);

  const Bytes command = Frame({0xE8, 0xFF, 0x01, 0x00, 0x00, 0x00});
  // The fourth second sends the command, and each second after it is sent and logged again.
  Second();
  EXPECT_EQ(rig.pty.Read(command.size()), command);
  Second();
  EXPECT_EQ(rig.pty.Read(command.size()), command);
  const auto lines = rig.log.Lines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(),
                 "ZelvoDemo: Sent DisableBroadcastEph ZelvoBinary Message: 0xE8, SubID: 0xFF\n"),
      2);

  // Setting 0 stops the repeats.
  rig.source->SetDisableBroadcastEphCountdown(0);
  Second();
  EXPECT_TRUE(rig.pty.Read(1, Ms(50)).empty());
}

TEST_F(OneSecondTick, PostCountdownNotifiesOnce) {
  // The notification comes exactly at the fourth second and only once; the countdown then stays at
  // 0.
  rig.source->SetPostCountdown(4);
  for (int i = 0; i < 3; ++i) Second();
  EXPECT_EQ(Notified(kNotifyEphemerisDone), 0);
  Second();
  EXPECT_EQ(Notified(kNotifyEphemerisDone), 1);
  EXPECT_EQ(rig.source->PostCountdown(), 0);
  Second();
  EXPECT_EQ(Notified(kNotifyEphemerisDone), 1);
}

TEST_F(OneSecondTick, PeriodicReinitialisationAndItsSeaFollowUp) {
  // With SEABits set to 1 in the ini file, each reinit also arms the countdown: armed with 4 and
  // counted once in the same second, it reads 3.
  ASSERT_TRUE(ini->WriteInt("RcvrInit", "SEABits", 1));
  control.interval = 10;
  // With an interval of 10, reinits fall on seconds 10 and 20 and none between.
  for (int i = 0; i < 9; ++i) Second();
  EXPECT_EQ(control.reinits, 0);
  Second();
  EXPECT_EQ(control.reinits, 1);
  EXPECT_EQ(rig.source->DisableBroadcastEphCountdown(), 3);  // armed with 4, then counted
  for (int i = 0; i < 9; ++i) Second();
  EXPECT_EQ(control.reinits, 1);
  Second();
  EXPECT_EQ(control.reinits, 2);
}

TEST_F(OneSecondTick, TargetSoftwarePromptAfterSixSyncedSeconds) {
  control.wantsPrompt = true;
  // Eight seconds with nothing received bring no prompt: the count starts only once a message has
  // come.
  for (int i = 0; i < 8; ++i) Second();
  EXPECT_EQ(control.prompts, 0);  // nothing received yet

  ASSERT_TRUE(rig.Receive(Frame({11, 0x86})));
  // Five seconds after the message are not enough; the sixth brings the prompt, and later seconds
  // bring no second one.
  for (int i = 0; i < 5; ++i) Second();
  EXPECT_EQ(control.prompts, 0);
  Second();
  EXPECT_EQ(control.prompts, 1);
  for (int i = 0; i < 6; ++i) Second();
  EXPECT_EQ(control.prompts, 1);
}

// A receiver at another speed: bytes keep coming, none of them a message.
// The Error view is told once, the source offers the warning for the status
// bar's link field, and a valid message takes it back.
TEST_F(OneSecondTick, BytesWithoutAValidMessageAreToldOnceUntilAMessageComes) {
  const std::string warning = zelvo::CNoMessageWatch::WarningText("115200");
  auto told = [&] {
    return std::count(rig.doc.viewTexts.begin(), rig.doc.viewTexts.end(), warning);
  };
  // One second of line noise: written, received, then the clock moves on.
  auto noisySecond = [&] {
    // Waits until the framer has counted all 40 bytes before moving the clock, so each burst lands
    // in its own second.
    const std::uint64_t before = rig.source->Framer().Counters().Totals().bytes;
    rig.pty.Write(Bytes(40, 0x55));
    ASSERT_TRUE(TickUntil(rig.timers.backend, [&] {
      return rig.source->Framer().Counters().Totals().bytes >= before + 40;
    }));
    Second();
  };
  // After two noisy seconds nothing is told; after eight in all it has been told exactly once.
  for (int i = 0; i < 2; ++i) noisySecond();
  EXPECT_EQ(told(), 0) << "not before three seconds";
  for (int i = 0; i < 6; ++i) noisySecond();
  EXPECT_EQ(told(), 1);
  EXPECT_EQ(rig.source->NoMessageWarning(), warning);
  EXPECT_EQ(rig.meas->NoMessageWarning(), "") << "the test's source is not the owner's main";
  const std::vector<std::string> lines = rig.log.Lines();
  // The warning goes to the view only; no log line starts with "Bytes arrive".
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("Bytes arrive") == 0; }));

  // A valid message followed by one second clears the warning.
  ASSERT_TRUE(rig.Receive(Frame({11, 0x86})));
  Second();
  EXPECT_EQ(rig.source->NoMessageWarning(), "");
  // Six more noisy seconds tell the warning a second time.
  for (int i = 0; i < 6; ++i) noisySecond();
  EXPECT_EQ(told(), 2) << "told again once the receiver went wrong again";

  // Opening again starts over.
  ASSERT_TRUE(rig.Open());
  // A fresh Open starts with no warning.
  EXPECT_EQ(rig.source->NoMessageWarning(), "");
}

// --- socat: a real outside program makes the linked pty pair ---

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // const_cast because posix_spawnp takes char* const[]; the strings outlive the call because args
  // stays alive.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns -1 when the spawn fails, otherwise the child's pid for Stop.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void Stop(pid_t pid) {
  // A pid of 0 or less is ignored, so a failed spawn is harmless here; otherwise SIGTERM, then
  // waitpid reaps the child.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

bool HaveProgram(const char* name) {
  // The shell's command -v finds the program on the path; exit status 0 means found, and all
  // output is discarded.
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool WaitForPath(const fs::path& p, Ms within = Ms(20000)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  // Checks every 5 ms until the path exists or the time is up.
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(p, ec)) return true;
    std::this_thread::sleep_for(Ms(5));
  }
  return false;
}

// The receiver's end of the socat pair, opened raw.
int OpenRaw(const fs::path& p) {
  // O_NOCTTY keeps the pty from becoming the process's controlling terminal; O_NONBLOCK keeps open
  // from waiting.
  const int fd = ::open(p.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) MakeRaw(fd);
  return fd;
}

TEST(SerialPortSocat, ReceivesAndSendsThroughALinkedPtyAndSurvivesItsRestart) {
  if (!HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
  TempDir dir;
  const fs::path ours = dir.path / "ttyGPS", theirs = dir.path / "ttyRX";
  // socat makes two linked ptys, raw and without echo, reachable through these symlinks; bytes
  // written to one come out of the other.
  const std::vector<std::string> socat = {"socat", "pty,raw,echo=0,link=" + ours.string(),
                                          "pty,raw,echo=0,link=" + theirs.string()};
  pid_t pid = Spawn(socat);
  ASSERT_GT(pid, 0);
  // The symlinks appear only after socat has started, so both are waited for.
  ASSERT_TRUE(WaitForPath(ours) && WaitForPath(theirs));
  int rx = OpenRaw(theirs);
  ASSERT_GE(rx, 0);

  TimerScope timers;
  RecordingPrompt prompt;
  RecordingDocument doc;
  LockedLog log;
  CSrcMeas meas(SourceServices{nullptr, &doc, &log, &prompt});
  CSrcDataSerial source(&meas, SerialSpec(ours.string()));
  ASSERT_EQ(source.Open(""), 1);
  source.Start(false);

  const Bytes frame = Frame({11, 0x86});
  WriteTo(rx, frame);
  EXPECT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 1; }));
  const Bytes cmd = {132, 0};
  EXPECT_TRUE(source.SendData(cmd.data(), 2));
  // The command reaches the receiver's end framed, 10 bytes.
  EXPECT_EQ(ReadFrom(rx, 10), Frame(cmd));
  ::close(rx);

  // socat goes away and comes back under the same names.
  Stop(pid);
  const std::string gone = "Comm: " + ours.string() + " is gone; waiting for it to return";
  // With socat stopped both ptys vanish, and the source reports the loss.
  EXPECT_TRUE(TickUntil(timers.backend, [&] { return Contains(doc.viewTexts, gone); }));
  pid = Spawn(socat);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPath(ours) && WaitForPath(theirs));
  rx = OpenRaw(theirs);
  ASSERT_GE(rx, 0);
  const std::string back = "Comm: " + ours.string() + " re-opened";
  // socat restarted under the same link names lets the source re-open through the link.
  EXPECT_TRUE(TickUntil(timers.backend, [&] { return Contains(doc.viewTexts, back); }));

  WriteTo(rx, frame);
  EXPECT_TRUE(TickUntil(timers.backend, [&] { return log.Messages() == 2; }));
  source.Close();
  ::close(rx);
  Stop(pid);
}

}  // namespace
