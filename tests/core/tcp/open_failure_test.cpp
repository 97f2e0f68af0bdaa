// Open failures in words: each error number a user meets names its cause
// and the usual remedy, for a serial port and for a TCP server.
#include "transport/open_failure.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "transport/serial_access.h"
#include "transport/serial_comm.h"

namespace {

// One row of the table: an error number and two fragments that must appear in the cause and in the
// remedy given for it. The check uses find, so a fragment can be any part of the sentence.
struct Case {
  int err;
  const char* cause;
  // An empty remedy fragment matches any remedy, because find of an empty string returns 0. Rows
  // with one, such as ELOOP and EMFILE, are errors without specific advice.
  const char* remedy;
};

TEST(OpenFailure, SerialCausesAndRemedies) {
  const Case cases[] = {
      {ENOENT, "No such device: /dev/ttyUSB7 does not exist.", "Is the receiver plugged in"},
      {ENODEV, "No such device: nothing answers behind /dev/ttyUSB7", "plug it in again"},
      {ENXIO, "No such device", "driver is not loaded"},
      {EACCES, "Permission denied", "Add your user to the dialout group"},
      {EPERM, "Permission denied", "dialout group"},
      {EBUSY, "Port busy: another program has /dev/ttyUSB7 open.", "Close the other program"},
      {ENOTTY, "/dev/ttyUSB7 is not a serial port.", "Choose a serial device"},
      {EIO, "does not answer (input/output error)", "plug it in again"},
      {ELOOP, "Cannot open /dev/ttyUSB7: Too many levels of symbolic links.", ""},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags each failure with its error number, since every row reports from the same
    // lines.
    SCOPED_TRACE(c.err);
    const zelvo::OpenFailure f = zelvo::DescribeSerialOpenFailure("/dev/ttyUSB7", c.err);
    // The streamed text prints the whole cause on a miss, so the difference from the fragment can
    // be seen.
    EXPECT_NE(f.cause.find(c.cause), std::string::npos) << f.cause;
    EXPECT_NE(f.remedy.find(c.remedy), std::string::npos) << f.remedy;
    // Text() is the cause alone when the row's remedy is empty, and otherwise the cause and remedy
    // joined by one newline. For ELOOP that is only "Cannot open /dev/ttyUSB7: Too many levels of
    // symbolic links."
    EXPECT_EQ(f.Text(), c.remedy[0] == '\0' ? f.cause : f.cause + "\n" + f.remedy);
  }
}

TEST(OpenFailure, TcpCausesAndRemedies) {
  const Case cases[] = {
      {ECONNREFUSED, "Connection refused: nothing listens on 127.0.0.1:7599.",
       "Is the receiver's TCP server running"},
      {ETIMEDOUT, "No answer from 127.0.0.1:7599 (timed out).", "firewall"},
      {ENETUNREACH, "No route to 127.0.0.1:7599", "network connection"},
      {EHOSTUNREACH, "No route to 127.0.0.1:7599", "Check the address"},
      {ECONNRESET, "was reset by the other end", "another program"},
      {EMFILE, "Cannot connect to 127.0.0.1:7599: Too many open files.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const zelvo::OpenFailure f = zelvo::DescribeTcpFailure("127.0.0.1:7599", c.err);
    EXPECT_NE(f.cause.find(c.cause), std::string::npos) << f.cause;
    EXPECT_NE(f.remedy.find(c.remedy), std::string::npos) << f.remedy;
  }
  // A name that does not resolve names the host, whatever err holds.
  const zelvo::OpenFailure name = zelvo::DescribeTcpFailure("gps.invalid:7555", 0, EAI_NONAME);
  // A resolver code given as the third argument decides the cause even with err at 0. The cause
  // names only the host, with the port 7555 dropped.
  EXPECT_EQ(name.cause, "Name not resolved: no address is known for gps.invalid.");
  EXPECT_NE(name.remedy.find("spelling"), std::string::npos);
  // EAI_AGAIN, a temporary resolver failure, is told as a name server problem rather than as an
  // unknown name.
  const zelvo::OpenFailure again = zelvo::DescribeTcpFailure("gps.example:7555", 0, EAI_AGAIN);
  EXPECT_NE(again.cause.find("name server"), std::string::npos) << again.cause;
}

// The port's own message stays first; the cause follows it for every error.
TEST(OpenFailure, TheSerialPortsMessageIsFollowedByTheCause) {
  // OpenErrorText keeps the port's message first, then a blank line, then the EBUSY cause and
  // remedy, each on its own line.
  const std::string text =
      zelvo::serial::OpenErrorText(CSerialComm::kOpenError, "/dev/ttyUSB7", EBUSY);
  EXPECT_EQ(text, std::string(CSerialComm::kOpenError) +
                      "\n\nPort busy: another program has /dev/ttyUSB7 open.\nClose the other "
                      "program (a terminal, gpsd, ModemManager) and connect again.");
}

}  // namespace
