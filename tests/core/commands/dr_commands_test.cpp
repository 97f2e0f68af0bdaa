// The ZelvoDR commands with layouts of the program's own: the bytes of a
// typical entry, the messages of bad entries, and the generic sensor
// parameters read back from the receiver's answer.
#include "commands/dr_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "messages/cdata.h"

namespace zelvo {
namespace {

// "AC 10 0003" -> {0xAC, 0x10, 0x00, 0x03}, then zeros up to size.
Payload Hex(const char* text, std::size_t size = 0) {
  // Reads two hex digits at a time and skips spaces, so a byte's two digits must sit together:
  // "0003" gives 0x00 then 0x03.
  Payload out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ' ') continue;
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
    ++c;
  }
  // Pads with zeros up to size but never shrinks, so the default size of 0 leaves the parsed bytes
  // as they are.
  if (out.size() < size) out.resize(size, 0);
  return out;
}

// The expected bytes follow the inputs: latitude 47.3769 goes out as 0x1C3D2428 = 473769000,
// degrees times 10^7, and heading 359.99 as 0x8C9F = 35999, hundredths of a degree.
TEST(DrCommands, BuildTheLayouts) {
  DrInitialUserInputParams input;
  input.latitude = 47.3769;
  input.longitude = -122.5;
  input.altitude = 408.25;
  input.positionError = 12.5;
  input.headingValid = true;
  input.heading = 359.99;
  input.headingError = 2.5;
  DrInitialUserInputParams headingOnly;
  // Only flag bit 0x02 stays set, 02 instead of 03; heading 90 goes out as 0x2328 = 9000 and the
  // untouched heading uncertainty as 0x03E8 = 1000.
  headingOnly.positionValid = false;
  headingOnly.headingValid = true;
  headingOnly.heading = 90;
  headingOnly.latitude = 10;  // not given: sent as 0

  DrGenericSensorParams generic;
  // Each group is a kind byte followed by three big-endian 32-bit values, 13 bytes in all; kind 12
  // is the 0C after the AC 11 header, and 4294967295 is FFFFFFFF.
  generic.groups[0] = {12, {1, 0x01020304, 4294967295LL}};
  // Unset groups go out as a zero kind and zero values; group 4 ends the 67-byte payload, which is
  // 2 header bytes plus five groups of 13.
  generic.groups[4] = {255, {0, 0, 7}};

  struct Case {
    const char* name;
    Payload built;
    Payload expected;
  };
  const Case cases[] = {
      {"initial input, position and heading", BuildDrInitialUserInput(input),
       Hex("AC 10 03 1C3D2428 B6FBFBC0 00009F79 000004E2 8C9F 00FA", 63)},
      {"initial input, heading only", BuildDrInitialUserInput(headingOnly),
       Hex("AC 10 02 00000000 00000000 00000000 00000000 2328 03E8", 63)},
      {"generic sensor parameters", BuildDrGenericSensorSet(generic),
       Hex("AC 11 0C 00000001 01020304 FFFFFFFF 00 00000000 00000000 00000000"
           "   00 00000000 00000000 00000000 00 00000000 00000000 00000000"
           "   FF 00000000 00000000 00000007")},
      {"generic sensor poll", BuildDrGenericSensorPoll(), {172, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expected);
  }
}

TEST(DrCommands, BadEntriesGetTheDialogsMessage) {
  // Each entry starts from defaults with the heading marked valid, so the heading checks run, and
  // then changes one field; an empty message means the entry is accepted.
  const auto input = [](auto change) {
    DrInitialUserInputParams p;
    p.headingValid = true;
    change(p);
    return CheckDrInitialUserInput(p);
  };
  const auto generic = [](auto change) {
    DrGenericSensorParams p;
    change(p);
    return CheckDrGenericSensor(p);
  };
  struct Case {
    const char* name;
    CheckMessage message;
    const char* expected;
  };
  const Case cases[] = {
      {"defaults", input([](auto&) {}), ""},
      {"latitude past the pole", input([](auto& p) { p.latitude = 90.5; }),
       "Latitude must be -90 to 90 degrees."},
      {"longitude", input([](auto& p) { p.longitude = -181; }),
       "Longitude must be -180 to 180 degrees."},
      {"altitude", input([](auto& p) { p.altitude = -1001; }),
       "Altitude must be -1000 to 100000 m."},
      {"position uncertainty", input([](auto& p) { p.positionError = -1; }),
       "Position uncertainty must be 0 to 10000 m."},
      {"a position not given is not checked", input([](auto& p) {
         // Latitude 1000 is far past 90, so the empty message shows that positionValid false turns
         // every position check off.
         p.positionValid = false;
         p.latitude = 1000;
       }),
       ""},
      {"heading of a full turn", input([](auto& p) { p.heading = 360; }),
       "Heading must be 0 to 359.99 degrees."},
      {"heading uncertainty", input([](auto& p) { p.headingError = 181; }),
       "Heading uncertainty must be 0 to 180 degrees."},
      {"sensor kind past a byte", generic([](auto& p) { p.groups[2].kind = 256; }),
       "Please enter an integer between 0 and 255."},
      {"value past 32 bits", generic([](auto& p) { p.groups[3].values[1] = 4294967296LL; }),
       "Please enter an integer between 0 and 4294967295."},
      {"negative value", generic([](auto& p) { p.groups[0].values[0] = -1; }),
       "Please enter an integer between 0 and 4294967295."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, c.expected);
  }
}

// The receiver answers the poll with MID 48 SID 14 carrying the groups as
// they were set: decoded by the program and read back, they are the same.
TEST(DrCommands, GenericSensorAnswerReadsBackAsSet) {
  // Kinds are g*50+1, which is 201 at g = 4; the values g, 4000000000−g and g*65537 (262148 at g =
  // 4) mix small numbers with ones that use the top bit.
  DrGenericSensorParams set;
  for (std::size_t g = 0; g < set.groups.size(); ++g)
    set.groups[g] = {static_cast<int>(g * 50 + 1),
                     {static_cast<std::int64_t>(g), 4000000000LL - static_cast<std::int64_t>(g),
                      static_cast<std::int64_t>(g * 65537)}};
  // The set command's group layout is reused as the reply: only the two header bytes are swapped
  // for MID 48, SID 14, so CData decodes it as the answer.
  Payload answer = BuildDrGenericSensorSet(set);
  answer[0] = 48;
  answer[1] = 14;
  auto store = std::make_unique<CData>();
  store->Decode(answer.data(), static_cast<int>(answer.size()));
  const DrGenericSensorParams back = DrGenericSensorFromReply(store->drSensorParams);
  for (std::size_t g = 0; g < set.groups.size(); ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(back.groups[g].kind, set.groups[g].kind);
    EXPECT_EQ(back.groups[g].values, set.groups[g].values);
  }
}

}  // namespace
}  // namespace zelvo
