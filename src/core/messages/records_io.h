// Decoded records of the command-parameter report (MID 43), the
// extended-ephemeris messages (MIDs 56 and 232), the Bluetooth module
// responses (MID 59), the measurement-engine and engineering output (MIDs 68
// and 225), the peek/poke response (MID 96) and the AGC control family
// (MID 233). Same conventions as records.h: packed structs in wire order,
// host-order integers, raw values, a layout code beside each record.
#pragma once

#include <cstdint>

#include "messages/layout.h"
#include "messages/records.h"

namespace zelvo {

#pragma pack(push, 1)

// MID 43: the receiver's report of a command's current parameters. The SID is
// the MID of the command; the body follows the command's own payload after its
// MID byte, except for the mode mask (136), whose report keeps the command's
// layout with the SID in place of the command's byte 1.

// 133: DGPS source.
struct DgpsSourceReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t source;      // 0 none, 1 SBAS, 2 serial RTCM, 3 internal beacon
  std::uint32_t frequency;  // [Hz], 0 auto scan
  std::uint8_t bitRate;     // 0 auto scan
};
inline constexpr char kDgpsSourceParamsLayout[] = "b b b l b";

// 136: mode mask (navigation moding).
struct NavModeReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t reserved1;
  std::uint8_t degradedMode;
  std::uint8_t reserved2;
  std::uint8_t drEnabled;
  std::int16_t altitude;  // [m]
  std::uint8_t altHoldMode;
  std::uint8_t altHoldSource;
  std::uint8_t reserved3;
  std::uint8_t degradedTimeout;  // [s]
  std::uint8_t drTimeout;        // [s]
  std::uint8_t trackSmoothing;
};
inline constexpr char kNavModeParamsLayout[] = "b b b b b b W b b b b b b";

// 137: DOP mask.
struct DopMaskReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t mode;
  std::uint8_t gdop, pdop, hdop;
};
inline constexpr char kDopMaskParamsLayout[] = "b b b b b b";

// 138: DGPS mode.
struct DgpsModeReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t mode;
  std::uint8_t timeout;  // [s]
};
inline constexpr char kDgpsModeParamsLayout[] = "b b b b";

// 139: elevation masks.
struct ElevMaskReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int16_t trackingMask;    // [1/10 deg]
  std::int16_t navigationMask;  // [1/10 deg]
};
inline constexpr char kElevMaskParamsLayout[] = "b b W W";

// 140: power masks.
struct PowerMaskReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t trackingMask;    // [dBHz]
  std::uint8_t navigationMask;  // [dBHz]
};
inline constexpr char kPowerMaskParamsLayout[] = "b b b b";

// 143: static navigation.
struct StaticNavReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t enabled;
};
inline constexpr char kStaticNavParamsLayout[] = "b b b";

// 151: low power.
struct LowPowerReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t fixOnDemand;
  std::uint16_t dutyCycle;
  std::uint32_t onTime;  // [ms]
};
inline constexpr char kLowPowerParamsLayout[] = "b b w w l";

// 170: SBAS.
struct SbasReport {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t prn;
  std::uint8_t mode;
  std::uint8_t flags;  // bit 0 user timeout, bit 3 PRN given
  std::uint16_t reserved;
};
inline constexpr char kSbasParamsLayout[] = "b b b b b w";

// MID 56 SID 1: the receiver requests extended ephemeris.
struct EeRequestRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t timeFlags;
  std::uint16_t week;
  std::uint32_t tow;
  std::uint32_t svMask;
};
inline constexpr char kEeRequestLayout[] = "b b b w l l";

// MID 56 SID 2: extended-ephemeris integrity masks.
struct EeIntegrityRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t mask[3];
};
inline constexpr char kEeIntegrityLayout[] = "b b 3l";

// MID 56 SID 3: ephemeris state of 32 satellites.
struct EphStateEntry {
  std::uint8_t svid;
  std::uint8_t flag;
  std::uint16_t week;
  std::uint16_t toe;
  std::uint8_t integrity;
  std::uint8_t age;  // [days]
};
inline constexpr char kEphStateEntryLayout[] = "b b w w b b";
struct EphStateRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  EphStateEntry entry[32];
};
inline constexpr char kEphStateHeadLayout[] = "b b";
inline constexpr auto kEphStateLayout =
    RepeatLayout<kEphStateHeadLayout, kEphStateEntryLayout, 32>();

// MID 56 SID 255: acknowledgement of Disable Broadcast Ephemeris.
struct EeAckRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t ackMid;
  std::uint8_t ackSid;
};
inline constexpr char kEeAckLayout[] = "b b b b";

// MID 59: Bluetooth module responses; the SID is payload byte 2.
struct BtAddressRecord {  // SID 0
  std::uint8_t mid;
  std::uint8_t unit;
  std::uint8_t sid;
  std::uint8_t address[6];
};
inline constexpr char kBtAddressLayout[] = "b b b 6b";

struct BtNumPairedRecord {  // SID 1
  std::uint8_t mid;
  std::uint8_t unit;
  std::uint8_t sid;
  std::uint8_t count;
};
inline constexpr char kBtNumPairedLayout[] = "b b b b";

struct BtPairedDeviceRecord {  // SID 2
  std::uint8_t mid;
  std::uint8_t unit;
  std::uint8_t sid;
  std::uint8_t index;
  std::uint8_t address[6];
  std::uint8_t linkKey[16];
};
inline constexpr char kBtPairedDeviceLayout[] = "b b b b 6b 16b";

struct BtDynParamRecord {  // SID 3
  std::uint8_t mid;
  std::uint8_t unit;
  std::uint8_t sid;
  std::uint32_t startSignature;
  char majorVersion[12];
  char minorVersion[12];
  std::uint8_t setting[20];  // Dbg .. S3
  char localName[68];
  char pinKey[20];
  char productId[32];
  char hardwareId[32];
  std::uint32_t param[36];  // PairTimeout .. EndSignature
};
inline constexpr char kBtDynParamLayout[] = "b b b l 12s 12s 20b 68s 20s 32s 32s 36l";

// Raw bytes of a message whose fields are not broken out: MID 68
// measurement-engine data and MID 225 engineering debug output.
struct RawBytesRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t count;  // bytes kept after MID and SID
  std::uint8_t data[kRxPayloadLimit];
};

// MID 96: peek/poke response.
struct PeekPokeRecord {
  std::uint8_t mid;
  std::uint32_t address;
  std::uint32_t value;
};
inline constexpr char kPeekPokeLayout[] = "b l l";

// MID 225 SID 6: statistics.
struct StatsRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::int16_t value[19];
};
inline constexpr char kStatsLayout[] = "b b 19W";

// MID 225 SID 8: multipath debug data.
constexpr int kMultipathEntries = 12;
struct MultipathEntry {
  std::uint8_t svid;
  std::uint32_t time;
  std::int16_t value[3];
};
inline constexpr char kMultipathEntryLayout[] = "b l 3W";
struct MultipathRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  MultipathEntry entry[kMultipathEntries];
  std::uint8_t trailer[4];
};
inline constexpr char kMultipathHeadLayout[] = "b b";
inline constexpr char kMultipathTailLayout[] = "4b";
inline constexpr auto kMultipathLayout = RepeatLayout<kMultipathHeadLayout, kMultipathEntryLayout,
                                                      kMultipathEntries, kMultipathTailLayout>();

// MID 232 SID 1: extended ephemeris and ionosphere for eight satellites.
struct EeSatelliteSlot {
  std::uint8_t svid;
  std::uint8_t b1[3];
  std::int16_t h1[2];
  std::int32_t s1;
  std::int16_t h2;
  std::int32_t s2;
  std::int16_t h3;
  std::int32_t s3;
  std::int16_t h4[2];
  std::int32_t s4;
  std::int16_t h5;
  std::int32_t s5;
  std::int16_t h6;
  std::int32_t s6[2];
  std::int16_t h7[2];
  std::uint8_t b2[2];
  std::int16_t h8;
  std::int32_t s7;
  std::uint8_t b3;
};
inline constexpr char kEeSatelliteSlotLayout[] = "b 3b 2W L W L W L 2W L W L W 2L 2W 2b W L b";
struct EeProvideRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint16_t week;
  EeSatelliteSlot slot[8];
  std::uint8_t iono[8];
};
inline constexpr char kEeProvideHeadLayout[] = "b b w";
inline constexpr char kEeProvideTailLayout[] = "8b";
inline constexpr auto kEeProvideLayout =
    RepeatLayout<kEeProvideHeadLayout, kEeSatelliteSlotLayout, 8, kEeProvideTailLayout>();

// MID 232 SID 2 and SID 255: one 32-bit value.
struct EeWordRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t value;
};
inline constexpr char kEeWordLayout[] = "b b l";

// MID 233: AGC control, one byte (SIDs 1, 2, 10, 11, 165, 254, 255) or one
// 32-bit value (SID 166).
struct AgcByteRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint8_t value;
};
inline constexpr char kAgcByteLayout[] = "b b b";
struct AgcWordRecord {
  std::uint8_t mid;
  std::uint8_t sid;
  std::uint32_t value;
};
inline constexpr char kAgcWordLayout[] = "b b l";

#pragma pack(pop)

static_assert(sizeof(DgpsSourceReport) == 8 && LayoutSize(kDgpsSourceParamsLayout) == 8);
static_assert(sizeof(NavModeReport) == 14 && LayoutSize(kNavModeParamsLayout) == 14);
static_assert(sizeof(DopMaskReport) == 6 && LayoutSize(kDopMaskParamsLayout) == 6);
static_assert(sizeof(DgpsModeReport) == 4 && LayoutSize(kDgpsModeParamsLayout) == 4);
static_assert(sizeof(ElevMaskReport) == 6 && LayoutSize(kElevMaskParamsLayout) == 6);
static_assert(sizeof(PowerMaskReport) == 4 && LayoutSize(kPowerMaskParamsLayout) == 4);
static_assert(sizeof(StaticNavReport) == 3 && LayoutSize(kStaticNavParamsLayout) == 3);
static_assert(sizeof(LowPowerReport) == 10 && LayoutSize(kLowPowerParamsLayout) == 10);
static_assert(sizeof(SbasReport) == 7 && LayoutSize(kSbasParamsLayout) == 7);
static_assert(sizeof(EeRequestRecord) == 13 && LayoutSize(kEeRequestLayout) == 13);
static_assert(sizeof(EeIntegrityRecord) == 14 && LayoutSize(kEeIntegrityLayout) == 14);
static_assert(sizeof(EphStateEntry) == 8 && LayoutSize(kEphStateEntryLayout) == 8);
static_assert(sizeof(EphStateRecord) == 258 && LayoutSize(kEphStateLayout) == 258);
static_assert(sizeof(EeAckRecord) == 4 && LayoutSize(kEeAckLayout) == 4);
static_assert(sizeof(BtAddressRecord) == 9 && LayoutSize(kBtAddressLayout) == 9);
static_assert(sizeof(BtNumPairedRecord) == 4 && LayoutSize(kBtNumPairedLayout) == 4);
static_assert(sizeof(BtPairedDeviceRecord) == 26 && LayoutSize(kBtPairedDeviceLayout) == 26);
static_assert(sizeof(BtDynParamRecord) == 347 && LayoutSize(kBtDynParamLayout) == 347);
static_assert(sizeof(PeekPokeRecord) == 9 && LayoutSize(kPeekPokeLayout) == 9);
static_assert(sizeof(StatsRecord) == 40 && LayoutSize(kStatsLayout) == 40);
static_assert(sizeof(MultipathEntry) == 11 && LayoutSize(kMultipathEntryLayout) == 11);
static_assert(sizeof(MultipathRecord) == 138 && LayoutSize(kMultipathLayout) == 138);
static_assert(sizeof(EeSatelliteSlot) == 61 && LayoutSize(kEeSatelliteSlotLayout) == 61);
static_assert(sizeof(EeProvideRecord) == 500 && LayoutSize(kEeProvideLayout) == 500);
static_assert(sizeof(EeWordRecord) == 6 && LayoutSize(kEeWordLayout) == 6);
static_assert(sizeof(AgcByteRecord) == 3 && LayoutSize(kAgcByteLayout) == 3);
static_assert(sizeof(AgcWordRecord) == 6 && LayoutSize(kAgcWordLayout) == 6);

}  // namespace zelvo
