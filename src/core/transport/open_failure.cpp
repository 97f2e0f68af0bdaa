/*
 * Turns the error codes of a failed serial open, a failed TCP connect or a failed getaddrinfo
 * lookup into an OpenFailure, meaning a cause plus an optional remedy. The serial table and the
 * TCP table are separate, because the same errno, such as EACCES, needs different advice on each
 * link. A name lookup failure is checked before any errno.
 */
#include "transport/open_failure.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace zelvo {

OpenFailure DescribeSerialOpenFailure(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
      return {"No such device: " + path + " does not exist.",
              "Is the receiver plugged in and switched on? Setup > Data Source lists the ports "
              "this machine has."};
    case ENODEV:
    case ENXIO:
      return {"No such device: nothing answers behind " + path + ".",
              "The adapter was unplugged or its driver is not loaded; plug it in again."};
    case EACCES:
    case EPERM:
      return {"Permission denied: you may not open " + path + ".",
              "Add your user to the dialout group (the group that owns the port) and log in "
              "again."};
    case EBUSY:
      return {"Port busy: another program has " + path + " open.",
              "Close the other program (a terminal, gpsd, ModemManager) and connect again."};
    case ENOTTY:
      return {path + " is not a serial port.", "Choose a serial device such as /dev/ttyUSB0."};
    case EISDIR:
      return {path + " is a folder, not a serial port.",
              "Choose a serial device such as /dev/ttyUSB0."};
    case EIO:
      return {"The device " + path + " does not answer (input/output error).",
              "Unplug the receiver and plug it in again."};
    default:
      // Unlisted codes fall back to the system's strerror text and an empty remedy, so
      // OpenFailure::Text() then shows the cause line alone.
      return {"Cannot open " + path + ": " + std::strerror(err) + ".", {}};
  }
}

OpenFailure DescribeTcpFailure(const std::string& hostPort, int err, int lookup) {
  // A non-zero lookup code wins, and err is not looked at. An address that never resolved has no
  // meaningful connect error.
  if (lookup != 0) {
    // The host is everything before the last ':'. "host1:7555" gives "host1", and "::1:7555" gives
    // "::1". Without any ':', rfind returns npos and the whole string is kept.
    const std::string host = hostPort.substr(0, hostPort.rfind(':'));
    // Only EAI_AGAIN is treated as a temporary failure and pointed at the network. Every other
    // lookup code is reported as an unknown name.
    if (lookup == EAI_AGAIN)
      return {"The name " + host + " could not be looked up now (no answer from the name server).",
              "Check the network connection, or use a numeric address."};
    return {"Name not resolved: no address is known for " + host + ".",
            "Check the spelling of the host name, or use a numeric address."};
  }
  switch (err) {
    case ECONNREFUSED:
      return {"Connection refused: nothing listens on " + hostPort + ".",
              "Is the receiver's TCP server running, and is this its port?"};
    case ETIMEDOUT:
      return {"No answer from " + hostPort + " (timed out).",
              "Check the address, that the receiver is switched on, and any firewall between."};
    case ENETUNREACH:
    // The four unreachability codes share one message, because the user's next step is the same
    // for each.
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return {"No route to " + hostPort + ": the network cannot reach that address.",
              "Check the address and this machine's network connection."};
    case ECONNRESET:
    case ECONNABORTED:
      return {"The connection to " + hostPort + " was reset by the other end.",
              "The receiver's TCP server may accept one client at a time; is another program "
              "connected?"};
    case EADDRNOTAVAIL:
      return {"The address of " + hostPort + " cannot be used from this machine.",
              "Check the address."};
    case EACCES:
    case EPERM:
      return {"Connecting to " + hostPort + " is not permitted here.",
              "A firewall rule of this machine refuses it."};
    default:
      // As on the serial side, the fallback keeps strerror's text and leaves the remedy empty.
      return {"Cannot connect to " + hostPort + ": " + std::strerror(err) + ".", {}};
  }
}

}  // namespace zelvo
