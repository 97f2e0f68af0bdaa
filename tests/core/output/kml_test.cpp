/*
 * Exercises CKmlFile, which turns geodetic navigation records and GGA sentences into KML
 * placemarks and picks each placemark's style from the navigation type. Each test writes to a
 * per-process file in the temporary folder, which SetUp creates empty and TearDown removes, and
 * reads the whole text back with ReadAll. AddPoint and AddPointFromText report whether a placemark
 * was written, and the tests count those results against the tags in the file. With true passed to
 * Open and Close, the text is a whole XML document and the accepted fixes form one track line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "../text_files.h"
#include "messages/records.h"
#include "output/kml_file.h"
#include "path_kinds.h"

namespace {

using zelvo::test::Count;
using zelvo::test::ReadAll;

class KmlTest : public ::testing::Test {
 protected:
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zelvo_kml_" + std::to_string(::getpid()) + ".kml"))
                         .string();
  // Each test then opens an existing path; Open returns false where the path cannot be reached.
  void SetUp() override { std::ofstream(path).close(); }
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(KmlTest, StyleFollowsTheNavigationType) {
  struct Case {
    unsigned type;
    const char* style;
  };
  // Both the 0x0100 bit and the low bits change the style: 0x0107 differs from 0x0007, and 0x0104
  // from 0x0004.
  const Case cases[] = {{0x0107, "blue"}, {0x0104, "green"}, {0x0007, "cyan"}, {0x0004, "red"}};
  for (const Case& c : cases) {
    CKmlFile kml;
    ASSERT_TRUE(kml.Open(path, false));
    zelvo::GeodNavRecord g{};
    g.navType = static_cast<std::uint16_t>(c.type);
    EXPECT_TRUE(kml.AddPoint(g));
    kml.Close(false);
    EXPECT_NE(ReadAll(path).find(std::string("<styleUrl>#") + c.style + "</styleUrl>"),
              std::string::npos)
        << c.style;
  }
  CKmlFile kml;
  ASSERT_TRUE(kml.Open(path, false));
  zelvo::GeodNavRecord nofix{};
  nofix.navType = 0x0100;
  // A navType of 0x0100 alone gives no placemark.
  EXPECT_FALSE(kml.AddPoint(nofix));
}

TEST_F(KmlTest, GeodeticPlacemarkIsWrittenExactly) {
  zelvo::GeodNavRecord g{};
  g.navType = 0x0104;
  // The values are scaled integers, traced into the description below: tow in milliseconds
  // (388800.500 s), utcSecond in milliseconds (7250 is 07.250), lat and lon in 1e-7 degrees,
  // altMsl in centimetres (2512 is 25.12 m), sog in cm/s, cog in hundredths of a degree, and hdop
  // in fifths (7 is 1.40).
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
  // The point gives longitude first, then latitude, with altitude 0.
  EXPECT_NE(
      text.find("  <Placemark>\n    <description>Nav mode = 0x104<br/> GPS Week = 1513<br/> TOW = "
                "388800.500 s<br/> UTC = 01/08/2009 12:05:07.250<br/> SV Cnt = 9<br/> Lat = "
                "37.3861000 deg<br/> Lon = -122.0839000 deg<br/> Alt (msl)= 25.12 m<br/> Sog = "
                "10.47 m/s<br/> Hdg = 90.00 deg<br/> Hdop = 1.40<br/> Additional Mode Info = "
                "0x20<br/></description>\n    <styleUrl>#green</styleUrl>\n    "
                "<Point><coordinates>-122.0839000,37.3861000,0</coordinates></Point>\n  "
                "</Placemark>\n"),
      std::string::npos);
  // The last 19 characters are the two closing tags and their line breaks.
  EXPECT_EQ(text.substr(text.size() - 19), "</Document>\n</kml>\n");
}

TEST_F(KmlTest, GgaSentences) {
  {
    CKmlFile kml;
    ASSERT_TRUE(kml.Open(path, false));
    // A lowercase talker is accepted and W makes the longitude negative; 4807.038 is 48 degrees
    // 7.038 minutes, about 48.1173 deg.
    EXPECT_TRUE(kml.AddPointFromText(
        "$gpgga,123519.5,4807.038,N,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*47"));
    // Quality 0 is refused; the next sentence is kept even with an empty latitude, which becomes
    // 0, and a sentence that is not GGA is refused.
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
  // Worked through: 010203.25 is 3600 + 120 + 3.25 = 3723.25 s, and 3723.2475 S is -(37 +
  // 23.2475/60); the sentence ends at the quality field, so satellites stays 0.
  ASSERT_TRUE(CKmlFile::ParseGga("$GPGGA,010203.25,3723.2475,S,12158.3416,W,1", r));
  EXPECT_DOUBLE_EQ(r.utcSeconds, 3723.25);
  EXPECT_NEAR(r.lat, -37.387458, 1e-5);
  EXPECT_NEAR(r.lon, -121.972360, 1e-5);
  EXPECT_EQ(r.quality, 1);
  EXPECT_EQ(r.satellites, 0);
}

// The coordinates of the track line, one "lon,lat,alt" each; empty when
// the file has no line.
std::vector<std::string> LinePoints(const std::string& text) {
  std::vector<std::string> points;
  // Only the first LineString is read; the 14 skips the opening coordinates tag and its line
  // break, and a missing tag gives one "(malformed)" entry so the mismatch shows.
  const std::size_t line = text.find("<LineString>");
  if (line == std::string::npos) return points;
  std::size_t at = text.find("<coordinates>\n", line);
  const std::size_t end = text.find("</coordinates>", line);
  if (at == std::string::npos || end == std::string::npos) return {"(malformed)"};
  std::istringstream in(text.substr(at + 14, end - at - 14));
  std::string p;
  while (in >> p) points.push_back(p);
  return points;
}

// Every style is named with "#" (a bare name is read as a file elsewhere),
// and the finished file draws the track as one line with its altitudes:
// from the navigation messages when there are any, else from GGA.
TEST_F(KmlTest, StylesAreLocalAndTheTrackIsALineWithAltitudes) {
  const auto geod = [](std::int32_t lat, std::int32_t lon, std::int32_t altMslCm,
                       std::uint16_t type) {
    zelvo::GeodNavRecord g{};
    g.navType = type;
    g.lat = lat;
    g.lon = lon;
    g.altMsl = altMslCm;
    return g;
  };
  const char* gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  // In the first case, the 0x100 epoch gets no placemark and the GGA sentence gets one but stays
  // off the line; -150 cm becomes -1.50 there.
  const struct {
    const char* name;
    std::vector<zelvo::GeodNavRecord> fixes;
    int ggaCount;
    std::vector<std::string> line;
  } cases[] = {
      {"navigation messages, a no-fix epoch and a GGA between them",
       {geod(373861000, -1220839000, 2512, 0x104), geod(0, 0, 0, 0x100),
        geod(373861180, -1220839095, 2600, 0x004), geod(373861360, -1220839190, -150, 0x107)},
       1,
       {"-122.0839000,37.3861000,25.12", "-122.0839095,37.3861180,26.00",
        "-122.0839190,37.3861360,-1.50"}},
      {"GGA only", {}, 2, {"11.5166664,48.1173019,545.40", "11.5166664,48.1173019,545.40"}},
      {"a single fix draws no line", {geod(373861000, -1220839000, 2512, 0x004)}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int placemarks = 0;
    {
      CKmlFile kml;
      ASSERT_TRUE(kml.Open(path, true));
      for (std::size_t i = 0; i < c.fixes.size(); ++i) {
        placemarks += kml.AddPoint(c.fixes[i]) ? 1 : 0;
        // GGA sentences go in right after the first fix, so they fall between the navigation
        // messages.
        if (i == 0)
          for (int k = 0; k < c.ggaCount; ++k) placemarks += kml.AddPointFromText(gga) ? 1 : 0;
      }
      if (c.fixes.empty())
        for (int k = 0; k < c.ggaCount; ++k) placemarks += kml.AddPointFromText(gga) ? 1 : 0;
      kml.Close(true);
    }
    const std::string text = ReadAll(path);
    // Emptying the file readies it for the next case.
    std::ofstream(path, std::ios::trunc).close();
    EXPECT_EQ(LinePoints(text), c.line);
    EXPECT_EQ(Count(text, "<Point>"), placemarks);
    // The track line is one more Placemark, with no Point and no styleUrl.
    EXPECT_EQ(Count(text, "<Placemark>"), placemarks + (c.line.empty() ? 0 : 1));
    EXPECT_EQ(Count(text, "<styleUrl>"), Count(text, "<styleUrl>#"));
    EXPECT_EQ(Count(text, "<styleUrl>"), placemarks);
    if (!c.line.empty()) {
      EXPECT_NE(text.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
      EXPECT_LT(text.find("<LineString>"), text.find("</Document>"));
    }
    EXPECT_EQ(text.substr(text.size() - 19), "</Document>\n</kml>\n");
  }
}

TEST_F(KmlTest, MissingFileIsNotCreated) {
  CKmlFile kml;
  EXPECT_FALSE(kml.Open(path + ".missing/x.kml", true));
  // An unopened file refuses a sentence that an open one accepts.
  EXPECT_FALSE(kml.AddPointFromText("$GPGGA,000001,,N,01131.000,E,2,05"));
}

// A FIFO whose reader comes late still gets the whole track: the writer
// waits for the reader instead of filling a pipe that is thrown away when
// it is closed unread.
TEST_F(KmlTest, FifoReaderThatComesLateGetsTheTrack) {
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer runs on its own thread because opening or closing the FIFO may wait for a reader.
  auto writer = std::async(std::launch::async, [&] {
    CKmlFile kml;
    if (!kml.Open(fifo, true)) return false;
    zelvo::GeodNavRecord g{};
    g.navType = 4;
    kml.AddPoint(g);
    kml.Close(true);
    return kml.Good();
  });
  // Give a writer that does not wait time to finish before anyone reads;
  // one that waits is not finished by then, and either way the reader
  // below then opens the FIFO.
  writer.wait_for(std::chrono::seconds(2));
  zelvo::test::FifoReader reader(fifo);
  EXPECT_TRUE(writer.get());
  const std::string text = reader.Finish();
  EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("<Placemark>"), std::string::npos);
  // A text shorter than 19 characters is compared whole instead of being cut.
  EXPECT_EQ(text.size() >= 19 ? text.substr(text.size() - 19) : text, "</Document>\n</kml>\n");
  std::remove(fifo.c_str());
}

}  // namespace
