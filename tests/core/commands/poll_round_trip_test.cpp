// The receiver's almanac and ephemeris replies, through the store and the
// files that Poll Almanac / Poll Ephemeris write, back to the messages that
// Set Almanac / Set Ephemeris send: the words must come back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/almanac_upload.h"
#include "core/fakes.h"
#include "core/frames.h"
#include "core/settings/temp_dir.h"
#include "output/collection.h"
#include "output/collection_file.h"
#include "transport/rxframer.h"
#include "transport/src_data.h"
#include "transport/src_meas.h"

namespace {

using zelvo::test::Bytes;
constexpr std::time_t kJan8th2009Noon = 1231416000;

// A source that decodes received frames and runs the shared side effects.
class ReplySource : public CSrcData, public IRxFramerHost {
 public:
  explicit ReplySource(CSrcMeas* owner) : CSrcData(owner, "replies") { m_Framer.Reset(false); }
  void Receive(const Bytes& payload) {
    const Bytes frame = zelvo::test::Frame(payload);
    m_Framer.ProcessReceivedData(frame.data(), static_cast<long>(frame.size()));
  }
  void BinarySideEffects(CData&) override { RunBinarySideEffects(true); }

 private:
  CRxFramer m_Framer{m_Data, *this};
};

class PollRoundTrip : public ::testing::Test {
 protected:
  zelvo::test::TempDir dir;
  zelvo::test::RecordingDocument doc;
  zelvo::test::RecordingLog log;
  zelvo::test::RecordingPrompt prompt;
  CSrcMeas meas{SourceServices{nullptr, &doc, &log, &prompt}};
  ReplySource source{&meas};
  zelvo::CollectionStore& store = zelvo::CollectionStore::Instance();

  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  void TearDown() override { store = zelvo::CollectionStore{}; }

  // Words of every value range, high bit set in many.
  static std::uint16_t Word(int sv, int w) {
    return static_cast<std::uint16_t>(sv * 2011 + w * 4099);
  }
};

TEST_F(PollRoundTrip, AlmanacRepliesComeBackAsOneSetAlmanacMessage) {
  store.pendingAlmanacPath = dir.File("almanac.alm");
  Bytes expected = {130};
  for (int sv = 1; sv <= 32; ++sv) {
    Bytes reply = {14, static_cast<std::uint8_t>(sv)};
    for (int w = 0; w < 14; ++w) zelvo::test::Put16(reply, Word(sv, w));
    expected.insert(expected.end(), reply.begin() + 2, reply.end());
    source.Receive(reply);
  }
  ASSERT_EQ(std::count(doc.notifications.begin(), doc.notifications.end(), kNotifyAlmanacDone), 1);

  const auto written = zelvo::WritePendingAlmanacFile(store, kJan8th2009Noon);
  ASSERT_TRUE(written.written) << written.message;
  const auto loaded = zelvo::LoadAlmanacFile(dir.File("almanac.alm"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  ASSERT_EQ(loaded.payloads.size(), 1u);
  EXPECT_EQ(loaded.payloads[0], expected);
}

TEST_F(PollRoundTrip, EphemerisRepliesComeBackOneMessagePerSatellite) {
  store.ephemeris[20][0] = 21;  // left over from an earlier poll
  store.ClearEphemeris();       // as the ephemeris poll does
  store.pendingEphemerisPath = dir.File("ephemris.eph");
  std::vector<Bytes> expected;
  for (int sv : {5, 12, 30}) {
    Bytes reply = {15, static_cast<std::uint8_t>(sv)};
    zelvo::test::Put16(reply, static_cast<unsigned>(sv));  // the first word repeats the SV
    for (int w = 1; w < 45; ++w) zelvo::test::Put16(reply, Word(sv, w));
    Bytes message = {149};
    message.insert(message.end(), reply.begin() + 2, reply.end());
    expected.push_back(message);
    source.Receive(reply);
  }

  const auto written = zelvo::WritePendingEphemerisFile(store, kJan8th2009Noon);
  ASSERT_TRUE(written.written) << written.message;
  const auto loaded = zelvo::LoadEphemerisFile(dir.File("ephemris.eph"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.payloads, expected);
}

}  // namespace
