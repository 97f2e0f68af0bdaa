/*
 * Tests how the measured-data side chooses, opens and wires its main and auxiliary sources, and
 * what framed messages do once they arrive. The SourceSelection tests map settings straight to a
 * SourceSpec kind without opening anything. The SourcesTest fixture writes settings to a
 * per-process ini file and gives CSrcMeas a factory, so every source it opens is a FakeSource.
 * Injected bytes pass through the real framer, and recording fakes capture what reaches the
 * document, the log, the prompt and each port. The almanac and ephemeris tables live in the
 * CollectionStore singleton, which outlasts a single test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes.h"
#include "frames.h"
#include "output/collection.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "transport/rxframer.h"
#include "transport/src_meas.h"

namespace {

using zelvo::CDataSrcSettings;
using zelvo::test::Bytes;
using zelvo::test::RecordingDocument;
using zelvo::test::RecordingLog;
using zelvo::test::RecordingPrompt;

// A source that feeds its messages through the real framing and records what
// it is asked to send.
class FakeSource : public CSrcData, public IRxFramerHost {
 public:
  // opens decides what Open returns (1 or 0) after the base Open has run; the factory sets it
  // false only for an auxiliary source while auxOpens is off.
  FakeSource(CSrcMeas* owner, const SourceSpec& spec, bool serialFamily, bool opens)
      : CSrcData(owner, spec.name), spec(spec), serialFamily(serialFamily), opens(opens) {}

  SourceSpec spec;
  bool serialFamily;
  bool opens;
  bool started = false;
  bool startedAux = false;
  std::vector<Bytes> sent;
  std::vector<std::string> sentText;
  // The real framer decodes into the inherited m_Data store and calls this object back for relays,
  // side effects and finished messages.
  CRxFramer framer{m_Data, *this};

  int Open(const char* name) override {
    CSrcData::Open(name);
    return opens ? 1 : 0;
  }
  void Start(bool isAux) override {
    started = true;
    startedAux = isAux;
    framer.Reset(isAux);
  }
  bool IsSerialFamily() const override { return serialFamily; }
  bool SendData(const std::uint8_t* p, int n) override {
    // Each call is one entry, so a test can count relayed messages and compare their bytes.
    sent.emplace_back(p, p + n);
    return false;
  }
  bool SendNMEAData(const char* t, int n) override {
    sentText.emplace_back(t, n);
    return false;
  }
  void Receive(const Bytes& bytes) {
    // Feeds bytes through the real framer as if they had been read from the port, so framing,
    // relays and side effects all run.
    framer.ProcessReceivedData(bytes.data(), static_cast<long>(bytes.size()));
  }

  // Framing host: relays and side effects as a live source runs them.
  void RelayBinary(bool fromAux, const std::uint8_t* payload, int length) override {
    // Binary from the auxiliary port goes to the owner's aux-to-main relay and the rest to
    // main-to-aux; the owner decides what is passed on and logged.
    if (fromAux)
      m_Owner->RelayAuxToMain(payload, length);
    else
      m_Owner->RelayMainToAux(payload, length);
  }
  void RelayNmea(bool fromAux, const char* text, int length) override {
    if (fromAux)
      m_Owner->RelayTextAuxToMain(text, length);
    else
      m_Owner->RelayTextMainToAux(text, length);
  }
  void BinarySideEffects(CData&) override { RunBinarySideEffects(true); }
  void NmeaSideEffects(CData&) override { RunNmeaSideEffects(); }
  void OnMessage(CData& store, const std::uint8_t* frame, int n) override {
    m_Owner->OnMessage(&store, frame, n);
  }
};

class SourcesTest : public ::testing::Test {
 protected:
  // The process id in the name keeps concurrent test processes from sharing one settings file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zelvo_sources_" + std::to_string(::getpid()) + ".ini"))
                         .string();
  CIniFile ini{path};
  RecordingDocument doc;
  RecordingLog log;
  RecordingPrompt prompt;
  // Declared after ini, doc, log and prompt, which it points at, so those exist before it is
  // built.
  CSrcMeas meas{SourceServices{&ini, &doc, &log, &prompt}};
  std::vector<FakeSource*> built;
  bool auxOpens = true;

  void SetUp() override {
    // A file left over from an earlier run would leak settings into this test.
    std::remove(path.c_str());
    meas.SetFactory([this](const SourceSpec& spec, CSrcMeas* owner) {
      // TCP counts as serial family along with Serial; the main source always opens, and an
      // auxiliary one opens only while auxOpens is true.
      auto s = std::make_unique<FakeSource>(owner, spec, spec.kind == SourceSpec::Kind::Serial ||
                                                             spec.kind == SourceSpec::Kind::Tcp,
                                            !spec.isAux || auxOpens);
      built.push_back(s.get());
      return std::unique_ptr<CSrcData>(std::move(s));
    });
  }
  void TearDown() override { std::remove(path.c_str()); }

  void Configure(const CDataSrcSettings& ds) { ASSERT_TRUE(ds.Save(ini)); }
  // The static_cast holds because the factory builds nothing but FakeSource; it dereferences, so
  // call it only while the source exists.
  FakeSource& Main() { return *static_cast<FakeSource*>(meas.MainSource()); }
  FakeSource& Aux() { return *static_cast<FakeSource*>(meas.AuxSource()); }
};

TEST(SourceSelection, KindFollowsSrcPortAndExtensionAnywhereInTheName) {
  struct Case {
    int src;
    const char* port;
    const char* file;
    SourceSpec::Kind kind;
  };
  // A tcp: prefix in either case gives Tcp. For files the name is searched anywhere, so a later
  // suffix does not hide .gps or .gp2, while the upper-case TRACK.GPS matches nothing and falls to
  // BinaryFile.
  const Case cases[] = {
      {0, "COM3", "", SourceSpec::Kind::Serial},
      {0, "tcp:7000", "", SourceSpec::Kind::Tcp},
      {0, "TCP:127.0.0.1:7555", "", SourceSpec::Kind::Tcp},
      {1, "", "track.gps.bin", SourceSpec::Kind::TextLog},
      {1, "", "run.gpx", SourceSpec::Kind::HexFile},
      {1, "", "run.gp2.old", SourceSpec::Kind::HexFile},
      {1, "", "capture.bin", SourceSpec::Kind::BinaryFile},
      {1, "", "TRACK.GPS", SourceSpec::Kind::BinaryFile},  // the search is case-sensitive
      {2, "", "", SourceSpec::Kind::Random},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + c.port + c.file);
    CDataSrcSettings ds;
    ds.src = c.src;
    ds.serPort = c.port;
    ds.fileName = c.file;
    SourceSpec spec;
    ASSERT_TRUE(MainSourceSpec(ds, spec));
    EXPECT_EQ(spec.kind, c.kind);
  }
  CDataSrcSettings unknown;
  unknown.src = 7;
  SourceSpec spec;
  EXPECT_FALSE(MainSourceSpec(unknown, spec));
}

TEST(SourceSelection, AuxiliarySourceNeverUsesFlowControlAndTcpOnlyWhenLive) {
  CDataSrcSettings ds;
  ds.useAuxSrc = 1;
  ds.hwfc = "ON";
  ds.auxSerPort = "TCP:7001";
  SourceSpec spec;
  ASSERT_TRUE(AuxSourceSpec(ds, spec));
  EXPECT_EQ(spec.kind, SourceSpec::Kind::Tcp);
  // With a file source the auxiliary port is serial even though its name carries a TCP prefix.
  ds.src = 1;  // file playback: the auxiliary port is always serial
  ASSERT_TRUE(AuxSourceSpec(ds, spec));
  EXPECT_EQ(spec.kind, SourceSpec::Kind::Serial);
  // Flow control stays off for the auxiliary port although hwfc is ON, and its baud is 115200
  // though none was set here.
  EXPECT_FALSE(spec.hardwareFlowControl);
  EXPECT_EQ(spec.baud, "115200");
  ds.src = 2;
  EXPECT_FALSE(AuxSourceSpec(ds, spec));
  ds.src = 0;
  ds.useAuxSrc = 0;
  EXPECT_FALSE(AuxSourceSpec(ds, spec));
}

TEST_F(SourcesTest, UnknownSrcShowsTheMessageAndFails) {
  CDataSrcSettings ds;
  ds.src = 9;
  Configure(ds);
  EXPECT_EQ(meas.Open(), 0);
  EXPECT_EQ(prompt.texts,
            std::vector<std::string>{"Error: for measured data, check either file or serial"});
  EXPECT_EQ(meas.MainSource(), nullptr);
}

TEST_F(SourcesTest, OpenStartsMainAndAuxiliaryAndAuxFailureKeepsMain) {
  CDataSrcSettings ds;
  ds.useAuxSrc = 1;
  Configure(ds);
  ASSERT_EQ(meas.Open(), 1);
  EXPECT_TRUE(Main().started);
  EXPECT_FALSE(Main().startedAux);
  EXPECT_TRUE(Aux().startedAux);
  // Opening both sources refreshes the title once, not once per source.
  EXPECT_EQ(doc.titleRefreshes, 1);
  meas.Close();
  EXPECT_EQ(meas.MainSource(), nullptr);

  auxOpens = false;
  // A failed auxiliary open makes Open return 0, yet the main source stays built and started and
  // only the auxiliary pointer is null.
  EXPECT_EQ(meas.Open(), 0);
  ASSERT_NE(meas.MainSource(), nullptr);
  EXPECT_TRUE(Main().started);
  EXPECT_EQ(meas.AuxSource(), nullptr);
}

TEST_F(SourcesTest, RelayForwardsOnlyEphemerisTrafficToTheAuxiliaryPort) {
  CDataSrcSettings ds;
  ds.useAuxSrc = 1;
  Configure(ds);
  ASSERT_EQ(meas.Open(), 1);
  // A 91-byte message with MID 41 in its first byte is not passed main-to-aux, while the MID 56
  // message below is.
  Bytes geod(91, 0);
  geod[0] = 41;
  Main().Receive(zelvo::test::Frame(geod));
  EXPECT_TRUE(Aux().sent.empty());
  Main().Receive(zelvo::test::Frame({56, 1, 0, 0}));
  ASSERT_EQ(Aux().sent.size(), 1u);
  EXPECT_EQ(Aux().sent[0], (Bytes{56, 1, 0, 0}));
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.front(), "GPS->CLM\n");  // logged before it is sent

  // The other way everything goes, and the log switch only silences the line.
  log.lines.clear();
  log.auxToMain = false;
  Aux().Receive(zelvo::test::Frame(geod));
  ASSERT_EQ(Main().sent.size(), 1u);
  EXPECT_EQ(Main().sent[0][0], 41);
  EXPECT_TRUE(log.lines.empty());

  // Text goes through unframed.
  Main().Receive(zelvo::test::Text("$GPGGA,1*00\r\n"));
  EXPECT_EQ(Aux().sentText, std::vector<std::string>{"$GPGGA,1*00"});
}

TEST_F(SourcesTest, RelayToAFileSourceDoesNothing) {
  CDataSrcSettings ds;
  ds.src = 1;
  ds.fileName = "x.bin";
  ds.useAuxSrc = 1;
  Configure(ds);
  ASSERT_EQ(meas.Open(), 1);
  Aux().Receive(zelvo::test::Frame({11, 0x86, 0}));
  EXPECT_TRUE(Main().sent.empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SourcesTest, PauseStopsViewUpdatesButEveryMessageIsLogged) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  Main().Receive(zelvo::test::Frame({11, 0x86, 0}));
  meas.SetPause(true);
  Main().Receive(zelvo::test::Frame({12, 0x86, 0}));
  meas.SetPause(false);
  Main().Receive(zelvo::test::Frame({11, 0x87, 0}));
  // Logging sees all three MIDs, while the document misses MID 12, received during the pause. The
  // ack store holds 0x87, the second byte of the last frame.
  EXPECT_EQ(log.messageMids, (std::vector<int>{11, 12, 11}));
  EXPECT_EQ(doc.messageMids, (std::vector<int>{11, 11}));
  EXPECT_EQ(meas.Store().ack.ackMid, 0x87);
}

TEST_F(SourcesTest, EndOfDataClosesAndNotifies) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  // A null store, a null frame and zero length signal end of data: OnMessage returns 0, closes the
  // main source and notifies the document.
  EXPECT_EQ(meas.OnMessage(nullptr, nullptr, 0), 0);
  EXPECT_EQ(meas.MainSource(), nullptr);
  EXPECT_EQ(doc.notifications.back(), kNotifyEndOfData);
}

TEST_F(SourcesTest, BinarySideEffects) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  doc.nmeaMode = true;
  // The second byte of MID 18 sets OkToSend (1 logs TRUE, 0 logs FALSE), and any binary message
  // ends NMEA mode.
  Main().Receive(zelvo::test::Frame({18, 1}));
  Main().Receive(zelvo::test::Frame({18, 0}));
  EXPECT_FALSE(doc.nmeaMode);  // binary data ends NMEA mode
  // An unknown MID is logged as hex of the MID and payload (200 is C8, then AB), and the view also
  // gets it because the source is live and not paused.
  Main().Receive(zelvo::test::Frame({200, 0xAB}));
  Bytes eph(92, 0);
  eph[0] = 15;
  eph[1] = 7;
  // Byte 1 is the SVID and bytes 2 and 3 hold 42, so row 6 (SVID 7 minus one) starts with 42; the
  // second frame's SVID 33 is rejected.
  eph[3] = 42;
  Main().Receive(zelvo::test::Frame(eph));
  eph[1] = 33;
  Main().Receive(zelvo::test::Frame(eph));
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "OkToSend: TRUE\n", "OkToSend: FALSE\n", "Unk: C8AB\n",
                           "ZelvoDemo: Ephemeris data rec'd SVID:7\n",
                           "ZelvoDemo: Ephemeris Data contains invalid SVID\n"}));
  EXPECT_EQ(zelvo::CollectionStore::Instance().ephemeris[6][0], 42);
  EXPECT_EQ(doc.viewTexts, std::vector<std::string>{"Unk: C8AB"});  // live and not paused

  const std::string v = "ZLV-TEST 1.0";
  Bytes sw = {6};
  sw.insert(sw.end(), v.begin(), v.end());
  sw.push_back(0);
  Main().Receive(zelvo::test::Frame(sw));
  EXPECT_EQ(doc.versions, std::vector<std::string>{v});
}

TEST_F(SourcesTest, AlmanacTableIsClearedBySvOneAndCompletedBySv32) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  auto& store = zelvo::CollectionStore::Instance();
  // Row 5 (SVID 6) is never sent, so its reset to 0 shows that SVID 1 cleared the whole table.
  store.almanac[5][0] = 99;
  store.pendingAlmanacPath = "out.alm";
  for (int sv : {1, 2, 32}) {
    Bytes alm(30, 0);
    alm[0] = 14;
    alm[1] = static_cast<std::uint8_t>(sv);
    alm[2] = 0xFF;
    // Bytes 2 and 3 are read as a big-endian signed word: 0xFF then 0xFE.
    alm[3] = 0xFE;  // -2
    Main().Receive(zelvo::test::Frame(alm));
  }
  EXPECT_EQ(store.almanac[5][0], 0);
  EXPECT_EQ(store.almanac[0][0], -2);
  EXPECT_EQ(store.almanac[31][0], -2);
  // SVID 32 completes the table while pendingAlmanacPath is set, which gives exactly one done
  // notice.
  EXPECT_EQ(std::count(doc.notifications.begin(), doc.notifications.end(), kNotifyAlmanacDone),
            1);
  // The store is a process-wide singleton, so the path is cleared for the tests that follow.
  store.pendingAlmanacPath.clear();
}

TEST_F(SourcesTest, NmeaHookRunsOncePerRunOfSentencesAndOkToSendSentenceIsLogged) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  Main().Receive(zelvo::test::Text("$GPGGA,1*00\r\n$GPRMC,2*00\r\n$rova150,0*00\r\n"));
  // Three back-to-back sentences form one run, so the hook fires once; the $rova150 sentence
  // carries OkToSend and logs FALSE for its 0.
  EXPECT_EQ(doc.nmeaHooks, 1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"OkToSend: FALSE\n"});
  Main().Receive(zelvo::test::Frame({11, 0x86, 0}));
  Main().Receive(zelvo::test::Text("$GPGGA,1*00\r\n"));
  EXPECT_EQ(doc.nmeaHooks, 2);
}

class RecordingDialog : public IReplyDialog {
 public:
  std::vector<int> replies;  // MID of each reply, -1 for none
  std::vector<std::string> statuses;
  // A null reply, recorded as -1, is how a timed-out wait reaches the dialog.
  void OnReply(const CData* reply) override { replies.push_back(reply ? reply->mid : -1); }
  void ShowStatus(const char* text) override { statuses.emplace_back(text); }
};

TEST_F(SourcesTest, PendingReplyOpensItsDialogOnArrivalOrWhenTimeRunsOut) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  RecordingDialog answered, silent;
  meas.ExpectReply(0, 7, -1, &answered);
  meas.ExpectReply(1, 19, -1, &silent);
  meas.TickPendingReplies();
  Main().Receive(zelvo::test::Frame({7, 0, 1}));
  // Arrival alone does not call the dialog; the next tick delivers the reply and zeroes slot 0's
  // countdown.
  EXPECT_TRUE(answered.replies.empty());
  meas.TickPendingReplies();
  EXPECT_EQ(answered.replies, std::vector<int>{7});
  EXPECT_EQ(meas.Countdown(0), 0);
  for (int i = 0; i < 57; ++i) meas.TickPendingReplies();
  EXPECT_TRUE(silent.replies.empty());
  // 1 + 1 + 57 ticks came before, so the timeout falls on tick 60.
  meas.TickPendingReplies();  // the sixtieth tick
  EXPECT_EQ(silent.replies, std::vector<int>{-1});
}

TEST_F(SourcesTest, RepeatingPollWaitsForOkToSendAndRepeatsUntilAnswered) {
  Configure(CDataSrcSettings{});
  ASSERT_EQ(meas.Open(), 1);
  RecordingDialog dlg;
  meas.StartRepeatingPoll(&dlg);
  // The tick argument is the OkToSend state: false holds the poll back, and true lets the first
  // {152, 0} out.
  meas.TickRepeatingPoll(false);
  EXPECT_TRUE(Main().sent.empty());
  meas.TickRepeatingPoll(true);
  ASSERT_EQ(Main().sent.size(), 1u);
  EXPECT_EQ(Main().sent[0], (Bytes{152, 0}));
  for (int i = 0; i < 60; ++i) meas.TickRepeatingPoll(true);
  EXPECT_EQ(Main().sent.size(), 2u);  // sent again after 60 ticks
  Bytes nav(65, 0);
  nav[0] = 19;
  Main().Receive(zelvo::test::Frame(nav));
  meas.TickRepeatingPoll(true);
  // A MID 19 reply ends the poll on the next tick: state 0, the dialog gets 19, and the last
  // status reports done.
  EXPECT_EQ(meas.RepeatingPollState(), 0);
  EXPECT_EQ(dlg.replies, std::vector<int>{19});
  EXPECT_EQ(dlg.statuses.front(),
            "Status: Waiting for receiver to respond before requesting APM data.");
  EXPECT_EQ(dlg.statuses.back(), "Status: Done Polling.");
}

}  // namespace
