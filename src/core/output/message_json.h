// A decoded message as one JSON object, for the JSON-lines export: its MID,
// its SID where the message family has sub-ids, its name and label from the
// catalogue, its text line, and the fields of the record by name (raw
// values as the receiver sends them; the units are in records.h).
#pragma once

#include <nlohmann/json.hpp>

class CData;

namespace zelvo {

// {"mid", "sid" (families only), "name", "label", "text", "fields"}; a
// message without a decoder gives its "Unk:" text and no fields, a message
// whose fields have no names here gives no "fields".
nlohmann::ordered_json MessageJson(const CData& message);

// Whether MID's messages carry a sub-id.
bool MidHasSubId(int mid);

}  // namespace zelvo
