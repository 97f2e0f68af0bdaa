// Decoded records of the test-mode, navigation-library, navigation
// notification, auxiliary time and initialisation messages. Same conventions
// as records.h: packed structs in wire order, host-order integers, raw values,
// a layout code beside each record (signed fields in upper case so that the
// text formatter and the log-line parser read them right).
#pragma once

#include <cstdint>

#include "messages/layout.h"

namespace zelvo {

#pragma pack(push, 1)

// MID 16, 20, 46: test-mode results of test modes 1 to 3. The receiver's
// test modes send successively longer results: test mode 1 ends after the
// lost-VCO count, test mode 2 after the clock offset, test mode 3 carries all
// fields.
struct TestModeRecord {
  std::uint8_t mid;
  std::uint16_t svid;
  std::uint16_t period;  // [s]
  std::uint16_t bitSyncTime;
  std::uint16_t bitCount;
  std::uint16_t poorStatus;
  std::uint16_t goodStatus;
  std::uint16_t parityErrors;
  std::uint16_t lostVco;
  // Test modes 2 and 3:
  std::uint16_t frameSyncTime;
  std::int16_t cnoMean;      // [1/10 dBHz]
  std::int16_t cnoSigma;     // [1/10 dBHz]
  std::int16_t clockDrift;   // [1/10 Hz]
  std::int32_t clockOffset;  // [1/10]
  // Test mode 3:
  std::int16_t badBits;       // per 10 s at 1000 bps
  std::int32_t phaseNoiseI;   // 20 ms sum
  std::int32_t phaseNoiseQ;   // 1 ms sum
  std::int16_t cnoEffective;  // [1/10 dBHz]
  std::uint16_t phaseLock;    // [1/1000]
  std::uint16_t rtcFrequency;
  std::uint16_t eclkRatio;    // x 3 / 65535
  std::uint8_t timerSyncAgc;  // bit 7 TimerSynch, bits 0-6 AGC
  std::uint8_t reserved[3];
};
inline constexpr char kTestModeLayout[] = "b 8w w W W W L W L L W w w w b 3b";
constexpr int kTestMode1Size = 17;  // payload bytes of test mode 1 results
constexpr int kTestMode2Size = 29;  // of test mode 2 results

// MID 16, 20, 46 with payload bytes 1 and 2 equal to 4 and 1: test mode 4.
struct TestMode4Record {
  std::uint8_t mid;
  std::uint8_t testMode;  // 4
  std::uint8_t variant;   // 1
  std::uint16_t svid;
  std::uint16_t period;  // [s]
  std::uint16_t bitSyncTime;
  std::int16_t cnoMean;   // [1/10 dBHz]
  std::int16_t cnoSigma;  // [1/10 dBHz]
  std::int16_t clockDrift;
  std::int32_t clockOffset;
  std::int16_t badBits;
  std::int32_t phaseNoiseI;
  std::int32_t phaseNoiseQ;
  std::uint32_t extra[3];
};
inline constexpr char kTestMode4Layout[] = "b b b w w w W W W L W L L 3l";

// MID 55: test mode 4 tracking data.
struct TestMode4TrackRecord {
  std::uint8_t mid;
  std::uint8_t channel;
  std::uint16_t svid;
  std::uint16_t state;
  std::int16_t value[5];
  float phase;
  std::uint16_t count[4];
};
inline constexpr char kTestMode4TrackLayout[] = "b b w w 5W f 4w";

// MID 28: navigation-library measurement data.
struct NlMeasRecord {
  std::uint8_t mid;
  std::uint8_t channel;
  std::uint32_t timeTag;
  std::uint8_t svid;
  double gpsSwTime;
  double pseudorange;
  float carrierFreq;
  double carrierPhase;
  std::uint16_t timeInTrack;
  std::uint8_t syncFlags;
  std::uint8_t cno[10];
  std::uint16_t deltaRangeInterval;
  std::uint16_t meanDeltaRangeTime;
  std::int16_t extrapolationTime;
  std::uint8_t phaseErrorCount;
  std::uint8_t lowPowerCount;
};
inline constexpr char kNlMeasLayout[] = "b b l b d d f d w b 10b w w W b b";

// MID 29: navigation-library DGPS data.
struct NlDgpsRecord {
  std::uint8_t mid;
  std::int16_t svid;
  std::int16_t iod;
  std::uint8_t source;
  float correction[5];
};
inline constexpr char kNlDgpsLayout[] = "b W W b 5f";

// MID 30: navigation-library SV state data.
struct NlSvStateRecord {
  std::uint8_t mid;
  std::uint8_t svid;
  double gpsTime;
  double state[6];  // position x, y, z, velocity x, y, z
  double clockBias;
  float clockDrift;
  std::uint8_t ephemerisFlag;
  float value[3];
};
inline constexpr char kNlSvStateLayout[] = "b b 8d f b 3f";

// MID 31: navigation-library initialisation data.
struct NlInitRecord {
  std::uint8_t mid;
  std::uint8_t b1[3];
  float f1;
  std::uint8_t b2;
  std::int16_t s1[3];
  std::uint8_t b3[2];
  std::int16_t s2[3];
  std::uint8_t b4;
  std::uint16_t w1[3];
  std::uint8_t b5;
  std::uint16_t w2;
  std::uint8_t b6;
  std::uint16_t w3;
  std::uint8_t b7;
  std::int16_t s3;
  double d1[3];
  std::uint8_t b8;
  double d2;
  std::uint16_t w4;
  std::uint8_t b9;
  double d3;
  std::uint8_t b10;
};
inline constexpr char kNlInitLayout[] = "b 3b f b 3W 2b 3W b 3w b w b w b W 3d b d w b d b";

// MID 51 SID 1: navigation complete.
struct NavCompleteRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t value;
};
inline constexpr char kNavCompleteLayout[] = "b b w";

// MID 51 SID 4: navigation time tags.
struct NavTimeTagsRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t t1;
  std::uint16_t w1;
  std::uint32_t t2;
  std::uint16_t w2[7];
  std::uint32_t t3;
};
inline constexpr char kNavTimeTagsLayout[] = "b b l w l 7w l";

// MID 51 SID 5: pseudo-range data, a head and up to 12 measurements.
constexpr int kMaxPseudoRangeMeas = 12;
struct PseudoRangeMeas {
  std::uint8_t svid;
  std::uint8_t cno;
  std::int16_t value;
  std::uint16_t w[4];
  std::uint8_t b[2];
};
inline constexpr char kPseudoRangeMeasLayout[] = "b b W 4w 2b";
struct PseudoRangeRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t t1;
  std::uint32_t t2;
  std::uint16_t w1;
  std::uint8_t count;  // clamped to kMaxPseudoRangeMeas
  PseudoRangeMeas meas[kMaxPseudoRangeMeas];
};
inline constexpr char kPseudoRangeHeadLayout[] = "b b l l w b";
inline constexpr auto kPseudoRangeLayout =
    RepeatLayout<kPseudoRangeHeadLayout, kPseudoRangeMeasLayout, kMaxPseudoRangeMeas>();

// MID 64 SID 1, 2, 3: navigation-library auxiliary time management.
struct AuxTime1Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t l1;
  std::uint16_t w1;
  std::uint32_t l2;
  std::uint16_t w2[5];
  std::uint32_t l3[4];
};
inline constexpr char kAuxTime1Layout[] = "b b l w l 5w 4l";

struct AuxTime2Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t w1[4];
  std::uint32_t l1[2];
  std::int32_t s1[2];
  std::int16_t h1[2];
  std::int32_t s2[4];
  std::int16_t h2[4];
  std::uint16_t w2[2];
  std::int32_t s3;
  std::int16_t h3[2];
  std::uint16_t w3;
  std::uint32_t l2;
};
inline constexpr char kAuxTime2Layout[] = "b b 4w 2l 2L 2W 4L 4W 2w L 2W w l";

struct AuxTime3Record {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int32_t s[3];
  std::uint32_t l1;
  std::uint16_t w1;
  std::uint32_t l2;
};
inline constexpr char kAuxTime3Layout[] = "b b 3L l w l";

// MID 128: receiver initialisation (a command, kept from logs and captures).
struct NavInitRecord {
  std::uint8_t mid;
  std::int32_t x, y, z;      // [m]
  std::int32_t clockOffset;  // [Hz]
  std::uint32_t tow;         // [1/100 s]
  std::uint16_t week;        // extended GPS week
  std::uint8_t channels;
  std::uint8_t resetConfig;  // reset configuration bits
};
inline constexpr char kNavInitLayout[] = "b 4L l w b b";

#pragma pack(pop)

static_assert(sizeof(TestModeRecord) == 51 && LayoutSize(kTestModeLayout) == 51);
static_assert(sizeof(TestMode4Record) == 41 && LayoutSize(kTestMode4Layout) == 41);
static_assert(sizeof(TestMode4TrackRecord) == 28 && LayoutSize(kTestMode4TrackLayout) == 28);
static_assert(sizeof(NlMeasRecord) == 56 && LayoutSize(kNlMeasLayout) == 56);
static_assert(sizeof(NlDgpsRecord) == 26 && LayoutSize(kNlDgpsLayout) == 26);
static_assert(sizeof(NlSvStateRecord) == 83 && LayoutSize(kNlSvStateLayout) == 83);
static_assert(sizeof(NlInitRecord) == 84 && LayoutSize(kNlInitLayout) == 84);
static_assert(sizeof(NavCompleteRecord) == 4 && LayoutSize(kNavCompleteLayout) == 4);
static_assert(sizeof(NavTimeTagsRecord) == 30 && LayoutSize(kNavTimeTagsLayout) == 30);
static_assert(sizeof(PseudoRangeMeas) == 14 && LayoutSize(kPseudoRangeMeasLayout) == 14);
static_assert(sizeof(PseudoRangeRecord) == 181 && LayoutSize(kPseudoRangeLayout) == 181);
static_assert(sizeof(AuxTime1Record) == 38 && LayoutSize(kAuxTime1Layout) == 38);
static_assert(sizeof(AuxTime2Record) == 72 && LayoutSize(kAuxTime2Layout) == 72);
static_assert(sizeof(AuxTime3Record) == 24 && LayoutSize(kAuxTime3Layout) == 24);
static_assert(sizeof(NavInitRecord) == 25 && LayoutSize(kNavInitLayout) == 25);

}  // namespace zelvo
