#include "transport/source_address.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

namespace zelvo {

namespace {

constexpr const char* kTcpExample = "write TCP:host:port, for example TCP:192.168.1.20:7555";

// True for an empty string as well, which is why an empty source is caught by the all-spaces test
// in ParseSourceAddress.
bool AllOf(const std::string& s, int (*pred)(int)) {
  return std::all_of(s.begin(), s.end(),
                     [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

int IsDigitOrDot(int c) {
  return std::isdigit(c) != 0 || c == '.';
}

int IsHostChar(int c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
}

// Always false, so callers can write "return Fail(...)"; error may be null when only the verdict
// is wanted.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// A port: decimal digits only, 1 to 65535.
bool ParsePort(const std::string& text, int& port, std::string* error) {
  if (text.empty()) return Fail(error, std::string("the port is missing; ") + kTcpExample);
  if (!AllOf(text, [](int c) { return std::isdigit(c); }))
    return Fail(error, "the port \"" + text + "\" is not a number");
  // The length test comes first and short-circuits, so std::stol never sees more than five digits:
  // "65536" reaches stol and is refused as above 65535, "000080" is refused by length, while
  // "00080" passes as 80.
  if (text.size() > 5 || std::stol(text) < 1 || std::stol(text) > 65535)
    return Fail(error, "the port " + text + " is out of range (1 to 65535)");
  port = static_cast<int>(std::stol(text));
  return true;
}

bool ParseHost(const std::string& host, std::string* error) {
  if (host.empty()) return Fail(error, std::string("the host is missing; ") + kTcpExample);
  if (!AllOf(host, IsHostChar))
    return Fail(error, "\"" + host + "\" is not a host name or an address");
  // Only a host made of digits and dots must be a valid IPv4 address ("192.168.1" fails
  // inet_pton); a host with any letter is accepted as a name without further checks.
  if (AllOf(host, IsDigitOrDot)) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1)
      return Fail(error, "\"" + host + "\" is not an IPv4 address (four numbers 0 to 255)");
  }
  return true;
}

constexpr const char* kGpsdPrefix = "gpsd://";
constexpr std::size_t kGpsdPrefixLength = 7;
constexpr const char* kGpsdExample = "for example gpsd://127.0.0.1:2947/dev/ttyUSB0";

// What follows "gpsd://": [HOST][:PORT][/DEVICE][?control=PATH].
bool ParseGpsd(const std::string& rest, SourceAddress& out, std::string* error) {
  // The defaults are set first, so any part left out keeps this machine and gpsd's port.
  out.tcp = true;
  out.gpsd = true;
  out.host = SourceAddress::kLocalHost;
  out.tcpPort = SourceAddress::kDefaultGpsdPort;
  std::string path = rest;
  // The query is cut off before the device is looked for, because the control path itself holds
  // slashes that would otherwise land in the device.
  if (const std::size_t q = path.find('?'); q != std::string::npos) {
    const std::string query = path.substr(q + 1);
    path.resize(q);
    if (query.rfind("control=", 0) != 0)
      return Fail(error, "\"?" + query +
                             "\" is not understood; the only option is ?control=PATH, "
                             "for example ?control=/run/gpsd.sock");
    // Skips the eight characters of "control=".
    out.control = query.substr(8);
    if (out.control.empty() || out.control[0] != '/')
      return Fail(error,
                  "the control socket is given by its absolute path, for example "
                  "?control=/run/gpsd.sock");
  }
  std::string authority = path;
  // The device starts at the first slash and keeps it; "/" alone means gpsd's first device and is
  // cleared.
  if (const std::size_t slash = path.find('/'); slash != std::string::npos) {
    authority = path.substr(0, slash);
    out.device = path.substr(slash);
    if (out.device == "/") out.device.clear();
  }
  if (authority.empty()) return true;
  std::string host;
  std::string port;
  if (authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos)
      return Fail(error, "the IPv6 address has no closing ']'; write gpsd://[::1]:2947");
    host = authority.substr(1, close - 1);
    in6_addr a6{};
    if (host.empty() || inet_pton(AF_INET6, host.c_str(), &a6) != 1)
      return Fail(error, "\"" + host + "\" is not an IPv6 address");
    // After ']' only ":PORT" may follow; "[::1]" alone keeps port 2947.
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':')
        return Fail(error, "a port follows the address after ':', " + std::string(kGpsdExample));
      port = authority.substr(close + 2);
      if (port.empty()) return Fail(error, std::string("the port is missing after ':'"));
    }
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      // A second colon can only be an IPv6 address written without brackets.
      if (authority.find(':', colon + 1) != std::string::npos)
        return Fail(error, "an IPv6 address goes in brackets, for example gpsd://[::1]:2947");
      port = authority.substr(colon + 1);
      if (port.empty()) return Fail(error, std::string("the port is missing after ':'"));
    }
    // An empty host, as in ":3000", keeps 127.0.0.1.
    if (!host.empty() && !ParseHost(host, error)) return false;
  }
  if (!host.empty()) out.host = host;
  return port.empty() || ParsePort(port, out.tcpPort, error);
}

// The lower-case scheme of "scheme://..."; empty when text has none.
std::string SchemeOf(const std::string& text) {
  const std::size_t sep = text.find("://");
  // "://x" has no scheme.
  if (sep == std::string::npos || sep == 0) return {};
  std::string scheme = text.substr(0, sep);
  for (char& c : scheme) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.')
      return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

}  // namespace

std::string SourceAddress::HostPort() const {
  // A colon in the host marks IPv6: host "::1" with port 7555 gives "[::1]:7555".
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(tcpPort);
}

bool ParseSourceAddress(const std::string& text, SourceAddress& out, std::string* error) {
  // Reset so no field of an earlier parse survives into this one.
  out = {};
  if (AllOf(text, [](int c) { return std::isspace(c); }))
    return Fail(error, "no port or address is given");
  if (!AllOf(text, [](int c) { return std::iscntrl(c) == 0 ? 1 : 0; }))
    return Fail(error, "it contains a control character");
  if (strncasecmp(text.c_str(), kGpsdPrefix, kGpsdPrefixLength) == 0) {
    if (!AllOf(text, [](int c) { return std::isspace(c) == 0 ? 1 : 0; }))
      return Fail(error, "a gpsd address has no spaces in it");
    return ParseGpsd(text.substr(kGpsdPrefixLength), out, error);
  }
  if (strncasecmp(text.c_str(), "tcp://", 6) == 0) {
    // The URL form: a host and a port, both written out.
    const std::string rest = text.substr(6);
    if (rest.empty())
      return Fail(error, "the host and the port are missing; write tcp://host:port");
    if (rest.find('/') != std::string::npos)
      return Fail(error, "a TCP address has no path; write tcp://host:port");
    // Unlike "TCP:7555", the URL form does not take a port alone.
    if (AllOf(rest, [](int c) { return std::isdigit(c); }))
      return Fail(error, "the host is missing; write tcp://127.0.0.1:" + rest);
    return ParseSourceAddress("TCP:" + rest, out, error);
  }
  if (const std::string scheme = SchemeOf(text); !scheme.empty())
    return Fail(error, "\"" + scheme + "://\" is not a kind of source this program reads; " +
                           kTcpExample + ", tcp://host:port or gpsd://host, or name a serial port");
  // Anything without the "TCP:" prefix, such as "COM3" or "ttyUSB0", is kept as written for the
  // serial port.
  if (strncasecmp(text.c_str(), "TCP:", 4) != 0) {
    // A device path may hold spaces; nothing else is asked of it here.
    out.port = text;
    return true;
  }
  if (!AllOf(text, [](int c) { return std::isspace(c) == 0 ? 1 : 0; }))
    return Fail(error, "a TCP address has no spaces in it");
  out.tcp = true;
  const std::string rest = text.substr(4);
  if (rest.empty()) {  // this machine, the receiver's usual port
    out.host = SourceAddress::kLocalHost;
    out.tcpPort = SourceAddress::kDefaultTcpPort;
    return true;
  }
  if (AllOf(rest, [](int c) { return std::isdigit(c); })) {  // the port alone
    out.host = SourceAddress::kLocalHost;
    return ParsePort(rest, out.tcpPort, error);
  }
  std::string host;
  std::string port;
  if (rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos)
      return Fail(error, "the IPv6 address has no closing ']'; write TCP:[::1]:7555");
    host = rest.substr(1, close - 1);
    in6_addr a6{};
    if (host.empty() || inet_pton(AF_INET6, host.c_str(), &a6) != 1)
      return Fail(error, "\"" + host + "\" is not an IPv6 address");
    // The bracketed form has no default port: "TCP:[::1]" is refused.
    if (close + 1 >= rest.size() || rest[close + 1] != ':')
      return Fail(error, std::string("the port is missing; ") + "write TCP:[" + host + "]:7555");
    port = rest.substr(close + 2);
  } else {
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      std::string why;
      // For "TCP:bad host" the host fault is reported rather than the missing port.
      if (!ParseHost(rest, &why)) return Fail(error, why);  // a bad host is told first
      return Fail(error, "the port is missing; write TCP:" + rest + ":7555");
    }
    if (rest.find(':', colon + 1) != std::string::npos)
      return Fail(error, "an IPv6 address goes in brackets, for example TCP:[::1]:7555");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!ParseHost(host, error)) return false;
  }
  out.host = host;
  return ParsePort(port, out.tcpPort, error);
}

bool IsGpsdSource(const std::string& text) {
  return strncasecmp(text.c_str(), kGpsdPrefix, kGpsdPrefixLength) == 0;
}

std::string JoinGpsdAddress(const std::string& host, int port, const std::string& device,
                            const std::string& control) {
  std::string text = kGpsdPrefix;
  const std::string h = host.empty() ? SourceAddress::kLocalHost : host;
  text += h.find(':') != std::string::npos ? "[" + h + "]" : h;
  text += ":" + std::to_string(port > 0 ? port : SourceAddress::kDefaultGpsdPort);
  if (!device.empty()) text += device[0] == '/' ? device : "/" + device;
  if (!control.empty()) text += "?control=" + control;
  return text;
}

std::string SourceAddressError(const std::string& text) {
  SourceAddress a;
  std::string why;
  // A good string yields an empty text, so callers test the result for emptiness.
  if (ParseSourceAddress(text, a, &why)) return {};
  return "The data source \"" + text + "\" cannot be used: " + why + ".";
}

}  // namespace zelvo
