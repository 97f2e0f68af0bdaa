// Decoded records of the dead-reckoning messages: the ADC/odometer data
// (MID 45), the DR output family (MID 48) and the wheel-tick and sensor input
// family (MID 172). Same conventions as records.h: packed structs in wire
// order, host-order integers, raw values, a layout code beside each record.
#pragma once

#include <cstdint>

#include "messages/layout.h"

namespace zelvo {

#pragma pack(push, 1)

// One sample of the ADC/odometer data.
struct AdcOdoSample {
  std::uint32_t timeTag;
  std::int16_t adc1;
  std::int16_t adc2;
  std::uint16_t odoCount;
  std::uint8_t gpio;
};
inline constexpr char kAdcOdoSampleLayout[] = "l W W w b";

// MID 45: ten ADC/odometer samples, oldest first.
struct AdcOdoRecord {
  std::uint8_t mid;
  AdcOdoSample sample[10];
};
inline constexpr char kAdcOdoHeadLayout[] = "b";
inline constexpr auto kAdcOdoLayout = RepeatLayout<kAdcOdoHeadLayout, kAdcOdoSampleLayout, 10>();

// MID 48 SID 1: DR navigation status. Layout version 1 has twelve status
// bytes after the 16-bit word; version 2 has ten and four more fields, which
// the record keeps after the twelve bytes of the version-1 area (a version-2
// message leaves the last two of those twelve as they were).
struct DrNavStatusRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t navStatus;
  std::uint16_t dataStatus;
  std::uint8_t status[12];
  // Version 2 only:
  std::uint8_t dwsHdgRateSfCal;
  std::uint8_t dwsHdgRateSfUpd;
  std::uint16_t dwsSpeedSfCal;
  std::uint8_t dwsSpeedSfUpd;
  double layoutVersion;  // 1.0 or 2.0; not on the wire
};
inline constexpr char kDrNavStatusV1Layout[] = "b b b w 12b";
inline constexpr char kDrNavStatusV2HeadLayout[] = "b b b w 10b";
inline constexpr char kDrNavStatusV2TailLayout[] = "b b w b";
constexpr int kDrNavStatusV1Size = 17;
constexpr int kDrNavStatusV2Size = 20;
constexpr int kDrNavStatusTailOffset = 17;  // record offset of the version-2 tail

// One scale factor (or rate) of DR navigation state version 2 and its error.
struct DrValueAndError {
  std::int16_t value;
  std::uint16_t error;
};

// MID 48 SID 2: DR navigation state, layout version 1 (32 bytes) or 2 (75).
struct DrNavStateRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t speed;  // [1/100 m/s]
  std::uint16_t speedErr;
  std::int16_t speedSf;  // [1/10000]
  std::uint16_t speedSfErr;
  std::int16_t hdgRate;  // [1/100 deg/s]
  std::uint16_t hdgRateErr;
  std::int16_t gyroBias;
  std::uint16_t gyroBiasErr;
  std::int16_t hdgRateSf;
  std::uint16_t hdgRateSfErr;
  std::uint32_t posErr;  // [1/100 m]
  std::uint16_t hdgErr;
  std::uint8_t reserved;
  std::uint8_t reverse;   // non-zero: driving backwards
  std::uint16_t heading;  // [1/100 deg]
  // Version 2 only:
  std::uint8_t sensorPackage;
  std::uint16_t odoSpeed;
  DrValueAndError pair[10];
  double layoutVersion;  // 1.0 or 2.0; not on the wire
};
inline constexpr char kDrNavStateV1Layout[] = "b b w w W w W w W w W w l w b b w";
inline constexpr char kDrNavStateV2Layout[] =
    "b b w w W w W w W w W w l w b b w b w WwWwWwWwWwWwWwWwWwWw";
constexpr int kDrNavStateV1Size = 32;
constexpr int kDrNavStateV2Size = 75;

// MID 48 SID 3: navigation subsystem data.
struct NavSubsysRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int16_t gpsHdgRate;
  std::uint16_t w1[5];
  std::uint32_t gpsPosErr;
  std::uint16_t w2[6];
  std::uint32_t drPosErr;
  std::uint8_t b[2];
};
inline constexpr char kNavSubsysLayout[] = "b b W 5w l 6w l 2b";

// MID 48 SID 5: DR validity.
struct DrValidRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t validity;
};
inline constexpr char kDrValidLayout[] = "b b l";

// MID 48 SID 6: gyro factory calibration status.
struct GyrFactCalRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t status;  // bit 0 bias done, bit 1 scale factor done
  std::uint8_t reserved;
};
inline constexpr char kGyrFactCalLayout[] = "b b b b";

// MID 48 SID 7: DR sensor parameters.
struct DrSensParamRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t speedSf;    // [ticks/m]
  std::uint16_t gyroBias;  // [1/10000 V]
  std::uint16_t gyroSf;    // [1/1000 mV/(deg/s)]
};
inline constexpr char kDrSensParamLayout[] = "b b b w w";

// MID 48 SID 8: DR data block, ten sensor samples.
struct DrDataSample {
  std::uint32_t timeTag;
  std::int16_t odoSpeed;
  std::int16_t gyroRate;
};
struct DrDataBlkRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t sensorPackage;
  std::uint8_t validCount;
  std::uint16_t reverse;  // bit per sample
  DrDataSample sample[10];
};
inline constexpr char kDrDataBlkHeadLayout[] = "b b b b w";
inline constexpr char kDrDataSampleLayout[] = "l W W";
inline constexpr auto kDrDataBlkLayout =
    RepeatLayout<kDrDataBlkHeadLayout, kDrDataSampleLayout, 10>();
constexpr int kDrDataBlkSize = 86;

// MID 48 SID 10: DR navigation solution.
struct DrNav10Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t time;   // [1/1000]
  std::int32_t lat;     // [1e-7 deg]
  std::int32_t lon;     // [1e-7 deg]
  std::int32_t alt;     // [1/100 m]
  std::uint32_t u1[2];  // [1e-6]
  std::int32_t s1[2];   // [1e-6]
  std::uint32_t u2;     // [1e-6]
  std::int32_t s2[5];   // [1e-6]
  std::int16_t h[9];    // [1/100]
  std::uint8_t b;
  std::uint32_t l[5];
};
inline constexpr char kDrNav10Layout[] = "b b l 3L 2l 2L l 5L 9W b 5l";

// MID 48 SID 11: DR navigation solution, short form.
struct DrNav11Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t time;   // [1/1000]
  std::int32_t lat;     // [1e-7 deg]
  std::int32_t lon;     // [1e-7 deg]
  std::int32_t alt;     // [1/100 m]
  std::uint32_t u1[2];  // [1e-6]
  std::int32_t s1[2];   // [1e-6]
  std::uint32_t u2;     // [1e-6]
  std::int32_t s2[5];   // [1e-6]
  std::int16_t h[9];    // [1/100]
  std::uint32_t l[4];
};
inline constexpr char kDrNav11Layout[] = "b b l 3L 2l 2L l 5L 9W 4l";

// MID 48 SID 12: 25 counters.
struct DrCounters12Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t value[25];
};
inline constexpr char kDrCounters12Layout[] = "b b 25l";

// MID 48 SID 13: DR filter state. The text prints fixed-point values with as
// many decimals as their scale has (a field printed "%.6f" is x 1e-6).
struct DrFilter13Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int32_t s1[15];
  std::uint32_t time;  // [1/1000]
  std::int32_t s2[4];
  std::uint8_t b;
  std::int32_t s3[12];
};
inline constexpr char kDrFilter13Layout[] = "b b 15L l 4L b 12L";

// MID 48 SID 14: five generic sensor parameter groups.
struct DrSensorParamEntry {
  std::uint8_t kind;
  std::uint32_t value[3];
};
struct DrSensorParams14Record {
  std::uint8_t mid;
  std::uint8_t sid;
  DrSensorParamEntry entry[5];
};
inline constexpr char kDrSensorParamEntryLayout[] = "b l l l";
inline constexpr char kDrSensorParamsHeadLayout[] = "b b";
inline constexpr auto kDrSensorParams14Layout =
    RepeatLayout<kDrSensorParamsHeadLayout, kDrSensorParamEntryLayout, 5>();

// MID 48 SID 80 and MID 172 SID 80: map-matching feedback status.
struct MmfStatusRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t l1;
  std::uint16_t w1;
  std::uint32_t l2[4];
  std::uint16_t w2;
  std::uint32_t l3[4];
};
inline constexpr char kMmfStatusLayout[] = "b b l w 4l w 4l";

// MID 172 SID 9: wheel-tick data, at most 11 data sets.
constexpr int kMaxDrInEntries = 11;
struct WheelTickEntry {
  std::uint8_t validity;  // bit 0 time tag, 1 odometer speed, 2-5 the four values
  std::uint32_t timeTag;
  std::uint16_t odoSpeed;
  std::uint16_t wheel[4];
  std::uint8_t reserved;
};
inline constexpr char kWheelTickEntryLayout[] = "b l 5w b";
struct WheelTickRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t sensorType;
  std::uint8_t count;  // clamped to kMaxDrInEntries
  std::uint16_t reverse;
  WheelTickEntry entry[kMaxDrInEntries];
};
inline constexpr char kWheelTickHeadLayout[] = "b b b b w";
inline constexpr auto kWheelTickLayout =
    RepeatLayout<kWheelTickHeadLayout, kWheelTickEntryLayout, kMaxDrInEntries>();

// MID 172 SID 14: sensor data (gyroscopes and accelerometers), at most 11.
struct SensorDataEntry {
  std::uint16_t validity;
  std::uint32_t time;
  std::int16_t value[5];  // g1, a1, a2, a3, g2
  std::uint8_t reserved;
};
inline constexpr char kSensorDataEntryLayout[] = "w l 5W b";
struct SensorDataRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t sensorType;
  std::uint8_t count;  // clamped to kMaxDrInEntries
  std::uint8_t reserved;
  SensorDataEntry entry[kMaxDrInEntries];
};
inline constexpr char kSensorDataHeadLayout[] = "b b b b b";
inline constexpr auto kSensorDataLayout =
    RepeatLayout<kSensorDataHeadLayout, kSensorDataEntryLayout, kMaxDrInEntries>();

// MID 172 SID 1: DR navigation initialisation (a command, kept from logs).
struct DrNavInitRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int32_t lat;
  std::int32_t lon;
  std::int32_t alt;
  std::uint16_t heading;
  std::int32_t clockOffset;
  std::uint32_t tow;
  std::uint16_t week;
  std::uint8_t channels;
  std::uint8_t resetConfig;
};
inline constexpr char kDrNavInitLayout[] = "b b L L L w L l w b b";

#pragma pack(pop)

static_assert(sizeof(AdcOdoSample) == 11 && LayoutSize(kAdcOdoSampleLayout) == 11);
static_assert(sizeof(AdcOdoRecord) == 111 && LayoutSize(kAdcOdoLayout) == 111);
static_assert(sizeof(DrNavStatusRecord) == 30 && LayoutSize(kDrNavStatusV1Layout) == 17 &&
              LayoutSize(kDrNavStatusV2HeadLayout) + LayoutSize(kDrNavStatusV2TailLayout) == 20);
static_assert(sizeof(DrNavStateRecord) == 83 && LayoutSize(kDrNavStateV1Layout) == 32 &&
              LayoutSize(kDrNavStateV2Layout) == 75);
static_assert(sizeof(NavSubsysRecord) == 36 && LayoutSize(kNavSubsysLayout) == 36);
static_assert(sizeof(DrValidRecord) == 6 && LayoutSize(kDrValidLayout) == 6);
static_assert(sizeof(GyrFactCalRecord) == 4 && LayoutSize(kGyrFactCalLayout) == 4);
static_assert(sizeof(DrSensParamRecord) == 7 && LayoutSize(kDrSensParamLayout) == 7);
static_assert(sizeof(DrDataBlkRecord) == kDrDataBlkSize && LayoutSize(kDrDataBlkLayout) == 86);
static_assert(sizeof(DrNav10Record) == 97 && LayoutSize(kDrNav10Layout) == 97);
static_assert(sizeof(DrNav11Record) == 92 && LayoutSize(kDrNav11Layout) == 92);
static_assert(sizeof(DrCounters12Record) == 102 && LayoutSize(kDrCounters12Layout) == 102);
static_assert(sizeof(DrFilter13Record) == 131 && LayoutSize(kDrFilter13Layout) == 131);
static_assert(sizeof(DrSensorParams14Record) == 67 && LayoutSize(kDrSensorParams14Layout) == 67);
static_assert(sizeof(MmfStatusRecord) == 42 && LayoutSize(kMmfStatusLayout) == 42);
static_assert(sizeof(WheelTickEntry) == 16 && LayoutSize(kWheelTickEntryLayout) == 16);
static_assert(sizeof(WheelTickRecord) == 182 && LayoutSize(kWheelTickLayout) == 182);
static_assert(sizeof(SensorDataEntry) == 17 && LayoutSize(kSensorDataEntryLayout) == 17);
static_assert(sizeof(SensorDataRecord) == 192 && LayoutSize(kSensorDataLayout) == 192);
static_assert(sizeof(DrNavInitRecord) == 28 && LayoutSize(kDrNavInitLayout) == 28);

}  // namespace zelvo
