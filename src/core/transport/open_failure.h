// Why a serial port or a TCP server could not be opened, in words a user
// understands, with what usually mends it. One table per kind of link,
// keyed by the error number of the failed call.
#pragma once

#include <string>

namespace zelvo {

struct OpenFailure {
  std::string cause;   // "Connection refused: nothing listens on 127.0.0.1 port 7555."
  std::string remedy;  // "Is the receiver's TCP server running?"
  std::string Text() const { return remedy.empty() ? cause : cause + "\n" + remedy; }
};

// A serial device at path that open() refused with err (ENOTTY: it opened
// but is no serial port).
OpenFailure DescribeSerialOpenFailure(const std::string& path, int err);

// A TCP connection to hostPort ("host:port") that failed with err (an errno
// value), or whose host name did not resolve: lookup is then getaddrinfo's
// code (EAI_...) and err is not used.
OpenFailure DescribeTcpFailure(const std::string& hostPort, int err, int lookup = 0);

}  // namespace zelvo
