// The data-source string as the settings and the command line hold it: a
// serial port ("/dev/ttyUSB0", "ttyUSB0", "COM3"), a TCP server
// ("TCP:host:port") or a receiver that gpsd owns
// ("gpsd://host:port/dev/ttyUSB0"). Parsing it is strict: a string that cannot be meant
// exactly one way is refused with a message that says what is wrong, rather
// than guessed at.
#pragma once

#include <string>

namespace zelvo {

struct SourceAddress {
  static constexpr int kDefaultTcpPort = 7555;
  static constexpr int kDefaultGpsdPort = 2947;
  static constexpr const char* kLocalHost = "127.0.0.1";

  bool tcp = false;
  // A receiver read through gpsd (tcp is set as well: gpsd is a TCP server).
  // device: the receiver's path as gpsd names it, empty for gpsd's first
  // device; control: gpsd's control socket, empty when none was named.
  bool gpsd = false;
  std::string device;
  std::string control;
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
//   "TCP:"           this machine's default port 7555;
//   "tcp://host:port" (any case) the same as "TCP:host:port", host and port
//                    both required.
// A prefix "gpsd://" (any case) selects a receiver that gpsd owns:
//   "gpsd://HOST[:PORT][/DEVICE][?control=PATH]"
// HOST as for TCP, empty for this machine; PORT 2947 when left out; DEVICE
// the receiver's absolute path (gpsd's first device when left out); PATH the
// absolute path of gpsd's control socket (gpsd -F), through which commands
// are written to the receiver.
// Another "scheme://" is refused; anything else names a serial port. Returns false, with the reason
// in error (when given), for an empty string, an address without a port, a port that is not a
// number from 1 to 65535, a malformed address, an IPv6 address without brackets, a space in a TCP
// address, or a control character.
bool ParseSourceAddress(const std::string& text, SourceAddress& out, std::string* error);

// Whether a source string names a receiver read through gpsd ("gpsd://",
// any case).
bool IsGpsdSource(const std::string& text);

// A gpsd source string from its parts: an empty host means this machine
// (written 127.0.0.1), port 0 gpsd's default, an empty device gpsd's first
// one, an empty control no control socket.
std::string JoinGpsdAddress(const std::string& host, int port, const std::string& device,
                            const std::string& control);

// The message that refuses a malformed source string (the source string
// quoted, then the reason and an example of a good one); empty when the
// string is good.
std::string SourceAddressError(const std::string& text);

}  // namespace zelvo
