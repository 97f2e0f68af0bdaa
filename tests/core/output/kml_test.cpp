#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../text_files.h"
#include "messages/records.h"
#include "output/kml_file.h"

namespace {

using zelvo::test::Count;
using zelvo::test::ReadAll;

class KmlTest : public ::testing::Test {
 protected:
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zelvo_kml_" + std::to_string(::getpid()) + ".kml"))
                         .string();
  void SetUp() override { std::ofstream(path).close(); }
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(KmlTest, StyleFollowsTheNavigationType) {
  struct Case {
    unsigned type;
    const char* style;
  };
  const Case cases[] = {{0x0107, "blue"}, {0x0104, "green"}, {0x0007, "cyan"}, {0x0004, "red"}};
  for (const Case& c : cases) {
    CKmlFile kml;
    ASSERT_TRUE(kml.Open(path, false));
    zelvo::GeodNavRecord g{};
    g.navType = static_cast<std::uint16_t>(c.type);
    EXPECT_TRUE(kml.AddPoint(g));
    kml.Close(false);
    EXPECT_NE(ReadAll(path).find(std::string("<styleUrl>") + c.style + "</styleUrl>"),
              std::string::npos)
        << c.style;
  }
  CKmlFile kml;
  ASSERT_TRUE(kml.Open(path, false));
  zelvo::GeodNavRecord nofix{};
  nofix.navType = 0x0100;
  EXPECT_FALSE(kml.AddPoint(nofix));
}

TEST_F(KmlTest, GeodeticPlacemarkIsWrittenExactly) {
  zelvo::GeodNavRecord g{};
  g.navType = 0x0104;
  g.week = 1513;
  g.tow = 388800500;
  g.utcYear = 2009;
  g.utcMonth = 1;
  g.utcDay = 8;
  g.utcHour = 12;
  g.utcMinute = 5;
  g.utcSecond = 7250;
  g.svsInFix = 9;
  g.lat = 373861000;
  g.lon = -1220839000;
  g.altMsl = 2512;
  g.sog = 1047;
  g.cog = 9000;
  g.hdop = 7;
  g.addModeInfo = 0x20;
  {
    CKmlFile kml;
    ASSERT_TRUE(kml.Open(path, true));
    kml.AddPoint(g);
    kml.Close(true);
  }
  const std::string text = ReadAll(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=", 0), 0u);
  EXPECT_NE(text.find("  <Style id=\"cyan\"><IconStyle><color>ffff41b0</color><scale>.3</scale>"
                      "</IconStyle></Style>\n"),
            std::string::npos);
  EXPECT_NE(
      text.find("  <Placemark>\n    <description>Nav mode = 0x104<br/> GPS Week = 1513<br/> TOW = "
                "388800.500 s<br/> UTC = 01/08/2009 12:05:07.250<br/> SV Cnt = 9<br/> Lat = "
                "37.3861000 deg<br/> Lon = -122.0839000 deg<br/> Alt (msl)= 25.12 m<br/> Sog = "
                "10.47 m/s<br/> Hdg = 90.00 deg<br/> Hdop = 1.40<br/> Additional Mode Info = "
                "0x20<br/></description>\n    <styleUrl>green</styleUrl>\n    "
                "<Point><coordinates>-122.0839000,37.3861000,0</coordinates></Point>\n  "
                "</Placemark>\n"),
      std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 19), "</Document>\n</kml>\n");
}

TEST_F(KmlTest, GgaSentences) {
  {
    CKmlFile kml;
    ASSERT_TRUE(kml.Open(path, false));
    EXPECT_TRUE(kml.AddPointFromText(
        "$gpgga,123519.5,4807.038,N,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*47"));
    EXPECT_FALSE(kml.AddPointFromText("$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M"));
    EXPECT_TRUE(kml.AddPointFromText("$GPGGA,000001,,N,01131.000,E,2,05"));
    EXPECT_FALSE(kml.AddPointFromText("$GPRMC,123519,A,4807.038,N"));
    kml.Close(false);
  }
  const std::string text = ReadAll(path);
  // Coordinates are read in single precision, as the receiver's own tools do.
  EXPECT_EQ(Count(text, "<Placemark>"), 2);
  EXPECT_NE(text.find("<description>GPS Quality Indicator = 1<br/> UTC = 12:35:19.500<br/> SV "
                      "Cnt = 8<br/> Lat = 48.1173019 deg<br/> Lon = -11.5166664 deg<br/> Alt "
                      "(msl)= 545.40 m<br/> Hdop = 0.90<br/></description>"),
            std::string::npos);
  EXPECT_NE(text.find("<coordinates>11.5166664,0.0000000,0</coordinates>"), std::string::npos);
  // A GGA record stops at the first missing comma, leaving the rest 0.
  GgaRecord r;
  ASSERT_TRUE(CKmlFile::ParseGga("$GPGGA,010203.25,3723.2475,S,12158.3416,W,1", r));
  EXPECT_DOUBLE_EQ(r.utcSeconds, 3723.25);
  EXPECT_NEAR(r.lat, -37.387458, 1e-5);
  EXPECT_NEAR(r.lon, -121.972360, 1e-5);
  EXPECT_EQ(r.quality, 1);
  EXPECT_EQ(r.satellites, 0);
}

TEST_F(KmlTest, MissingFileIsNotCreated) {
  CKmlFile kml;
  EXPECT_FALSE(kml.Open(path + ".missing/x.kml", true));
  EXPECT_FALSE(kml.AddPointFromText("$GPGGA,000001,,N,01131.000,E,2,05"));
}

}  // namespace
