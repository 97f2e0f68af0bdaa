// Decoded records of the received messages. Each record is a packed struct
// whose fields follow the message's wire layout exactly (same order, same
// widths), with integers in host order and values raw: scale factors are
// applied only where text is formed or a value is drawn. Beside each record
// stands its wire layout code (see layout.h); a static_assert keeps the two
// in step. The structs are packed: read and write fields by value, never
// bind a reference or pointer to a field wider than a byte (it may be
// misaligned; e.g. EXPECT_EQ(+rec.field, v) in tests).
#pragma once

#include <cstdint>

#include "messages/layout.h"

namespace zelvo {

// Largest payload the receive paths hand to the store: the serial framing
// limit. Text buffers derived from payloads are sized from it.
constexpr int kRxPayloadLimit = 0x3F00;

#pragma pack(push, 1)

// MID 1, 2: measured navigation data (MID 1 uses the same layout).
struct MeasNavRecord {
  std::uint8_t mid;
  std::int32_t x, y, z;     // ECEF position [m]
  std::int16_t vx, vy, vz;  // ECEF velocity [1/8 m/s]
  std::uint8_t mode1;       // bit field
  std::uint8_t hdop;        // [1/5]
  std::uint8_t mode2;       // bit field
  std::uint16_t week;       // GPS week
  std::uint32_t tow;        // GPS time of week
  std::uint8_t svsInFix;
  std::uint8_t prn[12];  // PRN of channel 1..12
};
inline constexpr char kMeasNavLayout[] = "b 3L 3W b b b w l b 12b";

// One channel of MID 3/4: the 15 wire bytes and four derived bytes.
struct TrackerChannel {
  std::uint8_t svid;
  std::uint8_t azimuth;    // [1.5 deg]
  std::uint8_t elevation;  // [1/2 deg]
  std::uint16_t state;     // bit field
  std::uint8_t cno[10];    // [dBHz]
  // Derived on decode, not on the wire:
  std::uint8_t avgCno;    // integer mean of the non-zero C/No values, 0 when all are 0
  std::uint8_t minCno;    // minimum non-zero C/No, never above 60
  std::uint8_t maxCno;    // maximum C/No
  std::uint8_t cnoCount;  // number of non-zero C/No values
};
inline constexpr char kTrackerChannelWireLayout[] = "b b b w 10b";
constexpr int kTrackerChannelWireSize = 15;

// MID 3, 4: measured tracker data.
struct MeasTrackerRecord {
  std::uint8_t mid;
  std::uint16_t week;
  std::uint32_t tow;  // [1/100 s]
  std::uint8_t chans;
  TrackerChannel ch[12];
};
inline constexpr char kMeasTrackerHeadLayout[] = "b w l b";
constexpr int kMeasTrackerWireSize = 188;

// MID 5: raw track data.
struct RawTrkRecord {
  std::uint8_t mid;
  std::uint32_t f1;
  std::uint16_t f2;
  std::uint16_t f3;  // printed in hexadecimal
  std::uint32_t f4;
  std::uint16_t f5, f6;
  std::uint32_t f7[4];
  std::uint16_t f8;
  std::uint8_t f9[12];  // the first ten are printed as one group
  std::uint16_t f10, f11;
};
inline constexpr char kRawTrkLayout[] = "b l w w l w w 4l w 12b w w";

// MID 7: clock status.
struct ClockStatusRecord {
  std::uint8_t mid;
  std::uint16_t week;
  std::uint32_t tow;
  std::uint8_t svs;          // satellites used
  std::uint32_t drift;       // clock drift [Hz]
  std::uint32_t bias;        // clock bias [ns]
  std::uint32_t estGpsTime;  // estimated GPS time [ms]
};
inline constexpr char kClockStatusLayout[] = "b w l b l l l";

// MID 8: 50 BPS subframe data.
struct Bps50Record {
  std::uint8_t mid;
  std::uint8_t channel;
  std::uint8_t svid;
  std::uint32_t word[10];
};
inline constexpr char kBps50Layout[] = "b b b 10l";

// MID 9: throughput monitor. Times are in receiver units, 186 to the ms.
struct ThroughputRecord {
  std::uint8_t mid;
  std::uint16_t segStatMax;
  std::uint16_t latency;
  std::uint16_t aveTrkTime;
  std::uint16_t navComplete;  // [ms]
};
inline constexpr char kThroughputLayout[] = "b w w w w";

// MID 10: error ID with its 32-bit parameters (at most 60 kept).
constexpr int kMaxErrorParams = 60;
struct ErrorRecord {
  std::uint8_t mid;
  std::uint16_t errorId;  // shares its storage with the MID 255 TextSource
  std::uint16_t count;    // clamped to kMaxErrorParams
  std::uint32_t param[kMaxErrorParams];
};

// MID 11, 12: acknowledgement and negative acknowledgement.
struct AckRecord {
  std::uint8_t mid;
  std::uint8_t ackMid;  // MID of the acknowledged input message
  std::uint8_t ackSid;  // its SID
};
inline constexpr char kAckLayout[] = "b b b";

// MID 13: visible list (at most 33 entries kept).
constexpr int kMaxVisible = 33;
struct VisEntry {
  std::uint8_t svid;
  std::int16_t azimuth;    // [deg]
  std::int16_t elevation;  // [deg]
};
struct VisListRecord {
  std::uint8_t mid;
  std::uint8_t count;  // clamped to kMaxVisible
  VisEntry entry[kMaxVisible];
};
inline constexpr char kVisEntryLayout[] = "b W W";

// MID 14: almanac (words printed signed).
struct AlmanacRecord {
  std::uint8_t mid;
  std::uint8_t svid;
  std::uint16_t word[14];
};
inline constexpr char kAlmanacLayout[] = "b b 14w";

// MID 15: ephemeris.
struct EphemerisRecord {
  std::uint8_t mid;
  std::uint8_t svid;
  std::uint16_t word[45];
};
inline constexpr char kEphemerisLayout[] = "b b 45w";

// MID 17: raw DGPS corrections, kept as hexadecimal text.
struct RawDgpsRecord {
  std::uint8_t mid;
  char hex[2 * kRxPayloadLimit + 1];  // two upper-case digits per correction byte
};

// MID 18: OkToSend (also filled from "$ROVA150" sentences).
struct OkToSendRecord {
  std::uint8_t mid;
  std::uint8_t ok;  // "TRUE" when non-zero
};
inline constexpr char kOkToSendLayout[] = "b b";

// MID 19: navigation (receiver manager) parameters.
struct RxMgrParamsRecord {
  std::uint8_t mid;
  std::uint8_t subId;  // 1: the APM block is valid
  std::uint8_t reserved1;
  std::uint16_t reserved2;
  std::uint8_t altHoldMode;      // 0 auto, 1 always, 2 never use
  std::uint8_t altHoldSource;    // 0 last KF alt, 1 fixed, 2 dynamic
  std::int16_t altitude;         // [m]
  std::uint8_t degradedMode;     // 0 DThenT, 1 TThenD, 2 DirOnly, 3 TimeOnly, 4 Disabled
  std::uint8_t degradedTimeout;  // [s]
  std::uint8_t drTimeout;        // [s]
  std::uint8_t trackSmoothing;
  std::uint8_t staticNav;
  std::uint8_t threeSvLsq;
  std::uint32_t reserved3;
  std::uint8_t dopMaskMode;  // 0 auto, 1 PDOP, 2 HDOP, 3 GDOP, 4 disabled
  std::int16_t elevMask;     // [1/10 deg]
  std::uint8_t powerMask;    // [dBHz]
  std::uint32_t reserved4;
  std::uint8_t dgpsSource;   // 0 None, 1 WAAS, 2 Serial, 3 Internal Beacon, 4 Software
  std::uint8_t dgpsMode;     // 0 auto, 1 exclusive, 2 never use, 3 mixed
  std::uint8_t dgpsTimeout;  // [s]
  std::uint32_t reserved5;
  std::uint8_t fixOnDemand;
  std::uint32_t lpOnTime;    // [ms]
  std::uint32_t lpInterval;  // [ms]
  std::uint8_t userTasksEnabled;
  std::uint32_t userTaskInterval;
  std::uint8_t lpMode;         // 0 continuous, 1 PulsePower, 2 adaptive PulsePower
  std::uint32_t maxAcqTime;    // [ms]
  std::uint32_t maxOffTime;    // [ms]
  std::uint8_t apmEnableDuty;  // bit 7 enabled; bits 0-6 duty cycle in 5 % steps
  std::uint16_t apmNumFixes;
  std::uint16_t apmTimeBetweenFixes;  // [s]
  std::uint8_t apmErrMax;             // bits 4-7 horizontal, 0-3 vertical
  std::uint8_t apmRespTimeMax;        // [s]
  std::uint8_t apmPriorities;         // bits 2-3 time/accuracy, 0-1 time/duty cycle
};
inline constexpr char kRxMgrParamsLayout[] =
    "b b b w b b W b b b b b b l b W b l b b b l b l l b l b l l b w w b b b";

// MID 53: the low-power (APM) settings, filled from MID 19 offsets 57-64.
struct ApmRecord {
  std::uint8_t enableDuty;
  std::uint16_t numFixes;
  std::uint16_t timeBetweenFixes;  // [s]
  std::uint8_t errMax;
  std::uint8_t respTimeMax;  // [s]
  std::uint8_t priorities;
};
inline constexpr char kApmLayout[] = "b w w b b b";
constexpr int kApmOffsetInMid19 = 57;

// MID 27: DGPS status, regrouped into arrays.
struct DgpsStatusRecord {
  std::uint8_t mid;
  std::uint8_t source;  // 3: internal beacon
  std::uint8_t svid[12];
  std::int16_t correction[12];
  std::uint8_t age[12];  // correction age per channel (sources other than 3)
  // Beacon block (source 3):
  std::uint32_t beaconFreq;
  std::uint8_t beaconBitRate;
  std::uint8_t beaconStatus;
  std::int32_t beaconMagnitude;
  std::int16_t beaconStrength;
  std::int16_t beaconSnr;
};
inline constexpr char kBeaconWireLayout[] = "l b b L W W";  // offsets 2-15, source 3

// MID 41: geodetic navigation data.
struct GeodNavRecord {
  std::uint8_t mid;
  std::uint16_t navValid;  // bit field, 0 = valid fix
  std::uint16_t navType;   // bit field
  std::uint16_t week;      // extended GPS week
  std::uint32_t tow;       // [ms]
  std::uint16_t utcYear;
  std::uint8_t utcMonth, utcDay, utcHour, utcMinute;
  std::uint16_t utcSecond;    // [ms]
  std::uint32_t svidList;     // one bit per satellite used
  std::int32_t lat;           // [1e-7 deg]
  std::int32_t lon;           // [1e-7 deg]
  std::int32_t altEllipsoid;  // [1/100 m]
  std::int32_t altMsl;        // [1/100 m]
  std::uint8_t datum;
  std::uint16_t sog;            // speed over ground [1/100 m/s]
  std::uint16_t cog;            // course over ground [1/100 deg]
  std::int16_t magVar;          // [1/100 deg]
  std::int16_t climbRate;       // [1/100 m/s]
  std::int16_t headingRate;     // [1/100 deg/s]
  std::uint32_t ehpe;           // [1/100 m]
  std::uint32_t evpe;           // [1/100 m]
  std::uint32_t ete;            // [1/100]
  std::uint16_t ehve;           // [1/100 m/s]
  std::int32_t clockBias;       // [1/100 m]
  std::uint32_t clockBiasErr;   // [1/100 m]
  std::int32_t clockDrift;      // [1/100 m/s]
  std::uint32_t clockDriftErr;  // [1/100]
  std::uint32_t distance;       // [m]
  std::uint16_t distanceErr;    // [m]
  std::uint16_t headingErr;     // [1/100 deg]
  std::uint8_t svsInFix;
  std::uint8_t hdop;  // [1/5]
  std::uint8_t addModeInfo;
};
inline constexpr char kGeodNavLayout[] =
    "b w w w l w b b b b w l L L L L b w w W W W l l l w L l L l l w w b b b";

// MID 50: SBAS status, four single-byte fields as they arrive.
struct SbasStatusRecord {
  std::uint8_t mid;
  std::uint8_t field[4];
};
inline constexpr char kSbasStatusLayout[] = "b 4b";

// MID 52: PPS time.
struct PpsTimeRecord {
  std::uint8_t mid;
  std::uint8_t hour, minute, second, day, month;
  std::uint16_t year;
  std::int16_t utcOffsetInt;    // [s]
  std::uint32_t utcOffsetFrac;  // [ns]
  std::uint8_t status;
};
inline constexpr char kPpsTimeLayout[] = "b 5b w W l b";

#pragma pack(pop)

static_assert(sizeof(MeasNavRecord) == 41 && LayoutSize(kMeasNavLayout) == 41);
static_assert(sizeof(TrackerChannel) == 19 && LayoutSize(kTrackerChannelWireLayout) == 15);
static_assert(sizeof(MeasTrackerRecord) == 236 && LayoutSize(kMeasTrackerHeadLayout) == 8);
static_assert(sizeof(RawTrkRecord) == 51 && LayoutSize(kRawTrkLayout) == 51);
static_assert(sizeof(ClockStatusRecord) == 20 && LayoutSize(kClockStatusLayout) == 20);
static_assert(sizeof(Bps50Record) == 43 && LayoutSize(kBps50Layout) == 43);
static_assert(sizeof(ThroughputRecord) == 9 && LayoutSize(kThroughputLayout) == 9);
static_assert(sizeof(AckRecord) == 3 && LayoutSize(kAckLayout) == 3);
static_assert(sizeof(VisEntry) == 5 && LayoutSize(kVisEntryLayout) == 5);
static_assert(sizeof(AlmanacRecord) == 30 && LayoutSize(kAlmanacLayout) == 30);
static_assert(sizeof(EphemerisRecord) == 92 && LayoutSize(kEphemerisLayout) == 92);
static_assert(sizeof(OkToSendRecord) == 2 && LayoutSize(kOkToSendLayout) == 2);
static_assert(sizeof(RxMgrParamsRecord) == 65 && LayoutSize(kRxMgrParamsLayout) == 65);
static_assert(sizeof(ApmRecord) == 8 && LayoutSize(kApmLayout) == 8);
static_assert(LayoutSize(kBeaconWireLayout) == 14);
static_assert(sizeof(GeodNavRecord) == 91 && LayoutSize(kGeodNavLayout) == 91);
static_assert(sizeof(SbasStatusRecord) == 5 && LayoutSize(kSbasStatusLayout) == 5);
static_assert(sizeof(PpsTimeRecord) == 15 && LayoutSize(kPpsTimeLayout) == 15);

}  // namespace zelvo
