// Decoded messages as JSON objects: every record the store decodes gives its
// fields by name, the "Unk:" text stands for a message without a decoder.
#include "output/message_json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "messages/cdata.h"

namespace {

using Json = nlohmann::ordered_json;

// A payload built field by field, big-endian as the receiver sends it.
struct Payload {
  std::vector<std::uint8_t> bytes;
  // The head bytes come first: the MID, and for some messages the SID and further leading bytes.
  Payload(std::initializer_list<std::uint8_t> head) : bytes(head) {}
  Payload& U8(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  // Writes the high byte first. Negative values wrap through the unsigned cast, and U8 keeps only
  // the low 8 bits, so -8 becomes 0xFF, 0xF8.
  Payload& U16(int v) { return U8(static_cast<unsigned>(v) >> 8).U8(static_cast<unsigned>(v)); }
  Payload& U32(long long v) {
    // Splits the low 32 bits into two halves, high half first. -2700000 is written as its
    // two's-complement bytes, which the decoder reads back as signed.
    return U16(static_cast<int>(static_cast<unsigned long long>(v) >> 16 & 0xFFFF))
        .U16(static_cast<int>(v & 0xFFFF));
  }
  Payload& Text(const std::string& text, std::size_t width) {
    // Writes exactly width bytes, padding with zeros after the text and cutting off text longer
    // than width.
    for (std::size_t i = 0; i < width; ++i) U8(i < text.size() ? text[i] : 0);
    return *this;
  }
  // Zero bytes until the payload is n bytes long.
  Payload& To(std::size_t n) {
    // resize pads with zeros when n is larger; a smaller n would cut the payload short.
    bytes.resize(n, 0);
    return *this;
  }
};

Json Decoded(const std::vector<std::uint8_t>& payload) {
  // A fresh store for each payload, so nothing decoded earlier can leak into the JSON.
  auto store = std::make_unique<CData>();
  store->Decode(payload.data(), static_cast<int>(payload.size()));
  return zelvo::MessageJson(*store);
}

struct Case {
  const char* what;
  Payload payload;
  // Expected number of top-level keys in "fields", which catches both extra and missing names.
  std::size_t names;                                 // keys of "fields"
  std::vector<std::pair<const char*, Json>> values;  // JSON pointer, value
};

// Hand-checked values of every kind of record: fixed, with sub-ids, with a
// count of entries, in two layout versions, and with text fields.
TEST(MessageJson, EveryDecodedRecordGivesItsFieldsByName) {
  // The signed cases depend on the wrapping in U16 and U32. For example, U16(-50) writes 0xFF,
  // 0xCE, and the elevation-mask case expects -50 back. The two 48.1 and the two 48.2 cases differ
  // only in payload length and expect different layoutVersion values.
  const std::vector<Case> cases = {
      {"2 measured navigation",
       Payload{2}.U32(-2700000).U32(4300000).U32(3850000).U16(-8).To(41),
       13,
       {{"/x", -2700000},
        {"/vx", -8},
        {"/prn", Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}}},
      {"4 tracker",
       Payload{4}
           .U16(2100)
           .U32(12345600)
           .U8(12)
           .U8(7)
           .U8(40)
           .U8(90)
           .U16(0xBF)
           .U8(40)
           .U8(42)
           .U8(0)
           .U8(0)
           .U8(0)
           .U8(0)
           .U8(0)
           .U8(0)
           .U8(0)
           .U8(44)
           .To(188),
       4,
       {{"/week", 2100},
        {"/ch/0/svid", 7},
        {"/ch/0/cno/9", 44},
        {"/ch/0/avgCno", 42},
        {"/ch/0/cnoCount", 3},
        {"/ch/11/svid", 0}}},
      {"5 raw track", Payload{5}.U32(3).To(51), 11, {{"/f1", 3}, {"/f9/11", 0}}},
      {"7 clock status",
       Payload{7}.U16(2100).U32(100).U8(9).U32(94000).To(20),
       6,
       {{"/svs", 9}, {"/drift", 94000}}},
      {"8 50 BPS data",
       Payload{8}.U8(2).U8(17).U32(0x22C0FFEE).To(43),
       3,
       {{"/svid", 17}, {"/word/0", 0x22C0FFEE}}},
      {"10 error with two parameters",
       Payload{10}.U16(0x0FFF).U16(2).U32(7).U32(0xFFFFFFFF),
       3,
       {{"/errorId", 0x0FFF}, {"/count", 2}, {"/param", Json::array({7, 0xFFFFFFFFu})}}},
      {"13 visible list, one entry below the horizon",
       Payload{13}.U8(2).U8(5).U16(270).U16(-3).U8(12).U16(45).U16(60),
       2,
       {{"/count", 2},
        {"/entry/0/elevation", -3},
        {"/entry/1/svid", 12},
        {"/entry/1/azimuth", 45}}},
      {"14 almanac", Payload{14}.U8(3).U16(0x8001).To(30), 2, {{"/svid", 3}, {"/word/0", 0x8001}}},
      {"15 ephemeris", Payload{15}.U8(3).To(92), 2, {{"/word/44", 0}}},
      {"16 test mode 1",
       Payload{16}.U16(6).U16(10).To(17),
       8,
       {{"/svid", 6}, {"/period", 10}, {"/lostVco", 0}}},
      {"20 test mode 2",
       Payload{20}.U16(6).To(19).U16(-12).To(29),
       13,
       {{"/cnoMean", -12}, {"/clockOffset", 0}}},
      {"46 test mode 3", Payload{46}.U16(6).To(50).U8(9), 22, {{"/reserved/2", 9}}},
      {"16 test mode 4",
       Payload{16, 4, 1}.U16(6).To(41),
       13,
       {{"/testMode", 4}, {"/variant", 1}, {"/svid", 6}}},
      {"17 raw DGPS corrections", Payload{17}.U16(2).U8(0x0A).U8(0xB0), 1, {{"/hex", "0AB0"}}},
      {"18 OkToSend", Payload{18, 1}, 1, {{"/ok", 1}}},
      {"19 navigation parameters",
       Payload{19}.To(20).U16(-50).To(65),
       35,
       {{"/elevMask", -50}, {"/apmPriorities", 0}}},
      {"27 DGPS status from the beacon",
       Payload{27, 3}.U32(304000).U8(200).To(65),
       9,
       {{"/source", 3}, {"/beaconFreq", 304000}, {"/beaconBitRate", 200}}},
      {"27 DGPS status from SBAS",
       Payload{27, 1}.U8(9).To(16).U8(5).U16(-7).To(52),
       4,
       {{"/age/0", 9}, {"/svid/0", 5}, {"/correction/0", -7}}},
      {"28 measurement data", Payload{28}.U8(1).To(56), 15, {{"/channel", 1}}},
      {"29 DGPS data", Payload{29}.U16(-1).To(26), 4, {{"/svid", -1}}},
      {"30 SV state", Payload{30}.U8(9).To(83), 7, {{"/svid", 9}, {"/state/5", 0.0}}},
      {"31 initialisation data", Payload{31}.U8(1).To(84), 21, {{"/b1/0", 1}}},
      {"41 geodetic navigation",
       Payload{41}.U16(0).U16(4).To(23).U32(373848680).To(91),
       35,
       {{"/navType", 4}, {"/lat", 373848680}, {"/lon", 0}}},
      {"43 elevation masks, signed",
       Payload{43, 139}.U16(-50).U16(125),
       2,
       {{"/trackingMask", -50}, {"/navigationMask", 125}}},
      {"43 SBAS", Payload{43, 170}.U8(122).U8(1).U8(8).U16(0), 4, {{"/prn", 122}}},
      {"45 ADC and odometer",
       Payload{45}.U32(1000).U16(-2).To(111),
       1,
       {{"/sample/0/timeTag", 1000}, {"/sample/0/adc1", -2}, {"/sample/9/gpio", 0}}},
      {"48.1 DR status, layout 1",
       Payload{48, 1}.U8(2).U16(3).To(16).U8(77),
       4,
       {{"/navStatus", 2}, {"/status/11", 77}, {"/layoutVersion", 1}}},
      {"48.1 DR status, layout 2",
       Payload{48, 1}.U8(2).U16(3).To(15).U8(1).U8(2).U16(-1 & 0xFFFF).U8(4),
       8,
       {{"/status", Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"/dwsHdgRateSfCal", 1},
        {"/dwsSpeedSfCal", 0xFFFF},
        {"/dwsSpeedSfUpd", 4},
        {"/layoutVersion", 2}}},
      {"48.2 DR state, layout 1",
       Payload{48, 2}.U16(1234).To(32),
       16,
       {{"/speed", 1234}, {"/layoutVersion", 1}}},
      {"48.2 DR state, layout 2",
       Payload{48, 2}.U16(1234).To(32).U8(1).U16(99).U16(-5).U16(6).To(75),
       19,
       {{"/odoSpeed", 99}, {"/pair/0/value", -5}, {"/pair/0/error", 6}, {"/pair/9/error", 0}}},
      {"48.3 navigation subsystem",
       Payload{48, 3}.U16(-1 & 0xFFFF).To(36),
       6,
       {{"/gpsHdgRate", -1}}},
      {"48.5 DR validity", Payload{48, 5}.U32(0x10), 1, {{"/validity", 16}}},
      {"48.6 gyro calibration", Payload{48, 6, 3, 0}, 2, {{"/status", 3}}},
      {"48.7 DR sensor parameters",
       Payload{48, 7}.U8(4).U16(25000).U16(3000),
       3,
       {{"/gyroBias", 25000}}},
      {"48.8 DR data block",
       Payload{48, 8}.U8(1).U8(10).U16(0).U32(55).U16(-3).To(86),
       4,
       {{"/validCount", 10}, {"/sample/0/timeTag", 55}, {"/sample/0/odoSpeed", -3}}},
      {"48.10 DR solution", Payload{48, 10}.U32(1).U32(-1).To(97), 11, {{"/lat", -1}}},
      {"48.11 DR solution, short", Payload{48, 11}.To(92), 10, {{"/l/3", 0}}},
      {"48.12 counters", Payload{48, 12}.U32(8).To(102), 1, {{"/value/0", 8}}},
      {"48.13 DR filter", Payload{48, 13}.U32(-2).To(131), 5, {{"/s1/0", -2}}},
      {"48.14 sensor parameters",
       Payload{48, 14}.U8(2).U32(9).To(67),
       1,
       {{"/entry/0/kind", 2}, {"/entry/0/value/0", 9}, {"/entry/4/kind", 0}}},
      {"48.80 map-matching status", Payload{48, 80}.U32(1).To(42), 5, {{"/l1", 1}}},
      {"51.1 navigation complete", Payload{51, 1}.U16(3), 1, {{"/value", 3}}},
      {"51.4 time tags", Payload{51, 4}.To(30), 5, {{"/w2/6", 0}}},
      {"51.5 two pseudo-ranges",
       Payload{51, 5}.U32(1).U32(2).U16(3).U8(2).U8(4).U8(45).U16(-9).To(27).U8(8),
       5,
       {{"/count", 2}, {"/meas/0/svid", 4}, {"/meas/0/value", -9}, {"/meas/1/svid", 8}}},
      {"52 PPS time",
       Payload{52}.U8(12).U8(30).U8(15).U8(24).U8(12).U16(2026).U16(18).To(15),
       9,
       {{"/year", 2026}, {"/utcOffsetInt", 18}}},
      {"55 test mode 4 tracking", Payload{55}.U8(3).U16(9).To(28), 6, {{"/svid", 9}}},
      {"56.1 EE request", Payload{56, 1}.U8(1).U16(2100).To(13), 4, {{"/week", 2100}}},
      {"56.2 EE integrity", Payload{56, 2}.U32(5).To(14), 1, {{"/mask/0", 5}}},
      {"56.3 ephemeris state",
       Payload{56, 3}.U8(1).U8(2).U16(2100).To(258),
       1,
       {{"/entry/0/svid", 1}, {"/entry/0/week", 2100}, {"/entry/31/age", 0}}},
      {"56.255 EE acknowledgement", Payload{56, 255, 232, 2}, 2, {{"/ackMid", 232}}},
      {"59.0 Bluetooth address",
       Payload{59, 1, 0, 1, 2, 3, 4, 5, 6},
       2,
       {{"/unit", 1}, {"/address/5", 6}}},
      {"59.1 paired devices", Payload{59, 1, 1, 3}, 2, {{"/count", 3}}},
      {"59.2 a paired device", Payload{59, 1, 2, 4}.To(26), 4, {{"/index", 4}}},
      {"59.3 dynamic parameters",
       Payload{59, 1, 3}.U32(0xA5A5A5A5).Text("1.02", 12).To(51).Text("zelvo", 68).To(347),
       10,
       {{"/startSignature", 0xA5A5A5A5u}, {"/majorVersion", "1.02"}, {"/localName", "zelvo"}}},
      {"64.1 aux time", Payload{64, 1}.To(38), 5, {{"/l3/3", 0}}},
      {"64.2 aux time", Payload{64, 2}.To(72), 11, {{"/l2", 0}}},
      {"64.3 aux time", Payload{64, 3}.U32(-4).To(24), 4, {{"/s/0", -4}}},
      {"68.4 engine tracker", Payload{68, 4}.U16(2100).To(189), 4, {{"/week", 2100}}},
      {"68.7 engine bytes",
       Payload{68, 7, 0xAB, 0xCD},
       2,
       {{"/count", 2}, {"/data", Json::array({0xAB, 0xCD})}}},
      {"96 peek/poke", Payload{96}.U32(0x40000000).U32(7), 2, {{"/address", 0x40000000}}},
      {"128 initialisation", Payload{128}.U32(-1).To(25), 8, {{"/x", -1}}},
      {"172.9 three wheel ticks",
       Payload{172, 9, 1, 3}.U16(0).U8(3).U32(100).To(38).U8(5).To(70),
       4,
       {{"/count", 3}, {"/entry/0/timeTag", 100}, {"/entry/2/validity", 5}}},
      {"172.14 sensor data",
       Payload{172, 14, 2, 1, 0}.U16(7).U32(9).U16(-100).To(22),
       4,
       {{"/entry/0/validity", 7}, {"/entry/0/value/0", -100}}},
      {"172.80 map-matching status", Payload{172, 80}.To(42), 5, {{"/w2", 0}}},
      {"225.0 engineering bytes", Payload{225, 0, 1, 2, 3}, 2, {{"/count", 3}, {"/data/2", 3}}},
      {"225.6 statistics", Payload{225, 6}.U16(-1 & 0xFFFF).To(40), 1, {{"/value/0", -1}}},
      {"225.8 multipath",
       Payload{225, 8}.U8(4).U32(5).To(138),
       2,
       {{"/entry/0/svid", 4}, {"/entry/0/time", 5}, {"/trailer/3", 0}}},
      {"232.1 extended ephemeris",
       Payload{232, 1}.U16(2100).U8(7).To(500),
       3,
       {{"/week", 2100}, {"/slot/0/svid", 7}, {"/slot/7/b3", 0}, {"/iono/7", 0}}},
      {"232.2 poll ephemeris state", Payload{232, 2}.U32(0xFFFFFFFF), 1, {{"/value", 0xFFFFFFFFu}}},
      {"233.1 AGC byte", Payload{233, 1, 5}, 1, {{"/value", 5}}},
      {"233.166 AGC word", Payload{233, 166}.U32(70000), 1, {{"/value", 70000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json j = Decoded(c.payload.bytes);
    // The top-level mid is the first payload byte.
    EXPECT_EQ(j["mid"], c.payload.bytes[0]) << j.dump();
    ASSERT_TRUE(j.contains("fields")) << j.dump();
    // A record with named fields never carries the "values" key as well.
    EXPECT_FALSE(j.contains("values")) << j.dump();
    const Json& f = j["fields"];
    EXPECT_EQ(f.size(), c.names) << f.dump();
    // The MID and SID appear only at the top level, not inside fields.
    EXPECT_FALSE(f.contains("mid") || f.contains("sid")) << "MID and SID stand once";
    for (const auto& [pointer, value] : c.values) {
      // Paths such as "/ch/0/svid" address nested objects and array indexes. The ASSERT stops the
      // case before f[at] reads a path that is not there.
      const Json::json_pointer at(pointer);
      ASSERT_TRUE(f.contains(at)) << pointer << " in " << f.dump();
      EXPECT_EQ(f[at], value) << pointer << " in " << f.dump();
    }
  }
}

// No message the store decodes into a record is left without names: every
// MID, and every SID of the sub-id families, with a long payload of zeros.
TEST(MessageJson, NoDecodedRecordIsLeftUnnamed) {
  auto store = std::make_unique<CData>();
  auto decode = [&](int mid, int sid) {
    // Six hundred zero bytes is longer than any payload in the first test, so no record is cut
    // short.
    std::vector<std::uint8_t> payload(600, 0);
    payload[0] = static_cast<std::uint8_t>(mid);
    // The SID goes into both byte 1 and byte 2, because MID 59 reads its SID from byte 2, as the
    // 59 cases above show.
    payload[1] = payload[2] = static_cast<std::uint8_t>(sid);
    store->Decode(payload.data(), static_cast<int>(payload.size()));
    // Messages without a decoder and MID 255 give text instead of fields, so they are left out
    // here.
    if (store->lastWasUnknown || store->mid == 255) return;  // "Unk:" or text
    const Json j = zelvo::MessageJson(*store);
    EXPECT_FALSE(j.contains("values")) << j.dump();
    // Messages accepted without a record of their own: command parameters
    // of other commands, raw DR samples, DR input 16-18, engine text, other
    // navigation notifications.
    const bool recordless =
        (mid == 43 && !store->CmdParamReceived(static_cast<std::uint8_t>(sid))) ||
        (mid == 48 && sid == 4) || (mid == 172 && sid >= 16 && sid <= 18) ||
        (mid == 68 && sid == 255) || (mid == 51 && sid != 1 && sid != 4 && sid != 5);
    // Every accepted message except the listed ones must produce fields.
    EXPECT_EQ(j.contains("fields"), !recordless) << j.dump();
  };
  for (int mid = 0; mid < 256; ++mid) {
    if (!zelvo::MidHasSubId(mid)) {
      decode(mid, 0);
      continue;
    }
    for (int sid = 0; sid < 256; ++sid) {
      // A new store for each SID keeps every sub-id decode independent of what the previous SID
      // left behind.
      store = std::make_unique<CData>();
      decode(mid, sid);
    }
  }
}

// Any payload, of any MID and SID, short or long, with any bytes, gives an
// object that writes as valid JSON (text that is not UTF-8 replaced, as the
// export writes it; values that are no numbers as null).
TEST(MessageJson, AnyPayloadGivesValidJson) {
  // The fixed seed makes the random bytes the same on every run, so a failure can be reproduced.
  std::mt19937 random(30);
  auto store = std::make_unique<CData>();
  std::vector<std::uint8_t> payload;
  for (int mid = 0; mid < 256; ++mid) {
    for (int sid = 0; sid < (zelvo::MidHasSubId(mid) ? 256 : 1); ++sid) {
      // Lengths 1 and 2 hold only the MID, or the MID and SID, so decoders also see payloads far
      // shorter than their records.
      for (const std::size_t length : {1, 2, 3, 17, 19, 20, 32, 75, 600}) {
        payload.resize(length);
        for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(random());
        payload[0] = static_cast<std::uint8_t>(mid);
        if (length > 1) payload[1] = static_cast<std::uint8_t>(sid);
        // MID 59 takes its SID from byte 2, so that byte is set as well.
        if (length > 2 && mid == 59) payload[2] = static_cast<std::uint8_t>(sid);
        // The store is reused across payloads on purpose, so state left by earlier decodes is
        // exercised too.
        store->Decode(payload.data(), static_cast<int>(payload.size()));
        const std::string text =
            zelvo::MessageJson(*store).dump(-1, ' ', false, Json::error_handler_t::replace);
        // accept only checks that the text parses, without building a value.
        ASSERT_TRUE(Json::accept(text))
            << mid << "," << sid << " length " << length << ": " << text;
      }
    }
  }
}

// Typed messages of the protocol library, read from a text log: the class
// and id, and their fields in order, as numbers, arrays, text and the bytes
// of a counted array.
TEST(MessageJson, TypedMessagesGiveTheirFieldsInOrder) {
  // classId combines the second and third numbers: 1,5 gives 1*256+5 = 261, and 138,1 gives 35329.
  // In the second line, the 3 counts the three bytes that follow.
  const struct {
    const char* line;
    Json fields;
  } cases[] = {
      {"177,1,5,7,-8,0,10\r\n", Json::parse(R"({"classId":261,"data":[7,[-8,0],10]})")},
      {"177,1,4,1,2,3,9,8,7\r\n", Json::parse(R"({"classId":260,"data":[1,2,[9,8,7]]})")},
      {"177,2,4,5,6,zelvo\r\n", Json::parse(R"({"classId":516,"data":[5,6,"zelvo"]})")},
      {"177,138,1\r\n", Json::parse(R"({"classId":35329,"data":[]})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto store = std::make_unique<CData>();
    // The length excludes the terminator, and 0 is the result of a line that parsed.
    ASSERT_EQ(store->ParseLogLine(c.line, static_cast<int>(std::strlen(c.line))), 0);
    const Json j = zelvo::MessageJson(*store);
    EXPECT_EQ(j["mid"], 177);
    EXPECT_EQ(j["fields"], c.fields) << j.dump();
  }
}

TEST(MessageJson, UnknownMessageGivesItsTextOnly) {
  const Json unknown = Decoded({200, 1, 2, 3});
  EXPECT_EQ(unknown["mid"], 200);
  // The mid is kept, and the only other content is the text starting with "Unk:".
  EXPECT_TRUE(unknown["text"].get<std::string>().starts_with("Unk:")) << unknown.dump();
  EXPECT_FALSE(unknown.contains("fields"));
  EXPECT_FALSE(unknown.contains("values"));
}

TEST(MessageJson, SidAndNameOfASubIdMessageAndItsValuesLine) {
  // 0xFF, 0xCE reads as -50 and 0x00, 0x7D as 125, the signed masks of sub-id 139.
  const std::vector<std::uint8_t> payload = {43, 139, 0xFF, 0xCE, 0x00, 0x7D};
  const Json params = Decoded(payload);
  EXPECT_EQ(params["sid"], 139);
  EXPECT_EQ(params["name"], "MID_CMD_PARAM");
  // For MID 11 the second byte is not read as a SID, so no sid key appears.
  const Json ack = Decoded({11, 139});
  EXPECT_FALSE(ack.contains("sid"));
  EXPECT_EQ(ack["name"], "MID_Ack");
  auto store = std::make_unique<CData>();
  store->Decode(payload.data(), static_cast<int>(payload.size()));
  // The line gives the MID as three digits with its hex form, then the name, then the MID, SID and
  // decoded values separated by commas.
  EXPECT_EQ(zelvo::DecodedValuesLine(*store), "043 (0x2B) MID_CMD_Param: 43,139,-50,125");
}

}  // namespace
