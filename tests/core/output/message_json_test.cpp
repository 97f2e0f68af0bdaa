// Decoded messages as JSON objects: named fields where the record has
// names, the record's values in wire order where it has none, the "Unk:"
// text for a message without a decoder.
#include "output/message_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "messages/cdata.h"

namespace {

using Json = nlohmann::ordered_json;

Json Decoded(const std::vector<std::uint8_t>& payload) {
  auto store = std::make_unique<CData>();
  store->Decode(payload.data(), static_cast<int>(payload.size()));
  return zelvo::MessageJson(*store);
}

TEST(MessageJson, FieldsByNameValuesInOrderOrTheUnknownText) {
  // MID 11: an acknowledgement of MID 139.
  const Json ack = Decoded({11, 139});
  EXPECT_EQ(ack["mid"], 11);
  EXPECT_FALSE(ack.contains("sid"));
  EXPECT_EQ(ack["name"], "MID_Ack");
  EXPECT_EQ(ack["fields"]["ackMid"], 139);
  EXPECT_FALSE(ack["fields"].contains("mid")) << "the MID stands once";

  // MID 43 SID 139: the elevation masks, signed, as the receiver holds them.
  const Json params = Decoded({43, 139, 0xFF, 0xCE, 0x00, 0x7D});
  EXPECT_EQ(params["sid"], 139);
  EXPECT_FALSE(params.contains("fields"));
  EXPECT_EQ(params["values"], Json::parse("[43,139,-50,125]"));
  auto store = std::make_unique<CData>();
  const std::uint8_t payload[] = {43, 139, 0xFF, 0xCE, 0x00, 0x7D};
  store->Decode(payload, sizeof payload);
  EXPECT_EQ(zelvo::DecodedValuesLine(*store), "043 (0x2B) MID_CMD_Param: 43,139,-50,125");

  // MID 41: the position by its record's names, raw.
  std::vector<std::uint8_t> geod(91, 0);
  geod[0] = 41;
  geod[4] = 4;      // navigation type
  geod[23] = 0x16;  // latitude 0x16487A68 = 373848680 (1e-7 deg)
  geod[24] = 0x48;
  geod[25] = 0x7A;
  geod[26] = 0x68;
  const Json nav = Decoded(geod);
  EXPECT_EQ(nav["fields"]["navType"], 4);
  EXPECT_EQ(nav["fields"]["lat"], 373848680);
  EXPECT_EQ(nav["fields"]["lon"], 0);

  // A MID without a decoder: its "Unk:" text, nothing else.
  const Json unknown = Decoded({200, 1, 2, 3});
  EXPECT_EQ(unknown["mid"], 200);
  EXPECT_TRUE(unknown["text"].get<std::string>().starts_with("Unk:")) << unknown.dump();
  EXPECT_FALSE(unknown.contains("fields"));
  EXPECT_FALSE(unknown.contains("values"));
}

}  // namespace
