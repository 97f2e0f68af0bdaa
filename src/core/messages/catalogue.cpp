/*
 * Holds the per-MID and per-SID naming data in constexpr tables and answers lookups from them.
 * kMidRows lists each known MID in strictly rising order, and a 256-entry index built from it at
 * compile time finds any MID's row in one step. Families with sub-ids point at their own SID
 * arrays, which are searched linearly. Name and label lookups prefer a SID's own entry and fall
 * back to the family's. The exported short-name and log-filter arrays are filled from the same
 * rows at compile time, while Error ID formats and classes come from a separate table and fixed
 * ranges.
 */
#include "messages/catalogue.h"

#include <array>
#include <cstdio>
#include <span>

#include "messages/cdata.h"

namespace {

// One named sub-id of a message family. A null label means the SID has a name
// but no label of its own.
struct SidRow {
  // FindSid compares this with the low 8 bits of the requested SID, so a SID of 256 + 5 finds the
  // row for 5.
  std::uint8_t sid;
  const char* name;
  // When null, LabelText and GetMidLabelText use the family row's label instead; only GetMidName
  // reads the name.
  const char* label;
};

// One MID. A null name, label or short name means the MID has none. For a
// family with sub-ids, `name` and `label` are the family's: they stand for
// every SID that has no entry of its own in `sids`.
struct MidRow {
  // The rows must be sorted by this field; the index lambda checks that at compile time.
  std::uint8_t mid;
  // Used by GetMidName; when this is null and the SID has no name either, the result is the
  // "Unknown MID" text even if the MID has a label, as for 46 and 225.
  const char* name;
  const char* label;
  // ShortNameOf copies this into MidShortName, where a null here becomes an empty string.
  const char* shortName;
  // Copied into MidInLogFilter; a MID with no row reads as false there.
  bool inLogFilter;
  // Empty for MIDs without sub-ids, which makes FindSid return null so that every SID of such a
  // MID shares the MID's name and label; the span views a static array.
  std::span<const SidRow> sids;
};

// The same SID number means different messages in different families, so each family keeps its own
// array and every SID lookup goes through its MID row first.
constexpr SidRow kDrOutSids[] = {
    {1, "MID_DrOut:SID_DrNavStatus", "MID_DrOut: (0x01) SID_DrNavStatus"},
    {2, "MID_DrOut:SID_DrNavState", "MID_DrOut: (0x02) SID_DrNavState"},
    {3, "MID_DrOut:SID_NavSubsys", "MID_DrOut: (0x03) SID_NavSubsys"},
    {4, "MID_DrOut:SID_RawDr", "MID_DrOut: (0x04) SID_RawDr"},
    {5, "MID_DrOut:SID_DrValid", "MID_DrOut: (0x05) SID_DrValid"},
    {6, "MID_DrOut:SID_GyrFactCal", "MID_DrOut: (0x06) SID_GyrFactCal"},
    {7, "MID_DrOut:SID_DrSensParam", "MID_DrOut: (0x07) SID_DrSensParam"},
    {8, "MID_DrOut:SID_DrDataBlk", "MID_DrOut: (0x08) SID_DrDataBlk"},
    // The trailing blank is part of the name the receiver's tools know.
    {80, "MID_DrOut:SID_MMFStatus ", nullptr},
};

// Listed under MID 172, so a SID-80 lookup there returns the same name as under MID 48 and, having
// no label, falls back to the label MID_DrIn.
constexpr SidRow kDrInSids[] = {
    {1, "MID_DrIn:SID_SetDrNavInit", "MID_DrIn:(0x01) SID_SetDrNavInit"},
    {2, "MID_DrIn:SID_SetDrNavMode", "MID_DrIn:(0x02) SID_SetDrNavMode"},
    {3, "MID_DrIn:SID_SetGyrFactCal", "MID_DrIn:(0x03) SID_SetGyrFactCal"},
    {4, "MID_DrIn:SID_SetDrSensParam", "MID_DrIn:(0x04) SID_SetDrSensParam"},
    {5, "MID_DrIn:SID_PollDrValid", "MID_DrIn:(0x05) SID_PollDrValid"},
    {6, "MID_DrIn:SID_PollGyrFactCal", "MID_DrIn:(0x06) SID_PollGyrFactCal"},
    {7, "MID_DrIn:SID_PollDrSensParam", "MID_DrIn:(0x07) SID_PollDrSensParam"},
    // Wheel-tick MMF status shares the MID 48 name, trailing blank included.
    {80, "MID_DrOut:SID_MMFStatus ", nullptr},
};

constexpr SidRow kZelvoNavSids[] = {
    {1, "MID_ZelvoNavNotification::SID_ZelvoNavComplete",
     "MID_ZelvoNavNotification:(0x01) SID_ZelvoNavComplete"},
    {4, "MID_ZelvoNavNotification::SID_ZelvoNavTimeTags",
     "MID_ZelvoNavNotification:(0x04) SID_ZelvoNavTimeTags"},
    {5, "MID_ZelvoNavNotification::SID_PseudoRangeData",
     "MID_ZelvoNavNotification:(0x05) SID_PseudoRangeData"},
};

// SID 255 is a real sub-id here; FindSid compares all eight bits, so it is found like any other.
constexpr SidRow kSeaOutputSids[] = {
    {0, "MID_SEA_Output:SID_SEA_ConfirmRxConfig", "MID_SEA_Output:(0x00) SID_SEA_ConfirmRxConfig"},
    {1, "MID_SEA_Output:SID_SEA_RequestExtendedEph",
     "MID_SEA_Output:(0x01) SID_SEA_RequestExtendedEph"},
    {2, "MID_SEA_Output:SID_SEA_ExtendedEphIntegrity",
     "MID_SEA_Output:(0x02) SID_SEA_ExtendedEphIntegrity"},
    {3, "MID_SEA_Output:SID_SEA_PollEphStateResponse",
     "MID_SEA_Output:(0x03) SID_SEA_PollEphStateResponse"},
    {255, "MID_SEA_Output:SID_SEA_AckDisableBroadcastEph",
     "MID_SEA_Output:(0xFF) SID_SEA_AckDisableBroadcastEph"},
};

constexpr SidRow kSeaInputSids[] = {
    {0, "MID_SEA_Input:SID_SEA_SetRxConfig", "MID_SEA_Input:(0x00) SID_SEA_SetRxConfig"},
    {1, "MID_SEA_Input:SID_SEA_ProvideEphAndIono",
     "MID_SEA_Input:(0x01) SID_SEA_ProvideEphAndIono"},
    {2, "MID_SEA_Input:SID_SEA_PollEphState", "MID_SEA_Input:(0x02) SID_SEA_PollEphState"},
    {255, "MID_SEA_Input:SID_SEA_DisableBroadcastEph",
     "MID_SEA_Input:(0xFF) SID_SEA_DisableBroadcastEph"},
};

constexpr SidRow kBtOutputSids[] = {
    {0, "MID_BT_Output:SID_BT_Address_Resp", "MID_BT_Output:(0x00) SID_BT_Address_Resp"},
    {1, "MID_BT_Output:SID_BT_NumPairedDevices_Resp",
     "MID_BT_Output:(0x01) SID_BT_NumPairedDevices_Resp"},
    {2, "MID_BT_Output:SID_BT_PairedDevice_Resp", "MID_BT_Output:(0x02) SID_BT_PairedDevice_Resp"},
    {3, "MID_BT_Output:SID_BT_DynParam_Resp", "MID_BT_Output:(0x03) SID_BT_DynParam_Resp"},
};

constexpr SidRow kBtInputSids[] = {
    {0, "MID_BT_Input:SID_BT_Get_Address", "MID_BT_Input:(0x00) SID_BT_Get_Address"},
    {1, "MID_BT_Input:SID_BT_Get_NumPairedDevices",
     "MID_BT_Input:(0x01) SID_BT_Get_NumPairedDevices"},
    {2, "MID_BT_Input:SID_BT_Get_PairedDevice", "MID_BT_Input:(0x02) SID_BT_Get_PairedDevice"},
    {3, "MID_BT_Input:SID_BT_Get_DynParam", "MID_BT_Input:(0x03) SID_BT_Get_DynParam"},
};

// Engineering output: labelled per SID, but without symbolic names.
constexpr SidRow kZelvoOutputSids[] = {
    {0, nullptr, "MID_ZelvoOutput: (0x00) ZC3 Debug"},
    {6, nullptr, "MID_ZelvoOutput: (0x06) Stats Channel"},
    {8, nullptr, "MID_ZelvoOutput: (0x08) MultiPathDebug"},
};

// Every MID that has a name, a label or a short name, in MID order. A family
// SID without a label of its own (an unlisted SID of 48, 51, 56, 59, 172, 201
// or 232, and SID 80 of 48 and 172) is labelled with the bare family name,
// e.g. "048 (0x30) MID_DrOut": the receiver sends such SIDs, and the family
// still tells the reader what kind of message it is.
constexpr MidRow kMidRows[] = {
    {0, "MID_LookInMessage", "MID_LookInMessage", "None", false, {}},
    {1, "MID_TrueNavigation", "Reference Navigation Data", "Ref Nav (undefined)", true, {}},
    {2, "MID_MeasuredNavigation", "Measured Navigation Data", "Meas Nav", true, {}},
    {3, "MID_TrueTracker", "True Tracker Data", "True Trk", false, {}},
    {4, "MID_MeasuredTracker", "Measured Tracking Data", "Meas Trk", true, {}},
    {5, "MID_RawTrkData", "Raw Track Data", "Raw Trk", true, {}},
    {6, "MID_SWVersion", "SW Version", "S/W Version", true, {}},
    {7, "MID_ClockStatus", "Clock Status", "Clk Status", true, {}},
    {8, "MID_50BPS", "50 BPS Subframe Data", "50 BPS", true, {}},
    {9, "MID_ThroughputMonitor", "Throughput", "Thru-put", true, {}},
    {10, "MID_Error", "Error ID", "Error", true, {}},
    {11, "MID_Ack", "Command Acknowlegment", "Command Ack", true, {}},
    {12, "MID_Nak", "Command NAcknowledgment", "Command Nak", true, {}},
    {13, "MID_VisList", "Visible List", "Visible List", true, {}},
    {14, "MID_Almanac", "Almanac Data", "Almanac", true, {}},
    {15, "MID_Ephemeris", "Ephemeris Data", "Ephemeris", true, {}},
    {16, "MID_TestModeData", "Test Mode 1", nullptr, false, {}},
    {17, "MID_RawDGPS", "Differential Corrections", "Raw DGPS", true, {}},
    {18, "MID_OkToSend", "Ok To Send", nullptr, false, {}},
    {19, "MID_RxMgrParams", "Navigation Parameters", "Rcvr Params", true, {}},
    {20, "MID_TestModeData3", "Test Mode 3/4", nullptr, false, {}},
    {21, "MID_NetAssistReq", "MID_NetAssistReq", nullptr, false, {}},
    {22, "MID_StopOutput", "MID_StopOutput", nullptr, false, {}},
    {23, "MID_CompactTracker", "MID_CompactTracker", nullptr, false, {}},
    {24, "MID_DRCritSave", "MID_DRCritSave", nullptr, false, {}},
    {25, "MID_DRStatus", "MID_DRStatus", nullptr, false, {}},
    {26, "MID_DRHiRateNav", "MID_DRHiRateNav", nullptr, false, {}},
    {27, "MID_DGPSStatus", "DGPS Status", "DGPS Status", true, {}},
    {28, "MID_NL_MeasData", "Nav. Lib. Measurement Data", "Nav Lib: Meas", true, {}},
    {29, "MID_NL_DGPSData", "Nav. Lib. DGPS Data", "Nav Lib: DGPS", true, {}},
    {30, "MID_NL_SVStateData", "Nav. Lib. SV State Data", "Nav Lib:SV State", true, {}},
    {31, "MID_NL_InitData", "Nav. Lib. Initialization Data", "Nav Lib: Init", true, {}},
    {32, "MID_MeasureData", "MID_MeasureData", nullptr, false, {}},
    {33, "MID_NavData", "MID_NavData", nullptr, false, {}},
    {34, "MID_SBASData", "MID_SBASData", nullptr, false, {}},
    {35, "MID_TrkComplete", "MID_TrkComplete", nullptr, false, {}},
    {36, "MID_TrkRollover", "MID_TrkRollover", nullptr, false, {}},
    {37, "MID_TrkInit", "MID_TrkInit", nullptr, false, {}},
    {38, "MID_TrkCommand", "MID_TrkCommand", nullptr, false, {}},
    {39, "MID_TrkReset", "MID_TrkReset", nullptr, false, {}},
    {40, "MID_TrkDownload", "MID_TrkDownload", nullptr, false, {}},
    {41, "MID_GeodNavState", "Geodetic Navigation Data", "Geodetic Nav", true, {}},
    {42, "MID_TrkPPS", "MID_TrkPPS", nullptr, false, {}},
    // The SID of MID 43 is the MID of the input message it reports on; it does
    // not change the name or the label.
    {43, "MID_CMD_PARAM", "MID_CMD_Param", nullptr, false, {}},
    {44, "MID_LLA", "MID_LLA", nullptr, false, {}},
    {45, "MID_TrkADCOdoGPIO", "ADC Odometer Data", "ADC/ODO", true, {}},
    {46, nullptr, "Test Mode 3 ZC3", "TestMode 3/4", true, {}},
    {47, "MID_NavComplete", "MID_NavComplete", nullptr, false, {}},
    {48, "MID_DrOut", "MID_DrOut", "ZelvoDR", true, kDrOutSids},
    {49, "MID_OemOut", "Test Mode Raw Tracking Loop Data", nullptr, false, {}},
    {50, "MID_SbasStatus", "SBAS Parameters", "SBAS Status", true, {}},
    {51, "MID_ZelvoNavNotification", "MID_ZelvoNavNotification", "ZelvoNav Pseudo Range Data", true,
     kZelvoNavSids},
    {52, "MID_PPS_Time", "MID_PPS_Time", "PPS Timing", true, {}},
    {53, "MID_APM", nullptr, nullptr, false, {}},
    {55, nullptr, "Test Mode 4 ZC3", "TestMode 4 Trk Data", true, {}},
    {56, "MID_SEA_Output", "MID_SEA_Output", "SEA Output", true, kSeaOutputSids},
    {59, "MID_BT_Output", "MID_BT_Output", "BT Output", true, kBtOutputSids},
    {64, nullptr, nullptr, "NL Aux Time Mgmt", true, {}},
    {68, nullptr, nullptr, "Meas Engine Out", true, {}},
    {96, nullptr, nullptr, "Peek/Poke", false, {}},
    {97, "MID_UserOutputBegin", "MID_UserOutputBegin", nullptr, false, {}},
    {127, "MID_UserOutputEnd", "MID_UserOutputEnd", nullptr, false, {}},
    {128, "MID_NavigationInitialization", "Initialize Data Source", nullptr, false, {}},
    {129, "MID_SetNMEAMode", "Switch to NMEA Protocol", nullptr, false, {}},
    {130, "MID_SetAlmanac", "Set Almanac (upload)", nullptr, false, {}},
    {131, "MID_FormattedDump", "MID_FormattedDump", nullptr, false, {}},
    {132, "MID_PollSWVersion", "Poll Software Version", nullptr, false, {}},
    {133, "MID_DGPSSourceControl", "DGPS Source Control", nullptr, false, {}},
    {134, "MID_SetSerialPort", "Set Main Serial Port", nullptr, false, {}},
    {135, "MID_SetProtocol", "Switch Protocol", nullptr, false, {}},
    {136, "MID_SetNavMode", "Mode Control", nullptr, false, {}},
    {137, "MID_SetDOPMode", "DOP Mask Control", nullptr, false, {}},
    {138, "MID_SetDGPSMode", "DGPS Mode", nullptr, false, {}},
    {139, "MID_SetElevMask", "Elevation Mask", nullptr, false, {}},
    {140, "MID_SetPowerMask", "Power Mask", nullptr, false, {}},
    {141, "MID_SetEditingResidual", "Editing Residual", nullptr, false, {}},
    {142, "MID_SetSteadyStateDetector", "Steady-State Detection - Not Used", nullptr, false, {}},
    {143, "MID_SetStaticNavigation", "Static Navigation", nullptr, false, {}},
    {144, "MID_PollClockStatus", "Poll Clock Status", nullptr, false, {}},
    {145, "MID_SetDGPSPort", "Set DGPS Serial Port", nullptr, false, {}},
    {146, "MID_PollAlmanac", "Poll Almanac", nullptr, false, {}},
    {147, "MID_PollEphemeris", "Poll Ephemeris", nullptr, false, {}},
    {148, "MID_FlashUpdate", "Flash Update", nullptr, false, {}},
    {149, "MID_SetEphemeris", "Set Ephemeris (upload)", nullptr, false, {}},
    {150, "MID_SwitchOpMode", "Switch Operating Mode", nullptr, false, {}},
    {151, "MID_LowPower", "Set PulsePower Parameters", nullptr, false, {}},
    {152, "MID_PollRxMgrParams", "Poll Navigation Parameters", nullptr, false, {}},
    {153, "MID_TOWSync", "MID_TOWSync", nullptr, false, {}},
    {154, "MID_PollTOWSync", "MID_PollTOWSync", nullptr, false, {}},
    {155, "MID_EnableTOWSyncInterrupt", "MID_EnableTOWSyncInterrupt", nullptr, false, {}},
    {156, "MID_TOWSyncPulseResult", "MID_TOWSyncPulseResult", nullptr, false, {}},
    {157, "MID_DRSetup", "MID_DRSetup", nullptr, false, {}},
    {158, "MID_DRData", "MID_DRData", nullptr, false, {}},
    {159, "MID_DRCritLoad", "MID_DRCritLoad", nullptr, false, {}},
    {160, "MID_HeadSync0", "MID_HeadSync0", nullptr, false, {}},
    {161, nullptr, "ZelvoNav Command", nullptr, false, {}},
    {162, "MID_HeadSync1", "MID_HeadSync1", nullptr, false, {}},
    {163, "MID_E911HSPingRef", "MID_E911HSPingRef", nullptr, false, {}},
    {164, "MID_E911RefPingHS", "MID_E911RefPingHS", nullptr, false, {}},
    {165, "MID_ChangeUartChnl", "Set UART Configuration", nullptr, false, {}},
    {166, "MID_SetMsgRate", "Set Message Rate", nullptr, false, {}},
    {167, "MID_LPAcqParams", "Low Power Acquisition Parameters", nullptr, false, {}},
    {168, "MID_POLL_CMD_PARAM", "Poll Command Parameters", nullptr, false, {}},
    {169, "MID_SetDatum", "MID_SetDatum", nullptr, false, {}},
    {170, "MID_SetSbas", "Set SBAS Parameters", nullptr, false, {}},
    {172, "MID_DrIn", "MID_DrIn", "Wheeltick", true, kDrInSids},
    {173, "MID_OemPoll", "MID_OemPoll", nullptr, false, {}},
    {174, "MID_OemIn", "MID_OemIn", nullptr, false, {}},
    {176, "MID_TailSync0", "MID_TailSync0", nullptr, false, {}},
    {179, "MID_TailSync1", "MID_TailSync1", nullptr, false, {}},
    {180, "MID_UserInputBegin", "MID_UserInputBegin", nullptr, false, {}},
    {199, "MID_UserInputEnd", "MID_UserInputEnd", nullptr, false, {}},
    {201, "MID_BT_Input", "MID_BT_Input", nullptr, false, kBtInputSids},
    {224, "MID_CMDPEEKPOKE", nullptr, nullptr, false, {}},
    {225, nullptr, "MID_ZelvoOutput", "Stats Channel", true, kZelvoOutputSids},
    {232, "MID_SEA_Input", "MID_SEA_Input", "SEA Input", true, kSeaInputSids},
    {233, "MID_AGC_Control", nullptr, "AGC", true, {}},
    {244, "MID_BufferFull", "MID_BufferFull", nullptr, false, {}},
    {245, "MID_ParityError", "MID_ParityError", nullptr, false, {}},
    {246, "MID_RcvFullError", "MID_RcvFullError", nullptr, false, {}},
    {247, "MID_RcvOverrunError", "MID_RcvOverrunError", nullptr, false, {}},
    {248, "MID_FrameError", "MID_FrameError", nullptr, false, {}},
    {249, "MID_BreakInterrupt", "MID_BreakInterrupt", nullptr, false, {}},
    {250, "MID_BufferTerminated", "MID_BufferTerminated", nullptr, false, {}},
    {251, "MID_TransportDataError", "MID_TransportDataError", nullptr, false, {}},
    {252, "MID_CheckSumError", "MID_CheckSumError", nullptr, false, {}},
    {253, "MID_LengthError", "MID_LengthError", nullptr, false, {}},
    {254, "MID_MessageTypeError", "MID_MessageTypeError", nullptr, false, {}},
    // The label of MID 255 depends on where its text came from (LabelText).
    {255, "MID_ASCIIData", "NMEA Data", "Debug", true, {}},
};

// One past the last row, used as the index table's no-row marker, so it differs from every real
// index.
constexpr std::size_t kNoRow = std::size(kMidRows);
// The index table stores one byte per MID, so adding rows past this limit stops the build here
// rather than letting indices wrap.
static_assert(kNoRow < 0xFF, "row indices must fit the index table");

// For every MID, its index in kMidRows, or kNoRow.
constexpr std::array<std::uint8_t, 256> kRowOfMid = [] {
  // Every entry starts at the marker, so a MID absent from kMidRows, such as 54, maps to no row.
  std::array<std::uint8_t, 256> index{};
  index.fill(static_cast<std::uint8_t>(kNoRow));
  for (std::size_t i = 0; i < std::size(kMidRows); ++i) {
    // Throwing during constant evaluation makes the initializer non-constant, so rows out of
    // order, or two rows with the same MID, fail to compile instead of silently overwriting an
    // index.
    if (i > 0 && kMidRows[i].mid <= kMidRows[i - 1].mid) throw "rows out of MID order";
    index[kMidRows[i].mid] = static_cast<std::uint8_t>(i);
  }
  return index;
}();

constexpr const MidRow* FindMid(unsigned mid) {
  // Masking keeps any unsigned input inside the table: 0x130 maps to 0x30 = 48 and finds
  // MID_DrOut.
  std::size_t i = kRowOfMid[mid & 0xFF];
  return i == kNoRow ? nullptr : &kMidRows[i];
}

constexpr const SidRow* FindSid(const MidRow& row, unsigned sid) {
  // A linear scan suffices because the longest SID array has nine entries.
  for (const SidRow& s : row.sids)
    if (s.sid == (sid & 0xFF)) return &s;
  return nullptr;
}

constexpr const char* ShortNameOf(unsigned mid) {
  const MidRow* row = FindMid(mid);
  // Returns "" rather than null, so every MidShortName entry is a valid string.
  return row != nullptr && row->shortName != nullptr ? row->shortName : "";
}

constexpr bool InLogFilterOf(unsigned mid) {
  const MidRow* row = FindMid(mid);
  return row != nullptr && row->inLogFilter;
}

// The label text of the current message, or null when its MID has none.
const char* LabelText(const CData& message) {
  // MID 255 is the only MID whose label depends on the message rather than on the tables: text
  // source -1 gives Error Data, -2 gives AUX Data, and any other value gives NMEA Data.
  if (message.mid == MID_ASCIIData) {
    switch (message.TextSource()) {
      case -1:
        return "Error Data";
      case -2:
        return "AUX Data";
      default:
        return "NMEA Data";
    }
  }
  const MidRow* row = FindMid(message.mid);
  if (row == nullptr) return nullptr;
  const SidRow* sid = FindSid(*row, message.sid);
  // Example: MID 48 with SID 3 gives "MID_DrOut: (0x03) SID_NavSubsys"; SID 80, whose label is
  // null, and an unlisted SID such as 9 both give "MID_DrOut"; MID 64 has a row but a null label,
  // so it yields null.
  return sid != nullptr && sid->label != nullptr ? sid->label : row->label;
}

struct ErrorIdRow {
  // Compared exactly with the message's ID; the rows need not be sorted.
  unsigned id;
  const char* format;
};

// Each format consumes the message's 32-bit parameters in order with long-sized conversions, and
// the number of conversions sets how many parameters printf reads.
constexpr ErrorIdRow kErrorIds[] = {
    {0x0002, "Bad parity from SV %02ld, subframe %ld"},
    {0x0008, "KFDBG @%ld: Bad altitude = %ld"},
    {0x0009, "RxM error in getting SV %02ld's position"},
    {0x000A, "RxM: Pseudo range in seconds exceeds limit: %ld"},
    {0x000B, "RxM error: tdop=%ld overflow"},
    {0x000C, "RxM: Ephemeris for SV %02ld exceeds valid time duration by %ld sec"},
    {0x000D, "SRAM: Bad position during startup, x:%ld y:%ld z:%ld"},
    {0x1001, "VCO lock lost in %lu msec"},
    {0x1003, "Assuming false acquisition and reseting receiver at %ld"},
    {0x1004, "Kalman Filter @%ld: Kill chan %02ld, range res=%ld"},
    {0x1007,
     "Krause solution poor:\nPOS = %ld %ld %ld PR = %ld %ld %ld\nSAT1= %ld %ld %ld\n"
     "SAT2= %ld %ld %ld\nSAT3= %ld %ld %ld\nSAT4= %ld %ld %ld"},
    {0x1008, "SRAM control flags contain bad checksum"},
    {0x1009, "RTC time or SRAM backup invalid, TOW:%ld, WNUM:%ld"},
    {0x100A, "SRAM backup not done: Velocity sum exceeds maximum."},
    {0x100B, "SRAM backup not done: Too few SVs used in a solution."},
    {0x2001, "UART buffer allocation error: %lu"},
    {0x2002, "OSOR #%ld (%ld ms)"},
    {0x2003, "Memory test failed at 0x%lx"},
};

// The 256-entry per-MID tables, every entry taken from kMidRows.
#define ZELVO_REP4(F, n) F(n), F((n) + 1), F((n) + 2), F((n) + 3)
// The REP macros expand to F(0), F(1), ..., F(255) in order, so element n of each initializer is
// F(n) and the arrays line up with MID numbers.
#define ZELVO_REP16(F, n) \
  ZELVO_REP4(F, n), ZELVO_REP4(F, (n) + 4), ZELVO_REP4(F, (n) + 8), ZELVO_REP4(F, (n) + 12)
#define ZELVO_REP64(F, n) \
  ZELVO_REP16(F, n), ZELVO_REP16(F, (n) + 16), ZELVO_REP16(F, (n) + 32), ZELVO_REP16(F, (n) + 48)
// Four blocks of 64, starting at 0, 64, 128 and 192, give exactly 256 initializers to match the
// array bounds.
#define ZELVO_REP256(F) \
  ZELVO_REP64(F, 0), ZELVO_REP64(F, 64), ZELVO_REP64(F, 128), ZELVO_REP64(F, 192)

}  // namespace

// constinit forces constant initialisation, so ShortNameOf runs at compile time for all 256 MIDs
// and the array is filled before any dynamic initialiser in another translation unit can read it.
constinit const char* const MidShortName[256] = {ZELVO_REP256(ShortNameOf)};
// Built the same way from InLogFilterOf; for example, MID 1 is true, MID 3 is false, and MID 54 is
// false because it has no row.
constinit const bool MidInLogFilter[256] = {ZELVO_REP256(InLogFilterOf)};

#undef ZELVO_REP256
#undef ZELVO_REP64
#undef ZELVO_REP16
#undef ZELVO_REP4

const char* GetMidName(int mid, int sid) {
  // Masking first makes negative or large values wrap: -1 becomes 255 and returns MID_ASCIIData.
  const unsigned m = static_cast<unsigned>(mid) & 0xFF;
  if (const MidRow* row = FindMid(m)) {
    const SidRow* s = FindSid(*row, static_cast<unsigned>(sid));
    // A SID's own name wins over the family's; for MID 225 neither the row nor its SIDs carry a
    // name, so the lookup always falls through to the unknown text.
    if (s != nullptr && s->name != nullptr) return s->name;
    if (row->name != nullptr) return row->name;
  }
  // One buffer shared by all callers: the next unknown MID overwrites it.
  static char unknown[32];
  // The 32-byte buffer holds the longest possible result, "Unknown MID:255", with room to spare.
  std::snprintf(unknown, sizeof unknown, "Unknown MID:%u", m);
  return unknown;
}

int GetMidLabel(const CData& message, char* buffer, std::size_t size) {
  // With a null buffer the size is forced to 0; snprintf with size 0 writes nothing but still
  // runs, so the call returns 1 either way.
  if (buffer == nullptr) size = 0;
  const int mid = message.mid;
  // LabelText reads both the message's MID and its SID, so the printed label follows the SID where
  // the family has one.
  if (const char* label = LabelText(message)) {
    // Example: MID 10 prints "010 (0x0A) Error ID"; longer output is cut to size and stays
    // NUL-terminated when size is at least 1.
    std::snprintf(buffer, size, "%03d (0x%02X) %s", mid, static_cast<unsigned>(mid), label);
  } else {
    // Width 2 without a leading zero, unlike the labelled format.
    std::snprintf(buffer, size, "%03d (0x%2X) Unknown MID", mid, static_cast<unsigned>(mid));
  }
  return 1;
}

const char* GetMidLabelText(int mid, int sid) {
  // Uses the same SID-then-family fallback as LabelText, but takes explicit numbers instead of a
  // stored message; FindMid and FindSid both mask to eight bits.
  const MidRow* row = FindMid(static_cast<unsigned>(mid));
  if (row == nullptr) return nullptr;
  const SidRow* s = FindSid(*row, static_cast<unsigned>(sid));
  return s != nullptr && s->label != nullptr ? s->label : row->label;
}

const char* GetErrorIdFormat(unsigned errorId) {
  // Example: 0x1001 returns "VCO lock lost in %lu msec"; an ID not listed, such as 0x0001, gets
  // the generic six-parameter hex format.
  for (const ErrorIdRow& row : kErrorIds)
    if (row.id == errorId) return row.format;
  return "Unknown format: %lx %lx %lx %lx %lx %lx";
}

int ErrorIdClass(unsigned errorId) {
  // Every ID in kErrorIds falls in one of these ranges: 0x0002-0x000D in class 1, 0x1001-0x100B
  // (4097-4107) in class 2 and 0x2001-0x2003 in class 3; for example, 0x100A = 4106 gives 2.
  if (errorId >= 1 && errorId <= 18) return 1;
  if (errorId >= 4096 && errorId <= 4109) return 2;
  if (errorId >= 8192 && errorId <= 8195) return 3;
  return 0;
}
