// The data-source string as the settings and the command line hold it: a
// serial port ("/dev/ttyUSB0", "ttyUSB0", "COM3") or a TCP server
// ("TCP:host:port"). Parsing it is strict: a string that cannot be meant
// exactly one way is refused with a message that says what is wrong, rather
// than guessed at.
#pragma once

#include <string>

namespace zelvo {

struct SourceAddress {
  static constexpr int kDefaultTcpPort = 7555;
  static constexpr const char* kLocalHost = "127.0.0.1";

  bool tcp = false;
  // Serial: the port as written. TCP: the host as written (a name, an IPv4
  // address, or an IPv6 address without its brackets) and the port.
  std::string port;
  std::string host;
  int tcpPort = 0;

  // "host:port", with an IPv6 address in brackets ("[::1]:7555").
  std::string HostPort() const;
};

// Reads a source string. A prefix "TCP:" (any case) selects TCP:
//   "TCP:host:port"  a host name, an IPv4 address or "[IPv6]", and a port;
//   "TCP:port"       the port alone, on this machine (127.0.0.1);
//   "TCP:"           this machine's default port 7555.
// Anything else names a serial port. Returns false, with the reason in error
// (when given), for an empty string, an address without a port, a port that
// is not a number from 1 to 65535, a malformed address, an IPv6 address
// without brackets, a space in a TCP address, or a control character.
bool ParseSourceAddress(const std::string& text, SourceAddress& out, std::string* error);

// The message that refuses a malformed source string (the source string
// quoted, then the reason and an example of a good one); empty when the
// string is good.
std::string SourceAddressError(const std::string& text);

}  // namespace zelvo
