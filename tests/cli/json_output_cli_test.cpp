// Every JSON that zelvocli prints parses, also for odd recordings: an empty
// one, one without a fix, one fix alone, floating-point fields that hold no
// number, text that is not UTF-8 and a file name that is not either. Values
// that cannot be computed are null, never NaN or infinity.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/run_program.h"
#include "core/frames.h"

namespace zelvo::test {
namespace {

using Json = nlohmann::json;

// MID 2 with an ECEF position and its navigation type (4: a 3-D fix).
Bytes MeasNav(std::int32_t x, std::int32_t y, std::int32_t z, unsigned navType, unsigned tow) {
  Bytes p;
  Put8(p, 2);
  for (std::int32_t v : {x, y, z}) Put32(p, static_cast<std::uint32_t>(v));
  p.resize(p.size() + 6, 0);  // velocity
  Put8(p, navType);
  Put8(p, 5);  // HDOP 1.0
  Put8(p, 0);
  Put16(p, 2100);
  Put32(p, tow);
  Put8(p, 6);
  p.resize(41, 0);
  return Frame(p);
}

Bytes Epochs(unsigned navType, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    const Bytes f = MeasNav(4282000, 643000, 4678000, navType, 100u * static_cast<unsigned>(i));
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// A software version that is not UTF-8, and SV state data whose GPS time is
// a NaN and whose first state value is infinite (doubles go low half first).
Bytes OddValues() {
  Bytes sv = {30, 1};
  for (std::uint32_t half : {0u, 0x7FF80000u, 0u, 0x7FF00000u}) Put32(sv, half);
  sv.resize(83, 0);
  return Cat({Frame({6, 0xFF, 0xFE, 'A', 'B', 0}), Frame(sv)});
}

class JsonOutputCli : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  ScratchDir dir;
};

struct Case {
  const char* what;
  std::vector<std::string> args;  // file names stand for the fixtures below
  int exit;
  bool lines;                                        // JSON lines (checked as an array)
  std::vector<std::pair<const char*, Json>> values;  // JSON pointer, value
};

TEST_F(JsonOutputCli, EveryJsonParsesAndUnknownValuesAreNull) {
  const std::string latin1Name =
      "r\xE9"
      "cepteur.bin";
  const std::vector<std::pair<std::string, Bytes>> fixtures = {
      {"empty.bin", {}},
      {"nofix.bin", Epochs(0, 5)},
      {"onefix.bin", Epochs(4, 1)},
      {"nmea.bin", Text("$GPTXT,01,01,02,no binary here*00\r\n")},
      {"odd.bin", OddValues()},
      {latin1Name, Epochs(4, 3)},
  };
  std::vector<std::pair<std::string, std::string>> paths;
  for (const auto& [name, bytes] : fixtures) paths.emplace_back(name, Write(name, bytes));

  const Json null = nullptr;
  const std::vector<Case> cases = {
      {"stats of an empty recording",
       {"stats", "--json", "empty.bin"},
       1,
       false,
       {{"/epochs", 0}, {"/availability_pct", 0.0}, {"/cep50_m", null}, {"/ref_lat", null}}},
      {"stats without a fix",
       {"stats", "--json", "nofix.bin"},
       0,
       false,
       {{"/epochs", 5},
        {"/fix3d", 0},
        {"/cep95_m", null},
        {"/v95_m", null},
        {"/mean_u_m", null},
        {"/ref_h", null}}},
      {"stats of one fix",
       {"stats", "--json", "onefix.bin"},
       0,
       false,
       {{"/fix3d", 1}, {"/cep50_m", 0.0}, {"/drms2_m", 0.0}}},
      {"stats of NMEA alone", {"stats", "--json", "nmea.bin"}, 1, false, {{"/epochs", 0}}},
      {"compare without a fix and with one",
       {"compare", "--json", "nofix.bin", "onefix.bin"},
       0,
       false,
       {{"/captures/0/cep50_m", null},
        {"/captures/0/tracked_mean", null},
        {"/captures/1/fix3d", 1},
        {"/distance/0/median_m", null},
        {"/satellites", Json::array()}}},
      {"compare of a name that is not UTF-8 and an empty recording",
       {"compare", "--json", latin1Name, "empty.bin"},
       1,
       false,
       {{"/captures/0/fix3d", 3}, {"/captures/1/epochs", 0}, {"/distance/0/p95_m", null}}},
      {"export of values that are no numbers and text that is not UTF-8",
       {"export", "odd.bin", "--format", "json"},
       0,
       true,
       {{"/0/fields/version",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "AB"},
        {"/1/fields/gpsTime", null},
        {"/1/fields/state/0", null},
        {"/1/fields/state/1", 0.0}}},
      {"export of an empty recording",
       {"export", "empty.bin", "-f", "json", "--allow-empty"},
       0,
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      std::string arg = a;
      for (const auto& [name, path] : paths)
        if (a == name) arg = path;
      args.push_back(arg);
    }
    Program p(ZELVOCLI_EXECUTABLE, args, dir.File("out.txt"), dir.File("err.txt"));
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Wait(60), c.exit) << p.Err();
    const std::string out = p.Out();
    Json j;
    if (c.lines) {
      j = Json::array();
      std::istringstream in(out);
      for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(Json::accept(line)) << line;
        j.push_back(Json::parse(line));
      }
    } else {
      ASSERT_TRUE(Json::accept(out)) << out << p.Err();
      j = Json::parse(out);
    }
    for (const auto& [pointer, value] : c.values) {
      const Json::json_pointer at(pointer);
      ASSERT_TRUE(j.contains(at)) << pointer << " in " << out;
      EXPECT_EQ(j[at], value) << pointer << " in " << out;
    }
  }
}

}  // namespace
}  // namespace zelvo::test
