/*
 * Tests a recorder that writes protocol traffic to a sink, which is an in-memory string sink here
 * or a file path, in one of three modes. Hex-dump mode writes a stamped line per message with the
 * bytes in hex, header mode writes a printed header followed by the raw bytes, and raw mode writes
 * the bytes alone. A fixed clock set with SetClock makes every stamp comparable as literal text.
 * Open must succeed before Write or Close do anything, and in hex-dump and header modes Open
 * writes a banner first. Opening again finishes the previous target, and a sink that refuses bytes
 * makes Write or Open return false.
 */
#include "protolib/proto_lib_mgr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace ZelvoProtocolLib;

// Returns the same instant on every call. The expected stamp text follows the calendar fields,
// while the header's Timestp follows epochSeconds, so both are set.
ProtoTime FixedTime() {
  ProtoTime t;
  t.year = 2007;
  t.month = 2;
  t.day = 27;
  t.hour = 9;
  t.minute = 5;
  t.second = 3;
  t.millisecond = 42;
  t.epochSeconds = 1172567103.042;
  return t;
}

// Keeps every accepted write in text. When failAfter is zero or more, a Put that would take text
// past that many bytes is refused whole. For example, failAfter 40 with 35 bytes held refuses a
// 10-byte Put and keeps text at 35.
class StringSink : public IProtoSink {
 public:
  bool Put(const void* data, std::size_t size) override {
    if (failAfter >= 0 && text.size() + size > static_cast<std::size_t>(failAfter)) return false;
    text.append(static_cast<const char*>(data), size);
    return true;
  }
  std::string text;
  long failAfter = -1;  // refuse writes beyond this many bytes
};

// One complete message image, used in every mode. Its ten bytes give the expected hex text and
// PayloadLen=10.
const std::uint8_t kFrame[] = {0xA0, 0xA2, 0x00, 0x02, 0x12, 0x01, 0x00, 0x13, 0xB0, 0xB3};
// The calendar fields of FixedTime as the prefix prints them: 23 characters.
constexpr char kStamp[] = "02/27/2007 09:05:03.042";

std::string Bytes(const std::uint8_t* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(HexLinePrefix, TimeStampTypeAndTabFillTwentyEightColumns) {
  struct Case {
    int type;
    const char* prefix;
  } cases[] = {
      {0, "02/27/2007 09:05:03.042 (0)\t"},
      {1, "02/27/2007 09:05:03.042 (1)\t"},
      {3, "02/27/2007 09:05:03.042 (3)\t"},
      {255, "02/27/2007 09:05:03.042 (255)\t"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The width is 23 stamp characters, plus " (t)", plus a tab. So type 0 gives 23 + 4 + 1 = 28,
    // and type 255 gives 30.
    int n = FormatHexLinePrefix(buffer, sizeof buffer, FixedTime(), c.type);
    EXPECT_STREQ(buffer, c.prefix);
    EXPECT_EQ(n, static_cast<int>(std::string(c.prefix).size()));
    // Only single-digit types land exactly on kHexPrefixWidth.
    if (c.type < 10) {
      EXPECT_EQ(n, kHexPrefixWidth);
    }
  }
  // A buffer too small for the prefix returns 0 and leaves an empty string, which overwrites the
  // "unchanged" text.
  char tiny[10] = "unchanged";
  EXPECT_EQ(FormatHexLinePrefix(tiny, sizeof tiny, FixedTime(), 0), 0);
  EXPECT_STREQ(tiny, "");
}

TEST(HexLinePrefix, PcClockGivesTheSameWidth) {
  ProtoTime now = ProtoClockNow();
  char buffer[64];
  EXPECT_EQ(FormatHexLinePrefix(buffer, sizeof buffer, now, 0), kHexPrefixWidth);
  // The real clock must agree with time() to within two seconds.
  EXPECT_NEAR(now.epochSeconds, static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(ProtoLibMgr, HexDumpStartsWithBannerThenOneLinePerMessage) {
  StringSink sink;
  CProtoLibMgr mgr;
  mgr.SetClock(&FixedTime);
  // Opening in hex-dump mode writes the banner at once, as a line of type 255.
  ASSERT_TRUE(mgr.Open(sink, kModeHexDump));
  EXPECT_EQ(sink.text,
            "02/27/2007 09:05:03.042 (255)\tZelvo Protocol Library v1.009 Feb 27, 2007\r\n");
  sink.text.clear();

  EXPECT_TRUE(mgr.Write(kFrame, sizeof kFrame, kLineReceived, 0));
  EXPECT_EQ(sink.text, std::string(kStamp) + " (0)\tA0 A2 00 02 12 01 00 13 B0 B3 \r\n");
  // The hex text starts right after the 28-column prefix.
  EXPECT_EQ(sink.text.substr(kHexPrefixWidth, 3), "A0 ");
  sink.text.clear();

  const char note[] = "GPS->CLM";
  // kLineText writes the bytes as text, under the same type 255 as the banner.
  EXPECT_TRUE(mgr.Write(reinterpret_cast<const std::uint8_t*>(note), 8, kLineText, 0));
  EXPECT_EQ(sink.text, std::string(kStamp) + " (255)\tGPS->CLM\r\n");
  sink.text.clear();

  // A zero length still gives a prefix and a line end.
  EXPECT_TRUE(mgr.Write(kFrame, 0, kLineSent, 0));
  EXPECT_EQ(sink.text, std::string(kStamp) + " (1)\t\r\n");
  EXPECT_TRUE(mgr.Close());
}

TEST(ProtoLibMgr, HexDumpOfALongMessageKeepsEveryByte) {
  std::vector<std::uint8_t> data(1000);
  // Since 7 and 256 share no factor, i * 7 cut to a byte runs through all 256 values in every 256
  // steps.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  StringSink sink;
  CProtoLibMgr mgr;
  mgr.SetClock(&FixedTime);
  ASSERT_TRUE(mgr.Open(sink, kModeHexDump));
  sink.text.clear();
  ASSERT_TRUE(mgr.Write(data.data(), static_cast<int>(data.size()), kLineSentAux, 0));
  // Each byte takes three columns and nothing wraps, so 1000 bytes give 28 + 3000 + 2 = 3030
  // characters.
  ASSERT_EQ(sink.text.size(), kHexPrefixWidth + 3 * data.size() + 2);
  EXPECT_EQ(sink.text.substr(0, kHexPrefixWidth), std::string(kStamp) + " (3)\t");
  for (std::size_t i = 0; i < data.size(); ++i) {
    char expected[4];
    std::snprintf(expected, sizeof expected, "%02X ", data[i]);
    ASSERT_EQ(sink.text.substr(kHexPrefixWidth + 3 * i, 3), expected) << i;
  }
  EXPECT_EQ(sink.text.substr(sink.text.size() - 2), "\r\n");
}

TEST(ProtoLibMgr, HeaderModeWritesBannerThenHeaderLineAndRawBytes) {
  StringSink sink;
  CProtoLibMgr mgr;
  mgr.SetClock(&FixedTime);
  ASSERT_TRUE(mgr.Open(sink, kModeHeader));
  // In header mode the last two arguments print as ProtoSrc and ProtoID. The banner has no stamp,
  // and the raw bytes follow the header with no line end.
  EXPECT_TRUE(mgr.Write(kFrame, sizeof kFrame, 1, 41));
  EXPECT_EQ(
      sink.text,
      "Zelvo Protocol Library v1.009 Feb 27, 2007\r\n"
      "\r\nCProtoHeader: ProtoSrc=1, Timestp=1172567103.042000, ProtoID=41, PayloadLen=10\r\n" +
          Bytes(kFrame, sizeof kFrame));
}

TEST(ProtoHeader, PrintedFormWithNegativeValues) {
  // The arguments are taken in the order payload length, source, id, as the fields read back below
  // show.
  CProtoHeader h(0, -2, -1, FixedTime());
  EXPECT_EQ(h.ProtoSrc, -2);
  EXPECT_EQ(h.ProtoID, -1);
  EXPECT_EQ(h.PayloadLen, 0);
  EXPECT_DOUBLE_EQ(h.Timestp, 1172567103.042);
  EXPECT_STREQ(h.text,
               "\r\nCProtoHeader: ProtoSrc=-2, Timestp=1172567103.042000, ProtoID=-1, "
               "PayloadLen=0\r\n");
  // length counts the text without its terminating zero.
  EXPECT_EQ(h.length, static_cast<int>(std::string(h.text).size()));
}

TEST(ProtoLibMgr, RawModeWritesBytesOnlyWithoutBanner) {
  StringSink sink;
  CProtoLibMgr mgr;
  // A manager that has never been opened reports raw mode.
  EXPECT_EQ(mgr.Mode(), kModeRaw);
  ASSERT_TRUE(mgr.Open(sink, kModeRaw));
  EXPECT_EQ(sink.text, "");
  EXPECT_TRUE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  EXPECT_TRUE(mgr.Write(kFrame, 4, 1, 0));
  EXPECT_EQ(sink.text, Bytes(kFrame, sizeof kFrame) + Bytes(kFrame, 4));
}

TEST(ProtoLibMgr, NothingOpenOrRefusedModeWritesNothing) {
  CProtoLibMgr mgr;
  EXPECT_FALSE(mgr.IsOpen());
  EXPECT_FALSE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  EXPECT_FALSE(mgr.Close());

  StringSink sink;
  // Modes 0, 4 and -1 are refused, and a refused Open neither opens the manager nor touches the
  // sink.
  for (int mode : {0, 4, -1}) {
    EXPECT_FALSE(mgr.Open(sink, mode)) << mode;
    EXPECT_FALSE(mgr.IsOpen());
    EXPECT_FALSE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  }
  EXPECT_EQ(sink.text, "");

  ASSERT_TRUE(mgr.Open(sink, kModeRaw));
  // A null pointer with a nonzero length fails, and so does a negative length. Neither writes a
  // byte.
  EXPECT_FALSE(mgr.Write(nullptr, 3, 0, 0));
  EXPECT_FALSE(mgr.Write(kFrame, -1, 0, 0));
  EXPECT_TRUE(mgr.Close());
  // A second Close finds nothing open.
  EXPECT_FALSE(mgr.Close());
  EXPECT_FALSE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  EXPECT_EQ(sink.text, "");
}

TEST(ProtoLibMgr, SinkFailureIsReported) {
  StringSink sink;
  CProtoLibMgr mgr;
  mgr.SetClock(&FixedTime);
  ASSERT_TRUE(mgr.Open(sink, kModeHexDump));
  // This leaves room for 40 more bytes. The line needs 28 + 30 + 2 = 60, so the Put is refused and
  // Write reports it.
  sink.failAfter = static_cast<long>(sink.text.size()) + 40;
  EXPECT_FALSE(mgr.Write(kFrame, sizeof kFrame, 0, 0));

  StringSink refusing;
  refusing.failAfter = 0;
  EXPECT_FALSE(mgr.Open(refusing, kModeHeader));  // the banner cannot be written
  EXPECT_FALSE(mgr.IsOpen());
}

class ProtoLibMgrFile : public ::testing::Test {
 protected:
  // Each test gets a directory named by process id and test name, emptied before the test and
  // removed after it.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("protolib_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

TEST_F(ProtoLibMgrFile, RecordsToTheFileAndReopenClosesThePrevious) {
  CProtoLibMgr mgr;
  mgr.SetClock(&FixedTime);
  const auto first = dir_ / "first.gpx";
  const auto second = dir_ / "second.bin";
  ASSERT_TRUE(mgr.Open(first.c_str(), kModeHexDump));
  EXPECT_TRUE(mgr.Write(kFrame, sizeof kFrame, kLineSent, 0));
  // Reopening finishes the first file, so its complete contents can be read here while the manager
  // stays open.
  ASSERT_TRUE(mgr.Open(second.c_str(), kModeRaw));  // completes the first file
  EXPECT_EQ(Read(first), std::string(kStamp) +
                             " (255)\tZelvo Protocol Library v1.009 Feb 27, 2007\r\n" + kStamp +
                             " (1)\tA0 A2 00 02 12 01 00 13 B0 B3 \r\n");
  EXPECT_TRUE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  EXPECT_TRUE(mgr.Close());
  EXPECT_EQ(Read(second), Bytes(kFrame, sizeof kFrame));
}

TEST_F(ProtoLibMgrFile, FailedOpenReportsFailureAndWritesNothing) {
  CProtoLibMgr mgr;
  // The parent folder does not exist, so the file cannot be created. The requested mode is still
  // kept, as the next check shows.
  EXPECT_FALSE(mgr.Open((dir_ / "missing" / "x.gpx").c_str(), kModeHexDump));
  EXPECT_FALSE(mgr.IsOpen());
  EXPECT_EQ(mgr.Mode(), kModeHexDump);
  EXPECT_FALSE(mgr.Write(kFrame, sizeof kFrame, 0, 0));
  EXPECT_FALSE(mgr.Close());
}

}  // namespace
