// gpsd source strings: what each form means, the defaults, and the malformed
// ones refused with their reason.
#include <gtest/gtest.h>

#include "transport/source_address.h"
#include "transport/src_meas.h"

namespace {

using zelvo::ParseSourceAddress;
using zelvo::SourceAddress;

TEST(GpsdAddress, GoodFormsAndTheirDefaults) {
  struct Case {
    const char* text;
    const char* host;
    int port;
    const char* device;
    const char* control;
  };
  const Case cases[] = {
      {"gpsd://", "127.0.0.1", 2947, "", ""},
      {"gpsd://localhost", "localhost", 2947, "", ""},
      {"GPSD://10.0.0.5:2948", "10.0.0.5", 2948, "", ""},
      {"gpsd://gps-host.example:2947/dev/ttyUSB0", "gps-host.example", 2947, "/dev/ttyUSB0", ""},
      {"gpsd:///dev/ttyACM0", "127.0.0.1", 2947, "/dev/ttyACM0", ""},
      {"gpsd://127.0.0.1/", "127.0.0.1", 2947, "", ""},
      {"gpsd://[::1]:2950/dev/serial/by-id/usb-GPS", "::1", 2950, "/dev/serial/by-id/usb-GPS", ""},
      {"gpsd://[fe80::2]", "fe80::2", 2947, "", ""},
      {"gpsd://127.0.0.1:2947/dev/ttyUSB0?control=/run/gpsd.sock", "127.0.0.1", 2947,
       "/dev/ttyUSB0", "/run/gpsd.sock"},
      {"gpsd://?control=/tmp/x/ctl.sock", "127.0.0.1", 2947, "", "/tmp/x/ctl.sock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SourceAddress a;
    std::string error;
    // A failed parse ends the whole test here, since ASSERT returns from the test body, and the
    // parser's reason is printed with the failure.
    ASSERT_TRUE(ParseSourceAddress(c.text, a, &error)) << error;
    EXPECT_TRUE(a.tcp);
    EXPECT_TRUE(a.gpsd);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.tcpPort, c.port);
    EXPECT_EQ(a.device, c.device);
    EXPECT_EQ(a.control, c.control);
    // The two string helpers must agree with the full parser: a string it accepts counts as a gpsd
    // source and yields an empty error.
    EXPECT_TRUE(zelvo::IsGpsdSource(c.text));
    EXPECT_EQ(zelvo::SourceAddressError(c.text), "");
  }
}

TEST(GpsdAddress, MalformedFormsAreRefusedWithTheirReason) {
  // Each pair is a malformed string and a fragment its error must contain, so the wording around
  // the fragment may change. The cases cover these faults: a port that is empty, too large or not
  // numeric; an IPv6 host without brackets or without the closing one; junk after the bracket; a
  // bad dotted quad; a space; a relative control path; and an unknown option.
  const std::pair<const char*, const char*> cases[] = {
      {"gpsd://localhost:/dev/ttyUSB0", "the port is missing"},
      {"gpsd://localhost:99999", "the port 99999 is out of range"},
      {"gpsd://localhost:29x", "the port \"29x\" is not a number"},
      {"gpsd://::1:2947", "an IPv6 address goes in brackets"},
      {"gpsd://[::1", "no closing ']'"},
      {"gpsd://[::1]x/dev/ttyUSB0", "a port follows the address after ':'"},
      {"gpsd://10.0.0.300/dev/ttyUSB0", "\"10.0.0.300\" is not an IPv4 address"},
      {"gpsd://host name/dev/ttyUSB0", "a gpsd address has no spaces in it"},
      {"gpsd:///dev/ttyUSB0?control=run/gpsd.sock", "absolute path"},
      {"gpsd:///dev/ttyUSB0?socket=/run/gpsd.sock", "the only option is ?control=PATH"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    SourceAddress a;
    std::string error;
    EXPECT_FALSE(ParseSourceAddress(text, a, &error));
    // npos means the fragment is absent, and the full error is printed so a mismatch shows what
    // was said instead.
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_NE(zelvo::SourceAddressError(text).find(reason), std::string::npos);
  }
}

// A string built from the parts reads back as those parts.
TEST(GpsdAddress, JoinedPartsReadBack) {
  struct Case {
    const char* host;
    int port;
    const char* device;
    const char* control;
    const char* text;
  };
  // The first case shows the joiner filling in defaults for an empty host and a zero port. The
  // third shows a device without a leading slash still joined after a single '/'.
  const Case cases[] = {
      {"", 0, "", "", "gpsd://127.0.0.1:2947"},
      {"::1", 2950, "/dev/ttyUSB0", "", "gpsd://[::1]:2950/dev/ttyUSB0"},
      {"gps.lan", 2947, "dev/ttyACM0", "/run/gpsd.sock",
       "gpsd://gps.lan:2947/dev/ttyACM0?control=/run/gpsd.sock"},
  };
  for (const Case& c : cases) {
    const std::string text = zelvo::JoinGpsdAddress(c.host, c.port, c.device, c.control);
    EXPECT_EQ(text, c.text);
    SourceAddress a;
    ASSERT_TRUE(ParseSourceAddress(text, a, nullptr)) << text;
    // A port of zero or less was joined as the default, so it reads back as 2947, and a positive
    // port reads back as given.
    EXPECT_EQ(a.tcpPort, c.port > 0 ? c.port : 2947);
  }
}

// The data-source settings select the gpsd source for the main and the
// auxiliary port, in any case of the prefix.
TEST(GpsdAddress, SettingsSelectTheGpsdSource) {
  // The main string mixes case in its prefix and the auxiliary one has no host. Both must resolve
  // to the gpsd kind, and the main spec keeps the configured string unchanged as its name.
  zelvo::CDataSrcSettings ds;
  ds.src = 0;
  ds.serPort = "GpsD://127.0.0.1/dev/ttyUSB0";
  ds.useAuxSrc = 1;
  ds.auxSerPort = "gpsd:///dev/ttyUSB1";
  SourceSpec spec;
  ASSERT_TRUE(MainSourceSpec(ds, spec));
  EXPECT_EQ(spec.kind, SourceSpec::Kind::Gpsd);
  EXPECT_EQ(spec.name, ds.serPort);
  ASSERT_TRUE(AuxSourceSpec(ds, spec));
  EXPECT_EQ(spec.kind, SourceSpec::Kind::Gpsd);
}

}  // namespace
