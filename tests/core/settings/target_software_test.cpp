// Target-software detection: the version text's family, and how a detected
// family lives through closes and reopens of the source.
#include "settings/target_software.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/inifile.h"
#include "temp_dir.h"

namespace {

using zelvo::CTargetSoftware;
using zelvo::test::TempDir;

struct VersionCase {
  const char* name;
  const char* text;
  int target;
};

TEST(TargetSoftwareTest, VersionTextNamesTheFamily) {
  const VersionCase cases[] = {
      {"simulated receiver", "ZLV-TGA3.2.0_ZELVOSIM-1.0", 9},
      {"TGA 3.3", "GSW_TGA3.3.1", 9},
      {"TGB3", "TGB3.0", 9},
      {"Volan 2.3 before Volan", "GSW_VOLAN-2.3.1", 12},
      {"plain Volan", "VOLAN 1.0", 6},
      {"Bluetooth before ZelvoSense", "ZELVOLINK ZDR1_TGA325", 13},
      {"ZelvoSense", "ZELVOSENSE-1", 10},
      {"ZDR before TGA", "ZDR2_TGA3.1", 4},
      {"NavDR", "x ZELVONAVDR", 7},
      {"nothing known", "other", 8},
      {"empty", "", 8},
      // Patterns are compared as written: case matters.
      {"lower case", "tga3.2", 8},
  };
  for (const VersionCase& c : cases) EXPECT_EQ(CTargetSoftware::Detect(c.text), c.target) << c.name;
}

// A source opens, its first binary message asks for the version, the reply
// names the family.
void Connect(CTargetSoftware& t, const char* version) {
  t.OnSourceOpened(true);
  ASSERT_TRUE(t.StartDetection());
  EXPECT_FALSE(t.StartDetection()) << "one poll per open";
  t.SetFromVersion(version);
}

TEST(TargetSoftwareTest, DetectedFamilyLastsAcrossReconnects) {
  TempDir dir;
  CIniFile ini(dir.File("t.ini"));  // the stored selection is row 8
  CTargetSoftware t;
  t.Reload(ini);
  EXPECT_EQ(t.Number(), 8);

  // First connection: undetermined until the reply.
  t.OnSourceOpened(true);
  EXPECT_EQ(t.Number(), CTargetSoftware::kUndetermined);
  ASSERT_TRUE(t.StartDetection());
  EXPECT_EQ(t.Number(), CTargetSoftware::kDetecting);
  EXPECT_TRUE(t.SetFromVersion("ZLV-TGA3.2.0_ZELVOSIM-1.0"));
  EXPECT_EQ(t.Number(), 9);
  EXPECT_EQ(t.DetectionMessage(),
            "Target software detected: TGB3 / TGA 3.2 or higher (ZLV-TGA3.2.0_ZELVOSIM-1.0)");

  // Close and reopen: the stored row does not come back, the family stays
  // while the new poll is on its way, and the same reply keeps it.
  for (int reopen = 0; reopen < 2; ++reopen) {
    t.Reload(ini);
    EXPECT_EQ(t.Number(), 9);
    t.OnSourceOpened(true);
    EXPECT_EQ(t.Number(), 9);
    ASSERT_TRUE(t.StartDetection()) << "every open polls again";
    EXPECT_EQ(t.Number(), 9);
    EXPECT_FALSE(t.SetFromVersion("ZLV-TGA3.2.0_ZELVOSIM-1.0"));
    EXPECT_EQ(t.Number(), 9);
  }

  // Another receiver answers with another text: its family replaces it.
  t.Reload(ini);
  Connect(t, "GSW_TGA3.1.0");
  EXPECT_EQ(t.Number(), 8);
  EXPECT_EQ(t.DetectedNumber(), 8);
}

TEST(TargetSoftwareTest, WithoutAutoDetectionTheStoredRowRules) {
  TempDir dir;
  CIniFile ini(dir.File("t.ini"));
  ini.WriteString("SWSelection", "SWSelectionNumber", "10");
  CTargetSoftware t;
  t.Reload(ini);
  Connect(t, "ZLV-TGA3.2.0_ZELVOSIM-1.0");
  EXPECT_EQ(t.Number(), 9);

  ini.WriteString("SWSelection", "EnableSWAutoDetect", "0");
  t.Reload(ini);
  EXPECT_EQ(t.Number(), 10);
  t.OnSourceOpened(true);
  EXPECT_EQ(t.Number(), 10);
  EXPECT_FALSE(t.StartDetection());
  EXPECT_FALSE(t.SetFromVersion("TGA3.3"));
  EXPECT_EQ(t.Number(), 10);
  EXPECT_EQ(t.Text(), "TGA3.3");  // the title still shows what the receiver said
}

TEST(TargetSoftwareTest, HandChoiceOtherThanTheDetectedOneForgetsIt) {
  TempDir dir;
  CIniFile ini(dir.File("t.ini"));
  CTargetSoftware t;
  t.Reload(ini);
  Connect(t, "TGB3.0");
  ASSERT_EQ(t.Number(), 9);

  t.SetNumber(9);  // choosing the detected row keeps it detected
  EXPECT_TRUE(t.HasDetection());
  t.SetNumber(14);
  t.Store(ini);
  EXPECT_FALSE(t.HasDetection());
  t.Reload(ini);
  EXPECT_EQ(t.Number(), 14);
}

TEST(TargetSoftwareTest, DeadReckoningMessagesNameTheDrFamily) {
  TempDir dir;
  CIniFile ini(dir.File("t.ini"));
  {
    // Messages first, then a version text of no dead-reckoning family: the
    // messages tell more than the text.
    CTargetSoftware t;
    t.Reload(ini);
    t.OnSourceOpened(true);
    ASSERT_TRUE(t.StartDetection());
    EXPECT_TRUE(t.OnDeadReckoningMessage());
    EXPECT_EQ(t.Number(), CTargetSoftware::kDrNumber);
    EXPECT_FALSE(t.OnDeadReckoningMessage()) << "once is enough";
    EXPECT_EQ(t.DetectionMessage(),
              "Target software detected: ZelvoDR 1.x & 2.x (it sends dead-reckoning messages)");
    t.SetFromVersion("GSW_TGA3.1.0");
    EXPECT_EQ(t.Number(), CTargetSoftware::kDrNumber);
    // It stays across a reopen.
    t.Reload(ini);
    Connect(t, "GSW_TGA3.1.0");
    EXPECT_EQ(t.Number(), CTargetSoftware::kDrNumber);
    // A different receiver without such messages is what its text says.
    Connect(t, "TGB3.0");
    EXPECT_EQ(t.Number(), 9);
  }
  {
    // A version text of a dead-reckoning family is kept as it is.
    CTargetSoftware t;
    t.Reload(ini);
    Connect(t, "ZELVOSENSE-1");
    EXPECT_FALSE(t.OnDeadReckoningMessage());
    EXPECT_EQ(t.Number(), 10);
  }
  {
    // Without auto-detection the messages change nothing.
    CTargetSoftware t;
    t.SetNumber(8);
    t.SetAutoDetect(false);
    EXPECT_FALSE(t.OnDeadReckoningMessage());
    EXPECT_EQ(t.Number(), 8);
  }
}

TEST(TargetSoftwareTest, FileSourceKeepsTheFamilyAndAsksNothing) {
  TempDir dir;
  CIniFile ini(dir.File("t.ini"));
  CTargetSoftware t;
  t.Reload(ini);
  t.OnSourceOpened(false);
  EXPECT_EQ(t.Number(), 8);
  EXPECT_FALSE(t.StartDetection());
  // A version message in the recording still tells.
  t.SetFromVersion("TGB3.0");
  EXPECT_EQ(t.Number(), 9);
}

}  // namespace
