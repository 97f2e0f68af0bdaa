/*
 * Checks the layer that turns the text typed into the send dialog, or loaded from a command file,
 * into a send plan: a target (main or aux source), whether the bytes go into a frame, and the
 * bytes themselves. The binary and hex wrappers parse pairs of upper-case hex digits. The NMEA
 * wrapper adds '$', '*', a checksum and CR LF, and the ASCII wrapper adds only CR LF. A refused
 * text comes back as an error message with no bytes. The command file tests run in a fresh
 * temporary folder and check the loading, saving and size rules.
 */
#include "commands/send_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/temp_dir.h"

namespace {

using zelvo::BuildSendText;
using zelvo::SendTarget;
using zelvo::SendWrapper;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters one by one into bytes, so that NMEA and ASCII expectations can be written
// as readable text.
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// One row of the table: the input text, the wrapper, the aux flag and whether an aux source
// exists. The three fields after error are checked only when error is empty, so error rows can
// leave them at their defaults.
struct SendCase {
  const char* name;
  std::string text;
  SendWrapper wrapper;
  bool toAux;
  bool auxExists;
  std::string error;  // "" when sent
  SendTarget target = SendTarget::kMain;
  bool framed = false;
  Bytes bytes = {};
};

// Binary always goes framed to the main target, even with the aux flag set and no aux source. Hex,
// NMEA and ASCII honour the aux flag and fail with kAuxNotInitialized when it is set and no aux
// source exists. Hex text is checked only for the binary and hex wrappers, so lower case, tabs and
// '0x' fail there but pass unchanged through NMEA.
TEST(SendText, WrappersTargetsAndMessages) {
  const SendCase cases[] = {
      {"binary payload goes into a frame",
       "84 00",
       SendWrapper::kBinary,
       false,
       false,
       "",
       SendTarget::kMain,
       true,
       {0x84, 0x00}},
      {"binary ignores the aux flag, even without an aux source",
       "84 00",
       SendWrapper::kBinary,
       true,
       false,
       "",
       SendTarget::kMain,
       true,
       {0x84, 0x00}},
      {"line breaks and spaces are dropped",
       "A0 A2\r\n00 02",
       SendWrapper::kHex,
       false,
       false,
       "",
       SendTarget::kMain,
       false,
       {0xA0, 0xA2, 0x00, 0x02}},
      {"unpaired last digit is dropped",
       "ABC",
       SendWrapper::kHex,
       false,
       false,
       "",
       SendTarget::kMain,
       false,
       {0xAB}},
      {"pairs may straddle a space",
       "A 0A2",
       SendWrapper::kBinary,
       false,
       false,
       "",
       SendTarget::kMain,
       true,
       {0xA0, 0xA2}},
      {"a single digit sends nothing but is no error",
       "7",
       SendWrapper::kBinary,
       false,
       false,
       "",
       SendTarget::kMain,
       true,
       {}},
      {"hex to the aux source",
       "0102",
       SendWrapper::kHex,
       true,
       true,
       "",
       SendTarget::kAux,
       false,
       {0x01, 0x02}},
      {"lower case is refused", "a0a2", SendWrapper::kBinary, false, false,
       zelvo::kCommandStringInvalid},
      {"tab is refused", "A0\tA2", SendWrapper::kHex, false, false, zelvo::kCommandStringInvalid},
      {"0x prefix is refused", "0x84", SendWrapper::kBinary, false, false,
       zelvo::kCommandStringInvalid},
      {"non-hex letter is refused", "84 G0", SendWrapper::kBinary, false, false,
       zelvo::kCommandStringInvalid},
      {"empty text", "", SendWrapper::kBinary, false, false, zelvo::kCommandStringEmpty},
      {"only spaces and line breaks", " \r\n \n", SendWrapper::kHex, false, false,
       zelvo::kCommandStringEmpty},
      {"hex to a missing aux source", "0102", SendWrapper::kHex, true, false,
       zelvo::kAuxNotInitialized},
      {"nmea sentence with its checksum", "ROVA105,1", SendWrapper::kNmea, false, false, "",
       SendTarget::kMain, false, Text("$ROVA105,1*23\r\n")},
      {"nmea checksum covers every character, '*' too", "A*B", SendWrapper::kNmea, false, false, "",
       SendTarget::kMain, false, Text("$A*B*29\r\n")},
      {"nmea text is not checked for hex", "ROVA100,1,9600,8,1,0", SendWrapper::kNmea, true, true,
       "", SendTarget::kAux, false, Text("$ROVA100,1,9600,8,1,0*10\r\n")},
      {"nmea to a missing aux source", "ROVA105,1", SendWrapper::kNmea, true, false,
       zelvo::kAuxNotInitialized},
      {"ascii line", "hello, receiver", SendWrapper::kAscii, false, false, "", SendTarget::kMain,
       false, Text("hello, receiver\r\n")},
      {"ascii to the aux source", "x", SendWrapper::kAscii, true, true, "", SendTarget::kAux, false,
       Text("x\r\n")},
      {"ascii to a missing aux source", "x", SendWrapper::kAscii, true, false,
       zelvo::kAuxNotInitialized},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    const zelvo::SendTextResult r = BuildSendText(c.text, c.wrapper, c.toAux, c.auxExists);
    EXPECT_EQ(r.error, c.error);
    // For a refused text the plan must carry no bytes; its target and framing are not compared.
    if (!c.error.empty()) {
      EXPECT_TRUE(r.plan.bytes.empty());
      continue;
    }
    EXPECT_EQ(r.plan.target, c.target);
    EXPECT_EQ(r.plan.framed, c.framed);
    EXPECT_EQ(r.plan.bytes, c.bytes);
  }
}

// Writes all 256 byte values as hex pairs, 16 to a line separated by spaces, and checks that
// parsing gives them back in order with no error.
TEST(SendText, EveryByteValueSurvivesTheHexText) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  Bytes expected;
  for (int b = 0; b < 256; ++b) {
    // High nibble first, then low: b = 0xA7 gives 'A' then '7'.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
    // The values 15, 31, ... 255 end their line with CR LF, so both kinds of separator are crossed
    // 16 times.
    text += b % 16 == 15 ? "\r\n" : " ";
    expected.push_back(static_cast<std::uint8_t>(b));
  }
  Bytes bytes;
  EXPECT_EQ(zelvo::ParseHexText(text, bytes), "");
  EXPECT_EQ(bytes, expected);
}

class CommandFile : public ::testing::Test {
 protected:
  zelvo::test::TempDir dir;
  // A folder that could not be made stops the test before any file case runs.
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
};

// Line ends (LF or CR LF) are removed and the lines are joined with nothing between them, so "A0
// A2" and "00 02" become "A0 A200 02". A CR that is not followed by LF stays in the text. An empty
// file gives empty text and no error.
TEST_F(CommandFile, LoadJoinsLinesWithoutTheirBreaks) {
  const struct {
    const char* name;
    std::string content;
    std::string text;
  } cases[] = {
      {"unix lines", "A0 A2\n00 02\n", "A0 A200 02"},
      {"windows lines", "A0 A2\r\n00 02\r\n", "A0 A200 02"},
      {"last line without break", "A0 A2\n00 02", "A0 A200 02"},
      {"empty lines vanish", "\n84\n\n00\n", "8400"},
      {"a lone CR inside a line is kept", "A0\rA2\n", "A0\rA2"},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes over the same file, so the folder holds one file throughout.
    const std::string path = dir.File("c.cmd");
    zelvo::test::WriteFile(path, c.content);
    const zelvo::CommandFileText loaded = zelvo::LoadCommandFile(path);
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.text, c.text);
  }
  // The joined text is what the dialog sends.
  zelvo::test::WriteFile(dir.File("c.cmd"), "A0 A2\r\n00 02\r\n");
  // The joined text still parses as hex, because the pairs straddle the removed line break: "A200"
  // splits into A2 and 00.
  const auto sent = BuildSendText(zelvo::LoadCommandFile(dir.File("c.cmd")).text, SendWrapper::kHex,
                                  false, false);
  EXPECT_EQ(sent.plan.bytes, (Bytes{0xA0, 0xA2, 0x00, 0x02}));
}

// A missing file and a folder path both give kCannotOpenCommandFile. A file one byte over
// kMaxCommandFileBytes is refused as too large and yields no text.
TEST_F(CommandFile, LoadRefusesWhatIsNotACommandFile) {
  EXPECT_EQ(zelvo::LoadCommandFile(dir.File("missing.cmd")).error, zelvo::kCannotOpenCommandFile);
  EXPECT_EQ(zelvo::LoadCommandFile(dir.Path()).error, zelvo::kCannotOpenCommandFile);
  zelvo::test::WriteFile(dir.File("big.cmd"), std::string(zelvo::kMaxCommandFileBytes + 1, 'A'));
  const auto big = zelvo::LoadCommandFile(dir.File("big.cmd"));
  EXPECT_EQ(big.error, zelvo::kCommandFileTooLarge);
  EXPECT_EQ(big.text, "");
}

TEST_F(CommandFile, SaveWritesTheTextUnchangedAndRefusesEmptyText) {
  const std::string path = dir.File("c.cmd");
  // Empty text is refused before anything is created, so the folder stays empty.
  EXPECT_EQ(zelvo::SaveCommandFile(path, ""), zelvo::kNotSavingEmptyCommand);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});

  // The older file is longer than the new text, so the exact read-back shows that the whole old
  // content is replaced, CR LF included, and not just overwritten at the front.
  zelvo::test::WriteFile(path, "an older and much longer command text\n");
  const std::string text = "A0 A2\r\n00 02";
  EXPECT_EQ(zelvo::SaveCommandFile(path, text), "");
  EXPECT_EQ(zelvo::test::ReadFile(path), text);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"c.cmd"});  // no temporary left behind

  // A path under a folder that does not exist, or the folder itself, cannot be opened for writing.
  EXPECT_EQ(zelvo::SaveCommandFile(dir.File("no/such/folder.cmd"), text),
            zelvo::kCannotOpenCommandFile);
  EXPECT_EQ(zelvo::SaveCommandFile(dir.Path(), text), zelvo::kCannotOpenCommandFile);
}

}  // namespace
