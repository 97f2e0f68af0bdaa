/*
 * Maps stored port settings to device paths and lists this machine's serial devices.
 * EnumerateSerialPorts builds two lists and appends the second to the first: the stable by-id
 * links, then the kernel ttys that no link covers. Each list is sorted with NaturalLess. Directory
 * errors end a scan quietly, so a missing by-id or class directory only gives fewer entries.
 */
#include "transport/port_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace zelvo {

std::string ResolvePortName(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  // size() > 3 requires something after "COM", so a bare "COM" becomes "/dev/COM".
  if (name.size() > 3 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'O' || name[1] == 'o') &&
      (name[2] == 'M' || name[2] == 'm')) {
    const std::string digits = name.substr(3);
    const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                       [](unsigned char c) { return std::isdigit(c) != 0; });
    // Six digits at most keep strtol in range. "com3" gives /dev/ttyS2, while "COM0" gives n = 0
    // and falls through to "/dev/COM0".
    if (allDigits && digits.size() <= 6) {
      const long n = std::strtol(digits.c_str(), nullptr, 10);
      if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return "/dev/" + name;
}

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Orders "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      const std::string da = a.substr(i, ie - i), db = b.substr(j, je - j);
      // Leading zeros are stripped, so "07" and "7" tie. An all-zero run becomes empty because
      // npos is clamped to size.
      const std::string na = da.substr(std::min(da.find_first_not_of('0'), da.size()));
      const std::string nb = db.substr(std::min(db.find_first_not_of('0'), db.size()));
      // Between stripped runs, the shorter one is the smaller number: "2" sorts before "10". Runs
      // of equal length compare lexically, which matches numeric order.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one string runs out, the one with fewer characters left is less, so "ttyS" sorts before
  // "ttyS1".
  return a.size() - i < b.size() - j;
}

// A ttyS port is listed only when its driver found a UART behind it.
bool UartPresent(const fs::path& ttyDir) {
  std::ifstream in(ttyDir / "type");
  int type = 0;
  // An unreadable or non-numeric type file counts as no UART.
  return in && (in >> type) && type != 0;
}

}  // namespace

std::vector<PortInfo> EnumerateSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<PortInfo> byId;
  std::set<std::string> named;  // kernel names that a by-id link covers
  std::error_code ec;

  const fs::path idDir = fs::path(devRoot) / "serial" / "by-id";
  // The error_code form ends the loop instead of throwing. The second scan's constructor clears ec
  // again on success.
  for (fs::directory_iterator it(idDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path link = it->path();
    std::error_code lec;
    // A link whose target cannot be read is still listed, under its own name with no kernel name
    // in parentheses.
    const fs::path target = fs::read_symlink(link, lec);
    std::string kernelName;
    // Only the target's last component is kept, so "../../ttyUSB0" gives "ttyUSB0", the same form
    // as the names under class/tty.
    if (!lec) kernelName = target.filename().string();
    if (!kernelName.empty()) named.insert(kernelName);
    byId.push_back({link.string(), kernelName.empty()
                                       ? link.filename().string()
                                       : link.filename().string() + " (" + kernelName + ")"});
  }
  std::sort(byId.begin(), byId.end(),
            [](const PortInfo& a, const PortInfo& b) { return NaturalLess(a.path, b.path); });

  std::vector<PortInfo> ttys;
  const fs::path classDir = fs::path(sysRoot) / "class" / "tty";
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool usb = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
    const bool uart = StartsWith(name, "ttyS");
    if (!usb && !uart) continue;
    std::error_code dec;
    if (!fs::exists(it->path() / "device", dec)) continue;
    if (uart && !UartPresent(it->path())) continue;
    // Kernel names already resolved by a by-id link are skipped, so each adapter appears once,
    // under its stable path.
    if (named.count(name) != 0) continue;
    ttys.push_back({(fs::path(devRoot) / name).string(), name});
  }
  std::sort(ttys.begin(), ttys.end(), [](const PortInfo& a, const PortInfo& b) {
    return NaturalLess(a.description, b.description);
  });

  // By-id entries always come first, then the remaining kernel ttys.
  byId.insert(byId.end(), ttys.begin(), ttys.end());
  return byId;
}

}  // namespace zelvo
