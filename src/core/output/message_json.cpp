#include "output/message_json.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "messages/decoders.h"
#include "messages/layout.h"
#include "messages/records.h"

namespace zelvo {
namespace {

using Json = nlohmann::ordered_json;

// One value of a layout code, read from a host-order record.
Json ReadValue(char code, const std::uint8_t* at) {
  switch (code) {
    case 'b':
      return *at;
    case 'B':
      return static_cast<std::int8_t>(*at);
    case 'w': {
      std::uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case 'W': {
      std::int16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case 'l': {
      std::uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case 'L': {
      std::int32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case 'f': {
      float v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case 'd': {
      double v;
      std::memcpy(&v, at, 8);
      return v;
    }
    default:
      return nullptr;
  }
}

// The layout's fields one by one: the code ('s' for a text field) and the
// width in bytes.
struct FieldCode {
  char code;
  std::size_t width;
};
std::vector<FieldCode> FieldCodes(std::string_view layout) {
  std::vector<FieldCode> codes;
  std::size_t count = 0;
  for (char c : layout) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    const std::size_t n = count == 0 ? 1 : count;
    if (c == 's')
      codes.push_back({'s', n});
    else if (LayoutCodeWidth(c) != 0)
      codes.insert(codes.end(), n, FieldCode{c, LayoutCodeWidth(c)});
    count = 0;
  }
  return codes;
}

Json FieldValue(const FieldCode& f, const std::uint8_t* at) {
  if (f.code == 's')
    return std::string(reinterpret_cast<const char*>(at),
                       strnlen(reinterpret_cast<const char*>(at), f.width));
  return ReadValue(f.code, at);
}

// The fields of a record described by its layout, named in order by names
// (blank-separated; "name*N" gathers the next N values into an array, "-"
// leaves a field out). A name list shorter than the layout ends it.
void PutFields(Json& out, std::string_view layout, std::string_view names, const void* record) {
  const auto* base = static_cast<const std::uint8_t*>(record);
  const std::vector<FieldCode> codes = FieldCodes(layout);
  std::size_t offset = 0;
  std::size_t next = 0;
  std::size_t pos = 0;
  while (pos < names.size() && next < codes.size()) {
    while (pos < names.size() && names[pos] == ' ') ++pos;
    std::size_t end = names.find(' ', pos);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(pos, end - pos);
    pos = end;
    if (name.empty()) break;
    std::size_t repeat = 0;
    if (const std::size_t star = name.find('*'); star != std::string_view::npos) {
      for (char c : name.substr(star + 1)) repeat = repeat * 10 + static_cast<std::size_t>(c - '0');
      name = name.substr(0, star);
    }
    Json value = repeat == 0 ? Json() : Json::array();
    for (std::size_t i = 0; i < (repeat == 0 ? 1 : repeat) && next < codes.size(); ++i) {
      const FieldCode& f = codes[next++];
      Json v = FieldValue(f, base + offset);
      offset += f.width;
      if (repeat == 0)
        value = std::move(v);
      else
        value.push_back(std::move(v));
    }
    if (name != "-") out[std::string(name)] = std::move(value);
  }
}

// Every field of a record, in layout order.
Json AllValues(std::string_view layout, const void* record) {
  const auto* base = static_cast<const std::uint8_t*>(record);
  Json values = Json::array();
  std::size_t offset = 0;
  for (const FieldCode& f : FieldCodes(layout)) {
    values.push_back(FieldValue(f, base + offset));
    offset += f.width;
  }
  return values;
}

// A text field, cut at its NUL and at most capacity bytes.
std::string Text(const char* text, std::size_t capacity) {
  return std::string(text, strnlen(text, capacity));
}

// The record members' names (records.h gives their units); "-" leaves a
// field out (the MID, which the object has already).
constexpr char kMeasNavNames[] = "- x y z vx vy vz mode1 hdop mode2 week tow svsInFix prn*12";
constexpr char kTrackerHeadNames[] = "- week tow chans";
constexpr char kTrackerChannelLayout[] = "b b b w 10b b b b b";
constexpr char kTrackerChannelNames[] =
    "svid azimuth elevation state cno*10 avgCno minCno maxCno cnoCount";
constexpr char kClockStatusNames[] = "- week tow svs drift bias estGpsTime";
constexpr char kThroughputNames[] = "- segStatMax latency aveTrkTime navComplete";
constexpr char kAckNames[] = "- ackMid ackSid";
constexpr char kGeodNavNames[] =
    "- navValid navType week tow utcYear utcMonth utcDay utcHour utcMinute utcSecond "
    "svidList lat lon altEllipsoid altMsl datum sog cog magVar climbRate headingRate ehpe evpe "
    "ete ehve clockBias clockBiasErr clockDrift clockDriftErr distance distanceErr headingErr "
    "svsInFix hdop addModeInfo";
constexpr char kPpsTimeNames[] =
    "- hour minute second day month year utcOffsetInt utcOffsetFrac status";
constexpr char kOkToSendNames[] = "- ok";
constexpr char kSbasStatusNames[] = "- field*4";
constexpr char kVisEntryNames[] = "svid azimuth elevation";

// Values a name list stands for ("name*N" counts N).
constexpr std::size_t NameCount(std::string_view names) {
  std::size_t total = 0;
  std::size_t pos = 0;
  while (pos < names.size()) {
    while (pos < names.size() && names[pos] == ' ') ++pos;
    if (pos >= names.size()) break;
    std::size_t end = pos;
    std::size_t repeat = 0;
    bool starred = false;
    while (end < names.size() && names[end] != ' ') {
      if (starred) repeat = repeat * 10 + static_cast<std::size_t>(names[end] - '0');
      if (names[end] == '*') starred = true;
      ++end;
    }
    total += starred ? repeat : 1;
    pos = end;
  }
  return total;
}

// Every field has its name, and every name its field.
static_assert(NameCount(kMeasNavNames) == LayoutFieldCount(kMeasNavLayout));
static_assert(NameCount(kTrackerHeadNames) == LayoutFieldCount(kMeasTrackerHeadLayout));
static_assert(NameCount(kTrackerChannelNames) == LayoutFieldCount(kTrackerChannelLayout));
static_assert(LayoutSize(kTrackerChannelLayout) == sizeof(TrackerChannel));
static_assert(NameCount(kClockStatusNames) == LayoutFieldCount(kClockStatusLayout));
static_assert(NameCount(kThroughputNames) == LayoutFieldCount(kThroughputLayout));
static_assert(NameCount(kAckNames) == LayoutFieldCount(kAckLayout));
static_assert(NameCount(kGeodNavNames) == LayoutFieldCount(kGeodNavLayout));
static_assert(NameCount(kPpsTimeNames) == LayoutFieldCount(kPpsTimeLayout));
static_assert(NameCount(kOkToSendNames) == LayoutFieldCount(kOkToSendLayout));
static_assert(NameCount(kSbasStatusNames) == LayoutFieldCount(kSbasStatusLayout));
static_assert(NameCount(kVisEntryNames) == LayoutFieldCount(kVisEntryLayout));

// The named fields of the message, or null when it has none here.
Json Fields(const CData& m) {
  Json f = Json::object();
  switch (m.mid) {
    case 1:
    case 2:
      PutFields(f, kMeasNavLayout, kMeasNavNames, &m.measNav);
      return f;
    case 3:
    case 4: {
      PutFields(f, kMeasTrackerHeadLayout, kTrackerHeadNames, &m.measTracker);
      Json channels = Json::array();
      for (const TrackerChannel& c : m.measTracker.ch) {
        Json one = Json::object();
        PutFields(one, kTrackerChannelLayout, kTrackerChannelNames, &c);
        channels.push_back(std::move(one));
      }
      f["ch"] = std::move(channels);
      return f;
    }
    case 6:
      f["version"] = Text(m.swVersion, sizeof m.swVersion);
      return f;
    case 7:
      PutFields(f, kClockStatusLayout, kClockStatusNames, &m.clockStatus);
      return f;
    case 9:
      PutFields(f, kThroughputLayout, kThroughputNames, &m.throughput);
      return f;
    case 11:
      PutFields(f, kAckLayout, kAckNames, &m.ack);
      return f;
    case 12:
      PutFields(f, kAckLayout, kAckNames, &m.nak);
      return f;
    case 13: {
      const int n = std::min<int>(m.visList.count, kMaxVisible);
      f["count"] = n;
      Json entries = Json::array();
      for (int i = 0; i < n; ++i) {
        Json one = Json::object();
        PutFields(one, kVisEntryLayout, kVisEntryNames, &m.visList.entry[i]);
        entries.push_back(std::move(one));
      }
      f["entry"] = std::move(entries);
      return f;
    }
    case 18:
      PutFields(f, kOkToSendLayout, kOkToSendNames, &m.okToSend);
      return f;
    case 41:
      PutFields(f, kGeodNavLayout, kGeodNavNames, &m.geodNav);
      return f;
    case 50:
      PutFields(f, kSbasStatusLayout, kSbasStatusNames, &m.sbasStatus);
      return f;
    case 52:
      PutFields(f, kPpsTimeLayout, kPpsTimeNames, &m.ppsTime);
      return f;
    default:
      return nullptr;
  }
}

}  // namespace

bool MidHasSubId(int mid) {
  switch (mid) {
    case 43:
    case 48:
    case 51:
    case 56:
    case 59:
    case 64:
    case 68:
    case 172:
    case 201:
    case 225:
    case 232:
    case 233:
      return true;
    default:
      return false;
  }
}

nlohmann::ordered_json MessageJson(const CData& m) {
  Json j = Json::object();
  j["mid"] = m.mid;
  if (MidHasSubId(m.mid)) j["sid"] = m.sid;
  j["name"] = GetMidName(m.mid, m.sid);
  const char* label = GetMidLabelText(m.mid, m.sid);
  if (m.mid == 255)
    label = m.TextSource() == -1 ? "Error Data" : m.TextSource() == -2 ? "AUX Data" : "NMEA Data";
  j["label"] = label != nullptr ? label : "";
  if (m.lastWasUnknown) {
    j["text"] = Text(m.unknownText, sizeof m.unknownText);
    return j;
  }
  auto line = std::make_unique<char[]>(CData::kFormatTextCapacity);
  if (m.FormatText(line.get(), CData::kFormatTextCapacity)) j["text"] = std::string(line.get());
  if (Json f = Fields(m); !f.is_null()) {
    j["fields"] = std::move(f);
  } else if (const ConstRecordRef ref = FixedSidRecord(m, m.mid, m.sid); ref) {
    // A record without names here: its values in the order they came.
    j["values"] = AllValues(ref.layout, ref.record);
  }
  return j;
}

std::string DecodedValuesLine(const CData& m) {
  const ConstRecordRef ref = FixedSidRecord(m, m.mid, m.sid);
  if (!ref) return {};
  char label[96];
  GetMidLabel(m, label, sizeof label);
  std::string line = std::string(label) + ":";
  const char* sep = " ";
  for (const Json& v : AllValues(ref.layout, ref.record)) {
    line += sep;
    line += v.is_string() ? v.get<std::string>() : v.dump();
    sep = ",";
  }
  return line;
}

}  // namespace zelvo
