// What every zelvocli command shares: --help and --version wherever they
// stand (never taken for a file name), "-" for standard input and output,
// and the recorder's source strings and exit codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace zelvo::test {
namespace {

struct CliRun {
  int exit = -1;
  std::string out, err;
};

std::string Data(const std::string& name) {
  const char* data = std::getenv("ZELVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/" + name;
}

class Conventions : public ::testing::Test {
 protected:
  // Runs zelvocli in the scratch folder with stdinPath as its input.
  CliRun Run(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null",
             double seconds = 60) {
    Program p(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"), stdinPath,
              dir.Path());
    EXPECT_TRUE(p.Started());
    CliRun r;
    r.exit = p.Wait(seconds);
    r.out = p.Out();
    r.err = p.Err();
    return r;
  }
  // The files in the scratch folder besides the program's own output.
  std::vector<std::string> Litter() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      const std::string n = e.path().filename().string();
      if (n != "out.txt" && n != "err.txt") names.push_back(n);
    }
    return names;
  }
  ScratchDir dir;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += " '" + a + "'";
  return s;
}

// Every command and subcommand answers --help with its usage on standard
// output and --version with the program's version, exit 0, wherever the
// option stands; nothing is read or written as a file named "--help".
TEST_F(Conventions, EveryCommandTakesHelpAndVersion) {
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"decode"},
      {"decode", "capture.bin"},
      {"log"},
      {"log", "in.bin", "out.gps"},
      {"ee-info"},
      {"ee-info", "file.ee"},
      {"ee-make"},
      {"ee-make", "--days", "3"},
      {"cmd"},
      {"cmd", "--list"},
      {"cmd", "init"},
      {"cmd", "poll-version", "--to", "/dev/ttyUSB0"},
      {"nmea"},
      {"nmea", "in.bin"},
      {"record"},
      {"record", "TCP:127.0.0.1:7555", "out.gps"},
      {"export"},
      {"export", "capture.bin", "--format", "gpx"},
      {"stats"},
      {"stats", "capture.bin"},
      {"compare", "a.bin", "b.bin"},
      {"report"},
      {"report", "a.bin", "b.bin", "-o", "report.html"},
      {"ttff"},
      {"ttff", "TCP:127.0.0.1:7555", "--start", "hot", "--cycles", "3"},
  };
  for (const auto& command : commands) {
    for (const char* option : {"--help", "-h", "--version"}) {
      std::vector<std::string> args = command;
      args.emplace_back(option);
      SCOPED_TRACE(Joined(args));
      const CliRun r = Run(args);
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_EQ(r.err, "");
      if (std::string(option) == "--version")
        EXPECT_EQ(r.out, "zelvocli (ZelvoDemo) " ZELVO_VERSION "\n");
      else
        EXPECT_TRUE(r.out.starts_with("Usage: zelvocli")) << r.out;
    }
  }
  EXPECT_TRUE(Litter().empty());
  // A subcommand's help is its own: a command of cmd tells its keys.
  const CliRun init = Run({"cmd", "init", "--help"});
  EXPECT_TRUE(init.out.starts_with("Usage: zelvocli cmd init ")) << init.out;
  EXPECT_NE(init.out.find("  reset="), std::string::npos) << init.out;
  EXPECT_TRUE(Run({"record", "--help"}).out.starts_with("Usage: zelvocli record"));
}

// The log without the lines that hold the time of the run: its first line,
// the PC time stamps, the close line.
std::string WithoutOpenLine(const std::string& log) {
  const std::size_t eol = log.find('\n');
  const std::size_t close = log.rfind("\nLog file closed ");
  if (eol == std::string::npos || close == std::string::npos) return "(not a log) " + log;
  std::istringstream in(log.substr(eol, close - eol));
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find(" PC Time=") == std::string::npos) kept += line + "\n";
  return kept;
}

// "-" is standard input or output for every file a command reads or
// writes: the same bytes as through a file, and no file named "-".
TEST_F(Conventions, DashIsStandardInputAndOutput) {
  const std::string capture = Data("demo_capture.bin");
  ASSERT_EQ(Run({"log", "--kml", "track.kml", capture, "file.gps"}).exit, 0);
  const std::string fileLog = ReadWholeFile(dir.File("file.gps"));
  const std::string fileKml = ReadWholeFile(dir.File("track.kml"));
  ASSERT_NE(fileKml.find("<Placemark>"), std::string::npos);

  const CliRun logOut = Run({"log", capture, "-"});
  EXPECT_EQ(logOut.exit, 0) << logOut.err;
  EXPECT_EQ(WithoutOpenLine(logOut.out), WithoutOpenLine(fileLog));

  const CliRun logIn = Run({"log", "-", "from_stdin.gps"}, capture);
  EXPECT_EQ(logIn.exit, 0) << logIn.err;
  EXPECT_EQ(WithoutOpenLine(ReadWholeFile(dir.File("from_stdin.gps"))), WithoutOpenLine(fileLog));

  const CliRun kmlOut = Run({"log", "--kml", "-", capture, "other.gps"});
  EXPECT_EQ(kmlOut.exit, 0) << kmlOut.err;
  EXPECT_EQ(kmlOut.out, fileKml);

  // Both to standard output would interleave them: refused.
  EXPECT_EQ(Run({"log", "--kml", "-", capture, "-"}).exit, 2);

  const CliRun decodeIn = Run({"decode", "-"}, capture);
  EXPECT_EQ(decodeIn.exit, 0) << decodeIn.err;
  EXPECT_EQ(decodeIn.out, Run({"decode", capture}).out);

  // A text log or a hex-dump recording redirected to standard input is told
  // from its content as a file is.
  for (const char* recording : {"playback_log.gps", "playback_capture.gpx"}) {
    SCOPED_TRACE(recording);
    const CliRun fromFile = Run({"decode", Data(recording)});
    ASSERT_EQ(fromFile.exit, 0) << fromFile.err;
    const CliRun fromStdin = Run({"decode", "-"}, Data(recording));
    EXPECT_EQ(fromStdin.exit, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out);
    const CliRun exported = Run({"export", "-", "--format", "csv"}, Data(recording));
    EXPECT_EQ(exported.exit, 0) << exported.err;
    EXPECT_EQ(exported.out, Run({"export", Data(recording), "--format", "csv"}).out);
  }

  const CliRun nmea = Run({"nmea", "-", "-"}, capture);
  EXPECT_EQ(nmea.exit, 0) << nmea.err;
  EXPECT_NE(nmea.out.find("$GPGGA"), std::string::npos);

  const CliRun ee = Run({"ee-make", "--week", "2300", "--day", "3", "--days", "2", "-"});
  ASSERT_EQ(ee.exit, 0) << ee.err;
  ASSERT_GE(ee.out.size(), 1024u);
  std::ofstream(dir.File("piped.ee"), std::ios::binary) << ee.out;
  const CliRun info = Run({"ee-info", "-"}, dir.File("piped.ee"));
  EXPECT_EQ(info.exit, 0) << info.err;
  EXPECT_EQ(info.out, Run({"ee-info", "piped.ee"}).out);

  // A command's file key reads standard input too.
  std::ofstream(dir.File("frame.cmd"), std::ios::binary) << "A0 A2\r\n00 02\n";
  const CliRun sendFile = Run({"cmd", "send", "file=frame.cmd"});
  ASSERT_EQ(sendFile.exit, 0) << sendFile.err;
  const CliRun sendStdin = Run({"cmd", "send", "file=-"}, dir.File("frame.cmd"));
  EXPECT_EQ(sendStdin.exit, 0) << sendStdin.err;
  EXPECT_EQ(sendStdin.out, sendFile.out);

  EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
}

// A loopback server that takes connections into its backlog and sends
// nothing.
class SilentServer {
 public:
  SilentServer() {
    m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_Fd, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(m_Fd); }
  int port = 0;

 private:
  int m_Fd = -1;
};

// A port on which nothing listens (bound, never listening).
int ClosedPort(int& holder) {
  holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// The recorder takes the TCP forms it documents, refuses a malformed one
// before writing anything (exit 2), and a source that never opened is a
// failure with its reason (exit 1), not a success.
TEST_F(Conventions, RecordSourcesAndExitCodes) {
  SilentServer server;
  const std::string port = std::to_string(server.port);
  int holder = -1;
  const std::string closed = std::to_string(ClosedPort(holder));
  const struct {
    std::string source;
    int exit;
    const char* err;  // a piece of standard error
  } cases[] = {
      {"TCP:127.0.0.1:" + port, 0, ""},
      {"tcp:127.0.0.1:" + port, 0, ""},
      {"tcp://127.0.0.1:" + port, 0, ""},
      {"TCP://127.0.0.1:" + port, 0, ""},
      {"TCP:" + port, 0, ""},
      {"tcp://127.0.0.1", 2, "the port is missing"},
      {"tcp://" + port, 2, "the host is missing"},
      {"tcp://", 2, "the host and the port are missing"},
      {"tcp://127.0.0.1:" + port + "/", 2, "a TCP address has no path"},
      {"udp://127.0.0.1:" + port, 2, "\"udp://\" is not a kind of source"},
      {"TCP:127.0.0.1", 2, "the port is missing"},
      {"TCP:127.0.0.1:70000", 2, "out of range"},
      {"TCP:127.0.0.1:" + closed, 1, "never opened"},
      {"tcp://127.0.0.1:" + closed, 1, "refused"},
      {dir.File("no-such-tty"), 1, "never opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::filesystem::remove(dir.File("rec.gps"));
    const CliRun r = Run({"record", c.source, "rec.gps", "--duration", "1.5"}, "/dev/null", 90);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.exit == 2) {
      EXPECT_NE(r.err.find("cannot be used: "), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.File("rec.gps"))) << "written for a refused source";
    }
  }
  ::close(holder);
}

}  // namespace
}  // namespace zelvo::test
