// Reading the program's own text log back: each message line fills the
// record of its MID again, read field by field in the order of the record's
// layout; user-text and PC-time lines carry the time of the recording.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "messages/cdata.h"
#include "messages/parse_fields.h"

namespace zelvo {
namespace {

using parse::FieldReader;
using parse::FieldScale;

// MID 2: velocities printed / 8 and HDOP printed / 5 are read as decimals.
constexpr FieldScale kMeasNavScales[] = {
    {},  {},  {},  {},  // MID, X, Y, Z
    {8}, {8}, {8},      // X, Y, Z velocity
    {},  {5},           // mode 1, HDOP
};

// MID 4, one channel: azimuth printed x 1.5, elevation printed / 2. The
// azimuth is read back to the nearest whole value: the printed value was cut,
// so that an odd azimuth prints a third below it (133 prints as 199, and
// 199 / 1.5 is 132.67), and cutting again would lose one.
constexpr FieldScale kTrackerChannelScales[] = {{}, {1, 1.5, true}, {2}};

// Copies text into a bounded, NUL-terminated buffer.
template <std::size_t N>
void CopyText(char (&dst)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

void ParseMeasNav(CData& d, FieldReader& in) {
  in.Record(kMeasNavLayout, &d.measNav, kMeasNavScales, std::size(kMeasNavScales));
}

void ParseMeasTracker(CData& d, FieldReader& in) {
  MeasTrackerRecord& r = d.measTracker;
  in.Record(kMeasTrackerHeadLayout, &r);
  for (TrackerChannel& ch : r.ch) {
    in.Record(kTrackerChannelWireLayout, &ch, kTrackerChannelScales,
              std::size(kTrackerChannelScales));
    // The average C/No is derived again; minimum, maximum and count are not.
    unsigned sum = 0, count = 0;
    for (std::uint8_t c : ch.cno) {
      sum += c;
      count += c != 0;
    }
    ch.avgCno = static_cast<std::uint8_t>(count != 0 ? sum / count : 0);
  }
}

// "SW Version: " and the version text, trailing white space removed.
void ParseSwVersion(CData& d, std::string_view line) {
  std::memset(d.swVersion, 0, sizeof d.swVersion);
  constexpr std::string_view kPrefix = "SW Version: ";
  if (line.size() <= kPrefix.size() || line.substr(0, kPrefix.size()) != kPrefix) return;
  std::string_view text = line.substr(kPrefix.size());
  while (!text.empty() && std::strchr(" \t\r\n\v\f", text.back()) != nullptr) text.remove_suffix(1);
  CopyText(d.swVersion, text);
}

// MID 19: all fields of the record; the low-power block follows from them as
// it does when the message is decoded.
void ParseRxMgrParams(CData& d, FieldReader& in) {
  in.Record(kRxMgrParamsLayout, &d.rxMgrParams);
  std::uint8_t wire[LayoutSize(kRxMgrParamsLayout)];
  ExportLayout(kRxMgrParamsLayout, &d.rxMgrParams, wire);
  ImportLayout(kApmLayout, wire + kApmOffsetInMid19, sizeof wire - kApmOffsetInMid19, &d.apm);
  d.apmValid = true;
}

// "User Text:" lines carry the time at which the text was put into the log;
// missing values keep the defaults (01:00:00 on 1 January 2000).
void ParseUserTextTime(CData& d, std::string_view rest) {
  long long v[6] = {1, 0, 0, 1, 1, 2000};  // hour, minute, second, month, day, year
  parse::Scan(rest, " %d:%d:%d %d/%d/%d", v, 6);
  auto i = [](long long x) { return static_cast<int>(std::clamp<long long>(x, -100000, 100000)); };
  d.pcTime = parse::LocalTimeToEpoch(i(v[5]), i(v[3]), i(v[4]), i(v[0]), i(v[1]), i(v[2]));
  d.pcTimeMs = 0;
  d.pcTimeValid = true;
}

}  // namespace
}  // namespace zelvo

int CData::ParseLogLine(const char* text, int length) {
  MarkAllChanged();  // a line fills records field by field
  using namespace zelvo;
  const std::string_view line = parse::LineView(text, length);
  int status = -1;
  lineDecoded = 0;

  long long head[2] = {0, 0};
  if (parse::Scan(line, "%d,%d", head, 2) != 2) head[0] = head[1] = 0;
  long long lineMid = head[0];
  const long long second = head[1];
  if (parse::StartsWithNoCase(line, "SW Version:")) lineMid = 6;

  // User text and PC time, on every line.
  constexpr std::string_view kUserText = "User Text:";
  constexpr std::string_view kSldUserText = "SLD User Text:";
  if (parse::StartsWithNoCase(line, kUserText) || parse::StartsWithNoCase(line, kSldUserText)) {
    CopyText(userText, line);
    const std::size_t prefix =
        parse::StartsWithNoCase(line, kUserText) ? kUserText.size() : kSldUserText.size();
    ParseUserTextTime(*this, line.substr(prefix));
    status = 255;
  } else if (line.find("VuzAdi PC Time=") != std::string_view::npos) {
    CopyText(userText, line);
    status = 255;
  }

  FieldReader in(line);
  bool taken = true;
  switch (lineMid) {
    case 2:
      ParseMeasNav(*this, in);
      break;
    case 4:
      ParseMeasTracker(*this, in);
      break;
    case 6:
      ParseSwVersion(*this, line);
      break;
    case 19:
      ParseRxMgrParams(*this, in);
      break;
    case 28:
      in.Record(kNlMeasLayout, &nlMeas);
      break;
    case 41:
      in.Record(kGeodNavLayout, &geodNav);
      break;
    case 48:
      if (second == 8)
        in.Record(kDrDataBlkLayout, &drDataBlk);
      else
        taken = false;
      break;
    case 128:
      in.Record(kNavInitLayout, &navInit);
      break;
    case 172:
      if (second == 1) in.Record(kDrNavInitLayout, &drNavInit);
      break;
    case 177:
      ZelvoProtocolLib::DecodeTyped(line.data(), line.size(), typed, true);
      break;
    case 225:
      if (second == 6) in.Record(kStatsLayout, &stats);
      break;
    default:
      taken = false;
      break;
  }
  if (!taken) return status;

  mid = static_cast<std::uint8_t>(lineMid);
  // The sub-id families carry their SID in the second field; setting it keeps
  // the store's SID in step with the record that the line filled.
  if (lineMid == 48 || lineMid == 172 || lineMid == 225) sid = static_cast<std::uint8_t>(second);
  lastWasUnknown = false;
  lineDecoded = 1;
  return 0;
}

int CData::ParseLine(int selector, const char* line, int length) {
  switch (selector) {
    case 0:
      return ParseHexLine(line, length);
    case 1:
      return ParseLogLine(line, length);
    default:
      return -1;
  }
}
