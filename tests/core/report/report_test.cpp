// The HTML report's core: what it collects from a recording (read through the
// same reader the command and the program use), that the file it writes reads
// as XML whatever the names and texts in it, and that long recordings give a
// bounded file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "evaluation/comparison.h"
#include "evaluation/geodetic.h"
#include "frames.h"
#include "messages/cdata.h"
#include "output/session_bundle.h"
#include "report/capture_input.h"
#include "report/html_report.h"
#include "report/report_data.h"
#include "report/svg_plot.h"

namespace zelvo::report {
namespace {

using zelvo::test::Bytes;
using zelvo::test::Frame;
using zelvo::test::Put16;
using zelvo::test::Put32;
using zelvo::test::Put8;

// The GPS week put into every epoch unless a test asks for week 0.
constexpr unsigned kWeek = 2369;

// Inputs for one MID 2 epoch. Position is given as east, north and up offsets from a fixed origin
// and becomes ECEF in Mid2.
struct Nav {
  unsigned week = kWeek;
  double tow = 0;              // [s]
  unsigned mode = 4;           // navigation type word (4: 3-D fix)
  double e = 0, n = 0, u = 0;  // offset from the origin [m]
  double vEast = 0;            // [m/s]
  int svs = 8;
  double hdop = 1.2;
};

Bytes Mid2(const Nav& f) {
  using namespace zelvo::eval;
  const Lla origin{47.3769, 8.5417, 430.0};
  const Ecef o = LlaToEcef(origin);
  const double lat = origin.latDeg * M_PI / 180, lon = origin.lonDeg * M_PI / 180;
  // East, north, up unit vectors in ECEF.
  const double E[3] = {-std::sin(lon), std::cos(lon), 0};
  const double N[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                       std::cos(lat)};
  const double U[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  // Any of the low three mode bits counts as a fix. Without one, the position and the satellite
  // count are written as zero.
  const bool fix = (f.mode & 7) != 0;
  Bytes p;
  Put8(p, 2);
  const double pos[3] = {o.x, o.y, o.z};
  // Casting through int32 lets negative coordinates wrap into the unsigned 32-bit field.
  for (int i = 0; i < 3; ++i)
    Put32(p, fix ? static_cast<std::uint32_t>(static_cast<std::int32_t>(
                       std::lround(pos[i] + f.e * E[i] + f.n * N[i] + f.u * U[i])))
                 : 0);
  for (int i = 0; i < 3; ++i)
    Put16(p,
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(f.vEast * E[i] * 8))));
  Put8(p, f.mode);
  Put8(p, static_cast<unsigned>(std::lround(f.hdop * 5)));
  Put8(p, 0);
  Put16(p, f.week);
  Put32(p, static_cast<std::uint32_t>(std::lround(f.tow * 100)));
  Put8(p, fix ? static_cast<unsigned>(f.svs) : 0);
  // The channel ids run from 1 to svs, then zeros fill the twelve slots.
  for (int i = 0; i < 12; ++i) Put8(p, i < f.svs ? static_cast<unsigned>(i + 1) : 0);
  return Frame(p);
}

// MID 4 with a channel per (satellite, C/No) pair.
Bytes Mid4(double tow, const std::vector<std::pair<int, int>>& channels, unsigned week = kWeek) {
  Bytes p;
  Put8(p, 4);
  Put16(p, week);
  Put32(p, static_cast<std::uint32_t>(std::lround(tow * 100)));
  // Twelve channels follow. The unused ones are all zero.
  Put8(p, 12);
  for (int i = 0; i < 12; ++i) {
    const bool used = i < static_cast<int>(channels.size());
    Put8(p, used ? static_cast<unsigned>(channels[static_cast<std::size_t>(i)].first) : 0);
    Put8(p, 100);
    Put8(p, 60);
    Put16(p, used ? 0xBF : 0);
    // Ten C/No samples per channel, all set to the same value.
    for (int k = 0; k < 10; ++k)
      Put8(p, used ? static_cast<unsigned>(channels[static_cast<std::size_t>(i)].second) : 0);
  }
  return Frame(p);
}

// The version text followed by its terminating zero byte.
Bytes Mid6(const std::string& version) {
  Bytes p{6};
  p.insert(p.end(), version.begin(), version.end());
  p.push_back(0);
  return Frame(p);
}

// An Ack payload: MID 11, the acknowledged MID, and a zero byte.
Bytes AckOf(unsigned mid) {
  return Frame({11, static_cast<std::uint8_t>(mid), 0});
}

// Creates a unique file under /tmp with mkstemp and unlinks it on destruction. If creation or the
// write fails, Path() is empty.
class TempFile {
 public:
  explicit TempFile(const Bytes& content) {
    char name[] = "/tmp/zelvo-report-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
      m_Path = name;
      // Empty content skips the write and leaves an empty file.
      if (!content.empty() && ::write(fd, content.data(), content.size()) < 0) m_Path.clear();
      ::close(fd);
    }
  }
  explicit TempFile(const std::string& text) : TempFile(Bytes(text.begin(), text.end())) {}
  ~TempFile() {
    if (!m_Path.empty()) ::unlink(m_Path.c_str());
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

// Reads a recording as the command and the program do.
std::unique_ptr<ReportInput> Read(const Bytes& capture, const std::string& name = "capture.bin") {
  auto in = std::make_unique<ReportInput>();
  in->name = name;
  TempFile file(capture);
  CCaptureDigest& d = in->digest;
  // The digest fills through the callback while ReadCapture runs. The link counters are copied
  // only after it returns.
  const CaptureReadResult r = ReadCapture(file.Path(), [&d](const CData& m) { d.OnMessage(m); });
  EXPECT_TRUE(r.ok) << r.problem;
  in->link = r.link;
  return in;
}

// 0 when xmllint reads the file as well-formed XML; -1 without xmllint.
int XmlLint(const std::string& text) {
  // Returns -1 when xmllint is missing, so callers can skip the check instead of failing.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return -1;
  TempFile file(text);
  const std::string command = "xmllint --noout " + file.Path() + " 2>&1";
  // Zero only when xmllint exits with status 0.
  return std::system(command.c_str());
}

// A receiver with a fix that is initialised at 9 s, loses the fix and has it
// again 6 s later; one frame on the way has a bad checksum.
Bytes ColdStartCapture() {
  Bytes capture = Mid6("ZLV-TEST-1.0");
  for (int k = 0; k < 16; ++k) {
    Nav f;
    f.tow = 345600 + k;
    // Epochs 10 to 14 have no fix. The fix returns at tow 345615, 6 s after the initialisation at
    // 345609.
    f.mode = k >= 10 && k < 15 ? 0 : 4;
    // East alternates between +1 m and -1 m, so every fixed epoch lies 1 m from the origin and
    // CEP50 comes out near 1 m.
    f.e = k % 2 == 0 ? 1.0 : -1.0;
    f.vEast = 2.0;
    const Bytes nav = Mid2(f);
    capture.insert(capture.end(), nav.begin(), nav.end());
    const Bytes tr = Mid4(f.tow, {{5, 40}, {9, 35}});
    capture.insert(capture.end(), tr.begin(), tr.end());
    if (k == 9) {
      // An Ack of MID 128 marks the initialisation. The Ack after it has one checksum bit flipped,
      // so it is dropped and counted as a bad checksum.
      const Bytes ack = AckOf(128);
      capture.insert(capture.end(), ack.begin(), ack.end());
      Bytes bad = AckOf(129);
      bad[bad.size() - 3] ^= 0x01;  // checksum
      capture.insert(capture.end(), bad.begin(), bad.end());
    }
  }
  return capture;
}

TEST(ReportData, ColdStartCaptureGivesItsSummaryFigures) {
  const auto in = Read(ColdStartCapture());
  const CCaptureDigest& d = in->digest;
  EXPECT_EQ(d.SoftwareVersion(), "ZLV-TEST-1.0");
  EXPECT_EQ(d.Messages(), 1u + 16 * 2 + 1);  // MID 6, the epochs, the good Ack
  EXPECT_EQ(in->link.badChecksums, 1u);
  ASSERT_EQ(d.Nav().size(), 16u);
  // Sixteen epochs one second apart span 15 s.
  EXPECT_DOUBLE_EQ(d.LastTime() - d.FirstTime(), 15.0);
  ASSERT_EQ(d.TtffEvents().size(), 1u);
  EXPECT_TRUE(d.TtffEvents()[0].fixed);
  EXPECT_NEAR(d.TtffEvents()[0].seconds, 6.0, 1e-9);
  EXPECT_LT(d.FirstFixSeconds(), 0);  // began with a fix
  ASSERT_EQ(d.Tracker().size(), 16u);
  // Each MID 4 carries two channels, satellites 5 and 9.
  EXPECT_EQ(d.Tracker()[3].tracked, 2);
  ASSERT_EQ(d.Cno().count(5), 1u);
  EXPECT_EQ(d.Cno().at(5).size(), 16u);
  EXPECT_DOUBLE_EQ(d.Cno().at(9).front().cno, 35.0);
  // Speed over ground from the ECEF velocity; none without a fix.
  EXPECT_NEAR(d.Nav()[0].speed, 2.0, 0.1);
  // Epoch 12 falls in the no-fix run, where speed is negative.
  EXPECT_LT(d.Nav()[12].speed, 0);
  EXPECT_EQ(d.Nav()[12].mode, NavMode::NoFix);
  EXPECT_EQ(d.Nav()[0].mode, NavMode::Fix3d);
  EXPECT_DOUBLE_EQ(d.Nav()[0].hdop, 1.2);

  const auto acc = d.Receiver().Accuracy().Compute(std::nullopt);
  // The 3-D fixes are epochs 0 to 9 plus 15: 16 - 5 = 11.
  EXPECT_EQ(acc.fix3d, 11u);
  EXPECT_NEAR(acc.cep50, 1.0, 0.05);
}

TEST(ReportData, InitialisationWithoutALaterFixIsSeenButNotTimed) {
  Bytes capture;
  for (int k = 0; k < 5; ++k) {
    Nav f;
    f.tow = 1000 + k;
    // Two fixed epochs, an Ack after the second, then no fix to the end. The one event stays
    // unfixed and the report reads "1: no 3-D fix".
    f.mode = k < 2 ? 4 : 0;
    const Bytes nav = Mid2(f);
    capture.insert(capture.end(), nav.begin(), nav.end());
    if (k == 1) {
      const Bytes ack = AckOf(128);
      capture.insert(capture.end(), ack.begin(), ack.end());
    }
  }
  const auto in = Read(capture);
  ASSERT_EQ(in->digest.TtffEvents().size(), 1u);
  EXPECT_FALSE(in->digest.TtffEvents()[0].fixed);
  const std::string html = BuildHtmlReport({in.get()}, {});
  EXPECT_NE(html.find("1: no 3-D fix"), std::string::npos);
}

// A receiver without its time yet (after a factory reset) stamps its first
// epochs with week 0: they count, but the time axes and times stay on the
// recording's own time line.
TEST(ReportData, EpochsWithoutAUsableTimeStayOffTheTimeAxes) {
  Bytes capture;
  for (int k = 0; k < 30; ++k) {
    Nav f;
    // The first three epochs carry week 0 and a tow counted from zero.
    const bool noTime = k < 3;
    f.week = noTime ? 0 : kWeek;
    f.tow = noTime ? k : 345600 + k;
    f.mode = k < 5 ? 0 : 4;
    const Bytes nav = Mid2(f);
    capture.insert(capture.end(), nav.begin(), nav.end());
    const Bytes tr = Mid4(f.tow, {{5, 40}}, f.week);
    capture.insert(capture.end(), tr.begin(), tr.end());
  }
  const auto in = Read(capture);
  const CCaptureDigest& d = in->digest;
  EXPECT_EQ(d.OffTimeEpochs(), 6u);  // three MID 2 and three MID 4
  // The first epoch with a real week is k = 3. Its tow 345603, in hundredths, gives 34560300.
  EXPECT_DOUBLE_EQ(d.FirstTime(), CCaptureDigest::GpsSeconds(kWeek, 34560300));
  // Epochs 3 to 29 span 26 s.
  EXPECT_DOUBLE_EQ(d.LastTime() - d.FirstTime(), 26.0);
  EXPECT_FALSE(d.InTime(0));
  const std::string html = BuildHtmlReport({in.get()}, {});
  for (const char* text : {"(26 s); 6 epochs without a usable GPS time are left off the charts",
                           "after 5 epochs (time unknown)", "Time since the first epoch [s]"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  // No text is built from week 0, and a 26 s span keeps the axis in seconds, not minutes.
  EXPECT_EQ(html.find("week 0,"), std::string::npos);
  EXPECT_EQ(html.find("[min]"), std::string::npos);
  EXPECT_EQ(d.Receiver().Accuracy().Epochs(), 30u);  // the statistics count them all
}

// A text log read back fills a tracker channel's C/No values but not the
// counts derived from them; tracking is told from the values.
TEST(ReportData, TrackedChannelsAreCountedFromTheirCnoValues) {
  auto store = std::make_unique<CData>();
  store->mid = 4;
  store->measTracker.mid = 4;
  store->measTracker.week = kWeek;
  store->measTracker.tow = 100;
  store->measTracker.chans = 12;
  store->measTracker.ch[0].svid = 7;
  for (auto& c : store->measTracker.ch[0].cno) c = 42;
  // A text log leaves cnoCount at zero, so tracking has to be judged from the cno values.
  store->measTracker.ch[0].cnoCount = 0;
  store->measTracker.ch[1].svid = 8;  // no C/No: not tracked
  CCaptureDigest d;
  d.OnMessage(*store);
  ASSERT_EQ(d.Tracker().size(), 1u);
  EXPECT_EQ(d.Tracker()[0].tracked, 1);
  ASSERT_EQ(d.Cno().count(7), 1u);

  // The same store is sent again as a MID 2 epoch, so the receiver has a navigation epoch to
  // compare.
  store->mid = 2;
  store->measNav.mid = 2;
  store->measNav.week = kWeek;
  store->measNav.tow = 100;
  d.OnMessage(*store);
  // Comparing the receiver with itself gives two entries, each with one tracked satellite at C/No
  // 42.
  const zelvo::eval::Comparison c = zelvo::eval::Compare({&d.Receiver(), &d.Receiver()}, {});
  ASSERT_EQ(c.meanTracked.size(), 2u);
  EXPECT_DOUBLE_EQ(c.meanTracked[0], 1.0);
  ASSERT_EQ(c.satellites.size(), 1u);
  EXPECT_DOUBLE_EQ(*c.satellites[0].meanCno[0], 42.0);
}

TEST(ReportHtml, ReadsAsXmlWithHostileNamesAndShowsTheFigures) {
  // The name mixes markup characters, a control byte, a lone 0xFF byte and a valid two-byte UTF-8
  // sequence.
  const auto a = Read(ColdStartCapture(), "a<b>&\"c'\x01\xff\xc3\xa9.bin");
  const auto b = Read(ColdStartCapture(), "second.gps");
  ReportOptions options;
  options.title = "</title><script>alert(1)</script> & more";
  options.generator = "test";
  options.ref = zelvo::eval::Lla{47.3769, 8.5417, 430.0};
  const std::string html = BuildHtmlReport({a.get(), b.get()}, options);

  const int lint = XmlLint(html);
  // The XML check is skipped when xmllint is not installed. The checks below it are skipped with
  // it.
  if (lint == -1) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  EXPECT_EQ(lint, 0);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;/title&gt;&lt;script&gt;"), std::string::npos);
  // The control byte and the 0xFF byte each become '?', and the valid two-byte sequence is kept.
  EXPECT_NE(html.find("a&lt;b&gt;&amp;&quot;c&#39;??\xc3\xa9.bin"), std::string::npos);
  // Nothing fetched, nothing run.
  for (const char* banned : {"<script", "<link", "@import", "url(", "<img", "<iframe"})
    EXPECT_EQ(html.find(banned), std::string::npos) << banned;
  // The summary figures and every chart of the list.
  for (const char* text :
       {"ZLV-TEST-1.0", "1: 6.0 s", "bad checksums 1", "(15 s)", "Comparison", "CEP95",
        "C/No of satellite 5", "Satellites tracked and used over time", "HDOP over time",
        "CEP50 and CEP95 circles", "Horizontal and vertical error over time",
        "Speed over ground over time", "Navigation mode over time", "given"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  EXPECT_EQ(html.find("(4 min"), std::string::npos);  // 15 s, not minutes
  EXPECT_EQ(html.find("nan"), std::string::npos);
}

TEST(ReportHtml, RecordingWithoutEpochsStillGivesAReadableReport) {
  // A sentence but no MID 2 epoch, so there is nothing to chart.
  const std::string gga =
      "$GPGGA,120000.00,4722.6140,N,00832.5020,E,1,08,1.2,430.0,M,48.0,M,,*4B\r\n";
  Bytes capture = Mid6("ZLV-ONLY-VERSION");
  capture.insert(capture.end(), gga.begin(), gga.end());
  const auto in = Read(capture);
  // The two messages are the MID 6 and the sentence.
  EXPECT_EQ(in->digest.Messages(), 2u);
  EXPECT_EQ(in->digest.NmeaSentences(), 1u);
  const std::string html = BuildHtmlReport({in.get()}, {});
  EXPECT_NE(html.find("nothing to plot. Its 1 NMEA sentences are not charted"), std::string::npos);
  EXPECT_EQ(html.find("nan"), std::string::npos);
  const int lint = XmlLint(html);
  if (lint != -1) {
    EXPECT_EQ(lint, 0);
  }
}

// An hour at one epoch a second with twelve satellites: the charts are thinned,
// so the file stays small enough to mail and to open at once.
TEST(ReportHtml, AnHourAtOneHertzGivesABoundedFile) {
  // A fixed seed keeps the noise, and so the file size, the same on every run.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 2);
  Bytes capture;
  capture.reserve(3600 * 240);
  for (int k = 0; k < 3600; ++k) {
    Nav f;
    f.tow = 200000 + k;
    f.e = noise(rng);
    f.n = noise(rng);
    f.u = 2 * noise(rng);
    f.vEast = std::fabs(noise(rng));
    f.hdop = 1 + std::fabs(noise(rng)) / 4;
    const Bytes nav = Mid2(f);
    capture.insert(capture.end(), nav.begin(), nav.end());
    std::vector<std::pair<int, int>> channels;
    // C/No runs from 30 to 46, with an offset per satellite so the channels differ.
    for (int sv = 1; sv <= 12; ++sv) channels.push_back({sv, 30 + (k + sv * 37) % 17});
    const Bytes tr = Mid4(f.tow, channels);
    capture.insert(capture.end(), tr.begin(), tr.end());
  }
  const auto in = Read(capture);
  ASSERT_EQ(in->digest.Nav().size(), 3600u);
  const std::string html = BuildHtmlReport({in.get()}, {});
  // The file must stay under 600 KiB despite 3600 epochs of twelve satellites.
  EXPECT_LT(html.size(), 600u * 1024) << "bytes: " << html.size();
  // An hour-long span switches the time axis to minutes.
  EXPECT_NE(html.find("Time since the first epoch [min]"), std::string::npos);
  const int lint = XmlLint(html);
  if (lint != -1) {
    EXPECT_EQ(lint, 0);
  }
}

TEST(ReportSvg, DecimationKeepsSpikesAndItsBound) {
  struct Case {
    const char* name;
    std::size_t n, max, spikeAt;
  } cases[] = {
      {"short series kept whole", 50, 100, 20},
      {"long series, spike in the middle", 100000, 600, 51234},
      {"spike at the very end", 10000, 300, 9999},
      {"spike at the start", 10000, 300, 0},
  };
  for (const Case& c : cases) {
    std::vector<Point> pts;
    for (std::size_t i = 0; i < c.n; ++i)
      pts.push_back({static_cast<double>(i), i == c.spikeAt ? 100.0 : std::sin(i * 0.01)});
    const std::vector<Point> out = Decimate(pts, c.max);
    // One point over the bound is allowed.
    EXPECT_LE(out.size(), c.max + 1) << c.name;
    bool spike = false, ordered = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
      spike = spike || out[i].y == 100.0;
      if (i > 0) ordered = ordered && out[i].x > out[i - 1].x;
    }
    EXPECT_TRUE(spike) << c.name;
    EXPECT_TRUE(ordered) << c.name;
    // The last point is always kept, so the chart reaches the end of the series.
    EXPECT_EQ(out.back().x, pts.back().x) << c.name;
  }
}

// Values that are not numbers are left out rather than written into the
// drawing as text that a browser refuses.
TEST(ReportSvg, ValuesThatAreNotNumbersAreLeftOut) {
  const double nan = NAN, inf = INFINITY;
  std::string svg;
  AppendLineChart(svg, PlotSpec{},
                  {{"a", {{0, 1}, {1, nan}, {2, 3}, {inf, 4}, {3, -inf}, {4, 2}}, 0, false, false},
                   {"b", {{0, nan}}, 1, false, true}});
  AppendScatter(svg, ScatterSpec{}, {{1, 1}, {nan, 2}, {-1, inf}}, nan, 2.0);
  const std::regex pathData("d=\"([^\"]*)\"");
  int paths = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pathData);
       it != std::sregex_iterator(); ++it, ++paths) {
    const std::string d = (*it)[1];
    // Path data may hold only digits, minus signs, dots, spaces and path commands.
    EXPECT_TRUE(std::regex_match(d, std::regex("[-0-9. MLHVhvaz]*"))) << d;
    // A minus must be followed by a digit, so no number was left out after its sign.
    EXPECT_FALSE(std::regex_search(d, std::regex("-($|[^0-9])"))) << d;
  }
  EXPECT_GT(paths, 2);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST(ReportSvg, NumbersAndTextsAreWrittenForXml) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } numbers[] = {{1.23456, 3, "1.235"},       {-0.0001, 3, "0.000"}, {-2.5, 1, "-2.5"},
                 {12345678.9, 0, "12345679"}, {NAN, 2, "-"},         {INFINITY, 1, "-"}};
  // Num rounds to the given decimals and prints -0.0001 as 0.000 without a sign. NaN and infinity
  // both give "-".
  for (const auto& n : numbers) EXPECT_EQ(Num(n.v, n.decimals), n.text) << n.v;

  const struct {
    std::string in, out;
  } texts[] = {
      {"<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&#39;"},
      {"tab\tand\nline", "tab\tand\nline"},
      {std::string("nul\0bell\x07", 9), "nul?bell?"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0"},
      {"cut \xc3", "cut ?"},
      {"surrogate \xed\xa0\x80", "surrogate ???"},
      {"overlong \xc0\xaf", "overlong ??"},
  };
  // Markup characters become entities, while tab, newline and valid UTF-8 are kept. Each control
  // byte, and each byte of a truncated, surrogate or overlong sequence, becomes '?'.
  for (const auto& t : texts) EXPECT_EQ(Escaped(t.in), t.out) << t.in;
}

// A session bundle is read through the capture it holds.
TEST(CaptureInput, BundleGivesTheMessagesOfItsCapture) {
  const Bytes capture = ColdStartCapture();
  TempFile raw(capture);
  // An empty file whose path the bundle is written to.
  TempFile bundle(Bytes{});
  std::string problem;
  ASSERT_TRUE(zelvo::WriteSessionBundle(
      bundle.Path(), {},
      {{zelvo::kBundleCapture, raw.Path(), {}}, {zelvo::kBundleLog, {}, "not the capture\n"}},
      &problem))
      << problem;
  CCaptureDigest fromBundle;
  const CaptureReadResult r =
      ReadCapture(bundle.Path(), [&fromBundle](const CData& m) { fromBundle.OnMessage(m); });
  ASSERT_TRUE(r.ok) << r.problem;
  // The same capture read directly gives the message count to compare with.
  const auto direct = Read(capture);
  EXPECT_EQ(fromBundle.Messages(), direct->digest.Messages());
  EXPECT_EQ(fromBundle.Nav().size(), 16u);
  // The corrupted Ack is counted through the bundle as well.
  EXPECT_EQ(r.link.badChecksums, 1u);
  EXPECT_EQ(fromBundle.SoftwareVersion(), "ZLV-TEST-1.0");
}

TEST(CaptureInput, UnreadableRecordingsFailWithTheirReason) {
  int calls = 0;
  const auto count = [&calls](const CData&) { ++calls; };
  // A missing file fails, and the problem text names its path.
  CaptureReadResult r = ReadCapture("/nonexistent/capture.bin", count);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("/nonexistent/capture.bin"), std::string::npos) << r.problem;
  // A directory is refused, and the problem text says "folder".
  r = ReadCapture("/tmp", count);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("folder"), std::string::npos) << r.problem;

  // A progress callback that says stop ends the reading as a failure.
  TempFile file(ColdStartCapture());
  // The progress callback returns false, so reading stops as a failure with the problem
  // "cancelled".
  r = ReadCapture(file.Path(), count, [](std::int64_t, std::int64_t) { return false; });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.problem, "cancelled");
  // 34 is the MID 6, the 32 epoch messages and the good Ack, the same count as in the summary
  // test.
  EXPECT_EQ(calls, 34);  // the first (and only) chunk was read whole
}

}  // namespace
}  // namespace zelvo::report
