// Port settings to device paths, and the port list of a machine (a made-up
// /dev and /sys tree).
#include "transport/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using zelvo::PortInfo;

TEST(PortNames, SettingsToDevicePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM12", "/dev/ttyS11"},
      {"com3", "/dev/ttyS2"},
      {"ttyUSB0", "/dev/ttyUSB0"},
      {"ttyACM1", "/dev/ttyACM1"},
      {"/dev/serial/by-id/usb-GPS_Receiver-if00", "/dev/serial/by-id/usb-GPS_Receiver-if00"},
      {"/tmp/zelvodemo-0/COM7", "/tmp/zelvodemo-0/COM7"},
      {"COM0", "/dev/COM0"},  // no such COM port: taken as a name in /dev
      {"COMX", "/dev/COMX"},
      {"", ""},
  };
  for (const auto& [setting, path] : cases)
    EXPECT_EQ(zelvo::ResolvePortName(setting), path) << setting;
}

class MachineTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-ports-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "dev/serial/by-id");
    fs::create_directories(root / "sys/class/tty");
  }
  void TearDown() override { fs::remove_all(root); }

  // A tty in /sys: with a device behind it or not, and a UART type for ttyS.
  void Tty(const std::string& name, bool device, int type = -1) {
    const fs::path dir = root / "sys/class/tty" / name;
    fs::create_directories(dir);
    if (device) fs::create_directories(dir / "device");
    if (type >= 0) std::ofstream(dir / "type") << type << "\n";
  }
  void ById(const std::string& name, const std::string& target) {
    fs::create_symlink("../../" + target, root / "dev/serial/by-id" / name);
  }
  std::vector<PortInfo> List() {
    return zelvo::EnumerateSerialPorts((root / "dev").string(), (root / "sys").string());
  }

  fs::path root;
};

TEST_F(MachineTree, ListsRealPortsOnceInNaturalOrder) {
  Tty("ttyS0", true, 4);  // a 16550A
  Tty("ttyS1", true, 0);  // a placeholder without a UART
  Tty("ttyS10", true, 4);
  Tty("ttyS2", true, 4);
  Tty("ttyUSB0", true);
  Tty("ttyUSB1", true);
  Tty("ttyACM0", true);
  Tty("tty1", false);     // a console
  Tty("ttyUSB9", false);  // gone: no device
  Tty("ptmx", false);
  ById("usb-FTDI_GPS_A1-if00-port0", "ttyUSB1");

  const std::vector<PortInfo> ports = List();
  std::vector<std::string> paths, labels;
  for (const PortInfo& p : ports) {
    paths.push_back(p.path.substr(root.string().size()));
    labels.push_back(p.description);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI_GPS_A1-if00-port0",
                                             "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS2",
                                             "/dev/ttyS10", "/dev/ttyUSB0"}));
  EXPECT_EQ(labels.front(), "usb-FTDI_GPS_A1-if00-port0 (ttyUSB1)");
  EXPECT_EQ(labels[1], "ttyACM0");
}

TEST_F(MachineTree, AnEmptyOrMissingTreeGivesNoPorts) {
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(zelvo::EnumerateSerialPorts("/nonexistent/dev", "/nonexistent/sys").empty());
}

}  // namespace
