// Serial port names as the settings hold them, and the list of ports this
// machine has for the Data Source Setup dialog.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// The device path of a port setting: a name that begins with '/' is a path
// already; "COMn" (any case, n >= 1) is /dev/ttyS(n-1); any other name is
// looked for in /dev ("ttyUSB0" -> /dev/ttyUSB0). An empty name stays empty.
std::string ResolvePortName(const std::string& name);

struct PortInfo {
  std::string path;         // what to store as the port setting
  std::string description;  // what the dialog shows beside it
};

// The serial ports of this machine: the adapters listed under
// <devRoot>/serial/by-id (under their stable by-id paths), then every tty in
// <sysRoot>/class/tty that has a device behind it: ttyUSB and ttyACM ports,
// and ttyS ports whose driver found a UART (a non-zero "type"). A device that
// a by-id link already names is listed once. Sorted by name, numbers in
// numeric order.
std::vector<PortInfo> EnumerateSerialPorts(const std::string& devRoot = "/dev",
                                           const std::string& sysRoot = "/sys");

}  // namespace zelvo
