/*
 * Tests for the signal view: the row layout and chart geometry derived from the client size,
 * pointer hit-testing for tooltips, the heading labels and row texts, and the models that decide
 * when the view redraws and in which colour each satellite appears. CSignalModel is fed messages
 * from a CData store one at a time. Binary tracker (MID 4) and navigation (MID 2 or 1) messages,
 * ephemeris state (MID 30) and NMEA text (MID 255) each change its rows, and OnMessage says what
 * to draw. CTrackerSignalModel does the same for MID 68 tracker blocks, and the colour rules are
 * also tested on their own functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "messages/cdata.h"
#include "views_model/signal_layout.h"
#include "views_model/signal_model.h"

namespace {

using namespace zelvo::views;

TEST(SignalLayout, RowsAndChartsFollowTheClientSize) {
  const SignalLayout l = LayoutSignalView(452, 350);
  // At 350 pixels high the twelve rows are 26 pixels apart starting at 30, each 22 pixels high, so
  // row 11 starts at 30 + 11 × 26 = 316.
  EXPECT_EQ(l.pitch, 26);
  const SignalRowGeometry& r0 = l.rows[0];
  const SignalRowGeometry& r11 = l.rows[11];
  EXPECT_EQ(r0.top, 30);
  EXPECT_EQ(r0.bottom, 51);
  EXPECT_EQ(r0.h, 22);
  EXPECT_EQ(r11.top, 30 + 11 * 26);
  EXPECT_EQ(r0.s, 4);
  // The chart is wg = 202 pixels wide and ends at 412, so it starts at 210; its five boxes are wc
  // = 41 wide and placed 40 apart, so neighbours share a border line.
  EXPECT_EQ(r0.wg, 202);
  EXPECT_EQ(r0.wc, 41);
  EXPECT_EQ(r0.w4, 161);
  EXPECT_EQ(r0.graphRight, 412);
  // Text columns start at 5 and step by 41.
  EXPECT_EQ(r0.textX, (std::array<int, 5>{5, 46, 87, 128, 169}));
  EXPECT_EQ(l.scaleFontHeight, 7);
  EXPECT_EQ(l.minTrackWidth, 210);
  // The scale font grows with the view's height, from 7 at 350 to 15 at 1000.
  EXPECT_EQ(LayoutSignalView(452, 1000).scaleFontHeight, 15);

  // The newest cycle's samples sit inside the last box.
  EXPECT_EQ(r0.BoxX(4), 160);
  // Samples are s = 4 pixels apart, starting three pixels into box 4, so the tenth is at 163 + 9 ×
  // 4 = 199, inside the box's 40-pixel span from 160.
  EXPECT_EQ(r0.SampleX(0), 163);
  EXPECT_EQ(r0.SampleX(9), 199);
  EXPECT_LT(r0.SampleX(9), r0.BoxX(4) + r0.wc - 1);
}

// What the pointer is over, for the tooltips: a 452 x 368 view has the
// legend strip at 350 and the rows of a 452 x 350 layout above it.
TEST(SignalLayout, PointerSpots) {
  // The legend strip takes the bottom 18 pixels, and its top is clamped at 0 for views shorter
  // than that.
  const int legendTop = SignalLegendTop(368);
  EXPECT_EQ(legendTop, 350);
  EXPECT_EQ(SignalLegendTop(10), 0) << "never above the view";
  const SignalLayout l = LayoutSignalView(452, legendTop);
  // Each hit names a spot, a row and a column, with -1 for none; an empty hit means nothing with a
  // tooltip.
  const struct {
    const char* name;
    int x, y;
    SignalHit hit;
  } cases[] = {
      {"above the labels", 20, 5, {}},
      {"SV label", 10, 20, {SignalSpot::kHeading, -1, 0}},
      {"St label", 50, 20, {SignalSpot::kHeading, -1, 1}},
      {"C/No label", 200, 20, {SignalSpot::kHeading, -1, 4}},
      {"cycle labels", 300, 20, {SignalSpot::kHeading, -1, 5}},
      {"first row's SV", 10, 31, {SignalSpot::kRowText, 0, 0}},
      {"first row's state", 50, 40, {SignalSpot::kRowText, 0, 1}},
      {"gap below the first row", 150, 54, {SignalSpot::kRowText, 0, 3}},
      {"second row's C/No", 180, 57, {SignalSpot::kRowText, 1, 4}},
      {"last row's chart", 300, 30 + 11 * 26 + 3, {SignalSpot::kRowChart, 11, -1}},
      {"scale figures", 420, 40, {SignalSpot::kScale, 0, -1}},
      {"left margin", 2, 40, {}},
      {"legend", 10, 360, {SignalSpot::kLegend, -1, -1}},
      {"right of the view", 452, 40, {}},
  };
  // y 54 lies between row 0's bottom at 51 and row 1's top at 56, and the test expects it to count
  // as row 0.
  for (const auto& c : cases) EXPECT_EQ(HitSignalView(l, legendTop, c.x, c.y), c.hit) << c.name;

  // Too narrow for a chart: the chart's place is nothing.
  const SignalLayout narrow = LayoutSignalView(250, legendTop);
  // At 250 pixels wide s is 0, so there is no chart, and both the chart's area and the heading
  // above it give nothing.
  EXPECT_EQ(HitSignalView(narrow, legendTop, 230, 40), SignalHit{});
  EXPECT_EQ(HitSignalView(narrow, legendTop, 230, 20), SignalHit{});
}

TEST(SignalLayout, ChartWidthStepsWithWholePixelsPerSample) {
  struct Case {
    int width;
    int s;
    bool chart;
  };
  // s is whole pixels per sample; 290 is the narrowest width with s = 1, the chart appears only
  // when s is at least 1, and s goes negative for narrow views rather than stopping at 0.
  const Case cases[] = {{300, 1, true},   {290, 1, true}, {289, 0, false}, {240, 0, false},
                        {100, -2, false}, {349, 2, true}, {0, -4, false}};
  for (const Case& c : cases) {
    const SignalRowGeometry r = LayoutSignalView(c.width, 350).rows[0];
    EXPECT_EQ(r.s, c.s) << c.width;
    EXPECT_EQ(r.HasChart(), c.chart) << c.width;
  }
  // At height 60 the rows are two pixels high, too little for a chart whatever the width.
  EXPECT_FALSE(LayoutSignalView(452, 60).rows[0].HasChart()) << "rows two pixels high";
}

TEST(SignalLayout, ScaleRunsFrom15AtTheBottomTo50AtTheTop) {
  const SignalRowGeometry r = LayoutSignalView(452, 350).rows[0];  // h = 22
  EXPECT_EQ(r.SampleY(15), r.h - 3);
  EXPECT_EQ(r.SampleY(50), 1);
  // The scale maps 15 to 50 onto h - 4 = 18 pixels above a 3-pixel bottom margin: for 32, 17 / 35
  // × 18 = 8.74 truncates to 8, so y = 22 - 11 = 11.
  EXPECT_EQ(r.SampleY(32), 22 - (static_cast<int>(17.0 / 35 * 18) + 3));
  // Values outside 15 to 50 are not clamped and land outside the chart.
  EXPECT_GT(r.SampleY(0), r.h - 3) << "below the scale: outside the chart";
  EXPECT_LT(r.SampleY(60), 1);
}

TEST(SignalLayout, LabelsSitAboveTheFirstRow) {
  const std::vector<SignalLabel> labels = SignalLabels(LayoutSignalView(452, 350));
  ASSERT_EQ(labels.size(), 11u);
  const char* texts[] = {"SV", "St", "Az", "El", "C/No", "-5 cycle", "-4", "-3", "-2", "-1", "0"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].text, texts[i]);
    EXPECT_EQ(labels[i].y, 10);
    EXPECT_EQ(labels[i].h, 20);
  }
  // textX[4] is 169, and a quarter of the 41-pixel column, 10, moves C/No left.
  EXPECT_EQ(labels[4].x, 169 - 10) << "C/No moved left by a quarter column";
  // Cycle labels start at the chart's left edge, 210, and step by the box pitch of 40.
  EXPECT_EQ(labels[5].x, 210);
  EXPECT_EQ(labels[8].x, 210 + 3 * 40) << "-2 over box 3";
  // "0" is right-aligned, so it ends at 210 + 160 + 41 = 411, the last box's right edge.
  EXPECT_EQ(labels[10].x + labels[10].w, 210 + 4 * 40 + 41) << "0 ends at the chart's end";
  EXPECT_TRUE(labels[10].alignRight);
  EXPECT_EQ(SignalLabels(LayoutSignalView(250, 350)).size(), 5u) << "no chart, no cycle labels";
}

TEST(SignalLayout, RowTextsArePaddedToCoverOlderText) {
  zelvo::TrackerChannel ch{};
  ch.svid = 5;
  ch.state = 0x1BF;
  // Azimuth 67 × 1.5 = 100.5 and elevation 91 / 2 = 45.5, both shown truncated.
  ch.azimuth = 67;    // 100.5 degrees
  ch.elevation = 91;  // 45.5 degrees
  ch.avgCno = 7;
  const auto texts = SignalRowTexts(ch);
  // Each field is padded with spaces to a fixed width so it paints over a longer value drawn
  // earlier; the SV is right-aligned in three characters, the state is in hex and the C/No is two
  // digits with a leading zero.
  EXPECT_EQ(texts[0], "  5       ");
  EXPECT_EQ(texts[1], "1BF       ");
  EXPECT_EQ(texts[2], "100       ");
  EXPECT_EQ(texts[3], "45        ");
  EXPECT_EQ(texts[4], "07 ");
}

// A store that the tests fill message by message.
class SignalModelTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> store = std::make_unique<CData>();
  CSignalModel model{0};

  // Channel 0 gets the given SV and C/No, channel 1 is always SV 40 with C/No 35, and the other
  // channels stay zero.
  SignalAction Tracker(std::int64_t now, std::uint8_t svid = 5, std::uint8_t cno = 40) {
    store->mid = 4;
    store->measTracker = {};
    store->measTracker.ch[0].svid = svid;
    store->measTracker.ch[0].avgCno = cno;
    store->measTracker.ch[1].svid = 40;
    store->measTracker.ch[1].avgCno = 35;
    return model.OnMessage(*store, now);
  }
  // Week 2347 and the time of week come through to ClockTime, and prn[3] = 5 marks SV 5 as used in
  // the fix.
  SignalAction Nav(std::int64_t now, std::uint8_t mode1 = 0x04) {
    store->mid = 2;
    store->measNav = {};
    store->measNav.mode1 = mode1;
    store->measNav.week = 2347;
    store->measNav.tow = 12345600;
    store->measNav.prn[3] = 5;
    return model.OnMessage(*store, now);
  }
  // MID 30 carries one satellite's ephemeris flag, stamped with now for the two-second window.
  void SvState(std::int64_t now, std::uint8_t svid, std::uint8_t flag) {
    store->mid = 30;
    store->nlSvState.svid = svid;
    store->nlSvState.ephemerisFlag = flag;
    model.OnMessage(*store, now);
  }
  SignalAction Text(const char* text) {
    store->mid = 255;
    store->SetText(text, static_cast<int>(std::strlen(text)));
    return model.OnMessage(*store, 0);
  }
};

TEST_F(SignalModelTest, NavigationDrawsOncePerTracker) {
  // A draw needs a tracker message since the last draw, and MID 1 draws under the same rule as MID
  // 2.
  EXPECT_EQ(Nav(0), SignalAction::kNone) << "no tracker yet";
  EXPECT_EQ(Tracker(0), SignalAction::kNone);
  EXPECT_EQ(Nav(0), SignalAction::kDrawBinary);
  EXPECT_EQ(Nav(0), SignalAction::kNone) << "second MID 2 without a MID 4";
  EXPECT_EQ(Tracker(0), SignalAction::kNone);
  store->mid = 1;
  EXPECT_EQ(model.OnMessage(*store, 0), SignalAction::kDrawBinary) << "MID 1 draws as well";

  const SignalRows& rows = model.Rows();
  EXPECT_FALSE(rows[0].clear);
  EXPECT_EQ(rows[0].channel.svid, 5);
  EXPECT_FALSE(rows[1].clear);
  // Only channels 0 and 1 have an SV, so rows 2 to 11 are cleared.
  for (int i = 2; i < 12; ++i) EXPECT_TRUE(rows[static_cast<std::size_t>(i)].clear) << i;
}

TEST_F(SignalModelTest, EphemerisFlagsTurnAUsedSatelliteMagentaForTwoSeconds) {
  // The flag is set at 1000 ms; at 3000 it is exactly 2000 ms old and still shows, and at 4000 it
  // is 3000 ms old and the colour goes back to green.
  SvState(1000, 5, 0x10);
  Tracker(1500);
  Nav(1500);
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kMagenta);
  Tracker(3000);
  Nav(3000);
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kMagenta) << "exactly two seconds: still set";
  Tracker(4000);
  Nav(4000);
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kGreen) << "three seconds after the last MID 30";

  SvState(5000, 5, 0x20);  // table B
  Tracker(5000);
  Nav(5000);
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kMagenta);
  // A later MID 30 without the 0x10 or 0x20 bits clears the flag at once, without waiting out the
  // window.
  SvState(5500, 5, 0x01);  // flags cleared by the receiver
  Tracker(5500);
  Nav(5500);
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kGreen);
}

TEST_F(SignalModelTest, ClockGetsTheTimeOfTheMessageBeingDrawn) {
  Tracker(0);
  Nav(0, 0x00);
  // Mode 1 of 0 leaves no time to give; with 0x04 the week and time of week of that navigation
  // message are passed on.
  EXPECT_FALSE(model.ClockTime().has_value()) << "mode 1 of 0: no time";
  Tracker(0);
  Nav(0, 0x04);
  ASSERT_TRUE(model.ClockTime().has_value());
  EXPECT_EQ(*model.ClockTime(), (GpsTimeStamp{2347, 12345600}));
}

TEST(SatColourRule, BinaryProtocolTable) {
  struct Case {
    const char* name;
    std::uint8_t svid;
    std::uint16_t state;
    std::uint8_t cno;
    bool used;
    std::uint8_t mode1;
    bool flagged;
    SatColour expected;
  };
  // The table's rules: mode 1 with 0x40 set gives blue even when used or flagged; used gives
  // green, or magenta with fresh ephemeris flags; zero C/No or state bit 8 gives red; an SBAS id
  // gives teal only when mode 1 has 0x80 set; any other satellite heard is blue.
  const Case cases[] = {
      {"used", 5, 0xBF, 40, true, 0x04, false, SatColour::kGreen},
      {"used with ephemeris flags", 5, 0xBF, 40, true, 0x04, true, SatColour::kMagenta},
      {"used, DOP exceeded, locked", 5, 0xBF, 40, true, 0x44, false, SatColour::kBlue},
      {"used, DOP exceeded, flags do not matter", 5, 0xBF, 40, true, 0x44, true, SatColour::kBlue},
      {"not used", 5, 0xBF, 40, false, 0x04, false, SatColour::kBlue},
      {"no C/No", 5, 0xBF, 0, false, 0x04, false, SatColour::kRed},
      {"state bit 8", 5, 0x1BF, 40, false, 0x04, false, SatColour::kRed},
      {"SBAS while differential", 40, 0xBF, 35, false, 0x84, false, SatColour::kTeal},
      {"SBAS otherwise", 40, 0xBF, 35, false, 0x04, false, SatColour::kBlue},
      {"SBAS without lock", 40, 0x1BF, 35, false, 0x84, false, SatColour::kRed},
      {"SBAS used", 40, 0xBF, 35, true, 0x84, false, SatColour::kGreen},
  };
  for (const Case& c : cases) {
    CEphemerisFlags flags(0);
    if (c.flagged) flags.OnSvState(c.svid, 0x10, 0);
    zelvo::MeasNavRecord nav{};
    nav.mode1 = c.mode1;
    // A satellite counts as used by appearing in the navigation message's PRN list; slot 7 is used
    // here, and slot 3 in the fixture.
    if (c.used) nav.prn[7] = c.svid;
    EXPECT_EQ(BinaryColour(c.svid, c.state, c.cno, nav, flags), c.expected) << c.name;
  }
}

TEST(SatColourRule, TrackerAndNmeaRules) {
  // The tracker rule ignores use in the fix: ids up to 32 are blue and from 33 teal, and state bit
  // 8 or a zero C/No gives red.
  EXPECT_EQ(TrackerColour(5, 0xBF, 40), SatColour::kBlue);
  EXPECT_EQ(TrackerColour(32, 0xBF, 40), SatColour::kBlue);
  EXPECT_EQ(TrackerColour(33, 0xBF, 40), SatColour::kTeal);
  EXPECT_EQ(TrackerColour(5, 0x100, 40), SatColour::kRed);
  EXPECT_EQ(TrackerColour(40, 0xBF, 0), SatColour::kRed);
  // In the GSA gives green even with SNR 0; otherwise a non-zero SNR is blue and a zero one red.
  EXPECT_EQ(NmeaColour(true, 0), SatColour::kGreen);
  EXPECT_EQ(NmeaColour(false, 1), SatColour::kBlue);
  EXPECT_EQ(NmeaColour(false, 0), SatColour::kRed);
  EXPECT_EQ(ColourRgb(SatColour::kGreen), (Rgb{20, 210, 20}));
  EXPECT_EQ(ColourRgb(SatColour::kTeal), (Rgb{20, 210, 210}));
}

TEST(TrackerSignalModel, DrawsEveryMid68TrackerBlock) {
  auto store = std::make_unique<CData>();
  CTrackerSignalModel model;
  store->mid = 68;
  // Only sub-id 4 of MID 68 is a tracker block; sub-id 255 draws nothing.
  store->sid = 255;
  EXPECT_FALSE(model.OnMessage(*store));
  store->sid = 4;
  store->meTracker.ch[0].svid = 12;
  store->meTracker.ch[0].avgCno = 44;
  store->meTracker.ch[2].svid = 135;
  store->meTracker.ch[2].avgCno = 38;
  EXPECT_TRUE(model.OnMessage(*store));
  // SV 12 is blue and SV 135 teal by the tracker rule; channel 1 has no SV and is cleared.
  EXPECT_EQ(model.Rows()[0].colour, SatColour::kBlue);
  EXPECT_TRUE(model.Rows()[1].clear);
  EXPECT_EQ(model.Rows()[2].colour, SatColour::kTeal);
  store->mid = 4;
  store->sid = 0;
  EXPECT_FALSE(model.OnMessage(*store)) << "the binary tracker is the other view's";
}

TEST_F(SignalModelTest, GsvSetOfSixClearsRowsSixToElevenAtTheNextGsa) {
  // A full set of twelve first.
  Text("$GPGSV,3,1,12,01,10,010,30,02,20,020,31,03,30,030,32,04,40,040,33*70");
  Text("$GPGSV,3,2,12,05,50,050,34,06,60,060,35,07,70,070,36,08,80,080,37*70");
  Text("$GPGSV,3,3,12,09,05,100,38,10,15,110,39,11,25,120,40,12,35,130,41*70");
  // By this GSA the three sentences with twelve in view have filled every row.
  EXPECT_EQ(Text("$GPGSA,A,3,01,02,,,,,,,,,,,1.8,1.0,1.5*33"), SignalAction::kDrawNmea);
  for (int j = 0; j < 12; ++j) EXPECT_FALSE(model.Rows()[static_cast<std::size_t>(j)].clear) << j;

  // GSV sentences only collect; the view draws when the GSA arrives.
  EXPECT_EQ(Text("$GPGSV,2,1,06,03,45,100,42,05,12,200,00,17,60,300,38,22,05,359,35*7A"),
            SignalAction::kNone);
  Text("$GPGSV,2,2,06,24,30,045,41,28,02,090,*4E");
  // The new set counts six in view, so at this GSA rows 6 to 11 left from the set of twelve are
  // cleared.
  EXPECT_EQ(Text("$GPGSA,A,3,03,17,,,,,,,,,,,1.8,1.0,1.5*33"), SignalAction::kDrawNmea);
  const SignalRows& rows = model.Rows();
  for (int j = 0; j < 6; ++j) EXPECT_FALSE(rows[static_cast<std::size_t>(j)].clear) << j;
  for (int j = 6; j < 12; ++j) EXPECT_TRUE(rows[static_cast<std::size_t>(j)].clear) << j;
  EXPECT_EQ(rows[0].colour, SatColour::kGreen);  // PRN 3, in the GSA
  EXPECT_EQ(rows[1].colour, SatColour::kRed);    // PRN 5, SNR 0
  EXPECT_EQ(rows[3].colour, SatColour::kBlue);   // PRN 22, heard, not used
  EXPECT_EQ(rows[5].colour, SatColour::kRed);    // PRN 28, empty SNR
  // Azimuth 100 becomes byte 67 and is shown as 100 again.
  EXPECT_EQ(rows[0].channel.azimuth, 67);
  EXPECT_EQ(rows[0].channel.elevation, 90);
  EXPECT_EQ(SignalRowTexts(rows[0].channel)[2], "100       ");
  // The SNR of 38 goes into the newest of the ten cycle samples and also into the average.
  EXPECT_EQ(rows[2].channel.cno[9], 38);
  EXPECT_EQ(rows[2].channel.avgCno, 38);
  EXPECT_EQ(rows[3].channel.azimuth, 239);  // 359 / 1.5 = 239.3
  EXPECT_EQ(rows[4].channel.azimuth, 30);
}

}  // namespace
