// A decoded message as one JSON object, for the JSON-lines export: its MID,
// its SID where the message family has sub-ids, its name and label from the
// catalogue, its text line, and the fields of the record by name (raw
// values as the receiver sends them; the units are in records.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

class CData;

namespace zelvo {

// {"mid", "sid" (families only), "name", "label", "text", "fields"}: every
// record the store decodes gives its fields by the record members' names,
// entries of a message with a count or a fixed number of groups as an array
// of objects; a typed message of the protocol library (MID 177) gives its
// class and id and its fields in order as "data". A message without a
// decoder gives its "Unk:" text and no fields; a message accepted without a
// record of its own (MID 255 text, a command-parameter report of another
// command) gives no fields.
nlohmann::ordered_json MessageJson(const CData& message);

// For a message of a sub-id family without a text line of its own (e.g.
// the command parameters of MID 43): its label and the decoded values of
// its record in wire order, "043 (0x2B) MID_CMD_Param: 43,133,...". Empty
// when the message has no such record.
std::string DecodedValuesLine(const CData& message);

// Whether MID's messages carry a sub-id.
bool MidHasSubId(int mid);

}  // namespace zelvo
