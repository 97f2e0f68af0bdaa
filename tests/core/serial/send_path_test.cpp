// The send path on a real pty: commands framed, held in order while the
// receiver withholds OkToSend, released in one write, refused at the limits,
// flushed at close; the deferred actions and concurrent senders.
#include "transport/send_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "serial_support.h"

namespace {

using namespace zelvo::test;

// Reads the master on a thread of its own, so that large writes do not wait
// for the test.
class Collector {
 public:
  // The thread is the last member, so it starts only after m_Stop, m_Lock and m_Bytes have been
  // built; declaring it earlier would let Run touch members not yet constructed.
  explicit Collector(const PtyPair& pty) : m_Pty(pty), m_Thread([this] { Run(); }) {}
  // Setting the flag and then joining ends Run within one 5 ms poll; the Collector must be
  // destroyed before the PtyPair it refers to.
  ~Collector() {
    m_Stop = true;
    m_Thread.join();
  }
  // Checks every 2 ms until at least n bytes have arrived or the time is up, and returns a copy of
  // everything read so far; on time-out it returns what it has, so a short line shows up as a
  // failed comparison rather than a hang.
  Bytes WaitFor(std::size_t n, Ms within = Ms(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard l(m_Lock);
        if (m_Bytes.size() >= n) return m_Bytes;
      }
      std::this_thread::sleep_for(Ms(2));
    }
    std::lock_guard l(m_Lock);
    return m_Bytes;
  }

 private:
  // The 5 ms poll timeout keeps the loop rechecking m_Stop while the line is quiet; bytes are
  // appended under the lock so WaitFor never sees a half-grown vector.
  void Run() {
    std::uint8_t buf[8192];
    while (!m_Stop) {
      pollfd p{m_Pty.master, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      const ssize_t r = ::read(m_Pty.master, buf, sizeof buf);
      if (r > 0) {
        std::lock_guard l(m_Lock);
        m_Bytes.insert(m_Bytes.end(), buf, buf + r);
      }
    }
  }
  const PtyPair& m_Pty;
  std::atomic<bool> m_Stop{false};
  std::mutex m_Lock;
  Bytes m_Bytes;
  std::thread m_Thread;
};

TEST(SendPath, HeldCommandsGoOutInOrderInOneWriteWhenTheReceiverAllows) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  // A false OkToSend frame from the receiver closes the gate, so the sends below are held instead
  // of written.
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  EXPECT_FALSE(rig.source->SerCom().OkToSend());

  const Bytes a = {166, 0, 2, 1}, b = {132, 0}, c = {144, 0, 1};
  // Send returns false for a command that was held rather than written.
  EXPECT_FALSE(rig.Send(a));
  EXPECT_FALSE(rig.Send(b));
  EXPECT_FALSE(rig.Send(c));
  EXPECT_TRUE(rig.log.Tx().empty());
  // The held size counts whole frames, each its payload plus 8 bytes: a has 4 bytes and gives 12,
  // b has 2 and gives 10, c has 3 and gives 11, 33 in all.
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 12 + 10 + 11);

  ASSERT_TRUE(rig.Receive(OkToSendFrame(true)));
  const Bytes expected = Cat({Frame(a), Frame(b), Frame(c)});
  // Nothing went out before the release: the line starts with the three.
  EXPECT_EQ(rig.pty.Read(expected.size()), expected);
  const std::vector<Bytes> tx = rig.log.Tx();
  // A single Tx entry shows the three frames left in one write, not in three.
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_EQ(tx[0], expected);
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 0);
  EXPECT_TRUE(rig.log.HasLine("OkToSend: FALSE\n"));
  EXPECT_TRUE(rig.log.HasLine("OkToSend: TRUE\n"));

  // From now on commands go out at once.
  EXPECT_TRUE(rig.Send(b));
  EXPECT_EQ(rig.pty.Read(Frame(b).size()), Frame(b));
}

TEST(SendPath, ModeOneReleasesOnAnyBinaryMessage) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  // Mode 1 is set before the gate closes, so holding works as before and only the release rule
  // differs.
  rig.source->SerCom().SetOkToSendMode(1);
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  const Bytes cmd = {132, 0};
  EXPECT_FALSE(rig.Send(cmd));
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 10);

  // NMEA text is no binary message: it releases nothing.
  ASSERT_TRUE(rig.Receive(Text("$GPGSA,A,3*00\r\n")));
  // Still 10, the 2-byte command plus 8 bytes of framing.
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 10);

  // Any framed binary message counts as a release, here one with a two-byte payload, and the held
  // command follows it onto the line.
  ASSERT_TRUE(rig.Receive(Frame({11, 0x86})));
  EXPECT_EQ(rig.pty.Read(Frame(cmd).size()), Frame(cmd));
  EXPECT_TRUE(rig.source->SerCom().OkToSend());
}

TEST(SendPath, ModeTwoNeverHolds) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  const Bytes held = {132, 0};
  EXPECT_FALSE(rig.Send(held));

  // Switching into mode 2 writes out what was held.
  rig.source->SerCom().SetOkToSendMode(2);
  // The read comes right after the mode change with nothing received in between, so the mode
  // switch itself wrote out the held frame.
  EXPECT_EQ(rig.pty.Read(Frame(held).size()), Frame(held));
  EXPECT_TRUE(rig.source->SerCom().OkToSend());

  // The receiver's "not now" is ignored.
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  EXPECT_TRUE(rig.source->SerCom().OkToSend());
  const Bytes now = {144, 0};
  EXPECT_TRUE(rig.Send(now));
  EXPECT_EQ(rig.pty.Read(Frame(now).size()), Frame(now));
}

TEST(SendPath, LengthLimits) {
  struct Case {
    bool nmea;
    int length;
    bool written;
    const char* message;  // null: none
  };
  // Each limit is tried at its edge: 992 payload bytes pass and 993 fail for binary, 990 text
  // characters pass and 991 fail for NMEA; a refusal shows exactly one prompt and writes nothing.
  const Case cases[] = {
      {false, 992, true, nullptr},
      {false, 993, false, "Zelvo message length exceeds maximum limit (992)."},
      {true, 990, true, nullptr},
      {true, 991, false, "NMEA message length exceeds maximum limit (990)."},
  };
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Prompts are cleared per case so each refusal is checked on its own.
    rig.prompt.texts.clear();
    bool written = false;
    Bytes expected;
    if (c.nmea) {
      const std::string text(static_cast<std::size_t>(c.length), 'A');
      written = rig.source->SendNMEAData(text.c_str(), c.length, true);
      // The checksum is the XOR of n copies of 'A' (0x41): it cancels to 0 for even n, so 990
      // gives "*00", and stays 0x41 for odd n, giving "*41".
      expected = Text("$" + text + (c.length % 2 == 0 ? "*00" : "*41") + "\r\n");
    } else {
      Bytes payload(static_cast<std::size_t>(c.length), 0x55);
      payload[0] = 166;
      written = rig.Send(payload);
      expected = Frame(payload);
    }
    EXPECT_EQ(written, c.written);
    if (c.written) {
      EXPECT_EQ(rig.pty.Read(expected.size()), expected);
      EXPECT_TRUE(rig.prompt.texts.empty());
    } else {
      EXPECT_EQ(rig.prompt.texts, std::vector<std::string>{c.message});
      // A 100 ms read that returns nothing shows the refused message never reached the line.
      EXPECT_TRUE(rig.pty.Read(1, Ms(100)).empty());
    }
  }
}

TEST(SendPath, NmeaFramingAndChecksum) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  // With framing: "$", the text, "*" and the XOR of the text's characters.
  ASSERT_TRUE(rig.source->SendNMEAData("ROVA105,1", -1, true));
  const std::string framed = "$ROVA105,1*23\r\n";
  EXPECT_EQ(rig.pty.Read(framed.size()), Text(framed));
  unsigned x = 0;
  // The expected checksum is computed the way the sender must: XOR over every character between
  // '$' and '*', printed as two upper-case hex digits.
  for (char ch : std::string("ROVA100,0,9600,8,1,0")) x ^= static_cast<unsigned char>(ch);
  char hh[3];
  std::snprintf(hh, sizeof hh, "%02X", x);
  ASSERT_TRUE(rig.source->SendNMEAData("ROVA100,0,9600,8,1,0", -1, true));
  const std::string second = std::string("$ROVA100,0,9600,8,1,0*") + hh + "\r\n";
  EXPECT_EQ(rig.pty.Read(second.size()), Text(second));

  // Without framing the text goes out exactly as passed (the relays).
  const std::string complete = "$GPGGA,1*4F\r\n";
  // The framing argument is left out, so the text is written as passed; the length given covers
  // the whole string including CR LF.
  ASSERT_TRUE(rig.source->SendNMEAData(complete.c_str(), static_cast<int>(complete.size())));
  EXPECT_EQ(rig.pty.Read(complete.size()), Text(complete));

  // NMEA commands are never logged as auxiliary lines.
  for (bool aux : rig.log.TxAux()) EXPECT_FALSE(aux);
}

TEST(SendPath, HeldDataStopsAtItsLimitAndKeepsWhatItHas) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  Collector line(rig.pty);
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));

  Bytes expected;
  // 65 payloads of 992 bytes make 65 frames of 1000 bytes, 65000 bytes held.
  for (int i = 0; i < 65; ++i) {  // 65 frames of 1000 bytes
    Bytes payload(992, static_cast<std::uint8_t>(i));
    payload[0] = 166;
    EXPECT_FALSE(rig.Send(payload));
    const Bytes f = Frame(payload);
    expected.insert(expected.end(), f.begin(), f.end());
  }
  // Worked: 65000 + (526 + 8) = 65534, which is 0xFFFE, the most the hold takes here.
  Bytes last(526, 0x11);  // a 534-byte frame fills it to exactly 0xFFFE
  last[0] = 166;
  EXPECT_FALSE(rig.Send(last));
  const Bytes lastFrame = Frame(last);
  expected.insert(expected.end(), lastFrame.begin(), lastFrame.end());
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 0xFFFE);

  // One byte more does not fit: refused and logged, the held data untouched.
  EXPECT_FALSE(rig.Send({132, 0}));
  // The extra 10-byte frame would bring the total to 65544, so it is refused and this line logged;
  // the NMEA sentence below is refused the same way.
  EXPECT_TRUE(rig.log.HasLine(
      "ZelvoDemo::SendData OkToSend=FALSE, attempt to buffer ZelvoBinary message for later "
      "output failed."));
  EXPECT_FALSE(rig.source->SendNMEAData("ROVA105,1", -1, true));
  EXPECT_TRUE(rig.log.HasLine(
      "ZelvoDemo::SendData OkToSend=FALSE, attempt to buffer NMEA message for later output "
      "failed."));
  // After both refusals the held size is unchanged: what was already held is neither dropped nor
  // trimmed.
  EXPECT_EQ(rig.source->SerCom().HeldSize(), 0xFFFE);

  ASSERT_TRUE(rig.Receive(OkToSendFrame(true)));
  // The Collector drains the master while the 65534-byte release is written, so the write does not
  // stall on a full pty buffer; the line must carry every held frame in order.
  EXPECT_EQ(line.WaitFor(expected.size()), expected);
}

TEST(SendPath, HeldNmeaIsLoggedAndCloseFlushesEverything) {
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  const Bytes cmd = {132, 0};
  EXPECT_FALSE(rig.Send(cmd));
  EXPECT_FALSE(rig.source->SendNMEAData("ROVA105,0", -1, true));
  EXPECT_TRUE(rig.log.HasLine(
      "\nZelvoDemo::SendNMEAData m_SerCom.m_OkToSend=FALSE, attempting to buffer NMEA message "
      "for later output...\n"));

  // Close writes out everything held, the binary frame and the NMEA sentence in the order they
  // were sent, as one write.
  rig.source->Close();
  const Bytes expected = Cat({Frame(cmd), Text("$ROVA105,0*22\r\n")});
  EXPECT_EQ(rig.pty.Read(expected.size()), expected);
  EXPECT_TRUE(rig.log.HasLine("ZelvoDemo::Flush data\n"));
  ASSERT_EQ(rig.log.Tx().size(), 1u);
  EXPECT_EQ(rig.log.Tx()[0], expected);
}

// Records the continuations and, optionally, sends from them.
class RecordingControl : public zelvo::IReceiverControl {
 public:
  // Records under the lock because these calls come from worker threads; onSwitch runs while the
  // lock is held, so it must not take that lock itself.
  void OnProtocolSwitched(CSrcMeas& owner, int type) override {
    std::lock_guard l(lock);
    switched.push_back(type);
    owners.push_back(&owner);
    threads.push_back(std::this_thread::get_id());
    if (onSwitch) onSwitch();
  }
  void OnDeferredBaudChange(CSrcMeas& owner, const zelvo::PendingBaudChange& change) override {
    std::lock_guard l(lock);
    bauds.push_back(change);
    owners.push_back(&owner);
    threads.push_back(std::this_thread::get_id());
  }
  std::mutex lock;
  std::vector<int> switched;
  std::vector<zelvo::PendingBaudChange> bauds;
  std::vector<CSrcMeas*> owners;
  std::vector<std::thread::id> threads;
  std::function<void()> onSwitch;
};

struct ControlScope {
  // Clearing the singleton first keeps actions set by an earlier test from firing here.
  explicit ControlScope(zelvo::IReceiverControl* c) {
    zelvo::DeferredActions::Instance().Clear();
    zelvo::SetReceiverControl(c);
  }
  // Waiting for the workers comes before the control is unset, so no worker calls into a control
  // that is gone; the scope is declared after the control and so is destroyed first.
  ~ControlScope() {
    zelvo::WaitForDeferredWorkers();
    zelvo::SetReceiverControl(nullptr);
    zelvo::DeferredActions::Instance().Clear();
  }
};

TEST(SendPath, ReleaseStartsTheDeferredActionsOnceOnWorkerThreads) {
  RecordingControl control;
  ControlScope scope(&control);
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  CSerialComm& port = rig.source->SerCom();

  zelvo::DeferredActions& deferred = zelvo::DeferredActions::Instance();
  deferred.SetProtocolSwitch(2);
  deferred.SetBaudChange(38400, "EVEN", "2");

  // Nothing held: releasing starts nothing.
  ASSERT_TRUE(rig.Receive(OkToSendFrame(false)));
  // With nothing held, opening the gate returns false and starts nothing, so the pending switch
  // stays at 2.
  EXPECT_FALSE(port.SetOkToSend(true));
  EXPECT_EQ(deferred.ProtocolSwitch(), 2);

  port.SetOkToSend(false);
  EXPECT_FALSE(rig.Send({128, 1, 2, 3}));
  // With one command held, the release returns true, which starts the deferred actions on workers.
  EXPECT_TRUE(port.SetOkToSend(true));
  zelvo::WaitForDeferredWorkers();

  // Once run, each action goes back to its empty value: switch 0, baud 0, parity "NONE", stop bits
  // "1".
  EXPECT_EQ(deferred.ProtocolSwitch(), 0);
  EXPECT_EQ(deferred.BaudChange().baud, 0);
  EXPECT_EQ(deferred.BaudChange().parity, "NONE");
  EXPECT_EQ(deferred.BaudChange().stopBits, "1");
  std::lock_guard l(control.lock);
  EXPECT_EQ(control.switched, std::vector<int>{2});
  ASSERT_EQ(control.bauds.size(), 1u);
  EXPECT_EQ(control.bauds[0].baud, 38400);
  EXPECT_EQ(control.bauds[0].parity, "EVEN");
  EXPECT_EQ(control.bauds[0].stopBits, "2");
  for (CSrcMeas* owner : control.owners) EXPECT_EQ(owner, rig.meas.get());
  // Every callback ran for the rig's owner and on a thread other than the test's.
  for (std::thread::id id : control.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(SendPath, ASourceWithoutOwnerLeavesTheActionsPending) {
  RecordingControl control;
  ControlScope scope(&control);
  TimerScope timers;
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The source has no CSrcMeas owner, so the deferred actions have nothing to run for.
  CSrcDataSerial source(nullptr, SerialSpec(pty.path));
  ASSERT_EQ(source.Open(""), 1);
  zelvo::DeferredActions::Instance().SetProtocolSwitch(3);
  source.SerCom().SetOkToSend(false);
  const Bytes cmd = {132, 0};
  EXPECT_FALSE(source.SendData(cmd.data(), 2));
  // The held frame is still written, as the 10-byte read below shows, but the release reports
  // false and the protocol switch stays at 3.
  EXPECT_FALSE(source.SerCom().SetOkToSend(true));
  EXPECT_EQ(pty.Read(10), Frame(cmd));
  EXPECT_EQ(zelvo::DeferredActions::Instance().ProtocolSwitch(), 3);
}

// Splits a byte stream into the payloads of its frames; false when it is
// not a clean sequence of good frames.
bool SplitFrames(const Bytes& stream, std::vector<Bytes>& payloads) {
  // Each frame is the two header bytes checked below, a two-byte big-endian length n, n payload
  // bytes and four trailing bytes, n + 8 in all; n = 3 gives 11 bytes.
  std::size_t i = 0;
  while (i < stream.size()) {
    if (stream.size() - i < 8 || stream[i] != 0xA0 || stream[i + 1] != 0xA2) return false;
    const std::size_t n = (stream[i + 2] << 8) | stream[i + 3];
    // Both size checks stop a truncated tail from being read past the end of the stream.
    if (stream.size() - i < n + 8) return false;
    const Bytes payload(stream.begin() + static_cast<long>(i) + 4,
                        stream.begin() + static_cast<long>(i + 4 + n));
    // Rebuilding the frame from its payload and comparing catches damage in the trailing bytes
    // without knowing how they are computed.
    if (Frame(payload) !=
        Bytes(stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + n + 8)))
      return false;
    payloads.push_back(payload);
    i += n + 8;
  }
  // An empty stream gives true with no payloads.
  return true;
}

TEST(SendPath, ConcurrentSendersNeitherTearNorReorderCommands) {
  // A continuation thread sends while the user-interface thread sends and
  // the receiver keeps switching OkToSend: every command arrives whole, and
  // each sender's commands arrive in the order they were sent.
  RecordingControl control;
  ControlScope scope(&control);
  SerialRig rig;
  ASSERT_TRUE(rig.Open());
  Collector line(rig.pty);
  CSerialComm& port = rig.source->SerCom();
  constexpr int kEach = 40;

  // The 40 'W' commands are sent from inside the protocol-switch callback, so they run on the
  // worker thread while the loop below sends 'U' commands from this one.
  control.onSwitch = [&] {
    for (int i = 0; i < kEach; ++i) rig.Send({166, 'W', static_cast<std::uint8_t>(i)});
  };
  port.SetOkToSend(false);
  rig.Send({166, 'U', 0});
  zelvo::DeferredActions::Instance().SetProtocolSwitch(2);
  port.SetOkToSend(true);  // flushes U0 and starts the worker
  for (int i = 1; i < kEach; ++i) {
    // The gate closes when i is a multiple of 3 (3, 6, 9, ...) and opens otherwise, so some U
    // commands are held and others go straight out while W commands race them.
    port.SetOkToSend(i % 3 != 0);
    rig.Send({166, 'U', static_cast<std::uint8_t>(i)});
  }
  // Waiting for the worker first makes sure all 40 W sends have been made; the final open then
  // flushes anything still held.
  zelvo::WaitForDeferredWorkers();
  port.SetOkToSend(true);

  // 80 commands with 3-byte payloads make 80 × 11 = 880 bytes.
  const Bytes stream = line.WaitFor(2 * kEach * 11);
  std::vector<Bytes> payloads;
  ASSERT_TRUE(SplitFrames(stream, payloads));
  ASSERT_EQ(payloads.size(), 2u * kEach);
  // next holds the number each sender should show next; a gap or repeat fails, so reordering
  // within a sender is caught while interleaving between senders is allowed.
  int next[2] = {0, 0};
  for (const Bytes& p : payloads) {
    ASSERT_EQ(p.size(), 3u);
    const int who = p[1] == 'U' ? 0 : 1;
    EXPECT_EQ(p[2], next[who]);
    next[who] = p[2] + 1;
  }
  EXPECT_EQ(payloads.front(), (Bytes{166, 'U', 0}));  // the held one went first
}

}  // namespace
