// zelvocli cmd without a receiver: what it prints for each kind of message,
// its exit codes and messages for refused values and usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

// The frame around a payload given in hex, written out from the wire format.
std::string FrameHex(const std::string& payloadHex) {
  // Spaces are dropped first, so a payload may be written as single bytes or in groups such as
  // "00000000"; every two remaining digits then make one byte.
  std::string digits;
  for (char c : payloadHex)
    if (c != ' ') digits += c;
  std::vector<unsigned> p;
  // The loop stops at the last whole pair, so an odd final digit adds nothing: "8B0032004B" gives
  // the five bytes 8B 00 32 00 4B.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    p.push_back(static_cast<unsigned>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  // The checksum is the plain sum of the payload bytes, kept to 15 bits; the payload 84 00 sums to
  // 0x84, which is the "00 84" in the poll-version line of the first test.
  unsigned sum = 0;
  for (unsigned b : p) sum += b;
  sum &= 0x7FFF;
  // The frame opens with A0 A2 and the payload length as two big-endian bytes; for a two-byte
  // payload that is 00 02.
  std::vector<unsigned> f = {0xA0, 0xA2, static_cast<unsigned>(p.size() >> 8),
                             static_cast<unsigned>(p.size() & 0xFF)};
  f.insert(f.end(), p.begin(), p.end());
  // After the payload come the checksum's high and low bytes and then B0 B3, so "84 00" becomes A0
  // A2 00 02 84 00 00 84 B0 B3.
  f.insert(f.end(), {sum >> 8, sum & 0xFF, 0xB0, 0xB3});
  std::string s;
  char b[4];
  for (unsigned v : f) {
    // Only the first byte is written without a leading space, so the result has single spaces
    // between bytes and none at either end; b has room for " XX" and its terminator.
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

// The checksum is the XOR of every character of text, taken before "$" is put in front, and is
// written after "*" as two uppercase hex digits.
std::string Sentence(const std::string& text) {
  unsigned x = 0;
  for (char c : text) x ^= static_cast<unsigned char>(c);
  char sum[8];
  std::snprintf(sum, sizeof sum, "*%02X", x);
  return "$" + text + sum;
}

// Exit status and the two captured output streams of one run of zelvocli.
struct CliRun {
  int exit = -1;
  std::string out, err;
};

class CmdCli : public ::testing::Test {
 protected:
  // Puts "cmd" before the given arguments, runs zelvocli with standard output and error sent to
  // files in the scratch directory, and returns the status from Wait together with what both files
  // held.
  CliRun Cmd(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"cmd"};
    all.insert(all.end(), args.begin(), args.end());
    Program p(ZELVOCLI_EXECUTABLE, all, dir.File("out.txt"), dir.File("err.txt"));
    EXPECT_TRUE(p.Started());
    CliRun r;
    r.exit = p.Wait(60);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  // Written in binary mode so that line breaks such as "\r\n" reach the program exactly as given;
  // the full path is returned for use in a file= key.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name), std::ios::binary) << text;
    return dir.File(name);
  }
  ScratchDir dir;
};

TEST_F(CmdCli, PrintsEveryMessageInSendingOrder) {
  struct Case {
    std::vector<std::string> args;
    // The whole standard output expected, one line for each message in the order it is sent;
    // low-power and peek send two.
    std::string out;
  } cases[] = {
      {{"poll-version"}, "A0 A2 00 02 84 00 00 84 B0 B3\n"},
      // Without a reset key, a hot start: nothing the receiver stored is lost.
      {{"init-nmea"}, Sentence("ROVA101,0,0,0,0,0,0,12,1") + "\n" + Sentence("ROVA105,0") + "\n"},
      {{"init"}, FrameHex("80 00000000 00000000 00000000 00000000 00000000 0000 0C 40") + "\n"},
      {{"init-nmea", "reset=0x88"},
       Sentence("ROVA101,0,0,0,0,0,0,12,8") + "\n" + Sentence("ROVA105,0") + "\n"},
      {{"init", "x=-2682000", "y=0x10", "channels=8", "reset=0x40"},
       FrameHex("80 FF D7 13 70 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 40") +
           "\n"},
      {{"init", "pc-time=1", "utc=2009-01-08T12:00:00.456", "utc-offset=13"},
       FrameHex("80 00000000 00000000 00000000 00000000 02 51 48 41 05 E9 0C 40") + "\n"},
      {{"hot-start", "week=1513", "tow=38880000"},
       FrameHex("80 00000000 00000000 00000000 00000000 02 51 43 00 05 E9 0C 40") + "\n"},
      {{"binary-mode", "baud=115200"}, Sentence("ROVA100,0,115200,8,1,0") + "\n"},
      {{"kc2x", "config=2", "nmea=1"}, Sentence("ROVA200,2") + "\n"},
      {{"if-bw", "mode=wide"}, FrameHex("E9 01 00") + "\n"},
      {{"rf-power", "mode=low", "nmea=1"}, Sentence("ROVA113,2,1") + "\n"},
      {{"elevation-mask", "nav=7.5"}, FrameHex("8B 00 32 00 4B") + "\n"},
      {{"msg-rate", "index=42", "rate=1"}, FrameHex("A6 00 14 01 00 00 00 00") + "\n"},
      {{"serial-port", "baud=115200", "parity=even"},
       FrameHex("86 00 01 C2 00 08 01 02 00") + "\n"},
      {{"uart", "uart1=NMEA,4800,8,1,NONE"},
       FrameHex("A5 FF 05 05 00000000 00 00 00 0000 01 01 01 000012C0 08 01 00 0000 "
                "FF 05 05 00000000 00 00 00 0000 FF 05 05 00000000 00 00 00 0000") +
           "\n"},
      {{"op-mode", "mode=test5", "sv=3", "stage2=1"}, FrameHex("96 1E 55 00 03 00 0A 01") + "\n"},
      {{"low-power", "mode=pulse", "update-rate=2", "on-time=400", "target=8"},
       FrameHex("97 00 00 00 C8 00 00 01 90") + "\n" +
           FrameHex("A7 00 00 75 30 00 01 D4 C0 00 00 07 08 00 00") + "\n"},
      {{"apm", "enabled=1", "duty=95%", "herr=5 Meters", "timing=Power Duty Cycle"},
       FrameHex("35 01 00 14 00 01 07 00 00 13 02 00") + "\n"},
      {{"peek", "addr=1000", "size=2", "count=4"},
       FrameHex("E0 00 02 00 00 10 00 00 00 00 00") + "\n" +
           FrameHex("E0 00 02 00 00 10 02 00 00 00 00") + "\n"},
      {{"agc", "value=1F"}, FrameHex("E9 A6 00 00 00 1F") + "\n"},
      {{"send", "text=84 00"}, "A0 A2 00 02 84 00 00 84 B0 B3\n"},
      {{"send", "text=ROVA105,1", "as=nmea"}, Sentence("ROVA105,1") + "\n"},
      {{"send", "text=A0 A2 00", "as=hex"}, "A0 A2 00\n"},
      {{"send", "text=hello there", "as=ascii"}, "hello there\n"},
  };
  for (const Case& c : cases) {
    // The trace names the command and its first key, so a failing row of the table can be told
    // apart.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const CliRun r = Cmd(c.args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// An offset over 59 is not refused: the command still exits 0 and sends its frame, and only
// standard error tells which value was used in its place.
TEST_F(CmdCli, AReplacedUtcOffsetIsReportedOnStandardError) {
  const CliRun r = Cmd({"init", "pc-time=1", "utc-offset=75", "utc=2009-01-08T12:00:00.000"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err,
            "ZelvoDemo: UTC offset > 59 seconds.  UTC offset = 75, using UTC offset = 14 "
            "instead.\n");
  EXPECT_EQ(r.out,
            FrameHex("80 00000000 00000000 00000000 00000000 02 51 48 78 05 E9 0C 40") + "\n");
}

TEST_F(CmdCli, RefusedValuesExit1AndUsageErrorsExit2) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    // Only this prefix is compared, so text printed after the expected message does not fail the
    // case.
    std::string err;  // the start of standard error
  } cases[] = {
      {{"init", "channels=13"}, 1, "Number of channels is out of range.\n"},
      {{"dgps-mode", "timeout=0"}, 1, "Please enter an integer between 1 and 250.\n"},
      {{"sbas", "prn=119"}, 1, "Please enter an integer between 120 and 138.\n"},
      {{"apm", "duty=97%"},
       1,
       "Invalid value for Power Duty Cycle.\nPlease enter a value from 5-95% in 5% increments.\n"},
      {{"nmea-mode", "gsv=256"}, 1, "Update Rate must be 0 to 255\n"},
      {{"msg-rate", "index=49", "now=1", "rate=1"},
       1,
       "Please do not check Send Message Now for Debug Data.\n"},
      {{"uart"}, 1, "At least one command must be enabled to 'Set' for the command to be sent.\n"},
      {{"peek"}, 1, "Address is Empty\n"},
      {{"poke", "addr=10", "value=100"}, 1, "0x100 is out of range for selected data size\n"},
      {{"agc"}, 1, "Command String Is Empty\n"},
      {{"send", "text=a0a2"}, 1, "Command String Contains Invalid Characters\n"},
      {{"x", "=1"}, 2, "zelvocli: unknown command name 'x'"},
      {{"poll-version", "index=1"}, 2, "zelvocli: 'poll-version' has no key 'index'"},
      {{"init", "x"}, 2, "zelvocli: 'x' is not KEY=VALUE"},
      {{"init", "x=abc"}, 2, "x=abc: x needs a whole number"},
      {{"init", "x=99999999999"}, 1, "x=99999999999 is out of range (-2147483648 to 2147483647)"},
      {{"init", "utc=2009-02-30T00:00:00"}, 2, "utc=2009-02-30T00:00:00: utc needs"},
      {{"poll-cmd-params"}, 2, "mid=: mid is required"},
      {{"static-nav", "enable=2"}, 2, "enable=2: enable needs 0 or 1"},
      {{"serial-port", "parity=MARK"}, 2, "parity=MARK: parity needs one of: NONE, ODD, EVEN"},
      {{"set-almanac"}, 2, "file=: file is required"},
      {{"poll-version", "--to"}, 2, "zelvocli: --to needs a PORT"},
      {{"poll-version", "--wait-reply", "2"}, 2, "zelvocli: --baud and --wait-reply go with --to"},
      {{}, 2, "zelvocli: cmd needs a NAME or --list"},
  };
  // Exit 1 marks a value the command refused, exit 2 a usage error in the arguments themselves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(nothing)") : c.args[0]);
    const CliRun r = Cmd(c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // Neither kind of failure may print any frame or sentence.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CmdCli, AlmanacAndEphemerisFiles) {
  std::string almanac =
      "//\n// Almanac Collection Time(UTC): Thu Jan 08 12:00:00 2009\n//\n//\n//\n";
  // Under five header lines come 32 data lines, one per satellite: its number, then the values 1
  // to 12 and -1 as the thirteenth.
  for (int sv = 1; sv <= 32; ++sv) {
    almanac += std::to_string(sv);
    for (int w = 1; w < 14; ++w) almanac += ", " + std::to_string(w == 13 ? -1 : w);
    almanac += "\n";
  }
  CliRun r = Cmd({"set-almanac", "file=" + Write("good.alm", almanac)});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The payload is 897 bytes (0x381, the "03 81" length below) and the frame adds 8 more; each
  // byte prints as "XX " in three characters, the last one's space being taken by the newline.
  EXPECT_EQ(r.out.size(), (897u + 8u) * 3u);  // one frame, "XX " per byte
  EXPECT_EQ(r.out.substr(0, 24), "A0 A2 03 81 82 00 01 00 ");

  const std::string cut = almanac.substr(0, almanac.rfind("32,"));  // 31 data lines
  r = Cmd({"set-almanac", "file=" + Write("short.alm", cut)});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "Almanac Data File Format Error\nSet Almanac Aborted\n"
            "Line 37: missing, the file ends before it\n");
  EXPECT_EQ(r.out, "");

  // Two satellites, an empty slot, then a truncated line: nothing goes out,
  // and the message names the line.
  std::string eph = "//\n//\n//\n//\n//\n";
  // Satellite 0 stands for an empty slot; each line carries the satellite number and the 44 values
  // 1 to 44, 45 numbers in all.
  for (int sv : {5, 0, 17}) {
    eph += std::to_string(sv);
    for (int w = 1; w < 45; ++w) eph += "," + std::to_string(w);
    eph += "\n";
  }
  eph += "9, 1, 2\n";
  r = Cmd({"set-ephemeris", "file=" + Write("part.eph", eph)});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "Ephemeris Data File Format Error\nSet Ephemeris Aborted\n"
            "Line 9: not 45 numbers of 16 bits\n");
  EXPECT_EQ(r.out, "");

  // A file that does not exist is refused with exit 1, not treated as a usage error.
  r = Cmd({"set-ephemeris", "file=" + dir.File("missing.eph")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Cannot open ephemeris file!\n");
}

// A command file's lines are joined without their line breaks.
TEST_F(CmdCli, SendTakesItsTextFromACommandFile) {
  // Both "\r\n" and "\n" are removed, and the joined text is a payload like text=: its four bytes
  // A0 A2 00 02 are framed again, not sent as a frame.
  CliRun r = Cmd({"send", "file=" + Write("frame.cmd", "A0 A2\r\n00 02\n")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, FrameHex("A0 A2 00 02") + "\n");

  // The line break after "ROVA105," is dropped, so the sentence sent is ROVA105,1.
  r = Cmd({"send", "as=nmea", "file=" + Write("nmea.cmd", "ROVA105,\n1\n")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, Sentence("ROVA105,1") + "\n");

  // The string is built with an explicit length of 5 so that its NUL byte is kept and reaches the
  // file with the 0x01 byte and "zz".
  r = Cmd({"send", "file=" + Write("garbage.cmd", std::string("84\0\x01zz", 5))});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Command String Contains Invalid Characters\n");

  // Only the exit status is fixed here; the wording of the error is left open.
  r = Cmd({"send", "file=" + dir.File("missing.cmd")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.out, "");

  // Giving both text= and file= is a usage error, exit 2.
  r = Cmd({"send", "text=84 00", "file=" + dir.File("frame.cmd")});
  EXPECT_EQ(r.exit, 2);
}

TEST_F(CmdCli, ListNamesEveryCommandWithItsDefaults) {
  const CliRun r = Cmd({"--list"});
  ASSERT_EQ(r.exit, 0);
  // Names followed by a space are listed with their keys and defaults after them, those followed
  // by a newline have none; the trailing character also keeps "init " from matching "init-nmea".
  for (const char* name : {"init ",
                           "hot-start ",
                           "cold-start ",
                           "init-nmea ",
                           "nmea-mode ",
                           "binary-mode ",
                           "user1\n",
                           "serial-port ",
                           "dgps-serial-port ",
                           "uart ",
                           "op-mode ",
                           "kc2x ",
                           "disable-broadcast-eph\n",
                           "eph-state\n",
                           "poll-version\n",
                           "poll-clock\n",
                           "poll-nav\n",
                           "poll-almanac\n",
                           "poll-ephemeris\n",
                           "bt-address\n",
                           "bt-paired-count\n",
                           "bt-dynamic-config\n",
                           "agc-if-bw-poll\n",
                           "agc-rf-power-poll\n",
                           "dr-poll-valid\n",
                           "dr-poll-gyro-cal\n",
                           "dr-poll-sensor-params\n",
                           "bt-paired ",
                           "poll-cmd-params ",
                           "if-bw ",
                           "rf-power ",
                           "if-test-point ",
                           "agc ",
                           "low-power ",
                           "apm ",
                           "msg-rate ",
                           "mode-mask ",
                           "dop-mask ",
                           "dgps-mode ",
                           "elevation-mask ",
                           "power-mask ",
                           "static-nav ",
                           "dgps-source ",
                           "sbas ",
                           "dr-nav-mode ",
                           "dr-gyro-cal ",
                           "dr-sensor-params ",
                           "dr-init ",
                           "peek ",
                           "poke ",
                           "set-almanac ",
                           "set-ephemeris ",
                           "send "})
    EXPECT_TRUE(r.out.starts_with(name) ||
                r.out.find(std::string("\n") + name) != std::string::npos)
        << name;
  // Defaults are printed as key=value pairs after the name, such as dgps-mode with mode 0 and a
  // timeout of 30.
  EXPECT_NE(r.out.find("\ndgps-mode mode=0 timeout=30\n"), std::string::npos);
  // A default may itself hold spaces, as "20 Meters" and "No Maximum" do, so the line is not split
  // on spaces.
  EXPECT_NE(r.out.find(" herr=20 Meters verr=No Maximum "), std::string::npos);
}

}  // namespace
}  // namespace zelvo::test
