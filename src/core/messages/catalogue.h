// The message catalogue: MID and SID numbers, symbolic names, display labels,
// log-filter short names and the texts of the receiver's Error ID message.
#pragma once

#include <cstddef>
#include <cstdint>

class CData;

// Symbolic MID numbers.
enum MidNumber : std::uint8_t {
  MID_LookInMessage = 0,
  MID_TrueNavigation = 1,
  MID_MeasuredNavigation = 2,
  MID_TrueTracker = 3,
  MID_MeasuredTracker = 4,
  MID_RawTrkData = 5,
  MID_SWVersion = 6,
  MID_ClockStatus = 7,
  MID_50BPS = 8,
  MID_ThroughputMonitor = 9,
  MID_Error = 10,
  MID_Ack = 11,
  MID_Nak = 12,
  MID_VisList = 13,
  MID_Almanac = 14,
  MID_Ephemeris = 15,
  MID_TestModeData = 16,
  MID_RawDGPS = 17,
  MID_OkToSend = 18,
  MID_RxMgrParams = 19,
  MID_TestModeData3 = 20,
  MID_NetAssistReq = 21,
  MID_StopOutput = 22,
  MID_CompactTracker = 23,
  MID_DRCritSave = 24,
  MID_DRStatus = 25,
  MID_DRHiRateNav = 26,
  MID_DGPSStatus = 27,
  MID_NL_MeasData = 28,
  MID_NL_DGPSData = 29,
  MID_NL_SVStateData = 30,
  MID_NL_InitData = 31,
  MID_MeasureData = 32,
  MID_NavData = 33,
  MID_SBASData = 34,
  MID_TrkComplete = 35,
  MID_TrkRollover = 36,
  MID_TrkInit = 37,
  MID_TrkCommand = 38,
  MID_TrkReset = 39,
  MID_TrkDownload = 40,
  MID_GeodNavState = 41,
  MID_TrkPPS = 42,
  MID_CMD_PARAM = 43,
  MID_LLA = 44,
  MID_TrkADCOdoGPIO = 45,
  MID_NavComplete = 47,
  MID_DrOut = 48,
  MID_OemOut = 49,
  MID_SbasStatus = 50,
  MID_ZelvoNavNotification = 51,
  MID_PPS_Time = 52,
  MID_APM = 53,
  MID_SEA_Output = 56,
  MID_BT_Output = 59,
  MID_UserOutputBegin = 97,
  MID_UserOutputEnd = 127,
  MID_NavigationInitialization = 128,
  MID_SetNMEAMode = 129,
  MID_SetAlmanac = 130,
  MID_FormattedDump = 131,
  MID_PollSWVersion = 132,
  MID_DGPSSourceControl = 133,
  MID_SetSerialPort = 134,
  MID_SetProtocol = 135,
  MID_SetNavMode = 136,
  MID_SetDOPMode = 137,
  MID_SetDGPSMode = 138,
  MID_SetElevMask = 139,
  MID_SetPowerMask = 140,
  MID_SetEditingResidual = 141,
  MID_SetSteadyStateDetector = 142,
  MID_SetStaticNavigation = 143,
  MID_PollClockStatus = 144,
  MID_SetDGPSPort = 145,
  MID_PollAlmanac = 146,
  MID_PollEphemeris = 147,
  MID_FlashUpdate = 148,
  MID_SetEphemeris = 149,
  MID_SwitchOpMode = 150,
  MID_LowPower = 151,
  MID_PollRxMgrParams = 152,
  MID_TOWSync = 153,
  MID_PollTOWSync = 154,
  MID_EnableTOWSyncInterrupt = 155,
  MID_TOWSyncPulseResult = 156,
  MID_DRSetup = 157,
  MID_DRData = 158,
  MID_DRCritLoad = 159,
  MID_HeadSync0 = 160,
  MID_HeadSync1 = 162,
  MID_E911HSPingRef = 163,
  MID_E911RefPingHS = 164,
  MID_ChangeUartChnl = 165,
  MID_SetMsgRate = 166,
  MID_LPAcqParams = 167,
  MID_POLL_CMD_PARAM = 168,
  MID_SetDatum = 169,
  MID_SetSbas = 170,
  MID_DrIn = 172,
  MID_OemPoll = 173,
  MID_OemIn = 174,
  MID_TailSync0 = 176,
  MID_TailSync1 = 179,
  MID_UserInputBegin = 180,
  MID_UserInputEnd = 199,
  MID_BT_Input = 201,
  MID_CMDPEEKPOKE = 224,
  MID_SEA_Input = 232,
  MID_AGC_Control = 233,
  MID_BufferFull = 244,
  MID_ParityError = 245,
  MID_RcvFullError = 246,
  MID_RcvOverrunError = 247,
  MID_FrameError = 248,
  MID_BreakInterrupt = 249,
  MID_BufferTerminated = 250,
  MID_TransportDataError = 251,
  MID_CheckSumError = 252,
  MID_LengthError = 253,
  MID_MessageTypeError = 254,
  MID_ASCIIData = 255,
};

// Sub-ids of the families that have them (the second payload byte; the third
// for MID 59).
enum DrOutSid : std::uint8_t {  // MID 48
  SID_DrNavStatus = 1,
  SID_DrNavState = 2,
  SID_NavSubsys = 3,
  SID_RawDr = 4,
  SID_DrValid = 5,
  SID_GyrFactCal = 6,
  SID_DrSensParam = 7,
  SID_DrDataBlk = 8,
  SID_MMFStatus = 80,  // also MID 172
};

enum DrInSid : std::uint8_t {  // MID 172
  SID_SetDrNavInit = 1,
  SID_SetDrNavMode = 2,
  SID_SetGyrFactCal = 3,
  SID_SetDrSensParam = 4,
  SID_PollDrValid = 5,
  SID_PollGyrFactCal = 6,
  SID_PollDrSensParam = 7,
};

enum ZelvoNavSid : std::uint8_t {  // MID 51
  SID_ZelvoNavComplete = 1,
  SID_ZelvoNavTimeTags = 4,
  SID_PseudoRangeData = 5,
};

enum SeaOutputSid : std::uint8_t {  // MID 56
  SID_SEA_ConfirmRxConfig = 0,
  SID_SEA_RequestExtendedEph = 1,
  SID_SEA_ExtendedEphIntegrity = 2,
  SID_SEA_PollEphStateResponse = 3,
  SID_SEA_AckDisableBroadcastEph = 255,
};

enum SeaInputSid : std::uint8_t {  // MID 232
  SID_SEA_SetRxConfig = 0,
  SID_SEA_ProvideEphAndIono = 1,
  SID_SEA_PollEphState = 2,
  SID_SEA_DisableBroadcastEph = 255,
};

enum BtOutputSid : std::uint8_t {  // MID 59
  SID_BT_Address_Resp = 0,
  SID_BT_NumPairedDevices_Resp = 1,
  SID_BT_PairedDevice_Resp = 2,
  SID_BT_DynParam_Resp = 3,
};

enum BtInputSid : std::uint8_t {  // MID 201
  SID_BT_Get_Address = 0,
  SID_BT_Get_NumPairedDevices = 1,
  SID_BT_Get_PairedDevice = 2,
  SID_BT_Get_DynParam = 3,
};

// The symbolic name of a message; both arguments are taken modulo 256. For a
// MID without a name, "Unknown MID:%d" in one static buffer shared by all
// callers (the next call overwrites it).
const char* GetMidName(int mid, int sid);

// Writes "%03d (0x%02X) <label>" for the store's current message into buffer
// (at most size bytes, NUL included, truncated to fit) and returns 1. A MID
// without a label gives "%03d (0x%2X) Unknown MID". A null buffer or a size of
// 0 writes nothing.
int GetMidLabel(const CData& message, char* buffer, std::size_t size);

// The label text alone (the SID's own where it has one), or null when the
// MID has none; both arguments are taken modulo 256. (MID 255's label
// depends on the store's text source; this gives "NMEA Data".)
const char* GetMidLabelText(int mid, int sid);

// Per MID: the short name the log filter shows ("" when the MID has none), and
// whether the filter lists it.
extern const char* const MidShortName[256];
extern const bool MidInLogFilter[256];

// The printf format of a MID 10 Error ID, taking the message's 32-bit
// parameters in order.
const char* GetErrorIdFormat(unsigned errorId);

// The class the Error view shows or hides an Error ID by: 1 for 1..18, 2 for
// 4096..4109, 3 for 8192..8195, 0 for any other ID.
int ErrorIdClass(unsigned errorId);
