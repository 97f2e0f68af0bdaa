/*
 * Turns a decoded message into an ordered JSON object: its mid, a sid where the MID has sub-ids,
 * its name, label and formatted text, then either named fields or raw values. Fields come from
 * layout strings (an optional count, then a type code) paired with blank-separated name lists.
 * FieldCodes expands a layout into single fields, and PutFields walks those fields beside the
 * names, reading each value at a running byte offset into the record. static_asserts check each
 * name list against its layout, and each layout size against its record structure, at compile
 * time. Fields picks the list by MID and sub-id and falls back to a lookup by the record's layout.
 */
#include "output/message_json.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "messages/catalogue.h"
#include "messages/cdata.h"
#include "messages/decoders.h"
#include "messages/layout.h"
#include "messages/records.h"
#include "messages/typed_message.h"

namespace zelvo {
namespace {

using Json = nlohmann::ordered_json;

// One value of a layout code, read from a host-order record.
Json ReadValue(char code, const std::uint8_t* at) {
  // Values are copied out with memcpy because the record may be packed and unaligned. A lowercase
  // code is unsigned, an uppercase one signed, 'f' is a float and 'd' a double. Any other code
  // gives JSON null.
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
// A count repeats the next code as separate fields, except for 's', which becomes one text field
// that many bytes wide. For "b b b w 10b b b b b" this gives 18 fields over 19 bytes. A character
// with LayoutCodeWidth 0 adds no field and drops the pending count.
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
  // Text stops at its first NUL or at the field's width, whichever comes first, so a full field
  // with no NUL never reads past its bytes.
  if (f.code == 's')
    return std::string(reinterpret_cast<const char*>(at),
                       strnlen(reinterpret_cast<const char*>(at), f.width));
  return ReadValue(f.code, at);
}

// The fields of a record described by its layout, named in order by names
// (blank-separated; "name*N" gathers the next N values into an array, "-"
// leaves a field out). A name list shorter than the layout ends it.
void PutFields(Json& out, std::string_view layout, std::string_view names, const void* record) {
  // offset grows by each consumed field's width, including fields named "-". Skipped fields
  // therefore still keep the later ones at their right bytes.
  const auto* base = static_cast<const std::uint8_t*>(record);
  const std::vector<FieldCode> codes = FieldCodes(layout);
  std::size_t offset = 0;
  std::size_t next = 0;
  std::size_t pos = 0;
  // The loop stops when the names or the fields run out, so fields past the last name are never
  // read. Covers relies on this.
  while (pos < names.size() && next < codes.size()) {
    while (pos < names.size() && names[pos] == ' ') ++pos;
    std::size_t end = names.find(' ', pos);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(pos, end - pos);
    pos = end;
    if (name.empty()) break;
    std::size_t repeat = 0;
    if (const std::size_t star = name.find('*'); star != std::string_view::npos) {
      // The digits after '*' are taken as they stand: "cno*10" gives the name "cno" and repeat 10.
      for (char c : name.substr(star + 1)) repeat = repeat * 10 + static_cast<std::size_t>(c - '0');
      name = name.substr(0, star);
    }
    // A plain name holds one value. A starred name holds an array, which comes out shorter than N
    // when the layout runs out first.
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
    // Values under "-" are read, which moves the offset, but are not stored. A name used twice
    // keeps only its last value under that key.
    if (name != "-") out[std::string(name)] = std::move(value);
  }
}

// Every field of a record, in layout order.
Json AllValues(std::string_view layout, const void* record) {
  // Values only, with no keys, in layout order; used for records that have no name list.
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

// Values a name list stands for ("name*N" counts N).
constexpr std::size_t NameCount(std::string_view names) {
  // Counts the values a list stands for: "- svid word*14" gives 1+1+14 = 16. A starred name counts
  // only its number and not itself. constexpr, so the static_asserts can use it.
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

// Bytes that the first `fields` fields of a layout occupy.
constexpr std::size_t LayoutBytesOfFields(std::string_view layout, std::size_t fields) {
  // Each 's' counts as one field whatever its width. A counted run can be split: for "b 12b" with
  // 5 fields, it takes 1 byte and then 4 of the 12, giving 5 bytes.
  std::size_t bytes = 0;
  std::size_t count = 0;
  for (char c : layout) {
    if (fields == 0) break;
    if (c >= '0' && c <= '9') {
      count = count * 10 + static_cast<std::size_t>(c - '0');
      continue;
    }
    const std::size_t n = count == 0 ? 1 : count;
    count = 0;
    if (c == 's') {
      bytes += n;
      --fields;
    } else if (const std::size_t width = LayoutCodeWidth(c); width != 0) {
      const std::size_t taken = n < fields ? n : fields;
      bytes += width * taken;
      fields -= taken;
    }
  }
  return bytes;
}

// A record's layout and the names of its fields in order, blank-separated:
// the record members' names (records.h gives their units); "name*N" gathers
// the next N values into an array, "-" leaves a field out (the MID and SID,
// which the object has already).
struct Named {
  const char* layout;
  const char* names;
};

// Every field has its name, and every name its field.
constexpr bool Agree(Named n) {
  // Used in static_asserts, so a name list out of step with its layout stops the build instead of
  // misreading records.
  return NameCount(n.names) == LayoutFieldCount(n.layout);
}
// The names cover the first `bytes` bytes of the layout exactly (a record
// whose message sends fewer fields than the record has).
constexpr bool Covers(Named n, std::size_t bytes) {
  // For kDgpsChannelNames the 26 named values cover 1+1+12 bytes plus 12 two-byte corrections, 38
  // bytes. The assert below requires that to equal the offset of age.
  return NameCount(n.names) <= LayoutFieldCount(n.layout) &&
         LayoutBytesOfFields(n.layout, NameCount(n.names)) == bytes;
}

void Put(Json& out, Named n, const void* record) {
  PutFields(out, n.layout, n.names, record);
}

// count entries of one layout, each an object of its named fields.
template <typename Entry>
Json Entries(Named n, const Entry* entries, std::size_t count) {
  // Entry i is read at &entries[i], so the next entry lines up only when the layout spans
  // sizeof(Entry). The sizeof asserts below check this for several entry types.
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    Json one = Json::object();
    Put(one, n, &entries[i]);
    list.push_back(std::move(one));
  }
  return list;
}

// Raw bytes as an array of their values.
Json Bytes(const std::uint8_t* bytes, std::size_t count) {
  // Each byte becomes a number from 0 to 255; the count is taken as given.
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(bytes[i]);
  return list;
}

// ---------------------------------------------------------------- MID 1-55

constexpr Named kMeasNavNames{kMeasNavLayout,
                              "- x y z vx vy vz mode1 hdop mode2 week tow svsInFix prn*12"};
constexpr Named kTrackerHeadNames{kMeasTrackerHeadLayout, "- week tow chans"};
// One tracker channel entry, asserted below to be exactly sizeof(TrackerChannel) so that Entries
// steps through ch correctly.
constexpr char kTrackerChannelLayout[] = "b b b w 10b b b b b";
constexpr Named kTrackerChannelNames{
    kTrackerChannelLayout, "svid azimuth elevation state cno*10 avgCno minCno maxCno cnoCount"};
constexpr Named kRawTrkNames{kRawTrkLayout, "- f1 f2 f3 f4 f5 f6 f7*4 f8 f9*12 f10 f11"};
constexpr Named kClockStatusNames{kClockStatusLayout, "- week tow svs drift bias estGpsTime"};
constexpr Named kBps50Names{kBps50Layout, "- channel svid word*10"};
constexpr Named kThroughputNames{kThroughputLayout, "- segStatMax latency aveTrkTime navComplete"};
constexpr Named kAckNames{kAckLayout, "- ackMid ackSid"};
constexpr Named kVisEntryNames{kVisEntryLayout, "svid azimuth elevation"};
constexpr Named kAlmanacNames{kAlmanacLayout, "- svid word*14"};
constexpr Named kEphemerisNames{kEphemerisLayout, "- svid word*45"};
constexpr Named kTestMode3Names{
    kTestModeLayout,
    "- svid period bitSyncTime bitCount poorStatus goodStatus parityErrors lostVco "
    "frameSyncTime cnoMean cnoSigma clockDrift clockOffset badBits phaseNoiseI phaseNoiseQ "
    "cnoEffective phaseLock rtcFrequency eclkRatio timerSyncAgc reserved*3"};
// Test modes 1 and 2 share mode 3's layout but name only its leading fields. Covers checks that
// these fields end at kTestMode1Size and kTestMode2Size.
constexpr Named kTestMode1Names{
    kTestModeLayout,
    "- svid period bitSyncTime bitCount poorStatus goodStatus parityErrors lostVco"};
constexpr Named kTestMode2Names{
    kTestModeLayout,
    "- svid period bitSyncTime bitCount poorStatus goodStatus parityErrors lostVco "
    "frameSyncTime cnoMean cnoSigma clockDrift clockOffset"};
constexpr Named kTestMode4Names{kTestMode4Layout,
                                "- testMode variant svid period bitSyncTime cnoMean cnoSigma "
                                "clockDrift clockOffset badBits phaseNoiseI phaseNoiseQ extra*3"};
constexpr Named kOkToSendNames{kOkToSendLayout, "- ok"};
constexpr Named kRxMgrParamsNames{
    kRxMgrParamsLayout,
    "- subId reserved1 reserved2 altHoldMode altHoldSource altitude degradedMode "
    "degradedTimeout drTimeout trackSmoothing staticNav threeSvLsq reserved3 dopMaskMode "
    "elevMask powerMask reserved4 dgpsSource dgpsMode dgpsTimeout reserved5 fixOnDemand "
    "lpOnTime lpInterval userTasksEnabled userTaskInterval lpMode maxAcqTime maxOffTime "
    "apmEnableDuty apmNumFixes apmTimeBetweenFixes apmErrMax apmRespTimeMax apmPriorities"};
// MID 27 as the record keeps it: source, the channels' satellites,
// corrections and ages, then the beacon block.
constexpr char kDgpsStatusRecordLayout[] = "b b 12b 12W 12b l b b L W W";
constexpr Named kDgpsChannelNames{kDgpsStatusRecordLayout, "- source svid*12 correction*12"};
constexpr Named kDgpsAgeNames{kDgpsStatusRecordLayout, "- source svid*12 correction*12 age*12"};
// Every field before the beacon block is named "-", so reading starts at beaconFreq with no
// separate offset; "-*12" skips twelve values at once.
constexpr Named kDgpsBeaconNames{kDgpsStatusRecordLayout,
                                 "- - -*12 -*12 -*12 beaconFreq beaconBitRate beaconStatus "
                                 "beaconMagnitude beaconStrength beaconSnr"};
constexpr Named kNlMeasNames{
    kNlMeasLayout,
    "- channel timeTag svid gpsSwTime pseudorange carrierFreq carrierPhase timeInTrack syncFlags "
    "cno*10 deltaRangeInterval meanDeltaRangeTime extrapolationTime phaseErrorCount "
    "lowPowerCount"};
constexpr Named kNlDgpsNames{kNlDgpsLayout, "- svid iod source correction*5"};
constexpr Named kNlSvStateNames{
    kNlSvStateLayout, "- svid gpsTime state*6 clockBias clockDrift ephemerisFlag value*3"};
constexpr Named kNlInitNames{kNlInitLayout,
                             "- b1*3 f1 b2 s1*3 b3*2 s2*3 b4 w1*3 b5 w2 b6 w3 b7 s3 d1*3 b8 d2 w4 "
                             "b9 d3 b10"};
constexpr Named kGeodNavNames{
    kGeodNavLayout,
    "- navValid navType week tow utcYear utcMonth utcDay utcHour utcMinute utcSecond "
    "svidList lat lon altEllipsoid altMsl datum sog cog magVar climbRate headingRate ehpe evpe "
    "ete ehve clockBias clockBiasErr clockDrift clockDriftErr distance distanceErr headingErr "
    "svsInFix hdop addModeInfo"};
constexpr Named kAdcOdoSampleNames{kAdcOdoSampleLayout, "timeTag adc1 adc2 odoCount gpio"};
constexpr Named kSbasStatusNames{kSbasStatusLayout, "- field*4"};
constexpr Named kPpsTimeNames{kPpsTimeLayout,
                              "- hour minute second day month year utcOffsetInt utcOffsetFrac "
                              "status"};
constexpr Named kTestMode4TrackNames{kTestMode4TrackLayout,
                                     "- channel svid state value*5 phase count*4"};

static_assert(Agree(kMeasNavNames) && Agree(kTrackerHeadNames) && Agree(kTrackerChannelNames));
static_assert(LayoutSize(kTrackerChannelLayout) == sizeof(TrackerChannel));
// Each offsetof check makes sure the array after a header starts exactly where the header's layout
// ends.
static_assert(offsetof(MeasTrackerRecord, ch) == LayoutSize(kMeasTrackerHeadLayout));
static_assert(Agree(kRawTrkNames) && Agree(kClockStatusNames) && Agree(kBps50Names));
static_assert(Agree(kThroughputNames) && Agree(kAckNames) && Agree(kVisEntryNames));
static_assert(Agree(kAlmanacNames) && Agree(kEphemerisNames) && Agree(kTestMode3Names));
static_assert(Covers(kTestMode1Names, kTestMode1Size) && Covers(kTestMode2Names, kTestMode2Size));
static_assert(Agree(kTestMode4Names) && Agree(kOkToSendNames) && Agree(kRxMgrParamsNames));
// A layout mismatch here would shift every field the DGPS name lists read.
static_assert(LayoutSize(kDgpsStatusRecordLayout) == sizeof(DgpsStatusRecord));
static_assert(Agree(kDgpsBeaconNames));
static_assert(Covers(kDgpsChannelNames, offsetof(DgpsStatusRecord, age)));
static_assert(Covers(kDgpsAgeNames, offsetof(DgpsStatusRecord, beaconFreq)));
static_assert(Agree(kNlMeasNames) && Agree(kNlDgpsNames) && Agree(kNlSvStateNames));
static_assert(Agree(kNlInitNames) && Agree(kGeodNavNames) && Agree(kAdcOdoSampleNames));
static_assert(offsetof(AdcOdoRecord, sample) == LayoutSize(kAdcOdoHeadLayout));
static_assert(Agree(kSbasStatusNames) && Agree(kPpsTimeNames) && Agree(kTestMode4TrackNames));

// ------------------------------------------------------ MID 43, command parameters

constexpr Named kDgpsSourceReportNames{kDgpsSourceParamsLayout, "- - source frequency bitRate"};
constexpr Named kNavModeReportNames{
    kNavModeParamsLayout,
    "- - reserved1 degradedMode reserved2 drEnabled altitude altHoldMode altHoldSource "
    "reserved3 degradedTimeout drTimeout trackSmoothing"};
constexpr Named kDopMaskReportNames{kDopMaskParamsLayout, "- - mode gdop pdop hdop"};
constexpr Named kDgpsModeReportNames{kDgpsModeParamsLayout, "- - mode timeout"};
constexpr Named kElevMaskReportNames{kElevMaskParamsLayout, "- - trackingMask navigationMask"};
constexpr Named kPowerMaskReportNames{kPowerMaskParamsLayout, "- - trackingMask navigationMask"};
constexpr Named kStaticNavReportNames{kStaticNavParamsLayout, "- - enabled"};
constexpr Named kLowPowerReportNames{kLowPowerParamsLayout, "- - fixOnDemand dutyCycle onTime"};
constexpr Named kSbasReportNames{kSbasParamsLayout, "- - prn mode flags reserved"};

static_assert(Agree(kDgpsSourceReportNames) && Agree(kNavModeReportNames));
static_assert(Agree(kDopMaskReportNames) && Agree(kDgpsModeReportNames));
static_assert(Agree(kElevMaskReportNames) && Agree(kPowerMaskReportNames));
static_assert(Agree(kStaticNavReportNames) && Agree(kLowPowerReportNames));
static_assert(Agree(kSbasReportNames));

// ------------------------------------------------------ MID 48, dead reckoning out

constexpr Named kDrNavStatusV1Names{kDrNavStatusV1Layout, "- - navStatus dataStatus status*12"};
constexpr Named kDrNavStatusV2HeadNames{kDrNavStatusV2HeadLayout,
                                        "- - navStatus dataStatus status*10"};
constexpr Named kDrNavStatusV2TailNames{
    kDrNavStatusV2TailLayout, "dwsHdgRateSfCal dwsHdgRateSfUpd dwsSpeedSfCal dwsSpeedSfUpd"};
constexpr Named kDrNavStateV1Names{
    kDrNavStateV1Layout,
    "- - speed speedErr speedSf speedSfErr hdgRate hdgRateErr gyroBias gyroBiasErr hdgRateSf "
    "hdgRateSfErr posErr hdgErr reserved reverse heading"};
constexpr Named kDrNavStateV2Names{
    kDrNavStateV2Layout,
    "- - speed speedErr speedSf speedSfErr hdgRate hdgRateErr gyroBias gyroBiasErr hdgRateSf "
    "hdgRateSfErr posErr hdgErr reserved reverse heading sensorPackage odoSpeed"};
// One pair of a version-2 navigation state: a signed 16-bit value and its unsigned 16-bit error.
constexpr char kDrValueAndErrorLayout[] = "W w";
constexpr Named kDrValueAndErrorNames{kDrValueAndErrorLayout, "value error"};
constexpr Named kNavSubsysNames{kNavSubsysLayout,
                                "- - gpsHdgRate w1*5 gpsPosErr w2*6 drPosErr b*2"};
constexpr Named kDrValidNames{kDrValidLayout, "- - validity"};
constexpr Named kGyrFactCalNames{kGyrFactCalLayout, "- - status reserved"};
constexpr Named kDrSensParamNames{kDrSensParamLayout, "- - speedSf gyroBias gyroSf"};
constexpr Named kDrDataBlkHeadNames{kDrDataBlkHeadLayout, "- - sensorPackage validCount reverse"};
constexpr Named kDrDataSampleNames{kDrDataSampleLayout, "timeTag odoSpeed gyroRate"};
constexpr Named kDrNav10Names{kDrNav10Layout, "- - time lat lon alt u1*2 s1*2 u2 s2*5 h*9 b l*5"};
constexpr Named kDrNav11Names{kDrNav11Layout, "- - time lat lon alt u1*2 s1*2 u2 s2*5 h*9 l*4"};
constexpr Named kDrCounters12Names{kDrCounters12Layout, "- - value*25"};
constexpr Named kDrFilter13Names{kDrFilter13Layout, "- - s1*15 time s2*4 b s3*12"};
constexpr Named kDrSensorParamEntryNames{kDrSensorParamEntryLayout, "kind value*3"};
constexpr Named kMmfStatusNames{kMmfStatusLayout, "- - l1 w1 l2*4 w2 l3*4"};

static_assert(Agree(kDrNavStatusV1Names) && Agree(kDrNavStatusV2HeadNames));
static_assert(Agree(kDrNavStatusV2TailNames) && Agree(kDrNavStateV1Names));
// The version-2 names reach only up to pair. The ten pairs are written separately through Entries,
// and the layout total is asserted as that offset plus ten pairs.
static_assert(Covers(kDrNavStateV2Names, offsetof(DrNavStateRecord, pair)));
// Version 1's layout ends where sensorPackage begins, so its names never read the version-2
// members.
static_assert(LayoutSize(kDrNavStateV1Layout) == offsetof(DrNavStateRecord, sensorPackage));
static_assert(LayoutSize(kDrValueAndErrorLayout) == sizeof(DrValueAndError));
static_assert(LayoutSize(kDrNavStateV2Layout) ==
              offsetof(DrNavStateRecord, pair) + 10 * sizeof(DrValueAndError));
static_assert(Agree(kDrValueAndErrorNames) && Agree(kNavSubsysNames) && Agree(kDrValidNames));
static_assert(Agree(kGyrFactCalNames) && Agree(kDrSensParamNames));
static_assert(Agree(kDrDataBlkHeadNames) && Agree(kDrDataSampleNames));
static_assert(offsetof(DrDataBlkRecord, sample) == LayoutSize(kDrDataBlkHeadLayout));
static_assert(sizeof(DrDataSample) == LayoutSize(kDrDataSampleLayout));
static_assert(Agree(kDrNav10Names) && Agree(kDrNav11Names) && Agree(kDrCounters12Names));
static_assert(Agree(kDrFilter13Names) && Agree(kDrSensorParamEntryNames));
static_assert(sizeof(DrSensorParamEntry) == LayoutSize(kDrSensorParamEntryLayout));
static_assert(offsetof(DrSensorParams14Record, entry) == LayoutSize(kDrSensorParamsHeadLayout));
static_assert(Agree(kMmfStatusNames));

// ------------------------------------------------------ MID 51-68

constexpr Named kNavCompleteNames{kNavCompleteLayout, "- - value"};
constexpr Named kNavTimeTagsNames{kNavTimeTagsLayout, "- - t1 w1 t2 w2*7 t3"};
constexpr Named kPseudoRangeHeadNames{kPseudoRangeHeadLayout, "- - t1 t2 w1 count"};
constexpr Named kPseudoRangeMeasNames{kPseudoRangeMeasLayout, "svid cno value w*4 b*2"};
constexpr Named kEeRequestNames{kEeRequestLayout, "- - timeFlags week tow svMask"};
constexpr Named kEeIntegrityNames{kEeIntegrityLayout, "- - mask*3"};
constexpr Named kEphStateEntryNames{kEphStateEntryLayout, "svid flag week toe integrity age"};
constexpr Named kEeAckNames{kEeAckLayout, "- - ackMid ackSid"};
constexpr Named kBtAddressNames{kBtAddressLayout, "- unit - address*6"};
constexpr Named kBtNumPairedNames{kBtNumPairedLayout, "- unit - count"};
constexpr Named kBtPairedDeviceNames{kBtPairedDeviceLayout, "- unit - index address*6 linkKey*16"};
constexpr Named kBtDynParamNames{kBtDynParamLayout,
                                 "- unit - startSignature majorVersion minorVersion setting*20 "
                                 "localName pinKey productId hardwareId param*36"};
constexpr Named kAuxTime1Names{kAuxTime1Layout, "- - l1 w1 l2 w2*5 l3*4"};
constexpr Named kAuxTime2Names{kAuxTime2Layout,
                               "- - w1*4 l1*2 s1*2 h1*2 s2*4 h2*4 w2*2 s3 h3*2 w3 l2"};
constexpr Named kAuxTime3Names{kAuxTime3Layout, "- - s*3 l1 w1 l2"};

static_assert(Agree(kNavCompleteNames) && Agree(kNavTimeTagsNames));
static_assert(Agree(kPseudoRangeHeadNames) && Agree(kPseudoRangeMeasNames));
static_assert(offsetof(PseudoRangeRecord, meas) == LayoutSize(kPseudoRangeHeadLayout));
static_assert(Agree(kEeRequestNames) && Agree(kEeIntegrityNames) && Agree(kEphStateEntryNames));
static_assert(offsetof(EphStateRecord, entry) == LayoutSize(kEphStateHeadLayout));
static_assert(Agree(kEeAckNames) && Agree(kBtAddressNames) && Agree(kBtNumPairedNames));
static_assert(Agree(kBtPairedDeviceNames) && Agree(kBtDynParamNames));
static_assert(Agree(kAuxTime1Names) && Agree(kAuxTime2Names) && Agree(kAuxTime3Names));

// ------------------------------------------------------ MID 96-233

constexpr Named kPeekPokeNames{kPeekPokeLayout, "- address value"};
constexpr Named kNavInitNames{kNavInitLayout, "- x y z clockOffset tow week channels resetConfig"};
constexpr Named kDrNavInitNames{
    kDrNavInitLayout, "- - lat lon alt heading clockOffset tow week channels resetConfig"};
constexpr Named kWheelTickHeadNames{kWheelTickHeadLayout, "- - sensorType count reverse"};
constexpr Named kWheelTickEntryNames{kWheelTickEntryLayout,
                                     "validity timeTag odoSpeed wheel*4 reserved"};
constexpr Named kSensorDataHeadNames{kSensorDataHeadLayout, "- - sensorType count reserved"};
constexpr Named kSensorDataEntryNames{kSensorDataEntryLayout, "validity time value*5 reserved"};
constexpr Named kStatsNames{kStatsLayout, "- - value*19"};
constexpr Named kMultipathEntryNames{kMultipathEntryLayout, "svid time value*3"};
constexpr Named kEeProvideHeadNames{kEeProvideHeadLayout, "- - week"};
constexpr Named kEeSatelliteSlotNames{
    kEeSatelliteSlotLayout,
    "svid b1*3 h1*2 s1 h2 s2 h3 s3 h4*2 s4 h5 s5 h6 s6*2 h7*2 b2*2 h8 s7 b3"};
constexpr Named kEeWordNames{kEeWordLayout, "- - value"};
constexpr Named kAgcByteNames{kAgcByteLayout, "- - value"};
constexpr Named kAgcWordNames{kAgcWordLayout, "- - value"};

static_assert(Agree(kPeekPokeNames) && Agree(kNavInitNames) && Agree(kDrNavInitNames));
static_assert(Agree(kWheelTickHeadNames) && Agree(kWheelTickEntryNames));
static_assert(offsetof(WheelTickRecord, entry) == LayoutSize(kWheelTickHeadLayout));
static_assert(Agree(kSensorDataHeadNames) && Agree(kSensorDataEntryNames));
static_assert(offsetof(SensorDataRecord, entry) == LayoutSize(kSensorDataHeadLayout));
static_assert(Agree(kStatsNames) && Agree(kMultipathEntryNames));
static_assert(offsetof(MultipathRecord, entry) == LayoutSize(kMultipathHeadLayout));
static_assert(Agree(kEeProvideHeadNames) && Agree(kEeSatelliteSlotNames));
static_assert(offsetof(EeProvideRecord, slot) == LayoutSize(kEeProvideHeadLayout));
static_assert(Agree(kEeWordNames) && Agree(kAgcByteNames) && Agree(kAgcWordNames));

// A typed message of the protocol library: its class-and-id number and its
// fields in order as "data" (the kinds' fields have no names): a number, an
// array of numbers where a field has several, a character field as text, a
// counted array as the array of its bytes.
Json TypedFields(const ZelvoProtocolLib::TypedRecord& r) {
  using ZelvoProtocolLib::TypedFieldType;
  // classId is always present. "data" is added only when every numeric and counted field fits in
  // the record's buffer. An unknown classId, or a field that would run past the end, returns
  // classId alone.
  Json f = Json::object();
  f["classId"] = r.classId;
  const ZelvoProtocolLib::TypedKind* kind = ZelvoProtocolLib::FindTypedKind(r.classId);
  if (kind == nullptr) return f;
  Json data = Json::array();
  const std::uint8_t* at = r.data;
  const std::uint8_t* const end = r.data + sizeof r.data;
  for (const ZelvoProtocolLib::TypedField& field : kind->fields) {
    const std::size_t n = field.n;
    switch (field.type) {
      case TypedFieldType::kChars: {
        // A character field is cut short at the end of the buffer instead of failing.
        const std::size_t room = std::min<std::size_t>(n, static_cast<std::size_t>(end - at));
        data.push_back(Text(reinterpret_cast<const char*>(at), room));
        at += room;
        break;
      }
      case TypedFieldType::kCountedU16:
      case TypedFieldType::kCountedU32: {
        const bool wide = field.type == TypedFieldType::kCountedU32;
        const std::size_t width = wide ? 4 : 2;
        // A counted field takes its count word plus n bytes whatever the count says, and only
        // min(count, n) bytes are reported. A 16-bit count of 40 with n 32 reports 32 bytes and
        // advances by 34.
        if (static_cast<std::size_t>(end - at) < width + n) return f;
        const Json count = ReadValue(wide ? 'l' : 'w', at);
        const std::size_t kept = std::min<std::size_t>(count.get<std::size_t>(), n);
        data.push_back(Bytes(at + width, kept));
        at += width + n;
        break;
      }
      default: {
        // Every remaining field type is read with 'L', a signed 32-bit value.
        const char code = field.type == TypedFieldType::kU8    ? 'b'
                          : field.type == TypedFieldType::kU16 ? 'w'
                          : field.type == TypedFieldType::kU32 ? 'l'
                                                               : 'L';
        const std::size_t width = LayoutCodeWidth(code);
        if (static_cast<std::size_t>(end - at) < width * n) return f;
        Json numbers = Json::array();
        for (std::size_t i = 0; i < n; ++i, at += width) numbers.push_back(ReadValue(code, at));
        // A single value stays a scalar; several become an array.
        data.push_back(n == 1 ? numbers[0] : std::move(numbers));
        break;
      }
    }
  }
  f["data"] = std::move(data);
  return f;
}

// The named fields of a sub-id message whose record one layout describes,
// or {} when it has none.
struct NamedRecord {
  const void* record = nullptr;
  Named names{};
};
NamedRecord FixedSidNames(const CData& m) {
  // Returns an empty result for messages without a fixed sub-id record.
  const ConstRecordRef ref = FixedSidRecord(m, m.mid, m.sid);
  if (!ref) return {};
  // Each such record has a layout of its own (records that share one share
  // their names too).
  static constexpr Named kAll[] = {
      kDgpsSourceReportNames, kNavModeReportNames,   kDopMaskReportNames,   kDgpsModeReportNames,
      kElevMaskReportNames,   kPowerMaskReportNames, kStaticNavReportNames, kLowPowerReportNames,
      kSbasReportNames,       kNavSubsysNames,       kDrValidNames,         kGyrFactCalNames,
      kDrSensParamNames,      kDrNav10Names,         kDrNav11Names,         kDrCounters12Names,
      kDrFilter13Names,       kMmfStatusNames,       kNavCompleteNames,     kNavTimeTagsNames,
      kEeRequestNames,        kEeIntegrityNames,     kEeAckNames,           kBtAddressNames,
      kBtNumPairedNames,      kBtPairedDeviceNames,  kBtDynParamNames,      kAuxTime1Names,
      kAuxTime2Names,         kAuxTime3Names,        kStatsNames,           kEeWordNames,
      kAgcByteNames,          kAgcWordNames,
  };
  // Layouts are matched by pointer, not by text, so a record gets names only when FixedSidRecord
  // hands back that very layout constant.
  for (const Named& n : kAll)
    if (n.layout == ref.layout) return {ref.record, n};
  return {};
}

// The named fields of the message, or null when it has none here.
Json Fields(const CData& m) {
  Json f = Json::object();
  switch (m.mid) {
    case 1:
    case 2:
      Put(f, kMeasNavNames, &m.measNav);
      return f;
    case 3:
    case 4:
      Put(f, kTrackerHeadNames, &m.measTracker);
      f["ch"] = Entries(kTrackerChannelNames, m.measTracker.ch, std::size(m.measTracker.ch));
      return f;
    case 5:
      Put(f, kRawTrkNames, &m.rawTrk);
      return f;
    case 6:
      f["version"] = Text(m.swVersion, sizeof m.swVersion);
      return f;
    case 7:
      Put(f, kClockStatusNames, &m.clockStatus);
      return f;
    case 8:
      Put(f, kBps50Names, &m.bps50);
      return f;
    case 9:
      Put(f, kThroughputNames, &m.throughput);
      return f;
    case 10: {
      // Capped at kMaxErrorParams; "count" reports the capped number, not the one in the message.
      const std::size_t n = std::min<std::size_t>(m.error.count, kMaxErrorParams);
      // The record is packed in wire order: its members are copied out
      // before the library takes them by reference.
      const std::uint16_t errorId = m.error.errorId;
      f["errorId"] = errorId;
      f["count"] = n;
      Json params = Json::array();
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t param = m.error.param[i];
        params.push_back(param);
      }
      f["param"] = std::move(params);
      return f;
    }
    case 11:
      Put(f, kAckNames, &m.ack);
      return f;
    case 12:
      Put(f, kAckNames, &m.nak);
      return f;
    case 13: {
      // The count is capped at kMaxVisible before it chooses how many entries are read.
      const int n = std::min<int>(m.visList.count, kMaxVisible);
      f["count"] = n;
      f["entry"] = Entries(kVisEntryNames, m.visList.entry, static_cast<std::size_t>(n));
      return f;
    }
    case 14:
      Put(f, kAlmanacNames, &m.almanac);
      return f;
    case 15:
      Put(f, kEphemerisNames, &m.ephemeris);
      return f;
    case 16:
    case 20:
    case 46:
      // The fields of the test mode whose results the message carried.
      switch (m.testModeNumber) {
        case 1:
          Put(f, kTestMode1Names, &m.testMode);
          return f;
        case 2:
          Put(f, kTestMode2Names, &m.testMode);
          return f;
        case 3:
          Put(f, kTestMode3Names, &m.testMode);
          return f;
        case 4:
          Put(f, kTestMode4Names, &m.testMode4);
          return f;
        default:
          return nullptr;
      }
    case 17:
      f["hex"] = Text(m.rawDgps.hex, sizeof m.rawDgps.hex);
      return f;
    case 18:
      Put(f, kOkToSendNames, &m.okToSend);
      return f;
    case 19:
      Put(f, kRxMgrParamsNames, &m.rxMgrParams);
      return f;
    case 27:
      // The ages of the channels' corrections, or the beacon's block when
      // the corrections come from the internal beacon.
      if (m.dgpsStatus.source == 3) {
        Put(f, kDgpsChannelNames, &m.dgpsStatus);
        Put(f, kDgpsBeaconNames, &m.dgpsStatus);
      } else {
        Put(f, kDgpsAgeNames, &m.dgpsStatus);
      }
      return f;
    case 28:
      Put(f, kNlMeasNames, &m.nlMeas);
      return f;
    case 29:
      Put(f, kNlDgpsNames, &m.nlDgps);
      return f;
    case 30:
      Put(f, kNlSvStateNames, &m.nlSvState);
      return f;
    case 31:
      Put(f, kNlInitNames, &m.nlInit);
      return f;
    case 41:
      Put(f, kGeodNavNames, &m.geodNav);
      return f;
    case 45:
      // Only the samples are written; the record's header fields are not.
      f["sample"] = Entries(kAdcOdoSampleNames, m.adcOdo.sample, std::size(m.adcOdo.sample));
      return f;
    case 48:
      switch (m.sid) {
        case 1:
          // layoutVersion is compared as a floating value. Anything other than 2.0 uses the
          // version-1 names.
          if (m.drNavStatus.layoutVersion == 2.0) {
            Put(f, kDrNavStatusV2HeadNames, &m.drNavStatus);
            // The tail is read from its own base at kDrNavStatusTailOffset. Its names need no "-"
            // because that base is already past the head.
            Put(f, kDrNavStatusV2TailNames,
                reinterpret_cast<const std::uint8_t*>(&m.drNavStatus) + kDrNavStatusTailOffset);
          } else {
            Put(f, kDrNavStatusV1Names, &m.drNavStatus);
          }
          // Written as an int, so 2.0 appears as 2.
          f["layoutVersion"] = static_cast<int>(m.drNavStatus.layoutVersion);
          return f;
        case 2:
          if (m.drNavState.layoutVersion == 2.0) {
            Put(f, kDrNavStateV2Names, &m.drNavState);
            f["pair"] =
                Entries(kDrValueAndErrorNames, m.drNavState.pair, std::size(m.drNavState.pair));
          } else {
            Put(f, kDrNavStateV1Names, &m.drNavState);
          }
          f["layoutVersion"] = static_cast<int>(m.drNavState.layoutVersion);
          return f;
        case 8:
          Put(f, kDrDataBlkHeadNames, &m.drDataBlk);
          f["sample"] =
              Entries(kDrDataSampleNames, m.drDataBlk.sample, std::size(m.drDataBlk.sample));
          return f;
        case 14:
          f["entry"] = Entries(kDrSensorParamEntryNames, m.drSensorParams.entry,
                               std::size(m.drSensorParams.entry));
          return f;
        default:
          break;
      }
      // Sub-ids not handled here reach the FixedSidNames lookup after the outer switch.
      break;
    case 50:
      Put(f, kSbasStatusNames, &m.sbasStatus);
      return f;
    case 51:
      if (m.sid == 5) {
        // The capped count decides how many measurements Entries reads.
        const std::size_t n = std::min<std::size_t>(m.pseudoRange.count, kMaxPseudoRangeMeas);
        Put(f, kPseudoRangeHeadNames, &m.pseudoRange);
        f["meas"] = Entries(kPseudoRangeMeasNames, m.pseudoRange.meas, n);
        return f;
      }
      break;
    case 52:
      Put(f, kPpsTimeNames, &m.ppsTime);
      return f;
    case 55:
      Put(f, kTestMode4TrackNames, &m.testMode4Track);
      return f;
    case 56:
      if (m.sid == 3) {
        f["entry"] = Entries(kEphStateEntryNames, m.ephState.entry, std::size(m.ephState.entry));
        return f;
      }
      break;
    case 68:
      switch (m.sid) {
        case 4:  // a tracker message
          Put(f, kTrackerHeadNames, &m.meTracker);
          f["ch"] = Entries(kTrackerChannelNames, m.meTracker.ch, std::size(m.meTracker.ch));
          return f;
        case 255:  // text: the object's "text"
          return nullptr;
        default: {
          // Raw payload bytes, at most kRxPayloadLimit of them, with "count" reporting the capped
          // number.
          const std::size_t n = std::min<std::size_t>(m.meData.count, kRxPayloadLimit);
          f["count"] = n;
          f["data"] = Bytes(m.meData.data, n);
          return f;
        }
      }
    case 96:
      Put(f, kPeekPokeNames, &m.peekPoke);
      return f;
    case 128:
      Put(f, kNavInitNames, &m.navInit);
      return f;
    case 177:
      // The typed message's object replaces f entirely.
      return TypedFields(m.typed);
    case 172:
      switch (m.sid) {
        case 1:
          Put(f, kDrNavInitNames, &m.drNavInit);
          return f;
        case 9: {
          const std::size_t n = std::min<std::size_t>(m.wheelTick.count, kMaxDrInEntries);
          Put(f, kWheelTickHeadNames, &m.wheelTick);
          f["entry"] = Entries(kWheelTickEntryNames, m.wheelTick.entry, n);
          return f;
        }
        case 14: {
          const std::size_t n = std::min<std::size_t>(m.sensorData.count, kMaxDrInEntries);
          Put(f, kSensorDataHeadNames, &m.sensorData);
          f["entry"] = Entries(kSensorDataEntryNames, m.sensorData.entry, n);
          return f;
        }
        default:
          break;
      }
      break;
    case 225:
      switch (m.sid) {
        case 0: {
          // Same as the raw payload of MID 68: bytes capped at kRxPayloadLimit.
          const std::size_t n = std::min<std::size_t>(m.engDebug.count, kRxPayloadLimit);
          f["count"] = n;
          f["data"] = Bytes(m.engDebug.data, n);
          return f;
        }
        case 8:
          f["entry"] =
              Entries(kMultipathEntryNames, m.multipath.entry, std::size(m.multipath.entry));
          // The trailer goes in whole, as bytes, after the fixed entries.
          f["trailer"] = Bytes(m.multipath.trailer, sizeof m.multipath.trailer);
          return f;
        default:
          break;
      }
      break;
    case 232:
      if (m.sid == 1) {
        Put(f, kEeProvideHeadNames, &m.eeProvide);
        f["slot"] = Entries(kEeSatelliteSlotNames, m.eeProvide.slot, std::size(m.eeProvide.slot));
        f["iono"] = Bytes(m.eeProvide.iono, sizeof m.eeProvide.iono);
        return f;
      }
      break;
    default:
      break;
  }
  // Here come any MID the switch does not handle and any sub-id it passed over. Names are used
  // when the record's layout has a list in kAll, and null is returned otherwise.
  if (const NamedRecord named = FixedSidNames(m); named.record != nullptr) {
    Put(f, named.names, named.record);
    return f;
  }
  return nullptr;
}

}  // namespace

bool MidHasSubId(int mid) {
  // These MIDs get a "sid" key in the JSON. For all others the key is left out, though m.sid is
  // still passed to the name and label lookups.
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
  // name, label and mid come first, and ordered_json keeps them ahead of text and fields in the
  // output.
  j["name"] = GetMidName(m.mid, m.sid);
  const char* label = GetMidLabelText(m.mid, m.sid);
  // For MID 255 the label comes from TextSource and replaces the catalogue's label: -1 and -2 each
  // pick their own label, and any other value gives "NMEA Data".
  if (m.mid == 255)
    label = m.TextSource() == -1 ? "Error Data" : m.TextSource() == -2 ? "AUX Data" : "NMEA Data";
  j["label"] = label != nullptr ? label : "";
  // An unknown message carries only its raw text, with no fields or values.
  if (m.lastWasUnknown) {
    j["text"] = Text(m.unknownText, sizeof m.unknownText);
    return j;
  }
  // The line buffer is on the heap and holds kFormatTextCapacity bytes; "text" is set only when
  // FormatText reports success.
  auto line = std::make_unique<char[]>(CData::kFormatTextCapacity);
  if (m.FormatText(line.get(), CData::kFormatTextCapacity)) j["text"] = std::string(line.get());
  // Named fields come first. values are added only when Fields gives null and a fixed sub-id
  // record exists, so an object never holds both keys.
  if (Json f = Fields(m); !f.is_null()) {
    j["fields"] = std::move(f);
  } else if (const ConstRecordRef ref = FixedSidRecord(m, m.mid, m.sid); ref) {
    // A record without names here: its values in the order they came.
    j["values"] = AllValues(ref.layout, ref.record);
  }
  return j;
}

std::string DecodedValuesLine(const CData& m) {
  // Empty for messages without a fixed sub-id record; every other message gets its label, a colon
  // and its values.
  const ConstRecordRef ref = FixedSidRecord(m, m.mid, m.sid);
  if (!ref) return {};
  char label[96];
  GetMidLabel(m, label, sizeof label);
  std::string line = std::string(label) + ":";
  const char* sep = " ";
  for (const Json& v : AllValues(ref.layout, ref.record)) {
    line += sep;
    // Text values are written unquoted and numbers through dump. Values 5, -2 and "ab" after label
    // L give "L: 5,-2,ab".
    line += v.is_string() ? v.get<std::string>() : v.dump();
    sep = ",";
  }
  return line;
}

}  // namespace zelvo
