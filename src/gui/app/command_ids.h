// The menu command ids. They are the numbers of the original resources, so
// that the command table, the enabling rules and the tests speak of the same
// items.
#pragma once

namespace cmd {

// Setup
constexpr int kTargetSw = 32832;
constexpr int kDataSource = 57601;
constexpr int kGpsTimeToPcTime = 32852;
constexpr int kPreferences = 32830;
constexpr int kAbout = 57664;
constexpr int kSetupStr4500 = 32859;
constexpr int kExit = 57665;

// View (the view slots have their own ids, see view_slots.h)
constexpr int kViewMmf = 32858;
constexpr int kViewZelvoSense = 32870;
constexpr int kViewAccuracy = 32907;  // the Accuracy view's slot command
constexpr int kViewTtff = 32908;      // the TTFF Test view's slot command

// Action
constexpr int kOpenDataSource = 32785;
constexpr int kOpenLogFile = 32786;
constexpr int kPutTextInLog = 32787;
constexpr int kPauseDisplay = 32788;
constexpr int kInitDataSource = 32789;
constexpr int kSwitchToNmea = 32791;
constexpr int kSwitchToZelvo = 32792;
constexpr int kSyncProtocolBaud = 32801;
constexpr int kSwitchToUser1 = 32793;
constexpr int kSetMainSerialPort = 32794;
constexpr int kSetDgpsSerialPort = 32796;
constexpr int kSetUartConfig = 32802;
constexpr int kSetAlmanac = 32797;
constexpr int kSetEphemeris = 32798;
constexpr int kSetExtendedEphemeris = 32861;
constexpr int kSwitchOperatingMode = 32799;
constexpr int kSwitchKc2xConfig = 32854;
constexpr int kDisableBroadcastEph = 32855;
constexpr int kAgcIfBwMode = 32896;
constexpr int kAgcRfPowerMode = 32895;
constexpr int kAgcIfTestPoint = 32899;
constexpr int kAgcExternalInternal = 32900;
constexpr int kSetLowPower = 32800;
constexpr int kSetApm = 32853;
constexpr int kSetMessageRate = 32804;
constexpr int kTransmitSerialMessage = 32835;
constexpr int kPeekPoke = 32860;

// Navigation
constexpr int kNavModeMask = 32810;
constexpr int kNavDopMask = 32811;
constexpr int kNavElevationMask = 32813;
constexpr int kNavPowerMask = 32814;
constexpr int kNavStaticNav = 32815;
constexpr int kNavDgpsMode = 32812;
constexpr int kNavDgpsSource = 32816;
constexpr int kNavSbasControl = 32837;

// Poll
constexpr int kPollSwVersion = 32820;
constexpr int kPollClockStatus = 32821;
constexpr int kPollNavParameters = 32824;
constexpr int kPollAlmanac = 32822;
constexpr int kPollEphemeris = 32823;
constexpr int kPollEphemerisState = 32856;
constexpr int kPollExtendedEphemeris = 32862;
constexpr int kPollBtAddress = 32863;
constexpr int kPollBtNumPaired = 32864;
constexpr int kPollBtPairedDevice = 32865;
constexpr int kPollBtDynamicConfig = 32866;
constexpr int kPollAgcIfBandwidth = 32886;
constexpr int kPollAgcRfPowerMode = 32889;

// ZelvoDR (32839 and 32843 have no menu item)
constexpr int kDrNavInit = 32839;
constexpr int kDrNavModeControl = 32840;
constexpr int kDrGyroFactoryCal = 32841;
constexpr int kDrSensorParams = 32842;
constexpr int kDrPollValidity = 32843;
constexpr int kDrPollGyroFactoryCal = 32844;
constexpr int kDrPollSensorParams = 32845;
constexpr int kDrInitialUserInput = 32878;
constexpr int kDrGenericSensorParam = 32879;

// Window
constexpr int kWindowCascade = 57650;
constexpr int kWindowTile = 57651;
constexpr int kWindowArrangeIcons = 57649;
constexpr int kWindowCloseAll = 32831;

}  // namespace cmd
