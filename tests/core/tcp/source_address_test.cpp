// Source strings: what each form means, and every malformed one refused
// with a reason rather than taken for something else.
#include "transport/source_address.h"

#include <gtest/gtest.h>

namespace {

using zelvo::ParseSourceAddress;
using zelvo::SourceAddress;

// Each string here must parse, and SourceAddressError must return an empty string for it.
TEST(SourceAddress, GoodFormsAndWhatTheyMean) {
  struct Case {
    const char* text;
    bool tcp;
    const char* host;  // TCP: the host; serial: the port
    // For serial rows this is 0 and is never compared.
    int port;
  };
  const Case cases[] = {
      {"TCP:10.1.2.3:4001", true, "10.1.2.3", 4001},
      {"tcp:192.168.0.20:7000", true, "192.168.0.20", 7000},
      {"TCP:localhost:7555", true, "localhost", 7555},
      {"TCP:gps-bridge.lab_1.example:65535", true, "gps-bridge.lab_1.example", 65535},
      {"TCP:[::1]:7555", true, "::1", 7555},
      {"TCP:[fe80::1:2]:1", true, "fe80::1:2", 1},
      // The port alone and the prefix alone: this machine.
      {"TCP:7000", true, "127.0.0.1", 7000},
      {"Tcp:7000", true, "127.0.0.1", 7000},
      {"TCP:", true, "127.0.0.1", 7555},
      // The URL form takes a host and a port.
      {"tcp://10.1.2.3:4001", true, "10.1.2.3", 4001},
      {"TCP://localhost:7000", true, "localhost", 7000},
      {"tcp://[::1]:7555", true, "::1", 7555},
      // Serial ports are taken as written (a path may hold a space).
      {"/dev/ttyUSB0", false, "/dev/ttyUSB0", 0},
      {"COM3", false, "COM3", 0},
      {"/tmp/my ports/gps", false, "/tmp/my ports/gps", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh SourceAddress for each row, so no field from an earlier row can make a check pass.
    SourceAddress a;
    std::string error;
    // ASSERT ends the test at the first refused string and prints the parser's reason.
    ASSERT_TRUE(ParseSourceAddress(c.text, a, &error)) << error;
    EXPECT_EQ(a.tcp, c.tcp);
    // Only the fields of the parsed kind are compared: host and tcpPort for TCP, port for a serial
    // path.
    if (c.tcp) {
      EXPECT_EQ(a.host, c.host);
      EXPECT_EQ(a.tcpPort, c.port);
    } else {
      EXPECT_EQ(a.port, c.host);
    }
    EXPECT_EQ(zelvo::SourceAddressError(c.text), "");
  }
}

// Each malformed string is refused, and the reason names what is wrong.
TEST(SourceAddress, MalformedFormsAreRefusedWithTheirReason) {
  // Each pair is an input and a fragment of its reason. "-1" and "7555x" are told as not numbers,
  // while "0" and "70000" are numbers outside 1 to 65535. An unbracketed "::1:7555" is refused
  // instead of being split at its last colon.
  const std::pair<const char*, const char*> cases[] = {
      {"TCP:10.0.0.1", "the port is missing; write TCP:10.0.0.1:7555"},
      {"TCP:localhost", "the port is missing; write TCP:localhost:7555"},
      {"TCP:localhost:", "the port is missing"},
      {"TCP:[::1]", "the port is missing; write TCP:[::1]:7555"},
      {"TCP:10.0.0.1:70000", "the port 70000 is out of range (1 to 65535)"},
      {"TCP:0", "the port 0 is out of range"},
      {"TCP:10.0.0.1:0", "the port 0 is out of range"},
      {"TCP:10.0.0.1:7555x", "the port \"7555x\" is not a number"},
      {"TCP:10.0.0.1:-1", "the port \"-1\" is not a number"},
      {"TCP:10.0.0.300:7555", "\"10.0.0.300\" is not an IPv4 address"},
      {"TCP:10.0.0:7555", "\"10.0.0\" is not an IPv4 address"},
      {"TCP::7555", "the host is missing"},
      {"TCP:::1:7555", "an IPv6 address goes in brackets"},
      {"TCP:[::1:7555", "the IPv6 address has no closing ']'"},
      {"TCP:[nothost]:7555", "\"nothost\" is not an IPv6 address"},
      {"TCP:[::1]7555", "the port is missing"},
      {"TCP:host name:7555", "a TCP address has no spaces in it"},
      {"TCP:ho/st:7555", "\"ho/st\" is not a host name or an address"},
      {"", "no port or address is given"},
      {"   ", "no port or address is given"},
      {"/dev/tty\x01USB0", "a control character"},
      // The URL form never falls back to a default host or port.
      {"tcp://", "the host and the port are missing"},
      {"tcp://localhost", "the port is missing"},
      {"tcp://7555", "the host is missing; write tcp://127.0.0.1:7555"},
      {"tcp://10.0.0.1:7555/", "a TCP address has no path"},
      {"tcp://10.0.0.1:x", "the port \"x\" is not a number"},
      {"tcp:///dev/ttyUSB0", "a TCP address has no path"},
      {"udp://10.0.0.1:7555", "\"udp://\" is not a kind of source this program reads"},
      {"HTTP://example.com:80", "\"http://\" is not a kind of source"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    SourceAddress a;
    std::string error;
    // A refused string makes the parser return false and fill error with the reason.
    EXPECT_FALSE(ParseSourceAddress(text, a, &error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    const std::string message = zelvo::SourceAddressError(text);
    // SourceAddressError wraps that same reason. For "TCP:0" it reads The data source "TCP:0"
    // cannot be used: followed by the reason and a final period.
    EXPECT_EQ(message,
              "The data source \"" + std::string(text) + "\" cannot be used: " + error + ".");
  }
}

TEST(SourceAddress, HostPortPutsAnIpv6AddressInBrackets) {
  SourceAddress a;
  // A null error pointer is accepted when no reason is wanted.
  ASSERT_TRUE(ParseSourceAddress("TCP:[::1]:7555", a, nullptr));
  // HostPort puts the IPv6 host back in brackets so that its colons stay apart from the port
  // separator. A host name is joined plain.
  EXPECT_EQ(a.HostPort(), "[::1]:7555");
  // The same object is parsed into again, so this also checks that the second parse replaces the
  // host and the port.
  ASSERT_TRUE(ParseSourceAddress("TCP:localhost:80", a, nullptr));
  EXPECT_EQ(a.HostPort(), "localhost:80");
}

}  // namespace
