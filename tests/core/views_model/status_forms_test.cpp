/*
 * Checks the text that two status forms and an ephemeris panel show, by feeding records to
 * CDgpsModel, TimingFieldsFrom, UtcOffsetText, MaskBitsText and CEphInfoModel and comparing the
 * strings they return. CDgpsModel keeps state between calls: the latest DGPS status decides
 * whether an SBAS status is accepted, kept or cleared. CEphInfoModel reads each message out of a
 * shared CData store. It also shares a resend counter with its caller, which both OnMessage and
 * SetResend change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "messages/cdata.h"
#include "views_model/dgps_timing_model.h"
#include "views_model/eph_info_model.h"

namespace {

using namespace zelvo::views;

// Two filled rows and the rest zero. Row 0's correction -1234 reads "-12.34", so corrections show
// in hundredths with an explicit sign, and an empty row reads "+0.00".
zelvo::DgpsStatusRecord Dgps(int source) {
  zelvo::DgpsStatusRecord r{};
  r.mid = 27;
  r.source = static_cast<std::uint8_t>(source);
  r.svid[0] = 4;
  r.correction[0] = -1234;
  r.age[0] = 7;
  r.svid[1] = 17;
  r.correction[1] = 250;
  r.age[1] = 12;
  return r;
}

TEST(DgpsView, SourceNames) {
  const char* const names[] = {"None",
                               "SBAS channel",
                               "External RTCM data (serial port B)",
                               "Internal DGPS beacon receiver",
                               "Software",
                               "Error",
                               "Error"};
  // Sources 5 and 6 both read "Error", so those values get no name of their own.
  for (int source = 0; source <= 6; ++source) EXPECT_STREQ(DgpsSourceName(source), names[source]);
}

TEST(DgpsView, RowsAndAgesForSourcesOtherThanTheBeacon) {
  // Source 3 is left out because the beacon blanks the ages, as the next test shows. Source 9 lies
  // past the named range yet gives the same rows.
  for (int source : {0, 1, 2, 4, 9}) {
    CDgpsModel m;
    m.OnDgpsStatus(Dgps(source));
    const DgpsFields& f = m.Fields();
    EXPECT_EQ(f.prn[0], "4");
    EXPECT_EQ(f.correction[0], "-12.34");
    EXPECT_EQ(f.correction[1], "+2.50");
    EXPECT_EQ(f.correction[2], "+0.00");
    EXPECT_EQ(f.age[0], "7");
    EXPECT_EQ(f.age[1], "12");
    EXPECT_EQ(f.beaconLocked, "");
  }
}

TEST(DgpsView, BeaconLockedAutomaticAndNotLocked) {
  struct Case {
    int status;
    const char *locked, *freq, *bitRate, *magnitude, *strength, *snr;
  };
  // Status bit 0 gives Yes/No and gates magnitude, strength and SNR, which stay blank when not
  // locked. Bit 1 appends "(auto)" to frequency and bit rate; without it a trailing space remains.
  // 305000 reads 305.000, in thousandths.
  const Case cases[] = {
      {3, "Yes", "305.000 (auto)", "100 (auto)", "-70000", "57", "21"},
      {1, "Yes", "305.000 ", "100 ", "-70000", "57", "21"},
      {2, "No", "305.000 (auto)", "100 (auto)", "", "", ""},
      {0, "No", "305.000 ", "100 ", "", "", ""},
  };
  for (const Case& c : cases) {
    zelvo::DgpsStatusRecord r = Dgps(3);
    r.beaconStatus = static_cast<std::uint8_t>(c.status);
    r.beaconFreq = 305000;
    r.beaconBitRate = 100;
    r.beaconMagnitude = -70000;
    r.beaconStrength = 57;
    r.beaconSnr = 21;
    CDgpsModel m;
    m.OnDgpsStatus(r);
    const DgpsFields& f = m.Fields();
    EXPECT_EQ(f.source, "Internal DGPS beacon receiver");
    EXPECT_EQ(f.beaconLocked, c.locked) << c.status;
    EXPECT_EQ(f.beaconFreq, c.freq) << c.status;
    EXPECT_EQ(f.beaconBitRate, c.bitRate) << c.status;
    EXPECT_EQ(f.beaconMagnitude, c.magnitude) << c.status;
    EXPECT_EQ(f.beaconStrength, c.strength) << c.status;
    EXPECT_EQ(f.beaconSnr, c.snr) << c.status;
    EXPECT_EQ(f.age[0], "") << "the beacon has no ages";
    EXPECT_EQ(f.prn[1], "17");
  }
}

TEST(DgpsView, SbasStatusTexts) {
  struct Case {
    int prn, mode, timeout, flags;
    const char *prnText, *modeText, *timeoutText, *health, *correction;
  };
  // In these cases flag bit 0 marks the timeout "(user)", bit 1 turns health OFF, bit 2 turns
  // correction OFF, and bit 3 drops "(auto)" from the PRN text. Any nonzero mode reads Integrity,
  // and PRN 124 gets no system name.
  const Case cases[] = {
      {122, 1, 18, 0x00, "122:WAAS (auto)", "Integrity", "18 (default)", "ON", "ON"},
      {120, 0, 30, 0x0F, "120:EGNOS", "Testing", "30 (user)", "OFF", "OFF"},
      {131, 0, 0, 0x08, "131:EGNOS", "Testing", "0 (default)", "ON", "ON"},
      {134, 0, 0, 0x02, "134:WAAS (auto)", "Testing", "0 (default)", "OFF", "ON"},
      {129, 2, 5, 0x04, "129:MSAS (auto)", "Integrity", "5 (default)", "ON", "OFF"},
      {137, 0, 5, 0x01, "137:MSAS (auto)", "Testing", "5 (user)", "ON", "ON"},
      {124, 0, 5, 0x08, "124", "Testing", "5 (default)", "ON", "ON"},
  };
  for (const Case& c : cases) {
    CDgpsModel m;
    // Source 1 has to come first, or OnSbasStatus refuses the record.
    m.OnDgpsStatus(Dgps(1));
    const zelvo::SbasStatusRecord r{
        50,
        {static_cast<std::uint8_t>(c.prn), static_cast<std::uint8_t>(c.mode),
         static_cast<std::uint8_t>(c.timeout), static_cast<std::uint8_t>(c.flags)}};
    ASSERT_TRUE(m.OnSbasStatus(r));
    const DgpsFields& f = m.Fields();
    EXPECT_EQ(f.sbasPrn, c.prnText);
    EXPECT_EQ(f.sbasMode, c.modeText) << c.prn;
    EXPECT_EQ(f.sbasTimeout, c.timeoutText) << c.prn;
    EXPECT_EQ(f.sbasHealth, c.health) << c.prn;
    EXPECT_EQ(f.sbasCorrection, c.correction) << c.prn;
  }
}

// OnSbasStatus returns false and leaves the fields empty unless the latest DGPS status had source
// 1. A repeated source 1 keeps the SBAS fields, and source 0 clears them.
TEST(DgpsView, SbasStatusOnlyWhileTheSourceIsSbasAndClearedByOtherSources) {
  CDgpsModel m;
  const zelvo::SbasStatusRecord r{50, {122, 1, 18, 0}};
  EXPECT_FALSE(m.OnSbasStatus(r)) << "before any MID 27";
  m.OnDgpsStatus(Dgps(2));
  EXPECT_FALSE(m.OnSbasStatus(r));
  EXPECT_EQ(m.Fields().sbasPrn, "");
  m.OnDgpsStatus(Dgps(1));
  EXPECT_TRUE(m.OnSbasStatus(r));
  m.OnDgpsStatus(Dgps(1));
  EXPECT_EQ(m.Fields().sbasPrn, "122:WAAS (auto)") << "SBAS fields stay with the SBAS source";
  m.OnDgpsStatus(Dgps(0));
  EXPECT_EQ(m.Fields().sbasPrn, "");
}

TEST(TimingView, FieldsOfThePpsTime) {
  struct Case {
    int hour, minute, second, day, month, year, offsetInt;
    std::uint32_t frac;
    int status;
    TimingFields f;
  };
  // Status bit 1 picks UTC over GPS in the fifth text. The fourth and sixth texts are True for
  // 0x05 and 0x07 and False for 0x00, so they follow bits 0 and 2. A second of 60 passes through
  // unchanged.
  const Case cases[] = {
      {9,
       5,
       3,
       1,
       6,
       2025,
       18,
       0,
       0x07,
       {"09:05:03", "01/06/2025", "18 s", "True", "UTC Time Reported", "True"}},
      {23,
       59,
       60,
       31,
       12,
       1999,
       13,
       500000000,
       0x00,
       {"23:59:60", "31/12/1999", "13.5 s", "False", "GPS Time Reported", "False"}},
      // The integer part is an unsigned 16-bit number.
      {0,
       0,
       0,
       1,
       1,
       2000,
       -1,
       1,
       0x05,
       {"00:00:00", "01/01/2000", "65535.000000001 s", "True", "GPS Time Reported", "True"}},
  };
  for (const Case& c : cases) {
    zelvo::PpsTimeRecord r{};
    r.mid = 52;
    r.hour = static_cast<std::uint8_t>(c.hour);
    r.minute = static_cast<std::uint8_t>(c.minute);
    r.second = static_cast<std::uint8_t>(c.second);
    r.day = static_cast<std::uint8_t>(c.day);
    r.month = static_cast<std::uint8_t>(c.month);
    r.year = static_cast<std::uint16_t>(c.year);
    // The -1 of the third case wraps in the int16 field and reads back as 65535.
    r.utcOffsetInt = static_cast<std::int16_t>(c.offsetInt);
    r.utcOffsetFrac = c.frac;
    r.status = static_cast<std::uint8_t>(c.status);
    EXPECT_EQ(TimingFieldsFrom(r), c.f) << c.f.time;
  }
}

TEST(TimingView, UtcOffsetIsAPlainValueWithItsUnit) {
  struct Case {
    std::uint16_t seconds;
    std::uint32_t nanoseconds;
    const char* text;
  };
  // The nanoseconds are written to nine places with trailing zeros trimmed, and the point is
  // dropped when nothing remains: 250000000 gives ".25", 0 gives none.
  const Case cases[] = {
      {18, 0, "18 s"},
      {0, 0, "0 s"},
      {13, 500000000, "13.5 s"},
      {18, 1, "18.000000001 s"},
      {10, 250000000, "10.25 s"},
      {65535, 999999999, "65535.999999999 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(UtcOffsetText(c.seconds, c.nanoseconds), c.text);
}

TEST(EphInfoView, MaskBits) {
  // Bits run from bit 31 down in groups of four; 0x0F0000A5 gives 0000 1111 for the top byte and
  // 1010 0101 for the bottom.
  EXPECT_EQ(MaskBitsText(0), "0000 0000 0000 0000 0000 0000 0000 0000");
  EXPECT_EQ(MaskBitsText(0x80000001u), "1000 0000 0000 0000 0000 0000 0000 0001");
  EXPECT_EQ(MaskBitsText(0x0F0000A5u), "0000 1111 0000 0000 0000 0000 1010 0101");
}

// One store and one resend counter last for the whole test. Each helper overwrites only the fields
// its message id uses, so fields from earlier calls stay in the store.
class EphInfoTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CEphInfoModel model;
  int resend = 0;

  void Request(double at, std::uint32_t tow, std::uint32_t mask) {
    store->mid = 56;
    store->sid = 1;
    store->eeRequest = {56, 1, 3, 2347, tow, mask};
    model.OnMessage(*store, at, resend);
  }
  void Other(double at) {
    store->mid = 4;
    store->sid = 0;
    model.OnMessage(*store, at, resend);
  }
  // nlSvState is zeroed before svid and flag are set, so no earlier call leaves values behind.
  void SvState(int svid, int flag) {
    store->mid = 30;
    store->nlSvState = {};
    store->nlSvState.svid = static_cast<std::uint8_t>(svid);
    store->nlSvState.ephemerisFlag = static_cast<std::uint8_t>(flag);
    model.OnMessage(*store, 0, resend);
  }
};

TEST_F(EphInfoTest, InitialLabels) {
  const EphInfoTexts& t = model.Texts();
  EXPECT_EQ(t.request, "Request Eph:");
  EXPECT_EQ(t.mask, "");
  EXPECT_EQ(t.timeSince, "Time Since Last Request Eph:");
  EXPECT_EQ(t.status, "Status:");
  EXPECT_EQ(t.flagRows[0], "SV 01:");
  EXPECT_EQ(t.pollRows[31], "SV 32:");
}

TEST_F(EphInfoTest, RequestAndTheTimeSinceIt) {
  Request(100, 4567, 0x00000011u);
  // The Tow shown is ten times the field, so 4567 reads 45670; the mask follows in hex and then as
  // MaskBitsText gives it.
  EXPECT_EQ(model.Texts().request, "Request Eph: TimeValid=3, GPS Week=2347, GPS Tow=45670");
  EXPECT_EQ(model.Texts().mask, "EPH Mask=0x11 (0000 0000 0000 0000 0000 0000 0001 0001)");
  EXPECT_EQ(model.Texts().timeSince, "Time Since Last Request Eph: 00:00:00");
  struct Case {
    double after;
    const char* text;
  };
  // Time is counted from the request at 100. 10861.9 s reads 03:01:01 with the fraction cut off,
  // and 90005 s reads 01:00:05, so hours wrap at 24.
  const Case cases[] = {{1200, "Time Since Last Request Eph: 00:20:00"},
                        {3 * 3600 + 61.9, "Time Since Last Request Eph: 03:01:01"},
                        {25 * 3600 + 5, "Time Since Last Request Eph: 01:00:05"}};
  for (const Case& c : cases) {
    Other(100 + c.after);
    EXPECT_EQ(model.Texts().timeSince, c.text);
  }
  // After ClearRequest, later messages show the bare labels again.
  model.ClearRequest();
  Other(5000);
  EXPECT_EQ(model.Texts().timeSince, "Time Since Last Request Eph:") << "no request seen";
  EXPECT_EQ(model.Texts().request, "Request Eph:");
}

TEST_F(EphInfoTest, EphemerisFlagsBySvAndClear) {
  // Rows are indexed by svid minus one; svid 0 and 33 change nothing, and Flag returns -1 for an
  // SV with no stored flag.
  SvState(5, 0x11);
  SvState(32, 0x01);
  SvState(0, 0x22);  // outside 1..32: ignored
  SvState(33, 0x22);
  EXPECT_EQ(model.Texts().flagRows[4], "SV 05:  0x11 ");
  EXPECT_EQ(model.Texts().flagRows[31], "SV 32:  0x01 ");
  EXPECT_EQ(model.Texts().flagRows[0], "SV 01:");
  EXPECT_EQ(model.Flag(5), 0x11);
  EXPECT_EQ(model.Flag(1), -1);
  model.ClearFlagRows();
  EXPECT_EQ(model.Texts().flagRows[4], "SV 05:");
  EXPECT_EQ(model.Flag(5), -1);
}

TEST_F(EphInfoTest, PollResponseRows) {
  store->mid = 56;
  store->sid = 3;
  store->ephState = {};
  // A row prints the second value in hex, the third as four zero-padded digits and the fourth as
  // six. Svid 40 lies outside 1..32 and fills no row.
  store->ephState.entry[0] = {7, 0x03, 2347, 4500, 0x01, 2};
  store->ephState.entry[1] = {40, 0x03, 2347, 4500, 0x01, 2};  // ignored
  store->ephState.entry[2] = {32, 0x00, 12, 7, 0x00, 0};
  model.OnMessage(*store, 0, resend);
  EXPECT_EQ(model.Texts().pollRows[6], "SV 07:  0x03  2347  004500 0x01  2 Day(s)");
  EXPECT_EQ(model.Texts().pollRows[31], "SV 32:  0x00  0012  000007 0x00  0 Day(s)");
  EXPECT_EQ(model.Texts().pollRows[0], "SV 01:");
  model.ClearPollRows();
  EXPECT_EQ(model.Texts().pollRows[6], "SV 07:");
}

TEST_F(EphInfoTest, ResendUntilAcknowledged) {
  // SetResend(true) sets the shared counter to 2, and the tick shows only once a message has been
  // processed.
  model.SetResend(true, resend);
  EXPECT_EQ(resend, 2);
  Other(0);
  EXPECT_TRUE(model.Texts().resendTicked);

  store->mid = 56;
  store->sid = 255;
  // This acknowledgement differs from the matching one only in its last member, 1 instead of 255,
  // and changes neither status nor counter.
  store->eeAck = {56, 255, 232, 1};
  model.OnMessage(*store, 0, resend);
  EXPECT_EQ(model.Texts().status, "Status:") << "an acknowledgement of another command";
  EXPECT_EQ(resend, 2);

  // The matching acknowledgement sets the status text, clears the tick and zeroes the counter. The
  // status then stays through later messages.
  store->eeAck = {56, 255, 232, 255};
  model.OnMessage(*store, 0, resend);
  EXPECT_EQ(model.Texts().status, "Status: Disable Broadcast Eph ACK rcvd.");
  EXPECT_FALSE(model.Texts().resendTicked);
  EXPECT_EQ(resend, 0) << "the repetition stops with the acknowledgement";
  Other(1);
  EXPECT_FALSE(model.Texts().resendTicked);
  EXPECT_EQ(model.Texts().status, "Status: Disable Broadcast Eph ACK rcvd.");

  // The state set elsewhere (the Disable command) shows as a ticked box.
  resend = 2;
  // A counter made nonzero outside the model ticks the box on the next message and resets the
  // status to its bare label.
  Other(2);
  EXPECT_TRUE(model.Texts().resendTicked);
  EXPECT_EQ(model.Texts().status, "Status:");
  model.SetResend(false, resend);
  EXPECT_EQ(resend, 0);
}

}  // namespace
