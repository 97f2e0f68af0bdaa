/*
 * Pins down the message catalogue's lookups: symbolic MID names with SID sub-names for the
 * families that have them, labels written into a bounded buffer from a CData record, the
 * log-filter short-name and flag tables, error-ID formats and classes, and the display names built
 * from labels or symbols. Name lookups reduce mid and sid modulo 256 and return either a constant
 * string or one buffer shared by every unknown MID, so a caller must copy an unknown name before
 * the next such lookup. The label fixture sets mid, sid and text source on its CData before each
 * GetMidLabel call.
 */
#include "messages/catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "messages/cdata.h"
#include "messages/message_names.h"

namespace {

struct NameCase {
  int mid;
  int sid;
  const char* name;
};

// In the families 48, 172, 51, 56, 232, 59 and 201 a listed SID yields "family:sub-name" and any
// other SID falls back to the family name; for every other MID the SID is ignored. MIDs without a
// symbolic name come out as "Unknown MID:" plus the decimal MID.
TEST(CatalogueMidName, NamesBySidWithFamilyFallback) {
  const NameCase cases[] = {
      {0, 0, "MID_LookInMessage"},
      {3, 0, "MID_TrueTracker"},
      {2, 1, "MID_MeasuredNavigation"},  // the SID means nothing outside a family
      {43, 0x85, "MID_CMD_PARAM"},
      {168, 0, "MID_POLL_CMD_PARAM"},
      {254, 0, "MID_MessageTypeError"},
      {255, 7, "MID_ASCIIData"},
      // MID 48
      {48, 1, "MID_DrOut:SID_DrNavStatus"},
      {48, 8, "MID_DrOut:SID_DrDataBlk"},
      {48, 80, "MID_DrOut:SID_MMFStatus "},
      {48, 0, "MID_DrOut"},
      {48, 9, "MID_DrOut"},
      {48, 10, "MID_DrOut"},
      // MID 172; SID 80 shares the MID 48 name
      {172, 1, "MID_DrIn:SID_SetDrNavInit"},
      {172, 7, "MID_DrIn:SID_PollDrSensParam"},
      {172, 80, "MID_DrOut:SID_MMFStatus "},
      {172, 9, "MID_DrIn"},
      // MID 51, two colons
      {51, 1, "MID_ZelvoNavNotification::SID_ZelvoNavComplete"},
      {51, 5, "MID_ZelvoNavNotification::SID_PseudoRangeData"},
      {51, 2, "MID_ZelvoNavNotification"},
      // MIDs 56 and 232
      {56, 0, "MID_SEA_Output:SID_SEA_ConfirmRxConfig"},
      {56, 3, "MID_SEA_Output:SID_SEA_PollEphStateResponse"},
      {56, 255, "MID_SEA_Output:SID_SEA_AckDisableBroadcastEph"},
      {56, 7, "MID_SEA_Output"},
      {232, 1, "MID_SEA_Input:SID_SEA_ProvideEphAndIono"},
      {232, 255, "MID_SEA_Input:SID_SEA_DisableBroadcastEph"},
      {232, 3, "MID_SEA_Input"},
      // MIDs 59 and 201
      {59, 0, "MID_BT_Output:SID_BT_Address_Resp"},
      {59, 3, "MID_BT_Output:SID_BT_DynParam_Resp"},
      {59, 4, "MID_BT_Output"},
      {201, 1, "MID_BT_Input:SID_BT_Get_NumPairedDevices"},
      {201, 2, "MID_BT_Input:SID_BT_Get_PairedDevice"},
      {201, 4, "MID_BT_Input"},
      // No symbolic name: labelled or short-named MIDs, and MIDs with no row
      {46, 0, "Unknown MID:46"},
      {55, 0, "Unknown MID:55"},
      {64, 1, "Unknown MID:64"},
      {161, 0, "Unknown MID:161"},
      {225, 6, "Unknown MID:225"},
      {200, 0, "Unknown MID:200"},
      {54, 0, "Unknown MID:54"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mid " << c.mid << " sid " << c.sid);
    // Compares contents, since known names and the unknown-MID buffer are different storage.
    EXPECT_STREQ(GetMidName(c.mid, c.sid), c.name);
  }
}

// Worked reductions: 48 + 256 gives 48, 1 - 512 gives 1, -1 gives 255, 0x7FFFFFFF gives 255 and
// -56 gives 200; a negative value still maps into 0..255.
TEST(CatalogueMidName, ArgumentsAreTakenModulo256) {
  const NameCase cases[] = {
      {48 + 256, 1 + 256, "MID_DrOut:SID_DrNavStatus"},
      {48 - 256, 1 - 512, "MID_DrOut:SID_DrNavStatus"},
      {-1, 0, "MID_ASCIIData"},
      {56, -1, "MID_SEA_Output:SID_SEA_AckDisableBroadcastEph"},
      {232, 0x7FFFFFFF, "MID_SEA_Input:SID_SEA_DisableBroadcastEph"},
      {46 + 512, 0, "Unknown MID:46"},
      {-56, 0, "Unknown MID:200"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mid " << c.mid << " sid " << c.sid);
    EXPECT_STREQ(GetMidName(c.mid, c.sid), c.name);
  }
}

// Both unknown lookups return the same pointer, so after the second call the first result reads
// "Unknown MID:200".
TEST(CatalogueMidName, UnknownNamesShareOneBuffer) {
  const char* first = GetMidName(46, 0);
  const char* second = GetMidName(200, 0);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "Unknown MID:200");

  // A known name is a constant of its own and leaves the buffer alone.
  const char* known = GetMidName(2, 0);
  EXPECT_NE(known, first);
  EXPECT_STREQ(first, "Unknown MID:200");
  EXPECT_STREQ(GetMidName(2, 0), known);
}

struct LabelCase {
  int mid;
  int sid;
  int textSource;
  const char* label;
};

class CatalogueMidLabel : public testing::Test {
 protected:
  // mid and sid are narrowed to uint8 as the record stores them; GetMidLabel must return 1 for
  // every input tested.
  std::string Label(int mid, int sid, int textSource) {
    store_->mid = static_cast<std::uint8_t>(mid);
    store_->sid = static_cast<std::uint8_t>(sid);
    store_->SetTextSource(static_cast<std::int16_t>(textSource));
    char buffer[128];
    EXPECT_EQ(GetMidLabel(*store_, buffer, sizeof buffer), 1);
    return buffer;
  }

  std::unique_ptr<CData> store_ = std::make_unique<CData>();
};

// Labels are three-digit decimal MID, two-digit uppercase hex in parentheses, then the label text;
// MIDs with no label text, even ones that have a symbolic or short name, get "Unknown MID".
TEST_F(CatalogueMidLabel, LabelsOfPlainMessages) {
  const LabelCase cases[] = {
      {0, 0, 0, "000 (0x00) MID_LookInMessage"},
      {2, 0, 0, "002 (0x02) Measured Navigation Data"},
      {10, 0, 0, "010 (0x0A) Error ID"},
      {10, 0, -1, "010 (0x0A) Error ID"},  // the Error ID field is not a text source here
      {11, 0, 0, "011 (0x0B) Command Acknowlegment"},
      {43, 0x85, 0, "043 (0x2B) MID_CMD_Param"},
      {46, 0, 0, "046 (0x2E) Test Mode 3 ZC3"},
      {161, 0, 0, "161 (0xA1) ZelvoNav Command"},
      {142, 0, 0, "142 (0x8E) Steady-State Detection - Not Used"},
      {254, 0, 0, "254 (0xFE) MID_MessageTypeError"},
      // No label text: named (53, 224, 233), short-named only (64, 96), no row (200)
      {53, 0, 0, "053 (0x35) Unknown MID"},
      {64, 1, 0, "064 (0x40) Unknown MID"},
      {96, 0, 0, "096 (0x60) Unknown MID"},
      {200, 0, 0, "200 (0xC8) Unknown MID"},
      {224, 0, 0, "224 (0xE0) Unknown MID"},
      {233, 1, 0, "233 (0xE9) Unknown MID"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mid " << c.mid << " sid " << c.sid);
    EXPECT_EQ(Label(c.mid, c.sid, c.textSource), c.label);
  }
}

// A family label appends the SID in hex and its sub-name after the colon (with a space after the
// colon for 48 and 225, none for the others); an unlisted SID drops the SID part. SID 80 has a
// name under MID 48 and 172 in GetMidName but no label under either.
TEST_F(CatalogueMidLabel, LabelsOfSubIdFamilies) {
  const LabelCase cases[] = {
      {48, 1, 0, "048 (0x30) MID_DrOut: (0x01) SID_DrNavStatus"},
      {48, 7, 0, "048 (0x30) MID_DrOut: (0x07) SID_DrSensParam"},
      {48, 9, 0, "048 (0x30) MID_DrOut"},
      {48, 80, 0, "048 (0x30) MID_DrOut"},
      {172, 2, 0, "172 (0xAC) MID_DrIn:(0x02) SID_SetDrNavMode"},
      {172, 6, 0, "172 (0xAC) MID_DrIn:(0x06) SID_PollGyrFactCal"},
      {172, 80, 0, "172 (0xAC) MID_DrIn"},
      {51, 4, 0, "051 (0x33) MID_ZelvoNavNotification:(0x04) SID_ZelvoNavTimeTags"},
      {51, 0, 0, "051 (0x33) MID_ZelvoNavNotification"},
      {56, 2, 0, "056 (0x38) MID_SEA_Output:(0x02) SID_SEA_ExtendedEphIntegrity"},
      {56, 255, 0, "056 (0x38) MID_SEA_Output:(0xFF) SID_SEA_AckDisableBroadcastEph"},
      {56, 7, 0, "056 (0x38) MID_SEA_Output"},
      {232, 0, 0, "232 (0xE8) MID_SEA_Input:(0x00) SID_SEA_SetRxConfig"},
      {232, 2, 0, "232 (0xE8) MID_SEA_Input:(0x02) SID_SEA_PollEphState"},
      {232, 3, 0, "232 (0xE8) MID_SEA_Input"},
      {59, 1, 0, "059 (0x3B) MID_BT_Output:(0x01) SID_BT_NumPairedDevices_Resp"},
      {59, 9, 0, "059 (0x3B) MID_BT_Output"},
      {201, 0, 0, "201 (0xC9) MID_BT_Input:(0x00) SID_BT_Get_Address"},
      {201, 3, 0, "201 (0xC9) MID_BT_Input:(0x03) SID_BT_Get_DynParam"},
      {201, 9, 0, "201 (0xC9) MID_BT_Input"},
      {225, 0, 0, "225 (0xE1) MID_ZelvoOutput: (0x00) ZC3 Debug"},
      {225, 6, 0, "225 (0xE1) MID_ZelvoOutput: (0x06) Stats Channel"},
      {225, 8, 0, "225 (0xE1) MID_ZelvoOutput: (0x08) MultiPathDebug"},
      {225, 1, 0, "225 (0xE1) MID_ZelvoOutput"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mid " << c.mid << " sid " << c.sid);
    EXPECT_EQ(Label(c.mid, c.sid, c.textSource), c.label);
  }
}

// For MID 255 the text source picks the label: -1 Error Data, -2 AUX Data, any other value NMEA
// Data.
TEST_F(CatalogueMidLabel, TextMessageIsLabelledByItsSource) {
  const LabelCase cases[] = {
      {255, 0, -1, "255 (0xFF) Error Data"}, {255, 0, -2, "255 (0xFF) AUX Data"},
      {255, 0, 0, "255 (0xFF) NMEA Data"},   {255, 0, 1, "255 (0xFF) NMEA Data"},
      {255, 0, -3, "255 (0xFF) NMEA Data"},  {255, 0, 0x7FFF, "255 (0xFF) NMEA Data"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text source " << c.textSource);
    EXPECT_EQ(Label(c.mid, c.sid, c.textSource), c.label);
  }
}

// Size 8 holds seven characters and the terminator, and bytes past the given size stay untouched.
TEST_F(CatalogueMidLabel, WritesNoMoreThanTheGivenSize) {
  store_->mid = 2;
  char buffer[32];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(GetMidLabel(*store_, buffer, 8), 1);
  EXPECT_STREQ(buffer, "002 (0x");
  for (std::size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'X') << "byte " << i;

  store_->mid = 200;  // the unlabelled format is bounded too
  std::memset(buffer, 'X', sizeof buffer);
  // Size 5 leaves room for "200 " plus the terminator.
  EXPECT_EQ(GetMidLabel(*store_, buffer, 5), 1);
  EXPECT_STREQ(buffer, "200 ");
  EXPECT_EQ(buffer[5], 'X');

  std::memset(buffer, 'X', sizeof buffer);
  // Size 0 writes nothing, and a null buffer is accepted; both still return 1.
  EXPECT_EQ(GetMidLabel(*store_, buffer, 0), 1);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(GetMidLabel(*store_, nullptr, 64), 1);
}

struct FilterCase {
  int mid;
  const char* shortName;
  bool listed;
};

// MidShortName and MidInLogFilter are indexed by MID; a MID without a short name has an empty
// string, not a null pointer.
TEST(CatalogueLogFilter, ShortNamesAndFlags) {
  const FilterCase cases[] = {
      {0, "None", false},
      {1, "Ref Nav (undefined)", true},
      {3, "True Trk", false},
      {4, "Meas Trk", true},
      {30, "Nav Lib:SV State", true},
      {51, "ZelvoNav Pseudo Range Data", true},
      {64, "NL Aux Time Mgmt", true},
      {96, "Peek/Poke", false},
      {172, "Wheeltick", true},
      {225, "Stats Channel", true},
      {233, "AGC", true},
      {255, "Debug", true},
      // No short name
      {16, "", false},
      {53, "", false},
      {128, "", false},
      {200, "", false},
      {201, "", false},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mid " << c.mid);
    EXPECT_STREQ(MidShortName[c.mid], c.shortName);
    EXPECT_EQ(MidInLogFilter[c.mid], c.listed);
  }
}

// Every MID 0-255 has a non-null short name, each MID in the filter has a non-empty one, and the
// listed MIDs are compared in ascending order.
TEST(CatalogueLogFilter, DialogListsTheseMidsInOrder) {
  const std::vector<int> expected = {1,  2,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13, 14,
                                     15, 17, 19, 27, 28, 29, 30, 31,  41,  45,  46,  48, 50,
                                     51, 52, 55, 56, 59, 64, 68, 172, 225, 232, 233, 255};
  std::vector<int> listed;
  for (int mid = 0; mid < 256; ++mid) {
    ASSERT_NE(MidShortName[mid], nullptr) << "mid " << mid;
    if (!MidInLogFilter[mid]) continue;
    listed.push_back(mid);
    EXPECT_STRNE(MidShortName[mid], "") << "listed mid " << mid << " has no short name";
  }
  EXPECT_EQ(listed, expected);

  char line[64];
  // The dialog line format: zero-padded MID, two spaces, short name.
  std::snprintf(line, sizeof line, "%03d  %s", 68, MidShortName[68]);
  EXPECT_STREQ(line, "068  Meas Engine Out");
}

TEST(CatalogueErrorId, FormatsById) {
  struct Case {
    unsigned id;
    const char* format;
  };
  const Case cases[] = {
      {0x0002, "Bad parity from SV %02ld, subframe %ld"},
      {0x000D, "SRAM: Bad position during startup, x:%ld y:%ld z:%ld"},
      {0x1001, "VCO lock lost in %lu msec"},
      {0x1007,
       "Krause solution poor:\nPOS = %ld %ld %ld PR = %ld %ld %ld\nSAT1= %ld %ld %ld\n"
       "SAT2= %ld %ld %ld\nSAT3= %ld %ld %ld\nSAT4= %ld %ld %ld"},
      {0x100B, "SRAM backup not done: Too few SVs used in a solution."},
      {0x2003, "Memory test failed at 0x%lx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "error id " << c.id);
    EXPECT_STREQ(GetErrorIdFormat(c.id), c.format);
  }
}

// Every unlisted ID, including values past the highest listed one, gets a format taking six
// unsigned long parameters printed in hex without padding.
TEST(CatalogueErrorId, UnlistedIdsFormatSixHexParameters) {
  for (unsigned id : {0u, 3u, 18u, 0x1002u, 0x2000u, 0x2004u, 0x10002u}) {
    SCOPED_TRACE(testing::Message() << "error id " << id);
    char line[128];
    std::snprintf(line, sizeof line, GetErrorIdFormat(id), 1ul, 0xaul, 0xfful, 0ul, 0xdeadbeeful,
                  0x10ul);
    EXPECT_STREQ(line, "Unknown format: 1 a ff 0 deadbeef 10");
  }
}

// Classes by range: 1-18 is 1, 4096-4109 is 2, 8192-8195 is 3, everything else 0; each boundary is
// checked on both sides.
TEST(CatalogueErrorId, ClassesByRange) {
  const std::pair<unsigned, int> cases[] = {
      {0, 0},    {1, 1},    {18, 1},   {19, 0},   {4095, 0}, {4096, 2},
      {4109, 2}, {4110, 0}, {8191, 0}, {8192, 3}, {8195, 3}, {8196, 0},
  };
  for (const auto& [id, cls] : cases) EXPECT_EQ(ErrorIdClass(id), cls) << "error id " << id;
}

}  // namespace

// The one name a message has in the views and lists: the catalogue's label,
// or the symbolic name in words where the catalogue has no label of its own.
TEST(MessageDisplayName, LabelOrSymbolInWords) {
  struct Case {
    int mid;
    const char* name;
  };
  const Case cases[] = {
      {2, "Measured Navigation Data"},  // a label
      {20, "Test Mode 3/4"},
      {21, "Net Assist Req"},  // its label is the symbolic name
      {43, "CMD Param"},       // a run of capitals before a word
      {51, "Zelvo Nav Notification"},
      {52, "PPS Time"},
      {24, "DR Crit Save"},
  };
  // Spot checks first, then all 256 MIDs: never empty, no "MID_" left in the name and no trailing
  // space.
  for (const Case& c : cases) EXPECT_EQ(zelvo::MessageDisplayName(c.mid), c.name) << c.mid;
  for (int mid = 0; mid < 256; ++mid) {
    const std::string name = zelvo::MessageDisplayName(mid);
    EXPECT_FALSE(name.empty()) << mid;
    EXPECT_EQ(name.find("MID_"), std::string::npos) << mid << " " << name;
    EXPECT_NE(name.back(), ' ') << mid;
  }
}

TEST(MessageDisplayName, SymbolInWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"MID_NetAssistReq", "Net Assist Req"},
      {"MID_SEA_Output", "SEA Output"},
      {"SID_DrNavState", "Dr Nav State"},
      {"MID_PPS_Time", "PPS Time"},
      {"MID_", ""},
      {"Plain", "Plain"},
      {"MID__Double__Gap_", "Double Gap"},
  };
  // Drops a leading MID_ or SID_, turns each run of underscores into one space and trims the ends,
  // and starts a word at a capital after a lowercase letter while keeping runs of capitals such as
  // "SEA" and "PPS" whole; "MID__Double__Gap_" becomes "Double Gap".
  for (const auto& [symbol, words] : cases) EXPECT_EQ(zelvo::SymbolInWords(symbol), words);
}
